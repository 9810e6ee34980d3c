// A purchase order of 20 lines received into stock on a company of 100,000
// items and 10,000 purchase orders of 20 lines, beside the same writes done
// by plain SQL statements.
//
//   BM_TransferOrder            PO_TRANS_ALL on a new open order of 20
//                               stock-kept lines: the order held, the
//                               transfer noted, the stock of all 20 lines
//                               moved in one transaction (each settling
//                               what its line had on order), the lines marked
//                               "T" in another, the order marked "TRAN", the
//                               note given up.
//   BM_TransferOrder_DirectSql  the same changes through the sqlite3 C API on
//                               the same files, in the transactions the
//                               transfer makes them in: the note, the order's
//                               lines read, the 20 quantity updates in one,
//                               the 20 lines' status in one, the order's
//                               status, the note removed. The floor under
//                               BM_TransferOrder (it keeps no record of the
//                               movements, takes no holds and reads no record
//                               back).
//
// Every iteration works on a new order, made (with its 20 lines) while the
// timing is paused. The data directory is the purchasing company of
// bench/demo_dirs.hpp (ORB_BENCH_POS for another number of orders); the
// orders the runs make stay in it, numbered after the highest there.
#include <benchmark/benchmark.h>

#include "direct_db.hpp"
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "demo_dirs.hpp"
#include "purchasing/on_order.hpp"
#include "purchasing/receiving.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/open_files.hpp"

namespace {

constexpr int kLines = 20;

using Db = orb::bench::DirectDb;

// A station on the purchasing company and its first 20 items that keep
// stock; it makes the purchase orders.
class Company {
public:
    Company() : st(orb::bench::purchasing_company(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock()) {
        orb::G_OPENFILES(st);
        st.INVNTORY.set(orb::INVNTORY_KEYS::BY_PARTNUM);
        while (parts_.size() < kLines && st.INVNTORY.next())
            if (st.INV.STOCK_ADJUST.view() == "YES") parts_.push_back(st.INV.PARTNUM.str());
        if (parts_.size() < kLines) throw std::runtime_error("fewer than 20 items keep stock");
        st.PURC_ORD.set(orb::PURC_ORD_KEYS::PO_KEY);
        if (!st.PURC_ORD.previous()) throw std::runtime_error("no purchase order");
        next_po_ = st.PUR.PO_NUM + 1;
    }

    // A new open order of 20 lines, read into PURC_ORD as the list leaves it.
    void new_order() {
        const int32_t po = next_po_++;
        st.PURC_ORD.clear();
        st.PUR.PO_NUM = po;
        st.PUR.DATE = st.clock->today();
        st.PUR.OPEN = "OPEN";
        if (!st.PURC_ORD.add()) throw std::runtime_error(st.PURC_ORD.error());
        const int64_t recno = st.PURC_ORD.recno();
        for (int i = 0; i < kLines; ++i) {
            st.ITEM_PO.clear();
            st.ITP.PO_NUM = po;
            st.ITP.INV_STATUS = i % 4 == 0 ? "B" : "O";
            st.ITP.PART_NUM = parts_[static_cast<size_t>(i)];
            st.ITP.QTY = 1 + i % 5;
            st.ITP.ORDERPRICE = 2.5;
            if (!st.ITEM_PO.add()) throw std::runtime_error(st.ITEM_PO.error());
            // On order as a saved line form leaves it: the receipt settles it.
            if (!orb::line_on_order_in_step(st, st.ITEM_PO.recno())) throw std::runtime_error(st.INVNTORY.error());
        }
        if (!st.PURC_ORD.get_recno(recno)) throw std::runtime_error(st.PURC_ORD.error());
    }

    orb::Station st;

private:
    std::vector<std::string> parts_;
    int32_t next_po_ = 0;
};

Company& company() {
    static Company c;
    return c;
}

void BM_TransferOrder(benchmark::State& state) {
    Company& c = company();
    orb::Station& st = c.st;
    int done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.new_order();
        state.ResumeTiming();
        orb::PO_TRANS_ALL(st);
        if (st.PUR.OPEN.view() != "TRAN") {
            state.SkipWithError(("the order was not transferred: " + st.PURC_ORD.error()).c_str());
            break;
        }
        ++done;
    }
    state.counters["orders"] = done;
}
BENCHMARK(BM_TransferOrder)->Unit(benchmark::kMillisecond);

void BM_TransferOrder_DirectSql(benchmark::State& state) {
    Company& c = company();
    orb::Station& st = c.st;
    // The side table of the notes is made by the first transfer of the
    // program's own (none on a company fresh from the generator).
    c.new_order();
    orb::PO_TRANS_ALL(st);
    const std::filesystem::path& dir = st.dir;
    Db notes(dir / "COMPANY.DAT"), lines(dir / "ITEM_PO.DAT"), items(dir / "INVNTORY.DAT"),
        orders(dir / "PURC_ORD.DAT");
    sqlite3_stmt* note = notes.prepare(
        "INSERT INTO orb_moves(source, record, line, way, field, recno, delta) "
        "VALUES('PURC_ORD', ?1, 0, 'TRANSFER', '', 1, 0)");
    sqlite3_stmt* forget = notes.prepare(
        "DELETE FROM orb_moves WHERE source='PURC_ORD' AND record=?1 AND line=0 AND way='TRANSFER'");
    sqlite3_stmt* read_lines = lines.prepare(
        "SELECT recno, PART_NUM, QTY FROM ITEM_PO WHERE PO_NUM=?1 AND INV_STATUS<>'T' ORDER BY PO_NUM, INV_STATUS, "
        "PART_NUM, rk");
    sqlite3_stmt* receive = items.prepare(
        "UPDATE INVNTORY SET ON_HAND = ON_HAND + ?1, ON_ORDER = max(0, ON_ORDER - ?1) "
        "WHERE PARTNUM=?2 AND STOCK_ADJUST='YES'");
    sqlite3_stmt* mark_line = lines.prepare("UPDATE ITEM_PO SET INV_STATUS='T' WHERE recno=?1");
    sqlite3_stmt* close_order = orders.prepare("UPDATE PURC_ORD SET OPEN='TRAN' WHERE recno=?1");
    int done = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.new_order();
        const int32_t po = st.PUR.PO_NUM;
        const int64_t recno = st.PURC_ORD.recno();
        state.ResumeTiming();

        notes.begin();
        sqlite3_bind_int64(note, 1, po);
        notes.run(note);
        notes.commit();
        struct Line {
            int64_t recno;
            std::string part;
            int64_t qty;
        };
        std::vector<Line> order_lines;
        sqlite3_bind_int64(read_lines, 1, po);
        while (sqlite3_step(read_lines) == SQLITE_ROW)
            order_lines.push_back({sqlite3_column_int64(read_lines, 0),
                                   reinterpret_cast<const char*>(sqlite3_column_text(read_lines, 1)),
                                   sqlite3_column_int64(read_lines, 2)});
        sqlite3_reset(read_lines);
        items.begin();
        for (const Line& l : order_lines) {
            sqlite3_bind_double(receive, 1, static_cast<double>(l.qty));
            sqlite3_bind_text(receive, 2, l.part.c_str(), -1, SQLITE_TRANSIENT);
            items.run(receive);
        }
        items.commit();
        lines.begin();
        for (const Line& l : order_lines) {
            sqlite3_bind_int64(mark_line, 1, l.recno);
            lines.run(mark_line);
        }
        lines.commit();
        orders.begin();
        sqlite3_bind_int64(close_order, 1, recno);
        orders.run(close_order);
        orders.commit();
        notes.begin();
        sqlite3_bind_int64(forget, 1, po);
        notes.run(forget);
        notes.commit();
        if (order_lines.size() != kLines) {
            state.SkipWithError("the order's lines were not found");
            break;
        }
        ++done;
    }
    state.counters["orders"] = done;
}
BENCHMARK(BM_TransferOrder_DirectSql)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
