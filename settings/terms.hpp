// The payment terms table (TERMS): VIEW_TERMS, its list, and EDIT_TERMS, its
// one-record form.
//
// The list serves for maintenance and for choosing: called with GLO:REQUEST 4,
// Enter returns the highlighted term in the file's record buffer and 0;
// otherwise Enter opens it for change. Ins adds (request 1 on a cleared
// record), Del deletes, Ctrl-Enter changes. Renaming or deleting a term
// changes nothing in the orders that carry it.
#pragma once

namespace orb {

struct Station;

void VIEW_TERMS(Station& st);     // TER:TERMS by TER:TERM_KEY, 7 rows
void EDIT_TERMS(Station& st);     // "PAYMENT TERMS"

}  // namespace orb
