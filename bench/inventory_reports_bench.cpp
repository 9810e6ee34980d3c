// The price list of every class over a large INVNTORY file: PRINT_INVNTY
// building its whole report file (reading every item by group a page at a
// time, its group breaks, laying out the three lines of each item, paging,
// writing the bytes), beside a streaming SELECT of the same rows and
// columns in the same order, the floor any report over the file stands on.
//
// The data directory is the purchasing company of bench/demo_dirs.hpp, with
// its 100,000 items.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "demo_dirs.hpp"
#include "report_bench.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "output/reports/inventory_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/console/term_headless.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::purchasing_company(); }

void BM_PrintInvnty(benchmark::State& state) {
    orb::Station st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock());
    orb::G_OPENFILES(st);
    orb::bench::report_to_file(state, st, "RP39998.TMP", [&] { orb::PRINT_INVNTY(st); });
}
BENCHMARK(BM_PrintInvnty)->Unit(benchmark::kMillisecond);

void BM_StreamingSelectOfTheSameRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((bench_dir() / "INVNTORY.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT GROUPNAME, PARTNUM, PRODDESC, COST, MFGRETAIL, CLASS1, CLASS2, CLASS3 "
                       "FROM INVNTORY ORDER BY GROUPNAME, PARTNUM",
                       -1, &q, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t chars = 0;
        double money = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c) chars += static_cast<size_t>(sqlite3_column_bytes(q, c));
            for (int c = 3; c < 8; ++c) money += sqlite3_column_double(q, c);
            ++rows;
        }
        sqlite3_reset(q);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(money);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StreamingSelectOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
