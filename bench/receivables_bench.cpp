// The open-invoice list (AR_OPEN) on a large ORDERS file: the list's own
// work for the first page, a locator search and PgDn (reading the rows,
// building the page, drawing it and showing the screen on the headless
// terminal), beside the same rows read by a direct SQLite query on the same
// index.
//
// The data directory is the large company of bench/demo_dirs.hpp:
// ORB_BENCH_ORDERS orders (default 1,000,000), of which the demo generator
// leaves some 28 % open (285,000 at the default size).
#include <benchmark/benchmark.h>

#include "direct_db.hpp"
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/station/station.hpp"
#include "demo_dirs.hpp"
#include "receivables/open_invoices.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/open_files.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::large_company(); }

// A station on the directory with AR_OPEN's screen open and its list on it,
// as run_list sets them up.
struct OpenInvoices {
    OpenInvoices()
        : st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock()),
          def(orb::open_invoice_list()),
          screen(st.con, def.window, def.help),
          list(st, def) {
        orb::G_OPENFILES(st);
        for (const orb::TextAt& t : def.texts) screen.text(t.row, t.col, t.text);
        screen.hidden();
        screen.keys(def.locator.row, def.locator.col, def.locator.width, list.locator_var());
        int lf = screen.list(def.area.row, def.area.col, def.area.rows, def.area.cols, list.highlight_var());
        list.attach(screen, lf);
        screen.open();
    }
    void show() {
        list.draw();
        st.con.refresh();
    }
    orb::Station st;
    const orb::ListDef& def;
    orb::Screen screen;
    orb::BrowseList list;
};

OpenInvoices& fixture() {
    static OpenInvoices c;
    return c;
}

constexpr int kRows = 18;

void BM_OpenInvoices_FirstPage(benchmark::State& state) {
    OpenInvoices& c = fixture();
    for (auto _ : state) {
        c.list.first_page();
        c.show();
    }
    if (c.list.count() != kRows) state.SkipWithError("the first page is not full");
}
BENCHMARK(BM_OpenInvoices_FirstPage)->Unit(benchmark::kMicrosecond);

// The first letters of client names typed into the locator, in turn (the
// demo's names are capitalised words; the open-invoice key compares exactly).
const std::vector<std::string>& locator_prefixes() {
    static const std::vector<std::string> prefixes = {"A", "Be", "Cor", "Dun", "El", "Fra", "Gri", "Ho",
                                                      "Ir", "Jac", "Ke", "Lu", "Mar", "No", "Os", "Pe",
                                                      "Qu", "Ro", "Sta", "Th", "Un", "Vi", "We", "Zy"};
    return prefixes;
}

void BM_OpenInvoices_LocatorSearch(benchmark::State& state) {
    OpenInvoices& c = fixture();
    const std::vector<std::string>& prefixes = locator_prefixes();
    size_t i = 0;
    for (auto _ : state) {
        c.list.clear_locator();
        for (char ch : prefixes[i++ % prefixes.size()]) c.list.locator_key(ch);
        c.list.search();
        c.show();
    }
    if (c.list.count() == 0) state.SkipWithError("the search found nothing");
}
BENCHMARK(BM_OpenInvoices_LocatorSearch)->Unit(benchmark::kMicrosecond);

void BM_OpenInvoices_PageDown(benchmark::State& state) {
    OpenInvoices& c = fixture();
    c.list.first_page();
    for (auto _ : state) {
        c.list.page_down();
        c.show();
        if (c.list.count() < kRows) {   // the end of the open invoices: start over, untimed
            state.PauseTiming();
            c.list.first_page();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OpenInvoices_PageDown)->Unit(benchmark::kMicrosecond);

// The drawing part of the above alone: the page drawn and the screen shown.
void BM_OpenInvoices_DrawOnly(benchmark::State& state) {
    OpenInvoices& c = fixture();
    c.list.first_page();
    for (auto _ : state) c.show();
}
BENCHMARK(BM_OpenInvoices_DrawOnly)->Unit(benchmark::kMicrosecond);

// The floor: the same eighteen rows by one SQLite query on ORD:OPEN_KEY.
void direct_rows(benchmark::State& state, const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                 const std::function<void(sqlite3_stmt*)>& row = {}, const std::function<void(int)>& done = {}) {
    orb::bench::direct_rows(state, bench_dir() / "ORDERS.DAT", sql, bind, row, done);
}

#define OPEN_ROWS "SELECT recno, \"CLIENT\", \"DATE\", \"TOTAL\", \"TERMS\", \"BALANCE\", rk FROM \"ORDERS\" "
#define BY_OPEN_KEY " ORDER BY \"CLIENT:BINARY\", rk LIMIT 18"

void BM_Direct_FirstPage(benchmark::State& state) {
    direct_rows(state, OPEN_ROWS "WHERE \"OPEN\" = 'OPEN'" BY_OPEN_KEY, {});
}
BENCHMARK(BM_Direct_FirstPage)->Unit(benchmark::kMicrosecond);

void BM_Direct_LocatorSearch(benchmark::State& state) {
    const std::vector<std::string>& prefixes = locator_prefixes();
    size_t i = 0;
    direct_rows(state, OPEN_ROWS "WHERE \"OPEN\" = 'OPEN' AND \"CLIENT:BINARY\" >= ?1" BY_OPEN_KEY,
                [&](sqlite3_stmt* q) {
                    sqlite3_bind_text(q, 1, prefixes[i++ % prefixes.size()].c_str(), -1, SQLITE_STATIC);
                });
}
BENCHMARK(BM_Direct_LocatorSearch)->Unit(benchmark::kMicrosecond);

// PgDn by one query each: the eighteen rows after the last row of the page
// before, through all the open invoices as the list's PgDn goes.
void BM_Direct_PageDown(benchmark::State& state) {
    std::string client;
    int64_t rk = std::numeric_limits<int64_t>::min();
    direct_rows(state,
                OPEN_ROWS "WHERE \"OPEN\" = 'OPEN' AND (\"CLIENT:BINARY\", rk) > (?1, ?2)" BY_OPEN_KEY,
                [&](sqlite3_stmt* q) {
                    sqlite3_bind_text(q, 1, client.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(q, 2, rk);
                },
                [&](sqlite3_stmt* q) {
                    client = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
                    rk = sqlite3_column_int64(q, 6);
                },
                [&](int rows) {
                    if (rows < kRows) {   // the end of the open invoices: from the start again
                        client.clear();
                        rk = std::numeric_limits<int64_t>::min();
                    }
                });
}
BENCHMARK(BM_Direct_PageDown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
