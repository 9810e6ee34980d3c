// The receivables reports and their menu: what the open (unpaid) orders
// still owe, as one list or as billing statements.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   AR_RPT_MNU    the receivables reports menu, from REPORT_MENU (here)
//   AR_OPEN       the open invoices with their payments, from the main menu (receivables/)
//   AR_UNPAID     every open order on one list, with the totals (here)
//   CLIENT_STMNT  the billing statement of one chosen client (here)
//   ALL_STMNT     the billing statements of every client with open orders (here)
//   PICK_CLI_FRM  the form asking a statement's client (parties/clients.cpp)
#pragma once

namespace orb {

struct Station;

// The receivables reports menu: the three reports below; Esc or Ctrl-Esc
// goes back.
//
// Every one of them reads the open orders (ORD:OPEN exactly "OPEN") through
// ORD:OPEN_KEY, and so by client name; an order whose ORD:OPEN is anything
// else is never printed, whatever its balance.
void AR_RPT_MNU(Station& st);

// Every open order on one line (date, client, total, terms, balance), and
// the totals of the order totals and of the balances.
void AR_UNPAID(Station& st);

// The billing statement of the client chosen through PICK_CLI_FRM: the
// client's open orders and their total balance, the client's name, address
// and credit limit at the head of every page, and where to pay. With no
// client chosen it has no orders and a total of 0.
void CLIENT_STMNT(Station& st);

// One billing statement for every client with open orders, in client-name
// order, all in one report and without form feeds between them; each starts
// its page count of lines afresh and has its own total.
void ALL_STMNT(Station& st);

}  // namespace orb
