// Summing an invoice's payments and restating the invoice from them.
#include "receivables/invoice_balance.hpp"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/layouts/orders.hpp"
#include "orders/order_type.hpp"
#include "data/records/layouts/payments.hpp"
#include "data/station/station.hpp"
#include "runtime/base/money.hpp"
#include "shell/engines/list_screen.hpp"
#include "shell/engines/stop_message.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

// FNV-1a over the bytes of values.
struct Fingerprint {
    uint64_t h = 14695981039346656037ull;
    void add(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
    void add_text(std::string_view s) {
        add(s.size());
        add(s.data(), s.size());
    }
};

constexpr int kPage = 64;

}  // namespace

std::optional<PaymentSums> payment_sums(Station& st, int32_t order, int64_t except) {
    KeyedFile& f = st.PAYMENTS;
    // Positioned by the order number alone; the buffer, and with it the
    // record number the screen and the form go by, is given back as it was.
    const RecordCopy was = copy_record(f);
    st.PMT.ORDER_NUM = order;
    const bool positioned = f.set_from(PAYMENTS_KEYS::ORDER_KEY);
    restore_record(f, was);
    if (!positioned) return std::nullopt;

    static const std::vector<int> shown{PAYMENTS_FIELDS::DATE, PAYMENTS_FIELDS::REFERENCE,
                                        PAYMENTS_FIELDS::PAYMENT};
    std::vector<PaymentsRec> recs(kPage);
    std::vector<int64_t> recnos(kPage);
    PaymentSums sums;
    Fingerprint print;
    for (;;) {
        const int n = f.read_page(+1, kPage, recs.data(), recnos.data(), 1, &shown);
        const int code = f.errorcode();
        for (int i = 0; i < n; ++i) {
            const PaymentsRec& p = recs[static_cast<size_t>(i)];
            const int64_t rn = recnos[static_cast<size_t>(i)];
            if (rn == except) continue;
            sums.cents += cents(p.PAYMENT);
            ++sums.count;
            print.add(rn);
            print.add(p.DATE);
            print.add_text(p.REFERENCE.view());
            print.add(p.PAYMENT);
        }
        if (code == ERR_NOT_AVAILABLE) break;
        if (code != 0) return std::nullopt;
        if (n < kPage) break;
    }
    sums.fingerprint = print.h;
    return sums;
}

std::optional<InvoiceMoney> invoice_money(Station& st, int64_t recno) {
    const RecordCopy was = copy_record(st.ORDERS);
    if (recno <= 0 || !st.ORDERS.get_recno(recno)) {
        restore_record(st.ORDERS, was);
        return std::nullopt;
    }
    const std::optional<PaymentSums> sums = payment_sums(st, st.ORD.ORDER_NUM);
    if (!sums) return std::nullopt;
    return InvoiceMoney{.total = cents(st.ORD.TOTAL), .paid = sums->cents};
}

void put_money(Station& st, const InvoiceMoney& money) {
    st.ORD.PAYMENTS = amount_of(money.paid);
    st.ORD.BALANCE = amount_of(money.balance());
    st.ORD.OPEN = money.balance() != 0 ? "OPEN" : "";
    st.GLO.BALANCE_DUE = st.ORD.BALANCE;
}

bool restate_invoice(Station& st, int64_t recno) {
    if (recno <= 0) return true;
    KeyedFile& f = st.ORDERS;
    // The sum is taken under the hold: a payment stored before this station
    // held the invoice is counted, and one stored after it is counted by the
    // station that stored it, which restates the invoice after this one.
    if (!hold_record(st, f, recno)) {
        // Gone (another station deleted it, maybe a moment ago): nothing owes.
        const bool gone = f.errorcode() == ERR_RECORD_NOT_FOUND;
        if (gone) f.release();
        else stop_on_error(st, f, Request::Change);
        return gone;
    }
    // Turned back into a quotation meanwhile (its payments went with it): a
    // quotation owes nothing and is no open invoice.
    std::optional<std::string> unread;
    if (is_invoice(st.ORD)) {
        const std::optional<PaymentSums> sums = payment_sums(st, st.ORD.ORDER_NUM);
        if (sums) put_money(st, InvoiceMoney{.total = cents(st.ORD.TOTAL), .paid = sums->cents});
        else unread = st.PAYMENTS.error();   // the invoice is written back as it was read
    }
    if (!f.put()) {
        stop_on_error(st, f, Request::Change);
        return false;
    }
    if (unread) stop_message(st, "Error: " + *unread + " Reading PAYMENTS");
    return !unread;
}

namespace {
constexpr int64_t kCompanyRecord = 1;
KeyedFile::MoveSource payment_work(int64_t recno, int64_t tag) { return {"ORDERS", recno, tag, "RESTATE"}; }
}  // namespace

bool note_payment_work(Station& st, int64_t recno, int64_t& tag) {
    // A tag of its own for every posting: two stations posting to one
    // invoice at once each keep their note until their own restatement.
    std::random_device rd;
    tag = static_cast<int64_t>(((static_cast<uint64_t>(rd()) << 31) ^ rd()) & 0x3FFFFFFFFFFFFFFFull) + 1;
    return st.COMPANY.note(kCompanyRecord, payment_work(recno, tag)) != KeyedFile::Moved::FAILED;
}

void payment_work_done(Station& st, int64_t recno, int64_t tag) { st.COMPANY.forget(payment_work(recno, tag)); }

int finish_payments(Station& st) {
    const auto works = st.COMPANY.sources("RESTATE");
    if (!works) return 0;
    int finished = 0;
    for (const KeyedFile::MoveSource& s : *works) {
        if (s.file != "ORDERS") continue;
        if (!restate_invoice(st, s.record)) continue;   // said; the note stays for the next start
        payment_work_done(st, s.record, s.line);
        ++finished;
    }
    return finished;
}

}  // namespace orb
