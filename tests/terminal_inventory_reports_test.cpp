// An inventory report through the real program in a real terminal: the
// items and vendors of make_inventory_golden.py put into INVNTORY.DAT and
// VENDORS.DAT with the sqlite3 tool, the items below minimum by vendor
// chosen from the reports menu, saved to a disk file, and the file compared
// with its golden file (tests/golden/below_min_vn.txt) dated today.
#include <gtest/gtest.h>

#include <string>

#include "support/golden.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/base/text.hpp"

namespace orb {
namespace {

using testing::read_file;
using testing::sql;

class TerminalInventoryReports : public testing::TerminalTest {};

// WANT with the date of its page headers ("12/22/26") made DAY's.
std::string dated(std::string want, int32_t day) {
    const std::string from = " DATE : 12/22/26 ", to = " DATE : " + format_date(day) + " ";
    for (size_t at = want.find(from); at != std::string::npos; at = want.find(from, at + to.size()))
        want.replace(at, from.size(), to);
    return want;
}

TEST_F(TerminalInventoryReports, TheItemsBelowMinimumByVendorAreSavedToDiskAsTheirLayout) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    sql(data / "VENDORS.DAT",
        "INSERT INTO VENDORS(rk, VENDOR_NUM, VENDOR, CONTACT, DAYPHONE, EXTENSION) VALUES"
        "(1, 1, 'ACME SUPPLY CO', 'JANE ROE', '5551234567', '201'),"
        "(2, 2, 'QUALITY PAINTS', 'AL GREEN', '8005550100', '')");
    sql(data / "INVNTORY.DAT",
        "INSERT INTO INVNTORY(rk, PARTNUM, GROUPNAME, PRODDESC, VENDOR, ON_HAND, ON_ORDER, MIN_QTY) VALUES"
        "(1, 'SAW-24', 'HAND TOOLS & ACCESSORIES', 'PANEL SAW 24 INCH', 'ACME SUPPLY CO', -2, 0, 5),"
        "(2, 'BOLT-10', 'FASTENERS', 'HEX BOLT 10MM ZINC PLATED GRADE 8.8', 'ACME SUPPLY CO', 500, 0, 1000),"
        "(3, 'NUT-10', 'FASTENERS', 'HEX NUT 10MM', 'ZENITH PARTS', 0, 100, 200),"
        "(4, 'WASHER-10', 'FASTENERS', 'FLAT WASHER 10MM', 'ACME SUPPLY CO', 150, 50, 200),"
        "(5, 'HAMMER-16OZ-FIBERGLASS', 'HAND TOOLS & ACCESSORIES', 'CLAW HAMMER 16 OZ', 'ZENITH PARTS', 3, 0, 2),"
        "(6, 'BRUSH-2', 'PAINT', 'PAINT BRUSH 2 INCH', 'QUALITY PAINTS', 10, 0, 4),"
        "(7, 'ROLLER-9', 'PAINT', 'PAINT ROLLER 9 INCH', 'ZENITH PARTS', 12, 0, 0),"
        "(8, 'TRAY-9', 'Paint', 'PAINT TRAY 9 INCH', 'QUALITY PAINTS', 1, 0, 1)");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Reports, the seventh entry
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Down", "Down", "Down", "Enter"});   // Inventory Reports
    ASSERT_TRUE(tm.wait_text(" INVENTORY REPORTS ")) << tm.last();
    const int32_t before = today(*system_clock());
    tm.keys({"Enter"});           // Below Minimun Report By Vendor: built, then where to
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();
    const int32_t after = today(*system_clock());

    ASSERT_TRUE(send_report_to_disk("BELOW.TXT"));

    const std::string saved = read_file(data / "BELOW.TXT");
    const std::string golden = testing::golden("below_min_vn.txt");
    const std::string want = dated(golden, after);
    if (before != after && saved != want) {   // built across midnight
        const std::string earlier = dated(golden, before);
        EXPECT_TRUE(saved == earlier) << testing::first_difference(saved, earlier);
    } else {
        EXPECT_TRUE(saved == want) << testing::first_difference(saved, want);
    }

    ASSERT_TRUE(back_out_of_reports(" INVENTORY REPORTS "));
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

}  // namespace
}  // namespace orb
