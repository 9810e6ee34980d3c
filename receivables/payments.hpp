// The payments of one invoice: VIEW_PAYMENT, the invoice's payment screen,
// and ADD_PAYMENT, the form that posts, corrects or removes one payment.
//
// Names alike, which is which:
//   AR_OPEN       the open invoices, each opening its payment screen (receivables/open_invoices.cpp)
//   VIEW_PAYMENT  the payment screen of one invoice (here)
//   ADD_PAYMENT   the payment form (here)
//
// What the invoice owes is always what its payment records say
// (receivables/invoice_balance.hpp): the screen sums them again before
// every key, and the invoice is restated from them each time a payment is
// written and when the screen is left.
#pragma once

namespace orb {

struct Station;

// ORDERS holds the invoice (read by its record number); GLO:REQUEST as the
// caller set it, and so again on return. The invoice is restated when the
// screen opens and when it is left, however it is left; an invoice without
// payments opens the payment form at once, and leaving that form without
// posting leaves the screen.
void VIEW_PAYMENT(Station& st);

// GLO:REQUEST 1 add (PAYMENTS cleared, PMT:ORDER_NUM set), 2 change, 3
// delete (PAYMENTS holds the payment); ORDERS holds the invoice. Returns
// GLO:REQUEST 0 when the payment was written, and the invoice restated from
// its payments (ORDERS then holds it as written). A new payment proposes
// the whole balance due (GLO:BALANCE_DUE) and may not exceed it; a changed
// one may be as much as the balance due plus what it was. A payment whose
// invoice was turned back into a quotation since the form opened is
// refused with the bell and kNotAnInvoice; the form stays.
void ADD_PAYMENT(Station& st);
inline constexpr const char* kNotAnInvoice = "NOT AN INVOICE ANY MORE";

}  // namespace orb
