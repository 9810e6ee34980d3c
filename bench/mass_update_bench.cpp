// MASS_UPDATE over a large INVNTORY file (the warning passed with a key, the
// progress window shown on the headless terminal, every item re-priced and
// written), beside one UPDATE statement doing the same work on the same file
// through the SQLite C API in the same binary.
//
// The data directory is built once (ORB_BENCH_ITEMS items, default
// 1,000,000, and a small company around them) under ORB_BENCH_DIR (default
// /tmp/orb-bench-mass-<items>) and kept for later runs. Each benchmark reports
// the process's peak resident size before and after it (MB): a pass that kept
// records in memory would raise it by hundreds of MB.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/records/demo.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "inventory/mass_update.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "data/records/layouts/company.hpp"

namespace {

int items() {
    static int n = [] {
        const char* e = std::getenv("ORB_BENCH_ITEMS");
        return e ? std::atoi(e) : 1000000;
    }();
    return n;
}

std::filesystem::path bench_dir() {
    static std::filesystem::path dir = [] {
        std::filesystem::path d = std::getenv("ORB_BENCH_DIR")
                                      ? std::filesystem::path(std::getenv("ORB_BENCH_DIR"))
                                      : std::filesystem::path("/tmp/orb-bench-mass-" + std::to_string(items()));
        if (!std::filesystem::exists(d / "PAYMENTS.DAT")) {
            std::filesystem::remove_all(d);
            // Built in a child, so that its memory does not count in the
            // peak resident size the benchmarks report.
            const pid_t child = fork();
            if (child == 0) {
                orb::DemoScale s;
                s.clients = 20;
                s.vendors = 10;
                s.items = items();
                s.orders = 20;
                s.purchase_orders = 5;
                generate_demo(d, s);
                _exit(0);
            }
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                throw std::runtime_error("could not build " + d.string());
        }
        return d;
    }();
    return dir;
}

double max_rss_mb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Margins that differ from one run to the next, so every run changes every price.
double margin(int run, int cls) { return 10.0 * cls + (run % 2 ? 5.0 : 0.0); }

void BM_MassUpdate(benchmark::State& state) {
    auto term = std::make_unique<orb::HeadlessTerminal>();
    orb::HeadlessTerminal& t = *term;
    orb::Station st(bench_dir(), std::move(term), orb::system_clock());
    orb::G_OPENFILES(st);
    const double before = max_rss_mb();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!st.COMPANY.get_recno(1)) throw std::runtime_error(st.error());
        st.COM.C1MARGIN = margin(run, 1);
        st.COM.C2MARGIN = margin(run, 2);
        st.COM.C3MARGIN = margin(run, 3);
        if (!st.COMPANY.put()) throw std::runtime_error(st.error());
        ++run;
        t.key(' ');   // past the warning
        state.ResumeTiming();
        orb::MASS_UPDATE(st);
    }
    state.counters["items"] = static_cast<double>(items());
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = max_rss_mb();
}

void BM_UpdateStatement(benchmark::State& state) {
    const std::string path = (bench_dir() / "INVNTORY.DAT").string();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "UPDATE INVNTORY SET CLASS1 = COST*(1+?/100.0), CLASS2 = COST*(1+?/100.0), "
                           "CLASS3 = COST*(1+?/100.0)",
                           -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const double before = max_rss_mb();
    int run = 0;
    for (auto _ : state) {
        for (int c = 1; c <= 3; ++c) sqlite3_bind_double(s, c, margin(run, c));
        ++run;
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.counters["items"] = static_cast<double>(items());
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = max_rss_mb();
}

}  // namespace

BENCHMARK(BM_UpdateStatement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MassUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
