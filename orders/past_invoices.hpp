// The invoice records: saved invoices shown on a screen laid out like the
// order screen but read-only, with their details, documents, cost and
// margin, conversion back to a quotation and deletion.
//
// Names alike, which is which:
//   PAST_INVOICE  the invoice records screen (here)
//   VIEW_PAST     the invoices by client, for the screen to take one from (here)
//   VIEW_ORDS     the quotations, for the order screen (orders/quotations.hpp)
//   DEL_ORDERS    the confirmation that deletes an invoice with its lines (here)
//   ADD_ORDERS    the header form of a quotation, which deletes quotations (orders/quotations.hpp)
//   SHOW_DETAIL   an invoice's details, read-only, with its reprints (here)
//   GET_DETAIL    the detail form of the order being edited (orders/order_details.hpp)
//   PAST_COST     the stored cost and margin of an invoice (here)
//   SHOW_COST     the cost and margin of the order being edited (orders/order_entry.hpp)
#pragma once

namespace orb {

struct Station;

// "Invoice Records". NO_RECORDS when ORDERS has no records at all.
// Otherwise the invoice selection field opens VIEW_PAST; the chosen
// invoice's client, header, lines and money are shown (the tax from its
// stored taxable amount, the sub-total summed from its lines when it is
// chosen). Its lines are only shown: Ins sounds the bell, Enter, Ctrl-Enter
// and Del do nothing, Esc goes back to the selection field writing nothing.
// On the lines: F2 SHOW_DETAIL, F3 VIEW_COMENT, Alt-C PAST_COST, F4
// INV_QUOTE, after which the screen is left whatever was answered.
void PAST_INVOICE(Station& st);

// "PASTHELP": the invoices in ORD:TYPE_KEY order (client name, then date),
// found by client name. With GLO:REQUEST 4 Enter returns the highlighted
// invoice in ORDERS and 0; Esc leaves with the request as it was. Del
// deletes the highlighted invoice through DEL_ORDERS.
void VIEW_PAST(Station& st);

// "NOADD": with GLO:REQUEST 3, the confirmation that deletes the invoice in
// ORDERS by the form protocol. The stock its lines took out comes back once
// and its lines go (orders/invoicing.hpp); its payments stay. 0 when deleted.
void DEL_ORDERS(Station& st);

// "SDHELP": the details of the invoice in ORDERS, read-only, the card
// number masked. F2 reprints the invoice (PRINT_ORDHOW), F8 the packing
// list (PRINT_PACK), F7 the detail ticket (PRINT_TICHOW); Esc leaves.
void SHOW_DETAIL(Station& st);

// The cost window of the invoice in ORDERS, from its stored sub-total and
// cost (a later change of an item's cost does not change it).
void PAST_COST(Station& st);

}  // namespace orb
