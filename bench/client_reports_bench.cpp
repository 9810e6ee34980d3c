// The client list report over a large CLIENTS file: PRINT_CLIENT building
// its whole report file (reading every client by name, laying out its block,
// paging, writing the bytes), beside a streaming SELECT of the same rows and
// columns in the same order, the floor any report over the file stands on.
//
// The data directory holds ORB_BENCH_CLIENTS clients (default 100,000), see
// bench/demo_dirs.hpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "demo_dirs.hpp"
#include "report_bench.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "output/reports/client_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/console/term_headless.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::many_clients(100000); }

void BM_PrintClient(benchmark::State& state) {
    orb::Station st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock());
    orb::G_OPENFILES(st);
    orb::bench::report_to_file(state, st, "RP39999.TMP", [&] { orb::PRINT_CLIENT(st); });
}
BENCHMARK(BM_PrintClient)->Unit(benchmark::kMillisecond);

void BM_StreamingSelectOfTheSameRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((bench_dir() / "CLIENTS.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT CLIENT, ADD1, ADD2, CITY, STATE, ZIP, ORDEREDBY, DAYPHONE, EXTENSION, EVEPHONE, "
                       "FAXPHONE, PRICECLASS FROM CLIENTS ORDER BY CLIENT, rk",
                       -1, &q, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t chars = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0; c < 11; ++c) chars += static_cast<size_t>(sqlite3_column_bytes(q, c));
            chars += static_cast<size_t>(sqlite3_column_int(q, 11));
            ++rows;
        }
        sqlite3_reset(q);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StreamingSelectOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
