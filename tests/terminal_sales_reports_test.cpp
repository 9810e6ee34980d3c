// A sales report through the real program in a real terminal: quotations
// and invoices put into ORDERS.DAT and clients into CLIENTS.DAT with the
// sqlite3 tool, the date range typed into the selection window reached from
// the reports menu, the report saved to a disk file, and the file compared
// with its golden file (tests/golden/quote_all.txt).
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

class TerminalSalesReports : public testing::TerminalTest {};

std::string day(int y, int m, int d) { return std::to_string(date_from_ymd(y, m, d)); }

TEST_F(TerminalSalesReports, TheQuotationTotalsAreSavedToDiskAsTheirLayout) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    // The clients of make_sales_golden.py; ZENITH LABS is not on file.
    sql(data / "CLIENTS.DAT",
        "INSERT INTO CLIENTS(rk, CLIENT_NO, CLIENT, DAYPHONE) VALUES"
        "(1, 1, 'ACME SUPPLY CO', '5551234567'), (2, 2, 'BAKER & SONS', '3125550100'),"
        "(3, 3, 'CARLTON HOTEL', '0'), (4, 4, 'DELTA FOODS', '2125550199')");
    // Its quotations, and invoices of the same days that the report leaves out.
    sql(data / "ORDERS.DAT",
        "INSERT INTO ORDERS(rk, ORDER_NUM, TYPE, DATE, CLIENT, SALESPERSON, ORDERREF, SUBTOTAL, COST) VALUES"
        "(1, 1, 'QUOTATION', " + day(2026, 2, 15) + ", 'ACME SUPPLY CO', 'ALICE MORGAN', 'OLD QUOTE', 111.00, 50.00),"
        "(2, 2, 'QUOTATION', " + day(2026, 3, 2) + ", 'ACME SUPPLY CO', 'ALICE MORGAN', 'SUMMER PRICES', 4567.89, 3000.00),"
        "(3, 3, 'QUOTATION', " + day(2026, 3, 20) + ", 'ZENITH LABS', 'BOB CHEN', 'A CLIENT NOT ON FILE', 150.00, 90.00),"
        "(4, 4, 'QUOTATION', " + day(2026, 3, 31) + ", 'BAKER & SONS', 'ALICE MORGAN', 'ONE CENT', 0.01, 0),"
        "(5, 5, 'QUOTATION', " + day(2026, 4, 2) + ", 'CARLTON HOTEL', 'BOB CHEN', 'NEXT MONTH', 222.00, 111.00),"
        "(6, 6, 'INVOICE', " + day(2026, 3, 2) + ", 'ACME SUPPLY CO', 'ALICE MORGAN', 'AN INVOICE', 10.00, 5.00),"
        "(7, 7, 'INVOICE', " + day(2026, 3, 31) + ", 'DELTA FOODS', 'BOB CHEN', 'ANOTHER INVOICE', 20.00, 5.00)");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Reports, the seventh entry
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Enter"});   // Sales Reports
    ASSERT_TRUE(tm.wait_text(" SALES REPORTS ")) << tm.last();
    tm.keys({"Down", "Down", "Down", "Enter"});   // Total Quotations For All Salespeople
    ASSERT_TRUE(tm.wait_text("Enter Date Range to Base Report On")) << tm.last();
    ASSERT_TRUE(tm.wait_text("01/01/80")) << tm.last();
    tm.literal("03/01/26");
    tm.keys({"Enter"});
    tm.literal("03/31/26");
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("03/31/26")) << tm.last();
    tm.keys({"Enter"});   // [ENTER] to Begin Printing
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();

    ASSERT_TRUE(send_report_to_disk("QUOTES.TXT"));

    const std::string saved = read_file(data / "QUOTES.TXT");
    const std::string want = testing::golden("quote_all.txt");
    EXPECT_TRUE(saved == want) << testing::first_difference(saved, want);

    ASSERT_TRUE(back_out_of_reports(" SALES REPORTS "));
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

}  // namespace
}  // namespace orb
