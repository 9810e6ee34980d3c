// The purchasing reports and their menu: one purchase order in full, the
// open purchase orders, and the back-ordered lines.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   PUR_RPT_MNU   the purchasing reports menu, from REPORT_MENU (here)
//   LOOKUP_PO     a list of the purchase orders to choose one from (here)
//   PUR_ORD_RPT   one purchase order with its lines (here)
//   PUR_OPEN_RPT  the open purchase orders, by date, with their total (here)
//   PUR_BACK_RPT  every back-ordered line, by purchase order (here)
#pragma once

namespace orb {

struct Station;

// The purchasing reports menu: the three reports below; Esc or Ctrl-Esc
// goes back.
void PUR_RPT_MNU(Station& st);

// The purchase orders by number, with a locator on the number. With
// GLO:REQUEST 4, Enter leaves with the highlighted purchase order in the
// PURC_ORD buffer and GLO:REQUEST 0; Esc leaves with GLO:REQUEST as it was.
void LOOKUP_PO(Station& st);

// The purchase order chosen in LOOKUP_PO: its header, its lines by status
// and part number, then its shipping and total as they stand in the file
// when the lines are done (0.00 both when it is gone by then). Esc in the
// list prints nothing. GLO:REQUEST is 0 afterwards.
void PUR_ORD_RPT(Station& st);
// The report of PUR_ORD_RPT for the purchase order in the PURC_ORD buffer.
void print_purchase_order(Station& st);

// Every purchase order whose PUR:OPEN is "OPEN", by date, and the sum of
// their totals. Transferred ones ("TRAN") are left out.
void PUR_OPEN_RPT(Station& st);

// Every line whose ITP:INV_STATUS is "B", of any purchase order, by purchase
// order number and part number, and the sum of their unit prices.
void PUR_BACK_RPT(Station& st);

}  // namespace orb
