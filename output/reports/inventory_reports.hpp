// The inventory reports and their menu: price lists, the items below their
// minimum quantity, the value of the stock on hand, count sheets and the
// catalog. None asks anything: each reads the whole INVNTORY file in the
// order of its key, prints the items it is about, and routes the report.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   INV_RPT_MNU   the inventory reports menu, from REPORT_MENU (here)
//   BELOW_MIN_VN  the items below minimum, by vendor, with the vendor's telephone (here)
//   BELOW_MIN     the items below minimum, by group, with their vendor (here)
//   PRINT_INVNTY  the price list with the cost and every class price, by group (here)
//   PRINT_CLASS1  the price list of price class 1 (PRINT_CLASS2, PRINT_CLASS3: 2, 3), by group (here)
//   CLASS1_QTY    the same with the quantity on hand (CLASS2_QTY, CLASS3_QTY), by group (here)
//   INVN_VALUE    the value of the stock on hand, by group, and its total (here)
//   COUNT_SHEET1  count sheets by part number (here)
//   COUNT_SHEET2  count sheets by group (here)
//   CATALOG       the catalog with the extended descriptions, by group (here)
//   VIEW_GROUP    the items by group on the screen (inventory/groups.cpp)
#pragma once
#include <cstdint>

namespace orb {

struct Station;
struct InvntoryRec;

// The inventory reports menu: the thirteen reports below; Esc or Ctrl-Esc
// goes back.
void INV_RPT_MNU(Station& st);

// Items below minimum (below_minimum()), by vendor: a heading with the
// vendor's name, contact and day phone before each vendor's items.
void BELOW_MIN_VN(Station& st);
// Items below minimum, by group, each with its vendor's contact and phone.
void BELOW_MIN(Station& st);

// Every item by group: cost, manufacturer's retail and the three class prices.
void PRINT_INVNTY(Station& st);
// Every item by group: manufacturer's retail and the price of one class.
void PRINT_CLASS1(Station& st);
void PRINT_CLASS2(Station& st);
void PRINT_CLASS3(Station& st);
// The same with the quantity on hand.
void CLASS1_QTY(Station& st);
void CLASS2_QTY(Station& st);
void CLASS3_QTY(Station& st);

// Every item with something on hand, by group: quantity, unit cost and the
// stock value (stock_value_cents()), and the sum of the values printed.
void INVN_VALUE(Station& st);

// Every item with its quantity on hand and a line for the counted quantity:
// by part number, or by group.
void COUNT_SHEET1(Station& st);
void COUNT_SHEET2(Station& st);

// Every item by group with its manufacturer's retail, its class 1 price and
// its extended description up to the last line that holds text.
void CATALOG(Station& st);

// ---- the values the reports work out

// INV:ON_HAND < INV:MIN_QTY - INV:ON_ORDER, the quantities taken to the
// hundredth they are entered with (an item whose quantities on hand and on
// order make up its minimum exactly is not below it).
bool below_minimum(const InvntoryRec& i);
// INV:MIN_QTY - (INV:ON_HAND + INV:ON_ORDER), to the hundredth.
double quantity_to_order(const InvntoryRec& i);
// INV:ON_HAND x INV:COST in cents: the quantity to the hundredth times the
// cost to a hundredth of a cent, worked out in whole numbers and rounded
// half a cent away from zero, so that 3 at 1.005 is 3.02 whatever the
// binary reals make of it.
int64_t stock_value_cents(double on_hand, double cost);

}  // namespace orb
