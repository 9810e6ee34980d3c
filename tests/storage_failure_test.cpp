// Work that spans files when the storage fails part-way: an invoice saved
// and a payment posted, with each storage call of the work in turn failing
// as a full disk, an I/O error or another station's lock held past the wait
// make it fail, or done and then reported failed (a commit on the disk whose
// reply was lost). Whichever call fails, the user is told (the stop message
// with the storage's own words), the station lets go of the order and goes
// on working, and the files hold the whole work or none of it: for an
// invoice once the next station's start has finished or undone what the
// save left.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/payments.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "orders/invoicing.hpp"
#include "orders/order_type.hpp"
#include "purchasing/purchase_orders.hpp"
#include "receivables/payments.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/open_files.hpp"
#include "support/failing_store.hpp"
#include "support/keyed.hpp"
#include "support/station.hpp"

namespace orb {
namespace {

using namespace orb::testing;

int64_t cents(double v) { return std::llround(v * 100.0); }

// ---------------------------------------------------------------- the failures
struct Failure {
    StoreFailure kind;
    // How the stop message begins: "Error: " and the fault's text (the free
    // space is the probe's, 12 KB).
    const char* message;
};
const Failure kFailures[] = {
    {StoreFailure::DiskFull, "Error: DISK IS FULL: NEED 64 KB, 12 KB FREE"},
    {StoreFailure::IoError, "Error: disk I/O error"},
    {StoreFailure::Busy, "Error: database is locked"},
    // Done all the same: a commit that reached the disk is reported failed.
    {StoreFailure::Lost, "Error: disk I/O error"},
};

std::unique_ptr<Station> plain_station(const std::filesystem::path& dir) {
    return std::make_unique<Station>(dir, std::make_unique<HeadlessTerminal>(),
                                     std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)));
}

// The files opened as a station's start opens them.
void open_files(Station& st) {
    st.COMPANY.get_recno(1);
    st.COMPANY.close();
    G_OPENFILES(st);
}

// A station on a storage that fails once armed. Every error message it shows
// is answered with Enter (the user going on) and its screen kept; any other
// wait for a key takes the next of the keys given to drive(), and once they
// are used up (or a stop message has been shown) Esc, a few times at most,
// to leave whatever is open.
struct FailingStation {
    explicit FailingStation(const std::filesystem::path& dir) : backend(store_backend_for(dir)) {
        auto t = std::make_unique<HeadlessTerminal>();
        term = t.get();
        st = std::make_unique<Station>(dir, std::move(t), std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)),
                                       &backend);
        st->session.set_free_space_probe(
            [](const std::filesystem::path&) { return std::optional<uint64_t>(12 * 1024); });
        open_files(*st);
    }
    FailPlan& plan() { return backend.plan(); }

    // Runs BODY with KEYS to answer its waits; false when it waited for a
    // key past what the driver gives (the screen is in the test failure).
    bool drive(std::vector<int> keys, const std::function<void()>& body) {
        planned = std::move(keys);
        next_key = 0;
        escapes = 0;
        messages.clear();
        term->then([this] { answer(); });
        bool ok = true;
        try {
            body();
        } catch (const ScriptEnded& e) {
            ADD_FAILURE() << e.what();
            ok = false;
        }
        return ok;
    }
    bool told(const char* start) const {
        for (const std::string& m : messages)
            if (m.find(start) != std::string::npos) return true;
        return false;
    }

    FailingBackend backend;
    HeadlessTerminal* term = nullptr;
    std::unique_ptr<Station> st;
    std::vector<std::string> messages;   // the screens of the error messages shown

private:
    void answer() {
        // A stop message ("Press Esc to quit program, Enter to continue") or
        // a list's notice of a failed read ("Press Enter to continue").
        if (term->shows("Error: ") && term->shows("Enter to continue")) {
            messages.push_back(term->screen_text());
            next_key = planned.size();   // the user leaves what failed
            term->key(K_ENTER).then([this] { answer(); });
        } else if (next_key < planned.size()) {
            term->key(planned[next_key++]).then([this] { answer(); });
        } else if (++escapes <= 4) {
            term->key(K_ESC).then([this] { answer(); });
        }
    }
    std::vector<int> planned;
    size_t next_key = 0;
    int escapes = 0;
};

// Another station can hold order ORDER at once: no hold of the failed work
// is left behind.
void expect_order_free(Station& other, int32_t order) {
    other.ORDERS.clear();
    other.ORD.ORDER_NUM = order;
    other.ORDERS.hold(0);
    EXPECT_TRUE(other.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) << "order " << order << ": " << other.ORDERS.error();
    EXPECT_NE(other.ORDERS.held_recno(), 0) << "order " << order << " still held by the station that failed";
    other.ORDERS.release();
}

// Another station writes record RECNO of F (as it is) at once: the failed
// work left no transaction open on the file.
void expect_writable(KeyedFile& f, int64_t recno) {
    f.hold(0);
    ASSERT_TRUE(f.get_recno(recno)) << f.name() << " " << recno << ": " << f.error();
    EXPECT_TRUE(f.put()) << f.name() << " not writable after the failure: " << f.error();
    if (f.held_recno()) f.release();
}

// A fresh data directory as TEMPLATE holds it (no station open on either).
void copy_files(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                        std::filesystem::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------- an invoice saved
// Quotation 7 of four lines (A twice and B keep stock, C does not), the
// counter at 100, saved as an invoice with a deposit of 40.
constexpr int32_t kOrder = 7;
constexpr int32_t kCounter = 100;
constexpr double kTotal = 108.25, kDeposit = 40;
struct ItemAt {
    const char* part;
    const char* keeps;
    double start, invoiced;
};
constexpr ItemAt kItems[] = {{"A", "YES", 100, 95}, {"B", "YES", 50, 46}, {"C", "NO", 10, 10}};
struct LineOf {
    const char* part;
    int32_t qty;
};
constexpr LineOf kLines[] = {{"A", 3}, {"B", 4}, {"A", 2}, {"C", 1}};
constexpr size_t kStockLines = 3;

void fill_invoicing(const std::filesystem::path& dir) {
    auto st = plain_station(dir);
    G_OPENFILES(*st);
    ASSERT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
    st->COM.INVOICE_NUM = kCounter;
    st->COM.NETWORKED = "Y";
    ASSERT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
    for (const ItemAt& i : kItems)
        put_item(*st, i.part, "PARTS", 5, 10, 10, 10, [&](InvntoryRec& r) {
            r.STOCK_ADJUST = i.keeps;
            r.ON_HAND = i.start;
        });
    put_record(st->ORDERS, [](OrdersRec& o) {
        o.ORDER_NUM = kOrder;
        o.TYPE = kQuotation;
        o.CLIENT = "ACME SUPPLY";
        o.CLIENT_NO = 1;
        o.DATE = date_from_ymd(2026, 12, 21);
        o.SUBTOTAL = 100;
        o.TAX = 8.25;
        o.TOTAL = kTotal;
    });
    for (const LineOf& l : kLines)
        put_record(st->ITEM_ORD, [&](ItemOrdRec& r) {
            r.ORDER_NUM = kOrder;
            r.PART_NUM = l.part;
            r.QTY = l.qty;
            r.UNITCOST = 10;
            r.ORDERPRICE = 10.0 * l.qty;
        });
}

void make_invoice(OrdersRec& o) {
    o.TYPE = kInvoice;
    o.OPEN = "OPEN";
    o.PAYMENTS = kDeposit;
    o.BALANCE = o.TOTAL - kDeposit;
}

// The order screen's save of the order made an invoice on the detail form;
// ARM is called once the screen has the order, before the save.
bool save_invoice(Station& st, const std::function<void()>& arm = [] {}) {
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = kOrder;
    if (!st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) {
        ADD_FAILURE() << "order " << kOrder << ": " << st.ORDERS.error();
        return false;
    }
    make_invoice(st.ORD);
    arm();
    return save_order(st, st.ORDERS.recno(), make_invoice);
}

struct Books {
    OrdersRec order{};
    std::vector<PaymentsRec> paid;
    std::map<std::string, double> on_hand;
    int32_t counter = 0;
    size_t outs = 0, numbers = 0;
};

Books read_books(Station& st) {
    Books b;
    each_record<OrdersRec>(st.ORDERS, [&](const OrdersRec& o) {
        if (o.ORDER_NUM == kOrder) b.order = o;
    });
    each_record<PaymentsRec>(st.PAYMENTS, [&](const PaymentsRec& p) {
        if (p.ORDER_NUM == kOrder) b.paid.push_back(p);
    });
    each_record<InvntoryRec>(st.INVNTORY, [&](const InvntoryRec& i) { b.on_hand[i.PARTNUM.str()] = i.ON_HAND; });
    EXPECT_TRUE(st.COMPANY.get_recno(1)) << st.COMPANY.error();
    b.counter = st.COM.INVOICE_NUM;
    b.outs = count_sources(st.INVNTORY, "OUT");
    b.numbers = count_sources(st.COMPANY, "NUMBER");
    return b;
}

bool whole_invoice(const Books& b) { return b.order.INV_ADJUSTED.view() == "Y"; }

// The order the adjusted invoice, every part of it once; or still the
// quotation, nothing of it done. ORD:PAYMENTS is what its payments add up to.
void expect_whole_or_none(const Books& b) {
    int64_t paid = 0;
    for (const PaymentsRec& p : b.paid) paid += cents(p.PAYMENT);
    EXPECT_EQ(cents(b.order.PAYMENTS), paid) << "ORD:PAYMENTS against the payment records";
    if (whole_invoice(b)) {
        EXPECT_TRUE(is_invoice(b.order)) << b.order.TYPE.str();
        EXPECT_GT(b.order.INVOICE_NUM, kCounter);
        EXPECT_LE(b.order.INVOICE_NUM, b.counter) << "a number the counter never gave";
        for (const ItemAt& i : kItems) EXPECT_DOUBLE_EQ(b.on_hand.at(i.part), i.invoiced) << "item " << i.part;
        EXPECT_EQ(b.outs, kStockLines) << "a movement of stock for each line that keeps stock";
        ASSERT_EQ(b.paid.size(), 1u) << "the deposit, once";
        EXPECT_EQ(b.paid[0].REFERENCE.str(), "DEPOSIT");
        EXPECT_EQ(cents(b.paid[0].PAYMENT), cents(kDeposit));
        EXPECT_EQ(b.paid[0].INVOICE_NUM, b.order.INVOICE_NUM);
        EXPECT_EQ(cents(b.order.BALANCE), cents(kTotal - kDeposit));
    } else {
        EXPECT_TRUE(is_quotation(b.order)) << "type " << b.order.TYPE.str() << ", not adjusted";
        EXPECT_EQ(b.order.INVOICE_NUM, 0);
        for (const ItemAt& i : kItems) EXPECT_DOUBLE_EQ(b.on_hand.at(i.part), i.start) << "item " << i.part;
        EXPECT_EQ(b.outs, 0u) << "stock recorded as taken out of a quotation";
        EXPECT_TRUE(b.paid.empty()) << b.paid.size() << " payments of a quotation";
    }
}

TEST(StorageFailure, AnInvoiceSaveFailingAtAnyStorageCallIsToldAndEndsWholeOrNotAtAll) {
    TempDir filled;
    fill_invoicing(filled.path());

    // The calls of a save that nothing makes fail.
    int calls = 0;
    {
        TempDir dir;
        copy_files(filled.path(), dir.path());
        FailingStation f(dir.path());
        bool saved = false;
        ASSERT_TRUE(f.drive({}, [&] { saved = save_invoice(*f.st, [&] { f.plan().arm(0); }); }));
        calls = f.plan().disarm();
        ASSERT_TRUE(saved);
        EXPECT_TRUE(f.messages.empty());
        const Books b = read_books(*f.st);
        ASSERT_TRUE(whole_invoice(b));
        expect_whole_or_none(b);
        RecordProperty("storage_calls", calls);
        std::string log;
        for (const std::string& c : f.plan().log()) log += "\n  " + c;
        SCOPED_TRACE("the calls of the save:" + log);
        ASSERT_GT(calls, 0);
    }

    for (const Failure& failure : kFailures) {
        for (int n = 1; n <= calls; ++n) {
            TempDir dir;
            copy_files(filled.path(), dir.path());
            FailingStation f(dir.path());
            bool saved = false;
            ASSERT_TRUE(f.drive({}, [&] { saved = save_invoice(*f.st, [&] { f.plan().arm(n, failure.kind); }); }));
            f.plan().disarm();
            SCOPED_TRACE(std::string(failure_name(failure.kind)) + " at call " + std::to_string(n) + " of " +
                         std::to_string(calls) + ": " + f.plan().failed_call());

            // Told, unless it succeeded; never both.
            const Books after = read_books(*f.st);
            if (saved) {
                EXPECT_TRUE(f.messages.empty()) << f.messages.front();
                EXPECT_TRUE(whole_invoice(after)) << "a save that says it succeeded left the invoice unfinished";
            } else {
                ASSERT_EQ(f.messages.size(), 1u) << "one stop message for one failure";
                EXPECT_TRUE(f.told(failure.message)) << f.messages.front();
            }
            EXPECT_EQ(f.st->ORDERS.held_recno(), 0) << "the order still held";

            // The next start finishes or undoes it; no hold keeps it waiting.
            {
                auto next = plain_station(dir.path());
                next->session.set_write_wait_ms(0);
                open_files(*next);
                expect_order_free(*next, kOrder);
                expect_writable(next->COMPANY, 1);
                expect_writable(next->INVNTORY, 1);
                expect_writable(next->ITEM_ORD, 1);
                finish_invoicing(*next);
                const Books started = read_books(*next);
                expect_whole_or_none(started);
                EXPECT_EQ(started.numbers, 0u) << "an invoice number's source left in COMPANY.DAT";
            }

            // The station whose save failed saves again: the whole invoice, once.
            bool again = false;
            ASSERT_TRUE(f.drive({}, [&] { again = save_invoice(*f.st); }));
            EXPECT_TRUE(again) << (f.messages.empty() ? "" : f.messages.front());
            const Books resaved = read_books(*f.st);
            EXPECT_TRUE(whole_invoice(resaved));
            expect_whole_or_none(resaved);
            if (::testing::Test::HasFailure()) return;   // the first case that fails is the one to read
        }
    }
}

// ---------------------------------------------------------------- a payment posted
// Invoice 1 of 100.00 with a deposit of 20.00 paid, and a payment of 30.00
// posted on its payment screen: Ins, the date as proposed, the reference,
// the amount, saved; Esc leaves the screen.
constexpr int32_t kInvoiceOrder = 1;
constexpr double kInvoiceTotal = 100, kPaidBefore = 20;

int64_t fill_receivables(const std::filesystem::path& dir) {
    auto st = plain_station(dir);
    G_OPENFILES(*st);
    EXPECT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
    st->COM.NETWORKED = "Y";
    EXPECT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
    const int64_t recno = put_record(st->ORDERS, [](OrdersRec& o) {
        o.ORDER_NUM = kInvoiceOrder;
        o.INVOICE_NUM = 1001;
        o.INV_ADJUSTED = "Y";
        o.TYPE = kInvoice;
        o.CLIENT = "ACME TOOLS";
        o.CLIENT_NO = 1;
        o.DATE = date_from_ymd(2026, 12, 1);
        o.TOTAL = kInvoiceTotal;
        o.PAYMENTS = kPaidBefore;
        o.BALANCE = kInvoiceTotal - kPaidBefore;
        o.OPEN = "OPEN";
    });
    put_record(st->PAYMENTS, [](PaymentsRec& p) {
        p.ORDER_NUM = kInvoiceOrder;
        p.INVOICE_NUM = 1001;
        p.DATE = date_from_ymd(2026, 12, 1);
        p.REFERENCE = "DEPOSIT";
        p.PAYMENT = kPaidBefore;
    });
    return recno;
}

std::vector<int> payment_keys(const std::string& ref, const std::string& amount) {
    std::vector<int> keys{K_INS, K_ENTER};
    for (char c : ref) keys.push_back(c);
    keys.push_back(K_ENTER);
    for (char c : amount) keys.push_back(c);
    keys.push_back(K_ENTER);
    return keys;
}

// The payment screen of invoice RECNO, on the keys; ARM is called once the
// invoice is in ORDERS.
bool post_payment(FailingStation& f, int64_t recno, const std::string& ref, const std::string& amount,
                  const std::function<void()>& arm = [] {}) {
    return f.drive(payment_keys(ref, amount), [&] {
        ASSERT_TRUE(f.st->ORDERS.get_recno(recno)) << f.st->ORDERS.error();
        arm();
        VIEW_PAYMENT(*f.st);
    });
}

struct Posted {
    OrdersRec invoice{};
    std::map<std::string, int> by_reference;   // how many payments of each reference
    int64_t paid = 0;                          // their sum, in cents
    int count(const std::string& reference) const {
        const auto n = by_reference.find(reference);
        return n == by_reference.end() ? 0 : n->second;
    }
};

Posted read_posted(Station& st, int64_t recno) {
    Posted p;
    p.invoice = stored_record(st.ORDERS, recno);
    each_record<PaymentsRec>(st.PAYMENTS, [&](const PaymentsRec& r) {
        if (r.ORDER_NUM != kInvoiceOrder) return;
        ++p.by_reference[r.REFERENCE.str()];
        p.paid += cents(r.PAYMENT);
    });
    return p;
}

// The invoice owes what its payments say.
void expect_restated(const Posted& p) {
    EXPECT_EQ(cents(p.invoice.PAYMENTS), p.paid) << "ORD:PAYMENTS against the payment records";
    EXPECT_EQ(cents(p.invoice.BALANCE), cents(kInvoiceTotal) - p.paid) << "ORD:BALANCE";
    EXPECT_EQ(p.invoice.OPEN.str(), "OPEN");
}

TEST(StorageFailure, APaymentFailingAtAnyStorageCallIsToldAndPostedOnceOrNotAtAll) {
    TempDir filled;
    const int64_t recno = fill_receivables(filled.path());
    ASSERT_GT(recno, 0);

    int calls = 0;
    {
        TempDir dir;
        copy_files(filled.path(), dir.path());
        FailingStation f(dir.path());
        ASSERT_TRUE(post_payment(f, recno, "CHK 9", "30", [&] { f.plan().arm(0); }));
        calls = f.plan().disarm();
        EXPECT_TRUE(f.messages.empty());
        const Posted p = read_posted(*f.st, recno);
        EXPECT_EQ(p.count("CHK 9"), 1);
        EXPECT_EQ(p.paid, cents(kPaidBefore + 30));
        expect_restated(p);
        RecordProperty("storage_calls", calls);
        ASSERT_GT(calls, 0);
    }

    for (const Failure& failure : kFailures) {
        for (int n = 1; n <= calls; ++n) {
            TempDir dir;
            copy_files(filled.path(), dir.path());
            FailingStation f(dir.path());
            ASSERT_TRUE(post_payment(f, recno, "CHK 9", "30", [&] { f.plan().arm(n, failure.kind); }));
            f.plan().disarm();
            SCOPED_TRACE(std::string(failure_name(failure.kind)) + " at call " + std::to_string(n) + " of " +
                         std::to_string(calls) + ": " + f.plan().failed_call());

            const Posted after = read_posted(*f.st, recno);
            const int posted = after.count("CHK 9");
            EXPECT_LE(posted, 1) << "the payment posted twice";
            EXPECT_EQ(after.count("DEPOSIT"), 1);
            if (posted == 0) {
                ASSERT_FALSE(f.messages.empty()) << "the payment was not posted, and nothing said so";
            }
            if (!f.messages.empty()) {
                EXPECT_TRUE(f.told(failure.message)) << f.messages.front();
            }
            expect_restated(after);
            EXPECT_EQ(f.st->ORDERS.held_recno(), 0) << "the invoice still held";
            EXPECT_EQ(f.st->PAYMENTS.held_recno(), 0) << "a payment still held";
            {
                auto other = plain_station(dir.path());
                other->session.set_write_wait_ms(0);
                open_files(*other);
                expect_order_free(*other, kInvoiceOrder);
                expect_writable(other->ORDERS, recno);
                expect_writable(other->PAYMENTS, 1);
            }

            // The station goes on: the next payment is posted and counted.
            ASSERT_TRUE(post_payment(f, recno, "CHK 10", "10"));
            EXPECT_TRUE(f.messages.empty()) << f.messages.front();
            const Posted next = read_posted(*f.st, recno);
            EXPECT_EQ(next.count("CHK 10"), 1);
            EXPECT_EQ(next.paid, after.paid + cents(10));
            expect_restated(next);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A purchase-order line added through its form, the item it orders kept in
// stock: whichever storage call fails, on the way to the line or while its
// item is brought in step after it, what the user is told is the storage's
// own words, never an empty reason.
constexpr int32_t kOpenPo = 501;

void fill_purchasing(const std::filesystem::path& dir) {
    auto st = plain_station(dir);
    G_OPENFILES(*st);
    EXPECT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
    st->COM.NETWORKED = "Y";
    EXPECT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
    put_record(st->INVNTORY, [](InvntoryRec& i) {
        i.PARTNUM = "WID-1";
        i.GROUPNAME = "WIDGETS";
        i.PRODDESC = "Widget";
        i.STOCK_ADJUST = "YES";
        i.COST = 2.5;
    });
    put_record(st->PURC_ORD, [](PurcOrdRec& p) {
        p.PO_NUM = kOpenPo;
        p.DATE = date_from_ymd(2026, 12, 1);
        p.OPEN = "OPEN";
    });
}

bool add_po_line(FailingStation& f, const std::function<void()>& arm = [] {}) {
    std::vector<int> keys;
    for (char c : std::string("WID-1")) keys.push_back(c);
    keys.insert(keys.end(), {K_ENTER, K_ENTER, '5', K_ENTER, K_ENTER});
    return f.drive(keys, [&] {
        f.st->ITEM_PO.clear();
        f.st->ITP.PO_NUM = kOpenPo;
        arm();
        call_with(*f.st, Request::Add, UPDATE_ITP);
    });
}

TEST(StorageFailure, APurchaseOrderLineFailingAtAnyStorageCallIsToldWithTheReason) {
    TempDir filled;
    fill_purchasing(filled.path());
    int calls = 0;
    {
        TempDir dir;
        copy_files(filled.path(), dir.path());
        FailingStation f(dir.path());
        ASSERT_TRUE(add_po_line(f, [&] { f.plan().arm(0); }));
        calls = f.plan().disarm();
        EXPECT_TRUE(f.messages.empty()) << f.messages.front();
        EXPECT_EQ(f.st->ITEM_PO.records(), 1);
        ASSERT_GT(calls, 0);
    }
    for (int n = 1; n <= calls; ++n) {
        TempDir dir;
        copy_files(filled.path(), dir.path());
        FailingStation f(dir.path());
        ASSERT_TRUE(add_po_line(f, [&] { f.plan().arm(n, StoreFailure::IoError); }));
        f.plan().disarm();
        SCOPED_TRACE("I/O error at call " + std::to_string(n) + " of " + std::to_string(calls) + ": " +
                     f.plan().failed_call());
        for (const std::string& m : f.messages) EXPECT_NE(m.find("Error: disk I/O error"), std::string::npos) << m;
        EXPECT_EQ(f.st->PURC_ORD.held_recno(), 0) << "the order still held";
        EXPECT_EQ(f.st->ITEM_PO.held_recno(), 0) << "the line still held";
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace orb
