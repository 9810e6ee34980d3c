// The keyed layer on a large clients file: key steps (records read ahead in
// pages), page reads, exact reads, and single-record writes and adds, on the
// clients file of the many-clients company of bench/demo_dirs.hpp
// (ORB_BENCH_CLIENTS clients, 1,000,000 by default). The company's own
// SQLite files, or with ORB_BENCH_SERVER (a libpq connection string) the
// same company on that PostgreSQL server; the label says which.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "demo_dirs.hpp"
#include "data/records/files.hpp"
#include "data/records/layouts.hpp"
#include "data/records/layouts/clients.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/pg_store.hpp"

using namespace orb;

namespace {

int bench_clients() { return bench::env_int("ORB_BENCH_CLIENTS", 1000000); }

const std::filesystem::path& bench_dir() {
    static const std::filesystem::path dir = bench::many_clients(1000000);
    return dir;
}

// The files of the bench directory, CLIENTS open, the label set.
struct Files {
    DataFiles d{bench_dir(), *system_clock()};
    explicit Files(benchmark::State& state) {
        state.SetLabel(is_server_directory(bench_dir()) ? "server" : "sqlite");
        if (!d.CLIENTS.open()) state.SkipWithError(d.error().c_str());
    }
};

// One step along CLIENT_KEY: the cursor reads ahead in pages.
void BM_Clients_KeyStep(benchmark::State& state) {
    Files f(state);
    DataFiles& d = f.d;
    d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    for (auto _ : state) {
        if (!d.CLIENTS.next()) d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
        benchmark::DoNotOptimize(d.CLI.CLIENT_NO);
    }
}
BENCHMARK(BM_Clients_KeyStep)->UseRealTime()->MinTime(2.0);

// A page of 20 records along CLIENT_KEY (a list screen's rows).
void BM_Clients_Page20(benchmark::State& state) {
    Files f(state);
    DataFiles& d = f.d;
    ClientsRec recs[20];
    int64_t recnos[20];
    d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    for (auto _ : state) {
        if (d.CLIENTS.read_page(+1, 20, recs, recnos) < 20) d.CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
        benchmark::DoNotOptimize(recs[0].CLIENT_NO);
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_Clients_Page20)->UseRealTime()->MinTime(2.0);

// An exact read by the unique client number, the numbers spread over the file.
void BM_Clients_GetByNumber(benchmark::State& state) {
    Files f(state);
    DataFiles& d = f.d;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> pick(1, bench_clients());
    for (auto _ : state) {
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = pick(rng);
        if (!d.CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY)) {
            state.SkipWithError(d.error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Clients_GetByNumber)->UseRealTime()->MinTime(2.0);

// A record read by its number and written back (its own transaction, the
// holds checked).
void BM_Clients_Put(benchmark::State& state) {
    Files f(state);
    DataFiles& d = f.d;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int64_t> pick(1, bench_clients());
    for (auto _ : state) {
        if (!d.CLIENTS.get_recno(pick(rng))) continue;
        d.CLI.COMMENTS = "seen " + std::to_string(state.iterations());
        if (!d.CLIENTS.put()) {
            state.SkipWithError(d.error().c_str());
            break;
        }
    }
}
BENCHMARK(BM_Clients_Put)->UseRealTime()->MinTime(2.0);

// A new client added (its own transaction, every key's index written).
// The clients added are deleted afterwards, untimed.
void BM_Clients_Add(benchmark::State& state) {
    Files f(state);
    DataFiles& d = f.d;
    std::vector<int64_t> added;
    int32_t no = 1500000000;
    for (auto _ : state) {
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = no;
        d.CLI.CLIENT = "Added client " + std::to_string(no);
        d.CLI.CITY = "City " + std::to_string(no % 97);
        d.CLI.ZIP = std::to_string(10000 + no % 89999);
        ++no;
        if (!d.CLIENTS.add()) {
            state.SkipWithError(d.error().c_str());
            break;
        }
        added.push_back(d.CLIENTS.recno());
    }
    for (int64_t r : added)
        if (!d.CLIENTS.get_recno(r) || !d.CLIENTS.del()) {
            std::fprintf(stderr, "cannot delete the added client %lld: %s\n", static_cast<long long>(r),
                         d.error().c_str());
            break;
        }
}
BENCHMARK(BM_Clients_Add)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
