// The detail form of an order (GET_DETAIL): its type, charges, deposit,
// payment, references, card, tax, comments and ship-to address; and the
// money rules that keep the order's total, payments, balance and open flag
// in step with the deposit.
#pragma once

namespace orb {

struct Station;
struct OrdersRec;

// "DETLHELP". F2 opens PRINTORDMENU, F7 prints the detail ticket
// (PRINT_TICHOW), F8 the packing list (PRINT_PACK). Edits the ORDERS record in the buffer (and GLO:DEPOSIT): the
// caller, the order screen, stores it. Leaves with GLO:REQUEST 0 when saved
// with Ctrl-Enter; Esc on the first field and Ctrl-Esc leave with the edits
// in the buffer all the same.
void GET_DETAIL(Station& st);

// "PRINT ORDER MENU" (F2 on the detail form): the order or invoice, its
// label or its envelope; the menu comes back after each until Esc.
void PRINTORDMENU(Station& st);

// The fields the detail form edits, from FROM onto TO: the charges, date,
// payment, references, card, tax, comments, ship-to address and the total.
// Not the type, the invoice number and what is paid and owed: those are
// take_invoice_state's, for they make the order an invoice on file.
void take_details(const OrdersRec& from, OrdersRec& to);
// ORD:TYPE, ORD:INVOICE_NUM, ORD:OPEN, ORD:PAYMENTS and ORD:BALANCE.
void take_invoice_state(const OrdersRec& from, OrdersRec& to);

// ORD:TOTAL from the sub-total, the three charges and the tax, to the cent.
void order_total(Station& st);
// ORD:OPEN, ORD:PAYMENTS and ORD:BALANCE of an invoice from GLO:DEPOSIT: an
// invoice its deposit does not pay in full is open with the rest owed; one
// paid in full owes 0 (its open flag is left as it is). Nothing for a
// quotation.
void order_balance(Station& st);


}  // namespace orb
