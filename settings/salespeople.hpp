// The salesperson table (SALESPER): VIEW_SALESP, its list, and UPD_SALESP,
// its one-record form.
//
// The list serves for maintenance and for choosing: called with GLO:REQUEST 4,
// Enter returns the highlighted name in the file's record buffer and 0;
// otherwise Enter opens it for change. Ins adds (request 1 on a cleared
// record), Del deletes, Ctrl-Enter changes. Renaming or deleting a name
// changes nothing in the orders that carry it.
#pragma once

namespace orb {

struct Station;

void VIEW_SALESP(Station& st);    // SAL:SALESPERSON by SAL:SALES_KEY, 7 rows
void UPD_SALESP(Station& st);     // "Salesperson Form"

}  // namespace orb
