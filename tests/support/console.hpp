// A console on a headless terminal, with today fixed at 12/22/26.
#pragma once
#include <memory>

#include "runtime/base/clock.hpp"
#include "runtime/console/console.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"

namespace orb::testing {

struct ConsoleFixture {
    ConsoleFixture() : clock(date_from_ymd(2026, 12, 22)) {
        auto t = std::make_unique<HeadlessTerminal>();
        term = t.get();
        con = std::make_unique<Console>(std::move(t), clock);
    }
    // The screen as the terminal last showed it (drawn first).
    HeadlessTerminal& shown() {
        con->refresh();
        return *term;
    }
    FixedClock clock;
    HeadlessTerminal* term;
    std::unique_ptr<Console> con;
};

}  // namespace orb::testing
