// The purchasing reports, compared byte for byte with the files of
// tests/golden (written by make_purchasing_golden.py from the report
// layouts), LOOKUP_PO, and the menus that reach them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.hpp"
#include "support/screens.hpp"
#include "output/reports/purchasing_reports.hpp"
#include "output/reports/report_menu.hpp"
#include "output/routing/report_build.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "runtime/base/money.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// A routed report's bytes, for every routed report.
struct PurchasingRouted : ScreenTest {
    std::vector<std::string> routed;
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
    PurchasingRouted() { st->GLO.REPORTFILE = "RP35555.TMP"; }

    void po(int32_t no, int32_t date, const char* ref, int64_t shipping, int64_t total, const char* open) {
        put_record(st->PURC_ORD, [&](PurcOrdRec& p) {
            p.PO_NUM = no;
            p.DATE = date;
            p.ORDERREF = ref;
            p.SHIPPING = amount_of(shipping);
            p.TOTAL = amount_of(total);
            p.OPEN = open;
        });
    }
    void po_line(int32_t no, const char* status, const std::string& part, int32_t date, int32_t qty,
                 const std::string& desc, double price) {
        put_record(st->ITEM_PO, [&](ItemPoRec& l) {
            l.PO_NUM = no;
            l.INV_STATUS = status;
            l.PART_NUM = part;
            l.DATE = date;
            l.QTY = qty;
            l.PRODDESC = desc;
            l.UNITCOST = price / 2;
            l.ORDERPRICE = price;
        });
    }
    void expect_report(const std::string& golden_name) {
        ASSERT_EQ(routed.size(), 1u);
        const std::string want = golden(golden_name);
        EXPECT_TRUE(routed[0] == want) << golden_name << ": " << first_difference(routed[0], want);
    }
};

// The fixture of make_purchasing_golden.py: five purchase orders, of which
// 1 has 55 lines of every status (added from the last to the first), 2 has
// none, 3 was transferred into stock but still has back-ordered lines, 4
// has no reference and a back-ordered line of quantity 0 and 5 has two
// lines. Money is in cents.
struct PurchasingReports : PurchasingRouted {
    PurchasingReports() {
        po(1, date_from_ymd(2026, 3, 2), "SPRING RESTOCK - MAIN WAREHOUSE", 4550, 1234567, "OPEN");
        po(2, date_from_ymd(2026, 1, 15), "BLANKET ORDER", 1200, 1200, "OPEN");
        po(3, date_from_ymd(2026, 2, 10), "RECEIVED INTO STOCK", 0, 98000, "TRAN");
        po(4, date_from_ymd(2026, 2, 20), "", 725, 100000001, "OPEN");
        po(5, date_from_ymd(2026, 4, 1), "PO-5005", 1500, 26250, "OPEN");
        for (int k = 55; k >= 1; --k) {
            char part[16];
            std::snprintf(part, sizeof part, "P-%03d", k);
            po_line(1, std::string(1, "BOT"[k % 3]).c_str(), k == 7 ? "P-007-LONG-PARTNUMB" : part,
                    date_from_ymd(2026, 3, 2), 3 * k, "WIDGET MODEL " + std::to_string(k) + " WITH A LONG DESCRIPTION",
                    amount_of(k == 11 ? 123450 : 1000 + 37 * k));
        }
        po_line(3, "T", "BOLT-10", date_from_ymd(2026, 2, 10), 100, "HEX BOLT 10MM", 12.50);
        po_line(3, "B", "NUT-10", date_from_ymd(2026, 2, 10), 200, "HEX NUT 10MM", 0.75);
        po_line(3, "B", "AXLE-2", date_from_ymd(2026, 2, 11), 1, "REAR AXLE ASSEMBLY", 450.00);
        po_line(4, "B", "ZINC-PLATE", date_from_ymd(2026, 2, 20), 0, "ZINC PLATE 4X8", 9999.99);
        po_line(4, "O", "COPPER", date_from_ymd(2026, 2, 20), 12, "COPPER SHEET", 50.00);
        po_line(5, "O", "LAMP-40", date_from_ymd(2026, 4, 1), 5, "DESK LAMP 40W", 21.50);
        po_line(5, "B", "BULB-40", date_from_ymd(2026, 4, 1), 50, "BULB 40W FROSTED", 1.35);
        st->PURC_ORD.clear();
        st->ITEM_PO.clear();
    }
};

// LOOKUP_PO opens on purchase order 1; the locator goes to the typed number.
std::vector<int> choose_po(int downs) {
    std::vector<int> k(static_cast<size_t>(downs), K_DOWN);
    k.push_back(K_ENTER);
    return k;
}

struct GoldenCase {
    const char* name;
    void (*proc)(Station&);
    std::vector<int> keys;   // what the user types before the report is built
    const char* file;
    int pages;
};

const GoldenCase kGolden[] = {
    {"a purchase order of two pages", PUR_ORD_RPT, choose_po(0), "pur_ord_rpt_long.txt", 2},
    {"a purchase order without lines", PUR_ORD_RPT, {'2', K_ENTER}, "pur_ord_rpt_empty.txt", 1},
    {"a purchase order of two lines", PUR_ORD_RPT, choose_po(4), "pur_ord_rpt_short.txt", 1},
    {"the open purchase orders", PUR_OPEN_RPT, {}, "pur_open_rpt.txt", 1},
    {"the back-ordered lines", PUR_BACK_RPT, {}, "pur_back_rpt.txt", 1},
};

TEST_F(PurchasingReports, EachReportIsItsLayoutByteForByte) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        routed.clear();
        for (int k : c.keys) t.key(k);
        run(c.proc);
        expect_report(c.file);
        EXPECT_EQ(st->GLO.PAGES, c.pages);
        EXPECT_EQ(st->GLO.REPORTFILE, "RP35555.TMP");
        EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    }
}

// A purchase order deleted (by another station) after it was chosen: the
// lines as they are, the shipping and total as nothing.
TEST_F(PurchasingReports, APurchaseOrderThatCannotBeReadAgainPrintsZeros) {
    st->PURC_ORD.clear();
    st->PUR.PO_NUM = 5;
    ASSERT_TRUE(st->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY));
    const PurcOrdRec chosen = st->PUR;
    ASSERT_TRUE(st->PURC_ORD.del()) << st->error();
    st->PUR = chosen;   // as the list left it
    run(print_purchase_order);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    EXPECT_NE(r.find("P.O. NUMBER:      5" + std::string(40, ' ') + "DATE:04/01/26\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("BULB-40            B          50 BULB 40W FROSTED                   1.35\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find(std::string(51, ' ') + "SHIPPING:        0.00\r\n" + std::string(60, ' ') + "============\r\n" +
                     std::string(68, ' ') + "0.00\r\n"),
              std::string::npos)
        << r;
    EXPECT_EQ(r.find("262.50"), std::string::npos);
    EXPECT_EQ(r.find("15.00"), std::string::npos);
}

// The shipping and total are those on file when the lines are done, not
// those the list showed (changed since by another station).
TEST_F(PurchasingReports, TheShippingAndTotalAreReadAgainAfterTheLines) {
    st->PURC_ORD.clear();
    st->PUR.PO_NUM = 2;
    ASSERT_TRUE(st->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY));
    const PurcOrdRec chosen = st->PUR;
    st->PUR.SHIPPING = 33.33;
    st->PUR.TOTAL = 4444.44;
    ASSERT_TRUE(st->PURC_ORD.put()) << st->error();
    st->PUR = chosen;   // as the list left it
    run(print_purchase_order);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("SHIPPING:       33.33\r\n"), std::string::npos) << routed[0];
    EXPECT_NE(routed[0].find("    4,444.44\r\n"), std::string::npos) << routed[0];
}

TEST_F(PurchasingReports, EscInTheListRoutesNothing) {
    st->GLO.REQUEST = Request::Change;   // as the caller had it
    t.keys({K_DOWN, K_ESC, K_ESC});      // the locator, then out
    run(PUR_ORD_RPT);
    EXPECT_TRUE(routed.empty());
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "RP35555.TMP"));

    t.key(K_CTRL_ESC);
    run(PUR_ORD_RPT);
    EXPECT_TRUE(routed.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "RP35555.TMP"));
}

// No purchase order at all: the list is empty and leaving it prints nothing;
// the two summaries have no line and totals of 0.00.
TEST_F(PurchasingRouted, WithoutPurchaseOrdersNothingIsChosenAndTheSummariesAreEmpty) {
    t.then([&] {
         EXPECT_TRUE(t.shows("LOCATE:"));
         EXPECT_EQ(t.text(5, 2, 78), std::string(78, ' '));
     })
        .keys({K_ENTER, K_ESC, K_ESC});
    run(PUR_ORD_RPT);
    EXPECT_TRUE(routed.empty());
    run(PUR_OPEN_RPT);
    run(PUR_BACK_RPT);
    ASSERT_EQ(routed.size(), 2u);
    const std::string open_head =
        "\r\r\n PO NUM DATE     ORDERREF                         SHIPPING        TOTAL\r\n\r\n\r\n" +
        std::string(57, ' ') + "==============\r\n" + std::string(67, ' ') + "0.00\r\n\r\r\n";
    EXPECT_EQ(routed[0].substr(0, open_head.size()), open_head);
    const std::string back_head =
        "\r\r\n PO NUM  DATE           QTY  DESCRIPTION                   ORDERPRICE\r\n\r\n" +
        std::string(55, ' ') + "==============\r\n" + std::string(65, ' ') + "0.00\r\n\r\r\n";
    EXPECT_EQ(routed[1].substr(0, back_head.size()), back_head);
}

// The back-ordered lines are those whose status is "B" exactly, wherever
// their purchase order's lines stand in the key: beside statuses that sort
// before and after it, in a small "b", in purchase orders without a header
// and of numbers 0 and below, and after a purchase order with no line "B".
TEST_F(PurchasingRouted, TheBackOrderedLinesAreThoseOfStatusBAmongAnyOthers) {
    const int32_t d = date_from_ymd(2026, 6, 1);
    const struct {
        int32_t po;
        const char* status;
        const char* part;
    } lines[] = {
        {9, "B", "Z9"}, {7, "C", "C7"}, {7, "B", "B7-2"}, {7, "A", "A7"}, {7, "b", "SMALL7"}, {7, "B", "B7-1"},
        {7, "", "BLANK7"}, {8, "O", "O8"}, {8, "T", "T8"}, {0, "B", "ZERO"}, {-3, "B", "NEG"}, {12, "T", "T12"},
        {12, "B", "B12"}, {2147483647, "B", "LAST"},
    };
    for (const auto& l : lines) po_line(l.po, l.status, l.part, d, 1, std::string("LINE ") + l.part, 1.00);
    run(PUR_BACK_RPT);
    ASSERT_EQ(routed.size(), 1u);
    std::vector<std::string> listed;
    for (size_t at = routed[0].find("LINE "); at != std::string::npos; at = routed[0].find("LINE ", at + 1))
        listed.push_back(routed[0].substr(at + 5, routed[0].find(' ', at + 5) - at - 5));
    EXPECT_EQ(listed, (std::vector<std::string>{"NEG", "ZERO", "B7-1", "B7-2", "Z9", "B12", "LAST"}));
    EXPECT_NE(routed[0].find("\r\n" + std::string(65, ' ') + "7.00\r\n"), std::string::npos) << routed[0];
    EXPECT_NE(routed[0].find("#######  06/01/26         1  LINE LAST"), std::string::npos) << routed[0];
}

// More lines than one read transaction lasts: every back-ordered line once,
// in order, across the renewals.
TEST_F(PurchasingRouted, ManyBackOrderedLinesComeOnceEachInOrder) {
    const int32_t d = date_from_ymd(2026, 7, 1);
    for (int32_t n = 100; n >= 1; --n)
        for (int k = 0; k < 24; ++k) {
            char part[16];
            std::snprintf(part, sizeof part, "Q%02d", k);
            po_line(n, k % 2 ? "O" : "B", part, d, n, "MANY " + std::to_string(n) + "/" + part, 1.25);
        }
    run(PUR_BACK_RPT);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    std::vector<std::string> listed, want;
    for (size_t at = r.find("MANY "); at != std::string::npos; at = r.find("MANY ", at + 1))
        listed.push_back(r.substr(at + 5, r.find(' ', at + 5) - at - 5));
    for (int32_t n = 1; n <= 100; ++n)
        for (int k = 0; k < 24; k += 2) want.push_back(std::to_string(n) + "/Q" + (k < 10 ? "0" : "") + std::to_string(k));
    EXPECT_EQ(listed, want);
    EXPECT_EQ(st->GLO.PAGES, 23);
    EXPECT_NE(r.find("\r\n" + std::string(61, ' ') + "1,500.00\r\n"), std::string::npos);
}

TEST_F(PurchasingReports, EscWhileBuildingCancelsWithoutRouting) {
    for (auto proc : {PUR_OPEN_RPT, PUR_BACK_RPT}) {
        t.key(K_ESC);
        run(proc);
        EXPECT_TRUE(routed.empty());
        EXPECT_EQ(st->GLO.REPORTFILE, "RP35555.TMP");
    }
    t.keys({'1', K_ENTER, K_ESC});   // chosen, then Esc while its lines print
    run(PUR_ORD_RPT);
    EXPECT_TRUE(routed.empty());
}

// ---------------------------------------------------------------- LOOKUP_PO

TEST_F(PurchasingReports, TheListShowsThePurchaseOrdersByNumberInItsColumns) {
    t.then([&] {
         EXPECT_EQ(t.find("PURCHASE ORDERS"), std::make_pair(2, 33));
         EXPECT_EQ(t.find("LOCATE:"), std::make_pair(3, 32));
         EXPECT_EQ(t.text(5, 4, 7), "      1");
         EXPECT_EQ(t.text(5, 14, 28), "SPRING RESTOCK - MAIN WAREHO");
         EXPECT_EQ(t.text(5, 45, 8), "03/02/26");
         EXPECT_EQ(t.text(5, 56, 14), "    $12,345.67");
         EXPECT_EQ(t.text(5, 71, 4), "OPEN");
         EXPECT_EQ(t.text(7, 4, 7), "      3");
         EXPECT_EQ(t.text(7, 71, 4), "TRAN");
         EXPECT_EQ(t.text(8, 56, 14), " $1,000,000.01");
         EXPECT_EQ(t.text(9, 4, 7), "      5");
         EXPECT_EQ(t.text(10, 4, 7), "       ");   // nothing more
     })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Help: Choosing a purchase order")) << t.screen_text(); })
        .key(K_ESC)
        .keys({'4'})
        .then([&] { EXPECT_EQ(t.text(3, 41, 1), "4"); })
        .key(K_ENTER);
    st->GLO.REQUEST = Request::Choose;
    run(LOOKUP_PO);
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    EXPECT_EQ(st->PUR.PO_NUM, 4);
    EXPECT_EQ(cents(st->PUR.TOTAL), 100000001);
    EXPECT_TRUE(st->PUR.OPEN == "OPEN");
}

TEST_F(PurchasingReports, TheLocatorGoesToTheNextNumberWhenTheTypedOneIsMissing) {
    ASSERT_TRUE([&] {
        st->PUR.PO_NUM = 3;
        return st->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY) && st->PURC_ORD.del();
    }());
    t.keys({'3', K_ENTER});
    run(PUR_ORD_RPT);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("P.O. NUMBER:      4"), std::string::npos) << routed[0];
    EXPECT_NE(routed[0].find("ZINC-PLATE         B           0 ZINC PLATE 4X8                 9,999.99\r\n"),
              std::string::npos)
        << routed[0];
}

// ---------------------------------------------------------------- money

// The sums are of whole cents: three prices of 0.015 print as 0.02 each and
// add up to the 0.06 printed, where a sum of the reals (0.045) would print
// 0.05; the quantities play no part in the back-order total.
struct PurchasingHalfCents : PurchasingRouted {
    PurchasingHalfCents() {
        for (int32_t n = 1; n <= 3; ++n) {
            put_record(st->PURC_ORD, [&](PurcOrdRec& p) {
                p.PO_NUM = n;
                p.DATE = date_from_ymd(2026, 5, n);
                p.TOTAL = 0.015;
                p.OPEN = "OPEN";
            });
            po_line(n, "B", "HALF", date_from_ymd(2026, 5, n), 1000 * n, "HALF A CENT", 0.015);
        }
    }
};

TEST_F(PurchasingHalfCents, TheTotalsAreTheSumsOfTheCentsPrinted) {
    run(PUR_OPEN_RPT);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find(" 05/03/26" + std::string(38, ' ') + "0.00         0.02\r\n"), std::string::npos)
        << routed[0];
    EXPECT_NE(routed[0].find("\r\n" + std::string(67, ' ') + "0.06\r\n"), std::string::npos) << routed[0];
    routed.clear();
    run(PUR_BACK_RPT);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("      1000  HALF A CENT" + std::string(25, ' ') + "0.02\r\n"), std::string::npos)
        << routed[0];
    EXPECT_NE(routed[0].find("\r\n" + std::string(65, ' ') + "0.06\r\n"), std::string::npos) << routed[0];
}

// ---------------------------------------------------------------- the menus

struct MenuCase {
    int downs;                // on the purchasing menu
    std::vector<int> before;  // what the report asks first
    const char* file;
};
const MenuCase kMenuCases[] = {
    {0, choose_po(0), "pur_ord_rpt_long.txt"},
    {1, {}, "pur_open_rpt.txt"},
    {2, {}, "pur_back_rpt.txt"},
};

TEST_F(PurchasingReports, EachMenuItemReachesItsReport) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.file);
        routed.clear();
        t.keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER});   // Purchase Orders
        for (int i = 0; i < c.downs; ++i) t.key(K_DOWN);
        t.key(K_ENTER);
        for (int k : c.before) t.key(k);
        t.then([&] { EXPECT_TRUE(t.shows(" PURCHASING REPORTS ")) << t.screen_text(); })
            .key(K_ESC)
            .then([&] { EXPECT_TRUE(t.shows(" REPORTS ")); })
            .key(K_ESC);
        run(REPORT_MENU);
        expect_report(c.file);
    }
}

TEST_F(PurchasingReports, TheMenuShowsItsItemsInOrderAndItsHelp) {
    t.then([&] {
         int row = 0;
         for (const char* item :
              {"Print a Purchase Order", "List All Open Orders - Summary", "List All Backorders"}) {
             const int r = t.find(item).first;
             EXPECT_GT(r, row) << item;
             row = r;
         }
     })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Receivables reports")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_CTRL_ENTER)   // takes the window's values; nothing runs
        .then([&] { EXPECT_TRUE(routed.empty()); })
        .key(K_ESC);
    run(PUR_RPT_MNU);
    EXPECT_TRUE(routed.empty());
}

}  // namespace
}  // namespace orb
