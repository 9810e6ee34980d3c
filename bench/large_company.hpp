// The large company the program-level benchmarks run on: ORB_BENCH_ORDERS
// orders (default 1,000,000) with about five lines each, one client for every
// 20 orders and up to 100,000 items. Built once under ORB_BENCH_DIR (default
// /tmp/orb-bench-company-<orders>) and kept for later runs (about a minute to
// build at the default size).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/demo.hpp"

namespace orb::bench {

inline std::filesystem::path large_company() {
    static const std::filesystem::path dir = [] {
        int orders = 1000000;
        if (const char* e = std::getenv("ORB_BENCH_ORDERS")) orders = std::atoi(e);
        std::filesystem::path d = std::getenv("ORB_BENCH_DIR")
                                      ? std::filesystem::path(std::getenv("ORB_BENCH_DIR"))
                                      : std::filesystem::path("/tmp/orb-bench-company-" + std::to_string(orders));
        if (!std::filesystem::exists(d / "PAYMENTS.DAT")) {
            std::filesystem::remove_all(d);
            DemoScale s;
            s.orders = orders;
            s.clients = orders / 20 + 10;
            s.items = 100000 < orders ? 100000 : orders / 2 + 10;
            s.purchase_orders = orders / 100 + 5;
            generate_demo(d, s);
        }
        return d;
    }();
    return dir;
}

}  // namespace orb::bench
