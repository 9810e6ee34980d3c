// Purchase-order lines across stations in processes of their own: a line
// added, given another item, deleted, and a whole order deleted, each by a
// station killed at every write point, then a fresh station's start; and two
// stations ordering the same item at once. Whatever was interrupted, each
// item's quantity on order is what the stored lines order.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "purchasing/on_order.hpp"
#include "purchasing/purchase_orders.hpp"
#include "purchasing/receiving.hpp"
#include "runtime/console/keys.hpp"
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

constexpr int32_t kPo = 40;

// A station on DIR on the system's clock (a wait for another station's
// hold is a real wait) with a headless terminal whose keys the caller
// scripts; on BACKEND when given.
struct ProcStation {
    HeadlessTerminal* t = nullptr;
    std::unique_ptr<Station> st;
    ProcStation(const std::filesystem::path& dir, StoreBackend* backend = nullptr) {
        auto term = std::make_unique<HeadlessTerminal>();
        t = term.get();
        st = std::make_unique<Station>(dir, std::move(term), system_clock(), backend);
        st->COMPANY.get_recno(1);   // says whether COMPANY.DAT is shared
        st->COMPANY.close();
        G_OPENFILES(*st);
    }
    Station& operator*() { return *st; }
    Station* operator->() { return st.get(); }
};

// The line form on a new line of order PO: the part picked, its quantity,
// the cost kept as its price, saved.
void add_line_through_form(ProcStation& s, int32_t po, const char* part, int32_t qty) {
    s->PURC_ORD.clear();
    s->PUR.PO_NUM = po;
    s->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY);
    s->ITEM_PO.clear();
    s->ITP.PO_NUM = po;
    s.t->type(part).key(K_ENTER).key(K_ENTER).type(std::to_string(qty)).key(K_ENTER).key(K_ENTER);
    s->GLO.REQUEST = Request::Add;
    UPDATE_ITP(*s);
}

// What the books say: every item's on order, every stored line.
struct Books {
    std::map<std::string, double> on_order, on_hand;
    std::vector<ItemPoRec> lines;
    size_t orders = 0;
    size_t notes = 0;
};

Books read_books(Station& st) {
    Books b;
    each_record<InvntoryRec>(st.INVNTORY, [&](const InvntoryRec& i) {
        b.on_order[i.PARTNUM.str()] = i.ON_ORDER;
        b.on_hand[i.PARTNUM.str()] = i.ON_HAND;
    });
    each_record<ItemPoRec>(st.ITEM_PO, [&](const ItemPoRec& l) { b.lines.push_back(l); });
    each_record<PurcOrdRec>(st.PURC_ORD, [&](const PurcOrdRec&) { ++b.orders; });
    b.notes = count_sources(st.COMPANY, "ORDERING") + count_sources(st.COMPANY, "PO_DELETE");
    return b;
}

// Each item's on order is its own base and what the stored open lines of it order.
void expect_in_step(const Books& b, const std::map<std::string, double>& base) {
    std::map<std::string, double> want = base;
    for (const ItemPoRec& l : b.lines)
        if (l.INV_STATUS != "T") want[l.PART_NUM.str()] += l.QTY;
    for (const auto& [part, qty] : want) EXPECT_DOUBLE_EQ(b.on_order.at(part), qty) << part << " on order";
    EXPECT_EQ(b.notes, 0u) << "a note left in COMPANY.DAT";
}

class PurchaseOrdersProcess : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> fresh = std::make_unique<TempDir>();
    const std::filesystem::path& dir() const { return fresh->path(); }
    // What the items have on order besides the lines.
    const std::map<std::string, double> base = {{"A100", 10}, {"B200", 0}};
    int64_t first = 0, second = 0, order = 0;

    // Two items, order kPo with a line of each (in step), shared files.
    void fill() {
        ProcStation s(dir());
        ASSERT_TRUE(s->COMPANY.get_recno(1)) << s->COMPANY.error();
        s->COM.NETWORKED = "Y";
        ASSERT_TRUE(s->COMPANY.put()) << s->COMPANY.error();
        for (const auto& [part, qty] : base)
            put_item(*s, part, "PARTS", 2.5, 4, 3.5, 3, [&, q = qty](InvntoryRec& r) {
                r.STOCK_ADJUST = "YES";
                r.ON_ORDER = q;
            });
        order = put_record(s->PURC_ORD, [](PurcOrdRec& p) {
            p.PO_NUM = kPo;
            p.OPEN = "OPEN";
        });
        const auto line = [&](const char* part, int32_t qty) {
            const int64_t rn = put_record(s->ITEM_PO, [&](ItemPoRec& l) {
                l.PO_NUM = kPo;
                l.INV_STATUS = "O";
                l.PART_NUM = part;
                l.QTY = qty;
                l.ORDERPRICE = 2.5;
            });
            EXPECT_TRUE(line_on_order_in_step(*s, rn));
            return rn;
        };
        first = line("A100", 4);
        second = line("B200", 2);
    }

    // Fresh files (fill()), then WORK by a station in a child process that
    // is killed at write point STOP_AT; whether the work ran to its end
    // before that point came.
    bool stopped_at(int stop_at, const std::function<void(ProcStation&)>& work) {
        fresh = std::make_unique<TempDir>();
        fill();
        const std::optional<int> status = wait_child(fork_station([&] {
            StoppingBackend stopping(store_backend_for(dir()), stop_at);
            ProcStation s(dir(), &stopping);
            work(s);
            return s.t->keys_left() == 0 && s->GLO.REQUEST == Request::Done;
        }));
        EXPECT_TRUE(status.has_value());
        if (!status) return true;
        const bool finished = WIFEXITED(*status);
        EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) || (finished && WEXITSTATUS(*status) == 0))
            << told(*status);
        return finished;
    }

    // A new line of 5 of A100 on order kPo, through the line form.
    void add_a_line(ProcStation& s) { add_line_through_form(s, kPo, "A100", 5); }
    // The first line given B200 and a quantity of 3, through the line form.
    void change_the_first_line(ProcStation& s) {
        ASSERT_TRUE(s->PURC_ORD.get_recno(order));
        ASSERT_TRUE(s->ITEM_PO.get_recno(first));
        s.t->type("B200").key(K_ENTER).key(K_ENTER).type("3").key(K_ENTER).key(K_ENTER);
        s->GLO.REQUEST = Request::Change;
        UPDATE_ITP(*s);
    }
};

// More write points than any of the work has.
constexpr int kMostPoints = 200;

// Each piece of work, by a station killed at each of its write points in
// turn: once the next station has started, every item's on order is what
// the stored lines order, and no note is left. The work either happened
// (as the station that ran to its end shows) or did not.
TEST_F(PurchaseOrdersProcess, LineWorkStoppedAtAnyWritePointIsInStepAfterTheNextStart) {
    struct Work {
        const char* what;
        std::function<void(ProcStation&)> run;
        std::function<void(const Books&)> when_done;
    };
    const std::vector<Work> works = {
        {"a new line", [&](ProcStation& s) { add_a_line(s); }, [](const Books& b) { EXPECT_EQ(b.lines.size(), 3u); }},
        {"a line given another item and quantity", [&](ProcStation& s) { change_the_first_line(s); },
         [](const Books& b) {
             EXPECT_EQ(b.on_order.at("A100"), 10);
             EXPECT_EQ(b.on_order.at("B200"), 5);
         }},
        {"a line deleted",
         [&](ProcStation& s) {
             ASSERT_TRUE(s->PURC_ORD.get_recno(order));
             ASSERT_TRUE(s->ITEM_PO.get_recno(second));
             s.t->key(K_ENTER);
             s->GLO.REQUEST = Request::Delete;
             UPDATE_ITP(*s);
         },
         [](const Books& b) { EXPECT_EQ(b.lines.size(), 1u); }},
        {"the order deleted",
         [&](ProcStation& s) {
             ASSERT_TRUE(s->PURC_ORD.get_recno(order));
             s.t->key(K_ENTER);
             s->GLO.REQUEST = Request::Delete;
             ADD_PURCH(*s);
         },
         [](const Books& b) {
             EXPECT_EQ(b.orders, 0u);
             EXPECT_TRUE(b.lines.empty());
         }},
    };
    for (const Work& w : works) {
        SCOPED_TRACE(w.what);
        int stop_at = 1;
        for (;; ++stop_at) {
            SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
            const bool finished = stopped_at(stop_at, w.run);
            if (::testing::Test::HasFailure()) return;
            ProcStation next(dir());
            finish_ordering(*next);
            const Books b = read_books(*next);
            expect_in_step(b, base);
            // An order is never left without its header while it has lines.
            if (b.orders == 0) {
                EXPECT_TRUE(b.lines.empty());
            }
            if (finished) {
                w.when_done(b);
                break;
            }
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_LT(stop_at, kMostPoints) << "the work never ran to its end";
        }
        EXPECT_GT(stop_at, 3) << "never stopped: the station was not on the stopping storage";
    }
}

// Line work stopped at each write point, and its order received by another
// station before any station's start has finished the work: what the line
// as stored orders is what its receipt settles. Every line ends received,
// each item's on order is its base again, and its on hand what the lines
// brought in.
TEST_F(PurchaseOrdersProcess, LineWorkStoppedAtAnyWritePointThenReceivedSettlesWhatTheLineOrders) {
    struct Work {
        const char* what;
        std::function<void(ProcStation&)> run;
    };
    const std::vector<Work> works = {
        {"a new line", [&](ProcStation& s) { add_a_line(s); }},
        {"a line given another item and quantity", [&](ProcStation& s) { change_the_first_line(s); }},
    };
    struct Receipt {
        const char* what;
        std::function<void(ProcStation&, int64_t header)> run;
    };
    const std::vector<Receipt> receipts = {
        {"each line on its own",
         [](ProcStation& s, int64_t) {
             std::vector<int64_t> open;
             each_record<ItemPoRec>(s->ITEM_PO, [&](const ItemPoRec& l) {
                 if (l.INV_STATUS != "T") open.push_back(s->ITEM_PO.recno());
             });
             for (const int64_t line : open) {
                 ASSERT_TRUE(s->ITEM_PO.get_recno(line)) << s->ITEM_PO.error();
                 ADJ_INV_PO(*s);
             }
         }},
        {"the whole order",
         [](ProcStation& s, int64_t header) {
             ASSERT_TRUE(s->PURC_ORD.get_recno(header)) << s->PURC_ORD.error();
             PO_TRANS_ALL(*s);
         }},
    };
    for (const Work& w : works)
        for (const Receipt& r : receipts) {
            SCOPED_TRACE(std::string(w.what) + ", then " + r.what + " received");
            for (int stop_at = 1;; ++stop_at) {
                SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
                const bool finished = stopped_at(stop_at, w.run);
                if (::testing::Test::HasFailure()) return;
                {
                    ProcStation other(dir());
                    r.run(other, order);
                    if (::testing::Test::HasFatalFailure()) return;
                }
                ProcStation next(dir());
                finish_ordering(*next);
                finish_receiving(*next);
                const Books b = read_books(*next);
                std::map<std::string, double> brought;
                for (const ItemPoRec& l : b.lines) {
                    EXPECT_EQ(l.INV_STATUS, "T") << "line of " << l.PART_NUM.str() << " not received";
                    brought[l.PART_NUM.str()] += l.QTY;
                }
                expect_in_step(b, base);
                for (const auto& [part, _] : base)
                    EXPECT_DOUBLE_EQ(b.on_hand.at(part), brought[part]) << part << " on hand";
                if (finished) break;
                if (::testing::Test::HasFailure()) return;
                ASSERT_LT(stop_at, kMostPoints) << "the work never ran to its end";
            }
        }
}

// A station's start while another station is at work on a line (its order
// held, its note made, the line not yet written) leaves that work alone;
// the working station then writes the line and is killed before what the
// line orders moves, and the next start brings it in step.
TEST_F(PurchaseOrdersProcess, AStartLeavesLineWorkToTheStationStillAtIt) {
    fill();
    int said[2], go[2];
    ASSERT_EQ(pipe(said), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t worker = fork_station([&] {
        ProcStation s(dir());
        s->PURC_ORD.hold(0);
        char c = s->PURC_ORD.get_recno(order) && note_line_work(*s, kPo, 0) ? 'y' : 'n';
        if (::write(said[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return false;
        put_record(s->ITEM_PO, [](ItemPoRec& l) {
            l.PO_NUM = kPo;
            l.INV_STATUS = "O";
            l.PART_NUM = "A100";
            l.QTY = 5;
        });
        raise(SIGKILL);
        return false;
    });
    ASSERT_GT(worker, 0);
    char c = 0;
    ASSERT_EQ(::read(said[0], &c, 1), 1);
    ASSERT_EQ(c, 'y') << "the working station could not hold its order and note its work";
    {
        ProcStation other(dir());
        EXPECT_EQ(finish_ordering(*other), 0) << "a start finished the work of a station still at it";
        EXPECT_EQ(count_sources(other->COMPANY, "ORDERING"), 1u);
    }
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(worker, &status, 0), worker);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << told(status);
    for (const int fd : {said[0], said[1], go[0], go[1]}) ::close(fd);
    ProcStation next(dir());
    EXPECT_EQ(finish_ordering(*next), 1);
    const Books b = read_books(*next);
    EXPECT_EQ(b.lines.size(), 3u);
    expect_in_step(b, base);
}

// Two stations adding lines for the same item to orders of their own at
// once, through the line form: every line counts.
TEST_F(PurchaseOrdersProcess, TwoStationsOrderingTheSameItemAtOnceBothCount) {
    constexpr int kStations = 2, kLines = 40;
    fill();
    {
        ProcStation s(dir());
        put_record(s->PURC_ORD, [](PurcOrdRec& p) {
            p.PO_NUM = kPo + 1;
            p.OPEN = "OPEN";
        });
    }
    double sum = 0;
    for (int k = 0; k < kLines; ++k) sum += 1 + k % 6;
    ASSERT_TRUE(at_once(kStations, [&](int i) {
        return said_why([&] {
            ProcStation s(dir());
            for (int k = 0; k < kLines; ++k) {
                add_line_through_form(s, kPo + i, "A100", 1 + k % 6);
                if (s->GLO.REQUEST != Request::Done) return false;
            }
            return true;
        });
    }));
    ProcStation s(dir());
    const Books b = read_books(*s);
    EXPECT_EQ(b.lines.size(), static_cast<size_t>(2 + kStations * kLines));
    EXPECT_DOUBLE_EQ(b.on_order.at("A100"), 10 + 4 + kStations * sum);
    expect_in_step(b, base);
}

}  // namespace
}  // namespace orb
