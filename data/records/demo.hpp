// A demonstration company of any size, for newcomers and for benchmarks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace orb {

struct DemoScale {
    int clients = 200;
    int vendors = 25;
    int items = 300;
    int orders = 1000;
    int lines_per_order = 5;      // average; each order has 1 .. 2*average-1 lines
    int purchase_orders = 60;
    int lines_per_purchase_order = 0;   // 0: each has 1 .. 6 lines; otherwise each exactly that many
    int unpaid_percent = 38;      // of the invoices, those not paid in full (open); 3 in 5 of them partly paid
    int salespeople = 6;
    int32_t today = 0;            // day number of "today" (0: the system date)
    uint64_t seed = 19890101;
};

// Fills DIR (created when missing) with a consistent company: the company
// record, salespeople, terms, payment methods, clients, vendors, items,
// quotations and invoices with their lines, purchase orders with lines, and
// payments that agree with each invoice's payments, balance and open flag.
// Refuses (std::runtime_error) a directory that already holds any data file,
// and one where another --demo is running.
//
// The company appears whole or not at all: it is built in a directory of its
// own inside DIR and moved in when complete. What a --demo that was killed
// left behind (the company being built, or a half-moved one) is removed by
// the next, before it begins.
void generate_demo(const std::filesystem::path& dir, const DemoScale& scale);

// Why DIR must not be opened as a company because of a demo: one being made
// there now, or one a killed --demo left unfinished (with what to do); ""
// when there is no such thing. The lock of a --demo killed after its company
// was complete is removed.
std::string unfinished_demo(const std::filesystem::path& dir);

}  // namespace orb
