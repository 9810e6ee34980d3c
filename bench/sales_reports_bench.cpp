// The invoice totals of one year over a large company: INV_ALL building its
// whole report file (the date range typed into its window, the invoices of
// the range read by ORD:TYPE_DATE a page at a time, each laid out as its
// block of three lines with its amounts and margin, the totals, the bytes
// written), beside a streaming SELECT of the same rows and columns in the
// same binary: the invoices of the year by type and date with their date,
// client, reference, subtotal and cost, the floor any report over them
// stands on.
//
// The data directory holds ORB_BENCH_ORDERS orders (default 1,000,000) over
// three years, three in four of them invoices, see bench/demo_dirs.hpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "demo_dirs.hpp"
#include "report_bench.hpp"
#include "data/station/station.hpp"
#include "output/reports/sales_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/open_files.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::large_company(); }

// The year: 2026, in the middle of the demo company's three.
const int32_t kFrom = orb::date_from_ymd(2026, 1, 1);
const int32_t kTo = orb::date_from_ymd(2026, 12, 31);

void BM_InvoiceTotalsOfAYear(benchmark::State& state) {
    auto term = std::make_unique<orb::HeadlessTerminal>();
    orb::HeadlessTerminal& keys = *term;
    orb::Station st(bench_dir(), std::move(term), orb::system_clock());
    orb::G_OPENFILES(st);
    orb::bench::report_to_file(state, st, "RP39997.TMP", [&] {
        keys.type("01/01/26").key(orb::K_ENTER).type("12/31/26").key(orb::K_ENTER).key(orb::K_ENTER);
        orb::INV_ALL(st);
    });
}
BENCHMARK(BM_InvoiceTotalsOfAYear)->Unit(benchmark::kMillisecond);

void BM_StreamingSelectOfTheSameRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((bench_dir() / "ORDERS.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT DATE, CLIENT, ORDERREF, SUBTOTAL, COST FROM ORDERS "
                       "WHERE TYPE = 'INVOICE' AND DATE BETWEEN ?1 AND ?2 ORDER BY TYPE, DATE, rk",
                       -1, &q, nullptr);
    sqlite3_bind_int(q, 1, kFrom);
    sqlite3_bind_int(q, 2, kTo);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t chars = 0;
        double sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            chars += static_cast<size_t>(sqlite3_column_int(q, 0));
            for (int c : {1, 2}) chars += static_cast<size_t>(sqlite3_column_bytes(q, c));
            for (int c : {3, 4}) sum += sqlite3_column_double(q, c);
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
