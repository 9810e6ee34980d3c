// Purchase orders: what the company has ordered from its vendors. A header
// in PURC_ORD, its lines in ITEM_PO; each line names an item, a quantity and
// a unit price, and what it orders is on its item's quantity on order
// (purchasing/on_order.hpp). Receiving is in purchasing/receiving.hpp.
//
// Names alike, which is which:
//   PO_ENTRY      the purchase-order screen of the main menu (here)
//   VIEW_PURCHS   the purchase orders, to choose, create, change, delete or transfer one (here)
//   LOOKUP_PO     the purchase orders, to choose one for a report (output/reports/purchasing_reports.cpp)
//   ADD_PURCH     a purchase order's header form ("PURCHASE ORDER FORM") (here)
//   UPDATE_ITP    a purchase-order line's form (purchasing/po_lines.cpp)
//   UPDATE_ITEMS  a quotation line's form (orders/line_items.cpp)
//   PO_WARN       the warning that an order was transferred already (here)
#pragma once

namespace orb {

struct Station;

// The purchase-order screen: the order is chosen in VIEW_PURCHS at once,
// then its lines are added, changed and deleted through UPDATE_ITP (Ins,
// Enter or Ctrl-Enter, Del) and received with F2 (back-order the line), F3
// (transfer it) and F4 (transfer all and close the order). Esc from the
// lines chooses another order; Esc in the choice, or Ctrl-Esc, leaves. The
// order's total (its lines' extensions and shipping) is stored whenever its
// lines change and as the screen is left. Lines of a closed order ("TRAN")
// are not added, changed or deleted: the bell and PO_WARN.
void PO_ENTRY(Station& st);

// "PURCHASE ORDERS", open ones first (PUR:PO_OPEN). Ins reserves the next
// number and opens ADD_PURCH on it (the reservation goes when the form is
// abandoned), Enter and Del open it to change or delete, F2 transfers the
// highlighted order into stock and closes it. Choosing (GLO:REQUEST 4):
// Enter returns the highlighted order in PURC_ORD with GLO:REQUEST 0.
void VIEW_PURCHS(Station& st);

// "PURCHASE ORDER FORM": number, date, reference, shipping and notes. Every
// opening sets the order "OPEN" (a closed order whose header is saved is
// open again; its received lines stay received). Its total is stored as its
// lines' extensions and shipping. A deleted order takes its lines with it,
// each with what it had on order; a renumbered one keeps them.
void ADD_PURCH(Station& st);

// The line form (purchasing/po_lines.cpp): part number (chosen through the
// inventory pick list, which shows costs), quantity and unit price (the
// item's cost until typed over). What the line orders goes on its item's
// quantity on order when the line is saved, deleted or given another item,
// not before: an abandoned form changes nothing.
void UPDATE_ITP(Station& st);

// "WARNING: PURCHASE ORDER HAS ALREADY BEEN TRANSFERED" for two seconds,
// without sound; GLO:REQUEST 0.
void PO_WARN(Station& st);

}  // namespace orb
