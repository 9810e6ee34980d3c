// What an invoice owes, worked out from its payment records as they are
// stored, and written onto the stored invoice.
//
// An invoice's ORD:PAYMENTS, ORD:BALANCE and ORD:OPEN are never carried in a
// running total: two stations may post to one invoice at once, and each
// would write back what it alone had added. They are summed again from the
// PAYMENTS records (PMT:ORDER_KEY), in whole cents, every time they are
// shown or written; restate_invoice writes them onto the invoice under its
// hold, so that the last station to write has counted every payment that
// was stored before it.
#pragma once
#include <cstdint>
#include <optional>

namespace orb {

struct Station;

// The payments of one order as stored.
struct PaymentSums {
    int64_t cents = 0;  // the sum of PMT:PAYMENT, each to the cent
    int count = 0;
    // Of what the payment screen shows of them (record numbers, dates,
    // references, amounts): another value means they changed.
    uint64_t fingerprint = 0;
};

// The payments of order ORDER, leaving out record EXCEPT (0: none). The
// PAYMENTS buffer and its record number are as they were; nullopt when the
// file could not be read (the error is the file's).
std::optional<PaymentSums> payment_sums(Station& st, int32_t order, int64_t except = 0);

// What an invoice owes, in cents.
struct InvoiceMoney {
    int64_t total = 0;  // ORD:TOTAL
    int64_t paid = 0;   // the sum of its payments
    int64_t balance() const { return total - paid; }
};

// The stored invoice RECNO read into ORDERS and summed with its payments;
// nullopt when either cannot be read (ORDERS then holds what it held).
std::optional<InvoiceMoney> invoice_money(Station& st, int64_t recno);

// ORD:PAYMENTS, ORD:BALANCE and ORD:OPEN of the record in the ORDERS buffer
// set from MONEY: the paid sum, the total less it, and "OPEN" unless the
// balance is 0 to the cent (then blank). GLO:BALANCE_DUE is the balance.
void put_money(Station& st, const InvoiceMoney& money);

// The invoice RECNO restated from its payments: held, read again, its
// payments summed and the three fields written (store_into). ORDERS holds
// the invoice as written. An invoice that is gone (deleted by another
// station) is left so, and true; false when it could not be written (the
// stop message has said so).
bool restate_invoice(Station& st, int64_t recno);

// A payment and its invoice are two files: the posting (or correction, or
// removal) of a payment of invoice RECNO is noted in COMPANY.DAT before the
// payment is written ("ORDERS", RECNO, a tag of the posting, "RESTATE"), and
// the note given up once the invoice is restated. False when the note could
// not be made (COMPANY's error): nothing is written then.
bool note_payment_work(Station& st, int64_t recno, int64_t& tag);
void payment_work_done(Station& st, int64_t recno, int64_t tag);

// Invoices whose payment a stopped station wrote and whose paid sum and
// balance it did not restate: restated from their payments, and the notes
// given up. The number of invoices restated.
int finish_payments(Station& st);

}  // namespace orb
