// Stock quantities: the "Inventory" entry of the main menu.
//
// Names alike, which is which:
//   INVENTORY     the stock-taking list of the main menu (here)
//   VIEW_INV      the inventory list with the item form (inventory/items.cpp)
//   PICK_ITEM     the inventory list an order line picks from (orders/line_items.cpp)
//   UPD_QUANT     INVENTORY's quantities form, which writes the item (here)
//   UPD_QUANTITY  the item form's quantities window, which writes nothing (inventory/items.cpp)
#pragma once

namespace orb {

struct Station;

// The items in part-number order (INV:BY_PARTNUM), 16 rows, with their
// quantities on hand, on order and minimum; locator "Find Part Number :"
// (18 characters). Enter or Ctrl-Enter corrects the highlighted item's
// quantities through UPD_QUANT; Ins adds an item of which only the
// quantities are entered, Del deletes the highlighted item. With an empty
// inventory file the form opens in add mode at once, and the list closes
// when it is abandoned. Called with GLO:REQUEST 4, Enter chooses the
// highlighted item (GLO:REQUEST 0, the item in INVNTORY).
void INVENTORY(Station& st);

// The quantities form on the item in INVNTORY: INV:ON_HAND, INV:ON_ORDER and
// INV:MIN_QTY, stored as typed (requests 1, 2 and 3 of the form protocol).
// A record another station changed meanwhile (a sale, a purchase-order line)
// is reported with "CHANGED BY ANOTHER STATION" and its stored values shown.
void UPD_QUANT(Station& st);

}  // namespace orb
