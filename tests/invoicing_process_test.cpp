// Invoicing across stations in processes of their own: an order saved as an
// invoice, or an invoice turned back into a quotation, by a station killed at
// every write point and finished by the next station's start; a station
// starting while another is part-way through either; and two stations
// invoicing at once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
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
#include "data/records/layouts/payments.hpp"
#include "data/station/station.hpp"
#include "orders/invoicing.hpp"
#include "orders/order_type.hpp"
#include "runtime/console/term_headless.hpp"
#include "runtime/storage/store.hpp"
#include "shell/engines/open_files.hpp"
#include "support/keyed.hpp"
#include "support/station.hpp"
#include "support/forked_station.hpp"
#include "support/stopping_store.hpp"

namespace orb {
namespace {

using testing::at_once;
using testing::fork_station;
using testing::said_why;
using testing::told;
using testing::count_sources;
using testing::each_record;
using testing::put_item;
using testing::put_record;
using testing::StoppingBackend;
using testing::TempDir;
using testing::wait_child;

int64_t cents(double v) { return std::llround(v * 100.0); }

// ---------------------------------------------------------------- stations
// A station on DIR (on BACKEND when given) with a headless terminal and no
// keys: a stop message ends its run with ScriptEnded, which says why.
std::unique_ptr<Station> station_on(const std::filesystem::path& dir, StoreBackend* backend = nullptr) {
    return std::make_unique<Station>(dir, std::make_unique<HeadlessTerminal>(),
                                     std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)), backend);
}

// The files opened as a station's start opens them: the company's record is
// read first, for it says whether COMPANY.DAT is shared.
void open_files(Station& st) {
    st.COMPANY.get_recno(1);
    st.COMPANY.close();
    G_OPENFILES(st);
}

// The next station's start, as far as invoicing goes.
std::unique_ptr<Station> next_start(const std::filesystem::path& dir) {
    auto st = station_on(dir);
    open_files(*st);
    finish_invoicing(*st);
    return st;
}

// ---------------------------------------------------------------- the books
// The order made an invoice, with four lines, and another order invoiced
// long ago (number 100, the counter's value) with its deposit.
constexpr int32_t kOrder = 7;
constexpr int32_t kOther = 6;
constexpr int32_t kCounter = 100;
constexpr double kTotal = 108.25;
constexpr double kDeposit = 40;

struct ItemAt {
    const char* part;
    const char* tracked;
    double start;     // on hand at start
    double invoiced;  // on hand once the order's stock is out
};
// A twice on the order, C not tracked.
constexpr ItemAt kItems[] = {{"A", "YES", 100, 95}, {"B", "YES", 50, 46}, {"C", "NO", 10, 10}};
struct LineOf {
    const char* part;
    int32_t qty;
};
constexpr LineOf kLines[] = {{"A", 3}, {"B", 4}, {"A", 2}, {"C", 1}};
constexpr size_t kTrackedLines = 3;

// The detail form's edits that make an order an invoice with a deposit.
void make_invoice(OrdersRec& o) {
    o.TYPE = kInvoice;
    o.OPEN = "OPEN";
    o.PAYMENTS = kDeposit;
    o.BALANCE = o.TOTAL - kDeposit;
}

// The order screen's save of order ORDER made an invoice on the detail form:
// the edits over the order as read, in the buffer (as the screen keeps them)
// when IN_BUFFER, and put by APPLY onto the order as it is on file. False
// when the order cannot be read or the save failed.
bool save_invoice(Station& st, int32_t order = kOrder, bool in_buffer = true) {
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = order;
    if (!st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) {
        std::fprintf(stderr, "order %d: %s\n", order, st.ORDERS.error().c_str());
        return false;
    }
    const int64_t recno = st.ORDERS.recno();
    if (in_buffer) make_invoice(st.ORD);
    return save_order(st, recno, make_invoice);
}

// The invoice turned back into a quotation (INV_QUOTE past its key).
bool turn_back(Station& st) {
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = kOrder;
    if (!st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) {
        std::fprintf(stderr, "order %d: %s\n", kOrder, st.ORDERS.error().c_str());
        return false;
    }
    return invoice_to_quotation(st);
}

// What the files hold, read on a station.
struct Books {
    std::map<int32_t, OrdersRec> orders;
    std::map<int32_t, std::vector<PaymentsRec>> payments;   // by order
    std::map<std::string, double> on_hand;
    int32_t counter = 0;
    size_t outs = 0, numbers = 0, backs = 0;   // sources recorded

    OrdersRec order(int32_t n) const {
        const auto o = orders.find(n);
        if (o != orders.end()) return o->second;
        ADD_FAILURE() << "no order " << n;
        return {};
    }
    std::vector<PaymentsRec> paid(int32_t n) const {
        const auto p = payments.find(n);
        return p == payments.end() ? std::vector<PaymentsRec>{} : p->second;
    }
};

Books read_books(Station& st) {
    Books b;
    each_record<OrdersRec>(st.ORDERS, [&](const OrdersRec& o) { b.orders[o.ORDER_NUM] = o; });
    each_record<PaymentsRec>(st.PAYMENTS, [&](const PaymentsRec& p) { b.payments[p.ORDER_NUM].push_back(p); });
    each_record<InvntoryRec>(st.INVNTORY, [&](const InvntoryRec& i) { b.on_hand[i.PARTNUM.str()] = i.ON_HAND; });
    EXPECT_TRUE(st.COMPANY.get_recno(1)) << st.COMPANY.error();
    b.counter = st.COM.INVOICE_NUM;
    b.outs = count_sources(st.INVNTORY, "OUT");
    b.numbers = count_sources(st.COMPANY, "NUMBER");
    b.backs = count_sources(st.COMPANY, "BACK");
    return b;
}

// The other order and its deposit, whatever became of this one.
void expect_other_untouched(const Books& b) {
    const OrdersRec other = b.order(kOther);
    EXPECT_EQ(other.INVOICE_NUM, kCounter);
    EXPECT_EQ(other.INV_ADJUSTED.str(), "Y");
    ASSERT_EQ(b.paid(kOther).size(), 1u) << "the other order's deposit";
    EXPECT_EQ(cents(b.paid(kOther)[0].PAYMENT), 2500);
}

// The order a quotation (still, or again): nothing of it invoiced, its stock
// all there and nothing paid.
void expect_quotation(const Books& b) {
    const OrdersRec o = b.order(kOrder);
    EXPECT_TRUE(is_quotation(o)) << "type " << o.TYPE.str();
    EXPECT_EQ(o.INVOICE_NUM, 0);
    EXPECT_EQ(o.INV_ADJUSTED.str(), "");
    EXPECT_EQ(o.OPEN.str(), "");
    EXPECT_EQ(cents(o.PAYMENTS), 0);
    EXPECT_EQ(cents(o.BALANCE), 0);
    for (const ItemAt& i : kItems) EXPECT_DOUBLE_EQ(b.on_hand.at(i.part), i.start) << "item " << i.part;
    EXPECT_EQ(b.outs, 0u) << "stock still recorded as taken out";
    EXPECT_TRUE(b.paid(kOrder).empty()) << b.paid(kOrder).size() << " payments of a quotation";
    expect_other_untouched(b);
}

// The order an adjusted invoice: its tracked lines' stock out once each, its
// deposit recorded once under its number, and a number of its own that the
// counter has given.
void expect_invoice(const Books& b) {
    const OrdersRec o = b.order(kOrder);
    EXPECT_TRUE(is_invoice(o)) << "type " << o.TYPE.str();
    EXPECT_EQ(o.INV_ADJUSTED.str(), "Y");
    EXPECT_EQ(o.OPEN.str(), "OPEN");
    EXPECT_EQ(cents(o.PAYMENTS), cents(kDeposit));
    EXPECT_EQ(cents(o.BALANCE), cents(kTotal - kDeposit));
    EXPECT_GT(o.INVOICE_NUM, kCounter) << "a number the counter gave before (the other order's)";
    EXPECT_LE(o.INVOICE_NUM, b.counter) << "a number the counter never gave";
    for (const ItemAt& i : kItems) EXPECT_DOUBLE_EQ(b.on_hand.at(i.part), i.invoiced) << "item " << i.part;
    EXPECT_EQ(b.outs, kTrackedLines) << "a movement of stock for each tracked line";
    const std::vector<PaymentsRec> paid = b.paid(kOrder);
    ASSERT_EQ(paid.size(), 1u) << "the deposit, once";
    EXPECT_EQ(paid[0].REFERENCE.str(), "DEPOSIT");
    EXPECT_EQ(cents(paid[0].PAYMENT), cents(kDeposit));
    EXPECT_EQ(paid[0].INVOICE_NUM, o.INVOICE_NUM);
    expect_other_untouched(b);
}

void expect_no_sources_left(const Books& b) {
    EXPECT_EQ(b.numbers, 0u) << "an invoice number's source left in COMPANY.DAT";
    EXPECT_EQ(b.backs, 0u) << "a conversion's note left in COMPANY.DAT";
}

class InvoicingProcess : public ::testing::Test {
protected:
    // A fresh directory with the twelve files, the counter at 100, the three
    // items, the quotation of four lines and the other order.
    static void fill(const std::filesystem::path& dir) {
        auto st = station_on(dir);
        G_OPENFILES(*st);
        ASSERT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
        st->COM.INVOICE_NUM = kCounter;
        st->COM.NETWORKED = "Y";
        ASSERT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
        for (const ItemAt& i : kItems)
            put_item(*st, i.part, "PARTS", 5, 10, 10, 10, [&](InvntoryRec& r) {
                r.STOCK_ADJUST = i.tracked;
                r.ON_HAND = i.start;
            });
        put_record(st->ORDERS, [](OrdersRec& o) {
            o.ORDER_NUM = kOther;
            o.TYPE = kInvoice;
            o.INVOICE_NUM = kCounter;
            o.INV_ADJUSTED = "Y";
            o.CLIENT = "OTHER CLIENT";
            o.TOTAL = 60;
            o.PAYMENTS = 25;
            o.BALANCE = 35;
            o.OPEN = "OPEN";
        });
        put_record(st->PAYMENTS, [](PaymentsRec& p) {
            p.ORDER_NUM = kOther;
            p.INVOICE_NUM = kCounter;
            p.CLIENT = "OTHER CLIENT";
            p.REFERENCE = "DEPOSIT";
            p.PAYMENT = 25;
        });
        put_quotation(*st, kOrder, kLines);
    }

    // Order NO a quotation of LINES, for a client, with its totals.
    template <class Lines>
    static void put_quotation(Station& st, int32_t no, const Lines& lines) {
        put_record(st.ORDERS, [&](OrdersRec& o) {
            o.ORDER_NUM = no;
            o.TYPE = kQuotation;
            o.CLIENT = "ACME SUPPLY";
            o.CLIENT_NO = 1;
            o.DATE = date_from_ymd(2026, 12, 21);
            o.SUBTOTAL = 100;
            o.TAX = 8.25;
            o.TOTAL = kTotal;
        });
        for (const LineOf& l : lines)
            put_record(st.ITEM_ORD, [&](ItemOrdRec& r) {
                r.ORDER_NUM = no;
                r.PART_NUM = l.part;
                r.QTY = l.qty;
                r.UNITCOST = 10;
                r.ORDERPRICE = 10.0 * l.qty;
            });
    }
};

// More write points than any of these runs has.
constexpr int kMostPoints = 200;

// ---------------------------------------------------------------- killed while saving
// How the order screen hands the edits to the save.
struct SaveCase {
    const char* what;
    bool in_buffer;
};
constexpr SaveCase kSaves[] = {
    {"the edits in the buffer, as the order screen keeps them, and in APPLY", true},
    {"the edits in APPLY alone", false},
};

// A station killed at any write point of saving the order as an invoice
// leaves it, once the next station has started, either a quotation
// untouched or the whole invoice: never stock out twice or not at all, the
// deposit missing or twice, or a number given twice. Saving it once more
// then makes it the invoice without moving anything again.
TEST_F(InvoicingProcess, AnInvoiceSavedByAStationKilledAtAnyWritePointEndsWholeAtTheNextStart) {
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.what);
        int stop_at = 1;
        for (;; ++stop_at) {
            SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
            TempDir dir;
            fill(dir.path());
            const std::optional<int> status = wait_child(fork_station([&] {
                StoppingBackend stopping(store_backend_for(dir.path()), stop_at);
                auto st = station_on(dir.path(), &stopping);
                open_files(*st);
                return save_invoice(*st, kOrder, c.in_buffer);
            }));
            ASSERT_TRUE(status.has_value());
            const bool finished = WIFEXITED(*status);
            ASSERT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) ||
                        (finished && WEXITSTATUS(*status) == 0))
                << told(*status);

            // The next start: an invoice written and not yet adjusted is the
            // one order it says it completed.
            auto next = station_on(dir.path());
            open_files(*next);
            const OrdersRec left = read_books(*next).order(kOrder);
            const bool half_done = is_invoice(left) && left.INV_ADJUSTED.view() != "Y";
            EXPECT_EQ(finish_invoicing(*next), half_done ? 1 : 0) << "orders completed at the start";
            const Books started = read_books(*next);
            const bool invoiced = started.order(kOrder).INV_ADJUSTED.view() == "Y";
            if (invoiced) expect_invoice(started);
            else expect_quotation(started);
            if (finished) {
                EXPECT_TRUE(invoiced) << "a save that ran to its end made no invoice";
            }
            expect_no_sources_left(started);

            // The user saves the order once more.
            ASSERT_TRUE(save_invoice(*next));
            const Books saved = read_books(*next);
            expect_invoice(saved);
            if (invoiced) {
                EXPECT_EQ(saved.order(kOrder).INVOICE_NUM, started.order(kOrder).INVOICE_NUM);
                EXPECT_EQ(saved.counter, started.counter) << "a number taken for an invoice that had one";
            } else {
                EXPECT_EQ(saved.order(kOrder).INVOICE_NUM, started.counter + 1)
                    << "the number after the counter's: none given out before the kill is given again";
            }
            expect_no_sources_left(saved);
            if (finished || ::testing::Test::HasFatalFailure()) break;
            ASSERT_LT(stop_at, kMostPoints) << "the save never ran to its end";
        }
        EXPECT_GT(stop_at, 1) << "never stopped: the station was not on the stopping storage";
    }
}

// ---------------------------------------------------------------- killed while turning back
// A station killed at any write point of turning the invoice back into a
// quotation leaves it, once the next station has started, either the
// invoice as it was or a quotation with its stock all back and no payment.
// Invoiced again later it takes a new number, never its old one.
TEST_F(InvoicingProcess, AnInvoiceTurnedBackByAStationKilledAtAnyWritePointEndsWholeAtTheNextStart) {
    int stop_at = 1;
    for (;; ++stop_at) {
        SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
        TempDir dir;
        fill(dir.path());
        Books invoiced;
        {
            auto st = station_on(dir.path());
            open_files(*st);
            ASSERT_TRUE(save_invoice(*st));
            invoiced = read_books(*st);
            expect_invoice(invoiced);
        }
        const int32_t old_number = invoiced.order(kOrder).INVOICE_NUM;
        const std::optional<int> status = wait_child(fork_station([&] {
            StoppingBackend stopping(store_backend_for(dir.path()), stop_at);
            auto st = station_on(dir.path(), &stopping);
            open_files(*st);
            return turn_back(*st);
        }));
        ASSERT_TRUE(status.has_value());
        const bool finished = WIFEXITED(*status);
        ASSERT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) ||
                    (finished && WEXITSTATUS(*status) == 0))
            << told(*status);

        // The next start: a conversion begun is the one order it says it
        // completed.
        auto next = station_on(dir.path());
        open_files(*next);
        const bool half_done = read_books(*next).backs > 0;
        EXPECT_EQ(finish_invoicing(*next), half_done ? 1 : 0) << "orders completed at the start";
        const Books started = read_books(*next);
        const bool turned = is_quotation(started.order(kOrder));
        if (turned) {
            expect_quotation(started);
        } else {
            expect_invoice(started);
            EXPECT_EQ(started.order(kOrder).INVOICE_NUM, old_number);
        }
        if (finished) {
            EXPECT_TRUE(turned) << "a conversion that ran to its end left an invoice";
        }
        EXPECT_EQ(started.counter, invoiced.counter);
        expect_no_sources_left(started);

        // The user turns it back (again, if it did not happen) and, later,
        // invoices it again.
        if (!turned) {
            ASSERT_TRUE(turn_back(*next));
            expect_quotation(read_books(*next));
        }
        ASSERT_TRUE(save_invoice(*next));
        const Books again = read_books(*next);
        expect_invoice(again);
        EXPECT_NE(again.order(kOrder).INVOICE_NUM, old_number) << "the old number given again";
        EXPECT_EQ(again.order(kOrder).INVOICE_NUM, invoiced.counter + 1);
        expect_no_sources_left(again);
        if (finished || ::testing::Test::HasFatalFailure()) break;
        ASSERT_LT(stop_at, kMostPoints) << "the conversion never ran to its end";
    }
    EXPECT_GT(stop_at, 1) << "never stopped: the station was not on the stopping storage";
}

// A station killed at any write point of saving the invoice, and the order
// turned back into a quotation at once by a station that was running all
// along (no start in between to finish the save): a quotation with all its
// stock and no payment, and, invoiced again, a number never given before,
// the one the killed station took included.
TEST_F(InvoicingProcess, AnInvoiceHalfSavedByAKilledStationAndTurnedBackTakesANewNumberWhenInvoicedAgain) {
    int stop_at = 1;
    for (;; ++stop_at) {
        SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
        TempDir dir;
        fill(dir.path());
        const std::optional<int> status = wait_child(fork_station([&] {
            StoppingBackend stopping(store_backend_for(dir.path()), stop_at);
            auto st = station_on(dir.path(), &stopping);
            open_files(*st);
            return save_invoice(*st);
        }));
        ASSERT_TRUE(status.has_value());
        const bool finished = WIFEXITED(*status);
        ASSERT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) ||
                    (finished && WEXITSTATUS(*status) == 0))
            << told(*status);

        auto running = station_on(dir.path());
        open_files(*running);
        ASSERT_TRUE(turn_back(*running));
        const Books turned = read_books(*running);
        expect_quotation(turned);
        expect_no_sources_left(turned);
        {
            auto next = station_on(dir.path());
            open_files(*next);
            EXPECT_EQ(finish_invoicing(*next), 0) << "something left for the next start";
            expect_quotation(read_books(*next));
        }

        ASSERT_TRUE(save_invoice(*running));
        const Books again = read_books(*running);
        expect_invoice(again);
        EXPECT_EQ(again.order(kOrder).INVOICE_NUM, turned.counter + 1) << "a number given before";
        expect_no_sources_left(again);
        if (finished || ::testing::Test::HasFatalFailure()) break;
        ASSERT_LT(stop_at, kMostPoints) << "the save never ran to its end";
    }
    EXPECT_GT(stop_at, 1) << "never stopped: the station was not on the stopping storage";
}

// ---------------------------------------------------------------- a start meanwhile
// A station that starts while another is part-way through invoicing the
// order, or turning it back, leaves that work to the other, which then ends
// it as if alone: the invoice keeps the first number taken for it, no number
// is lost, and nothing moves twice. The working station is paused after
// each of its writes in turn (never inside one: its open transaction would
// keep the starting station waiting for the file).
struct WorkCase {
    const char* what;
    bool turn_back;
};
constexpr WorkCase kWork[] = {{"saving the invoice", false}, {"turning the invoice back", true}};

TEST_F(InvoicingProcess, AStationStartingWhileAnotherInvoicesLeavesTheWorkToIt) {
    for (const WorkCase& c : kWork) {
        SCOPED_TRACE(c.what);
        int pause_at = 2;
        for (;; pause_at += 2) {
            SCOPED_TRACE("paused after write point " + std::to_string(pause_at));
            TempDir dir;
            fill(dir.path());
            if (c.turn_back) {
                auto st = station_on(dir.path());
                open_files(*st);
                ASSERT_TRUE(save_invoice(*st));
            }
            const pid_t child = fork_station([&] {
                StoppingBackend pausing(store_backend_for(dir.path()), pause_at, SIGSTOP);
                auto st = station_on(dir.path(), &pausing);
                open_files(*st);
                return c.turn_back ? turn_back(*st) : save_invoice(*st);
            });
            std::optional<int> status = wait_child(child, true);
            ASSERT_TRUE(status.has_value());
            const bool paused = WIFSTOPPED(*status);
            if (paused) {
                next_start(dir.path());
                kill(child, SIGCONT);
                status = wait_child(child);
                ASSERT_TRUE(status.has_value());
            }
            ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                << "the working station's own work: " << told(*status);

            auto st = station_on(dir.path());
            open_files(*st);
            const Books b = read_books(*st);
            if (c.turn_back) {
                expect_quotation(b);
            } else {
                expect_invoice(b);
                EXPECT_EQ(b.order(kOrder).INVOICE_NUM, kCounter + 1) << "not the number first taken for it";
            }
            EXPECT_EQ(b.counter, kCounter + 1) << "a number lost, or taken twice";
            expect_no_sources_left(b);
            if (!paused || ::testing::Test::HasFatalFailure()) break;
            ASSERT_LT(pause_at, kMostPoints) << "the work never ran to its end";
        }
        EXPECT_GT(pause_at, 2) << "never paused: the station was not on the pausing storage";
    }
}

// ---------------------------------------------------------------- stations at once
constexpr int kStations = 2;
constexpr int kRounds = 200;
constexpr int32_t kFirstOrder = 1001;

// Two stations each invoicing orders of their own at once, every order with
// a line of the same tracked item: every invoice gets a number of its own,
// the numbers run on from the counter without a gap, the counter ends at the
// last, and every line's stock and every deposit is taken once.
TEST_F(InvoicingProcess, TwoStationsInvoicingAtOnceNumberEveryInvoiceOnceAndTakeEveryLineOnce) {
    TempDir dir;
    fill(dir.path());
    constexpr double kStock = 10000;
    double sold = 0;
    {
        auto st = station_on(dir.path());
        open_files(*st);
        st->INVNTORY.clear();
        st->INV.PARTNUM = "A";
        ASSERT_TRUE(st->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << st->INVNTORY.error();
        st->INV.ON_HAND = kStock;
        ASSERT_TRUE(st->INVNTORY.put()) << st->INVNTORY.error();
        for (int32_t k = 0; k < kStations * kRounds; ++k) {
            const LineOf line{"A", 1 + k % 3};
            sold += line.qty;
            put_quotation(*st, kFirstOrder + k, std::vector<LineOf>{line});
        }
    }
    ASSERT_TRUE(at_once(kStations, [&](int i) {
        return said_why([&] {
            auto st = station_on(dir.path());
            open_files(*st);
            for (int round = 0; round < kRounds; ++round) {
                const int32_t order = kFirstOrder + i * kRounds + round;
                if (!save_invoice(*st, order)) {
                    std::fprintf(stderr, "station %d: order %d not saved\n", i, order);
                    return false;
                }
            }
            return true;
        });
    }));

    auto st = station_on(dir.path());
    open_files(*st);
    const Books b = read_books(*st);
    std::vector<int32_t> numbers;
    for (int32_t k = 0; k < kStations * kRounds; ++k) {
        const int32_t no = kFirstOrder + k;
        SCOPED_TRACE("order " + std::to_string(no));
        const OrdersRec o = b.order(no);
        EXPECT_TRUE(is_invoice(o));
        EXPECT_EQ(o.INV_ADJUSTED.str(), "Y");
        numbers.push_back(o.INVOICE_NUM);
        const std::vector<PaymentsRec> paid = b.paid(no);
        ASSERT_EQ(paid.size(), 1u) << "the deposit, once";
        EXPECT_EQ(paid[0].INVOICE_NUM, o.INVOICE_NUM);
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<int32_t> expected(kStations * kRounds);
    for (size_t k = 0; k < expected.size(); ++k) expected[k] = kCounter + 1 + static_cast<int32_t>(k);
    EXPECT_EQ(numbers, expected) << "each number once, none missing";
    EXPECT_EQ(b.counter, kCounter + kStations * kRounds);
    EXPECT_DOUBLE_EQ(b.on_hand.at("A"), kStock - sold);
    EXPECT_EQ(b.outs, static_cast<size_t>(kStations * kRounds));
    EXPECT_TRUE(is_quotation(b.order(kOrder))) << "an order no station saved";
    expect_no_sources_left(b);
}

}  // namespace
}  // namespace orb
