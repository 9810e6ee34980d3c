// The client screens as a user meets them: the client list and form, the
// choosing lists, and the statement's client question.
#include <gtest/gtest.h>

#include "support/forms.hpp"
#include "parties/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;

// VIEW_CLI shows names from line 5, column 4 (16 rows) and phones at column 46.
Names cli_names(const HeadlessTerminal& t) { return list_rows(t, 5, 4, 32, 16); }
// Counts from 1 at the top of the list, so 1 is the first client shown and 16 the last row of a
// full page. It looks from column 3, one to the left of the names.
int cli_highlight(const HeadlessTerminal& t) { return highlighted_row(t, 5, 3, 16); }
std::string number_shown(const HeadlessTerminal& t) { return trimmed(t.text(4, 27, 5)); }

// The tests queue keys and checks on t first, and nothing runs until view(), form() or drive()
// opens a screen on desk a and plays them. A script must therefore end with the keys that close
// whatever it opened, and what its checks capture by reference must live until that call.
struct Clients : DeskTest {

    void view(int request = 0) {
        a->GLO.REQUEST = static_cast<Request>(request);
        drive(a, VIEW_CLI);
    }
    // The client form on record RN with REQUEST.
    void form(int64_t rn, int request = 2) {
        // The form works on the record that is current in CLIENTS, so it is read first. A failed
        // ASSERT returns from this helper only: the screen is not driven, but the calling test
        // goes on.
        ASSERT_TRUE(a->CLIENTS.get_recno(rn));
        a->GLO.REQUEST = static_cast<Request>(request);
        drive(a, UPD_CLI);
    }
    // OPEN holds "OPEN" for an open invoice and is empty for a closed one. The clear() has to come
    // before the assignments, since they fill the same record that add() then writes.
    void open_order(int32_t no, const char* client, const char* open) {
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = no;
        a->ORD.CLIENT = client;
        a->ORD.OPEN = open;
        ASSERT_TRUE(a->ORDERS.add());
    }
};

TEST_F(Clients, AddingAClientInAnEmptyFileGivesNumberOne) {
    // Set in the desk's company record in memory, without a put(). The new client takes 7.25 from
    // there when the form opens, and since the script passes the tax field with a bare Enter, the
    // same 7.25 must be in the stored record.
    a->COM.TAXPCT = 7.25;
    t.then([&] {
         EXPECT_EQ(t.find("Find Client :"), std::make_pair(2, 3));
         EXPECT_EQ(t.find("Client Name").first, 4);
         EXPECT_EQ(t.find("Phone Number").first, 4);
         EXPECT_EQ(t.find("[ENTER] to Change").first, 22);
         EXPECT_EQ(t.find("[INS]").first, 22);
         EXPECT_EQ(t.find("[DEL] to Delete").first, 22);
     })
        .key(K_INS)
        .then([&] {
            EXPECT_EQ(message_line(t), "Record will be Added");
            EXPECT_EQ(number_shown(t), "1");
            EXPECT_EQ(t.text(14, 27, 6), "  7.25");   // the company's default tax
            EXPECT_EQ(a->CLIENTS.records(), 1);      // the number is reserved already
        })
        .key(K_ENTER)
        .type("ACME TOOLS").key(K_ENTER)
        .type("1 MAIN ST").key(K_ENTER)
        .key(K_ENTER)
        .type("SPRINGFIELD").key(K_ENTER).type("IL").key(K_ENTER).type("62701").key(K_ENTER)
        .type("JOHN DOE").key(K_ENTER)
        .type("5551234567").key(K_ENTER).type("12").key(K_ENTER)
        .key(K_ENTER).key(K_ENTER)
        .type("2").key(K_ENTER)
        .key(K_ENTER)
        .type("1500").key(K_ENTER)
        .type("15").key(K_ENTER)
        .type("Pays on time").key(K_TAB)
        .then([&] {
            EXPECT_EQ(cli_names(t), (Names{"ACME TOOLS"}));
            EXPECT_EQ(t.text(5, 46, 14), "(555) 123-4567");
            EXPECT_EQ(cli_highlight(t), 1);
        })
        .keys({K_ESC, K_ESC});
    // The whole script above plays inside this call. The bare Enters pass the number, the second
    // address line, the evening and fax phones and the tax; Tab leaves the comments, the last
    // field, and that saves, so the next check already sees the list again.
    view();
    ASSERT_EQ(a->CLIENTS.records(), 1);
    // Reads the client back from the file by key, so the checks below do not rest on what the form
    // left in the record.
    a->CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    ASSERT_TRUE(a->CLIENTS.next());
    const ClientsRec& c = a->CLI;
    EXPECT_EQ(c.CLIENT_NO, 1);
    EXPECT_EQ(c.CLIENT, "ACME TOOLS");
    EXPECT_EQ(c.ADD1, "1 MAIN ST");
    EXPECT_EQ(c.CITY, "SPRINGFIELD");
    EXPECT_EQ(c.STATE, "IL");
    EXPECT_EQ(c.ZIP, "62701");
    EXPECT_EQ(c.ORDEREDBY, "JOHN DOE");
    EXPECT_EQ(c.DAYPHONE.scaled(), 5551234567);
    EXPECT_EQ(c.EXTENSION, "12");
    EXPECT_EQ(c.PRICECLASS, 2);
    EXPECT_DOUBLE_EQ(c.TAXPCT, 7.25);
    EXPECT_DOUBLE_EQ(c.CREDITLIMIT, 1500);
    EXPECT_EQ(c.ROUTE, 15);
    EXPECT_EQ(c.COMMENTS, "Pays on time");
}

TEST_F(Clients, EveryFieldOfTheFormIsAtItsPlace) {
    a->CLIENTS.clear();
    ClientsRec& c = a->CLI;
    c.CLIENT_NO = 42;
    c.CLIENT = "ACME TOOLS";
    c.ADD1 = "1 MAIN ST";
    c.ADD2 = "SUITE 5";
    c.CITY = "SPRINGFIELD";
    c.STATE = "IL";
    c.ZIP = "62701";
    c.ORDEREDBY = "JOHN DOE";
    // With no decimal places the scaled value is the number itself, so the ten digits are given as
    // they are and shown as (555) 123-4567.
    c.DAYPHONE = Decimal<11, 0>::from_scaled(5551234567);
    c.EXTENSION = "12";
    c.EVEPHONE = Decimal<11, 0>::from_scaled(5559876543);
    c.FAXPHONE = Decimal<11, 0>::from_scaled(5550001111);
    c.PRICECLASS = 3;
    c.TAXPCT = 6.5;
    c.CREDITLIMIT = 2500;
    c.ROUTE = 9999;
    c.COMMENTS = "first line of the comments";
    ASSERT_TRUE(a->CLIENTS.add());
    struct Place {
        int row, col;
        std::string text;
    };
    // Row, column and exact text, padding included. The city is padded to 17 characters, which
    // puts the comma at column 44 and the state at 46; 2500 is right-justified in 12 cells as "
    // $2,500.00".
    const std::vector<Place> places = {
        {4, 11, "CLIENT NUMBER"}, {5, 11, "CLIENT NAME"}, {5, 27, "ACME TOOLS"},
        {6, 11, "ADDRESS 1"},     {6, 27, "1 MAIN ST"},   {7, 11, "ADDRESS 2"},
        {7, 27, "SUITE 5"},       {8, 11, "CITY"},        {8, 27, "SPRINGFIELD      , IL"},
        {8, 51, "62701"},         {9, 11, "ORDERED BY"},  {9, 27, "JOHN DOE"},
        {10, 11, "DAY PHONE"},    {10, 27, "(555) 123-4567"}, {10, 45, "EXT 12"},
        {11, 11, "EVE PHONE"},    {11, 27, "(555) 987-6543"}, {12, 11, "FAX PHONE"},
        {12, 27, "(555) 000-1111"}, {13, 11, "PRICE CLASS  :   3"}, {14, 11, "TAX PCT"},
        {14, 27, "  6.50"},       {15, 11, "CREDIT LIMIT :"}, {15, 27, "   $2,500.00"},
        {15, 41, "ROUTE :  9999"}, {17, 6, "COMMENTS"},    {18, 6, "first line of the comments"},
    };
    t.key(K_TAB)   // off the number field, which shows its edit text
        .then([&] {
            EXPECT_EQ(trimmed(t.text(4, 27, 5)), "42");
            // Each text is compared over its own length in characters rather than bytes, so cells
            // after it are not looked at.
            for (const Place& p : places)
                EXPECT_EQ(t.text(p.row, p.col, static_cast<int>(utf8_length(p.text))), p.text) << p.text;
            EXPECT_EQ(message_line(t), "Record will be Changed");
        })
        .key(K_CTRL_ESC);
    // recno() is still that of the record just added, which need not equal its client number 42.
    form(a->CLIENTS.recno());
}

// An open form already counts as a record, because its number is reserved in the file. Cancelling
// must take that record out again: the count returns to 2 and the next insert is offered 3, not 4.
// Esc and Ctrl-Esc both cancel this way.
TEST_F(Clients, CancellingANewClientOffersItsNumberAgain) {
    put_client(*a, 1, "ADAMS");
    put_client(*a, 2, "BAKER");
    t.key(K_INS)
        .then([&] { EXPECT_EQ(number_shown(t), "3"); })
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(a->CLIENTS.records(), 2);
            EXPECT_EQ(cli_names(t), (Names{"ADAMS", "BAKER"}));
        })
        .key(K_INS)
        .then([&] { EXPECT_EQ(number_shown(t), "3"); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC});
    view();
    EXPECT_EQ(a->CLIENTS.records(), 2);
}

TEST_F(Clients, TwoStationsAddingAtOnceGetDifferentNumbers) {
    put_client(*a, 1, "ADAMS");
    // A second desk on the same directory, so both work on the same client file.
    Desk b(dir.path());
    t.key(K_INS)
        .then([&] {
            EXPECT_EQ(number_shown(t), "2");
            // Station b runs a whole session inside a check of station a, while a's form is still
            // open and holds number 2. That reservation is what makes b get 3. b's keys are queued
            // before its drive() and close its form and list, so that control comes back to a.
            b.t().key(K_INS).then([&] { EXPECT_EQ(number_shown(b.t()), "3"); }).key(K_CTRL_ESC).keys({K_ESC, K_ESC});
            b->GLO.REQUEST = Request::Done;
            drive(b, VIEW_CLI);
        })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC});
    view();
}

TEST_F(Clients, ANumberAnotherClientHasIsRefused) {
    put_client(*a, 1, "ADAMS");
    int64_t rn = put_client(*a, 2, "BAKER");
    // The duplicate is found on leaving the number field, not at the save: one bell, and the
    // cursor stays on row 4. After the cancel BAKER still has number 2.
    t.type("1").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CREATES DUPLICATE ENTRY");
            EXPECT_EQ(t.cursor().row, 4);
            EXPECT_EQ(t.beeps(), 1);
        })
        .key(K_CTRL_ESC);
    form(rn);
    EXPECT_EQ(stored_client(*a, rn).CLIENT_NO, 2);
}

TEST_F(Clients, OutOfRangeValuesRingTheBellAndKeepTheCursor) {
    struct Case {
        const char* what;
        int enters;        // from the number field to the field
        int row;           // where its cursor is
        const char* typed;
    };
    // Price class runs from 1 to 3 and a route goes up to 9999, so these lie just outside. Twelve
    // Enters lead from the number to the price class; three more pass the class, the tax and the
    // credit limit to reach the route.
    const Case cases[] = {
        {"price class 0", 12, 13, "0"},
        {"price class 4", 12, 13, "4"},
        {"route 10000", 15, 15, "10000"},
    };
    int64_t rn = put_client(*a, 5, "ADAMS");
    for (const Case& c : cases) {
        // The bell count runs on through the loop, as the terminal is the same for each case, so
        // the checks compare with the count at the start of the case.
        const int beeps = t.beeps();
        for (int i = 0; i < c.enters; ++i) t.key(K_ENTER);
        // Typing 10000 rings nothing by itself; the one bell comes when Enter tries to leave the
        // field. The range is thus checked on the finished value, not digit by digit.
        t.type(c.typed).key(K_ENTER)
            .then([&] {
                EXPECT_EQ(t.beeps(), beeps + 1) << c.what;
                EXPECT_EQ(t.cursor().row, c.row) << c.what;
            })
            .key(K_CTRL_ENTER)   // saving is refused at the same field
            .then([&] {
                EXPECT_EQ(t.beeps(), beeps + 2) << c.what;
                EXPECT_EQ(t.cursor().row, c.row) << c.what;
            })
            .key(K_CTRL_ESC);
        form(rn);
        // A cancelled form leaves the request at Change, whereas a saved one sets it to Done.
        // Price class 1 and route 0 are the values the record had before.
        EXPECT_EQ(a->GLO.REQUEST, Request::Change) << c.what;
        ClientsRec r = stored_client(*a, rn);
        EXPECT_EQ(r.PRICECLASS, 1) << c.what;
        EXPECT_EQ(r.ROUTE, 0) << c.what;
    }
}

TEST_F(Clients, ARouteOf9999AndPriceClassesOneToThreePass) {
    int64_t rn = put_client(*a, 5, "ADAMS");
    for (int i = 0; i < 12; ++i) t.key(K_ENTER);
    // The three Enters after the 3 leave the price class, the tax and the credit limit. Ctrl-Enter
    // then saves straight from the route, without a visit to the comments.
    t.type("3").key(K_ENTER).key(K_ENTER).key(K_ENTER).type("9999").key(K_CTRL_ENTER);
    form(rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(stored_client(*a, rn).PRICECLASS, 3);
    EXPECT_EQ(stored_client(*a, rn).ROUTE, 9999);
}

TEST_F(Clients, ATelephoneTakesDigitsOnlyAndANameIsCutAtItsWidth) {
    int64_t rn = put_client(*a, 5, "ADAMS");
    const std::string long_name = "THE VERY LONG NAME OF A CLIENT COMPANY";   // 38 characters
    // The name holds 32 characters, so the last 6 of the 38 ring the bell and are dropped. Six
    // Enters then pass the addresses, city, state, zip and contact to the day phone, where 8 of
    // the typed characters are refused and the ten digits remain.
    t.key(K_ENTER)
        .type(long_name).key(K_ENTER)
        .then([&] { EXPECT_EQ(t.beeps(), 6); })
        .keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER})
        .type("(555) abc 123-4567").key(K_ENTER)
        .then([&] { EXPECT_EQ(t.beeps(), 6 + 8); })   // "(", ")", " ", "a", "b", "c", " ", "-"
        .key(K_CTRL_ENTER);
    form(rn);
    ClientsRec r = stored_client(*a, rn);
    EXPECT_EQ(r.CLIENT, long_name.substr(0, 32));
    EXPECT_EQ(r.DAYPHONE.scaled(), 5551234567);
}

TEST_F(Clients, OpeningTheFormNamesTheClientInGloClientName) {
    int64_t rn = put_client(*a, 5, "ADAMS");
    // A stale name, to show that the form replaces it as soon as it opens, before any key, and
    // that cancelling does not bring it back.
    a->GLO.CLIENT_NAME = "SOMEONE ELSE";
    t.then([&] { EXPECT_EQ(a->GLO.CLIENT_NAME, "ADAMS"); }).key(K_CTRL_ESC);
    form(rn);
    EXPECT_EQ(a->GLO.CLIENT_NAME, "ADAMS");
}

TEST_F(Clients, TheListPagesSixteenRowsAndFindsByName) {
    // The leading zero makes name order agree with number order; without it "CLIENT 10" would come
    // before "CLIENT 2".
    for (int i = 1; i <= 40; ++i) put_client(*a, i, "CLIENT " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    t.then([&] {
         Names n = cli_names(t);
         ASSERT_EQ(n.size(), 16u);
         EXPECT_EQ(n.front(), "CLIENT 01");
         EXPECT_EQ(n.back(), "CLIENT 16");
     })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(cli_names(t).front(), "CLIENT 17"); })
        .key(K_CTRL_PGDN)
        .then([&] {
            EXPECT_EQ(cli_names(t).back(), "CLIENT 40");
            EXPECT_EQ(cli_highlight(t), 16);
        })
        .type("client 3")
        .then([&] {
            EXPECT_EQ(cli_names(t).front(), "CLIENT 30");
            EXPECT_EQ(cli_names(t).size(), 11u);
        })
        .type(std::string(30, 'x'))   // the find field holds 32 characters
        .then([&] { EXPECT_EQ(trimmed(t.text(2, 17, 40)), "client 3" + std::string(24, 'x')); })
        .keys({K_ESC, K_ESC});
    view();
    // The x's sort after the digits, so the search text now falls after CLIENT 39 and before
    // CLIENT 40, and the highlight moves on to 40.
    EXPECT_EQ(a->CLI.CLIENT, "CLIENT 40");   // left on the highlighted client
}

TEST_F(Clients, PickClientChoosesAndChangesNothing) {
    put_client(*a, 1, "ADAMS");
    put_client(*a, 2, "BAKER");
    // Empties the record that the two put_client calls may have filled, so BAKER at the end must
    // come from the choice.
    a->CLIENTS.clear();
    t.then([&] {
         EXPECT_TRUE(t.shows("FIND CLIENT :"));
         EXPECT_EQ(list_rows(t, 9, 17, 32, 8), (Names{"ADAMS", "BAKER"}));
     })
        .keys({K_INS, K_DEL, K_CTRL_ENTER})
        .then([&] {
            EXPECT_EQ(a->CLIENTS.records(), 2);
            EXPECT_FALSE(t.shows("Record will be"));
        })
        .key(K_DOWN)
        .key(K_ENTER);
    a->GLO.REQUEST = Request::Choose;
    drive(a, PICK_CLIENT);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLI.CLIENT, "BAKER");
}

TEST_F(Clients, TheStatementQuestionWithNoOpenInvoiceShowsTheNotice) {
    // The order file is not empty here, but its one order is closed, and that alone brings the
    // notice instead of the question.
    open_order(1, "ADAMS", "");
    a->GLO.REQUEST = Request{7};
    t.then([&] {
         EXPECT_TRUE(t.shows("YOU HAVE NO RECORDS TO DISPLAY!"));
         EXPECT_FALSE(t.shows("Enter Client Name to Base Report On"));
     })
        .key(K_ESC);
    drive(a, PICK_CLI_FRM);
    EXPECT_EQ(a->GLO.REQUEST, Request{7});
}

TEST_F(Clients, TheStatementClientIsChosenAmongTheOpenInvoices) {
    open_order(1, "ADAMS", "");
    open_order(2, "BAKER", "OPEN");
    open_order(3, "DAVIS", "OPEN");
    open_order(4, "BAKER", "OPEN");
    a->GLO.REQUEST = Request{7};
    t.then([&] {
         EXPECT_TRUE(t.shows("Enter Client Name to Base Report On"));
         EXPECT_TRUE(t.shows("Client Name :"));
     })
        .type("A").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(a->GLO.REQUEST, Request::Choose);
            // each open invoice is a row: BAKER twice, ADAMS's closed order not at all
            EXPECT_EQ(list_rows(t, 9, 17, 32, 8), (Names{"BAKER", "BAKER", "DAVIS"}));
        })
        .keys({K_ESC, K_ESC})   // nothing chosen: back on the name
        .then([&] {
            EXPECT_EQ(a->GLO.REQUEST, Request{7});
            EXPECT_EQ(t.cursor().row, 11);
            EXPECT_EQ(a->GLO.CLIENT_NAME, "");
        })
        .type("C").key(K_ENTER)
        .then([&] { EXPECT_EQ(list_rows(t, 9, 17, 32, 8), (Names{"DAVIS"})); })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(trimmed(t.text(11, 31, 32)), "DAVIS");
            EXPECT_EQ(a->GLO.CLIENT_NAME, "DAVIS");
        })
        .key('x')
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .key(K_ENTER);
    drive(a, PICK_CLI_FRM);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->GLO.CLIENT_NAME, "DAVIS");
}

TEST_F(Clients, EscOnTheStatementQuestionLeavesItUnanswered) {
    open_order(2, "BAKER", "OPEN");
    a->GLO.REQUEST = Request{7};
    // A name from before must not outlast an unanswered question: Esc leaves it empty, and the
    // request still 7. The Up key beforehand does not leave the question.
    a->GLO.CLIENT_NAME = "OLD";
    t.key(K_UP).then([&] { EXPECT_TRUE(t.shows("Client Name :")); }).key(K_ESC);
    drive(a, PICK_CLI_FRM);
    EXPECT_EQ(a->GLO.REQUEST, Request{7});
    EXPECT_EQ(a->GLO.CLIENT_NAME, "");
}

}  // namespace
}  // namespace orb
