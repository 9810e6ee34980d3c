// The real program in a real terminal on a data directory kept on the test
// server: a client added on the screen is a row of the server's table; a
// station killed with a new client's number reserved leaves nothing behind
// once the next one starts; the next run lists the client and changes it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "support/pg_server.hpp"
#include "support/process.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

class TerminalServer : public testing::TerminalTest {
protected:
    TerminalServer() : testing::TerminalTest(false) {}
    void SetUp() override {
        testing::TerminalTest::SetUp();
        if (IsSkipped()) return;
        if (const std::string why = testing::pg_unavailable(); !why.empty()) GTEST_SKIP() << why;
        if (!testing::have_program("psql", "--version")) GTEST_SKIP() << "psql is not installed";
        db = std::make_unique<testing::ServerDatabase>();
        ASSERT_TRUE(db->ok()) << db->error();
        db->settings_into(data);
    }
    // One query through psql, as a shop's administrator would run it: the
    // rows, a line each, columns separated by '|'.
    std::string psql(const std::string& query) {
        int status = -1;
        const std::string out = testing::run_program({"psql", db->conninfo(), "-At", "-c", query}, &status);
        EXPECT_EQ(status, 0) << query << "\n" << out;
        return out;
    }
    // From the main menu: the client list open.
    ::testing::AssertionResult open_client_list() {
        tm.keys({"Down", "Enter"});   // Client/Vendor Data
        if (!tm.wait_text("VIEW CLIENT  BY NAME")) return ::testing::AssertionFailure() << tm.last();
        tm.keys({"Enter"});
        if (!tm.wait_text("Find Client :")) return ::testing::AssertionFailure() << tm.last();
        return ::testing::AssertionSuccess();
    }
    std::unique_ptr<testing::ServerDatabase> db;
};

TEST_F(TerminalServer, AClientAddedOnTheScreenIsARowOnTheServerAndAKilledStationLeavesNothing) {
    ASSERT_TRUE(start_at_main_menu());   // the first station makes the twelve tables
    ASSERT_TRUE(open_client_list());
    tm.keys({"IC"});   // Ins: a new client, its number reserved
    ASSERT_TRUE(tm.wait_text("Record will be Added")) << tm.last();
    tm.keys({"Enter"});                  // the number as reserved
    tm.literal("Harbor Supply");
    for (int i = 0; i < 11; ++i) tm.keys({"Enter"});   // the name, then addresses and phones left blank
    tm.literal("2");                     // price class
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return testing::screen_line(s, 13).find("PRICE CLASS  :   2") != std::string::npos;
    })) << tm.last();
    tm.keys({"C-Enter"});                // save
    ASSERT_TRUE(tm.wait_text("Harbor Supply")) << tm.last();
    EXPECT_EQ(psql("SELECT \"CLIENT_NO\", \"CLIENT\", \"PRICECLASS\" FROM orb.\"CLIENTS\""), "1|Harbor Supply|2\n");

    // A second new client's number reserved, then the station killed with
    // its form open: the next station's start removes the dead station's
    // blank client, and the number comes back.
    tm.keys({"IC"});
    ASSERT_TRUE(tm.wait_text("Record will be Added")) << tm.last();
    EXPECT_EQ(psql("SELECT count(*) FROM orb.\"CLIENTS\""), "2\n") << "the reservation is a row";
    const std::string shell = tm.format("#{pane_pid}");
    testing::run_program({"pkill", "-KILL", "-P", shell});
    EXPECT_EQ(testing::recorded_status(ended), 128 + SIGKILL) << tm.last();

    testing::Tmux next(tmp.path());
    const std::filesystem::path ended2 = tmp.path() / "second.status";
    ASSERT_TRUE(testing::start_at_main_menu(next, data, ended2));
    next.keys({"Down", "Enter"});
    ASSERT_TRUE(next.wait_text("VIEW CLIENT  BY NAME")) << next.last();
    next.keys({"Enter"});
    ASSERT_TRUE(next.wait_text("Harbor Supply")) << next.last();   // listed from the server
    EXPECT_EQ(psql("SELECT count(*) FROM orb.\"CLIENTS\""), "1\n") << "the dead station's blank client left";
    next.keys({"IC"});
    ASSERT_TRUE(next.wait_text("Record will be Added")) << next.last();
    EXPECT_TRUE(std::regex_search(testing::screen_line(next.last(), 4), std::regex("CLIENT NUMBER +2 "))) << next.last();
    next.keys({"C-q"});                  // the new client abandoned
    ASSERT_TRUE(next.wait_text("Find Client :")) << next.last();
    ASSERT_TRUE(next.wait_gone("Record will be Added")) << next.last();
    next.keys({"Enter"});                // change the one client
    ASSERT_TRUE(next.wait_text("Record will be Changed")) << next.last();
    next.keys({"Enter"});                // the number stays
    next.literal("Harbor Supply Co");
    next.keys({"Enter", "C-Enter"});
    ASSERT_TRUE(next.wait_text("Harbor Supply Co")) << next.last();
    EXPECT_EQ(next.last().find("WAITING FOR ANOTHER STATION"), std::string::npos) << next.last();
    EXPECT_EQ(psql("SELECT \"CLIENT\" FROM orb.\"CLIENTS\""), "Harbor Supply Co\n");
    next.keys({"Escape", "Escape"});
    ASSERT_TRUE(next.wait_gone("Find Client :")) << next.last();
    next.keys({"Escape"});
    ASSERT_TRUE(next.wait_gone("VIEW CLIENT  BY NAME")) << next.last();
    next.keys({"C-q"});
    EXPECT_EQ(testing::recorded_status(ended2), 0) << next.last();
}

}  // namespace
}  // namespace orb
