// Start-up on a large data directory: constructing a station and opening the
// twelve files (what stands between starting the program and its opening
// screen), beside the bare cost of opening the twelve SQLite databases.
//
// The data directory is the large company of bench/demo_dirs.hpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_dirs.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "runtime/console/term_headless.hpp"
#include "data/records/layouts/company.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::large_company(); }

void BM_StartStationAndOpenFiles(benchmark::State& state) {
    auto dir = bench_dir();
    auto clock = orb::system_clock();
    for (auto _ : state) {
        orb::Station st(dir, std::make_unique<orb::HeadlessTerminal>(), clock);
        orb::G_OPENFILES(st);
        benchmark::DoNotOptimize(st.COMPANY.records());
    }
}
BENCHMARK(BM_StartStationAndOpenFiles)->Unit(benchmark::kMillisecond);

const char* const kDisk[] = {"COMPANY.DAT", "CLIENTS.DAT", "INVNTORY.DAT", "ORDERS.DAT",
                             "ITEM_ORD.DAT", "PURC_ORD.DAT", "ITEM_PO.DAT", "PAYMETHD.DAT",
                             "TERMS.DAT", "VENDORS.DAT", "SALESPER.DAT", "PAYMENTS.DAT"};

// The floor: open each database and read its schema once.
void BM_DirectOpenTwelveDatabases(benchmark::State& state) {
    auto dir = bench_dir();
    for (auto _ : state) {
        for (const char* n : kDisk) {
            sqlite3* db = nullptr;
            sqlite3_open_v2((dir / n).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }
}
BENCHMARK(BM_DirectOpenTwelveDatabases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
