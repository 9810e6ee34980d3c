// A station on its own data directory with every file open and the shipped
// help file, for running one screen at a time with scripted keys.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/open_files.hpp"
#include "runtime/keys.hpp"
#include "shell/orb.hpp"
#include "station_fixture.hpp"

namespace orb::testing {

struct ScreenTest : ::testing::Test {
    TempDir dir;
    TestStation st{dir.path()};
    HeadlessTerminal& t = *st.term;

    ScreenTest() {
        G_OPENFILES(*st);
        st->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    }

    // Runs a procedure on the script; fails when the script ends first or
    // the procedure returns with keys left over.
    void run(const std::function<void(Station&)>& proc) {
        try {
            proc(*st);
        } catch (const ScriptEnded& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(t.keys_left(), 0u) << "the procedure returned before the script ended";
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
        s.CLIENTS.clear();
        s.CLI.CLIENT_NO = number;
        s.CLI.CLIENT = name;
        s.CLI.TAXPCT = tax;
        EXPECT_TRUE(s.CLIENTS.add()) << s.error();
        return s.CLIENTS.recno();
    }
    int64_t add_client(int32_t number, const std::string& name, double tax = 0) {
        return add_client(*st, number, name, tax);
    }
    int64_t add_vendor(Station& s, int32_t number, const std::string& name) {
        s.VENDORS.clear();
        s.VEN.VENDOR_NUM = number;
        s.VEN.VENDOR = name;
        EXPECT_TRUE(s.VENDORS.add()) << s.error();
        return s.VENDORS.recno();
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
