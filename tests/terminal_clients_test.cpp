// A client added through the real program in a real terminal, then found in
// CLIENTS.DAT with the sqlite3 command-line tool, as a user could.
#include <gtest/gtest.h>

#include <regex>

#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::run_program;

class TerminalClients : public testing::TerminalTest {};

TEST_F(TerminalClients, AClientAddedOnTheScreenIsInClientsDat) {
    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Enter"});   // Client/Vendor Data
    ASSERT_TRUE(tm.wait_text("VIEW CLIENT  BY NAME")) << tm.last();
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("Find Client :")) << tm.last();

    tm.keys({"IC"});   // Ins: a new client, its number reserved
    ASSERT_TRUE(tm.wait_text("Record will be Added")) << tm.last();
    EXPECT_TRUE(std::regex_search(testing::screen_line(tm.last(), 4), std::regex("CLIENT NUMBER +1 "))) << tm.last();
    auto field = [&](const std::string& text) {
        if (!text.empty()) tm.literal(text);
        tm.keys({"Enter"});
    };
    field("");   // the number as reserved
    field("Harbor Supply");
    field("1 Dock Road");
    field("");
    field("Portsmouth");
    field("NH");
    field("03801");
    field("Pat Lee");
    field("6035550100");
    field("");
    field("");
    field("");
    tm.literal("2");   // price class
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return testing::screen_line(s, 10).find("(603) 555-0100") != std::string::npos;
    })) << tm.last();
    tm.keys({"C-Enter"});   // save
    ASSERT_TRUE(tm.wait_text("Find Client :")) << tm.last();
    ASSERT_TRUE(tm.wait_text("Harbor Supply")) << tm.last();
    EXPECT_NE(tm.last().find("(603) 555-0100"), std::string::npos) << tm.last();

    tm.keys({"Escape", "Escape"});   // the list: to the find field, then out
    ASSERT_TRUE(tm.wait_gone("Find Client :")) << tm.last();
    tm.keys({"Escape"});   // the client/vendor menu
    ASSERT_TRUE(tm.wait_gone("VIEW CLIENT  BY NAME")) << tm.last();
    tm.keys({"C-q"});      // ends the program from the main menu
    EXPECT_EQ(testing::recorded_status(ended), 0) << "the program's exit status; the screen: " << tm.last();

    int status = -1;
    const std::string rows =
        run_program({"sqlite3", "-readonly", (data / "CLIENTS.DAT").string(),
                     "SELECT CLIENT_NO, CLIENT, ADD1, ADD2, CITY, STATE, ZIP, ORDEREDBY, DAYPHONE, PRICECLASS "
                     "FROM CLIENTS"},
                    &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rows, "1|Harbor Supply|1 Dock Road||Portsmouth|NH|03801|Pat Lee|6035550100|2\n");
}

}  // namespace
}  // namespace orb
