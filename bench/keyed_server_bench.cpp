// The keyed layer on a PostgreSQL server: key steps (records read ahead in
// pages), page reads, exact reads and single-record writes, on a clients
// file of ORB_BENCH_CLIENTS records (10,000 by default) kept in the database
// that ORB_BENCH_SERVER names (a libpq connection string; the database made
// with ENCODING SQL_ASCII). Without ORB_BENCH_SERVER every case is skipped.
// The file is filled on the first run and kept for the next.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data/records/files.hpp"
#include "data/records/layouts.hpp"
#include "data/records/layouts/clients.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/pg_store.hpp"

using namespace orb;

namespace {

int bench_clients() {
    const char* e = std::getenv("ORB_BENCH_CLIENTS");
    return e ? std::atoi(e) : 10000;
}

// The data directory naming the server, the file filled; empty without a server.
const std::filesystem::path& server_dir() {
    static const std::filesystem::path dir = []() -> std::filesystem::path {
        const char* info = std::getenv("ORB_BENCH_SERVER");
        if (!info || !*info) return {};
        const std::filesystem::path d = std::filesystem::temp_directory_path() / "orb-bench-server";
        std::filesystem::create_directories(d);
        std::ofstream(d / SERVER_SETTINGS_FILE) << info << "\n";
        DataFiles f(d, *system_clock());
        if (!f.CLIENTS.open()) {
            if (!f.CLIENTS.create() || !f.CLIENTS.open()) {
                std::fprintf(stderr, "cannot make CLIENTS: %s\n", f.error().c_str());
                return {};
            }
        }
        const int want = bench_clients();
        for (int64_t n = f.CLIENTS.records(); n < want; ++n) {
            f.CLIENTS.clear();
            f.CLI.CLIENT_NO = static_cast<int32_t>(n + 1);
            f.CLI.CLIENT = "Client " + std::to_string((n * 7919) % want);
            f.CLI.CITY = "City " + std::to_string(n % 97);
            if (!f.CLIENTS.add()) {
                std::fprintf(stderr, "cannot fill CLIENTS: %s\n", f.error().c_str());
                return {};
            }
        }
        return d;
    }();
    return dir;
}

bool skipped(benchmark::State& state) {
    if (!server_dir().empty()) return false;
    state.SkipWithError("no server: set ORB_BENCH_SERVER to a libpq connection string");
    return true;
}

// One step along CLIENT_KEY: the cursor reads ahead in pages.
void BM_Server_KeyStep(benchmark::State& state) {
    if (skipped(state)) return;
    DataFiles d(server_dir(), *system_clock());
    d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    for (auto _ : state) {
        if (!d.CLIENTS.next()) d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
        benchmark::DoNotOptimize(d.CLI.CLIENT_NO);
    }
}
BENCHMARK(BM_Server_KeyStep)->UseRealTime()->MinTime(2.0);

// A page of 20 records along CLIENT_KEY (a list screen's rows).
void BM_Server_Page20(benchmark::State& state) {
    if (skipped(state)) return;
    DataFiles d(server_dir(), *system_clock());
    ClientsRec recs[20];
    int64_t recnos[20];
    d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    for (auto _ : state) {
        if (d.CLIENTS.read_page(+1, 20, recs, recnos) < 20) d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
        benchmark::DoNotOptimize(recs[0].CLIENT_NO);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_Server_Page20)->UseRealTime()->MinTime(2.0);

// An exact read by the unique client number.
void BM_Server_GetByNumber(benchmark::State& state) {
    if (skipped(state)) return;
    DataFiles d(server_dir(), *system_clock());
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pick(1, bench_clients());
    for (auto _ : state) {
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = pick(rng);
        if (!d.CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY)) state.SkipWithError(d.error().c_str());
    }
}
BENCHMARK(BM_Server_GetByNumber)->UseRealTime()->MinTime(2.0);

// A record read and written back (its own transaction, the holds checked).
void BM_Server_Put(benchmark::State& state) {
    if (skipped(state)) return;
    DataFiles d(server_dir(), *system_clock());
    std::mt19937 rng(11);
    std::uniform_int_distribution<int64_t> pick(1, bench_clients());
    for (auto _ : state) {
        if (!d.CLIENTS.get_recno(pick(rng))) continue;
        d.CLI.COMMENTS = "seen " + std::to_string(state.iterations());
        if (!d.CLIENTS.put()) state.SkipWithError(d.error().c_str());
    }
}
BENCHMARK(BM_Server_Put)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
