// The data directories the program-level benchmarks run on, built once with
// the demo generator and kept for later runs (ORB_BENCH_DIR names another
// place for the one a benchmark uses).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/records/demo.hpp"

namespace orb::bench {

// /tmp/orb-bench-NAME (or ORB_BENCH_DIR), filled with a company of SCALE the
// first time.
inline std::filesystem::path demo_dir(const std::string& name, const DemoScale& scale) {
    std::filesystem::path d = std::getenv("ORB_BENCH_DIR") ? std::filesystem::path(std::getenv("ORB_BENCH_DIR"))
                                                           : std::filesystem::path("/tmp/orb-bench-" + name);
    if (!std::filesystem::exists(d / "PAYMENTS.DAT")) {
        std::filesystem::remove_all(d);
        generate_demo(d, scale);
    }
    return d;
}

// A whole number from the environment variable NAME, else FALLBACK.
inline int env_int(const char* name, int fallback) {
    const char* e = std::getenv(name);
    return e ? std::atoi(e) : fallback;
}

// The large company: ORB_BENCH_ORDERS orders (default 1,000,000) with about
// five lines each, one client for every 20 orders and up to 100,000 items
// (about a minute to build at the default size).
inline std::filesystem::path large_company() {
    static const std::filesystem::path dir = [] {
        const int orders = env_int("ORB_BENCH_ORDERS", 1000000);
        DemoScale s;
        s.orders = orders;
        s.clients = orders / 20 + 10;
        s.items = 100000 < orders ? 100000 : orders / 2 + 10;
        s.purchase_orders = orders / 100 + 5;
        return demo_dir("company-" + std::to_string(orders), s);
    }();
    return dir;
}

// The large company with fewer invoices left open, for the receivables
// reports: ORB_BENCH_ORDERS orders (default 1,000,000), three in four of
// them invoices, of which 13 in 100 are not paid in full: about 100,000
// open invoices at the default size, 50,000 clients.
inline std::filesystem::path receivables_company() {
    static const std::filesystem::path dir = [] {
        const int orders = env_int("ORB_BENCH_ORDERS", 1000000);
        DemoScale s;
        s.orders = orders;
        s.clients = orders / 20 + 10;
        s.items = 100000 < orders ? 100000 : orders / 2 + 10;
        s.purchase_orders = orders / 100 + 5;
        s.unpaid_percent = 13;
        return demo_dir("ar-statements-" + std::to_string(orders), s);
    }();
    return dir;
}

// The purchasing company: 100,000 items and ORB_BENCH_POS purchase orders
// (default 10,000) of 20 lines each, with a small order book.
inline std::filesystem::path purchasing_company() {
    static const std::filesystem::path dir = [] {
        const int pos = env_int("ORB_BENCH_POS", 10000);
        DemoScale s;
        s.items = 100000;
        s.purchase_orders = pos;
        s.lines_per_purchase_order = 20;
        s.orders = 2000;
        s.clients = 200;
        return demo_dir("purchasing-" + std::to_string(pos), s);
    }();
    return dir;
}

// Many clients and little else: ORB_BENCH_CLIENTS clients (default DEFAULT).
inline std::filesystem::path many_clients(int fallback) {
    static const std::filesystem::path dir = [fallback] {
        const int clients = env_int("ORB_BENCH_CLIENTS", fallback);
        DemoScale s;
        s.clients = clients;
        s.vendors = 20;
        s.items = 200;
        s.orders = 200;
        s.purchase_orders = 10;
        return demo_dir("clients-" + std::to_string(clients), s);
    }();
    return dir;
}

}  // namespace orb::bench
