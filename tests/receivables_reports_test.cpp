// The receivables reports, compared byte for byte with the files of
// tests/golden (written by make_receivables_golden.py from the report
// layouts), and the menu that reaches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.hpp"
#include "support/screens.hpp"
#include "output/reports/receivables_reports.hpp"
#include "output/reports/report_menu.hpp"
#include "output/routing/report_build.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// The fixture of make_receivables_golden.py: a company; three clients with
// open orders, of which "acme west" has no CLIENTS record and sorts after
// "BAKER & SONS" because the open orders' key compares exactly; a client
// with no open order; and, among the open orders, a paid one, one whose
// ORD:OPEN is blank though it has a balance, a quotation and one marked
// "open" in small letters, none of which is ever printed. Money is in cents.
struct ReceivablesReports : ScreenTest {
    std::vector<std::string> routed;   // the bytes of every routed report
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};

    ReceivablesReports() {
        st->GLO.REPORTFILE = "RP34444.TMP";
        company();
        client(1, "ACME TOOLS", "12 Main Street", "Suite 400", "Springfield", "IL", "62701", 5000.00);
        client(2, "BAKER & SONS", "88 Harbor Road", "", "Portland", "ME", "04101", 12500.50);
        client(3, "DELTA DESIGN", "1 Delta Plaza", "", "Dover", "DE", "19901", 100.00);
        order(1, 1001, "ACME TOOLS", date_from_ymd(2026, 3, 15), "NET 30", 1234.56, 234.56, 1000.00, "OPEN");
        order(2, 1002, "BAKER & SONS", date_from_ymd(2026, 4, 1), "COD", 99.99, 0, 99.99, "OPEN");
        order(3, 1003, "ACME TOOLS", date_from_ymd(2026, 5, 2), "NET 10", 12345.67, 0, 12345.67, "OPEN");
        order(4, 1004, "acme west", date_from_ymd(2026, 6, 30), "2% 10 NET 30", 500.00, 125.25, 374.75, "OPEN");
        order(5, 1005, "ACME TOOLS", date_from_ymd(2026, 7, 4), "NET 30", 75.00, 75.00, 0, "");
        order(6, 1006, "ACME TOOLS", date_from_ymd(2026, 8, 1), "NET 30", 300.00, 0, 300.00, "");
        order(7, 1007, "BAKER & SONS", date_from_ymd(2026, 9, 9), "DUE ON RECEIPT", 1000000.00, 0.01, 999999.99,
              "OPEN");
        order(8, 0, "ACME TOOLS", date_from_ymd(2026, 10, 1), "", 42.00, 0, 0, "", "QUOTATION");
        order(9, 1009, "BAKER & SONS", date_from_ymd(2026, 10, 2), "NET 30", 50.00, 0, 50.00, "open");
        order(10, 1010, "ACME TOOLS", date_from_ymd(2026, 10, 31), "NET 30", 10.10, 10.20, -0.10, "OPEN");
    }

    void company() {
        CompanyRec c{};
        c.COMPANY = "NORTH STAR OFFICE SUPPLY";
        c.ADD1 = "400 Commerce Way";
        c.ADD2 = "Suite 12";
        c.CITY = "Springfield";
        c.STATE = "IL";
        c.ZIP = "62701";
        c.PHONE = "(217) 555-0142";
        if (st->COMPANY.get_recno(1)) {
            st->COM = c;
            ASSERT_TRUE(st->COMPANY.put()) << st->error();
        } else {
            st->COMPANY.clear();
            st->COM = c;
            ASSERT_TRUE(st->COMPANY.add()) << st->error();
            ASSERT_EQ(st->COMPANY.recno(), 1);
        }
        st->COMPANY.clear();   // the reports read it from the file
    }
    void client(int32_t no, const char* name, const char* add1, const char* add2, const char* city, const char* state,
                const char* zip, double credit) {
        put_record(st->CLIENTS, [&](ClientsRec& c) {
            c.CLIENT_NO = no;
            c.CLIENT = name;
            c.ADD1 = add1;
            c.ADD2 = add2;
            c.CITY = city;
            c.STATE = state;
            c.ZIP = zip;
            c.CREDITLIMIT = credit;
        });
    }
    void order(int32_t no, int32_t invoice, const char* client, int32_t date, const char* terms, double total,
               double payments, double balance, const char* open, const char* type = "INVOICE") {
        put_record(st->ORDERS, [&](OrdersRec& o) {
            o.ORDER_NUM = no;
            o.INVOICE_NUM = invoice;
            o.CLIENT = client;
            o.TYPE = type;
            o.DATE = date;
            o.TERMS = terms;
            o.TOTAL = total;
            o.PAYMENTS = payments;
            o.BALANCE = balance;
            o.OPEN = open;
        });
    }
    // 31 more open orders of BAKER & SONS: 100 + k, invoice 2000 + k, dated
    // 11/k/26 (12/1/26 for the last), 10 + k dollars and k cents, unpaid.
    void more_baker_orders() {
        for (int k = 1; k <= 31; ++k) {
            const double amount = (10 + k) + k / 100.0;
            order(100 + k, 2000 + k, "BAKER & SONS", k <= 30 ? date_from_ymd(2026, 11, k) : date_from_ymd(2026, 12, 1),
                  "NET 30", amount, 0, amount, "OPEN");
        }
    }

    void expect_report(const std::string& golden_name) {
        ASSERT_EQ(routed.size(), 1u);
        const std::string want = golden(golden_name);
        EXPECT_TRUE(routed[0] == want) << golden_name << ": " << first_difference(routed[0], want);
    }
};

// ---------------------------------------------------------------- the reports

// What the statement form is given: a name typed, the list of open invoices
// it opens taken on that name with Enter, the pause passed with Enter.
std::vector<int> choose(const std::string& name) {
    std::vector<int> k(name.begin(), name.end());
    k.insert(k.end(), {K_ENTER, K_ENTER, K_ENTER});
    return k;
}

struct GoldenCase {
    const char* name;
    void (*proc)(Station&);
    std::vector<int> keys;   // what the user types before the report is built
    bool longer;             // with BAKER & SONS's 31 more orders
    const char* file;
    int pages;
};

const GoldenCase kGolden[] = {
    {"AR_UNPAID", AR_UNPAID, {}, false, "ar_unpaid.txt", 1},
    {"CLIENT_STMNT one page", CLIENT_STMNT, choose("ACME TOOLS"), false, "client_stmnt.txt", 1},
    {"CLIENT_STMNT nothing chosen", CLIENT_STMNT, {K_CTRL_ESC}, false, "client_stmnt_none.txt", 1},
    {"ALL_STMNT", ALL_STMNT, {}, false, "all_stmnt.txt", 3},
    {"CLIENT_STMNT two pages", CLIENT_STMNT, choose("BAKER & SONS"), true, "client_stmnt_long.txt", 2},
    {"ALL_STMNT a statement past 60 lines", ALL_STMNT, {}, true, "all_stmnt_long.txt", 4},
};

TEST_F(ReceivablesReports, EachReportIsItsLayoutByteForByte) {
    bool longer = false;
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        if (c.longer && !longer) more_baker_orders();
        longer = longer || c.longer;
        ASSERT_EQ(longer, c.longer) << "the cases with more orders come last";
        routed.clear();
        for (int k : c.keys) t.key(k);
        run(c.proc);
        expect_report(c.file);
        EXPECT_EQ(st->GLO.PAGES, c.pages);
        EXPECT_EQ(st->GLO.REPORTFILE, "RP34444.TMP");
    }
}

TEST_F(ReceivablesReports, TheStatementOfAClientNotOnFileHasABlankAddressAndNoCreditLimit) {
    t.keys({'a', 'c', 'm', 'e', ' ', 'w', K_ENTER, K_ENTER, K_ENTER});
    run(CLIENT_STMNT);
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    const std::string head = "\r\r\n =" + std::string(76, '=') + "\r\n" + std::string(23, ' ') +
                             "B I L L I N G      S T A T E M E N T\r\n\r\n" + std::string(23, ' ') +
                             "TO: acme west\r\n\r\n\r\n\r\n =";
    EXPECT_EQ(r.substr(0, head.size()), head);
    EXPECT_NE(r.find(" CREDIT LIMIT :         0.00" + std::string(40, ' ') + "PAGE :   1\r\n"), std::string::npos);
    EXPECT_NE(r.find(" 06/30/26     1004   2% 10 NET 30         500.00         125.25         374.75\r\n"),
              std::string::npos);
    EXPECT_NE(r.find("TOTAL BALANCE DUE :          374.75\r\n"), std::string::npos);
    // the only order printed
    EXPECT_EQ(r.find("ACME TOOLS"), std::string::npos);
    EXPECT_EQ(r.find(" 1001 "), std::string::npos);
}

// Nothing chosen leaves GLO:CLIENT_NAME blank: the statement has no order,
// even one whose client is blank too, and its total is 0.
TEST_F(ReceivablesReports, AStatementWithNoClientChosenListsNoOrder) {
    order(20, 1020, "", date_from_ymd(2026, 12, 1), "NET 30", 77.77, 0, 77.77, "OPEN");
    st->GLO.CLIENT_NAME = "ACME TOOLS";   // from an earlier statement: the form clears it
    t.key(K_CTRL_ESC);
    run(CLIENT_STMNT);
    expect_report("client_stmnt_none.txt");
}

TEST_F(ReceivablesReports, AStatementWithNoOpenInvoiceAtAllFollowsTheNotice) {
    st->ORDERS.set(ORDERS_KEYS::ORDER_KEY);
    while (st->ORDERS.next()) {
        st->ORD.OPEN = "";
        ASSERT_TRUE(st->ORDERS.put()) << st->error();
    }
    t.then([&] { EXPECT_TRUE(t.shows("YOU HAVE NO RECORDS TO DISPLAY!")); }).key(K_ESC);
    run(CLIENT_STMNT);
    expect_report("client_stmnt_none.txt");
    // and the other two reports have no order line either
    routed.clear();
    run(AR_UNPAID);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].find("/26 "), std::string::npos);
    EXPECT_NE(routed[0].find("REPORT TOTALS :         0.00" + std::string(22, ' ') + "0.00\r\n"), std::string::npos);
    routed.clear();
    run(ALL_STMNT);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].find("S T A T E M E N T"), std::string::npos);
}

// ---------------------------------------------------------------- money

// The totals are sums of whole cents: three balances of 0.015 each print
// as 0.02, and their total is the 0.06 printed above it, where a sum of the
// reals (0.045) would print 0.05.
struct HalfCents : ScreenTest {
    std::vector<std::string> routed;
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
    HalfCents() {
        st->GLO.REPORTFILE = "RP34444.TMP";
        for (int32_t n = 1; n <= 3; ++n)
            put_record(st->ORDERS, [&](OrdersRec& o) {
                o.ORDER_NUM = n;
                o.INVOICE_NUM = 500 + n;
                o.CLIENT = "PENNY LANE";
                o.TOTAL = 0.015;
                o.BALANCE = 0.015;
                o.OPEN = "OPEN";
            });
    }
};

TEST_F(HalfCents, TheTotalsAreTheSumsOfTheCentsPrinted) {
    run(AR_UNPAID);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("PENNY LANE                              0.02"), std::string::npos) << routed[0];
    EXPECT_NE(routed[0].find("REPORT TOTALS :         0.06" + std::string(22, ' ') + "0.06\r\n"), std::string::npos) << routed[0];

    routed.clear();
    run(ALL_STMNT);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("TOTAL BALANCE DUE :            0.06\r\n"), std::string::npos) << routed[0];

    routed.clear();
    t.keys({'P', K_ENTER, K_ENTER, K_ENTER});
    run(CLIENT_STMNT);
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_NE(routed[0].find("TOTAL BALANCE DUE :            0.06\r\n"), std::string::npos) << routed[0];
}

// ---------------------------------------------------------------- building

TEST_F(ReceivablesReports, EscWhileBuildingCancelsWithoutRouting) {
    for (auto proc : {AR_UNPAID, ALL_STMNT}) {
        t.key(K_ESC);
        run(proc);
        EXPECT_TRUE(routed.empty());
        EXPECT_EQ(st->GLO.REPORTFILE, "RP34444.TMP");
    }
}

// ---------------------------------------------------------------- the menu

struct MenuCase {
    int downs;                // on the receivables menu
    std::vector<int> before;  // what the report asks first
    const char* file;
};
const MenuCase kMenuCases[] = {
    {0, {}, "ar_unpaid.txt"},
    {1, choose("ACME TOOLS"), "client_stmnt.txt"},
    {2, {}, "all_stmnt.txt"},
};

TEST_F(ReceivablesReports, EachMenuItemReachesItsReport) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.file);
        routed.clear();
        t.keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_ENTER});   // Accounts Receivable
        for (int i = 0; i < c.downs; ++i) t.key(K_DOWN);
        t.key(K_ENTER);
        for (int k : c.before) t.key(k);
        t.then([&] { EXPECT_TRUE(t.shows(" RECEIVABLES REPORTS ")) << t.screen_text(); })
            .key(K_ESC)
            .then([&] { EXPECT_TRUE(t.shows(" REPORTS ")); })
            .key(K_ESC);
        run(REPORT_MENU);
        expect_report(c.file);
    }
}

TEST_F(ReceivablesReports, TheMenuShowsItsItemsInOrderAndItsHelp) {
    t.then([&] {
         int row = 0;
         for (const char* item : {"List All Unpaid Orders", "Monthly Statements - Select Client",
                                  "Monthly Statements - ALL Clients"}) {
             const int r = t.find(item).first;
             EXPECT_GT(r, row) << item;
             row = r;
         }
     })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("What the open (unpaid) invoices still owe.")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_CTRL_ENTER)   // takes the window's values; nothing runs
        .then([&] { EXPECT_TRUE(routed.empty()); })
        .key(K_ESC);
    run(AR_RPT_MNU);
    EXPECT_TRUE(routed.empty());
}

}  // namespace
}  // namespace orb
