// A data directory of its own and stations on it, driven by scripted keys:
// the one runner of a procedure on a script, and clients written straight to
// CLIENTS.DAT for a fixture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/station/station.hpp"
#include "keyed.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/term_headless.hpp"
#include "data_dir.hpp"
#include "tempdir.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"

namespace orb::testing {

// A station with a headless terminal and a clock fixed at 12/22/26.
struct TestStation {
    explicit TestStation(const std::filesystem::path& dir)
        : clock(std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22))) {
        auto t = std::make_unique<HeadlessTerminal>();
        term = t.get();
        st = std::make_unique<Station>(dir, std::move(t), clock);
    }
    Station& operator*() { return *st; }
    Station* operator->() { return st.get(); }

    std::shared_ptr<FixedClock> clock;
    HeadlessTerminal* term = nullptr;
    std::unique_ptr<Station> st;
};

// Runs BODY (a procedure, or the whole program) on the keys scripted on T. A
// test failure when the script ends before the body returns (what the screen
// showed is in the message), or when the body returns with keys left over
// (LEFT_OVER says so); true when neither happened.
inline bool run_script(HeadlessTerminal& t, const std::function<void()>& body,
                       std::string_view left_over = "the procedure returned before the script ended") {
    try {
        body();
    } catch (const ScriptEnded& e) {
        ADD_FAILURE() << e.what();
        return false;
    }
    EXPECT_EQ(t.keys_left(), 0u) << left_over;
    return t.keys_left() == 0;
}

// A client written straight to the file; its record number. The price class
// is 1 unless given (0 leaves it as a cleared record has it).
inline int64_t put_client(Station& st, int32_t no, const std::string& name, int64_t phone = 0,
                          const std::string& memo = "", double tax = 0, uint8_t price_class = 1) {
    return put_record(st.CLIENTS, [&](ClientsRec& c) {
        c.CLIENT_NO = no;
        c.CLIENT = name;
        c.DAYPHONE = Decimal<11, 0>::from_scaled(phone);
        if (price_class) c.PRICECLASS = price_class;
        c.TAXPCT = tax;
        c.COMMENTS = memo;
    });
}

// An item written straight to the file, described "ITEM <part>", taxable,
// its stock adjusted by sales and of size 1.0; MORE sets what else the test
// needs (or sets these otherwise). Its record number.
template <class More>
int64_t put_item(Station& st, const std::string& part, const std::string& group, double cost, double c1, double c2,
                 double c3, More&& more) {
    return put_record(st.INVNTORY, [&](InvntoryRec& r) {
        r.PARTNUM = part;
        r.GROUPNAME = group;
        r.PRODDESC = "ITEM " + part;
        r.COST = cost;
        r.CLASS1 = c1;
        r.CLASS2 = c2;
        r.CLASS3 = c3;
        r.TAXABLE = "YES";
        r.STOCK_ADJUST = "YES";
        r.PROD_SIZE.set_scaled(10);
        more(r);
    });
}

// The stored client with record number RN, read on station ST.
inline ClientsRec stored_client(Station& st, int64_t rn) { return stored_record(st.CLIENTS, rn); }

// S without the blanks at its ends.
inline std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace orb::testing
