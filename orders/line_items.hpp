// The lines of an order: the line form, the inventory pick list it chooses
// the item from, and the warning shown when stock runs short.
//
// Names alike, which is which:
//   INVENTORY     the stock-taking list of the main menu (inventory/quantities.cpp)
//   VIEW_INV      the inventory list with the item form (inventory/items.cpp)
//   PICK_ITEM     the inventory list an order line picks from (here)
//   UPD_INV       the inventory item form (inventory/items.cpp)
//   UPDATE_ITEMS  an order's line form (ITEM_ORD) (here)
//   NO_RECORDS    the notice in place of a screen with nothing to show (shell/engines/dialogs.cpp)
//   NO_PRODUCT    the warning that an order line's item is short (here)
#pragma once

namespace orb {

struct Station;

// The line form (requests 1, 2 and 3 of the form protocol) over ITEM_ORD;
// ORDERS holds the order. For an add the caller clears ITEM_ORD and sets
// ITE:ORDER_NUM. The item is chosen through PICK_ITEM every time the part
// number is completed (cancelled: the part number stays, the cursor goes to
// the first field). A new line is priced from the item's class price of
// ORD:PRICECLASS (1: CLASS1, 2: CLASS2, anything else: CLASS3); a changed
// line keeps its stored price (0 included) while it keeps its item, and
// takes the new item's class price when another item is picked. A price
// typed in the adjustment field (0 included) always stays. Completing the
// quantity copies the item's current cost, description, location and size
// (clamped at +/-9999.9) into the line and warns through NO_PRODUCT when a
// stock-tracked item has less on hand than a positive quantity.
// Returns GLO:REQUEST 0 when the line was written (after an add the new line
// is current in ITEM_ORD), unchanged when cancelled.
void UPDATE_ITEMS(Station& st);

// The inventory by part number (INV:BY_PARTNUM), full screen, 16 rows,
// locator "Find :". With GLO:REQUEST 4 it opens at the item in the buffer
// and Enter chooses (0, the item in INVNTORY); otherwise a browse list. Ins,
// Ctrl-Enter and Del open UPD_INV; F3 and F4 show the item's description and
// notes; Alt-G opens PICK_GROUP. The price column follows ORD:PRICECLASS
// (0: the cost).
void PICK_ITEM(Station& st);

// "YOU DO NOT HAVE ENOUGH INVENTORY!": the bell, then a window until Enter,
// Ctrl-Enter, Esc or Ctrl-Esc (Enter and Ctrl-Enter set GLO:REQUEST 0);
// other keys beep.
void NO_PRODUCT(Station& st);

}  // namespace orb
