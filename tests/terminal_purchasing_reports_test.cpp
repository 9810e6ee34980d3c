// A purchase order through the real program in a real terminal: put into
// PURC_ORD.DAT and ITEM_PO.DAT with the sqlite3 tool, chosen in LOOKUP_PO
// from the reports menu, saved to a disk file, and the file compared with
// its golden file (tests/golden/pur_ord_rpt_short.txt).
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

class TerminalPurchasingReports : public testing::TerminalTest {};

std::string day(int y, int m, int d) { return std::to_string(date_from_ymd(y, m, d)); }

TEST_F(TerminalPurchasingReports, APurchaseOrderIsSavedToDiskAsItsLayout) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    // Purchase order 5 with its two lines, beside another one with a line.
    sql(data / "PURC_ORD.DAT",
        "INSERT INTO PURC_ORD(rk, PO_NUM, DATE, ORDERREF, SHIPPING, TOTAL, OPEN) VALUES"
        "(1, 3, " + day(2026, 2, 10) + ", 'RECEIVED INTO STOCK', 0, 980.00, 'TRAN'),"
        "(2, 5, " + day(2026, 4, 1) + ", 'PO-5005', 15.00, 262.50, 'OPEN')");
    sql(data / "ITEM_PO.DAT",
        "INSERT INTO ITEM_PO(rk, PO_NUM, INV_STATUS, PART_NUM, DATE, QTY, PRODDESC, UNITCOST, ORDERPRICE) VALUES"
        "(1, 3, 'T', 'BOLT-10', " + day(2026, 2, 10) + ", 100, 'HEX BOLT 10MM', 6.25, 12.50),"
        "(2, 5, 'O', 'LAMP-40', " + day(2026, 4, 1) + ", 5, 'DESK LAMP 40W', 10.75, 21.50),"
        "(3, 5, 'B', 'BULB-40', " + day(2026, 4, 1) + ", 50, 'BULB 40W FROSTED', 0.675, 1.35)");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Reports, the seventh entry
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Enter"});   // Purchase Orders
    ASSERT_TRUE(tm.wait_text(" PURCHASING REPORTS ")) << tm.last();
    tm.keys({"Enter"});           // Print a Purchase Order
    ASSERT_TRUE(tm.wait_text("LOCATE:")) << tm.last();
    ASSERT_TRUE(tm.wait_text("RECEIVED INTO STOCK")) << tm.last();
    tm.literal("5");
    tm.keys({"Enter"});           // purchase order 5, found by the locator
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();

    ASSERT_TRUE(send_report_to_disk("PO5.TXT"));

    const std::string saved = read_file(data / "PO5.TXT");
    const std::string want = testing::golden("pur_ord_rpt_short.txt");
    EXPECT_TRUE(saved == want) << testing::first_difference(saved, want);

    ASSERT_TRUE(back_out_of_reports(" PURCHASING REPORTS "));
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

}  // namespace
}  // namespace orb
