// The client and vendor reports, compared byte for byte with the files of
// tests/golden (laid out by hand from the report layouts), the labels
// notice, and the menus that reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/golden.hpp"
#include "support/screens.hpp"
#include "output/reports/client_reports.hpp"
#include "output/routing/report_build.hpp"
#include "output/reports/report_menu.hpp"
#include "output/reports/vendor_reports.hpp"
#include "runtime/base/text.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// Three clients and three vendors chosen for the edge cases: a full record
// with a 7-line memo (its last line exactly 70 wide); one without a second
// address line or a contact whose memo has only line 5 (with an accented
// letter); one with an empty memo. The orders give ACME TOOLS a purchasing
// history over two pages, with lines of other clients' orders and of a lost order
// among them.
struct Reports : ScreenTest {
    std::vector<std::string> routed;   // the bytes of every routed report
    // The override takes a finished report where it would be routed and keeps its bytes at once,
    // because the next report in the same test goes under the same file name. It is declared after
    // routed, so it is destroyed first and can't push into a vector that is gone.
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};

    // The checks sit in the void helpers because a fatal assertion can't stand in a constructor.
    // When add() fails, the helper returns but the constructor goes on filling; Google Test then
    // skips the test body.
    Reports() {
        st->GLO.REPORTFILE = "RP35555.TMP";
        std::string acme_memo;
        for (const char* l : {"Prefers delivery before noon.", "Billing: Rose Martin, accounts payable.",
                              "Dock door 3 on the north side.", "Credit approved 03/2026.",
                              "Ask for a signature on every delivery.", "Pallets must be shrink-wrapped."})
            acme_memo += fit(l, 70);
        acme_memo += std::string(65, 'X') + "12345";
        // The three clients sort differently by each field: by number BAKER, ACME, CARTER (7, 12,
        // 30); by name ACME, BAKER, CARTER; by ZIP code BAKER, CARTER, ACME. A report that walks
        // the wrong key therefore differs from its golden file. Keep this when changing a number,
        // name or ZIP code.
        client(12, "ACME TOOLS", "Jane Miller", "12 Main Street", "Suite 400", "Springfield", "IL", "62701",
               2175550134, "221", 2175550199, 2175550100, 1, acme_memo);
        client(7, "BAKER & SONS", "", "88 Harbor Road", "", "Portland", "ME", "04101", 2075550111, "", 0, 0, 2,
               std::string(70 * 4, ' ') + "Call before shipping; ask for Señor Baker.");
        client(30, "CARTER SUPPLY CO", "Tom Carter", "5 Elm Ave", "Building C", "Albany", "NY", "12207",
               5185550123, "9", 5185550177, 0, 3, "");

        std::string nw_memo;
        for (const char* l : {"Ships Tuesdays and Thursdays.", "Minimum order $250.", "Rep visits quarterly.",
                              "Returns within 30 days only.", "Ask for Ann in sales."})
            nw_memo += fit(l, 70);
        // The vendors are added in an order that is none of their sorted ones: by number MERIDIAN,
        // ZENITH, NORTHWIND; by name MERIDIAN, NORTHWIND, ZENITH; by ZIP code ZENITH, MERIDIAN,
        // NORTHWIND.
        vendor(101, "NORTHWIND TRADING COMPANY OF GREAT LAKES", "400 Lake Shore Drive", "Dock 7", "Chicago", "IL",
               "60611", "Ann Lee", 3125550140, "12", 3125550141, 3125550142, "NW-0042", "NET 30", nw_memo);
        vendor(55, "ZENITH PARTS", "9 Wharf Street", "", "Boston", "MA", "02110", "", 6175550155, "", 0, 0, "",
               "COD", std::string(70 * 4, ' ') + "Cash on delivery only.");
        vendor(7, "MERIDIAN SUPPLY", "77 Peach Road", "PO Box 12", "Atlanta", "GA", "30301", "Raj Patel",
               4045550177, "", 4045550178, 0, "MS-77", "NET 10", "");

        // ACME TOOLS owns orders 1, 3 and 5, which get 3, 48 and 1 item lines below, 52 together.
        // Order 3 is a quotation and has invoice number 0. Number 4 is left out, so the order
        // numbers have a gap.
        order(1, 1001, "ACME TOOLS", "INVOICE", date_from_ymd(2026, 3, 15));
        order(2, 1002, "BAKER & SONS", "INVOICE", date_from_ymd(2026, 4, 1));
        order(3, 0, "ACME TOOLS", "QUOTATION", date_from_ymd(2026, 11, 2));
        order(5, 1005, "ACME TOOLS", "INVOICE", date_from_ymd(2026, 12, 1));
        item(1, "HAMMER-16", 3, "Claw hammer 16 oz", 10.00);
        item(1, "SAW-24", 1, "Panel saw 24 in, fine cut teeth", 1234.00);
        item(1, "NAIL-BOX", 12, "Box of nails", 2.5);
        item(2, "DRILL-X", 1, "Cordless drill", 99.00);
        // Three digits keep the part numbers in the same order as text and as numbers. Quantity
        // and price grow with k, so each line is distinct: P-048 has quantity 48 and price 60.00.
        // Steps of 1.25 are exact in a double, so no rounding enters the golden file.
        for (int k = 1; k <= 48; ++k) {
            char part[16];
            std::snprintf(part, sizeof part, "P-%03d", k);
            item(3, part, k, "Widget size " + std::to_string(k), k * 1.25);
        }
        // A second line for BAKER's order 2, stored after those of order 3, so an order's lines
        // don't all lie together in the file.
        item(2, "BITS-10", 2, "Drill bits", 15.00);
        item(5, "RETURN-1", -1, "Credit for damaged saw", -15.00);
        // No order record has number 9, so this line belongs to no client.
        item(9, "ORPHAN", 1, "Line of a lost order", 50.00);
    }

    // Fills the station's own client record and adds it to the file. Phone numbers come as whole
    // numbers, 0 for none. They need 64 bits: 2175550134 is already above 2147483647, the largest
    // 32-bit value.
    void client(int32_t no, const char* name, const char* by, const char* add1, const char* add2,
                const char* city, const char* state, const char* zip, int64_t day, const char* ext, int64_t eve,
                int64_t fax, uint8_t cls, const std::string& memo) {
        ClientsRec& c = st->CLI;
        st->CLIENTS.clear();
        c.CLIENT_NO = no;
        c.CLIENT = name;
        c.ORDEREDBY = by;
        c.ADD1 = add1;
        c.ADD2 = add2;
        c.CITY = city;
        c.STATE = state;
        c.ZIP = zip;
        c.DAYPHONE.set_scaled(day);
        c.EXTENSION = ext;
        c.EVEPHONE.set_scaled(eve);
        c.FAXPHONE.set_scaled(fax);
        c.PRICECLASS = cls;
        c.COMMENTS = memo;
        ASSERT_TRUE(st->CLIENTS.add()) << st->error();
    }
    // Works as client() does, on the vendor record. The terms are given as plain text, and no
    // terms record is added for them here.
    void vendor(int32_t no, const char* name, const char* add1, const char* add2, const char* city,
                const char* state, const char* zip, const char* contact, int64_t day, const char* ext, int64_t eve,
                int64_t fax, const char* acct, const char* terms, const std::string& memo) {
        VendorsRec& v = st->VEN;
        st->VENDORS.clear();
        v.VENDOR_NUM = no;
        v.VENDOR = name;
        v.ADD1 = add1;
        v.ADD2 = add2;
        v.CITY = city;
        v.STATE = state;
        v.ZIP = zip;
        v.CONTACT = contact;
        v.DAYPHONE.set_scaled(day);
        v.EXTENSION = ext;
        v.EVEPHONE.set_scaled(eve);
        v.FAXPHONE.set_scaled(fax);
        v.ACCTNUM = acct;
        v.TERMS = terms;
        v.COMMENTS = memo;
        ASSERT_TRUE(st->VENDORS.add()) << st->error();
    }
    // The generic lambda gets the record type from the file it is passed with, so order() and
    // item() share put_record.
    void order(int32_t no, int32_t invoice, const char* client, const char* type, int32_t date) {
        testing::put_record(st->ORDERS, [&](auto& r) {
            r.ORDER_NUM = no;
            r.INVOICE_NUM = invoice;
            r.CLIENT = client;
            r.TYPE = type;
            r.DATE = date;
        });
    }
    void item(int32_t order, const std::string& part, int32_t qty, const std::string& desc, double price) {
        testing::put_record(st->ITEM_ORD, [&](auto& r) {
            r.ORDER_NUM = order;
            r.PART_NUM = part;
            r.QTY = qty;
            r.PRODDESC = desc;
            r.ORDERPRICE = price;
        });
    }

    // Exactly one report must have been routed since routed was last emptied, so a test that runs
    // several procedures clears it before each run. The comparison is wrapped in EXPECT_TRUE so
    // that a failure prints the first difference instead of two whole reports.
    void expect_report(const std::string& golden_name) {
        ASSERT_EQ(routed.size(), 1u);
        const std::string want = golden(golden_name);
        EXPECT_TRUE(routed[0] == want) << golden_name << ": " << first_difference(routed[0], want);
    }
};

// ---------------------------------------------------------------- the reports

struct GoldenCase {
    const char* name;
    void (*proc)(Station&);
    const char* file;
    std::vector<int> keys;   // what the user types before the report is built
    // Compared with GLO.PAGES after the run. Both label reports expect 3, as many as there are
    // records on file.
    int pages;
};

// The labels notice goes on with Enter; the history's client list is left
// (Esc to its find field, Esc again) on its first client, ACME TOOLS.
const GoldenCase kGolden[] = {
    {"PRINT_CLIENT", PRINT_CLIENT, "print_client.txt", {}, 1},
    {"PRT_CLI_COM", PRT_CLI_COM, "prt_cli_com.txt", {}, 1},
    {"CLIENT_LAB", CLIENT_LAB, "client_lab.txt", {K_ENTER}, 3},
    {"PRT_CLI_HIST", PRT_CLI_HIST, "prt_cli_hist.txt", {K_ESC, K_ESC}, 2},
    {"CLI_REP_1LN", CLI_REP_1LN, "cli_rep_1ln.txt", {}, 1},
    {"PRINT_VENDOR", PRINT_VENDOR, "print_vendor.txt", {}, 1},
    {"PRT_VEN_COM", PRT_VEN_COM, "prt_ven_com.txt", {}, 1},
    {"VENDOR_LAB", VENDOR_LAB, "vendor_lab.txt", {K_ENTER}, 3},
};

// Keys are queued before run(), since the procedure reads them while it runs. The report file name
// is checked after each case because the next one relies on finding it unchanged.
TEST_F(Reports, EachReportIsItsLayoutByteForByte) {
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        routed.clear();
        for (int k : c.keys) t.key(k);
        run(c.proc);
        expect_report(c.file);
        EXPECT_EQ(st->GLO.PAGES, c.pages);
        EXPECT_EQ(st->GLO.REPORTFILE, "RP35555.TMP");
    }
}

TEST_F(Reports, TheDateOfThePageHeadersIsToday) {
    st.clock->set_today(date_from_ymd(2027, 1, 5));
    run(PRINT_CLIENT);
    ASSERT_EQ(routed.size(), 1u);
    // The blank after the year is part of the match, and a four-digit year would fail it.
    EXPECT_NE(routed[0].find(" DATE : 01/05/27 "), std::string::npos);
    EXPECT_EQ(routed[0].find("12/22/26"), std::string::npos);
}

TEST_F(Reports, AListLongerThanAPageRepeatsItsHeaderWithTheNextPageNumber) {
    // Clients 100 to 129 join the three of the fixture. At two lines each, 26 clients take 52 of
    // the 53 body lines and a 27th doesn't fit, so page 1 ends with 122 and seven clients are left
    // for page 2.
    for (int i = 0; i < 30; ++i) client(100 + i, ("ZZ CLIENT " + std::to_string(100 + i)).c_str(), "", "", "", "",
                                        "", "", 0, "", 0, 0, 1, "");
    run(CLI_REP_1LN);   // 33 clients of 2 lines, 26 to a body of 53 lines
    ASSERT_EQ(routed.size(), 1u);
    const std::string& r = routed[0];
    EXPECT_EQ(st->GLO.PAGES, 2);
    const std::string page1_end = "\r\n" + std::string(36, ' ') + "PAGE 1\r\n\f";
    const size_t ff = r.find(page1_end);
    ASSERT_NE(ff, std::string::npos);
    const std::string page2_head = std::string(35, ' ') + "Client List\r\n\r\nCLIENT# COMPANY";
    // The second header must follow the form feed directly, with no blank line between.
    EXPECT_EQ(r.substr(ff + page1_end.size(), page2_head.size()), page2_head);
    // 7, 12, 30 and 100 to 122 fill the first body; 123 begins page 2.
    EXPECT_LT(r.find("  122  ZZ CLIENT 122"), ff);
    EXPECT_GT(r.find("  123  ZZ CLIENT 123"), ff);
    // The 9 characters are "PAGE 2", the carriage return, the line feed and the form feed: the
    // last footer closes the report and nothing comes after it.
    EXPECT_EQ(r.find("PAGE 2"), r.size() - 9);
}

TEST_F(Reports, TheHistoryOfAClientWithoutOrdersHasItsTitleHeadingsAndATotalOfNothing) {
    // The list starts on ACME TOOLS, so two Downs pass BAKER & SONS and reach CARTER SUPPLY CO,
    // which has no orders. The first Esc goes to the find field, the second leaves the list.
    t.keys({K_DOWN, K_DOWN, K_ESC, K_ESC});   // CARTER SUPPLY CO
    run(PRT_CLI_HIST);
    ASSERT_EQ(routed.size(), 1u);
    std::string want = std::string(28, ' ') + "Client Purchasing History\r\n" + std::string(24, ' ') +
                       "for: CARTER SUPPLY CO\r\n" + "\r\nPART NUMBER         QTY     DESCRIPTION" +
                       std::string(21, ' ') + "PRICE\r\n\r\n" + std::string(78, '_') + "\r\n" +
                       std::string(49, ' ') + "TOTAL:" + std::string(13, ' ') + "0.00\r\n" + "\r";
    for (int i = 0; i < 52; ++i) want += "\r\n";
    want += "\r\n" + std::string(40, ' ') + "PAGE 1\r\n\f";
    EXPECT_TRUE(routed[0] == want) << first_difference(routed[0], want);
}

TEST_F(Reports, TheHistoryOfAClientIsNotPrintedWhenThereIsNoClientToChoose) {
    // The client file is emptied by walking it in key order and deleting each record reached. The
    // orders stay, so it is the lack of clients that stops the report.
    st->CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    while (st->CLIENTS.next()) ASSERT_TRUE(st->CLIENTS.del());
    t.keys({K_ESC, K_ESC});
    run(PRT_CLI_HIST);
    EXPECT_TRUE(routed.empty());
}

TEST_F(Reports, TheHistoryLeavesTheRequestAsItWas) {
    // A value is planted beforehand, so the test notices if leaving the client list with Esc
    // writes to the request and it isn't put back.
    st->GLO.REQUEST = Request{7};
    t.keys({K_ESC, K_ESC});
    run(PRT_CLI_HIST);
    EXPECT_EQ(st->GLO.REQUEST, Request{7});
    EXPECT_EQ(routed.size(), 1u);
}

// No client or vendor on file: the label report holds only its reset and
// closing carriage returns, not a blank label fed out of the printer.
struct EmptyLabels : ScreenTest {
    std::vector<std::string> routed;
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
};

// The fixture derives from ScreenTest and not from Reports, so no record is added, and the report
// file name has to be set here. The notice still comes up first, hence the Enter.
TEST_F(EmptyLabels, NoRecordPrintsNoLabel) {
    st->GLO.REPORTFILE = "RP35555.TMP";
    for (auto proc : {CLIENT_LAB, VENDOR_LAB}) {
        routed.clear();
        t.key(K_ENTER);
        run(proc);
        ASSERT_EQ(routed.size(), 1u);
        EXPECT_EQ(routed[0], "\r\r");
    }
}

// ---------------------------------------------------------------- the labels notice

TEST_F(Reports, TheLabelsNoticeWaitsForEnterAndTheLabelsArePrintedHoweverItIsLeft) {
    // The count is taken before the run, so that the check below measures just the two keys typed
    // on the notice.
    const int beeps = t.beeps();
    t.then([&] {
         EXPECT_EQ(at(9, 19, 44), "Be sure your printer is loaded with standard");
         EXPECT_EQ(at(10, 19, 44), "sized mailing labels and the printer head is");
         EXPECT_EQ(at(11, 19, 44), "positioned on line #1 of the first label.");
         EXPECT_EQ(at(13, 19, 44), "Labels will be in ZIPCODE order with all");
         EXPECT_EQ(at(14, 19, 44), "blank lines suppressed.");
         EXPECT_EQ(t.text(16, 24, 33), " Press Any Key To Begin Printing ");
         EXPECT_EQ(t.text(8, 16, 1), "╔");
         // The corners at row 8, column 16 and row 17, column 65 fix the window at 10 rows by 50
         // columns.
         EXPECT_EQ(t.text(17, 65, 1), "╝");
     })
        .keys({'x', ' '})
        .then([&] {
            // The letter and the blank each sound the bell and leave the notice standing, with no
            // report routed yet.
            EXPECT_EQ(t.beeps(), beeps + 2);
            EXPECT_TRUE(routed.empty());
        })
        .key(K_ENTER);
    run(CLIENT_LAB);
    EXPECT_EQ(routed.size(), 1u);
    // Esc, Ctrl-Esc and Ctrl-Enter don't cancel the labels: each still gives the complete vendor
    // report.
    for (int key : {K_ESC, K_CTRL_ESC, K_CTRL_ENTER}) {
        routed.clear();
        t.key(key);
        run(VENDOR_LAB);
        EXPECT_EQ(routed.size(), 1u) << key;
        expect_report("vendor_lab.txt");
    }
}

TEST_F(Reports, TheLabelsNoticeHasItsHelp) {
    // The Esc closes the help and returns to the notice; the Enter after it starts the labels.
    t.key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Before the labels are built")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_ENTER);
    run(CLIENT_LAB);
    EXPECT_EQ(routed.size(), 1u);
}

// ---------------------------------------------------------------- the menus

const char* const kReportItems[] = {"Sales Reports",     "Client Reports",      "Vendor Reports",
                                    "Inventory Reports", "Accounts Receivable", "Purchase Orders"};

TEST_F(Reports, TheReportsMenuListsTheSixFamiliesInOrder) {
    t.then([&] {
         for (int i = 0; i < 6; ++i) {
             const auto [row, col] = t.find(kReportItems[i]);
             // The items stand on every second row, from 7 for the first to 17 for the sixth.
             EXPECT_EQ(row, 7 + 2 * i) << kReportItems[i];
             EXPECT_GT(col, 0);
         }
         EXPECT_TRUE(t.shows(" REPORTS "));
     })
        .key(K_ESC);
    run(REPORT_MENU);
}

TEST_F(Reports, CtrlEnterOnAReportMenuStaysOnTheMenu) {
    t.key(K_DOWN)
        .key(K_CTRL_ENTER)   // takes the window's values; nothing runs
        .then([&] {
            EXPECT_FALSE(t.shows(" CLIENT REPORTS "));
            const auto [row, col] = t.find("Client Reports");
            ASSERT_GT(row, 0);
            // The highlight is read from the background colour of the item's first cell.
            EXPECT_EQ(t.cell(row, col).bg, 15) << "still highlighted";
        })
        .key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows(" CLIENT REPORTS ")); })
        .key(K_CTRL_ENTER)   // the same on the family's menu
        .then([&] { EXPECT_TRUE(routed.empty()); })
        .keys({K_ESC, K_ESC});
    run(REPORT_MENU);
    EXPECT_TRUE(routed.empty());
}

// Every family of the reports menu opens its own menu, and Esc comes back to
// its item, still highlighted: no family shows a notice in place of its menu.
TEST_F(Reports, EveryFamilyOpensItsMenuAndComesBackToItsItem) {
    // The titles are in capitals and the last two are worded differently from their items:
    // "Accounts Receivable" opens RECEIVABLES REPORTS and "Purchase Orders" opens PURCHASING
    // REPORTS. The order must match kReportItems, as both are indexed by i.
    const char* const titles[] = {" SALES REPORTS ",     " CLIENT REPORTS ",      " VENDOR REPORTS ",
                                  " INVENTORY REPORTS ", " RECEIVABLES REPORTS ", " PURCHASING REPORTS "};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kReportItems[i]);
        // Each run opens the menu afresh on its first item, so family i takes i Downs. The
        // callbacks hold i by reference, which works because run() uses them up within the same
        // turn of the loop.
        for (int d = 0; d < i; ++d) t.key(K_DOWN);
        t.key(K_ENTER)
            .then([&] {
                EXPECT_TRUE(t.shows(titles[i])) << t.screen_text();
                EXPECT_FALSE(t.shows("is not available yet"));
            })
            .key(K_ESC)
            .then([&] {
                EXPECT_FALSE(t.shows(titles[i]));
                const auto [row, col] = t.find(kReportItems[i]);
                ASSERT_GT(row, 0);
                EXPECT_EQ(t.cell(row, col).bg, 15) << "still highlighted";
            })
            .key(K_ESC);
        run(REPORT_MENU);
    }
    EXPECT_TRUE(routed.empty());
}

// Every report item through both menus: Reports, then its family, then the
// item; Esc twice back out.
struct MenuCase {
    int family;               // 1 client, 2 vendor (downs on the reports menu)
    int downs;                // on the family's menu
    std::vector<int> before;  // what the report asks first
    const char* file;
};
// For example, {2, 2, {K_ENTER}, "vendor_lab.txt"} types two Downs and Enter for the vendor
// family, two Downs and Enter for its third item, then the Enter that the labels notice waits for.
const MenuCase kMenuCases[] = {
    {1, 0, {}, "print_client.txt"},        {1, 1, {}, "prt_cli_com.txt"},
    {1, 2, {K_ENTER}, "client_lab.txt"},   {1, 3, {K_ESC, K_ESC}, "prt_cli_hist.txt"},
    {1, 4, {}, "cli_rep_1ln.txt"},         {2, 0, {}, "print_vendor.txt"},
    {2, 1, {}, "prt_ven_com.txt"},         {2, 2, {K_ENTER}, "vendor_lab.txt"},
};

TEST_F(Reports, EachMenuItemReachesItsReport) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.file);
        routed.clear();
        for (int i = 0; i < c.family; ++i) t.key(K_DOWN);
        t.key(K_ENTER);
        for (int i = 0; i < c.downs; ++i) t.key(K_DOWN);
        t.key(K_ENTER);
        for (int k : c.before) t.key(k);
        t.then([&] {
             // Back on the family's menu, the item still highlighted.
             EXPECT_TRUE(t.shows(c.family == 1 ? " CLIENT REPORTS " : " VENDOR REPORTS "));
         })
            .key(K_ESC)
            .then([&] { EXPECT_TRUE(t.shows(" REPORTS ")); })
            .key(K_ESC);
        run(REPORT_MENU);
        // The golden file shows which procedure ran: a menu item tied to the wrong report would
        // give other bytes.
        expect_report(c.file);
    }
}

TEST_F(Reports, TheFamilyMenusShowTheirItemsAndHelp) {
    t.keys({K_DOWN, K_ENTER})
        .then([&] {
            int row = 0;
            for (const char* item : {"Client List w/o Comments", "Client List With Comments", "Client Mailing Labels",
                                     "Client Purchasing History", "Client List 1 Line Report"}) {
                const int r = t.find(item).first;
                // Each item must stand below the one before it, so a changed order fails.
                EXPECT_GT(r, row) << item;
                row = r;
            }
        })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("The reports of the client file.")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_CTRL_ESC)
        .keys({K_DOWN, K_ENTER})
        .then([&] {
            // Ctrl-Esc has left just the client menu. The reports menu still has Client Reports
            // highlighted, so a single Down was enough to reach the vendors.
            int row = 0;
            for (const char* item : {"Vendor List w/o Comments", "Vendor List With Comments", "Vendor Mailing Labels"}) {
                const int r = t.find(item).first;
                EXPECT_GT(r, row) << item;
                row = r;
            }
        })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("The reports of the vendor file.")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_ESC)
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Every report of ORBWORKS starts here.")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_ESC);
    run(REPORT_MENU);
    // Looking through menus and help must not build a report.
    EXPECT_TRUE(routed.empty());
}

}  // namespace
}  // namespace orb
