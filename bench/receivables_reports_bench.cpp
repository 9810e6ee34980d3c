// The statements of every client over a large company: ALL_STMNT building
// its whole report file (reading the open orders by client through
// ORD:OPEN_KEY, each client's address once per statement, laying out the
// statements, writing the bytes), beside a streaming SELECT of the same rows:
// the open orders by client, each with the address and credit limit of the
// first client of that name (as the statement finds it), the floor any
// report over them stands on. The report is then copied
// to a disk file, as "Disk" does.
//
// The data directory holds ORB_BENCH_ORDERS orders (default 1,000,000) with
// about 100,000 open invoices, see bench/demo_dirs.hpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "demo_dirs.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "output/reports/receivables_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/console/term_headless.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::receivables_company(); }

void BM_AllStatementsToDisk(benchmark::State& state) {
    orb::Station st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock());
    orb::G_OPENFILES(st);
    st.GLO.REPORTFILE = "RP39998.TMP";
    const std::filesystem::path disk = std::filesystem::temp_directory_path() / "orb-bench-statements.txt";
    uintmax_t bytes = 0;
    orb::RouteOverride to_disk([&](orb::Station& s, const std::string& name) {
        std::filesystem::copy_file(s.dir / name, disk, std::filesystem::copy_options::overwrite_existing);
        bytes = std::filesystem::file_size(disk);
    });
    for (auto _ : state) orb::ALL_STMNT(st);
    std::filesystem::remove(st.dir / "RP39998.TMP");
    std::filesystem::remove(disk);
    state.counters["pages"] = st.GLO.PAGES;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AllStatementsToDisk)->Unit(benchmark::kMillisecond);

void BM_StreamingSelectOfTheSameRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((bench_dir() / "ORDERS.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string attach = "ATTACH DATABASE '" + (bench_dir() / "CLIENTS.DAT").string() + "' AS cli";
    sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT o.DATE, o.INVOICE_NUM, o.TERMS, o.TOTAL, o.PAYMENTS, o.BALANCE, o.CLIENT, "
                       "c.ADD1, c.ADD2, c.CITY, c.STATE, c.ZIP, c.CREDITLIMIT "
                       "FROM ORDERS o LEFT JOIN cli.CLIENTS c ON c.recno = "
                       "(SELECT k.recno FROM cli.CLIENTS k WHERE k.CLIENT = o.CLIENT ORDER BY k.CLIENT, k.rk LIMIT 1) "
                       "WHERE o.OPEN = 'OPEN' ORDER BY o.\"CLIENT:BINARY\", o.rk",
                       -1, &q, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t chars = 0;
        double sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            chars += static_cast<size_t>(sqlite3_column_int(q, 0) + sqlite3_column_int(q, 1));
            for (int c : {2, 6, 7, 8, 9, 10, 11}) chars += static_cast<size_t>(sqlite3_column_bytes(q, c));
            for (int c : {3, 4, 5, 12}) sum += sqlite3_column_double(q, c);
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
