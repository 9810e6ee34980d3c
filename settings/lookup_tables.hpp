// The three name tables of the order details: salespeople (SALESPER),
// payment terms (TERMS) and methods of payment (PAYMETHD). Each has a list
// and a one-record form. The lists serve for maintenance and for choosing:
// called with GLO:REQUEST 4, Enter returns the highlighted name in the
// file's record buffer and 0; otherwise Enter opens it for change. Ins adds
// (request 1 on a cleared record), Del deletes, Ctrl-Enter changes.
// Renaming or deleting a name changes nothing in the orders that carry it.
#pragma once

namespace orb {

struct Station;

void VIEW_SALESP(Station& st);    // SAL:SALESPERSON by SAL:SALES_KEY, 7 rows
void UPD_SALESP(Station& st);     // "Salesperson Form"
void VIEW_TERMS(Station& st);     // TER:TERMS by TER:TERM_KEY, 7 rows
void EDIT_TERMS(Station& st);     // "PAYMENT TERMS"
void VIEW_METHODS(Station& st);   // PAY:METHOD_PAY by PAY:METHOD_KEY, 8 rows
void EDIT_METHODS(Station& st);   // "Payment Form": the method and its type, Cash or Credit

}  // namespace orb
