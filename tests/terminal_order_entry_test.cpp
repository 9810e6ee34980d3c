// A whole quotation taken through the real program in a real terminal: a new
// quotation for a client, two lines picked from the inventory, the money on
// the order screen, and the order's totals found in ORDERS.DAT with the
// sqlite3 command-line tool.
#include <gtest/gtest.h>

#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::run_program;
using testing::screen_line;
using testing::sql;

class TerminalOrderEntry : public testing::TerminalTest {};

TEST_F(TerminalOrderEntry, AQuotationTakenOnTheScreenIsStoredWithItsTotals) {
    // A first run creates the files; a client and two items are then put in
    // with sqlite3, as a user could.
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    sql(data / "CLIENTS.DAT",
        "INSERT INTO CLIENTS(rk, CLIENT_NO, CLIENT, ORDEREDBY, ADD1, CITY, STATE, ZIP, PRICECLASS, TAXPCT) "
        "VALUES(1, 1, 'Harbor Supply', 'Pat Lee', '1 Dock Road', 'Portsmouth', 'NH', '03801', 2, 7.25)");
    sql(data / "INVNTORY.DAT",
        "INSERT INTO INVNTORY(rk, PARTNUM, GROUPNAME, PRODDESC, COST, CLASS1, CLASS2, CLASS3, STOCK_ADJUST, "
        "TAXABLE, ON_HAND, PROD_SIZE) VALUES"
        "(1, 'A100', 'TOOLS', 'CLAW HAMMER', 30, 55, 50, 45, 'YES', 'YES', 10, '1.0'),"
        "(2, 'B200', 'BOOKS', 'TIDE TABLES', 4, 12, 10, 9, 'NO', 'NO', 0, '1.0')");
    sql(data / "COMPANY.DAT", "UPDATE COMPANY SET FIN3 = '0.0500000000', TIMEFIN3 = '24MO'");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Enter"});   // Order Entry, the first entry
    ASSERT_TRUE(tm.wait_text("ORDER ENTRY SCREEN")) << tm.last();
    tm.keys({"Enter"});   // the quote number: the quotation list
    ASSERT_TRUE(tm.wait_text("Find Quote :")) << tm.last();

    tm.keys({"IC"});      // a new quotation: number 1 reserved, its header form
    ASSERT_TRUE(tm.wait_text("New Order Form")) << tm.last();
    tm.keys({"Enter"});   // today's date
    tm.literal("Harb");
    tm.keys({"Enter"});   // the client list, at the nearest name
    ASSERT_TRUE(tm.wait_text("Harbor Supply")) << tm.last();
    tm.keys({"Enter"});   // chosen
    ASSERT_TRUE(tm.wait_text("New Order Form")) << tm.last();
    tm.literal("PHONE ORDER");
    tm.keys({"Enter", "Enter", "Enter"});   // reference, then the client's class 2 and tax 7.25
    ASSERT_TRUE(tm.wait_gone("New Order Form")) << tm.last();
    ASSERT_TRUE(tm.wait_text("PHONE ORDER")) << tm.last();   // the new quotation in the list
    tm.keys({"Enter"});   // chosen: back on the order screen, whose first line opens at once

    auto line = [&](const char* part, const char* qty) {
        ASSERT_TRUE(tm.wait_text("PART NUMBER")) << tm.last();
        tm.literal(part);
        tm.keys({"Enter"});   // the inventory pick list, at the part number
        ASSERT_TRUE(tm.wait_text("To Select Item")) << tm.last();
        tm.keys({"Enter"});
        ASSERT_TRUE(tm.wait_gone("To Select Item")) << tm.last();
        tm.literal(qty);
        tm.keys({"Enter", "Enter"});   // the quantity, and the class price as offered
        ASSERT_TRUE(tm.wait_gone("PART NUMBER")) << tm.last();
    };
    line("A100", "3");   // 3 x 50.00, taxed
    tm.keys({"IC"});
    line("B200", "2");   // 2 x 10.00, not taxed

    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return screen_line(s, 24).find("$180.88") != std::string::npos;
    })) << tm.last();
    const std::string screen = tm.last();
    EXPECT_NE(screen_line(screen, 20).find("$170.00"), std::string::npos) << screen;   // sub-total
    EXPECT_NE(screen_line(screen, 21).find("$10.88"), std::string::npos) << screen;    // 7.25 % of 150.00
    EXPECT_NE(screen_line(screen, 22).find("$9.04"), std::string::npos) << screen;     // 180.875 x 0.05
    EXPECT_NE(screen_line(screen, 10).find("CLAW HAMMER"), std::string::npos) << screen;
    EXPECT_NE(screen_line(screen, 11).find("$20.00"), std::string::npos) << screen;

    tm.keys({"Escape"});   // from the lines: the order's totals are stored
    ASSERT_TRUE(tm.wait_for([](const std::string& s) { return s.find("CLAW HAMMER") != std::string::npos; }));
    tm.keys({"Escape"});   // from the quote number: back to the menu
    ASSERT_TRUE(tm.wait_gone("ORDER ENTRY SCREEN")) << tm.last();
    tm.keys({"C-q"});
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();

    EXPECT_EQ(sql(data / "ORDERS.DAT",
                  "SELECT ORDER_NUM, TYPE, CLIENT, CLIENT_NO, ORDERREF, PRICECLASS, TAXPCT, SUBTOTAL, TAXABLE, "
                  "TAX, TOTAL, COST FROM ORDERS"),
              "1|QUOTATION|Harbor Supply|1|PHONE ORDER|2|7.25|170.0|150.0|10.88|180.88|98.0\n");
    EXPECT_EQ(sql(data / "ITEM_ORD.DAT", "SELECT ORDER_NUM, PART_NUM, QTY, ORDERPRICE, UNITCOST FROM ITEM_ORD"),
              "1|A100|3|50.0|30.0\n1|B200|2|10.0|4.0\n");
}

}  // namespace
}  // namespace orb
