// The client list on a large CLIENTS file: the list's own work for the first
// page, a locator search, PgDn and Ctrl-PgDn (reading the rows, building the
// page, drawing it and showing the screen on the headless terminal), beside
// the same rows read by a direct SQLite query.
//
// The data directory holds ORB_BENCH_CLIENTS clients (default 1,000,000),
// see bench/demo_dirs.hpp.
#include <benchmark/benchmark.h>

#include "direct_db.hpp"
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "demo_dirs.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "parties/clients.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/browse_list.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::many_clients(1000000); }

// A station on the directory with VIEW_CLI's screen open and its list on it,
// as run_list sets them up.
struct ClientList {
    ClientList()
        : st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock()),
          def(orb::client_list()),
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

ClientList& fixture() {
    static ClientList c;
    return c;
}

void BM_ClientList_FirstPage(benchmark::State& state) {
    ClientList& c = fixture();
    for (auto _ : state) {
        c.list.first_page();
        c.show();
    }
    if (c.list.count() != c.list.rows()) state.SkipWithError("the first page is not full");
}
BENCHMARK(BM_ClientList_FirstPage)->Unit(benchmark::kMicrosecond);

// The first letters of names typed into the locator, in turn.
const std::vector<std::string>& locator_prefixes() {
    static const std::vector<std::string> prefixes = {"A", "Be", "Cor", "Dun", "El", "Fra", "Gri", "Ho",
                                                      "Ir", "Jac", "Ke", "Lu", "Mar", "No", "Os", "Pe",
                                                      "Qu", "Ro", "Sta", "Th", "Un", "Vi", "We", "Zy"};
    return prefixes;
}

// Typing a name's first letters: the locator, the search, the page from there.
void BM_ClientList_LocatorSearch(benchmark::State& state) {
    ClientList& c = fixture();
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
BENCHMARK(BM_ClientList_LocatorSearch)->Unit(benchmark::kMicrosecond);

void BM_ClientList_PageDown(benchmark::State& state) {
    ClientList& c = fixture();
    c.list.first_page();
    for (auto _ : state) {
        c.list.page_down();
        c.show();
        if (c.list.count() < c.list.rows()) {   // the end of the file: start over, untimed
            state.PauseTiming();
            c.list.first_page();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ClientList_PageDown)->Unit(benchmark::kMicrosecond);

void BM_ClientList_LastPage(benchmark::State& state) {
    ClientList& c = fixture();
    for (auto _ : state) {
        c.list.last_page();
        c.show();
    }
    if (c.list.highlighted() != c.list.rows()) state.SkipWithError("the last row is not highlighted");
}
BENCHMARK(BM_ClientList_LastPage)->Unit(benchmark::kMicrosecond);

void BM_ClientList_Down(benchmark::State& state) {
    ClientList& c = fixture();
    c.list.first_page();
    c.list.set_highlighted(c.list.rows());
    for (auto _ : state) {
        if (!c.list.down()) c.list.first_page();
        c.show();
    }
}
BENCHMARK(BM_ClientList_Down)->Unit(benchmark::kMicrosecond);

// The drawing part of the above alone: the page drawn and the screen shown.
void BM_ClientList_DrawOnly(benchmark::State& state) {
    ClientList& c = fixture();
    c.list.first_page();
    for (auto _ : state) c.show();
}
BENCHMARK(BM_ClientList_DrawOnly)->Unit(benchmark::kMicrosecond);

// The floor: the same sixteen rows by one SQLite query on the same index.
void direct_rows(benchmark::State& state, const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                 const std::function<void(sqlite3_stmt*)>& row = {}, const std::function<void(int)>& done = {}) {
    orb::bench::direct_rows(state, bench_dir() / "CLIENTS.DAT", sql, bind, row, done);
}

void BM_Direct_FirstPage(benchmark::State& state) {
    direct_rows(state, "SELECT recno, \"CLIENT\", \"DAYPHONE\" FROM \"CLIENTS\" ORDER BY \"CLIENT\", rk LIMIT 16", {});
}
BENCHMARK(BM_Direct_FirstPage)->Unit(benchmark::kMicrosecond);

void BM_Direct_LocatorSearch(benchmark::State& state) {
    direct_rows(state,
                "SELECT recno, \"CLIENT\", \"DAYPHONE\" FROM \"CLIENTS\" WHERE \"CLIENT\" >= ?1 "
                "ORDER BY \"CLIENT\", rk LIMIT 16",
                [](sqlite3_stmt* q) { sqlite3_bind_text(q, 1, "Mar", -1, SQLITE_STATIC); });
}
BENCHMARK(BM_Direct_LocatorSearch)->Unit(benchmark::kMicrosecond);

void BM_Direct_LastPage(benchmark::State& state) {
    direct_rows(state,
                "SELECT recno, \"CLIENT\", \"DAYPHONE\" FROM \"CLIENTS\" ORDER BY \"CLIENT\" DESC, rk DESC LIMIT 16",
                {});
}
BENCHMARK(BM_Direct_LastPage)->Unit(benchmark::kMicrosecond);

// The locator's searches by one query each, the prefixes in the same turn.
void BM_Direct_LocatorPrefixes(benchmark::State& state) {
    const std::vector<std::string>& prefixes = locator_prefixes();
    size_t i = 0;
    direct_rows(state,
                "SELECT recno, \"CLIENT\", \"DAYPHONE\" FROM \"CLIENTS\" WHERE \"CLIENT\" >= ?1 "
                "ORDER BY \"CLIENT\", rk LIMIT 16",
                [&](sqlite3_stmt* q) { sqlite3_bind_text(q, 1, prefixes[i++ % prefixes.size()].c_str(), -1, SQLITE_STATIC); });
}
BENCHMARK(BM_Direct_LocatorPrefixes)->Unit(benchmark::kMicrosecond);

// PgDn by one query each: the sixteen rows after the last row of the page
// before, through the whole file as the list's PgDn goes. These rows are
// spread over the file, and most are on pages that SQLite's own cache of
// the connection has not read yet.
void BM_Direct_PageDown(benchmark::State& state) {
    std::string client;
    int64_t rk = std::numeric_limits<int64_t>::min();
    direct_rows(state,
                "SELECT recno, \"CLIENT\", \"DAYPHONE\", rk FROM \"CLIENTS\" WHERE (\"CLIENT\", rk) > (?1, ?2) "
                "ORDER BY \"CLIENT\", rk LIMIT 16",
                [&](sqlite3_stmt* q) {
                    sqlite3_bind_text(q, 1, client.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(q, 2, rk);
                },
                [&](sqlite3_stmt* q) {
                    client = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
                    rk = sqlite3_column_int64(q, 3);
                },
                [&](int rows) {
                    if (rows < 16) {   // the end of the file: from the start again
                        client.clear();
                        rk = std::numeric_limits<int64_t>::min();
                    }
                });
}
BENCHMARK(BM_Direct_PageDown)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
