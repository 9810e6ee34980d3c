// The quotations: the list the order screen takes its order from, the
// header form of a new quotation, the client and order lists it chooses
// from, and copying the lines of one order into another.
//
// Names alike, which is which:
//   VIEW_CLI      the client list with the client form (parties/clients.cpp)
//   LIST_CLI      the client list of the new order form (here)
//   PICK_CLIENT   a window of clients by name, for choosing (parties/clients.cpp)
//   PICK_CLI      the open invoices by client, for choosing (parties/clients.cpp)
//   PICK_CLI_FRM  the form asking a statement's client (parties/clients.cpp)
//   VIEW_CLI_VEN  the menu of the client and vendor lists (parties/cli_ven_menu.cpp)
//   VIEW_ORDS     the quotations, for the order screen to take one from (here)
//   PICK_ORD      every order by number, for choosing one to copy from (here)
//   ADD_ORDERS    the header form of a quotation ("New Order Form") (here)
//   ORDER_ENTRY   the order screen (orders/order_entry.cpp)
#pragma once
#include <cstdint>
#include <string>

namespace orb {

struct Station;

// The quotations (ORD:TYPE "QUOTATION") by client and date (ORD:TYPE_KEY),
// full screen, 18 rows, locator "Find Quote :" on the client name. With
// GLO:REQUEST 4 Enter returns the highlighted quotation in ORDERS and
// GLO:REQUEST 0; Esc returns with GLO:REQUEST unchanged. Ins reserves the
// next order number and opens ADD_ORDERS on it (cancelled: the reservation
// is deleted); Enter (maintenance) and Ctrl-Enter change the header; Del
// deletes the quotation with its lines; F4 copies a picked order's lines
// into a new quotation (Esc in the pick list leaves VIEW_ORDS); Alt-C copies
// a picked order's lines into the highlighted quotation.
void VIEW_ORDS(Station& st);

// "New Order Form": the header of a quotation (requests 1, 2, 3 and 5).
// Date (0 becomes today), client (chosen through LIST_CLI every time the
// name is completed; leaving the list puts the name back as it was and the
// cursor on the date), reference, price class (1 to 3, from the client when
// 0) and tax percent (from the client when 0). A class or tax the form took
// from one client follows when another client is chosen; a typed one stays.
// A delete also deletes every line of the order.
void ADD_ORDERS(Station& st);

// The clients by name, 17 rows, locator "Find Client :"; Ins, Ctrl-Enter and
// Del open UPD_CLI. With GLO:REQUEST 4 Enter returns the client in CLIENTS.
void LIST_CLI(Station& st);

// Every order, quotations and invoices alike, by number (ORD:ORDER_KEY),
// 9 rows, locator "Find Quote :" on the number. Returns Left when the list
// is left with Esc or Ctrl-Esc (or was not called to choose); Chosen with the
// chosen order in ORDERS.
enum class Pick : uint8_t { Chosen, Left };
Pick PICK_ORD(Station& st);

// Copies the lines of an order picked through PICK_ORD into the order in
// ORDERS (which is rewritten first); returns with that order read again into
// ORDERS and GLO:REQUEST as it was.
void COPY_ORD(Station& st);

// Adds a copy of every line of order FROM to order TO (lines as they are,
// with ITE:ORDER_NUM = TO). The lines to copy are read before the first is
// added, so copying an order into itself doubles it once. Returns the number
// of lines added, or -1 after a write error (shown as the stop message).
int copy_order_lines(Station& st, int32_t from, int32_t to);

}  // namespace orb
