// The inventory item screens as a user meets them: the item form's prices,
// checks and vendor choice, the quantities window and the item form's one
// save, and the inventory list with its windows.
#include <gtest/gtest.h>

#include <functional>

#include "support/forms.hpp"
#include "inventory/items.hpp"
#include "parties/vendors.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb {
namespace {

using namespace orb::testing;

struct Item {
    const char* part;
    const char* group;
    // Members left out of the braces keep these defaults: {"B200", "PAINT", 5, 9} has a class 1
    // price of 9 and zero for classes 2 and 3.
    double cost = 0, c1 = 0, c2 = 0, c3 = 0;
    // The same name that SetUp puts on file, so an item has a known vendor unless a test names
    // another one.
    const char* vendor = "ACME SUPPLY";
};

// Row 13 holds the suggestions, row 14 the prices, at columns 9, 35 and 61.
std::string at(const HeadlessTerminal& t, int row, int col, int width = 10) { return trimmed(t.text(row, col, width)); }
// Gives the figures for price classes 1, 2 and 3 as shown, so a comparison covers the rounding to
// two decimals on the screen but not the stored value.
std::vector<std::string> row_of(const HeadlessTerminal& t, int row) {
    return {at(t, row, 9), at(t, row, 35), at(t, row, 61)};
}
using Three = std::vector<std::string>;

struct Items : DeskTest {

    // Number 7 is what the form shows beside the name once ACME SUPPLY is found on file.
    void SetUp() override {
        set_margins(50, 40, 30);
        testing::put_record(a->VENDORS, [&](auto& r) {
            r.VENDOR_NUM = 7;
            r.VENDOR = "ACME SUPPLY";
        });
    }
    // Reads company record 1 before changing it, so that its other fields are written back as they
    // were. A failed ASSERT leaves just this function, not the test that called it.
    void set_margins(double m1, double m2, double m3) {
        ASSERT_TRUE(a->COMPANY.get_recno(1)) << a->error();
        a->COM.C1MARGIN = m1;
        a->COM.C2MARGIN = m2;
        a->COM.C3MARGIN = m3;
        ASSERT_TRUE(a->COMPANY.put()) << a->error();
    }
    // Returns the record number, which change_form and stored take. The new item also stays
    // current in a->INV, so a test can alter it further and put it again.
    int64_t put_item(const Item& it) {
        return testing::put_item(*a, it.part, it.group, it.cost, it.c1, it.c2, it.c3,
                                 [&](InvntoryRec& r) { r.VENDOR = it.vendor; });
    }
    InvntoryRec stored(int64_t rn) { return testing::stored_record(a->INVNTORY, rn); }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The record it
    // reads stays current, and a test may delete it straight afterwards.
    InvntoryRec only_item() {
        EXPECT_EQ(a->INVNTORY.records(), 1);
        // Starts from the beginning of the part number key, so next gives the first item in that
        // order.
        a->INVNTORY.set(INVNTORY_KEYS::BY_PARTNUM);
        EXPECT_TRUE(a->INVNTORY.next());
        return a->INV;
    }
    // Call it after the keys are queued: drive plays the script and comes back when the form is
    // left.
    void add_form() {
        a->INVNTORY.clear();
        a->GLO.REQUEST = Request::Add;
        drive(a, UPD_INV);
    }
    // The record has to be read first, since the form works on the current one. After a save
    // GLO.REQUEST is Done; after leaving with Ctrl-Esc it is still Change.
    void change_form(int64_t rn, int request = 2) {
        ASSERT_TRUE(a->INVNTORY.get_recno(rn));
        a->GLO.REQUEST = static_cast<Request>(request);
        drive(a, UPD_INV);
    }
    // Enter N times.
    HeadlessTerminal& enters(int n) {
        // Queues the keys without playing them. From the first field 4 Enters reach the cost, 8
        // reach price class 2 and 10 reach the vendor, where the list opens.
        for (int i = 0; i < n; ++i) t.key(K_ENTER);
        return t;
    }
};

// ---------------------------------------------------------------- prices

TEST_F(Items, ANewItemTakesItsPricesFromTheCostAndTheMargins) {
    // The last Enter, with nothing typed, passes the extended description and puts the cursor on
    // the cost.
    t.type("A100").key(K_ENTER).type("TOOLS").key(K_ENTER).type("HAMMER").key(K_ENTER).key(K_ENTER)
        .then([&] {
            EXPECT_EQ(row_of(t, 14), (Three{"0.00", "0.00", "0.00"}));   // cost 0: prices 0
            EXPECT_EQ(at(t, 12, 19, 6), "50.00");
            EXPECT_EQ(at(t, 12, 45, 6), "40.00");
            EXPECT_EQ(at(t, 12, 71, 6), "30.00");
        })
        .type("8").key(K_ENTER)
        .then([&] {
            // 8 x 1.5 = 12, 8 x 1.4 = 11.2 and 8 x 1.3 = 10.4. On a new item the price row follows
            // the suggestions.
            EXPECT_EQ(row_of(t, 13), (Three{"12.00", "11.20", "10.40"}));
            EXPECT_EQ(row_of(t, 14), (Three{"12.00", "11.20", "10.40"}));
        })
        .key(K_CTRL_ENTER)   // the rest at once: the vendor list opens on the way
        .then([&] { EXPECT_TRUE(t.shows("ACME SUPPLY")); })
        .key(K_ENTER);
    add_form();
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    const InvntoryRec r = only_item();
    EXPECT_EQ(r.PARTNUM, "A100");
    EXPECT_EQ(r.GROUPNAME, "TOOLS");
    EXPECT_DOUBLE_EQ(r.COST, 8);
    EXPECT_DOUBLE_EQ(r.CLASS1, 12);
    EXPECT_DOUBLE_EQ(r.CLASS2, 11.2);
    EXPECT_DOUBLE_EQ(r.CLASS3, 8 * 1.3);   // unrounded
    EXPECT_EQ(r.TAXABLE, "YES");
    EXPECT_EQ(r.STOCK_ADJUST, "YES");
    EXPECT_EQ(r.VENDOR, "ACME SUPPLY");
    // The size was never typed. The scaled value counts tenths, so 10 is a size of 1.0.
    EXPECT_EQ(r.PROD_SIZE.scaled(), 10);
}

// On an existing item a new cost of 10 moves the suggestions to 15, 14 and 13, while the prices
// stay until somebody changes them. The closing Ctrl-Enter and Enter save the form, the Enter
// answering the vendor list that opens on the way.
TEST_F(Items, ChangingTheCostOfAnItemKeepsItsPricesAndMovesTheSuggestions) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    enters(4)
        .type("10").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(row_of(t, 13), (Three{"15.00", "14.00", "13.00"}));
            EXPECT_EQ(row_of(t, 14), (Three{"12.00", "11.20", "10.40"}));
        })
        .key(K_CTRL_ENTER).key(K_ENTER);
    change_form(rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    const InvntoryRec r = stored(rn);
    EXPECT_DOUBLE_EQ(r.COST, 10);
    EXPECT_DOUBLE_EQ(r.CLASS1, 12);
    EXPECT_DOUBLE_EQ(r.CLASS2, 11.2);
    EXPECT_DOUBLE_EQ(r.CLASS3, 10.4);
}

// The two ways of getting from a field to the save: Ctrl-Enter, or Enter
// over every field left (the vendor list, opening on the way, keeps the
// vendor; the extended description takes an Enter a line).
struct ToTheSave {
    const char* how;
    std::function<void(HeadlessTerminal&)> keys;
};
// The argument is the number of fields from the cursor up to the vendor. After the description it
// is 7: extended description, cost, taxable, stock and three prices. After the cost it is 5. A
// wrong count would leave the Enters short of the save or send some past it.
std::vector<ToTheSave> ways_to_save(int fields_before_vendor) {
    return {
        {"Ctrl-Enter", [](HeadlessTerminal& t) { t.key(K_CTRL_ENTER).key(K_ENTER); }},
        {"Enter over every field", [fields_before_vendor](HeadlessTerminal& t) {
             // With 7 fields this makes 19 Enters, with 5 it makes 17. The count is captured by
             // value because the function runs after ways_to_save has returned.
             for (int i = 0; i < fields_before_vendor + 1 + 3 + 4 + 4; ++i) t.key(K_ENTER);
         }},
    };
}

TEST_F(Items, PricesOfMoreThanTwoDecimalsAreKeptWhenOtherFieldsChange) {
    // As the mass update leaves them: the cost with the margins on it, unrounded.
    for (const ToTheSave& way : ways_to_save(7)) {
        SCOPED_TRACE(way.how);
        // The item is put afresh for each way of saving. Its record is still current, so the next
        // two lines add the retail price to this same item.
        const int64_t rn = put_item({"A100", "TOOLS", 2.8899, 4.335, 4.046, 3.757});
        a->INV.MFGRETAIL = 5.555;
        ASSERT_TRUE(a->INVNTORY.put()) << a->error();
        enters(2).type("NEW DESCRIPTION").key(K_ENTER)
            .then([&] { EXPECT_EQ(row_of(t, 14), (Three{"4.34", "4.05", "3.76"})); });
        way.keys(t);
        change_form(rn);
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        const InvntoryRec r = stored(rn);
        EXPECT_EQ(r.PRODDESC, "NEW DESCRIPTION");
        // Compared exactly: had the form written back the text it shows, this would be 4.34
        // instead of 4.335.
        EXPECT_EQ(r.CLASS1, 4.335);
        EXPECT_EQ(r.CLASS2, 4.046);
        EXPECT_EQ(r.CLASS3, 3.757);
        EXPECT_EQ(r.COST, 2.8899);
        EXPECT_EQ(r.MFGRETAIL, 5.555);
        // Removes the item so that the next round can use A100 again; the part number must be
        // unique.
        ASSERT_TRUE(a->INVNTORY.get_recno(rn));
        ASSERT_TRUE(a->INVNTORY.del());
    }
}

// The screen shows 20.775 as 20.78 and 18.005 as 18.01, but the stored prices must equal the full
// products, whether the price fields are jumped over or passed one by one.
TEST_F(Items, ANewItemStoresTheUnroundedSuggestionsAsItsPrices) {
    for (const ToTheSave& way : ways_to_save(5)) {
        SCOPED_TRACE(way.how);
        t.type("A100").key(K_ENTER).type("TOOLS").key(K_ENTER).type("HAMMER").key(K_ENTER).key(K_ENTER)
            .type("13.85").key(K_ENTER)
            .then([&] { EXPECT_EQ(row_of(t, 14), (Three{"20.78", "19.39", "18.01"})); });
        way.keys(t);
        add_form();
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        const InvntoryRec r = only_item();
        EXPECT_DOUBLE_EQ(r.COST, 13.85);
        EXPECT_DOUBLE_EQ(r.CLASS1, 13.85 * (1 + 50.0 / 100));   // 20.775
        EXPECT_DOUBLE_EQ(r.CLASS2, 13.85 * (1 + 40.0 / 100));   // 19.39
        EXPECT_DOUBLE_EQ(r.CLASS3, 13.85 * (1 + 30.0 / 100));   // 18.005
        // Deletes the record that only_item has just read, so the next round starts from an empty
        // file.
        ASSERT_TRUE(a->INVNTORY.del());
    }
}

TEST_F(Items, APriceClearedToZeroTakesTheSuggestionOnLeavingTheField) {
    // Class 2 starts at 99, far from its suggestion of 11.2, so the result shows that the zero was
    // replaced by the suggestion and not by the old price.
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 99, 10.4});
    enters(8)   // onto price class 2
        .type("0").key(K_ENTER)
        .then([&] { EXPECT_EQ(row_of(t, 14), (Three{"12.00", "11.20", "10.40"})); })
        .key(K_CTRL_ENTER).key(K_ENTER);
    change_form(rn);
    EXPECT_DOUBLE_EQ(stored(rn).CLASS2, 11.2);
}

// After the 20 the cursor is on price class 2, and four Escs lead back over class 1, stock and
// taxable to the cost. With a cost of 10 the suggestions are 15, 14 and 13; passing the taxable
// field takes over the last two, while class 1 keeps the typed 20.
TEST_F(Items, WhileAddingTheTaxableFieldRepricesOnlyThePricesNotTyped) {
    t.type("A100").key(K_ENTER).type("TOOLS").key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .type("8").key(K_ENTER)
        .key(K_ENTER).key(K_ENTER)               // taxable, stock
        .type("20").key(K_ENTER)                 // price class 1 typed
        .keys({K_ESC, K_ESC, K_ESC, K_ESC})      // back to the cost
        .type("10").key(K_ENTER)
        .key(K_ENTER)                            // the taxable field once more
        .then([&] { EXPECT_EQ(row_of(t, 14), (Three{"20.00", "14.00", "13.00"})); })
        .key(K_CTRL_ENTER).key(K_ENTER);
    add_form();
    const InvntoryRec r = only_item();
    EXPECT_DOUBLE_EQ(r.CLASS1, 20);
    EXPECT_DOUBLE_EQ(r.CLASS2, 14);
    EXPECT_DOUBLE_EQ(r.CLASS3, 13);
}

// A margin of 0 gives 8 x (1 + 0) = 8, so zero counts as a real margin and not as a missing one.
// Ctrl-Esc then leaves without saving, and the request stays Change.
TEST_F(Items, MarginsOfZeroMakeEverySuggestionTheCost) {
    set_margins(0, 0, 0);
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    t.then([&] { EXPECT_EQ(row_of(t, 13), (Three{"8.00", "8.00", "8.00"})); }).key(K_CTRL_ESC);
    change_form(rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
}

// Tries the zero twice: once leaving the field with Enter, where 1.0 appears at once, and once
// with Ctrl-Enter straight from the field, where the save itself has to correct it. The second
// needs no Enter for the vendor, as the cursor is already past it.
TEST_F(Items, ASizeOfZeroIsStoredAsOne) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    enters(10)      // onto the vendor: the list opens
        .key(K_ENTER)   // the current vendor kept
        .type("0").key(K_ENTER)
        .then([&] { EXPECT_EQ(at(t, 17, 21, 5), "1.0"); })
        .key(K_ESC).type("0").key(K_CTRL_ENTER);   // a 0 saved at once
    change_form(rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(stored(rn).PROD_SIZE.scaled(), 10);
}

// ---------------------------------------------------------------- the vendor

TEST_F(Items, AVendorNameNoLongerOnFileShowsNumberZeroUntilAVendorIsChosen) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4, "GONE TRADING"});
    // The item stores the vendor's name, and the number is looked up from it. With no such vendor
    // on file the number is 0, yet the name stays visible.
    t.then([&] {
         EXPECT_EQ(at(t, 16, 20, 6), "0");
         EXPECT_EQ(at(t, 16, 45, 32), "GONE TRADING");
     });
    // Leaving the list has to bring the cursor back to price class 3, or the 77 would land in
    // another field; the stored CLASS3 confirms it. Choosing from the list then replaces the old
    // name and fills in number 7.
    enters(10)
        .key(K_CTRL_ESC)   // the vendor list left without a choice: back on price class 3
        .then([&] { EXPECT_EQ(at(t, 16, 45, 32), "GONE TRADING"); })
        .type("77").key(K_ENTER)   // price class 3, then the vendor list again
        .key(K_ENTER)              // the highlighted vendor chosen
        .then([&] {
            EXPECT_EQ(at(t, 16, 20, 6), "7");
            EXPECT_EQ(at(t, 16, 45, 32), "ACME SUPPLY");
        })
        .key(K_CTRL_ENTER);
    change_form(rn);
    const InvntoryRec r = stored(rn);
    EXPECT_DOUBLE_EQ(r.CLASS3, 77);
    EXPECT_EQ(r.VENDOR, "ACME SUPPLY");
}

// If Esc opened the vendor list on the way back, the 5 would go to the list and not to price class
// 3. Going forward again opens it as usual.
TEST_F(Items, GoingBackPassesOverTheVendorWithoutOpeningItsList) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    enters(10).key(K_ENTER)   // through the vendor list onto the size
        .key(K_ESC)               // back over the vendor onto price class 3
        .type("5").key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Find Vendor :")); })   // forward: the list again
        .key(K_ENTER).key(K_CTRL_ENTER);
    change_form(rn);
    EXPECT_DOUBLE_EQ(stored(rn).CLASS3, 5);
}

// ---------------------------------------------------------------- unique keys, bad input

TEST_F(Items, APartNumberOnFileIsRefusedWhateverTheGroup) {
    put_item({"A100", "TOOLS", 8});
    const int64_t other = put_item({"B200", "PAINT", 5});
    struct Case {
        const char* typed;
        bool refused;
    } cases[] = {{"A100", true}, {"a100", true}, {"C300", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The terminal goes on counting beeps through the rounds, so each round compares with the
        // count at its own start.
        const int beeps = t.beeps();
        t.type(c.typed).key(K_ENTER)
            .then([&, c] {
                EXPECT_EQ(message_line(t), c.refused ? "CREATES DUPLICATE ENTRY" : "Record will be Changed");
                EXPECT_EQ(t.beeps() - beeps, c.refused ? 1 : 0);
            })
            .key(K_CTRL_ESC);
        change_form(other);
        // Ctrl-Esc left the form, so even the accepted C300 must not have reached the file.
        EXPECT_EQ(stored(other).PARTNUM, "B200");
    }
}

// The refusal leaves the form open for another try. In the end there are two records: the A100 put
// first and the new X in group PAINT.
TEST_F(Items, ANewItemWithAPartNumberOnFileIsNotAddedWhileTheCursorStays) {
    put_item({"A100", "TOOLS", 8});
    t.type("A100").key(K_ENTER)
        .type("X").key(K_ENTER)   // still on the part number: the typing replaces it
        .then([&] { EXPECT_EQ(at(t, 4, 19, 20), "X"); })
        .type("PAINT").key(K_ENTER)
        .key(K_CTRL_ENTER).key(K_ENTER);
    add_form();
    EXPECT_EQ(a->INVNTORY.records(), 2);
}

// 23 characters are typed and the field keeps the first 20.
TEST_F(Items, ATextLongerThanItsFieldIsCut) {
    t.type("PART-NUMBER-OF-25-CHARS").key(K_ENTER).type("G").key(K_CTRL_ENTER).key(K_ENTER);
    add_form();
    EXPECT_EQ(only_item().PARTNUM, "PART-NUMBER-OF-25-CH");
}

// ---------------------------------------------------------------- F5 and the one save

TEST_F(Items, QuantitiesEnteredWhileAddingAreSavedWithTheItemWithoutAConflict) {
    // The cursor is on the description when F5 opens the quantities. It has to come back there, as
    // HAMMER is typed without moving first.
    t.type("Q1").key(K_ENTER).type("TOOLS").key(K_ENTER)
        .key(K_F(5))
        .then([&] {
            EXPECT_TRUE(t.shows("Quantity On Hand   :"));
            EXPECT_EQ(message_line(t, 7), "Record will be Added");
            EXPECT_EQ(a->INVNTORY.records(), 0);
        })
        .type("12").key(K_ENTER).type("3").key(K_ENTER).type("2.5").key(K_ENTER).type("44").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(a->INVNTORY.records(), 0);   // the item form writes, once
            EXPECT_EQ(at(t, 17, 73, 6), "44");
        })
        .type("HAMMER").key(K_CTRL_ENTER).key(K_ENTER);
    add_form();
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    // No beep means that neither a refusal nor a conflict was reported between the window and the
    // save.
    EXPECT_EQ(t.beeps(), 0);
    const InvntoryRec r = only_item();
    EXPECT_EQ(r.PRODDESC, "HAMMER");   // the cursor came back to the description
    EXPECT_DOUBLE_EQ(r.ON_HAND, 12);
    EXPECT_DOUBLE_EQ(r.ON_ORDER, 3);
    EXPECT_DOUBLE_EQ(r.MIN_QTY, 2.5);
    EXPECT_EQ(r.LOCATION, 44);
}

// The first Ctrl-Enter accepts the quantities window, the second starts the save of the item form
// and the Enter answers the vendor list. The form must not take the quantities it changed itself
// for another station's work.
TEST_F(Items, QuantitiesChangedThroughF5AreSavedWithoutAFalseConflict) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    t.type("A101")   // the field being edited goes into the record before the window
        .key(K_F(5))
        .then([&] { EXPECT_EQ(at(t, 9, 31, 20), "A101"); })   // window row 4, column 19
        .type("99").key(K_CTRL_ENTER)
        .key(K_CTRL_ENTER).key(K_ENTER);
    change_form(rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(t.beeps(), 0);
    const InvntoryRec r = stored(rn);
    EXPECT_EQ(r.PARTNUM, "A101");
    EXPECT_DOUBLE_EQ(r.ON_HAND, 99);
}

// The 99 was already entered with Enter, so leaving with Ctrl-Esc has to undo accepted fields too,
// not just the one being typed. The form is then saved normally, and the stored quantity is still
// 0.
TEST_F(Items, LeavingTheQuantitiesWindowPutsTheQuantitiesBack) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    t.key(K_F(5)).type("99").key(K_ENTER).key(K_CTRL_ESC)
        .key(K_CTRL_ENTER).key(K_ENTER);
    change_form(rn);
    EXPECT_DOUBLE_EQ(stored(rn).ON_HAND, 0);
}

TEST_F(Items, ASaleByAnotherStationWhileTheFormIsOpenIsStillReported) {
    const int64_t rn = put_item({"A100", "TOOLS", 8, 12, 11.2, 10.4});
    // A second station on the same data directory with its own record in memory; what it puts
    // reaches the first station through the file.
    Desk b{dir.path()};
    // The accepted 99 sits in the form's record and is not on file yet, so the other station still
    // starts from 0 and writes -2.
    t.key(K_F(5)).type("99").key(K_CTRL_ENTER)
        .then([&] {   // the other station sells two
            ASSERT_TRUE(b->INVNTORY.get_recno(rn));
            b->INV.ON_HAND = -2;
            ASSERT_TRUE(b->INVNTORY.put()) << b->error();
        })
        .key(K_CTRL_ENTER).key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CHANGED BY ANOTHER STATION");
            EXPECT_DOUBLE_EQ(stored(rn).ON_HAND, -2);   // nothing written
        })
        .key(K_F(5))
        .then([&] { EXPECT_EQ(at(t, 13, 37, 10), "-2.00"); })   // the stored values shown
        .key(K_CTRL_ESC)
        .key(K_CTRL_ENTER).key(K_ENTER);   // saving again writes
    change_form(rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_DOUBLE_EQ(stored(rn).ON_HAND, -2);
}

// ---------------------------------------------------------------- the list and its windows

TEST_F(Items, AnEmptyFileOpensTheFormInAddModeAndLeavingItLeavesTheList) {
    t.then([&] {
         EXPECT_EQ(message_line(t), "Record will be Added");
         EXPECT_EQ(t.find("PART NUMBER  :"), std::make_pair(4, 4));
     })
        .key(K_ESC);   // back to the entry point: out
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_INV);
    EXPECT_EQ(a->INVNTORY.records(), 0);
}

TEST_F(Items, TheListShowsItemsByPartNumberAndOpensTheirWindows) {
    // Stored before A100, so the listing shows the order of the part numbers and not that of
    // entry.
    put_item({"B200", "PAINT", 5, 9});
    a->INV.COMMENTS = "";
    const int64_t a100 = put_item({"A100", "TOOLS", 8, 12});
    ASSERT_TRUE(a->INVNTORY.get_recno(a100));
    // The 27 letters fill the first line of the window exactly, so the text after them starts the
    // second line without a line break in the memo.
    a->INV.COMMENTS = std::string(27, 'x').append("SECOND LINE");
    a->INV.NOTES2 = "FRAGILE";
    ASSERT_TRUE(a->INVNTORY.put());
    t.then([&] {
         EXPECT_EQ(t.find("Find Part Number :"), std::make_pair(2, 3));
         EXPECT_EQ(t.find("Product Descripton").first, 4);
         EXPECT_EQ(list_rows(t, 5, 3, 18, 14), (std::vector<std::string>{"A100", "B200"}));
         EXPECT_EQ(at(t, 5, 22, 10), "TOOLS");
         EXPECT_EQ(at(t, 5, 69, 10), "12.00");
         EXPECT_TRUE(t.shows("[ALT-G]"));
     })
        .key(K_F(3))
        .then([&] {
            EXPECT_TRUE(t.shows("EXTENDED DESCRIPTION FOR:"));
            EXPECT_EQ(at(t, 8, 27, 27), "SECOND LINE");   // the second 27-character line
        })
        .key('q')   // any other key: the bell, the window stays
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .key(K_ENTER)
        .key(K_F(4))
        .then([&] {
            EXPECT_TRUE(t.shows("NOTES OF IMPORTANCE FOR:"));
            EXPECT_EQ(at(t, 8, 27, 27), "FRAGILE");
        })
        .key(K_ESC)
        .then([&] { EXPECT_FALSE(t.shows("NOTES OF IMPORTANCE FOR:")); })
        .key(K_ALT('G'))
        .then([&] {   // by group: PAINT before TOOLS
            EXPECT_EQ(list_rows(t, 5, 3, 12, 16), (std::vector<std::string>{"PAINT", "TOOLS"}));
        })
        .key(K_UP)   // onto PAINT / B200
        .key(K_CTRL_ESC)
        .then([&] { EXPECT_EQ(highlighted_row(t, 5, 3, 14), 2); })   // the list follows: B200
        .key(K_CTRL_ESC);
    // Set before drive, although it stands after the script: the queued keys have not been played
    // yet.
    a->GLO.REQUEST = Request::Done;
    drive(a, VIEW_INV);
}

}  // namespace
}  // namespace orb
