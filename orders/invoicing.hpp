// An invoice's stock, number and deposit: ADJUST_INV when an invoice is first
// saved, INV_QUOTE / INV_QTE_INV when it is turned back into a quotation, and
// finish_invoicing, which completes at start what a station that stopped
// part-way through either of them left.
//
// The order, its lines' items, the company's counter and the payments are
// four files; no transaction spans them. Each step is made safe to repeat
// instead: the stock of a line moves once per line (KeyedFile::move, keyed
// by order, line and way), the number is taken once per order
// (next_number under the source ORDERS/order/"NUMBER"), and the deposit is
// one payment per order. The number's source stays recorded in COMPANY.DAT
// from before the order is first written as an invoice until the invoice is
// marked adjusted, and a conversion back leaves a note there ("BACK") until
// it is done: finish_invoicing finds the work a stopped station left by
// them. The order is held while its number is taken and its stock moves,
// so that no two stations finish one invoice at once, and a station starting
// meanwhile leaves the work to the one doing it.
#pragma once
#include <cstdint>
#include <functional>

namespace orb {

struct Station;
struct OrdersRec;

// The order screen's save of the order ORDERS holds (record RECNO): APPLY
// puts the screen's edits (totals, details) onto the order as it is on
// file, which is then written, and ADJUST_INV follows. An order the edits
// make an invoice, not yet adjusted, takes its number (the order held)
// before it is first written as one. False (a stop message shown) when a
// write failed: what was done is finished by the next save or the next
// start.
bool save_order(Station& st, int64_t recno, const std::function<void(OrdersRec&)>& apply);

// ORDERS holds the order just saved. An invoice not yet adjusted has the
// stock of its lines whose item keeps stock ("YES") taken out, its deposit
// (ORD:PAYMENTS as the detail form left it) recorded as one "DEPOSIT"
// payment, its final number and the mark "Y". Anything else is left as it
// is on file. ORDERS holds the order as written afterwards.
bool ADJUST_INV(Station& st);

// "CONVERT INVOICE BACK TO QUOTE PROCEDURE": Esc changes nothing, any other
// key turns the invoice ORDERS holds back into a quotation.
void INV_QUOTE(Station& st);
// The stock of every line of the order ORDERS holds put back (only what was
// taken out), and its payments deleted.
bool INV_QTE_INV(Station& st);
// The invoice ORDERS holds back to a quotation without asking: number 0,
// not adjusted, not open, nothing paid or owed, its stock put back and its
// payments deleted.
bool invoice_to_quotation(Station& st);

// The invoice ORDERS holds deleted with its lines (DEL_ORDERS, once the
// user has confirmed): the stock its lines took out comes back, once; its
// payments stay. A note ("DELETE") is kept from before the order goes until
// its last line has gone: finish_invoicing completes a deletion whose order
// has gone, and forgets one whose order is still there. False (a stop
// message shown) when a write failed.
bool delete_invoice(Station& st);
// The same in two steps, for a form that deletes the order itself: the
// note before the order is deleted, the lines after.
bool note_invoice_deletion(Station& st, int32_t order);
bool delete_invoice_lines(Station& st, int32_t order);

// What stations that stopped part-way left: invoices whose stock, deposit
// or mark is missing are finished, conversions back and deletions are
// completed, numbers
// of orders that never became invoices are given up (never given again).
// Orders another station is working on are left to it. The number of
// orders finished.
int finish_invoicing(Station& st);

}  // namespace orb
