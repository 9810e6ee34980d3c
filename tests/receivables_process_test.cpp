// Two stations in processes of their own posting payments to one invoice at
// once, round after round, through the payment form the payment screen
// uses (which writes the payment and restates the invoice): after every
// round and at the end the invoice says exactly what its payment records
// add up to, and it is open exactly when they fall short of its total.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <exception>
#include <string>
#include <vector>

#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/payments.hpp"
#include "data/station/station.hpp"
#include "receivables/invoice_balance.hpp"
#include "receivables/payments.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/open_files.hpp"
#include "runtime/storage/store.hpp"
#include "support/forked_station.hpp"
#include "support/keyed.hpp"
#include "support/stopping_store.hpp"
#include "support/tempdir.hpp"

namespace orb {
namespace {

using testing::put_record;
using testing::TempDir;

// Runs BODY(i, ready) for i = 0 .. N-1 in N child processes. Each opens its
// station and calls READY, which returns when every one has: the stations
// open one after another (two opening a file at the same instant can find it
// momentarily taken, which is not what this test is about) and then work at
// once. True when every child ended with exit status 0.
using Body = std::function<bool(int, const std::function<void()>&)>;
bool at_once(int n, const Body& body) {
    int gate[2];
    if (pipe(gate) != 0) return false;
    std::vector<pid_t> kids;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        int ready[2];
        if (pipe(ready) != 0) break;
        const pid_t p = fork();
        if (p < 0) break;
        if (p == 0) {
            ::close(gate[1]);
            ::close(ready[0]);
            auto wait_for_all = [&] {
                const char c = 'r';
                while (::write(ready[1], &c, 1) < 0 && errno == EINTR) {}
                ::close(ready[1]);
                char g;
                while (::read(gate[0], &g, 1) < 0 && errno == EINTR) {}   // until the gate closes
            };
            // Nothing may leave the child but its status: an exception would
            // go on running the test in it.
            bool done = false;
            try {
                done = body(i, wait_for_all);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "station %d: %s\n", i, e.what());
            } catch (...) {
                std::fprintf(stderr, "station %d: an exception\n", i);
            }
            _exit(done ? 0 : 1);
        }
        kids.push_back(p);
        ::close(ready[1]);
        char c;
        ssize_t got;
        while ((got = ::read(ready[0], &c, 1)) < 0 && errno == EINTR) {}
        ::close(ready[0]);
        ok = got == 1;   // 0: it ended before it was ready
    }
    ::close(gate[0]);
    ::close(gate[1]);   // all of them go
    ok = ok && static_cast<int>(kids.size()) == n;
    for (const pid_t p : kids) {
        int status = 0;
        while (waitpid(p, &status, 0) < 0 && errno == EINTR) {}
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

constexpr int kStations = 2;
constexpr int kRounds = 150;
constexpr int32_t kOrder = 42;

// The amount station I posts in round R, in cents: every one different.
int64_t amount_of_round(int i, int r) { return 101 + 2 * r * kStations + i; }
int64_t all_amounts() {
    int64_t sum = 0;
    for (int i = 0; i < kStations; ++i)
        for (int r = 0; r < kRounds; ++r) sum += amount_of_round(i, r);
    return sum;
}

std::string typed(int64_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// A station of its own in the child: a headless terminal and the real clock
// (holds are aged by it across processes).
struct Till {
    explicit Till(const std::filesystem::path& dir) {
        auto term = std::make_unique<HeadlessTerminal>();
        t = term.get();
        st = std::make_unique<Station>(dir, std::move(term), system_clock());
        st->COM.NETWORKED = "Y";
        G_OPENFILES(*st);
    }
    // The payment form on the invoice with REQUEST, the keys of SCRIPT
    // queued; false, said on standard error, when it did not write.
    bool form(int64_t invoice, Request request, const std::function<void(HeadlessTerminal&)>& script,
              const char* what) {
        if (!st->ORDERS.get_recno(invoice)) return said(what, st->ORDERS.error());
        script(*t);
        Request got = request;
        try {
            got = call_with(*st, request, ADD_PAYMENT);
        } catch (const ScriptEnded&) {
            return said(what, "the form wanted more keys:\n" + t->screen_text());
        }
        if (got != Request::Done) return said(what, "not written");
        return true;
    }
    bool said(const char* what, const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", what, why.c_str());
        return false;
    }

    HeadlessTerminal* t = nullptr;
    std::unique_ptr<Station> st;
};

// A barrier the stations of one test share across their processes.
class Lockstep {
public:
    explicit Lockstep(int n) {
        void* m = ::mmap(nullptr, sizeof(pthread_barrier_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        b_ = m == MAP_FAILED ? nullptr : static_cast<pthread_barrier_t*>(m);
        if (!b_) return;
        pthread_barrierattr_t a;
        pthread_barrierattr_init(&a);
        pthread_barrierattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
        pthread_barrier_init(b_, &a, static_cast<unsigned>(n));
        pthread_barrierattr_destroy(&a);
    }
    ~Lockstep() {
        if (!b_) return;
        pthread_barrier_destroy(b_);
        ::munmap(b_, sizeof(pthread_barrier_t));
    }
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;
    explicit operator bool() const { return b_ != nullptr; }
    void wait() { pthread_barrier_wait(b_); }

private:
    pthread_barrier_t* b_ = nullptr;
};

// Whether the stored invoice says what its payment records add up to (said
// on standard error when not).
bool invoice_agrees(Station& st, int64_t invoice, int i, int r) {
    int64_t sum = 0;
    st.PAYMENTS.clear();
    st.PMT.ORDER_NUM = kOrder;
    st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
    while (st.PAYMENTS.next() && st.PMT.ORDER_NUM == kOrder) sum += cents(st.PMT.PAYMENT);
    if (!st.ORDERS.get_recno(invoice)) return false;
    const int64_t total = cents(st.ORD.TOTAL);
    const bool open = st.ORD.OPEN == "OPEN";
    if (cents(st.ORD.PAYMENTS) == sum && cents(st.ORD.BALANCE) == total - sum && open == (sum != total)) return true;
    std::fprintf(stderr,
                 "station %d after round %d: payments %.2f balance %.2f open '%s', the records add up to %.2f\n", i, r,
                 st.ORD.PAYMENTS, st.ORD.BALANCE, st.ORD.OPEN.str().c_str(), amount_of(sum));
    return false;
}

// One station's rounds, in step with the other: both post a payment at
// once; every fifth round each then makes its payment a cent smaller and
// puts it back, every seventh removes it and posts it again. When both are
// done with a round, the invoice must say what the records add up to.
bool post_rounds(const std::filesystem::path& dir, int64_t invoice, int i, const std::function<void()>& ready,
                 Lockstep& step) {
    Till till(dir);
    ready();
    Station& st = *till.st;
    auto round = [&](int r) {
        const int64_t amount = amount_of_round(i, r);
        auto add = [&] {
            st.PAYMENTS.clear();
            st.PMT.ORDER_NUM = kOrder;
            return till.form(invoice, Request::Add, [&](HeadlessTerminal& t) {
                t.key(K_ENTER).type("S" + std::to_string(i) + " R" + std::to_string(r)).key(K_ENTER);
                t.type(typed(amount)).key(K_ENTER);
            }, "add");
        };
        if (!add()) return false;
        const int64_t mine = st.PAYMENTS.recno();
        auto change_to = [&](int64_t cents) {
            if (!st.PAYMENTS.get_recno(mine)) return till.said("change", st.PAYMENTS.error());
            return till.form(invoice, Request::Change, [&](HeadlessTerminal& t) {
                t.key(K_ENTER).key(K_ENTER).type(typed(cents)).key(K_ENTER);
            }, "change");
        };
        if (r % 5 == 0 && !(change_to(amount - 1) && change_to(amount))) return false;
        if (r % 7 == 0) {
            if (!st.PAYMENTS.get_recno(mine)) return till.said("delete", st.PAYMENTS.error());
            if (!till.form(invoice, Request::Delete, [](HeadlessTerminal& t) { t.key(K_ENTER); }, "delete"))
                return false;
            if (!add()) return false;
        }
        return true;
    };
    // A station that failed goes on meeting the other at every step.
    bool ok = true;
    for (int r = 0; r < kRounds; ++r) {
        step.wait();
        if (ok) ok = round(r);
        step.wait();
        if (ok) ok = invoice_agrees(st, invoice, i, r);
        step.wait();
    }
    return ok;
}

struct PaymentsAtOnce : ::testing::Test {
    TempDir dir;

    // The invoice on D with a deposit of 10.00 already recorded.
    int64_t make_invoice(const std::filesystem::path& d, int64_t total_cents) {
        Till till(d);
        Station& st = *till.st;
        put_record(st.PAYMENTS, [](PaymentsRec& p) {
            p.ORDER_NUM = kOrder;
            p.REFERENCE = "DEPOSIT";
            p.PAYMENT = 10;
        });
        return put_record(st.ORDERS, [&](OrdersRec& o) {
            o.ORDER_NUM = kOrder;
            o.INVOICE_NUM = 5001;
            o.TYPE = "INVOICE";
            o.INV_ADJUSTED = "Y";
            o.CLIENT = "ACME TOOLS";
            o.TOTAL = amount_of(total_cents);
            o.PAYMENTS = 10;
            o.BALANCE = amount_of(total_cents - 1000);
            o.OPEN = "OPEN";
        });
    }
};

TEST_F(PaymentsAtOnce, TheInvoiceEndsAsItsPaymentsSayWhateverTheInterleaving) {
    struct Case {
        const char* what;
        int64_t short_by;  // cents the payments fall short of the total at the end
    };
    for (const Case c : {Case{"paid in full", 0}, Case{"still owing", 1234}}) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path d = dir.path() / std::to_string(c.short_by);
        std::filesystem::create_directories(d);
        const int64_t total = 1000 + all_amounts() + c.short_by;
        const int64_t invoice = make_invoice(d, total);
        Lockstep step(kStations);
        ASSERT_TRUE(step);
        ASSERT_TRUE(at_once(kStations, [&](int i, const std::function<void()>& ready) {
            return post_rounds(d, invoice, i, ready, step);
        }));

        Till till(d);
        Station& st = *till.st;
        int64_t sum = 0;
        int records = 0;
        st.PAYMENTS.clear();
        st.PMT.ORDER_NUM = kOrder;
        st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
        while (st.PAYMENTS.next() && st.PMT.ORDER_NUM == kOrder) {
            sum += cents(st.PMT.PAYMENT);
            ++records;
        }
        EXPECT_EQ(records, 1 + kStations * kRounds) << "every payment once";
        EXPECT_EQ(sum, 1000 + all_amounts());
        ASSERT_TRUE(st.ORDERS.get_recno(invoice));
        EXPECT_EQ(cents(st.ORD.PAYMENTS), sum) << st.ORD.PAYMENTS;
        EXPECT_EQ(st.ORD.PAYMENTS, amount_of(sum)) << "stored to the cent, no residue";
        EXPECT_EQ(cents(st.ORD.BALANCE), total - sum) << st.ORD.BALANCE;
        EXPECT_EQ(st.ORD.OPEN.str(), c.short_by ? "OPEN" : "");
    }
}

}  // namespace
}  // namespace orb

namespace orb {
namespace {

// A payment posted, and one removed, by a station killed at each write point
// in turn: once the next station has started, the invoice's paid sum and
// balance are what its payment records say, and no note is left.
TEST_F(PaymentsAtOnce, APaymentWrittenByAStationKilledAtAnyWritePointIsCountedAfterTheNextStart) {
    constexpr int kMostPoints = 200;
    struct Work {
        const char* what;
        Request request;
        std::function<void(HeadlessTerminal&)> keys;
    };
    const std::vector<Work> works = {
        {"a payment posted", Request::Add,
         [](HeadlessTerminal& t) { t.key(K_ENTER).type("CHEQUE 12").key(K_ENTER).type("25.50").key(K_ENTER); }},
        {"the deposit removed", Request::Delete, [](HeadlessTerminal& t) { t.key(K_ENTER); }},
    };
    for (const Work& w : works) {
        SCOPED_TRACE(w.what);
        int stop_at = 1;
        for (;; ++stop_at) {
            SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
            const std::filesystem::path d = dir.path() / (std::string(w.what) + std::to_string(stop_at));
            std::filesystem::create_directories(d);
            const int64_t invoice = make_invoice(d, 10000);
            {
                Till till(d);   // the files shared, as the stations share them
                ASSERT_TRUE(till.st->COMPANY.get_recno(1));
                till.st->COM.NETWORKED = "Y";
                ASSERT_TRUE(till.st->COMPANY.put());
            }
            const std::optional<int> status = testing::wait_child(testing::fork_station([&] {
                testing::StoppingBackend stopping(store_backend_for(d), stop_at);
                auto term = std::make_unique<HeadlessTerminal>();
                HeadlessTerminal* t = term.get();
                Station st(d, std::move(term), system_clock(), &stopping);
                G_OPENFILES(st);
                if (!st.ORDERS.get_recno(invoice)) return false;
                st.PAYMENTS.clear();
                st.PMT.ORDER_NUM = kOrder;
                if (w.request != Request::Add) {
                    st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
                    if (!st.PAYMENTS.next()) return false;
                }
                w.keys(*t);
                return call_with(st, w.request, ADD_PAYMENT) == Request::Done && t->keys_left() == 0;
            }));
            ASSERT_TRUE(status.has_value());
            const bool finished = WIFEXITED(*status);
            ASSERT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) ||
                        (finished && WEXITSTATUS(*status) == 0))
                << testing::told(*status);

            Till next(d);
            Station& st = *next.st;
            finish_payments(st);
            int64_t sum = 0;
            st.PAYMENTS.clear();
            st.PMT.ORDER_NUM = kOrder;
            st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
            while (st.PAYMENTS.next() && st.PMT.ORDER_NUM == kOrder) sum += cents(st.PMT.PAYMENT);
            ASSERT_TRUE(st.ORDERS.get_recno(invoice));
            EXPECT_EQ(cents(st.ORD.PAYMENTS), sum);
            EXPECT_EQ(cents(st.ORD.BALANCE), 10000 - sum);
            const auto notes = st.COMPANY.sources("RESTATE");
            ASSERT_TRUE(notes.has_value());
            EXPECT_TRUE(notes->empty()) << "a note left in COMPANY.DAT";
            if (finished) {
                EXPECT_EQ(sum, w.request == Request::Add ? 1000 + 2550 : 0) << "the work that ran to its end";
                break;
            }
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_LT(stop_at, kMostPoints) << "the work never ran to its end";
        }
        EXPECT_GT(stop_at, 2) << "never stopped: the station was not on the stopping storage";
    }
}

}  // namespace
}  // namespace orb
