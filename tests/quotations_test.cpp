// The quotation screens as a user meets them: the quotation list, the new
// order form with its client list, copying an order's lines into a new or
// an existing quotation, and the order pick list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sqlite3.h>

#include <optional>

#include "support/forms.hpp"
#include "orders/quotations.hpp"
#include "runtime/storage/sqlite.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;
using Numbers = std::vector<int32_t>;

// The date a new form is expected to show as today: the first test reads 12/22/26 from a fresh
// order form. order() also falls back on it when a case gives no date.
const int32_t kToday = date_from_ymd(2026, 12, 22);

// VIEW_ORDS: 18 rows from line 5; client at column 3, reference at 36, date
// at 66, the order number in columns 74-79.
constexpr int kRow = 5, kRows = 18;
// Rows without text are left out, so an empty list compares equal to Names{} and the size of the
// result is the number of quotations on screen.
Names quote_clients(const HeadlessTerminal& t) { return list_rows(t, kRow, 3, 32, kRows); }
Names quote_numbers(const HeadlessTerminal& t) { return list_rows(t, kRow, 74, 6, kRows); }
// Counts from 1, so 1 means the top row at screen line kRow and 2 the row below it.
int quote_highlight(const HeadlessTerminal& t) { return highlighted_row(t, kRow, 3, kRows); }

// The New Order Form: window at line 1, column 14; its fields at column 32
// on lines 5 (date) to 9 (tax); the message line on line 3.
constexpr int kFormCol = 32;
constexpr int kDateRow = 5, kClientRow = 6, kRefRow = 7, kClassRow = 8, kTaxRow = 9;
// The text is trimmed, so a field not yet filled compares equal to "" whatever width is asked for.
std::string form_field(const HeadlessTerminal& t, int row, int width) { return trimmed(t.text(row, kFormCol, width)); }
std::string form_message(const HeadlessTerminal& t) { return message_line(t, 3); }

// PICK_ORD: window at line 5; rows on lines 9-17; number at column 2,
// client 9, reference 27, date 43, invoice number 52, type 59, total 69.
constexpr int kPickRow = 9, kPickRows = 9;
Names pick_numbers(const HeadlessTerminal& t) { return list_rows(t, kPickRow, 2, 6, kPickRows); }
int pick_highlight(const HeadlessTerminal& t) { return highlighted_row(t, kPickRow, 2, kPickRows); }

// The values of one order as a test needs them. The tests name just the members that matter to
// them, and C++ wants designated members in the order declared here: a new member has to go where
// the existing lists still follow that order.
struct Order {
    int32_t no;
    const char* type = "QUOTATION";
    const char* client = "ACME TOOLS";
    // 0 stands for "no date given"; order() then stores kToday, so an order with a zero date
    // cannot be made this way.
    int32_t date = 0;
    const char* ref = "";
    int32_t invoice = 0;
    double total = 0;
    // Stays 1 unless a test sets it, also when another client name is given. What ties an order to
    // a client in the lists here is the name.
    int32_t client_no = 1;
};

// Each test queues its keys and then() checks on t first and runs a screen afterwards, through
// view() or drive(); the checks are made when the script reaches them. A script therefore has to
// hold every key up to the one that leaves the screen, and variables captured by reference must
// still exist while the screen runs.
struct Quotes : DeskTest {

    // put_client takes the tax before the price class, the other way round from this helper, so
    // the two are swapped in the call.
    int64_t client(int32_t no, const char* name, uint8_t price_class, double tax) {
        return put_client(*a, no, name, 0, "", tax, price_class);
    }
    // Clears the buffer first, so that fields not set here do not keep values of the record
    // handled before. A failed add is reported with the station's error text, but the test goes
    // on.
    int64_t order(const Order& o) {
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = o.no;
        a->ORD.TYPE = o.type;
        a->ORD.CLIENT = o.client;
        a->ORD.CLIENT_NO = o.client_no;
        a->ORD.DATE = o.date ? o.date : kToday;
        a->ORD.ORDERREF = o.ref;
        a->ORD.INVOICE_NUM = o.invoice;
        a->ORD.TOTAL = o.total;
        // Marks invoices so that the F4 test has something to tell apart: the source order has
        // "Y", and its copy must come out blank.
        if (std::string_view(o.type) == "INVOICE") a->ORD.INV_ADJUSTED = "Y";
        a->ORD.PRICECLASS = 1;
        EXPECT_TRUE(a->ORDERS.add()) << a->error();
        return a->ORDERS.recno();
    }
    // Fills a line with values that a copy has to carry over. The unit cost is half the price, so
    // a price of 3.5 gives a cost of 1.75, which the copy tests compare.
    int64_t line(int32_t order_no, const char* part, int32_t qty = 1, double price = 10) {
        a->ITEM_ORD.clear();
        a->ITE.ORDER_NUM = order_no;
        a->ITE.PART_NUM = part;
        a->ITE.QTY = qty;
        a->ITE.ORDERPRICE = price;
        a->ITE.UNITCOST = price / 2;
        a->ITE.PRODDESC = std::string("ITEM ") + part;
        // Fixed values unlike those of the orders, whose client number is 1 by default. A copy
        // that filled the client from its new order, or dropped the location, would differ from
        // its source.
        a->ITE.CLIENT_NO = 9;
        a->ITE.LOCATION = 4;
        EXPECT_TRUE(a->ITEM_ORD.add()) << a->error();
        // The record number lets a test get at this very line again, as the one that holds a line
        // from a second station does.
        return a->ITEM_ORD.recno();
    }
    // No orders and no lines.
    // The order files as a new company has them: no orders, and no
    // numbers given before.
    void wipe() {
        // Lines are deleted one by one, but the order file is removed and created again: deleting
        // its records would not do, because the number of a deleted order stays given and the next
        // case could not start from 1.
        a->ITEM_ORD.set(KeyedFile::RECORD_ORDER);
        while (a->ITEM_ORD.next()) ASSERT_TRUE(a->ITEM_ORD.del());
        // The file is closed before it is removed and created again under the same station.
        // ASSERT_TRUE can be used here because the function returns void; it leaves wipe() on
        // failure, not the test that called it.
        ASSERT_TRUE(a->ORDERS.close());
        ASSERT_TRUE(remove_file(a->dir, a->ORDERS.layout()));
        ASSERT_TRUE(a->ORDERS.create()) << a->ORDERS.error();
    }
    void remove_order(int32_t no) {
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = no;
        // The record has to be read by its number first, since del() takes away the record just
        // read.
        ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
        ASSERT_TRUE(a->ORDERS.del());
    }

    // What is on file, read without disturbing the buffers.
    Numbers order_numbers() {
        // Then() checks call this while a screen is open and using ORD, so the buffer is saved and
        // put back. Just the buffer is restored, not the place reached in the file.
        const OrdersRec keep = a->ORD;
        Numbers out;
        // Reading by ORDER_KEY gives the numbers in ascending order, whatever order the records
        // were added in. Invoices are included, unlike in the quotation list.
        a->ORDERS.set(ORDERS_KEYS::ORDER_KEY);
        while (a->ORDERS.next()) out.push_back(a->ORD.ORDER_NUM);
        a->ORD = keep;
        return out;
    }
    OrdersRec stored(int32_t no) {
        const OrdersRec keep = a->ORD;
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = no;
        // A missing order is reported as a failure, but the function still returns, with whatever
        // the buffer then holds. Checks on the result may fail as a consequence.
        EXPECT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY)) << "order " << no;
        const OrdersRec r = a->ORD;
        a->ORD = keep;
        return r;
    }
    std::vector<ItemOrdRec> lines_of(int32_t no) {
        const ItemOrdRec keep = a->ITE;
        std::vector<ItemOrdRec> out;
        // The whole file is read in record order and filtered by number, so lines come back in the
        // order they were added. The copy tests depend on this: copied lines are expected after
        // those already there.
        a->ITEM_ORD.set(KeyedFile::RECORD_ORDER);
        while (a->ITEM_ORD.next())
            if (a->ITE.ORDER_NUM == no) out.push_back(a->ITE);
        a->ITE = keep;
        return out;
    }
    Names parts_of(int32_t no) {
        Names out;
        for (const ItemOrdRec& l : lines_of(no)) out.push_back(l.PART_NUM.str());
        return out;
    }

    // Runs the quotation list on the script queued so far. The tests pass 0 to maintain the list
    // and 4 to choose from it.
    void view(int request = 0) {
        a->GLO.REQUEST = static_cast<Request>(request);
        drive(a, VIEW_ORDS);
    }
    // From the date field of the New Order Form: the client chosen through
    // the client list, the reference typed, class and tax as they come.
    HeadlessTerminal& header(const char* client_name, const char* ref) {
        // The keys in turn: Enter leaves the date, the name is typed, Enter opens the client list
        // at the nearest name, Enter takes it, the reference is typed and Enter leaves it. The
        // cursor is then on the price class, where the callers go on.
        return t.key(K_ENTER).type(client_name).key(K_ENTER).key(K_ENTER).type(ref).key(K_ENTER);
    }
};

// ---------------------------------------------------------------- new quotations

TEST_F(Quotes, TheFirstQuotationInAnEmptyFileIsNumberOneWithItsClientsValues) {
    // The two clients differ in class and tax, so the values that appear on the form show which
    // client they came from.
    client(1, "ACME TOOLS", 2, 6.5);
    client(2, "BAKER BROS", 1, 4);
    t.then([&] {
         // find() gives line and column, counted as in the screen layouts noted at the top, so
         // this also fixes where the text stands.
         EXPECT_EQ(t.find("Find Quote :"), std::make_pair(2, 3));
         EXPECT_EQ(t.find("Ordered By"), std::make_pair(4, 3));
         EXPECT_EQ(t.find("Quotation Reference"), std::make_pair(4, 36));
         EXPECT_EQ(t.find("Date"), std::make_pair(4, 66));
         EXPECT_EQ(t.text(4, 75, 5), "Quote");
         EXPECT_EQ(t.find("[ENTER] View Order  [INS] Add New Order  [DEL] Delete Order  [F4] Copy Quote"),
                   std::make_pair(24, 3));
         EXPECT_EQ(quote_clients(t), Names{});
     })
        .key(K_INS)
        .then([&] {
            EXPECT_TRUE(t.shows("New Order Form"));
            EXPECT_EQ(form_message(t), "Record will be Added");
            EXPECT_EQ(t.find("ORDER DATE"), std::make_pair(kDateRow, 17));
            EXPECT_EQ(t.find("CLIENT NAME").first, kClientRow);
            EXPECT_EQ(t.find("REFERENCE").first, kRefRow);
            EXPECT_EQ(t.find("PRICE CLASS").first, kClassRow);
            EXPECT_EQ(t.find("SALES TAX %").first, kTaxRow);
            EXPECT_EQ(form_field(t, kDateRow, 8), "12/22/26");   // today
            EXPECT_EQ(t.cursor().row, kDateRow);
            // The record is on file while the form is still being filled in. That is what keeps
            // another station from getting the same number.
            EXPECT_EQ(order_numbers(), Numbers{1});   // reserved at once
        })
        .key(K_ENTER)
        .type("ACME")
        .key(K_ENTER)
        .then([&] {   // the client list, at the nearest name
            EXPECT_EQ(t.find("Find Client :").first, 2);
            EXPECT_EQ(highlighted_row(t, 5, 3, 17), 1);
            EXPECT_EQ(trimmed(t.text(5, 4, 32)), "ACME TOOLS");
        })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(form_field(t, kClientRow, 32), "ACME TOOLS"); })
        .type("SPRING SALE")
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(form_field(t, kClassRow, 1), "2"); })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(form_field(t, kTaxRow, 7), "6.500"); })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(quote_clients(t), Names{"ACME TOOLS"});
            EXPECT_EQ(trimmed(t.text(kRow, 36, 28)), "SPRING SALE");
            EXPECT_EQ(t.text(kRow, 66, 8), "12/22/26");
            EXPECT_EQ(quote_numbers(t), Names{"1"});
            EXPECT_EQ(quote_highlight(t), 1);
        })
        .keys({K_ESC, K_ESC});
    // Nothing queued above happens before this call. The two Escs at the end of the script leave
    // the list; without them the list would still be waiting for a key when the script runs out.
    view();
    ASSERT_EQ(order_numbers(), Numbers{1});
    // Read back from the file once the screen has returned, so these checks hold for what was
    // saved and not just for what was shown.
    const OrdersRec o = stored(1);
    EXPECT_EQ(o.TYPE, "QUOTATION");
    EXPECT_EQ(o.DATE, kToday);
    EXPECT_EQ(o.CLIENT, "ACME TOOLS");
    EXPECT_EQ(o.CLIENT_NO, 1);
    EXPECT_EQ(o.ORDERREF, "SPRING SALE");
    EXPECT_EQ(o.PRICECLASS, 2);
    EXPECT_DOUBLE_EQ(o.TAXPCT, 6.5);
    EXPECT_EQ(o.INVOICE_NUM, 0);
    EXPECT_TRUE(o.INV_ADJUSTED.blank());
}

TEST_F(Quotes, TheNewNumberIsTheHighestPlusOneAndACancelledFormLeavesNoRecord) {
    // One way of giving up a new order: the orders made and deleted beforehand, the number the
    // form must reserve, and the keys that cancel it.
    struct Case {
        const char* what;
        Numbers made, deleted;
        int32_t expected;
        std::vector<int> cancel;   // from the date field
    };
    // With orders 1 to 7 on file the next number is 8, whether 7 or 3 has been deleted. In the
    // last case the form has reached the reference, so it takes three Escs to get out, where one
    // is enough from the date.
    const std::vector<Case> cases = {
        {"empty file, Esc", {}, {}, 1, {K_ESC}},
        // A deleted order's number stays given: its payments keep it.
        {"1..7 with 7 deleted, Ctrl-Esc", {1, 2, 3, 4, 5, 6, 7}, {7}, 8, {K_CTRL_ESC}},
        {"a gap below the highest is not reused", {1, 2, 3, 4, 5, 6, 7}, {3}, 8, {K_ESC}},
        {"cancelled after the client was chosen", {1}, {}, 2, {K_ENTER, 'A', K_ENTER, K_ENTER, K_ESC, K_ESC, K_ESC}},
    };
    client(1, "ACME TOOLS", 1, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wipe();
        for (int32_t n : c.made) order({.no = n});
        for (int32_t n : c.deleted) remove_order(n);
        const Numbers before = order_numbers();
        // Filled by the check below while the form is open, since the reservation is gone again by
        // the time view() returns.
        Numbers reserved_then;
        t.key(K_INS).then([&] { reserved_then = order_numbers(); });
        for (int k : c.cancel) t.key(k);
        // All orders made here are quotations, so the list must show as many rows as there are
        // orders on file.
        t.then([&] { EXPECT_EQ(quote_numbers(t).size(), before.size()); }).keys({K_ESC, K_ESC});
        view();
        // The expected number is higher than those in the file, so adding it at the end keeps the
        // ascending order that order_numbers() returns.
        Numbers with_new = before;
        with_new.push_back(c.expected);
        EXPECT_EQ(reserved_then, with_new);
        EXPECT_EQ(order_numbers(), before);
    }
}

TEST_F(Quotes, TwoStationsAddingAtOnceGetDifferentNumbers) {
    client(1, "ACME TOOLS", 1, 5);
    client(2, "BAKER BROS", 1, 5);
    order({.no = 4});
    // A second station on the same directory, with its own terminal and buffers but the same
    // files.
    Desk b(dir.path());
    t.key(K_INS)
        .then([&] {
            // While this station's form is open, the other one adds too.
            b.t().key(K_INS).key(K_ENTER).type("BAKER").keys({K_ENTER, K_ENTER}).type("FROM B").key(K_ENTER)
                .keys({K_ENTER, K_ENTER})
                .keys({K_ESC, K_ESC});
            // The second station's whole run takes place inside this check, while the first one is
            // stopped with its form open. Both have a reservation on file at that time.
            b->GLO.REQUEST = Request::Done;
            drive(b, VIEW_ORDS);
        });
    // These keys follow the check in the script, so the first station saves after the second has
    // finished. It still keeps 5: the highest number was 4 when it pressed Ins, and the second
    // station then found 5 taken and got 6.
    header("ACME", "FROM A").keys({K_ENTER, K_ENTER}).keys({K_ESC, K_ESC});
    view();
    EXPECT_EQ(order_numbers(), (Numbers{4, 5, 6}));
    EXPECT_EQ(stored(5).ORDERREF, "FROM A");
    EXPECT_EQ(stored(5).CLIENT, "ACME TOOLS");
    EXPECT_EQ(stored(6).ORDERREF, "FROM B");
    EXPECT_EQ(stored(6).CLIENT, "BAKER BROS");
}

// ---------------------------------------------------------------- the header form

TEST_F(Quotes, PriceClassAndTaxComeFromTheClientUnlessTyped) {
    // Class and tax both differ between the clients, so each value can be seen to follow the
    // client or to stay as typed.
    client(1, "ACME TOOLS", 2, 6.5);
    client(2, "ZENITH CORP", 3, 8.25);
    struct Case {
        const char* what;
        std::function<void(HeadlessTerminal&)> from_class;   // keys from the price class field to the save
        uint8_t price_class;
        double tax;
    };
    // A value typed by the user is kept, one filled in from the client is replaced with the
    // client. With ZENITH chosen in place of ACME, class 2 becomes 3 and tax 6.5 becomes 8.25, but
    // a typed tax of 7 stays 7 while the class still changes to 3.
    const std::vector<Case> cases = {
        {"nothing typed", [](HeadlessTerminal& k) { k.keys({K_ENTER, K_ENTER}); }, 2, 6.5},
        {"class typed", [](HeadlessTerminal& k) { k.type("3").keys({K_ENTER, K_ENTER}); }, 3, 6.5},
        {"tax typed", [](HeadlessTerminal& k) { k.key(K_ENTER).type("7.25").key(K_ENTER); }, 2, 7.25},
        {"class typed, then back over the reference",
         [](HeadlessTerminal& k) { k.type("1").key(K_UP).keys({K_ENTER, K_ENTER, K_ENTER}); }, 1, 6.5},
        {"Ctrl-Enter from the class", [](HeadlessTerminal& k) { k.key(K_CTRL_ENTER); }, 2, 6.5},
        {"another client chosen: filled values follow it",
         [](HeadlessTerminal& k) {
             // Enter goes on to the tax, three Ups go back over class and reference to the client.
             // After the new choice three Enters pass reference, class and tax, and the last one
             // saves.
             k.key(K_ENTER).keys({K_UP, K_UP, K_UP}).type("ZEN").keys({K_ENTER, K_ENTER})
                 .keys({K_ENTER, K_ENTER, K_ENTER});
         },
         3, 8.25},
        {"another client chosen: a typed tax stays",
         [](HeadlessTerminal& k) {
             // The same way back as above, but with a tax typed before leaving the field, so it
             // counts as the user's own value.
             k.key(K_ENTER).type("7").keys({K_UP, K_UP, K_UP}).type("ZEN").keys({K_ENTER, K_ENTER})
                 .keys({K_ENTER, K_ENTER, K_ENTER});
         },
         3, 7},
    };
    // Each case saves one quotation and none is deleted, so the first case is order 1 and the case
    // count is also the number to read back.
    int32_t no = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++no;
        t.key(K_INS);
        header("ACME", "REF");
        c.from_class(t);
        t.keys({K_ESC, K_ESC});
        view();
        const OrdersRec o = stored(no);
        EXPECT_EQ(o.PRICECLASS, c.price_class);
        EXPECT_DOUBLE_EQ(o.TAXPCT, c.tax);
    }
}

TEST_F(Quotes, APriceClassOutsideOneToThreeRingsTheBellAndStays) {
    client(1, "ACME TOOLS", 2, 6.5);
    // The values next to the permitted range of 1 to 3, on either side.
    for (const char* typed : {"0", "4"}) {
        SCOPED_TRACE(typed);
        // The terminal counts beeps from its start, so the count is taken just before the bad
        // class is typed and the checks compare with that. The second round would otherwise
        // include the bells of the first.
        int beeps = 0;
        t.key(K_INS);
        header("ACME", "REF")
            .then([&] { beeps = t.beeps(); })
            .type(typed)
            .key(K_ENTER)
            .then([&] {
                EXPECT_EQ(t.beeps(), beeps + 1);
                EXPECT_EQ(t.cursor().row, kClassRow);
            })
            .key(K_CTRL_ENTER)   // refused again: the bell, the cursor stays
            .then([&] {
                EXPECT_EQ(t.beeps(), beeps + 2);
                EXPECT_EQ(t.cursor().row, kClassRow);
                EXPECT_EQ(order_numbers(), Numbers{1});   // nothing written but the reservation
                // The typed header, with the client already chosen on the form, must still be in
                // the buffer alone; the reserved record on file has no client yet.
                EXPECT_TRUE(stored(1).CLIENT.blank());
            })
            .type("3")
            .key(K_ENTER)
            .then([&] { EXPECT_EQ(t.cursor().row, kTaxRow); })
            .key(K_CTRL_ESC)
            .keys({K_ESC, K_ESC});
        view();
        // The cancelled form takes its reservation along, and the next round expects number 1
        // again. A number given up this way is not used up, unlike that of a deleted order.
        EXPECT_EQ(order_numbers(), Numbers{});
    }
}

TEST_F(Quotes, ACancelledClientLookupGoesBackToTheDateAndKeepsTheClient) {
    client(1, "ACME TOOLS", 2, 6.5);
    client(2, "ZENITH CORP", 3, 8.25);
    // The quotation has client number 1 and a reference, so the checks at the end can show that
    // neither was changed by the two lookups.
    order({.no = 1, .ref = "KEEP"});
    t.key(K_ENTER)   // change the quotation's header
        .then([&] { EXPECT_EQ(form_message(t), "Record will be Changed"); })
        .key(K_ENTER)
        .type("ZEN")
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(5, 4, 32)), "ZENITH CORP"); })
        .keys({K_ESC, K_ESC})   // out of the client list without choosing
        .then([&] {
            // Leaving the client list without a choice sends the cursor to the first field, not
            // back to the client, and the typed "ZEN" gives way to the former name.
            EXPECT_EQ(t.cursor().row, kDateRow);
            EXPECT_EQ(form_field(t, kClientRow, 32), "ACME TOOLS");
            // The buffer is checked as well as the screen: name and number have to go back
            // together, or a later save would store the one with the other's value.
            EXPECT_EQ(a->ORD.CLIENT, "ACME TOOLS");
            EXPECT_EQ(a->ORD.CLIENT_NO, 1);
        })
        .key(K_CTRL_ENTER)   // all fields again: the client list opens once more
        .then([&] { EXPECT_TRUE(t.shows("Find Client :")); })
        .key(K_CTRL_ESC)
        .then([&] { EXPECT_EQ(t.cursor().row, kDateRow); })
        .key(K_CTRL_ESC)
        .then([&] { EXPECT_EQ(quote_clients(t), Names{"ACME TOOLS"}); })
        .keys({K_ESC, K_ESC});
    // The script needs one Ctrl-Esc for the client list and another for the form before the two
    // Escs leave the quotation list.
    view();
    const OrdersRec o = stored(1);
    EXPECT_EQ(o.CLIENT, "ACME TOOLS");
    EXPECT_EQ(o.CLIENT_NO, 1);
    EXPECT_EQ(o.ORDERREF, "KEEP");
}

TEST_F(Quotes, ANewQuotationWhoseClientLookupIsCancelledHasNoClient) {
    client(1, "ACME TOOLS", 2, 6.5);
    t.key(K_INS)
        .key(K_ENTER)
        .type("ACME")
        .key(K_ENTER)
        .keys({K_ESC, K_ESC})
        .then([&] {
            EXPECT_EQ(t.cursor().row, kDateRow);
            EXPECT_EQ(form_field(t, kClientRow, 32), "");
            // There is no former client to go back to, so name and number are both empty and the
            // text typed for the search is not kept as a name.
            EXPECT_EQ(a->ORD.CLIENT_NO, 0);
        })
        .key(K_ESC)
        .keys({K_ESC, K_ESC});
    view();
    EXPECT_EQ(order_numbers(), Numbers{});
}

// ---------------------------------------------------------------- deleting

TEST_F(Quotes, DeletingAQuotationDeletesExactlyItsLines) {
    // Order 3 is an invoice for the same client as order 1. It shows that lines are deleted by
    // order number and not by client.
    order({.no = 1, .client = "ACME TOOLS"});
    order({.no = 2, .client = "BAKER BROS"});
    order({.no = 3, .type = "INVOICE", .client = "ACME TOOLS", .invoice = 1001});
    // Lines of the three orders mixed in record order.
    for (const char* p : {"A1", "B1", "C1", "A2", "B2", "A3"}) line(p[0] == 'A' ? 1 : p[0] == 'B' ? 2 : 3, p);
    // Del works on the highlighted row, which is order 1 here because ACME comes before BAKER. The
    // form then asks for Enter as confirmation.
    t.key(K_DEL)
        .then([&] { EXPECT_EQ(form_message(t), "Press Enter to Delete"); })
        .key(K_ENTER)
        .then([&] {
            // The invoice does not appear in this list, so BAKER alone is left on screen while
            // orders 2 and 3 are still on file.
            EXPECT_EQ(quote_clients(t), Names{"BAKER BROS"});
            EXPECT_EQ(parts_of(1), Names{});
        })
        .keys({K_ESC, K_ESC});
    view();
    EXPECT_EQ(order_numbers(), (Numbers{2, 3}));
    EXPECT_EQ(parts_of(1), Names{});
    EXPECT_EQ(parts_of(2), (Names{"B1", "B2"}));
    EXPECT_EQ(parts_of(3), Names{"C1"});
}

TEST_F(Quotes, ALineThatCannotBeDeletedIsSaidAndTheOthersGo) {
    order({.no = 1});
    line(1, "A1");
    // The held line is the middle one, so the test also shows that deleting goes on with A3 after
    // the refusal.
    const int64_t held = line(1, "A2");
    line(1, "A3");
    Desk b(dir.path());
    // With holding switched on, the read below keeps the record for the second station, and the
    // first one's delete of A2 is refused until it is let go.
    b->ITEM_ORD.hold(0);
    ASSERT_TRUE(b->ITEM_ORD.get_recno(held));   // the other station is saving this line
    t.key(K_DEL)
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("Deleting from ITEM_ORD")) << t.screen_text();
            EXPECT_TRUE(t.shows("RECORD IS ALREADY HELD"));
        })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    view();
    // The order goes even though one of its lines could not. A2 then stays on file under a number
    // that has no order.
    EXPECT_EQ(order_numbers(), Numbers{});
    EXPECT_EQ(parts_of(1), Names{"A2"});
}

// ---------------------------------------------------------------- F4: copy into a new quotation

TEST_F(Quotes, F4CopiesThePickedOrdersLinesIntoANewQuotation) {
    // The client for the new header. The names in the source orders need no client records, as
    // they are just text in the order.
    client(3, "CARTER INC", 3, 8.25);
    struct Case {
        const char* what;
        bool save;
    };
    for (const Case& c : {Case{"header saved", true}, Case{"header form cancelled", false}}) {
        SCOPED_TRACE(c.what);
        wipe();
        HeadlessTerminal& k = t;
        // The lines of the two orders are mixed, so a copy that took neighbouring records instead
        // of matching the order number would be noticed.
        order({.no = 1, .client = "ACME TOOLS"});
        order({.no = 2, .type = "INVOICE", .client = "BAKER BROS", .invoice = 1001, .total = 50});
        line(1, "A1");
        line(2, "X", 3, 12.5);
        line(1, "A2");
        line(2, "Y", 1, 7);
        line(2, "Z", 2, 1.25);

        k.key(K_F(4))
            .then([&] {
                // The pick list shows invoices too, so lines can be copied from an order that the
                // quotation list leaves out.
                EXPECT_EQ(pick_numbers(k), (Names{"1", "2"}));
                EXPECT_EQ(pick_highlight(k), 1);   // at the highlighted quotation
            })
            .key(K_DOWN)
            .key(K_ENTER)
            .then([&] {
                EXPECT_EQ(form_message(k), "Record will be Added");
                EXPECT_EQ(form_field(k, kClientRow, 32), "");   // the header is entered anew
                EXPECT_EQ(form_field(k, kDateRow, 8), "12/22/26");
            });
        if (c.save) {
            k.key(K_ENTER).type("CARTER").keys({K_ENTER, K_ENTER}).type("REPEAT").keys({K_ENTER, K_ENTER, K_ENTER});
        } else {
            // Cancelling here differs from cancelling after Ins: the new quotation and its copied
            // lines stay on file, just without client, reference and price class.
            k.key(K_CTRL_ESC);
        }
        k.then([&] {
             // The new quotation is highlighted: CARTER after ACME, a blank client first.
             EXPECT_EQ(quote_numbers(k), c.save ? (Names{"1", "3"}) : (Names{"3", "1"}));
             EXPECT_EQ(quote_highlight(k), c.save ? 2 : 1);
         })
            .keys({K_ESC, K_ESC});
        a->GLO.REQUEST = Request::Done;
        drive(a, VIEW_ORDS);

        EXPECT_EQ(order_numbers(), (Numbers{1, 2, 3}));
        const OrdersRec n = stored(3);
        EXPECT_EQ(n.TYPE, "QUOTATION");
        EXPECT_EQ(n.INVOICE_NUM, 0);
        EXPECT_TRUE(n.INV_ADJUSTED.blank());
        EXPECT_EQ(n.CLIENT, c.save ? "CARTER INC" : "");
        EXPECT_EQ(n.ORDERREF, c.save ? "REPEAT" : "");
        EXPECT_EQ(n.PRICECLASS, c.save ? 3 : 0);
        // Lines are compared in record order, so the copy must keep the sequence X, Y, Z of its
        // source.
        const std::vector<ItemOrdRec> src = lines_of(2), copy = lines_of(3);
        // ASSERT stops the test when the sizes are wrong; the loop below indexes both vectors and
        // would otherwise read past the shorter one.
        ASSERT_EQ(copy.size(), 3u);
        ASSERT_EQ(src.size(), 3u);
        for (size_t i = 0; i < copy.size(); ++i) {
            // A copied line is its source with another order number. Everything else same()
            // compares has to match, including the line's client number 9, which is not taken from
            // the new header.
            ItemOrdRec expected = src[i];
            expected.ORDER_NUM = 3;
            EXPECT_TRUE(a->ITEM_ORD.same(copy[i], expected)) << i;
        }
        EXPECT_EQ(parts_of(1), (Names{"A1", "A2"}));
        EXPECT_EQ(stored(2).TYPE, "INVOICE");   // the source is not touched
        EXPECT_EQ(stored(2).INVOICE_NUM, 1001);
    }
}

TEST_F(Quotes, EscInTheOrderPickListAfterF4LeavesTheQuotationList) {
    order({.no = 1});
    line(1, "A1");
    struct Case {
        const char* what;
        std::vector<int> keys;
        // The mode in which the list is entered. It must come back unchanged, as nothing was
        // chosen.
        int request;
    };
    const std::vector<Case> cases = {
        {"Esc, Esc; maintenance", {K_F(4), K_ESC, K_ESC}, 0},
        {"Ctrl-Esc; choosing", {K_F(4), K_CTRL_ESC}, 4},
        {"typed a number, then Esc twice", {K_F(4), '1', K_ESC, K_ESC}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k : c.keys) t.key(k);
        // Empties the buffer left by the case before, so that each case starts the list without an
        // order to open at.
        a->ORDERS.clear();
        view(c.request);   // the script ends with the pick list: VIEW_ORDS must have returned
        EXPECT_EQ(a->GLO.REQUEST, static_cast<Request>(c.request));
        // No new quotation has been reserved at this point: F4 creates one after an order is
        // picked, not before.
        EXPECT_EQ(order_numbers(), Numbers{1});
        EXPECT_EQ(parts_of(1), Names{"A1"});
    }
}

// ---------------------------------------------------------------- Alt-C and COPY_ORD

TEST_F(Quotes, AltCCopiesAPickedOrdersLinesIntoTheHighlightedQuotation) {
    struct Case {
        const char* what;
        int move;   // in the pick list, which opens at the target
        Names target_lines;
    };
    // The target is order 2 with the line B1. Up moves to order 1 and adds A1 and A2 behind it;
    // without a move the order is copied into itself and B1 appears twice, not more.
    const std::vector<Case> cases = {
        {"from another order", K_UP, {"B1", "A1", "A2"}},
        {"from itself: doubled once", 0, {"B1", "B1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wipe();
        order({.no = 1, .client = "ACME TOOLS"});
        order({.no = 2, .client = "BAKER BROS"});
        line(1, "A1");
        line(2, "B1");
        line(1, "A2");
        t.key(K_DOWN)   // BAKER BROS, order 2
            .key(K_ALT('C'))
            .then([&] {
                // The pick list opens with the target as its top row, although order 1 comes
                // before it. Up therefore has to scroll to reach order 1.
                EXPECT_EQ(trimmed(t.text(kPickRow, 2, 6)), "2");
                EXPECT_EQ(pick_highlight(t), 1);
            });
        // 0 means the highlight stays where the list opened, and no key is queued.
        if (c.move) t.key(c.move);
        t.key(K_ENTER)
            .then([&] {
                EXPECT_EQ(quote_highlight(t), 2);
                EXPECT_EQ(parts_of(2), c.target_lines);
            })
            .keys({K_ESC, K_ESC});
        view();
        EXPECT_EQ(parts_of(2), c.target_lines);
        EXPECT_EQ(parts_of(1), (Names{"A1", "A2"}));
        EXPECT_EQ(order_numbers(), (Numbers{1, 2}));
    }
}

TEST_F(Quotes, CopyOrdWritesTheOrderFirstAndReturnsItReadAgain) {
    order({.no = 1, .ref = "OLD REF"});
    order({.no = 2, .client = "BAKER BROS"});
    line(2, "B1");
    line(2, "B2");
    struct Case {
        const char* what;
        std::vector<int> keys;
        Names lines;
    };
    const std::vector<Case> cases = {
        {"left with Esc", {K_ESC, K_ESC}, {}},
        {"order 2 chosen", {'2', K_ENTER}, {"B1", "B2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away what a former case copied into order 1, and leaves the lines of order 2,
        // which are the source.
        a->ITEM_ORD.set(KeyedFile::RECORD_ORDER);
        while (a->ITEM_ORD.next()) {
            if (a->ITE.ORDER_NUM == 1) {
                ASSERT_TRUE(a->ITEM_ORD.del());
            }
        }
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = 1;
        ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
        // ORD now differs from the file. Both cases expect the edit there afterwards, also when
        // the list is left with Esc, so the write must come before the choice and not depend on
        // it.
        a->ORD.ORDERREF = "EDITED";   // an edit of the caller's, not yet written
        a->ORD.TOTAL = 99;
        // A value none of the screens is asked for here. COPY_ORD uses the pick list, which sets
        // REQUEST itself, so the caller's value has to be put back.
        a->GLO.REQUEST = Request{7};
        for (int k : c.keys) t.key(k);
        drive(a, COPY_ORD);
        EXPECT_EQ(a->GLO.REQUEST, Request{7});
        EXPECT_EQ(a->ORD.ORDER_NUM, 1);
        EXPECT_EQ(a->ORD.ORDERREF, "EDITED");
        EXPECT_EQ(stored(1).ORDERREF, "EDITED");
        EXPECT_DOUBLE_EQ(stored(1).TOTAL, 99);
        EXPECT_EQ(parts_of(1), c.lines);
        EXPECT_EQ(parts_of(2), (Names{"B1", "B2"}));
    }
}

// The arguments are the station, the order to copy from and the order to copy to. The result is
// the number of lines added, and an order that does not exist counts as one without lines.
TEST_F(Quotes, CopyOrderLinesCountsWhatItAdds) {
    order({.no = 1});
    order({.no = 2});
    order({.no = 3});
    line(1, "A1", 2, 3.5);
    line(2, "B1");
    line(1, "A2", 5, 1);
    EXPECT_EQ(copy_order_lines(*a, 3, 2), 0);   // an order without lines
    EXPECT_EQ(parts_of(2), Names{"B1"});
    EXPECT_EQ(copy_order_lines(*a, 99, 2), 0);   // no such order
    EXPECT_EQ(copy_order_lines(*a, 1, 2), 2);
    EXPECT_EQ(parts_of(2), (Names{"B1", "A1", "A2"}));
    // Order 2 has three lines by now: its own B1 and the copied A1 and A2. The copies are added
    // behind them in the same file, so the copying must stop at the lines that were there at the
    // start; it gives 3 more, six in all.
    EXPECT_EQ(copy_order_lines(*a, 2, 2), 3);   // into itself: doubled once, not for ever
    EXPECT_EQ(parts_of(2), (Names{"B1", "A1", "A2", "B1", "A1", "A2"}));
    const std::vector<ItemOrdRec> l = lines_of(2);
    // The second line of order 2 is the copy of A1, made with quantity 2 and price 3.5; line() set
    // its cost to half of that, 1.75.
    EXPECT_EQ(l[1].QTY, 2);
    EXPECT_DOUBLE_EQ(l[1].ORDERPRICE, 3.5);
    EXPECT_DOUBLE_EQ(l[1].UNITCOST, 1.75);
    EXPECT_EQ(l[1].LOCATION, 4);
    EXPECT_EQ(parts_of(1), (Names{"A1", "A2"}));
}

TEST_F(Quotes, CopyOrderLinesSaysAFailedAddAndGoesOn) {
    order({.no = 1});
    line(1, "A1");
    line(1, "BAD");
    line(1, "A3");
    // Set after the lines have been made, because it refuses any insert of the part BAD, and would
    // have refused the source line as well.
    ASSERT_TRUE(refuse_writes(dir.path(), "ITEM_ORD", "INSERT", "NEW.PART_NUM = 'BAD'"));
    // The message waits for a key, so the script has to be ready before the copying starts. One
    // Enter is enough, since one line is refused.
    t.then([&] {
         EXPECT_TRUE(t.shows("DISK REFUSED")) << t.screen_text();
         EXPECT_TRUE(t.shows("Adding to ITEM_ORD"));
     })
        .key(K_ENTER);
    int result = 0;
    drive(a, [&](Station& st) { result = copy_order_lines(st, 1, 2); });
    // A failure is returned as -1 in place of the count, even though two lines were added. A
    // caller cannot tell from the result how many went through.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(parts_of(2), (Names{"A1", "A3"}));
}

// ---------------------------------------------------------------- PICK_ORD

TEST_F(Quotes, PickOrdListsEveryOrderByNumberAndAnswersEscWhenLeft) {
    // Numbers 1, 2 and 12 let the search by number be followed: after '1' order 1 is the match,
    // and the '2' typed next leads to order 12.
    order({.no = 1, .client = "ACME TOOLS", .date = date_from_ymd(2026, 12, 1), .ref = "SPRING SALE", .total = 1234.5});
    order({.no = 2, .type = "INVOICE", .client = "BAKER BROS", .ref = "RUSH", .invoice = 1001, .total = 99.99});
    order({.no = 12, .client = "CARTER INC"});
    struct Case {
        const char* what;
        std::vector<int> keys;
        Pick answer;
        Request request;
        int32_t in_buffer;
    };
    // Choosing sets REQUEST to Done, leaving keeps it at Choose. In both cases the buffer holds
    // the highlighted order, so after Down and Ctrl-Esc it is order 2, and callers must go by the
    // answer and not by the buffer.
    const std::vector<Case> cases = {
        {"Enter on the first", {K_ENTER}, Pick::Chosen, Request::Done, 1},
        {"found by number", {'1', '2', K_ENTER}, Pick::Chosen, Request::Done, 12},
        {"Ins, Del, Ctrl-Enter open nothing", {K_INS, K_DEL, K_CTRL_ENTER, K_DOWN, K_ENTER}, Pick::Chosen, Request::Done, 2},
        {"Esc twice", {K_ESC, K_ESC}, Pick::Left, Request::Choose, 1},
        {"Ctrl-Esc", {K_DOWN, K_CTRL_ESC}, Pick::Left, Request::Choose, 2},
    };
    // The layout check is queued once, ahead of the loop, so it runs in the first case. The flag
    // proves at the end that it was reached at all.
    bool looked = false;
    t.then([&] {
        looked = true;
        EXPECT_EQ(t.find("Find Quote :").first, 6);
        EXPECT_EQ(t.find("Order #").first, 8);
        EXPECT_EQ(t.find("Quotation Name / Reference").first, 8);
        EXPECT_EQ(t.find("Inv.Num").first, 8);
        EXPECT_EQ(t.find("Type").first, 8);
        EXPECT_EQ(t.find("[ENTER] to Select").first, 19);
        EXPECT_EQ(pick_numbers(t), (Names{"1", "2", "12"}));
        EXPECT_EQ(trimmed(t.text(kPickRow, 9, 17)), "ACME TOOLS");
        EXPECT_EQ(trimmed(t.text(kPickRow, 27, 15)), "SPRING SALE");
        EXPECT_EQ(t.text(kPickRow, 43, 8), "12/01/26");
        // A quotation has no invoice number, and the column shows 0 for it rather than staying
        // blank.
        EXPECT_EQ(trimmed(t.text(kPickRow, 52, 6)), "0");
        EXPECT_EQ(trimmed(t.text(kPickRow, 59, 9)), "QUOTATION");
        EXPECT_EQ(trimmed(t.text(kPickRow, 69, 11)), "$1,234.50");
        EXPECT_EQ(trimmed(t.text(kPickRow + 1, 52, 6)), "1001");
        EXPECT_EQ(trimmed(t.text(kPickRow + 1, 59, 9)), "INVOICE");
        EXPECT_EQ(trimmed(t.text(kPickRow + 1, 69, 11)), "$99.99");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k : c.keys) t.key(k);
        a->ORDERS.clear();   // opens at the first order
        a->GLO.REQUEST = Request::Choose;
        // Starts empty, so a run that never gets its answer from PICK_ORD fails the comparison
        // instead of passing by a default value.
        std::optional<Pick> answer;
        drive(a, [&](Station& st) { answer = PICK_ORD(st); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(a->GLO.REQUEST, c.request);
        EXPECT_EQ(a->ORD.ORDER_NUM, c.in_buffer);
        EXPECT_EQ(order_numbers(), (Numbers{1, 2, 12}));
    }
    EXPECT_TRUE(looked);
}

// ---------------------------------------------------------------- the list itself

TEST_F(Quotes, TheListShowsOnlyQuotationsByClientThenDate) {
    // Expected order: ADAMS of 11/05 (4), ADAMS of 12/10 (3), BAKER (1), CARTER (5). The numbers
    // are given out of step with this, so sorting by number would be noticed; invoice 2 is left
    // out although its client comes first.
    order({.no = 1, .client = "BAKER BROS", .date = date_from_ymd(2026, 12, 1)});
    order({.no = 2, .type = "INVOICE", .client = "ADAMS & CO", .invoice = 1001});
    order({.no = 3, .client = "ADAMS & CO", .date = date_from_ymd(2026, 12, 10), .ref = "LATER"});
    order({.no = 4, .client = "ADAMS & CO", .date = date_from_ymd(2026, 11, 5), .ref = "EARLIER"});
    order({.no = 5, .client = "CARTER INC"});
    t.then([&] {
         EXPECT_EQ(quote_numbers(t), (Names{"4", "3", "1", "5"}));
         EXPECT_EQ(quote_clients(t), (Names{"ADAMS & CO", "ADAMS & CO", "BAKER BROS", "CARTER INC"}));
         EXPECT_EQ(t.text(kRow, 66, 8), "11/05/26");
         EXPECT_EQ(trimmed(t.text(kRow + 1, 36, 28)), "LATER");
     })
        .key(K_CTRL_PGDN)
        .key(K_DOWN)   // the last quotation: the invoice after it is not reached
        .then([&] {
            EXPECT_EQ(quote_highlight(t), 4);
            EXPECT_EQ(quote_numbers(t).size(), 4u);
        })
        .type("BA")
        .then([&] {
            // Typed letters go to the search field in the list's heading, and the list moves to
            // the first client at or after them. BAKER becomes the top row and the ADAMS rows go
            // out of view, leaving 1 and 5.
            EXPECT_EQ(trimmed(t.text(2, 16, 32)), "BA");
            EXPECT_EQ(quote_numbers(t), (Names{"1", "5"}));
            EXPECT_EQ(quote_highlight(t), 1);
        })
        .keys({K_ESC, K_ESC});
    view();
}

TEST_F(Quotes, InChoosingModeEnterReturnsTheQuotation) {
    order({.no = 1, .client = "ACME TOOLS"});
    order({.no = 2, .client = "BAKER BROS"});
    order({.no = 3, .client = "CARTER INC"});
    struct Case {
        const char* what;
        std::vector<int> keys;
        Request request;
        int32_t in_buffer;
    };
    const std::vector<Case> cases = {
        {"Enter where it opened", {K_ENTER}, Request::Done, 2},
        {"Down, Enter", {K_DOWN, K_ENTER}, Request::Done, 3},
        {"Esc twice", {K_ESC, K_ESC}, Request::Choose, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As the order screen calls it: ORDERS read at the typed number.
        a->ORDERS.clear();
        // The list opens at the order in the buffer, so order 2 is the top row and ACME lies above
        // it, out of view, as the check below expects.
        a->ORD.ORDER_NUM = 2;
        ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
        t.then([&] { EXPECT_EQ(quote_numbers(t), (Names{"2", "3"})); });
        for (int k : c.keys) t.key(k);
        view(4);
        // The caller tells a choice from a refusal by REQUEST: Done after Enter, still Choose
        // after Esc. The buffer alone does not say, since order 2 is in it in both the first and
        // the last case.
        EXPECT_EQ(a->GLO.REQUEST, c.request);
        EXPECT_EQ(a->ORD.ORDER_NUM, c.in_buffer);
    }
}

// ---------------------------------------------------------------- LIST_CLI

TEST_F(Quotes, TheClientListHas17RowsAndAddsClientsReadyToChoose) {
    // The numbers are padded to two digits so that sorting by name gives the same sequence as by
    // number; without the zero "CLIENT 10" would come before "CLIENT 2". Twenty clients are more
    // than the 17 rows hold.
    for (int i = 1; i <= 20; ++i) client(i, ("CLIENT " + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str(), 1, 5);
    a->CLIENTS.clear();
    t.then([&] {
         EXPECT_EQ(list_rows(t, 5, 4, 32, 17).size(), 17u);
         EXPECT_EQ(trimmed(t.text(21, 4, 32)), "CLIENT 17");
         EXPECT_EQ(trimmed(t.text(22, 4, 32)), "");
         EXPECT_EQ(t.find("Find Client :").first, 2);
         EXPECT_EQ(t.find("[ENTER]").first, 23);
         EXPECT_EQ(t.find("Select Client").first, 23);
         EXPECT_EQ(t.find("[INS]").first, 23);
         EXPECT_EQ(t.find("Add New Client").first, 23);
     })
        .key(K_INS)
        .then([&] { EXPECT_EQ(trimmed(t.text(4, 27, 5)), "21"); })   // the number is reserved
        .key(K_ENTER)
        .type("AARDVARK LTD")
        .key(K_CTRL_ENTER)
        .type("2")   // the price class is required
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(highlighted_row(t, 5, 3, 17), 1);
            EXPECT_EQ(trimmed(t.text(5, 4, 32)), "AARDVARK LTD");
        })
        .key(K_ENTER);
    // The script ends after Enter on the new client, so the first Ctrl-Enter must have stopped at
    // the price class and the second saved the record, with the list back at AARDVARK.
    a->GLO.REQUEST = Request::Choose;
    drive(a, LIST_CLI);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLI.CLIENT, "AARDVARK LTD");
    EXPECT_EQ(a->CLI.CLIENT_NO, 21);
    EXPECT_EQ(a->CLIENTS.records(), 21);
}

// ---------------------------------------------------------------- help

TEST_F(Quotes, F1ShowsEachScreensTopic) {
    // The real help text from the source tree is used, so a topic renamed there makes this test
    // fail until the titles below are changed too.
    a->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    order({.no = 1});
    // One screen with its help title: how to start it, and the keys that leave it once the help
    // has been closed.
    struct Case {
        const char* what;
        std::function<void(Station&)> run;
        std::vector<int> leave;
        const char* title;
    };
    // Each screen is started directly in the mode it is normally called in, with REQUEST set in
    // the lambda. ADD_ORDERS also needs a cleared ORDERS buffer, as it starts a new order.
    const std::vector<Case> cases = {
        {"VIEW_ORDS", [](Station& st) { st.GLO.REQUEST = Request::Done; VIEW_ORDS(st); }, {K_ESC, K_ESC}, "The quotation list"},
        {"ADD_ORDERS", [](Station& st) { st.ORDERS.clear(); st.GLO.REQUEST = Request::Add; ADD_ORDERS(st); }, {K_CTRL_ESC},
         "The new order form"},
        {"PICK_ORD", [](Station& st) { st.GLO.REQUEST = Request::Choose; PICK_ORD(st); }, {K_CTRL_ESC},
         "Choosing the order to copy from"},
        {"LIST_CLI", [](Station& st) { st.GLO.REQUEST = Request::Choose; LIST_CLI(st); }, {K_CTRL_ESC},
         "Choosing the client of an order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // F1 is the first key each screen gets, so the topic shown is that of the screen itself.
        // Esc closes the help and the keys in leave then end the screen.
        t.key(K_F(1)).then([&] { EXPECT_TRUE(t.shows(std::string("Help: ") + c.title)) << t.screen_text(); }).key(K_ESC);
        for (int k : c.leave) t.key(k);
        drive(a, c.run);
    }
}

}  // namespace
}  // namespace orb
