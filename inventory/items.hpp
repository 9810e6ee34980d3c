// The inventory items: the list by part number, the item form with its
// quantities window, the description and notes windows. The two lists by
// group are inventory/groups.hpp.
//
// Names alike, which is which:
//   INVENTORY     the stock-taking list of the main menu (inventory/quantities.cpp)
//   VIEW_INV      the inventory list with the item form (here)
//   PICK_ITEM     the inventory list an order line picks from (orders/line_items.cpp)
//   UPD_QUANT     INVENTORY's quantities form, which writes the item (inventory/quantities.cpp)
//   UPD_QUANTITY  the item form's quantities window, which writes nothing (here)
//   VIEW_COMENT   an order line's item description, from the order screen (orders/order_entry.cpp)
//   VIEW_COMENTS  the item's description, from the inventory lists (here)
//   UPD_INV       the inventory item form (here)
//   UPDATE_ITEMS  an order's line form (ITEM_ORD) (orders/line_items.cpp)
#pragma once
#include <array>
#include <string>

namespace orb {

struct Station;
struct ListKey;

// The inventory list by part number (INV:BY_PARTNUM), 14 rows, locator
// "Find Part Number :". Ins, Enter and Del open UPD_INV; F3, F4 and Alt-G show
// the highlighted item's description, its notes and the list by group. With
// GLO:REQUEST 4 Enter chooses the highlighted item. An empty file opens the
// item form in add mode at once; leaving that form leaves the list.
void VIEW_INV(Station& st);

// The item form (requests 1, 2, 3 and 5 of the form protocol). Suggested
// prices follow the cost and the company margins; a zero price takes its
// suggestion; while adding, passing the taxable field re-prices the classes
// the user has not typed. The vendor is chosen through PICK_VENDORS on every
// pass. F5 opens UPD_QUANTITY on the form's working copy; the form saves the
// item once, quantities included.
void UPD_INV(Station& st);

// The quantities window of the item form: on hand, on order, minimum and
// location of the item in the buffer, edited in place. Confirming leaves
// GLO:REQUEST 0 with the edits in the buffer and writes nothing (the item
// form writes them); leaving otherwise puts the values back.
void UPD_QUANTITY(Station& st);

// The item's extended description (VIEW_COMENTS) or notes (VIEW_NOTES) in a
// window; Esc, Enter or Ctrl-Enter close it (Enter and Ctrl-Enter leave
// GLO:REQUEST 0), any other key beeps.
void VIEW_COMENTS(Station& st);
void VIEW_NOTES(Station& st);

// The window of VIEW_COMENTS and VIEW_NOTES: the group, part number and
// description of the item in the buffer and four lines of text under TITLE.
void item_text_window(Station& st, const std::string& title, const char* help,
                      const std::array<std::string, 4>& lines);
// A key of an inventory list (F3, F4, Alt-G): the highlighted item read
// into the buffer (a beep when it is gone), PROC run, and the list shown
// again at that item, or, with FOLLOW, at the item PROC left in the buffer.
ListKey item_key(int key, void (*proc)(Station&), bool follow);
// The four 27-character lines of the item's extended description (INV:COMMENTS).
std::array<std::string, 4> description_lines(const Station& st);

}  // namespace orb
