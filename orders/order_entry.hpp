// The order screen: a quotation's client and header on top, its lines in a
// scrolling list, and its money below, worked out again before every key.
// ORDER_ENTRY is the screen; VIEW_ORDS, PICK_ORD and ADD_ORDERS, the lists
// and the form it opens, are in orders/quotations.hpp. VIEW_COMENT is an
// order line's description, VIEW_COMENTS an item's (inventory/items.hpp).
#pragma once

namespace orb {

struct Station;

// "ORDER ENTRY SCREEN". The quote number field opens VIEW_ORDS to choose the
// quotation (or create one); the lines are then added, changed and deleted
// through UPDATE_ITEMS (Ins, Enter or Ctrl-Enter, Del), F3 shows a line's
// extended description, F4 copies the lines of another order into this one,
// Alt-C shows cost and margin. Esc from the lines stores the order's totals
// and returns to the quote number field; Esc there leaves. GLO:REQUEST is as
// it was on entry whenever the screen waits for a key.
void ORDER_ENTRY(Station& st);

// The cost and margin of the order being edited (GLO:SUBTOTAL, GLO:COST).
// Enter or Ctrl-Enter close it with GLO:REQUEST 0, Esc or Ctrl-Esc close it;
// other keys beep.
void SHOW_COST(Station& st);
// The cost window of SUBTOTAL and COST, as SHOW_COST shows it (the stored
// figures of a past invoice: PAST_COST, orders/past_invoices.hpp).
void show_cost_window(Station& st, double subtotal, double cost);

// "EXTENTED DESCRIPTION FOR:" the item of the line in ITEM_ORD (blank when
// the item is gone); closes as SHOW_COST does.
void VIEW_COMENT(Station& st);

}  // namespace orb
