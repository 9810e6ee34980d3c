// AR_OPEN, the open invoices: the main menu's "Accounts Receivable".
//
// Names alike, which is which:
//   AR_OPEN       the open invoices, each opening its payment screen (here)
//   PICK_CLI      the open invoices by client, for choosing a report's client (parties/clients.cpp)
//   VIEW_PAYMENT  the payment screen of one invoice (receivables/payments.cpp)
#pragma once

namespace orb {

struct Station;
struct ListDef;

// The invoices whose ORD:OPEN is "OPEN", by client name (ORD:OPEN_KEY).
// Enter, Ctrl-Enter and Del open the highlighted invoice's payment screen;
// afterwards the list is built again from its first page, and it closes when
// no open invoice is left. With none open at the start, NO_RECORDS instead.
// In choosing mode (GLO:REQUEST 4) Enter returns the highlighted invoice.
void AR_OPEN(Station& st);

// The list's declaration, as AR_OPEN runs it.
const ListDef& open_invoice_list();

}  // namespace orb
