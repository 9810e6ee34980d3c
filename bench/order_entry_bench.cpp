// The order screen on a large company: the time from a key to the redrawn
// order screen, for a quotation of 50 lines. Before every key the screen
// reads the client, every line of the order and each line's item, works out
// the totals and draws; a key in the line list also moves the list.
//
// The data directory is the large company of bench/demo_dirs.hpp
// (1,000,000 orders, about 5,000,000 lines, 100,000 items); the 50-line
// quotation (number 9,000,000) is added to it the first time.
//
// Measured per key on the headless terminal (the terminal's own drawing
// through a pty is measured in console_bench): "Down" moves inside the page
// or scrolls it by one line, "PgDn/PgUp" refills the page, "Stay" is a key
// that only beeps (the refresh alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo_dirs.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "orders/order_entry.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace {

constexpr int32_t kBenchOrder = 9000000;
constexpr int kLines = 50;

std::filesystem::path bench_dir() { return orb::bench::large_company(); }

// The quotation of 50 lines, for the first client and the first 50 items.
void ensure_bench_order(orb::Station& st) {
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = kBenchOrder;
    if (st.ORDERS.get(orb::ORDERS_KEYS::ORDER_KEY)) return;
    st.CLIENTS.set(orb::CLIENTS_KEYS::CLIENT_KEY);
    if (!st.CLIENTS.next()) throw std::runtime_error("no client");
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = kBenchOrder;
    st.ORD.TYPE = "QUOTATION";
    st.ORD.CLIENT = st.CLI.CLIENT.view();
    st.ORD.CLIENT_NO = st.CLI.CLIENT_NO;
    st.ORD.DATE = st.clock->today();
    st.ORD.PRICECLASS = 1;
    st.ORD.TAXPCT = 7.25;
    st.ORD.ORDERREF = "FIFTY LINES";
    if (!st.ORDERS.add()) throw std::runtime_error(st.error());
    st.INVNTORY.set(orb::INVNTORY_KEYS::BY_PARTNUM);
    for (int i = 0; i < kLines && st.INVNTORY.next(); ++i) {
        st.ITEM_ORD.clear();
        st.ITE.ORDER_NUM = kBenchOrder;
        st.ITE.PART_NUM = st.INV.PARTNUM.view();
        st.ITE.PRODDESC = st.INV.PRODDESC.view();
        st.ITE.QTY = 1 + i % 4;
        st.ITE.ORDERPRICE = st.INV.CLASS1;
        st.ITE.UNITCOST = st.INV.COST;
        if (!st.ITEM_ORD.add()) throw std::runtime_error(st.error());
    }
}

using Clock = std::chrono::steady_clock;

// Runs the order screen on the bench order and times KEYS, each repeated
// COUNT times: from the moment each key is handed to the program to the
// moment the program, having redrawn, asks for the next one.
void run_keys(benchmark::State& state, std::vector<int> keys) {
    auto term = std::make_unique<orb::HeadlessTerminal>();
    orb::HeadlessTerminal& t = *term;
    orb::Station st(bench_dir(), std::move(term), orb::system_clock());
    orb::G_OPENFILES(st);
    ensure_bench_order(st);

    constexpr int kCount = 200;
    for (auto _ : state) {
        std::vector<double> seconds;
        Clock::time_point handed{};
        auto stamp = [&] {
            const Clock::time_point now = Clock::now();
            if (handed != Clock::time_point{}) seconds.push_back(std::chrono::duration<double>(now - handed).count());
            handed = now;
        };
        t.type(std::to_string(kBenchOrder)).key(orb::K_ENTER);   // the quote number
        t.key(orb::K_ENTER);                                        // chosen in the quotation list
        for (int i = 0; i < kCount; ++i)
            for (int k : keys) t.then(stamp).key(k);
        t.then(stamp).key(orb::K_CTRL_ESC);
        st.ITE.ORDER_NUM = 0;
        orb::ORDER_ENTRY(st);
        double total = 0;
        for (double s : seconds) total += s;
        state.SetIterationTime(total / static_cast<double>(seconds.size()));
        state.counters["keys"] = static_cast<double>(seconds.size());
    }
}

void BM_OrderScreen_Down(benchmark::State& state) { run_keys(state, {orb::K_DOWN, orb::K_DOWN, orb::K_UP}); }
void BM_OrderScreen_PgDnPgUp(benchmark::State& state) { run_keys(state, {orb::K_PGDN, orb::K_PGUP}); }
void BM_OrderScreen_Stay(benchmark::State& state) { run_keys(state, {'x'}); }

BENCHMARK(BM_OrderScreen_Down)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderScreen_PgDnPgUp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderScreen_Stay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
