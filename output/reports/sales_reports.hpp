// The sales reports and their menu: sales, cost, profit and margin of the
// invoices or quotations of a date range (for every salesperson, for one, or
// for one client), and the sales tax of the invoices of a date range; with
// the small windows that ask each report's selection.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   SLS_RPT_MNU   the sales reports menu, from REPORT_MENU (here)
//   INV_ALL       the invoices of a date range, every salesperson (here)
//   INV_BY_SALES  the invoices of a date range of one salesperson (here)
//   INV_BY_CUST   the invoices of a date range of one client (here)
//   QUOTE_ALL     the quotations of a date range, every salesperson (here)
//   QUOTE_BY_SLS  the quotations of a date range of one salesperson (here)
//   TAX_RPT       the taxable, non-taxable and tax of the invoices of a date range (here)
//   SUM_I_ALL     the date range of INV_ALL and TAX_RPT (here)
//   SUM_I_SALES   the salesperson and date range of INV_BY_SALES (here)
//   SUM_I_CUST    the client and date range of INV_BY_CUST (here)
//   SUM_Q_ALL     the date range of QUOTE_ALL (here)
//   SUM_Q_SALES   the salesperson and date range of QUOTE_BY_SLS (here)
#pragma once

namespace orb {

struct Station;

// The sales reports menu: the six reports below; Esc or Ctrl-Esc goes back.
void SLS_RPT_MNU(Station& st);

// The selection windows. Each puts the order type into ORD:TYPE ("INVOICE"
// or "QUOTATION"), sets GLO:FROM_DATE to 1 January 1980 and asks the date
// range into GLO:FROM_DATE and GLO:TO_DATE; completing the from-date puts
// today's date into the to-date (not on a Ctrl-Enter pass, which takes the
// fields as they stand). A to-date before the from-date is refused with the
// bell. The salesperson windows blank GLO:SALESPERSON and ask it through
// VIEW_SALESP; SUM_I_CUST blanks GLO:CLIENT_NAME and asks it through
// PICK_CLIENT. The pause "[ENTER] to Begin Printing" ends them (GLO:REQUEST
// 0); Esc on the first field or Ctrl-Esc leaves them with the values they
// hold.
void SUM_I_ALL(Station& st);
void SUM_I_SALES(Station& st);
void SUM_I_CUST(Station& st);
void SUM_Q_ALL(Station& st);
void SUM_Q_SALES(Station& st);

// The reports: the selection window, then the orders of its type whose date
// is in the range (both ends included) and, for the one-salesperson and
// one-client reports, whose ORD:SALESPERSON or ORD:CLIENT is the chosen one
// (exactly), by date (INV_BY_CUST: by ORD:TYPE_KEY), a block each, and the
// totals. Sums are exact in cents; a margin over a sales total of 0 prints
// blank. A window left holding a range that ends before it starts builds
// nothing and sounds the bell.
void INV_ALL(Station& st);
void INV_BY_SALES(Station& st);
void INV_BY_CUST(Station& st);
void QUOTE_ALL(Station& st);
void QUOTE_BY_SLS(Station& st);
void TAX_RPT(Station& st);

}  // namespace orb
