// The inventory reports, compared byte for byte with the files of
// tests/golden (written by make_inventory_golden.py from the report
// layouts), the values they work out, and the menu that reaches them.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/golden.hpp"
#include "support/screens.hpp"
#include "output/reports/inventory_reports.hpp"
#include "output/reports/report_menu.hpp"
#include "output/routing/report_build.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/vendors.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/base/money.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// An item as make_inventory_golden.py has it.
struct Item {
    const char* part;
    const char* group;
    const char* desc;
    double cost, retail, c1, c2, c3;
    const char* vendor;
    double on_hand, on_order, min_qty;
    std::vector<std::string> comments;   // four lines of 27
};

// A routed report's bytes, for every routed report.
struct InventoryRouted : ScreenTest {
    std::vector<std::string> routed;
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
    InventoryRouted() { st->GLO.REPORTFILE = "RP35555.TMP"; }

    void item(const Item& i) {
        put_record(st->INVNTORY, [&](InvntoryRec& r) {
            r.PARTNUM = i.part;
            r.GROUPNAME = i.group;
            r.PRODDESC = i.desc;
            r.COST = i.cost;
            r.MFGRETAIL = i.retail;
            r.CLASS1 = i.c1;
            r.CLASS2 = i.c2;
            r.CLASS3 = i.c3;
            r.VENDOR = i.vendor;
            r.ON_HAND = i.on_hand;
            r.ON_ORDER = i.on_order;
            r.MIN_QTY = i.min_qty;
            r.STOCK_ADJUST = "YES";
            r.TAXABLE = "YES";
            r.NOTES1 = "NEVER PRINTED";
            std::string memo;
            for (const std::string& l : i.comments) memo += (l + std::string(27, ' ')).substr(0, 27);
            r.COMMENTS = memo;
        });
    }
    void vendor(int32_t no, const char* name, const char* contact, int64_t phone, const char* ext) {
        put_record(st->VENDORS, [&](VendorsRec& v) {
            v.VENDOR_NUM = no;
            v.VENDOR = name;
            v.CONTACT = contact;
            v.DAYPHONE = Decimal<11, 0>::from_scaled(phone);
            v.EXTENSION = ext;
        });
    }
    void expect_report(const std::string& golden_name) {
        ASSERT_EQ(routed.size(), 1u);
        const std::string want = golden(golden_name);
        EXPECT_TRUE(routed[0] == want) << golden_name << ": " << first_difference(routed[0], want);
    }
};

// The fixture of make_inventory_golden.py: eight items in three groups (one
// item of PAINT spelled "Paint"), none of PAINT below minimum; vendors
// ACME SUPPLY CO and QUALITY PAINTS on file, ZENITH PARTS missing; WASHER-10
// exactly at its minimum, NUT-10 with nothing and SAW-24 with -2 on hand;
// HAMMER-16OZ-FIBERGLASS with comment lines 2 and 3 blank and 4 filled.
struct InventoryReports : InventoryRouted {
    InventoryReports() {
        vendor(1, "ACME SUPPLY CO", "JANE ROE", 5551234567, "201");
        vendor(2, "QUALITY PAINTS", "AL GREEN", 8005550100, "");
        const Item items[] = {
            {"SAW-24", "HAND TOOLS & ACCESSORIES", "PANEL SAW 24 INCH", 12.50, 1234.56, 29.99, 27.50, 25.00,
             "ACME SUPPLY CO", -2, 0, 5, {"Hardened teeth", "", "", ""}},
            {"BOLT-10", "FASTENERS", "HEX BOLT 10MM ZINC PLATED GRADE 8.8", 0.12, 0.35, 0.30, 0.27, 0.25,
             "ACME SUPPLY CO", 500, 0, 1000, {"Zinc plated steel", "", "", ""}},
            {"NUT-10", "FASTENERS", "HEX NUT 10MM", 0.05, 0.15, 0.12, 0.11, 0.10, "ZENITH PARTS", 0, 100, 200,
             {"", "", "", ""}},
            {"WASHER-10", "FASTENERS", "FLAT WASHER 10MM", 0.04, 0.10, 0.08, 0.07, 0.06, "ACME SUPPLY CO", 150, 50,
             200, {"", "", "", ""}},
            {"HAMMER-16OZ-FIBERGLASS", "HAND TOOLS & ACCESSORIES", "CLAW HAMMER 16 OZ", 1.005, 24.95, 19.95, 18.50,
             17.25, "ZENITH PARTS", 3, 0, 2, {"Fiberglass handle", "", "", "Lifetime warranty"}},
            {"BRUSH-2", "PAINT", "PAINT BRUSH 2 INCH", 2.333, 6.99, 5.49, 4.99, 4.49, "QUALITY PAINTS", 10, 0, 4,
             {"Natural bristle", "For oil and latex paints", "", ""}},
            {"ROLLER-9", "PAINT", "PAINT ROLLER 9 INCH", 3.10, 8.99, 7.49, 6.99, 6.49, "ZENITH PARTS", 12, 0, 0,
             {"", "", "", ""}},
            {"TRAY-9", "Paint", "PAINT TRAY 9 INCH", 0.125, 3.49, 2.99, 2.79, 2.59, "QUALITY PAINTS", 1, 0, 1,
             {"Plastic", "Fits the 9 inch roller", "Stacks for storage", "Sold in packs of ten"}},
        };
        for (const Item& i : items) item(i);
        st->INVNTORY.clear();
        st->VENDORS.clear();
    }
};

struct GoldenCase {
    void (*proc)(Station&);
    const char* file;
};

const GoldenCase kGolden[] = {
    {BELOW_MIN_VN, "below_min_vn.txt"}, {BELOW_MIN, "below_min.txt"},       {PRINT_INVNTY, "print_invnty.txt"},
    {PRINT_CLASS1, "print_class1.txt"}, {PRINT_CLASS2, "print_class2.txt"}, {PRINT_CLASS3, "print_class3.txt"},
    {CLASS1_QTY, "class1_qty.txt"},     {CLASS2_QTY, "class2_qty.txt"},     {CLASS3_QTY, "class3_qty.txt"},
    {INVN_VALUE, "invn_value.txt"},     {COUNT_SHEET1, "count_sheet1.txt"}, {COUNT_SHEET2, "count_sheet2.txt"},
    {CATALOG, "catalog.txt"},
};

TEST_F(InventoryReports, EachReportIsItsLayoutByteForByte) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.file);
        routed.clear();
        run(c.proc);
        expect_report(c.file);
        EXPECT_EQ(st->GLO.PAGES, 1);
        EXPECT_EQ(st->GLO.REPORTFILE, "RP35555.TMP");
    }
}

// What the goldens show, said once more where a fault would hide in a
// long file.
TEST_F(InventoryReports, TheItemsEachReportIsAboutAndTheirGroups) {
    run(BELOW_MIN);
    run(BELOW_MIN_VN);
    run(INVN_VALUE);
    run(CATALOG);
    ASSERT_EQ(routed.size(), 4u);
    const std::string& by_group = routed[0];
    EXPECT_NE(by_group.find("BOLT-10"), std::string::npos);
    EXPECT_NE(by_group.find("SAW-24"), std::string::npos);
    EXPECT_EQ(by_group.find("WASHER-10"), std::string::npos) << "at its minimum exactly";
    EXPECT_EQ(by_group.find("GROUP : PAINT"), std::string::npos) << "a group with nothing below minimum";
    const std::string& by_vendor = routed[1];
    EXPECT_EQ(by_vendor.find("QUALITY PAINTS"), std::string::npos) << "a vendor with nothing below minimum";
    EXPECT_NE(by_vendor.find("  VENDOR : ZENITH PARTS\r\n\r\n\r\n"), std::string::npos)
        << "a vendor missing from VENDORS: no contact, no phone";
    const std::string& value = routed[2];
    EXPECT_EQ(value.find("NUT-10"), std::string::npos) << "nothing on hand";
    EXPECT_EQ(value.find("SAW-24"), std::string::npos) << "less than nothing on hand";
    // 3 x 1.005 is 3.015, 1 x 0.125 is 0.125: 3.02 and 0.13 printed, and
    // the total is theirs, not the rounded sum of the exact values.
    EXPECT_NE(value.find("       3.02\r\n"), std::string::npos);
    EXPECT_NE(value.find("       0.13\r\n"), std::string::npos);
    EXPECT_NE(value.find(" TOTAL VALUE OF INVENTORY :" + std::string(37, ' ') + "         129.68\r\n"),
              std::string::npos)
        << value;
    const std::string& catalog = routed[3];
    EXPECT_NE(catalog.find("Fiberglass handle\r\n\r\n\r\n" + std::string(23, ' ') + "Lifetime warranty\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(catalog.find("GROUP : Paint"), std::string::npos) << "Paint is PAINT, as the key has it";
}

// A report over three pages: 40 items in group A, so that group B's
// heading would be the last lines of page 1 with its first item over the
// page, and 60 in group B, whose items run on over pages 2 and 3 without a
// heading of their own.
struct InventoryLong : InventoryRouted {
    InventoryLong() {
        for (const char* g : {"A", "B"})
            for (int k = 1; k <= (*g == 'A' ? 40 : 60); ++k) {
                char part[24], desc[48];
                std::snprintf(part, sizeof part, "%s-%02d", g, k);
                std::snprintf(desc, sizeof desc, "ITEM %d OF GROUP %s", k, g);
                const double price = k + k / 100.0;
                item({part, (std::string("GROUP ") + g).c_str(), desc, 1.00, price, price, 0, 0, "", 1, 0, 0,
                      {"", "", "", ""}});
            }
    }
};

TEST_F(InventoryLong, AGroupHeadingGoesOverThePageWithItsFirstItem) {
    run(PRINT_CLASS1);
    expect_report("print_class1_long.txt");
    EXPECT_EQ(st->GLO.PAGES, 3);
}

// Today's date is read again after every printed item: a clock a day on
// at every reading shows on each page the day it was when the page began.
struct EachReadingADayOn : Clock {
    int32_t day;
    explicit EachReadingADayOn(int32_t d) : day(d) {}
    int32_t today() override { return day++; }
    int64_t now_ms() override { return 0; }
    void sleep_ms(int64_t) override {}
};

TEST_F(InventoryLong, TodaysDateIsReadAfterEachPrintedItem) {
    const int32_t first = date_from_ymd(2027, 1, 1);
    st->clock = std::make_shared<EachReadingADayOn>(first);
    run(PRINT_CLASS1);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    // Read at the start (page 1), then after each of the 40 items of page
    // 1 (page 2) and the 46 of page 2 (page 3).
    for (auto [page, day] : {std::pair{1, first}, {2, first + 40}, {3, first + 86}})
        EXPECT_NE(r.find(" DATE : " + format_date(day) + std::string(51, ' ') + "PAGE # : " + std::to_string(page)),
                  std::string::npos)
            << "page " << page << "\n" << r;
}

// ---------------------------------------------------------------- the values

TEST(InventoryValues, BelowMinimumAndTheQuantityToOrder) {
    struct Case {
        double on_hand, on_order, min_qty;
        bool below;
        double to_order;
    } const cases[] = {
        {150, 50, 200, false, 0},       // on hand and on order make the minimum exactly
        {149, 50, 200, true, 1},
        {0, 100, 200, true, 100},       // nothing on hand
        {-2, 0, 5, true, 7},            // less than nothing on hand
        {0.3, 0.2, 0.5, false, 0},      // 0.5 - 0.2 in reals is not 0.3, in hundredths it is
        {0.29, 0.2, 0.5, true, 0.01},
        {10, 0, 4, false, -6},          // more than enough: never printed as an order
        {0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.on_hand) + " on hand, " + std::to_string(c.on_order) + " on order, minimum " +
                     std::to_string(c.min_qty));
        InvntoryRec i{};
        i.ON_HAND = c.on_hand;
        i.ON_ORDER = c.on_order;
        i.MIN_QTY = c.min_qty;
        EXPECT_EQ(below_minimum(i), c.below);
        EXPECT_DOUBLE_EQ(quantity_to_order(i), c.to_order);
    }
}

TEST(InventoryValues, TheStockValueIsExactToTheCent) {
    struct Case {
        double on_hand, cost;
        int64_t cents;
    } const cases[] = {
        {3, 1.005, 302},          // 3.015: a real product would be 3.01499...
        {1, 0.125, 13},
        {0.5, 0.01, 1},           // half a cent, away from zero
        {100000, 12.34, 123400000},
        {7, 0, 0},
        {-2, 12.50, -2500},       // never printed (nothing on hand), but signed
        {-1, 0.125, -13},
        {2.5, 3.3333, 833},       // 8.33325
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.on_hand) + " at " + std::to_string(c.cost));
        EXPECT_EQ(stock_value_cents(c.on_hand, c.cost), c.cents);
    }
}

// Three values of half a cent each print as 0.01 and add up to the 0.03
// printed, where the sum of the exact values would print 0.02.
TEST_F(InventoryRouted, TheTotalValueIsTheSumOfTheCentsPrinted) {
    for (const char* part : {"P1", "P2", "P3"})
        item({part, "G", "HALF A CENT", 0.005, 0, 0, 0, 0, "", 1, 0, 0, {"", "", "", ""}});
    run(INVN_VALUE);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    EXPECT_NE(r.find("HALF A CENT                       1        0.01          0.01\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find(" TOTAL VALUE OF INVENTORY :" + std::string(37, ' ') + "           0.03\r\n"), std::string::npos)
        << r;
}

TEST_F(InventoryRouted, WithoutItemsEachReportIsItsHeadingsAloneAndTheTotalZero) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.file);
        routed.clear();
        run(c.proc);
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(st->GLO.PAGES, 1);
        EXPECT_EQ(routed[0].find("GROUP :"), std::string::npos);
        EXPECT_EQ(routed[0].find("VENDOR :"), std::string::npos);
    }
    routed.clear();
    run(INVN_VALUE);
    EXPECT_NE(routed[0].find(" TOTAL VALUE OF INVENTORY :" + std::string(37, ' ') + "           0.00\r\n"),
              std::string::npos)
        << routed[0];
}

TEST_F(InventoryReports, EscWhileBuildingCancelsWithoutRouting) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.file);
        t.key(K_ESC);
        run(c.proc);
        EXPECT_TRUE(routed.empty());
        EXPECT_EQ(st->GLO.REPORTFILE, "RP35555.TMP");
    }
}

// ---------------------------------------------------------------- the menu

const char* const kMenuItems[] = {
    "Below Minimun Report By Vendor",   "Below Minimum Report By Group",    "Price List - All Classes",
    "Price List - Price Class 1",       "Price List - Price Class 2",       "Price List - Price Class 3",
    "Price List - Price Class 1 w/QTY", "Price List - Price Class 2 w/QTY", "Price List - Price Class 3 w/QTY",
    "Total Cost of Inventory By Group", "Item Count Sheets By Part Number", "Item Count Sheets By Group Name",
    "Item Catalog Listing w/Comments",
};

TEST_F(InventoryReports, EachMenuItemReachesItsReport) {
    for (size_t n = 0; n < std::size(kGolden); ++n) {
        SCOPED_TRACE(kGolden[n].file);
        routed.clear();
        t.keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER});   // Inventory Reports
        for (size_t i = 0; i < n; ++i) t.key(K_DOWN);
        t.key(K_ENTER);
        t.then([&] { EXPECT_TRUE(t.shows(" INVENTORY REPORTS ")) << t.screen_text(); })
            .key(K_ESC)
            .then([&] { EXPECT_TRUE(t.shows(" REPORTS ")); })
            .key(K_ESC);
        run(REPORT_MENU);
        expect_report(kGolden[n].file);
    }
}

TEST_F(InventoryReports, TheMenuShowsItsItemsInOrderAndItsHelp) {
    t.then([&] {
         int row = 0;
         for (const char* item : kMenuItems) {
             const int r = t.find(item).first;
             EXPECT_GT(r, row) << item;
             row = r;
         }
     })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Inventory reports")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_CTRL_ENTER)   // takes the window's values; nothing runs
        .then([&] { EXPECT_TRUE(routed.empty()); })
        .key(K_ESC);
    run(INV_RPT_MNU);
    EXPECT_TRUE(routed.empty());
}

}  // namespace
}  // namespace orb
