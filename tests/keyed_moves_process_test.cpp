// Movements and the counter across stations in processes of their own: an
// order's stock taken out by a station killed at every write point and
// finished by the next station, exactly once; and two stations at once
// counting invoice numbers and selling one item.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/storage/store.hpp"
#include "support/child_station.hpp"
#include "support/keyed.hpp"
#include "support/stopping_store.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using testing::at_once;
using testing::put_record;
using testing::StoppingBackend;
using testing::TempDir;
using testing::Storage;
using testing::StorageDir;
using testing::pg_unavailable;
using testing::each_storage;
using testing::storage_name;

// ---------------------------------------------------------------- a station's books
// The files an invoice touches, of one station; with a backend, on it.
struct Books {
    Books(const std::filesystem::path& dir, Clock& clock, StoreBackend* backend = nullptr)
        : session(dir, clock), COMPANY(use(backend), layout_of<CompanyRec>()),
          INVNTORY(session, layout_of<InvntoryRec>()), ORDERS(session, layout_of<OrdersRec>()),
          ITEM_ORD(session, layout_of<ItemOrdRec>()) {}
    KeyedSession session;
    File<CompanyRec> COMPANY;
    File<InvntoryRec> INVNTORY;
    File<OrdersRec> ORDERS;
    File<ItemOrdRec> ITEM_ORD;

private:
    // The storage is chosen before the first file makes its store.
    KeyedSession& use(StoreBackend* backend) {
        if (backend) StoreAccess::use(session, *backend);
        return session;
    }
};

KeyedFile::MoveSource line_out(int32_t order, int64_t line) { return {"ORDERS", order, line, "OUT"}; }

// Takes the stock of order ORDER_NO's tracked lines out, gives the order an
// invoice number and marks it adjusted, in that order; an order already
// marked is left alone, and a run that stopped part-way is finished by
// running it again. False when a step failed.
bool finish_order(Books& b, int32_t order_no) {
    b.ORDERS.clear();
    b.ORDERS.rec.ORDER_NUM = order_no;
    if (!b.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) return false;
    if (b.ORDERS.rec.INV_ADJUSTED.view() == "Y") return true;
    struct Line {
        int64_t recno;
        std::string part;
        int32_t qty;
    };
    std::vector<Line> lines;
    b.ITEM_ORD.clear();
    b.ITEM_ORD.rec.ORDER_NUM = order_no;
    b.ITEM_ORD.set_from(ITEM_ORD_KEYS::ORD_KEY);
    while (b.ITEM_ORD.next() && b.ITEM_ORD.rec.ORDER_NUM == order_no)
        lines.push_back({b.ITEM_ORD.recno(), b.ITEM_ORD.rec.PART_NUM.str(), b.ITEM_ORD.rec.QTY});
    for (const Line& l : lines) {
        b.INVNTORY.clear();
        b.INVNTORY.rec.PARTNUM = l.part.c_str();
        if (!b.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM) || b.INVNTORY.rec.STOCK_ADJUST.view() != "YES") continue;
        const auto m = b.INVNTORY.move(b.INVNTORY.recno(), {{INVNTORY_FIELDS::ON_HAND, -static_cast<double>(l.qty), {}}},
                                       line_out(order_no, l.recno));
        if (m == KeyedFile::Moved::FAILED) return false;
    }
    const int64_t number = b.COMPANY.next_number(1, COMPANY_FIELDS::INVOICE_NUM);
    if (number < 0) return false;
    b.ORDERS.rec.INV_ADJUSTED = "Y";
    b.ORDERS.rec.INVOICE_NUM = static_cast<int32_t>(number);
    return b.ORDERS.put();
}

// On each storage: the directory's own files, or a database of the test's
// own on the test server.
class Movements : public ::testing::TestWithParam<Storage> {
protected:
    FixedClock clock{date_from_ymd(2024, 5, 17)};

    void SetUp() override {
        if (GetParam() == Storage::SERVER) {
            const std::string why = pg_unavailable();
            if (!why.empty()) GTEST_SKIP() << why;
        }
    }
    // A fresh data directory on the test's storage.
    struct Fresh {
        explicit Fresh(Storage s) : on(dir.path(), s) { EXPECT_EQ(on.unavailable, ""); }
        const std::filesystem::path& path() const { return dir.path(); }
        std::filesystem::path operator/(const std::string& name) const { return dir / name; }
        TempDir dir;
        StorageDir on;
    };

    // A fresh directory with the company (last invoice 100), three items
    // (A and B tracked, C not) and order 5 of four lines, A twice.
    static constexpr int32_t kOrder = 5;
    void fill(const std::filesystem::path& dir) {
        Books b(dir, clock);
        for (KeyedFile* f : std::initializer_list<KeyedFile*>{&b.COMPANY, &b.INVNTORY, &b.ORDERS, &b.ITEM_ORD})
            ASSERT_TRUE(f->create()) << f->name() << ": " << f->error();
        put_record(b.COMPANY, [](CompanyRec& c) { c.INVOICE_NUM = 100; });
        struct Item {
            const char* part;
            const char* tracked;
            double on_hand;
        };
        for (const Item& i : {Item{"A", "YES", 100}, Item{"B", "YES", 50}, Item{"C", "NO", 10}})
            put_record(b.INVNTORY, [&](InvntoryRec& r) {
                r.PARTNUM = i.part;
                r.STOCK_ADJUST = i.tracked;
                r.ON_HAND = i.on_hand;
            });
        put_record(b.ORDERS, [](OrdersRec& o) {
            o.ORDER_NUM = kOrder;
            o.TYPE = "INVOICE  ";
        });
        struct L {
            const char* part;
            int32_t qty;
        };
        for (const L& l : {L{"A", 3}, L{"B", 4}, L{"A", 2}, L{"C", 1}})
            put_record(b.ITEM_ORD, [&](ItemOrdRec& r) {
                r.ORDER_NUM = kOrder;
                r.PART_NUM = l.part;
                r.QTY = l.qty;
            });
    }
    static double on_hand(Books& b, const char* part) {
        b.INVNTORY.clear();
        b.INVNTORY.rec.PARTNUM = part;
        EXPECT_TRUE(b.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << b.INVNTORY.error();
        return b.INVNTORY.rec.ON_HAND;
    }
};

// Killed at every write point in turn, the station leaves the order part
// done; the next station's run finishes it, and the stock is taken out
// exactly once whatever was done before the kill. The order's invoice number
// is the counter's last, never one given out before it.
TEST_P(Movements, AnOrderFinishedAfterAKillAtAnyWritePointTakesItsStockOutOnce) {
    int stop_at = 1;
    for (;; ++stop_at) {
        SCOPED_TRACE("killed at write point " + std::to_string(stop_at));
        Fresh dir(GetParam());
        fill(dir.path());
        const int status = testing::in_child_process([&] {
            StoppingBackend stopping(store_backend_for(dir.path()), stop_at);
            FixedClock c(date_from_ymd(2024, 5, 17));
            Books b(dir.path(), c, &stopping);
            _exit(finish_order(b, kOrder) ? 0 : 2);
        });
        const bool finished = WIFEXITED(status);
        ASSERT_TRUE(WIFSIGNALED(status) || (finished && WEXITSTATUS(status) == 0)) << "status " << status;

        Books next(dir.path(), clock);
        ASSERT_TRUE(next.COMPANY.get_recno(1) && next.ORDERS.get_recno(1)) << next.session.error();
        const int32_t counter_before = next.COMPANY.rec.INVOICE_NUM;
        const bool marked_before = next.ORDERS.rec.INV_ADJUSTED.view() == "Y";
        ASSERT_TRUE(finish_order(next, kOrder)) << next.session.error();
        ASSERT_TRUE(finish_order(next, kOrder)) << "and once more: " << next.session.error();
        EXPECT_DOUBLE_EQ(on_hand(next, "A"), 95);
        EXPECT_DOUBLE_EQ(on_hand(next, "B"), 46);
        EXPECT_DOUBLE_EQ(on_hand(next, "C"), 10) << "an item without stock tracking";
        for (int64_t line = 1; line <= 3; ++line) EXPECT_EQ(next.INVNTORY.moved(line_out(kOrder, line)), 1);
        EXPECT_EQ(next.INVNTORY.moved(line_out(kOrder, 4)), 0);
        ASSERT_TRUE(next.ORDERS.get_recno(1));
        ASSERT_TRUE(next.COMPANY.get_recno(1));
        EXPECT_EQ(next.ORDERS.rec.INV_ADJUSTED.str(), "Y");
        EXPECT_EQ(next.ORDERS.rec.INVOICE_NUM, next.COMPANY.rec.INVOICE_NUM);
        if (!marked_before) {
            EXPECT_EQ(next.ORDERS.rec.INVOICE_NUM, counter_before + 1)
                << "a number given out before the kill is not given again";
        }
        if (finished) break;
    }
    // Three movements, the counter and the order: five commits, two points each.
    EXPECT_EQ(stop_at, 11) << "the run finished before every write point was tried";
}

// ---------------------------------------------------------------- stations at once
std::vector<int64_t> read_numbers(const std::filesystem::path& file) {
    std::vector<int64_t> out;
    std::ifstream in(file);
    for (int64_t v; in >> v;) out.push_back(v);
    return out;
}

// False, with what went wrong said on the child's standard error (the test's output).
bool said_why(int station, int round, KeyedFile& f) {
    std::fprintf(stderr, "station %d, round %d: %s: %s\n", station, round, f.name(), f.error().c_str());
    return false;
}

constexpr int kStations = 2;
constexpr int kRounds = 1000;

// Stations counting at once get every number once: consecutive, none twice,
// and the counter ends at the last.
TEST_P(Movements, StationsCountingAtOnceGetConsecutiveNumbersNoneTwice) {
    Fresh dir(GetParam());
    fill(dir.path());
    ASSERT_TRUE(at_once(kStations, [&](int i) {
        FixedClock c(date_from_ymd(2024, 5, 17));
        Books b(dir.path(), c);
        std::ofstream out(dir.path() / ("numbers-" + std::to_string(i)));
        for (int round = 0; round < kRounds; ++round) {
            const int64_t n = b.COMPANY.next_number(1, COMPANY_FIELDS::INVOICE_NUM);
            if (n < 0) return said_why(i, round, b.COMPANY);
            out << n << "\n";
        }
        return static_cast<bool>(out.flush());
    }));
    std::vector<int64_t> all;
    for (int i = 0; i < kStations; ++i) {
        const auto got = read_numbers(dir.path() / ("numbers-" + std::to_string(i)));
        EXPECT_EQ(got.size(), static_cast<size_t>(kRounds)) << "station " << i;
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "a station's numbers only grow";
        all.insert(all.end(), got.begin(), got.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<int64_t> expected(kStations * kRounds);
    for (size_t k = 0; k < expected.size(); ++k) expected[k] = 101 + static_cast<int64_t>(k);
    EXPECT_EQ(all, expected);
    Books b(dir.path(), clock);
    ASSERT_TRUE(b.COMPANY.get_recno(1));
    EXPECT_EQ(b.COMPANY.rec.INVOICE_NUM, 100 + kStations * kRounds);
}

// Two stations selling one item at once: every sale of either counts, and a
// sale both try to record (the same order line) counts once, for whichever
// station got there first.
TEST_P(Movements, StationsSellingOneItemAtOnceCountEverySaleOnce) {
    Fresh dir(GetParam());
    fill(dir.path());
    int64_t item = 0;
    {
        Books b(dir.path(), clock);
        on_hand(b, "A");
        item = b.INVNTORY.recno();
        b.INVNTORY.rec.ON_HAND = 10000;
        ASSERT_TRUE(b.INVNTORY.put()) << b.INVNTORY.error();
    }
    constexpr int32_t kShared = 999;
    ASSERT_TRUE(at_once(kStations, [&](int i) {
        FixedClock c(date_from_ymd(2024, 5, 17));
        Books b(dir.path(), c);
        std::ofstream out(dir.path() / ("shared-" + std::to_string(i)));
        for (int round = 1; round <= kRounds; ++round) {
            const std::vector<KeyedFile::FieldMove> one{{INVNTORY_FIELDS::ON_HAND, -1, {}}};
            if (b.INVNTORY.move(item, one, line_out(i + 1, round)) != KeyedFile::Moved::DONE)
                return said_why(i, round, b.INVNTORY);
            const auto m = b.INVNTORY.move(item, one, line_out(kShared, round));
            if (m == KeyedFile::Moved::FAILED) return said_why(i, round, b.INVNTORY);
            if (m == KeyedFile::Moved::DONE) out << round << "\n";
        }
        return static_cast<bool>(out.flush());
    }));
    std::vector<int64_t> shared;
    for (int i = 0; i < kStations; ++i) {
        const auto got = read_numbers(dir.path() / ("shared-" + std::to_string(i)));
        shared.insert(shared.end(), got.begin(), got.end());
    }
    std::sort(shared.begin(), shared.end());
    std::vector<int64_t> every(kRounds);
    for (int k = 0; k < kRounds; ++k) every[static_cast<size_t>(k)] = k + 1;
    EXPECT_EQ(shared, every) << "each shared line moved by exactly one station";
    Books b(dir.path(), clock);
    EXPECT_DOUBLE_EQ(on_hand(b, "A"), 10000 - kStations * kRounds - kRounds);
}

INSTANTIATE_TEST_SUITE_P(Storages, Movements, each_storage(), storage_name);

}  // namespace
}  // namespace orb
