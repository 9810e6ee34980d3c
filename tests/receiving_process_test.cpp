// Receiving across stations in processes of their own: a whole purchase
// order transferred by a station killed at every write point and completed
// by the next station's start; two stations transferring the same orders at
// once; and two stations receiving the same item on different orders at
// once.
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
#include "purchasing/receiving.hpp"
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

// ---------------------------------------------------------------- stations
// A station on DIR with a headless terminal and no keys, on the system's
// clock: a station waiting for another's hold waits in real time (a fixed
// clock would count its naps as time gone by and break a fresh hold as one
// too old).
std::unique_ptr<Station> station_on(const std::filesystem::path& dir, StoreBackend* backend = nullptr) {
    return std::make_unique<Station>(dir, std::make_unique<HeadlessTerminal>(), system_clock(), backend);
}

// The files opened as a station's start opens them (the company's record
// first: it says whether COMPANY.DAT is shared).
void open_files(Station& st) {
    st.COMPANY.get_recno(1);
    st.COMPANY.close();
    G_OPENFILES(st);
}

// Order PO read into PURC_ORD, as the purchase-order list leaves it; false
// when it cannot be read.
bool choose_order(Station& st, int32_t po) {
    st.PURC_ORD.clear();
    st.PUR.PO_NUM = po;
    if (st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY)) return true;
    std::fprintf(stderr, "order %d: %s\n", po, st.PURC_ORD.error().c_str());
    return false;
}

// F3 on every line of order PO, each read into ITEM_PO first.
bool transfer_each_line(Station& st, int32_t po) {
    std::vector<int64_t> lines;
    st.ITEM_PO.clear();
    st.ITP.PO_NUM = po;
    st.ITEM_PO.set_from(ITEM_PO_KEYS::ITP_PO_KEY);
    while (st.ITEM_PO.next() && st.ITP.PO_NUM == po) lines.push_back(st.ITEM_PO.recno());
    for (const int64_t l : lines) {
        if (!st.ITEM_PO.get_recno(l)) return false;
        ADJ_INV_PO(st);
    }
    return true;
}

// ---------------------------------------------------------------- the books
struct Stock {
    double on_hand = 0, on_order = 0;
};

struct Books {
    std::map<std::string, Stock> items;
    std::map<int32_t, std::string> orders;           // status by number
    std::map<int32_t, std::vector<std::string>> lines;   // statuses by order
    size_t received = 0, notes = 0, line_notes = 0;
};

Books read_books(Station& st) {
    Books b;
    each_record<InvntoryRec>(st.INVNTORY,
                             [&](const InvntoryRec& i) { b.items[i.PARTNUM.str()] = {i.ON_HAND, i.ON_ORDER}; });
    each_record<PurcOrdRec>(st.PURC_ORD, [&](const PurcOrdRec& p) { b.orders[p.PO_NUM] = p.OPEN.str(); });
    each_record<ItemPoRec>(st.ITEM_PO, [&](const ItemPoRec& l) { b.lines[l.PO_NUM].push_back(l.INV_STATUS.str()); });
    b.received = count_sources(st.INVNTORY, "RECEIVED");
    b.notes = count_sources(st.COMPANY, "TRANSFER");
    b.line_notes = count_sources(st.COMPANY, "RECEIVING");
    return b;
}

void expect_stock(const Books& b, const std::string& part, Stock want) {
    const auto i = b.items.find(part);
    ASSERT_NE(i, b.items.end()) << "no item " << part;
    EXPECT_DOUBLE_EQ(i->second.on_hand, want.on_hand) << part << " on hand";
    EXPECT_DOUBLE_EQ(i->second.on_order, want.on_order) << part << " on order";
}

void expect_all_transferred(const Books& b, int32_t po) {
    const auto o = b.orders.find(po);
    ASSERT_NE(o, b.orders.end()) << "no order " << po;
    EXPECT_EQ(o->second, "TRAN") << "order " << po;
    const auto l = b.lines.find(po);
    ASSERT_NE(l, b.lines.end()) << "no lines of order " << po;
    for (const std::string& s : l->second) EXPECT_EQ(s, "T") << "a line of order " << po;
}

// A station stopped at a write point: killed there (FINISHED false) or run
// to its end with success (FINISHED true); anything else is a failure.
::testing::AssertionResult killed_or_finished(const std::optional<int>& status, bool& finished) {
    if (!status) return ::testing::AssertionFailure() << "the station did not end";
    finished = WIFEXITED(*status);
    if ((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) || (finished && WEXITSTATUS(*status) == 0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << told(*status);
}

class ReceivingProcess : public ::testing::Test {
protected:
    // The directory of the test (each round of a test may take a fresh one).
    std::unique_ptr<TempDir> fresh = std::make_unique<TempDir>();
    const std::filesystem::path& dir_path() const { return fresh->path(); }

    // The files, shared, and ITEMS with their stock.
    struct ItemAt {
        const char* part;
        const char* keeps;
        Stock start;
    };
    std::unique_ptr<Station> fill(const std::vector<ItemAt>& items) {
        auto st = station_on(dir_path());
        G_OPENFILES(*st);
        EXPECT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
        st->COM.NETWORKED = "Y";
        EXPECT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
        for (const ItemAt& i : items)
            put_item(*st, i.part, "PARTS", 2.5, 4, 3.5, 3, [&](InvntoryRec& r) {
                r.STOCK_ADJUST = i.keeps;
                r.ON_HAND = i.start.on_hand;
                r.ON_ORDER = i.start.on_order;
            });
        return st;
    }
    struct LineOf {
        const char* part;
        int32_t qty;
        const char* status;
    };
    static void add_order(Station& st, int32_t po, const std::vector<LineOf>& lines) {
        put_record(st.PURC_ORD, [&](PurcOrdRec& p) {
            p.PO_NUM = po;
            p.OPEN = "OPEN";
        });
        for (const LineOf& l : lines)
            put_record(st.ITEM_PO, [&](ItemPoRec& r) {
                r.PO_NUM = po;
                r.PART_NUM = l.part;
                r.QTY = l.qty;
                r.INV_STATUS = l.status;
                r.ORDERPRICE = 2.5;
            });
    }
};

// More write points than a transfer of the order has.
constexpr int kMostPoints = 200;
constexpr int32_t kPo = 40;

// A station killed at any write point of transferring the whole order
// leaves, once the next station has started, the order either untouched (it
// was killed before it noted the transfer) or whole: each line's stock
// moved exactly once, every line "T", the order "TRAN", no note left. F4
// on it then moves nothing again (or, untouched, transfers it whole).
TEST_F(ReceivingProcess, AnOrderTransferredByAStationKilledAtAnyWritePointEndsWholeAtTheNextStart) {
    const std::vector<ItemAt> items = {
        {"A100", "YES", {10, 20}}, {"B200", "YES", {0, 3}}, {"C300", "NO", {7, 7}}};
    const std::vector<LineOf> lines = {{"A100", 4, "B"}, {"B200", 5, "O"}, {"A100", 3, "T"},
                                       {"A100", 6, "O"}, {"C300", 1, "O"}, {"MISSING", 2, "O"}};
    const auto expect_whole = [&](const Books& b) {
        expect_stock(b, "A100", {20, 10});
        expect_stock(b, "B200", {5, 0});
        expect_stock(b, "C300", {7, 7});
        expect_all_transferred(b, kPo);
        EXPECT_EQ(b.received, 3u) << "a movement for each line received";
        EXPECT_EQ(b.notes, 0u) << "the transfer's note left in COMPANY.DAT";
    };
    const auto expect_untouched = [&](const Books& b) {
        for (const ItemAt& i : items) expect_stock(b, i.part, i.start);
        EXPECT_EQ(b.orders.at(kPo), "OPEN");
        EXPECT_EQ(b.received, 0u);
        EXPECT_EQ(b.notes, 0u);
    };
    int stop_at = 1;
    for (;; ++stop_at) {
        SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
        fresh = std::make_unique<TempDir>();
        {
            auto st = fill(items);
            add_order(*st, kPo, lines);
        }
        const std::optional<int> status = wait_child(fork_station([&] {
            StoppingBackend stopping(store_backend_for(dir_path()), stop_at);
            auto st = station_on(dir_path(), &stopping);
            open_files(*st);
            if (!choose_order(*st, kPo)) return false;
            PO_TRANS_ALL(*st);
            return st->PUR.OPEN == "TRAN";
        }));
        bool finished = false;
        ASSERT_TRUE(killed_or_finished(status, finished));

        auto next = station_on(dir_path());
        open_files(*next);
        const Books left = read_books(*next);
        const bool noted = left.notes > 0;
        const bool half_done = noted && left.orders.at(kPo) != "TRAN";
        EXPECT_EQ(finish_receiving(*next), half_done ? 1 : 0) << "orders completed at the start";
        const Books started = read_books(*next);
        if (noted || left.orders.at(kPo) == "TRAN") expect_whole(started);
        else expect_untouched(started);
        if (finished) {
            EXPECT_EQ(started.orders.at(kPo), "TRAN") << "a transfer that ran to its end";
        }

        ASSERT_TRUE(choose_order(*next, kPo));
        next->PUR.OPEN = "OPEN";   // as a list read before the transfer shows it
        PO_TRANS_ALL(*next);
        expect_whole(read_books(*next));
        if (finished || ::testing::Test::HasFatalFailure()) break;
        ASSERT_LT(stop_at, kMostPoints) << "the transfer never ran to its end";
    }
    EXPECT_GT(stop_at, 3) << "never stopped: the station was not on the stopping storage";
}

// A station killed at any write point of receiving one line leaves, once
// the next station has started, the line either untouched or received
// whole: its stock moved once, the line "T", no note left. Without the
// note, a stop between the movement and the line's "T" left the line open
// with its stock already in, and the item's on order short of its open
// lines.
TEST_F(ReceivingProcess, ALineReceivedByAStationKilledAtAnyWritePointEndsWholeAtTheNextStart) {
    const std::vector<ItemAt> items = {{"A100", "YES", {10, 9}}};
    const std::vector<LineOf> lines = {{"A100", 4, "O"}, {"A100", 5, "O"}};
    int stop_at = 1;
    for (;; ++stop_at) {
        SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
        fresh = std::make_unique<TempDir>();
        int64_t first_line = 0;
        {
            auto st = fill(items);
            add_order(*st, kPo, lines);
            st->ITEM_PO.clear();
            st->ITP.PO_NUM = kPo;
            st->ITEM_PO.set_from(ITEM_PO_KEYS::ITP_PO_KEY);
            ASSERT_TRUE(st->ITEM_PO.next()) << st->ITEM_PO.error();
            first_line = st->ITEM_PO.recno();
        }
        const std::optional<int> status = wait_child(fork_station([&] {
            StoppingBackend stopping(store_backend_for(dir_path()), stop_at);
            auto st = station_on(dir_path(), &stopping);
            open_files(*st);
            if (!st->ITEM_PO.get_recno(first_line)) return false;
            ADJ_INV_PO(*st);
            return st->ITP.INV_STATUS == "T";
        }));
        bool finished = false;
        ASSERT_TRUE(killed_or_finished(status, finished));

        auto next = station_on(dir_path());
        open_files(*next);
        const Books left = read_books(*next);
        const bool half_done = left.line_notes > 0 && left.lines.at(kPo)[0] != "T";
        EXPECT_EQ(finish_receiving(*next), half_done ? 1 : 0) << "lines completed at the start";
        const Books started = read_books(*next);
        EXPECT_EQ(started.line_notes, 0u) << "the receipt's note left in COMPANY.DAT";
        EXPECT_EQ(started.orders.at(kPo), "OPEN") << "a line's receipt leaves its order open";
        EXPECT_EQ(started.lines.at(kPo)[1], "O") << "the other line";
        if (left.line_notes > 0 || left.lines.at(kPo)[0] == "T") {
            EXPECT_EQ(started.lines.at(kPo)[0], "T");
            EXPECT_EQ(started.received, 1u) << "one movement for the line received";
            expect_stock(started, "A100", {14, 5});
        } else {
            EXPECT_EQ(started.lines.at(kPo)[0], "O");
            EXPECT_EQ(started.received, 0u);
            expect_stock(started, "A100", {10, 9});
        }
        if (finished) {
            EXPECT_EQ(started.lines.at(kPo)[0], "T") << "a receipt that ran to its end";
            break;
        }
        if (::testing::Test::HasFatalFailure()) break;
        ASSERT_LT(stop_at, kMostPoints) << "the receipt never ran to its end";
    }
    EXPECT_GT(stop_at, 2) << "never stopped: the station was not on the stopping storage";
}

// ---------------------------------------------------------------- stations at once
constexpr int kStations = 2;
constexpr int kOrders = 150;

// Two stations transferring the same orders at once, one after another, the
// second first transferring every other order's lines one by one: each
// line's stock moved once, every line "T", every order "TRAN".
TEST_F(ReceivingProcess, TwoStationsTransferringTheSameOrdersAtOnceMoveEachLineOnce) {
    double sum_a = 0, sum_b = 0;
    {
        auto st = fill({{"A100", "YES", {0, 100000}}, {"B200", "YES", {50, 100000}}});
        for (int32_t k = 0; k < kOrders; ++k) {
            const int32_t qa = 1 + k % 4, qb = 2 + k % 3;
            sum_a += qa + 1;
            sum_b += qb;
            add_order(*st, kPo + k, {{"A100", qa, "O"}, {"B200", qb, k % 5 == 0 ? "B" : "O"}, {"A100", 1, "O"}});
        }
    }
    ASSERT_TRUE(at_once(kStations, [&](int i) {
        return said_why([&] {
            auto st = station_on(dir_path());
            open_files(*st);
            for (int32_t k = 0; k < kOrders; ++k) {
                if (i == 1 && k % 2 == 1 && !transfer_each_line(*st, kPo + k)) return false;
                if (!choose_order(*st, kPo + k)) return false;
                PO_TRANS_ALL(*st);
            }
            return true;
        });
    }));
    auto st = station_on(dir_path());
    open_files(*st);
    const Books b = read_books(*st);
    for (int32_t k = 0; k < kOrders; ++k) expect_all_transferred(b, kPo + k);
    expect_stock(b, "A100", {sum_a, 100000 - sum_a});
    expect_stock(b, "B200", {50 + sum_b, 100000 - sum_b});
    EXPECT_EQ(b.received, static_cast<size_t>(3 * kOrders));
    EXPECT_EQ(b.notes, 0u);
}

// Two stations receiving the same item on orders of their own at once: both
// count.
TEST_F(ReceivingProcess, TwoStationsReceivingTheSameItemOnDifferentOrdersAtOnceBothCount) {
    double sum = 0;
    {
        auto st = fill({{"A100", "YES", {5, 100000}}});
        for (int32_t k = 0; k < kStations * kOrders; ++k) {
            sum += 1 + k % 7;
            add_order(*st, kPo + k, {{"A100", 1 + k % 7, "O"}});
        }
    }
    ASSERT_TRUE(at_once(kStations, [&](int i) {
        return said_why([&] {
            auto st = station_on(dir_path());
            open_files(*st);
            for (int32_t k = 0; k < kOrders; ++k) {
                const int32_t po = kPo + i * kOrders + k;
                // The one station by the whole order, the other line by line.
                if (i == 0) {
                    if (!choose_order(*st, po)) return false;
                    PO_TRANS_ALL(*st);
                } else if (!transfer_each_line(*st, po)) {
                    return false;
                }
            }
            return true;
        });
    }));
    auto st = station_on(dir_path());
    open_files(*st);
    const Books b = read_books(*st);
    expect_stock(b, "A100", {5 + sum, 100000 - sum});
    EXPECT_EQ(b.received, static_cast<size_t>(kStations * kOrders));
    for (int32_t k = 0; k < kOrders; ++k) expect_all_transferred(b, kPo + k);
}

}  // namespace
}  // namespace orb
