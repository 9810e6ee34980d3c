// The order documents, compared byte for byte with the files of tests/golden
// (laid out by hand from the document layouts by make_order_golden.py), and
// the choice of character set by the company's printer type.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/golden.hpp"
#include "support/screens.hpp"
#include "orders/order_documents.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/text.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// ORD:NOTES from its three 35-character lines.
std::string notes(const std::string& l1, const std::string& l2, const std::string& l3) {
    // An empty line still takes its 35 characters, so notes("", "Second line only", "") puts its
    // text at offset 35 of the field and not at its start.
    return fit(l1, 35) + fit(l2, 35) + fit(l3, 35);
}

// One company and one client; three orders: a one-line quotation (its card
// number stored in full), an invoice of 36 lines over two pages (its card
// number stored masked already) and a quotation without lines of a client
// that is not on file. Lines of other orders stand before and after theirs.
struct Documents : ScreenTest {
    std::vector<std::string> routed;
    // Takes the place of real output: each report file handed on for routing is read at that
    // moment and its bytes are kept in routed. Reading at once matters because every document uses
    // the same REPORTFILE name, so a later one can replace the file.
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};

    Documents() {
        st->GLO.REPORTFILE = "RP36666.TMP";
        CompanyRec& c = st->COM;
        c.COMPANY = "ORBWORKS SUPPLY";
        c.ADD1 = "100 Commerce Way";
        c.ADD2 = "Unit 5";
        c.CITY = "Dayton";
        c.STATE = "OH";
        c.ZIP = "45402";
        c.PHONE = "(937) 555-0100";
        c.COM1 = "Thank you for your business!";
        c.COM2 = "";
        c.COM3 = "All sales final after 30 days.";
        c.PRINTER = "IBM  ";

        put_record(st->CLIENTS, [](ClientsRec& k) {
            k.CLIENT_NO = 12;
            k.CLIENT = "ACME TOOLS";
            k.ADD1 = "12 Main Street";
            k.ADD2 = "Suite 400";
            k.CITY = "Springfield";
            k.STATE = "IL";
            k.ZIP = "62701";
            // The ten digits are stored as one scaled integer, not as text; 2175550134 is already
            // above the signed 32-bit limit of 2147483647.
            k.DAYPHONE.set_scaled(2175550134);
            k.EXTENSION = "221";
            k.EVEPHONE.set_scaled(2175550199);
        });
        // The hammer's vendor is on file, P-001's is not; the other
        // widgets are not on file themselves.
        item("HAMMER-16", "NORTHWIND TRADING", 6.40);
        item("P-001", "GONE VENDOR", 0.80);
        item("SAW-24", "NORTHWIND TRADING", 810.00);
        put_record(st->VENDORS, [](VendorsRec& v) {
            v.VENDOR_NUM = 101;
            v.VENDOR = "NORTHWIND TRADING";
            v.DAYPHONE.set_scaled(3125550140);
            v.EXTENSION = "12";
        });

        put_record(st->ORDERS, [](OrdersRec& o) {
            o.ORDER_NUM = 3;
            o.TYPE = "QUOTATION";
            o.DATE = date_from_ymd(2026, 11, 2);
            o.CLIENT = "ACME TOOLS";
            ship_to(o);
            o.SHIP_TRACK = "1Z999AA10123456784";
            o.TERMS = "NET 30";
            o.PAYMETHOD = "VISA";
            o.PO = "PO-778";
            o.CCNUM = "4111111111111111";
            o.EXPDATE = "12/28";
            o.AUTHORIZE = "A1B2C3";
            o.NOTES = notes("Quote valid 30 days", "", "");
            // The money agrees with the order's single line: 3 x 10.00 is 30.00, the cost is 3 x
            // 6.40 = 19.20, and 6.25 % of 30.00 is 1.875, kept as 1.88. With 5.00 and 2.50 added
            // the total is 39.38. Change the line below and these must change too, together with
            // the golden files.
            o.SUBTOTAL = 30.00;
            o.COST = 19.20;
            o.TAXPCT = 6.25;
            o.TAX = 1.88;
            o.SHIP_AMT = 5.00;
            o.OTHER_AMT = 2.50;
            o.TOTAL = 39.38;
            o.BALANCE = 39.38;
            o.SALESPERSON = "Pat Quinn";
        });
        put_record(st->ORDERS, [](OrdersRec& o) {
            o.ORDER_NUM = 5;
            o.INVOICE_NUM = 1005;
            o.TYPE = "INVOICE";
            o.DATE = date_from_ymd(2026, 12, 1);
            o.CLIENT = "ACME TOOLS";
            ship_to(o);
            o.TERMS = "NET 10";
            o.PAYMETHOD = "CHECK";
            o.PO = "7781-A";
            o.CCNUM = "**********5678";
            o.NOTES = notes("Deliver to dock 3", "", "Call on arrival");
            // The 35 widget lines come to 1.25 x (1 + 4 + ... + 1225) = 18637.50, and the saw adds
            // 1234.00. Tax at 7 % is 1391.005, kept as 1391.01; with 25.00 and 15.00 the total is
            // 21302.51, and 5000.00 paid leaves 16302.51.
            o.SUBTOTAL = 19871.50;
            o.COST = 12000.00;
            o.TAXPCT = 7;
            o.TAX = 1391.01;
            o.SHIP_AMT = 25.00;
            o.COD_AMT = 15.00;
            o.TOTAL = 21302.51;
            o.PAYMENTS = 5000.00;
            o.BALANCE = 16302.51;
            o.SALESPERSON = "Lee Ortiz";
        });
        // No ship-to address, terms or amounts are set here, so this order shows how the layouts
        // come out with those fields blank or zero.
        put_record(st->ORDERS, [](OrdersRec& o) {
            o.ORDER_NUM = 8;
            o.TYPE = "QUOTATION";
            o.DATE = date_from_ymd(2026, 12, 20);
            o.CLIENT = "GHOST LLC";
            o.NOTES = notes("", "Second line only", "");
        });

        // The neighbours catch a document that runs past its own lines: order 3 is followed by a
        // line of order 4, and order 8, which has none, by the line of order 9.
        line(2, "OTHER-2", 1, "Line of order 2", 9.99);
        line(3, "HAMMER-16", 3, "Claw hammer 16 oz", 10.00, 12, 15);
        line(4, "OTHER-4", 1, "Line of order 4", 9.99);
        for (int k = 1; k <= 35; ++k) {
            char part[16];
            // Gives P-001 to P-035. Quantity, price, location and size all grow with k, so a line
            // dropped, repeated or out of place shows up: k = 12 is 12 pieces at 15.00, location
            // 112, size 1.2.
            std::snprintf(part, sizeof part, "P-%03d", k);
            line(5, part, k, "Widget size " + std::to_string(k), k * 1.25, 100 + k, k);
        }
        line(5, "SAW-24", 1, "Panel saw 24 in, fine cut teeth", 1234.00);
        line(9, "OTHER-9", 1, "Line of order 9", 9.99);
    }

    void item(const char* part, const char* vendor, double cost) {
        put_record(st->INVNTORY, [&](InvntoryRec& r) {
            r.PARTNUM = part;
            r.VENDOR = vendor;
            r.COST = cost;
        });
    }
    // Static because the constructor calls it from lambdas that capture nothing.
    static void ship_to(OrdersRec& o) {
        o.SHIPTO = "ACME WAREHOUSE";
        o.SHIPADD1 = "7 Depot Lane";
        o.SHIPADD2 = "Gate B";
        o.SHIPCITY = "Springfield";
        o.SHIPSTATE = "IL";
        o.SHIPZIP = "62702";
        o.SHIPATTN = "Receiving";
    }
    // LOCATION and PROD_SIZE (in tenths) for the packing list.
    void line(int32_t order, const std::string& part, int32_t qty, const std::string& desc, double price,
              int32_t location = 0, int64_t size_tenths = 0) {
        put_record(st->ITEM_ORD, [&](ItemOrdRec& r) {
            r.LOCATION = location;
            // The argument counts tenths: the hammer's 15 stands for a size of 1.5.
            r.PROD_SIZE.set_scaled(size_tenths);
            r.ORDER_NUM = order;
            r.PART_NUM = part;
            r.QTY = qty;
            r.PRODDESC = desc;
            r.ORDERPRICE = price;
        });
    }
    // The order ORDER in the ORDERS buffer, as the detail form leaves it.
    void take_order(int32_t order) {
        // Cleared first, so that nothing but the key value is left over from the order used
        // before.
        st->ORDERS.clear();
        st->ORD.ORDER_NUM = order;
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on without the order it asked for.
        ASSERT_TRUE(st->ORDERS.get(ORDERS_KEYS::ORDER_KEY)) << st->ORDERS.error();
    }
    void expect_document(const std::string& golden_name) {
        // Exactly one file must have been routed since routed was last cleared, so callers clear
        // it before each run. The ASSERT also guards the use of routed[0] below.
        ASSERT_EQ(routed.size(), 1u) << golden_name;
        const std::string want = golden(golden_name);
        // Compared with == inside EXPECT_TRUE so that a failure reports the first difference
        // instead of both whole documents.
        EXPECT_TRUE(routed[0] == want) << golden_name << ": " << first_difference(routed[0], want);
    }
};

// One run: proc prints the order numbered order, and the result must equal the golden file and
// leave pages in GLO.PAGES.
struct DocumentCase {
    const char* name;
    void (*proc)(Station&);
    int32_t order;
    const char* file;
    int pages;
};

// Five procedures, each with the same three orders. The 36 lines of order 5 fill two pages in the
// order and packing layouts but four in the ticket layouts.
const DocumentCase kDocuments[] = {
    {"PRINT_ORDER quotation", PRINT_ORDER, 3, "print_order_quote.txt", 1},
    {"PRINT_ORDER two pages", PRINT_ORDER, 5, "print_order_multi.txt", 2},
    {"PRINT_ORDER no client", PRINT_ORDER, 8, "print_order_noclient.txt", 1},
    {"PRINT_ORDERE quotation", PRINT_ORDERE, 3, "print_ordere_quote.txt", 1},
    {"PRINT_ORDERE two pages", PRINT_ORDERE, 5, "print_ordere_multi.txt", 2},
    {"PRINT_ORDERE no client", PRINT_ORDERE, 8, "print_ordere_noclient.txt", 1},
    {"PRINT_PACK one line", PRINT_PACK, 3, "print_pack_quote.txt", 1},
    {"PRINT_PACK two pages", PRINT_PACK, 5, "print_pack_multi.txt", 2},
    {"PRINT_PACK no client", PRINT_PACK, 8, "print_pack_noclient.txt", 1},
    {"PRINT_TICKET one line", PRINT_TICKET, 3, "print_ticket_quote.txt", 1},
    {"PRINT_TICKET four pages", PRINT_TICKET, 5, "print_ticket_multi.txt", 4},
    {"PRINT_TICKET no client", PRINT_TICKET, 8, "print_ticket_noclient.txt", 1},
    {"PRINT_TICKEE one line", PRINT_TICKEE, 3, "print_tickee_quote.txt", 1},
    {"PRINT_TICKEE four pages", PRINT_TICKEE, 5, "print_tickee_multi.txt", 4},
    {"PRINT_TICKEE no client", PRINT_TICKEE, 8, "print_tickee_noclient.txt", 1},
};

TEST_F(Documents, EachDocumentIsItsLayoutByteForByte) {
    for (const DocumentCase& c : kDocuments) {
        SCOPED_TRACE(c.name);
        routed.clear();
        take_order(c.order);
        run(c.proc);
        expect_document(c.file);
        // The cases share one station, so the count has to start over with each document: a
        // one-page case follows each longer one.
        EXPECT_EQ(st->GLO.PAGES, c.pages);
        EXPECT_EQ(st->GLO.REPORTFILE.str(), "RP36666.TMP");   // the "+" is off again
    }
}

// The type must match as a whole: "IBMX " begins like a known type and still prints nothing, as
// does an empty one.
TEST_F(Documents, ThePrinterTypeChoosesTheCharacterSet) {
    const struct {
        const char* printer;
        const char* invoice;   // nullptr: nothing is printed
        const char* ticket;
    } cases[] = {
        {"IBM  ", "print_order_quote.txt", "print_ticket_quote.txt"},
        {"EPSON", "print_ordere_quote.txt", "print_tickee_quote.txt"},
        {"HP   ", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"IBMX ", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        st->COM.PRINTER = c.printer;
        // Both choosers are tried with each printer type. Order 3 is read again before each, so
        // neither depends on what the other left in the buffer.
        for (auto [how, file] : {std::pair{&PRINT_ORDHOW, c.invoice}, std::pair{&PRINT_TICHOW, c.ticket}}) {
            routed.clear();
            take_order(3);
            run(how);
            if (file) expect_document(file);
            else EXPECT_TRUE(routed.empty());
        }
    }
}

// The label and the envelope read the order again by its number: the rest
// of the ORDERS buffer does not matter.
TEST_F(Documents, LabelAndEnvelopeReadTheOrderByItsNumber) {
    const struct {
        const char* name;
        void (*proc)(Station&);
        int32_t order;
        const char* file;
    } cases[] = {
        {"PRINT_LABEL", PRINT_LABEL, 3, "print_label_quote.txt"},
        {"PRINT_LABEL no client", PRINT_LABEL, 8, "print_label_noclient.txt"},
        {"PRINT_ENVLOP", PRINT_ENVLOP, 3, "print_envlop_quote.txt"},
        {"PRINT_ENVLOP no client", PRINT_ENVLOP, 8, "print_envlop_noclient.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routed.clear();
        st->ORDERS.clear();
        st->ORD.ORDER_NUM = c.order;
        // A wrong client on purpose: a procedure that trusted the buffer instead of reading the
        // order again would not match the golden file.
        st->ORD.CLIENT = "SOMEONE ELSE";
        run(c.proc);
        expect_document(c.file);
    }
}

// No order 77 is stored by the fixture, so the read by number finds nothing and no file may be
// routed.
TEST_F(Documents, LabelOfAnOrderNotOnFilePrintsNothing) {
    for (auto proc : {&PRINT_LABEL, &PRINT_ENVLOP}) {
        routed.clear();
        st->ORDERS.clear();
        st->ORD.ORDER_NUM = 77;
        run(proc);
        EXPECT_TRUE(routed.empty());
    }
}

// Outer blanks are dropped, then every character but the last four becomes a star, hyphens
// included: the 19 characters of "4111-1111-1111-1234" give 15 stars and 1234. A number already
// masked comes out the same, and one shorter than four characters is left as it is.
TEST(CardNumber, OnlyTheLastFourDigitsShow) {
    const struct {
        const char* stored;
        const char* printed;
    } cases[] = {
        {"4111111111111111", "************1111"},
        {"************1111", "************1111"},
        {"4111-1111-1111-1234   ", "***************1234"},
        {"  378282246310005", "***********0005"},
        {"123", "123"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(masked_card(c.stored), c.printed) << c.stored;
}

}  // namespace
}  // namespace orb
