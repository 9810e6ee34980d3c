// The methods of payment (PAYMETHD): VIEW_METHODS, their list, and
// EDIT_METHODS, the one-record form of a method and its type, Cash or Credit.
//
// The list serves for maintenance and for choosing: called with GLO:REQUEST 4,
// Enter returns the highlighted method in the file's record buffer and 0;
// otherwise Enter opens it for change. Ins adds (request 1 on a cleared
// record), Del deletes, Ctrl-Enter changes. Renaming or deleting a method
// changes nothing in the orders that carry it.
#pragma once

namespace orb {

struct Station;

void VIEW_METHODS(Station& st);   // PAY:METHOD_PAY by PAY:METHOD_KEY, 8 rows
void EDIT_METHODS(Station& st);   // "Payment Form": the method and its type, Cash or Credit

}  // namespace orb
