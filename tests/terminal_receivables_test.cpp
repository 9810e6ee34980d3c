// A payment posted through the real program in a real terminal: an invoice
// with a deposit put in with the sqlite3 tool, "Accounts Receivable" on the
// main menu, the invoice chosen and the rest of it paid; the invoice is then
// closed in ORDERS.DAT and its two payments are in PAYMENTS.DAT.
#include <gtest/gtest.h>

#include <string>

#include "runtime/base/dates.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::screen_line;
using testing::sql;

class TerminalReceivables : public testing::TerminalTest {};

TEST_F(TerminalReceivables, TheRestOfAnInvoicePaidClosesItInTheFiles) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    const std::string day = std::to_string(date_from_ymd(2026, 11, 30));
    sql(data / "ORDERS.DAT",
        "INSERT INTO ORDERS(recno, rk, ORDER_NUM, INVOICE_NUM, INV_ADJUSTED, TYPE, CLIENT, CLIENT_NO, DATE, "
        "TERMS, CCNUM, TOTAL, PAYMENTS, BALANCE, OPEN) VALUES(1, 1, 5, 1001, 'Y', 'INVOICE', 'Harbor Supply', 1, " +
            day + ", 'NET 30', '4000123412345678', 100, 20, 80, 'OPEN')");
    sql(data / "PAYMENTS.DAT",
        "INSERT INTO PAYMENTS(recno, rk, ORDER_NUM, INVOICE_NUM, CLIENT, DATE, REFERENCE, PAYMENT) "
        "VALUES(1, 1, 5, 1001, 'Harbor Supply', " + day + ", 'DEPOSIT', 20)");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Enter"});   // Accounts Receivable
    ASSERT_TRUE(tm.wait_text("Find Invoice :")) << tm.last();
    ASSERT_TRUE(tm.wait_text("Harbor Supply")) << tm.last();
    tm.keys({"Enter"});   // its payment screen
    ASSERT_TRUE(tm.wait_text("TOTAL PAYMENTS  :")) << tm.last();
    {
        const std::string screen = tm.last();
        EXPECT_NE(screen_line(screen, 22).find("$20.00"), std::string::npos) << screen;
        EXPECT_NE(screen_line(screen, 24).find("$80.00"), std::string::npos) << screen;
        EXPECT_NE(screen_line(screen, 5).find("5678"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("40001234"), std::string::npos) << "the card number masked:\n" << screen;
    }
    tm.keys({"IC"});   // a new payment
    ASSERT_TRUE(tm.wait_text("AMOUNT PAID")) << tm.last();
    tm.keys({"Enter"});   // today's date
    tm.literal("CHK 77");
    tm.keys({"Enter"});   // the rest proposed
    ASSERT_TRUE(tm.wait_text("80.00")) << tm.last();
    tm.keys({"Enter"});   // posted
    ASSERT_TRUE(tm.wait_gone("AMOUNT PAID")) << tm.last();
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return screen_line(s, 22).find("$100.00") != std::string::npos;
    })) << tm.last();
    tm.keys({"Escape"});   // nothing is open any more: the list closes too
    ASSERT_TRUE(tm.wait_gone("Find Invoice :")) << tm.last();
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    tm.keys({"C-q"});
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();

    EXPECT_EQ(sql(data / "ORDERS.DAT", "SELECT '[' || OPEN || ']', BALANCE, PAYMENTS, TOTAL FROM ORDERS"),
              "[]|0.0|100.0|100.0\n");
    EXPECT_EQ(sql(data / "PAYMENTS.DAT",
                  "SELECT ORDER_NUM, INVOICE_NUM, CLIENT, REFERENCE, PAYMENT FROM PAYMENTS ORDER BY recno"),
              "5|1001|Harbor Supply|DEPOSIT|20.0\n5|1001|Harbor Supply|CHK 77|80.0\n");
}

}  // namespace
}  // namespace orb
