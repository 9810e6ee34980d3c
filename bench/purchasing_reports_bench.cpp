// The back-ordered lines over a large purchasing file: PUR_BACK_RPT building
// its whole report file (reading every line of ITEM_PO through ITP:ORD_KEY,
// keeping those with status "B", laying them out in pages, writing the
// bytes), beside a streaming SELECT of the same rows in the same order, the
// floor any report over them stands on. The report is then copied to a disk
// file, as "Disk" does.
//
// The data directory (/tmp/orb-bench-purchasing-reports-N, or ORB_BENCH_DIR) is a
// demo company of 100,000 items with ORB_BENCH_POS purchase orders (default
// 10,000) of 20 lines each in place of the demo's own, about a quarter of
// the lines back-ordered; it is made the first time and kept.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "demo_dirs.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "output/reports/purchasing_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/term_headless.hpp"
#include "runtime/storage/keyed.hpp"
#include "shell/engines/open_files.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kLinesPerPo = 20;

// A small deterministic generator of the purchase orders' values.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The purchase orders and their lines, written in place of the demo's.
void write_purchase_orders(const fs::path& dir, int pos) {
    for (const char* f : {"PURC_ORD.DAT", "ITEM_PO.DAT"})
        for (const char* side : {"", "-wal", "-shm"}) fs::remove(dir / (std::string(f) + side));
    orb::BulkLoad heads(dir, orb::layout_of<orb::PurcOrdRec>());
    orb::BulkLoad lines(dir, orb::layout_of<orb::ItemPoRec>());
    const int32_t first_day = orb::date_from_ymd(2020, 1, 1);
    for (int n = 1; n <= pos; ++n) {
        orb::PurcOrdRec p{};
        p.PO_NUM = n;
        p.DATE = first_day + n / 5;
        p.ORDERREF = "PO-" + std::to_string(100000 + n);
        p.SHIPPING = static_cast<double>(mix(static_cast<uint64_t>(n)) % 10000) / 100.0;
        p.OPEN = n % 10 < 7 ? "OPEN" : "TRAN";
        double total = p.SHIPPING;
        for (int k = 0; k < kLinesPerPo; ++k) {
            const uint64_t r = mix(static_cast<uint64_t>(n) * 64 + static_cast<uint64_t>(k));
            orb::ItemPoRec l{};
            l.PO_NUM = n;
            const int s = static_cast<int>(r % 100);
            l.INV_STATUS = s < 25 ? "B" : s < 60 ? "O" : "T";
            l.PART_NUM = "PART-" + std::to_string(100000 + (r >> 8) % 100000);
            l.DATE = p.DATE;
            l.QTY = static_cast<int32_t>(1 + (r >> 24) % 500);
            l.PRODDESC = "BENCH ITEM " + std::to_string((r >> 8) % 100000) + " ASSORTED SIZES";
            l.ORDERPRICE = static_cast<double>(100 + (r >> 32) % 99900) / 100.0;
            l.UNITCOST = l.ORDERPRICE / 2;
            total += l.QTY * l.ORDERPRICE;
            lines.add(&l);
        }
        p.TOTAL = total;
        heads.add(&p);
    }
    heads.finish();
    lines.finish();
}

fs::path bench_dir() {
    static const fs::path dir = [] {
        const int pos = orb::bench::env_int("ORB_BENCH_POS", 10000);
        const fs::path d = std::getenv("ORB_BENCH_DIR") ? fs::path(std::getenv("ORB_BENCH_DIR"))
                                                        : fs::path("/tmp/orb-bench-purchasing-reports-" + std::to_string(pos));
        if (!fs::exists(d / "PURBENCH.OK")) {
            fs::remove_all(d);
            orb::DemoScale s;
            s.items = 100000;
            s.orders = 200;
            s.clients = 50;
            s.purchase_orders = 0;
            orb::generate_demo(d, s);
            write_purchase_orders(d, pos);
            std::ofstream(d / "PURBENCH.OK") << pos << " purchase orders of " << kLinesPerPo << " lines\n";
        }
        return d;
    }();
    return dir;
}

void BM_BackOrdersToDisk(benchmark::State& state) {
    orb::Station st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock());
    orb::G_OPENFILES(st);
    st.GLO.REPORTFILE = "RP39997.TMP";
    const fs::path disk = fs::temp_directory_path() / "orb-bench-backorders.txt";
    uintmax_t bytes = 0;
    orb::RouteOverride to_disk([&](orb::Station& s, const std::string& name) {
        fs::copy_file(s.dir / name, disk, fs::copy_options::overwrite_existing);
        bytes = fs::file_size(disk);
    });
    for (auto _ : state) orb::PUR_BACK_RPT(st);
    fs::remove(st.dir / "RP39997.TMP");
    fs::remove(disk);
    state.counters["pages"] = st.GLO.PAGES;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BackOrdersToDisk)->Unit(benchmark::kMillisecond);

void BM_StreamingSelectOfTheSameRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((bench_dir() / "ITEM_PO.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT PO_NUM, DATE, QTY, PRODDESC, ORDERPRICE FROM ITEM_PO WHERE INV_STATUS = 'B' "
                       "ORDER BY PO_NUM, INV_STATUS, PART_NUM, rk",
                       -1, &q, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t chars = 0;
        double sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            chars += static_cast<size_t>(sqlite3_column_int(q, 0) + sqlite3_column_int(q, 1) +
                                         sqlite3_column_int(q, 2) + sqlite3_column_bytes(q, 3));
            sum += sqlite3_column_double(q, 4);
            ++rows;
        }
        sqlite3_reset(q);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StreamingSelectOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
