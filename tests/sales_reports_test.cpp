// The sales reports, compared byte for byte with the files of tests/golden
// (written by make_sales_golden.py from the report layouts), their
// selection windows, and the menus that reach them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/golden.hpp"
#include "support/screens.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/salesper.hpp"
#include "output/reports/report_menu.hpp"
#include "output/reports/sales_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/money.hpp"

namespace orb {
namespace {

using namespace orb::testing;

constexpr const char* kAlice = "ALICE MORGAN";
constexpr const char* kBob = "BOB CHEN";

// A routed report's bytes, for every routed report.
struct SalesRouted : ScreenTest {
    std::vector<std::string> routed;
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
    SalesRouted() { st->GLO.REPORTFILE = "RP35556.TMP"; }

    void order(const char* type, int32_t date, const std::string& client, const char* salesperson,
               const std::string& ref, int64_t subtotal, int64_t cost, int64_t taxable, int64_t tax) {
        put_record(st->ORDERS, [&](OrdersRec& o) {
            o.ORDER_NUM = ++orders;
            o.TYPE = type;
            o.DATE = date;
            o.CLIENT = client;
            o.SALESPERSON = salesperson;
            o.ORDERREF = ref;
            o.SUBTOTAL = amount_of(subtotal);
            o.COST = amount_of(cost);
            o.TAXABLE = amount_of(taxable);
            o.TAX = amount_of(tax);
            o.TOTAL = amount_of(subtotal + tax);
        });
    }
    void expect_report(const std::string& golden_name) {
        ASSERT_EQ(routed.size(), 1u);
        const std::string want = golden(golden_name);
        EXPECT_TRUE(routed[0] == want) << golden_name << ": " << first_difference(routed[0], want);
    }
    int32_t orders = 0;
};

int32_t march(int d) { return date_from_ymd(2026, 3, d); }

// The fixture of make_sales_golden.py: four clients on file (CARLTON HOTEL
// without a telephone), two salespeople, invoices and quotations of March
// 2026 with one of each type before and after the month, an invoice of
// subtotal 0, one sold below cost, one whose client is typed in small
// letters, a quotation whose client is not on file, and 20 invoices of
// DELTA FOODS for a second page. Money is in cents.
struct SalesReports : SalesRouted {
    SalesReports() {
        put_client(*st, 1, "ACME SUPPLY CO", 5551234567);
        put_client(*st, 2, "BAKER & SONS", 3125550100);
        put_client(*st, 3, "CARLTON HOTEL", 0);
        put_client(*st, 4, "DELTA FOODS", 2125550199);
        for (const char* name : {kAlice, kBob}) put_record(st->SALESPER, [&](SalesperRec& s) { s.SALESPERSON = name; });
        const char* inv = "INVOICE  ";
        const char* quo = "QUOTATION";
        order(inv, date_from_ymd(2026, 2, 28), "ACME SUPPLY CO", kAlice, "BEFORE THE RANGE", 50000, 30000, 50000, 4125);
        order(inv, march(31), "BAKER & SONS", kAlice, "LAST DAY", 99999, 12345, 0, 0);
        order(inv, march(1), "ACME SUPPLY CO", kAlice, "PO 1001", 123456, 80000, 100000, 8250);
        order(inv, march(5), "BAKER & SONS", kBob, "SPRING STOCK", 250075, 175050, 250075, 20631);
        order(inv, march(10), "CARLTON HOTEL", kAlice, "NO CHARGE SAMPLES", 0, 4500, 0, 0);
        order(inv, march(15), "ACME SUPPLY CO", kBob, "BELOW COST", 10000, 12550, 10000, 825);
        order(inv, march(12), "Acme Supply Co", kAlice, "TYPED IN SMALL LETTERS", 2000, 1000, 2000, 165);
        order(inv, date_from_ymd(2026, 4, 1), "ACME SUPPLY CO", kAlice, "AFTER THE RANGE", 70000, 10000, 70000, 5775);
        order(quo, date_from_ymd(2026, 2, 15), "ACME SUPPLY CO", kAlice, "OLD QUOTE", 11100, 5000, 0, 0);
        order(quo, march(2), "ACME SUPPLY CO", kAlice, "SUMMER PRICES", 456789, 300000, 456789, 37685);
        order(quo, march(20), "ZENITH LABS", kBob, "A CLIENT NOT ON FILE", 15000, 9000, 0, 0);
        order(quo, march(31), "BAKER & SONS", kAlice, "ONE CENT", 1, 0, 0, 0);
        order(quo, date_from_ymd(2026, 4, 2), "CARLTON HOTEL", kBob, "NEXT MONTH", 22200, 11100, 0, 0);
        for (int k = 1; k <= 20; ++k) {
            const int64_t sub = 1010 * k + 3;
            const int64_t taxable = k % 2 ? sub : 0;
            order(inv, march(2 + k), "DELTA FOODS", kBob, "DELTA ORDER " + std::to_string(k), sub, 607 * k, taxable,
                  (taxable * 825 + 5000) / 10000);
        }
        st->ORDERS.clear();
        st->CLIENTS.clear();
        st->SALESPER.clear();
    }
};

// The keys of a selection window: the name (chosen from its list where the
// window has one), then 03/01/26 to 03/31/26, then the pause.
std::vector<int> typed(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }
std::vector<int> selection(const std::string& name, const std::string& from = "03/01/26",
                           const std::string& to = "03/31/26") {
    std::vector<int> k;
    auto add = [&k](const std::vector<int>& more) { k.insert(k.end(), more.begin(), more.end()); };
    if (!name.empty()) add(typed(name)), add({K_ENTER, K_ENTER});   // the name, then Enter in the list
    add(typed(from));
    k.push_back(K_ENTER);
    add(typed(to));
    add({K_ENTER, K_ENTER});   // the to-date, then the pause
    return k;
}

struct GoldenCase {
    const char* name;
    void (*proc)(Station&);
    std::vector<int> keys;
    const char* file;
    int pages;
};

const GoldenCase kGolden[] = {
    {"every invoice of the range", INV_ALL, selection(""), "inv_all.txt", 2},
    {"the invoices of one salesperson", INV_BY_SALES, selection("ALICE"), "inv_by_sales.txt", 1},
    {"the invoices of one client", INV_BY_CUST, selection("DELTA"), "inv_by_cust.txt", 2},
    {"every quotation of the range", QUOTE_ALL, selection(""), "quote_all.txt", 1},
    {"the quotations of one salesperson", QUOTE_BY_SLS, selection("ALICE"), "quote_by_sls.txt", 1},
    {"the sales tax of the invoices", TAX_RPT, selection(""), "tax_rpt.txt", 2},
    {"a range without orders", INV_ALL, selection("", "01/01/25", "01/31/25"), "inv_all_empty.txt", 1},
};

TEST_F(SalesReports, EachReportIsItsLayoutByteForByte) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        routed.clear();
        for (int k : c.keys) t.key(k);
        run(c.proc);
        expect_report(c.file);
        EXPECT_EQ(st->GLO.PAGES, c.pages);
        EXPECT_EQ(st->GLO.REPORTFILE, "RP35556.TMP");
        EXPECT_EQ(st->GLO.REQUEST, Request::Done);
        EXPECT_EQ(t.beeps(), 0);
    }
}

// What the windows leave: the type in ORD:TYPE and the chosen values in the
// globals, for the rest of the run.
TEST_F(SalesReports, TheWindowsLeaveTheirValuesInTheGlobals) {
    struct Case {
        void (*window)(Station&);
        std::vector<int> keys;
        const char* type;
        const char* salesperson;
        const char* client;
    };
    const Case cases[] = {
        {SUM_I_ALL, selection(""), "INVOICE", "", ""},
        {SUM_Q_ALL, selection(""), "QUOTATION", "", ""},
        {SUM_I_SALES, selection("BOB"), "INVOICE", kBob, ""},
        {SUM_Q_SALES, selection("ALI"), "QUOTATION", kAlice, ""},
        {SUM_I_CUST, selection("BAKER"), "INVOICE", "", "BAKER & SONS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + std::string(" ") + c.salesperson + c.client);
        st->GLO.SALESPERSON = "LEFT FROM BEFORE";
        st->GLO.CLIENT_NAME = "LEFT FROM BEFORE";
        for (int k : c.keys) t.key(k);
        run(c.window);
        EXPECT_EQ(st->ORD.TYPE, c.type);
        EXPECT_EQ(st->GLO.FROM_DATE, march(1));
        EXPECT_EQ(st->GLO.TO_DATE, march(31));
        EXPECT_EQ(st->GLO.REQUEST, Request::Done);
        // A window asks only its own name: the other one is as it was.
        EXPECT_EQ(st->GLO.SALESPERSON, *c.salesperson ? c.salesperson : "LEFT FROM BEFORE");
        EXPECT_EQ(st->GLO.CLIENT_NAME, *c.client ? c.client : "LEFT FROM BEFORE");
    }
}

// Opening a window again: the from-date back at 01/01/80 and the
// salesperson blanked; the to-date kept until the from-date is completed,
// then today's date.
TEST_F(SalesReports, OpeningResetsTheFromDateAndCompletingItPutsTodayInTheToDate) {
    st->GLO.FROM_DATE = march(1);
    st->GLO.TO_DATE = march(31);
    st->GLO.SALESPERSON = kAlice;
    // Window 11 x 53, centred: row 8, column 14; dates on window row 7.
    t.then([&] {
         EXPECT_TRUE(t.shows("Enter Salesperson and Date Range to Report From"));
         EXPECT_EQ(at(12, 17, 13), "Salesperson :");
         EXPECT_EQ(at(12, 31, 32), "");   // blanked
         EXPECT_EQ(at(14, 17, 13), "From Date   :");
         EXPECT_EQ(at(14, 31, 8), "01/01/80");
         EXPECT_EQ(at(14, 44, 10), "To Date  :");
         EXPECT_EQ(at(14, 55, 8), "03/31/26");
         EXPECT_TRUE(t.shows("[ENTER] to Begin Printing"));
     })
        .keys({'B', K_ENTER, K_ENTER})   // BOB CHEN, from the list
        .type("02/01/26")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(at(12, 31, 32), kBob);
            EXPECT_EQ(at(14, 31, 8), "02/01/26");
            EXPECT_EQ(at(14, 55, 8), "12/22/26");   // today
            EXPECT_EQ(t.cursor().row, 14);   // on the to-date
            EXPECT_GE(t.cursor().col, 55);
            EXPECT_LT(t.cursor().col, 63);
        })
        .keys({K_ENTER, K_ENTER});
    run(SUM_I_SALES);
    EXPECT_EQ(st->GLO.FROM_DATE, date_from_ymd(2026, 2, 1));
    EXPECT_EQ(st->GLO.TO_DATE, date_from_ymd(2026, 12, 22));
    EXPECT_EQ(st->GLO.SALESPERSON, kBob);
}

// A Ctrl-Enter pass takes the dates as they stand: the to-date is not
// replaced by today's.
TEST_F(SalesReports, CtrlEnterTakesTheDatesAsTheyStand) {
    st->GLO.TO_DATE = date_from_ymd(2026, 2, 28);
    t.key(K_CTRL_ENTER);
    run(INV_ALL);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(st->GLO.FROM_DATE, date_from_ymd(1980, 1, 1));
    EXPECT_EQ(st->GLO.TO_DATE, date_from_ymd(2026, 2, 28));
    EXPECT_NE(routed[0].find("FROM : 01/01/80  TO : 02/28/26"), std::string::npos);
    EXPECT_NE(routed[0].find("BEFORE THE RANGE"), std::string::npos);
    EXPECT_EQ(routed[0].find("PO 1001"), std::string::npos);
}

// A to-date before the from-date: the bell, the cursor stays on it, and a
// date that ends the range after its start goes on.
TEST_F(SalesReports, AToDateBeforeTheFromDateIsRefused) {
    // Window 9 x 41, centred: row 9, column 20; the to-date at window row 5, column 30.
    t.type("03/15/26")
        .key(K_ENTER)
        .type("03/14/26")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(t.cursor().row, 13);   // still on the to-date
            EXPECT_GE(t.cursor().col, 49);
            EXPECT_LT(t.cursor().col, 57);
            EXPECT_TRUE(routed.empty());
        })
        .type("03/15/26")
        .keys({K_ENTER, K_ENTER});
    run(INV_ALL);
    EXPECT_EQ(t.beeps(), 1);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("FROM : 03/15/26  TO : 03/15/26"), std::string::npos);
    EXPECT_NE(routed[0].find("BELOW COST"), std::string::npos);
    EXPECT_EQ(routed[0].find("PO 1001"), std::string::npos);
}

// Leaving the window (Esc on the first field, Ctrl-Esc) goes on with the
// values it holds; holding a range that ends before it starts, nothing is
// built and the bell sounds.
TEST_F(SalesReports, LeavingTheWindowBuildsWithItsValuesUnlessTheRangeIsInverted) {
    struct Case {
        const char* name;
        int32_t to;
        std::vector<int> keys;
        bool built;
    };
    const Case cases[] = {
        {"Esc on the first field", march(3), {K_ESC}, true},
        {"Ctrl-Esc", march(3), {K_CTRL_ESC}, true},
        {"Esc with an inverted range", date_from_ymd(1979, 12, 31), {K_ESC}, false},
        {"Ctrl-Esc after a refused to-date", march(3),
         [] {
             std::vector<int> k = typed("03/20/26");
             k.push_back(K_ENTER);
             for (int c : typed("03/19/26")) k.push_back(c);
             k.push_back(K_ENTER);   // refused: the bell
             k.push_back(K_CTRL_ESC);
             return k;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routed.clear();
        const int beeps = t.beeps();
        std::filesystem::remove(dir.path() / "RP35556.TMP");
        st->GLO.TO_DATE = c.to;
        for (int k : c.keys) t.key(k);
        run(TAX_RPT);
        EXPECT_EQ(routed.size(), c.built ? 1u : 0u);
        if (c.built) {
            EXPECT_EQ(t.beeps(), beeps);
            EXPECT_NE(routed[0].find("FROM : 01/01/80  TO : 03/03/26"), std::string::npos);
            EXPECT_NE(routed[0].find("BEFORE THE RANGE"), std::string::npos);
            EXPECT_NE(routed[0].find("DELTA ORDER 1\r\n"), std::string::npos);
            EXPECT_EQ(routed[0].find("DELTA ORDER 2\r\n"), std::string::npos);
        } else {
            EXPECT_GE(t.beeps(), beeps + 1);
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "RP35556.TMP"));
        }
    }
}

// The list left without a choice puts the cursor back on the name; what
// is chosen afterwards is taken.
TEST_F(SalesReports, AListLeftWithoutAChoiceGoesBackToTheName) {
    struct Case {
        void (*proc)(Station&);
        const char* typed_first;
        const char* list_shows;
        const char* retyped;
        const char* chosen;
        const char* found;   // in the report
    };
    const Case cases[] = {
        {QUOTE_BY_SLS, "B", kBob, "ALICE", kAlice, "SUMMER PRICES"},
        {INV_BY_CUST, "C", "CARLTON HOTEL", "BAKER", "BAKER & SONS", "SPRING STOCK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        routed.clear();
        // Windows of 11 rows stand from row 8: the name on window row 5.
        t.type(c.typed_first)
            .key(K_ENTER)
            .then([&] { EXPECT_TRUE(t.shows(c.list_shows)); })
            .keys({K_ESC, K_ESC})   // the list's first field, then out
            .then([&] {
                EXPECT_EQ(t.cursor().row, 12);
                EXPECT_FALSE(t.shows("LOCATE") || t.shows("FIND CLIENT"));
                EXPECT_TRUE(routed.empty());
            });
        for (int k : selection(c.retyped)) t.key(k);
        run(c.proc);
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_NE(routed[0].find(c.found), std::string::npos);
        EXPECT_NE(routed[0].find("For: " + std::string(c.chosen)), std::string::npos);
    }
}

// The totals are the sums of the amounts as printed, each rounded to the
// cent: three invoices of half a cent (as a real in the file) print 0.01
// each and 0.03 in all. Summed as reals they would make 0.015.
TEST_F(SalesRouted, TotalsAreTheSumsOfThePrintedCents) {
    for (int d : {2, 3, 4})
        put_record(st->ORDERS, [&](OrdersRec& o) {
            o.ORDER_NUM = d;
            o.TYPE = "INVOICE";
            o.DATE = march(d);
            o.CLIENT = "HALF CENT CO";
            o.ORDERREF = "ROUNDED";
            o.SUBTOTAL = 0.005;
            o.COST = 0.0;
            o.TAXABLE = 0.005;
            o.TAX = 0.005;
        });
    for (void (*proc)(Station&) : {INV_ALL, TAX_RPT}) {
        routed.clear();
        for (int k : selection("")) t.key(k);
        run(proc);
        ASSERT_EQ(routed.size(), 1u);
        const std::string& r = routed[0];
        if (proc == INV_ALL) {
            EXPECT_NE(r.find(std::string(35, ' ') + "0.01          0.00          0.01    100.0%\r\n"), std::string::npos) << r;
            EXPECT_NE(r.find(" REPORT TOTALS :" + std::string(19, ' ') + "0.03          0.00          0.03    100.0%\r\n"),
                      std::string::npos)
                << r;
        } else {
            EXPECT_NE(r.find(std::string(28, ' ') + "0.01           0.01           0.00           0.01\r\n"),
                      std::string::npos)
                << r;
            EXPECT_NE(r.find(" REPORT TOTALS :" + std::string(12, ' ') + "0.03           0.03           0.00           0.03\r\n"),
                      std::string::npos)
                << r;
        }
    }
}

// Over sales of 0 the margin is blank, on the order's line and on the
// totals: CARLTON HOTEL's one invoice of the range has a subtotal of 0.
TEST_F(SalesReports, AMarginOverSalesOfZeroIsBlank) {
    for (int k : selection("CARL")) t.key(k);
    run(INV_BY_CUST);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    EXPECT_NE(r.find(" 03/10/26 NO CHARGE SAMPLES\r\n" + std::string(37, ' ') + "0.00         45.00        -45.00\r\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find(" REPORT TOTALS :" + std::string(21, ' ') + "0.00         45.00        -45.00\r\n"), std::string::npos)
        << r;
    EXPECT_EQ(r.find('%'), std::string::npos);
}

// One client's invoices are those whose client is the chosen name exactly:
// the invoice typed in small letters stands beside them in ORD:TYPE_KEY but
// is not theirs; those before and after the range are left out.
TEST_F(SalesReports, OneClientsInvoicesAreThoseOfItsNameExactly) {
    for (int k : selection("ACME")) t.key(k);
    run(INV_BY_CUST);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    EXPECT_NE(r.find("For: ACME SUPPLY CO"), std::string::npos);
    EXPECT_LT(r.find(" 03/01/26 PO 1001\r\n"), r.find(" 03/15/26 BELOW COST\r\n"));
    EXPECT_NE(r.find(" 03/15/26 BELOW COST\r\n"), std::string::npos);
    for (const char* other : {"TYPED IN SMALL LETTERS", "BEFORE THE RANGE", "AFTER THE RANGE", "SUMMER PRICES"})
        EXPECT_EQ(r.find(other), std::string::npos) << other;
    // 1,234.56 + 100.00 and 800.00 + 125.50
    EXPECT_NE(r.find(" REPORT TOTALS :" + std::string(17, ' ') + "1,334.56        925.50        409.06   30.7%\r\n"),
              std::string::npos)
        << r;
}

// REPORT_MENU's first item opens the sales reports menu, whose items run
// the reports.
TEST_F(SalesReports, TheReportsMenuReachesTheSalesReports) {
    t.key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows(" SALES REPORTS "));
            for (const char* item : {"Total Invoices For All Salespeople", "Total Invoices By Salesperson",
                                     "Total Invoices By Client Name", "Total Quotations For All Salespeople",
                                     "Total Quotations By Salesperson", "Invoice Sales Tax Report"})
                EXPECT_TRUE(t.shows(item)) << item;
        })
        .keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER})   // the tax report
        .then([&] { EXPECT_TRUE(t.shows("Enter Date Range to Base Report On")); });
    for (int k : selection("")) t.key(k);
    t.then([&] { EXPECT_TRUE(t.shows(" SALES REPORTS ")); }).keys({K_ESC, K_ESC});
    run(REPORT_MENU);
    expect_report("tax_rpt.txt");
}

}  // namespace
}  // namespace orb
