// An invoice's stock, number and deposit: ADJUST_INV when an invoice is first
// saved, INV_QUOTE / INV_QTE_INV when it is turned back into a quotation, and
// finish_invoicing, which completes at start what a station that stopped
// part-way through either of them left.
//
// The order, its lines' items, the company's counter and the payments are
// four files; no transaction spans them. Each step is made safe to repeat
// instead: the stock of a line moves once per line (KeyedFile::move_all,
// keyed by order, line and way), the number is taken once per order
// (next_number under the source ORDERS/order/"NUMBER"), and the deposit is
// one payment per order. Saving an invoice takes, in this order and with
// the order held: the number (its source recorded in COMPANY.DAT), the
// stock of all its lines (one transaction), the deposit, the order written
// once as the adjusted invoice, and the number's source given up. A
// conversion back and a deletion leave a note there ("BACK", "DELETE")
// until they are done. finish_invoicing finds the work a stopped station
// left by them: an order still a quotation on file has what its save did
// undone, an invoice is finished, a conversion back or a deletion whose
// order has gone is completed. The order stays held throughout, so that no
// two stations work on one invoice at once, and a station starting
// meanwhile leaves the work to the one doing it.
#pragma once
#include <cstdint>
#include <functional>

namespace orb {

struct Station;
struct OrdersRec;

// The order screen's save of the order ORDERS holds (record RECNO): the
// order is held and read again, APPLY puts the screen's edits (totals,
// details) onto it, and it is written; an order the edits make an invoice,
// not yet adjusted, is written only as the adjusted invoice, after its
// number, stock and deposit (see above). False (a stop message shown) when
// a write failed: what was done is undone or finished by the next save or
// the next start.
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

// What stations that stopped part-way left: a save stopped before the
// order was written is undone (its stock back, its deposit gone, its number
// given up and never given again), an invoice on file not yet adjusted is
// finished, conversions back and deletions are completed. Orders another
// station is working on are left to it. The number of orders finished (an
// undone save is not counted: the order is as it was last saved).
int finish_invoicing(Station& st);

}  // namespace orb
