// A billing statement through the real program in a real terminal: open
// invoices put into ORDERS.DAT with the sqlite3 tool, the statement of one
// client chosen from the reports menu, saved to a disk file, and the file
// compared with its golden file (tests/golden/client_stmnt.txt).
#include <gtest/gtest.h>

#include <string>

#include "support/golden.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"
#include "runtime/base/dates.hpp"

namespace orb {
namespace {

using testing::read_file;
using testing::sql;

class TerminalReceivablesReports : public testing::TerminalTest {};

std::string day(int y, int m, int d) { return std::to_string(date_from_ymd(y, m, d)); }

TEST_F(TerminalReceivablesReports, AClientsStatementIsSavedToDiskAsItsLayout) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    sql(data / "COMPANY.DAT", "DELETE FROM COMPANY");
    sql(data / "COMPANY.DAT",
        "INSERT INTO COMPANY(recno, rk, COMPANY, ADD1, ADD2, CITY, STATE, ZIP, PHONE) VALUES(1, 1, "
        "'NORTH STAR OFFICE SUPPLY', '400 Commerce Way', 'Suite 12', 'Springfield', 'IL', '62701', "
        "'(217) 555-0142')");
    sql(data / "CLIENTS.DAT",
        "INSERT INTO CLIENTS(rk, CLIENT_NO, CLIENT, ADD1, ADD2, CITY, STATE, ZIP, CREDITLIMIT) VALUES"
        "(1, 1, 'ACME TOOLS', '12 Main Street', 'Suite 400', 'Springfield', 'IL', '62701', 5000.00),"
        "(2, 2, 'BAKER & SONS', '88 Harbor Road', '', 'Portland', 'ME', '04101', 12500.50)");
    // ACME's three open invoices among a paid one, one not marked open and
    // another client's.
    sql(data / "ORDERS.DAT",
        "INSERT INTO ORDERS(rk, ORDER_NUM, INVOICE_NUM, CLIENT, TYPE, DATE, TERMS, TOTAL, PAYMENTS, BALANCE, OPEN) "
        "VALUES"
        "(1, 1, 1001, 'ACME TOOLS', 'INVOICE', " + day(2026, 3, 15) + ", 'NET 30', 1234.56, 234.56, 1000.00, 'OPEN'),"
        "(2, 2, 1002, 'BAKER & SONS', 'INVOICE', " + day(2026, 4, 1) + ", 'COD', 99.99, 0, 99.99, 'OPEN'),"
        "(3, 3, 1003, 'ACME TOOLS', 'INVOICE', " + day(2026, 5, 2) + ", 'NET 10', 12345.67, 0, 12345.67, 'OPEN'),"
        "(4, 5, 1005, 'ACME TOOLS', 'INVOICE', " + day(2026, 7, 4) + ", 'NET 30', 75.00, 75.00, 0, ''),"
        "(5, 6, 1006, 'ACME TOOLS', 'INVOICE', " + day(2026, 8, 1) + ", 'NET 30', 300.00, 0, 300.00, ''),"
        "(6, 10, 1010, 'ACME TOOLS', 'INVOICE', " + day(2026, 10, 31) + ", 'NET 30', 10.10, 10.20, -0.10, 'OPEN')");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Reports, the seventh entry
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Down", "Down", "Down", "Down", "Enter"});   // Accounts Receivable
    ASSERT_TRUE(tm.wait_text(" RECEIVABLES REPORTS ")) << tm.last();
    tm.keys({"Down", "Enter"});   // Monthly Statements - Select Client
    ASSERT_TRUE(tm.wait_text("Enter Client Name to Base Report On")) << tm.last();
    tm.literal("AC");
    tm.keys({"Enter"});           // the open invoices from there
    ASSERT_TRUE(tm.wait_text("FIND CLIENT :")) << tm.last();
    tm.keys({"Enter"});           // ACME TOOLS, the first of them
    ASSERT_TRUE(tm.wait_gone("FIND CLIENT :")) << tm.last();
    ASSERT_TRUE(tm.wait_text("[ENTER] to continue")) << tm.last();
    EXPECT_NE(tm.last().find("Client Name : ACME TOOLS"), std::string::npos) << tm.last();
    tm.keys({"Enter"});           // built, then where to
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();

    ASSERT_TRUE(send_report_to_disk("ACME.TXT"));

    const std::string saved = read_file(data / "ACME.TXT");
    const std::string want = testing::golden("client_stmnt.txt");
    EXPECT_TRUE(saved == want) << testing::first_difference(saved, want);

    ASSERT_TRUE(back_out_of_reports(" RECEIVABLES REPORTS "));
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

}  // namespace
}  // namespace orb
