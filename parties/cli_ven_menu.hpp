// Client and vendor data: the menu of the client and vendor lists.
//
// Names alike, which is which:
//   VIEW_CLI      the client list with the client form (parties/clients.cpp)
//   LIST_CLI      the client list of the new order form (orders/quotations.cpp)
//   PICK_CLIENT   a window of clients by name, for choosing (parties/clients.cpp)
//   PICK_CLI      the open invoices by client, for choosing (parties/clients.cpp)
//   PICK_CLI_FRM  the form asking a statement's client (parties/clients.cpp)
//   VIEW_CLI_VEN  the menu of the client and vendor lists (here)
#pragma once

namespace orb {

struct Station;

// "Client/Vendor Data" on the main menu: the client list by name, the vendor
// list by name and the vendor list by number. Each list is called for
// maintenance (GLO:REQUEST 0 during the call, the caller's value put back
// afterwards). Esc or Ctrl-Esc returns to the main menu.
void VIEW_CLI_VEN(Station& st);

}  // namespace orb
