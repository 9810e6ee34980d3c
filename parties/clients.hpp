// The clients: the client list, the client form and the lists that let other
// parts of the program choose a client.
//
// Names alike, which is which:
//   VIEW_CLI      the client list with the client form (here)
//   LIST_CLI      the client list of the new order form (orders/quotations.cpp)
//   PICK_CLIENT   a window of clients by name, for choosing (here)
//   PICK_CLI      the open invoices by client, for choosing (here)
//   PICK_CLI_FRM  the form asking a statement's client (here)
//   VIEW_CLI_VEN  the menu of the client and vendor lists (parties/cli_ven_menu.cpp)
#pragma once

namespace orb {

struct Station;
struct ListDef;

// The client list by name (CLI:CLIENT_KEY), 16 rows, locator "Find Client :".
// Ins reserves the next client number and opens the form on it. When the
// list is left, the CLIENTS buffer holds the highlighted client.
void VIEW_CLI(Station& st);
// VIEW_CLI's declaration, for a screen that holds the client list and for
// measuring the list's work.
const ListDef& client_list();
// The client form (requests 1, 2, 3 and 5 of the form protocol). A client
// number another client has is refused ("CREATES DUPLICATE ENTRY"), the
// price class must be 1 to 3 and the route 0 to 9999. A new client gets the
// company's default tax percent. On opening, the client's name is copied into
// GLO:CLIENT_NAME.
void UPD_CLI(Station& st);
// Choosing a client by name, 8 rows; nothing here changes a client.
void PICK_CLIENT(Station& st);
// Asks for the client of a statement: a name, chosen among the clients with
// open invoices through PICK_CLI. Returns GLO:REQUEST 0 with the name in
// GLO:CLIENT_NAME, or GLO:REQUEST as it was when left. With no open invoice
// at all it shows the no-records notice instead.
void PICK_CLI_FRM(Station& st);
// Choosing among the open invoices (ORD:OPEN "OPEN") by client, 8 rows; a
// client with several open invoices is listed once for each.
void PICK_CLI(Station& st);

}  // namespace orb
