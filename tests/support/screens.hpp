// A station on its own data directory with every file open and the shipped
// help file, for running one screen at a time with scripted keys.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shell/engines/open_files.hpp"
#include "runtime/console/keys.hpp"
#include "shell/main/main_scr.hpp"
#include "station.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb::testing {

struct ScreenTest : ::testing::Test {
    DataDir dir;
    TestStation st{dir.path()};
    HeadlessTerminal& t = *st.term;

    ScreenTest() {
        G_OPENFILES(*st);
        st->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    }

    // Runs a procedure on the script (see run_script).
    void run(const std::function<void(Station&)>& proc) {
        run_script(t, [&] { proc(*st); });
    }

    // The opening screen of the next station to start on this directory:
    // CHECK looks at it before Enter continues.
    void at_next_start(const std::function<void(TestStation&)>& check) {
        TestStation next(dir.path());
        next.term->then([&] { check(next); }).key(K_ENTER);
        try {
            MAIN_SCR(*next);
        } catch (const ScriptEnded& e) {
            ADD_FAILURE() << e.what();
        }
    }

    // A client as the keyed layer stores it (no screen involved).
    int64_t add_client(Station& s, int32_t number, const std::string& name, double tax = 0) {
        return put_client(s, number, name, 0, "", tax, 0);
    }
    int64_t add_client(int32_t number, const std::string& name, double tax = 0) {
        return add_client(*st, number, name, tax);
    }
    int64_t add_vendor(Station& s, int32_t number, const std::string& name) {
        return put_record(s.VENDORS, [&](VendorsRec& v) {
            v.VENDOR_NUM = number;
            v.VENDOR = name;
        });
    }
    int64_t add_vendor(int32_t number, const std::string& name) { return add_vendor(*st, number, name); }

    // The text of a screen row between two columns, blanks at the end removed.
    std::string at(int row, int col, int len) const {
        std::string s = t.text(row, col, len);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

}  // namespace orb::testing
