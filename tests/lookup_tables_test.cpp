// The salesperson, terms and payment-method tables: their lists and forms as
// a user meets them, for maintenance and for choosing.
#include <gtest/gtest.h>

#include "support/forms.hpp"
#include "settings/pay_methods.hpp"
#include "settings/salespeople.hpp"
#include "settings/terms.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/salesper.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;

// Runs the salesperson, terms and payment-method lists on scripted keys, then compares the screen
// and the files with what a user should get. The helpers fill a table through its record buffer. A
// test queues keys and checks on t first and starts the list procedure afterwards, so a check
// inside then runs partway through the procedure, at its place among the keys. GLO.REQUEST, set
// before the start, decides whether Enter picks the highlighted row or opens its form.
struct Lookup : DeskTest {

    void salespeople(const Names& names) {
        for (const std::string& n : names) {
            a->SALESPER.clear();
            a->SAL.SALESPERSON = n;
            // A failed ASSERT_TRUE returns from the helper, so no further names are added after
            // it.
            ASSERT_TRUE(a->SALESPER.add()) << a->error();
        }
    }
    void terms(const Names& names) {
        for (const std::string& n : names) {
            a->TERMS.clear();
            a->TER.TERMS = n;
            ASSERT_TRUE(a->TERMS.add()) << a->error();
        }
    }
    void methods(const std::vector<std::pair<std::string, std::string>>& m) {
        for (const auto& [name, type] : m) {
            a->PAYMETHD.clear();
            a->PAY.METHOD_PAY = name;
            a->PAY.TYPE = type;
            ASSERT_TRUE(a->PAYMETHD.add()) << a->error();
        }
    }
};

// Where each list shows its names on the screen, and its fixed texts.
struct ListCase {
    const char* name;
    void (*proc)(Station&);
    // Names visible at once; the highlight is counted from 1 to this number.
    int rows;               // R
    int row, col, width;    // screen place of the names
    std::vector<std::pair<int, std::string>> texts;   // (screen row, text)
};

std::vector<ListCase> list_cases() {
    return {
        {"VIEW_SALESP", VIEW_SALESP, 7, 8, 23, 32,
         {{6, "Salesperson Name"}, {16, "[ENTER] to Select This Name"}, {17, "[INS]   to Add A New Name"},
          {18, "[DEL]   to Delete This Name"}}},
        {"VIEW_TERMS", VIEW_TERMS, 7, 9, 34, 13,
         {{7, "PAYMENT"}, {8, "TERMS"}, {17, "[ENTER] Select"}, {18, "[INS]   Add"}, {19, "[DEL]   Del"}}},
        {"VIEW_METHODS", VIEW_METHODS, 8, 9, 29, 20,
         {{7, "PAYMENT METHODS"}, {18, "[ENTER] Select"}, {19, "[INS]   Add"}, {20, "[DEL]   Delete"}}},
    };
}

TEST_F(Lookup, EachListShowsItsRowsAndTexts) {
    Names ten;
    // Ten names are more than the 7 or 8 rows of a list, so the first and last pages differ. NAME
    // A to NAME J are already in key order, which lets the pages be cut straight out of this
    // vector.
    for (int i = 0; i < 10; ++i) ten.push_back(std::string("NAME ") + char('A' + i));
    salespeople(ten);
    terms(ten);
    std::vector<std::pair<std::string, std::string>> m;
    for (const std::string& n : ten) m.push_back({n, "Cash"});
    methods(m);
    for (const ListCase& c : list_cases()) {
        // The checks hold references to c and ten; that works because drive uses up the script
        // before this pass of the loop ends.
        t.then([&] {
             Names want(ten.begin(), ten.begin() + c.rows);
             // One row more than the list has is read, yet only c.rows names may come back, so
             // nothing is listed below the last row.
             EXPECT_EQ(list_rows(t, c.row, c.col, c.width, c.rows + 1), want) << c.name;
             EXPECT_EQ(highlighted_row(t, c.row, c.col, c.rows), 1) << c.name;
             for (const auto& [row, text] : c.texts) EXPECT_EQ(t.find(text).first, row) << c.name << ": " << text;
         })
            .key(K_CTRL_PGDN)
            .then([&] {
                // Ctrl-PgDn goes to the last page: with 7 rows that is NAME D to NAME J, with 8
                // rows NAME C to NAME J, and the highlight is on the bottom row.
                Names want(ten.end() - c.rows, ten.end());
                EXPECT_EQ(list_rows(t, c.row, c.col, c.width, c.rows), want) << c.name;
                EXPECT_EQ(highlighted_row(t, c.row, c.col, c.rows), c.rows) << c.name;
            })
            .keys({K_ESC, K_ESC});
        a->GLO.REQUEST = Request::Done;
        drive(a, c.proc);
    }
}

TEST_F(Lookup, AddingASalespersonWhoseNameExistsKeepsTheFormOpen) {
    salespeople({"ADAMS", "SMITH"});
    t.key(K_INS)
        .then([&] {
            EXPECT_TRUE(t.shows("Salesperson Form"));
            EXPECT_EQ(t.find("Name:"), std::make_pair(13, 20));
            EXPECT_EQ(trimmed(t.text(10, 25, 30)), "Record will be Added");
        })
        .type("smith").key(K_ENTER)
        .then([&] {
            // The typed smith collides with the stored SMITH, so a difference in case does not
            // make a new name. The form stays open with the cursor back on the name, and the next
            // name can be typed at once.
            EXPECT_EQ(trimmed(t.text(10, 25, 30)), "CREATES DUPLICATE ENTRY");
            EXPECT_TRUE(t.shows("Salesperson Form"));
            EXPECT_EQ(t.cursor().row, 13);
            EXPECT_EQ(a->SALESPER.records(), 2);
        })
        .type("JONES").key(K_ENTER)   // the save point follows the only field
        .then([&] {
            EXPECT_FALSE(t.shows("Salesperson Form"));
            EXPECT_EQ(list_rows(t, 8, 23, 32, 7), (Names{"ADAMS", "JONES", "SMITH"}));
            // The highlight goes to the record just added: JONES sorts between ADAMS and SMITH,
            // which is row 2.
            EXPECT_EQ(highlighted_row(t, 8, 23, 7), 2);
        })
        .keys({K_ESC, K_ESC});
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_SALESP);
    EXPECT_EQ(a->SALESPER.records(), 3);
}

TEST_F(Lookup, EnterPicksWhenChoosingAndOpensTheFormOtherwise) {
    salespeople({"ADAMS", "SMITH"});
    a->SALESPER.clear();
    t.key(K_DOWN).key(K_ENTER);
    a->GLO.REQUEST = Request::Choose;
    drive(a, VIEW_SALESP);
    // A pick answers the caller in two places: REQUEST turns from Choose to Done, and the record
    // buffer holds the chosen row.
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->SAL.SALESPERSON, "SMITH");

    // This run starts on ADAMS. Enter opens it for change, it becomes ADAMSON, and the highlight
    // stays with it, so Del and the confirming Enter remove that same record and SMITH is left.
    t.key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("Salesperson Form"));
            EXPECT_EQ(trimmed(t.text(10, 25, 30)), "Record will be Changed");
        })
        .type("ADAMSON").key(K_ENTER)
        .key(K_DEL)
        .then([&] { EXPECT_EQ(trimmed(t.text(10, 25, 30)), "Press Enter to Delete"); })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_SALESP);
    ASSERT_EQ(a->SALESPER.records(), 1);
    // Setting the key order first makes next read the first record by name.
    a->SALESPER.set(SALESPER_KEYS::SALES_KEY);
    ASSERT_TRUE(a->SALESPER.next());
    EXPECT_EQ(a->SAL.SALESPERSON, "SMITH");
}

TEST_F(Lookup, ATypedTermWithoutAnExactMatchOpensTheListAtTheNearestTerm) {
    terms({"COD", "NET 10", "NET 30", "PREPAID"});
    a->GLO.REQUEST = Request::Change;
    // NET 2 sorts after NET 10 and before NET 30, so the list opens with NET 30 on its top row and
    // the earlier terms out of view.
    a->TER.TERMS = "NET 2";
    t.then([&] {
         EXPECT_EQ(list_rows(t, 9, 34, 13, 7), (Names{"NET 30", "PREPAID"}));
         EXPECT_EQ(highlighted_row(t, 9, 34, 7), 1);
     })
        .key(K_ENTER);
    EXPECT_TRUE(choose_through_list(*a, a->TERMS, TERMS_KEYS::TERM_KEY, VIEW_TERMS));
    EXPECT_EQ(a->TER.TERMS, "NET 30");
    // The list works with its own request, but the caller's Change must be back afterwards,
    // whether a term was chosen or, as below, the list was left.
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);

    a->TER.TERMS = "NET 2";
    // Leaving without a choice takes two Esc keys and makes the call return false.
    t.keys({K_ESC, K_ESC});
    EXPECT_FALSE(choose_through_list(*a, a->TERMS, TERMS_KEYS::TERM_KEY, VIEW_TERMS));
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    EXPECT_EQ(t.keys_left(), 0u);
}

// The typed text has 15 characters and the field takes 13, so the last two, O and M, each ring the
// bell and NET 30 DAYS E is stored.
TEST_F(Lookup, ATermLongerThanItsFieldIsCut) {
    t.key(K_INS)
        .then([&] { EXPECT_TRUE(t.shows("PAYMENT TERMS")); })
        .type("NET 30 DAYS EOM")
        .then([&] { EXPECT_EQ(t.beeps(), 2); })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_TERMS);
    ASSERT_EQ(a->TERMS.records(), 1);
    a->TERMS.set(TERMS_KEYS::TERM_KEY);
    ASSERT_TRUE(a->TERMS.next());
    EXPECT_EQ(a->TER.TERMS, "NET 30 DAYS E");
}

TEST_F(Lookup, APaymentMethodIsCashOrCredit) {
    // Enter on the name moves to the type, and Enter on the type saves. For AMEX the key c moves
    // the choice on from Cash to Credit.
    t.key(K_INS)
        .then([&] {
            EXPECT_TRUE(t.shows("Payment Form"));
            EXPECT_TRUE(t.shows("METHOD :"));
            EXPECT_TRUE(t.shows("TYPE   :"));
        })
        .type("CHECK").key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Cash")); })   // a new method starts as cash
        .key(K_ENTER)
        .key(K_INS).type("AMEX").key(K_ENTER).key('c')
        .then([&] { EXPECT_TRUE(t.shows("Credit")); })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_METHODS);
    std::map<std::string, std::string> types;
    a->PAYMETHD.set(PAYMETHD_KEYS::METHOD_KEY);
    while (a->PAYMETHD.next()) types[a->PAY.METHOD_PAY.str()] = a->PAY.TYPE.str();
    // Comparing the whole map also shows that no other method was stored.
    EXPECT_EQ(types, (std::map<std::string, std::string>{{"AMEX", "Credit"}, {"CHECK", "Cash"}}));
}

TEST_F(Lookup, RenamingAPaymentMethodLeavesTheOrdersThatCarryIt) {
    methods({{"VISA", "Credit"}});
    a->ORDERS.clear();
    a->ORD.ORDER_NUM = 1;
    a->ORD.PAYMETHOD = "VISA";
    ASSERT_TRUE(a->ORDERS.add());
    // Ctrl-Enter saves from the name field, without a stop at the type.
    t.key(K_ENTER).type("VISA CARD").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(list_rows(t, 9, 29, 20, 8), (Names{"VISA CARD"})); })
        .keys({K_ESC, K_ESC});
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_METHODS);
    // The key field is filled before get, which looks the order up by it. The order must still say
    // VISA although the method is now VISA CARD.
    a->ORD.ORDER_NUM = 1;
    ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
    EXPECT_EQ(a->ORD.PAYMETHOD, "VISA");
}

}  // namespace
}  // namespace orb
