// The lines of an order as a user enters them: the line form's item choice
// and pricing, the copy of the item into the line, the stock warning, the
// inventory pick list with its windows and the group list, and their help.
#include <gtest/gtest.h>

#include "support/forms.hpp"
#include "inventory/items.hpp"
#include "orders/line_items.hpp"
#include "runtime/console/help.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// Test items are written as positional lists, so the field order is part of every call: {"A100",
// 8, 12, 11, 10, 40, "YES", "TOOLS", 15, 7} is cost 8, class prices 12, 11 and 10, 40 on hand,
// stock-tracked, group TOOLS, size 1.5 and location 7. A field inserted in the middle would
// silently shift the later values.
struct Item {
    const char* part;
    double cost = 0, c1 = 0, c2 = 0, c3 = 0;
    double on_hand = 100;
    const char* stock = "YES";
    const char* group = "TOOLS";
    int64_t size10 = 10;  // INV:PROD_SIZE, in tenths
    int32_t location = 0;
};

constexpr int32_t kOrder = 500;
constexpr int32_t kClient = 42;

// The line form's row 5: part number, quantity, description, unit price, adjustment.
std::string at(const HeadlessTerminal& t, int row, int col, int width) { return trimmed(t.text(row, col, width)); }
std::string part_shown(const HeadlessTerminal& t) { return at(t, 5, 2, 18); }
std::string qty_shown(const HeadlessTerminal& t) { return at(t, 5, 20, 8); }
std::string desc_shown(const HeadlessTerminal& t) { return at(t, 5, 29, 27); }
std::string unit_shown(const HeadlessTerminal& t) { return at(t, 5, 57, 10); }
std::string adjust_shown(const HeadlessTerminal& t) { return at(t, 5, 69, 10); }

// The pick list: 16 rows from line 5; part numbers at column 3, prices at 69.
std::vector<std::string> picked_rows(const HeadlessTerminal& t) { return list_rows(t, 5, 3, 18, 16); }
int pick_highlight(const HeadlessTerminal& t) { return highlighted_row(t, 5, 3, 16); }
std::string pick_price(const HeadlessTerminal& t, int row) { return at(t, 4 + row, 69, 10); }

constexpr const char* kShort = "YOU DO NOT HAVE ENOUGH INVENTORY!";

// Keys and checks are queued on the terminal first and are consumed only when drive() runs the
// form, so in each test the script stands before new_line() or open_line(). A check given to
// then() runs once the keys queued ahead of it have been handled, while the form is still open.
struct Lines : DeskTest {

    // The two items differ in cost, class prices and group, so a value taken from the wrong item
    // or the wrong price column shows up as a different number. The order starts in class 1, which
    // gives A100 at 12.00 and B200 at 3.00 unless a test calls order() again.
    void SetUp() override {
        put_item({"A100", 8, 12, 11, 10, 40, "YES", "TOOLS", 15, 7});
        put_item({"B200", 2, 3, 2.5, 2.25, 40, "YES", "PAINT"});
        order(1);
    }
    // The order the order screen has in ORDERS.
    void order(uint8_t price_class) {
        // Only the ORDERS buffer is filled and no order record is added: the line form takes the
        // date, the client and the price class from what is current there. Clearing first keeps
        // values of an earlier order out when a test changes the class in a loop.
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = kOrder;
        a->ORD.CLIENT_NO = kClient;
        a->ORD.CLIENT = "BAKER HARDWARE";
        a->ORD.DATE = date_from_ymd(2026, 12, 1);
        a->ORD.PRICECLASS = price_class;
        a->ORD.TYPE = "QUOTATION";
    }
    // Returns the item's record number, which a test can pass to get_recno to read the item back
    // and change it further.
    int64_t put_item(const Item& it) {
        return testing::put_item(*a, it.part, it.group, it.cost, it.c1, it.c2, it.c3, [&](InvntoryRec& r) {
            r.ON_HAND = it.on_hand;
            r.STOCK_ADJUST = it.stock;
            r.PROD_SIZE.set_scaled(it.size10);
            r.LOCATION = it.location;
        });
    }
    // A line written straight to the file.
    int64_t put_line(const char* part, int32_t qty, double price, double cost = 1, const char* desc = "OLD TEXT") {
        // LOCATION, PROD_SIZE, DATE and CLIENT_NO are left unset, and the cost and text differ
        // from the item's, so a later match with the item or the order shows that the form filled
        // them. SERIAL_NUM marks a field the form has to leave alone.
        return testing::put_record(a->ITEM_ORD, [&](auto& r) {
            r.ORDER_NUM = kOrder;
            r.PART_NUM = part;
            r.QTY = qty;
            r.ORDERPRICE = price;
            r.UNITCOST = cost;
            r.PRODDESC = desc;
            r.SERIAL_NUM = "SN-1";
        });
    }
    ItemOrdRec stored(int64_t rn) { return testing::stored_record(a->ITEM_ORD, rn); }
    // A new line, as the order screen starts one.
    void new_line() {
        // The buffer is cleared before the order number goes in, so nothing of the line handled
        // before can pass for input of the new one.
        a->ITEM_ORD.clear();
        a->ITE.ORDER_NUM = kOrder;
        a->GLO.REQUEST = Request::Add;
        drive(a, UPDATE_ITEMS);
    }
    // The request is a number: 2 changes the line and 3 deletes it. A failed read returns from
    // this helper only; the calling test goes on, with its queued keys not consumed.
    void open_line(int64_t rn, int request) {
        ASSERT_TRUE(a->ITEM_ORD.get_recno(rn)) << a->error();
        a->GLO.REQUEST = static_cast<Request>(request);
        drive(a, UPDATE_ITEMS);
    }
    // On the part number: the text typed, the pick list opened on it, Enter
    // on the item highlighted there.
    HeadlessTerminal& pick(const char* typed) { return t.type(typed).key(K_ENTER).key(K_ENTER); }
};

// ---------------------------------------------------------------- a new line

TEST_F(Lines, ANewLineTakesTheItemChosenInThePickListAndIsWritten) {
    // Class 2 makes the expected price 11.00, the middle one of A100's three, so neither a default
    // to the first price nor one to the last would pass.
    order(2);
    t.then([&] {
         EXPECT_EQ(message_line(t), "Record will be Added");
         EXPECT_EQ(t.find("PART NUMBER"), std::make_pair(4, 2));
         EXPECT_EQ(t.find("PRODUCT DESCRIPTION"), std::make_pair(4, 29));
         EXPECT_EQ(t.find("UNIT PRICE"), std::make_pair(4, 57));
         EXPECT_EQ(t.find("ADJUSTMENT"), std::make_pair(4, 69));
         EXPECT_TRUE(t.find("QTY").first == 4);
     })
        .type("A1").key(K_ENTER)
        .then([&] {   // the pick list, at the first item not below what was typed
            EXPECT_TRUE(t.shows("Find :"));
            EXPECT_EQ(picked_rows(t), (std::vector<std::string>{"A100", "B200"}));
            EXPECT_EQ(pick_highlight(t), 1);
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(part_shown(t), "A100");
            EXPECT_EQ(desc_shown(t), "ITEM A100");
            EXPECT_EQ(unit_shown(t), "11.00");
            EXPECT_EQ(adjust_shown(t), "11.00");
            EXPECT_EQ(message_line(t), "Record will be Added");
        })
        .type("5").key(K_ENTER)
        .key(K_ENTER);
    new_line();
    // Done is how the caller learns that the line was written. A form left without saving keeps
    // the request it was called with, as the cancelling test checks.
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    ASSERT_EQ(a->ITEM_ORD.records(), 1);
    // The new line is current, so that the order screen can take its record number.
    const int64_t rn = a->ITEM_ORD.recno();
    ASSERT_GT(rn, 0);
    const ItemOrdRec r = stored(rn);
    // The record in the file and the buffer must agree, because the caller goes on working with
    // the buffer after the form closes.
    EXPECT_TRUE(a->ITEM_ORD.same(r, a->ITE));
    EXPECT_EQ(r.ORDER_NUM, kOrder);
    EXPECT_EQ(r.PART_NUM, "A100");
    EXPECT_EQ(r.QTY, 5);
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 11);
    EXPECT_DOUBLE_EQ(r.UNITCOST, 8);
    EXPECT_EQ(r.PRODDESC, "ITEM A100");
    EXPECT_EQ(r.LOCATION, 7);
    EXPECT_EQ(r.PROD_SIZE.scaled(), 75);   // 1.5 x 5
    EXPECT_EQ(r.DATE, date_from_ymd(2026, 12, 1));
    EXPECT_EQ(r.CLIENT_NO, kClient);
}

// Classes 1 and 2 take the first and second price, and the other values tried, 3, 0 and 7, take
// the third. Class 0 therefore prices A100 at 10 here, although the pick list shows its cost of
// 8.00 for that class.
TEST_F(Lines, ALineIsPricedByTheOrdersPriceClass) {
    struct Case {
        uint8_t price_class;
        double price;  // A100: 12, 11, 10
    } cases[] = {{1, 12}, {2, 11}, {3, 10}, {0, 10}, {7, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.price_class));
        order(c.price_class);
        pick("A100").type("1").key(K_ENTER).key(K_ENTER);
        new_line();
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        EXPECT_DOUBLE_EQ(stored(a->ITEM_ORD.recno()).ORDERPRICE, c.price);
    }
}

// Zero is a real price, for goods given free, and must not be read as "nothing entered": typing 0
// over the proposed 12.00 stores 0. Each pass adds another line, and recno() names the newest.
TEST_F(Lines, APriceTypedAsAdjustmentIsStoredEvenZero) {
    struct Case {
        const char* typed;
        double price;
    } cases[] = {{"0", 0}, {"7.5", 7.5}, {"1234.56", 1234.56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        pick("A100").type("2").key(K_ENTER).type(c.typed).key(K_ENTER);
        new_line();
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        EXPECT_DOUBLE_EQ(stored(a->ITEM_ORD.recno()).ORDERPRICE, c.price);
    }
}

// The form passes over the price field twice here. If it took 0 to mean that no price was set yet,
// the second pass would put the class price of 12.00 back; the unit price shows 12.00 all the
// while, as it belongs to the item and not to the line.
TEST_F(Lines, ATypedZeroIsNotReplacedByTheClassPriceOnTheFollowingKeys) {
    pick("A100").type("2").key(K_ENTER)
        .type("0").key(K_UP)   // back to the quantity, the 0 kept
        .then([&] { EXPECT_EQ(adjust_shown(t), "0.00"); })
        .type("3").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(adjust_shown(t), "0.00");
            EXPECT_EQ(unit_shown(t), "12.00");
        })
        .key(K_ENTER);
    new_line();
    const ItemOrdRec r = stored(a->ITEM_ORD.recno());
    EXPECT_EQ(r.QTY, 3);
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 0);
}

// The field holds seven digits and a sign, so "-123456789" keeps "-1234567" and beeps for the last
// two keys. The size is quantity times 1.5 and stops at the field's limit in both directions: -4
// gives -6.0, stored as -60, while 1234567 would give 1851850.5 and is stored as 9999.9.
TEST_F(Lines, ANegativeQuantityIsACreditLineAndAnEighthDigitCannotBeTyped) {
    struct Case {
        const char* typed;
        int32_t qty;
        int refused;  // keys that beep
        int64_t size10;  // the item is 1.5; the size field holds at most 9999.9
    } cases[] = {
        {"-4", -4, 0, -60},
        {"1234567", 1234567, 0, 99999},
        {"12345678", 1234567, 1, 99999},
        {"-123456789", -1234567, 2, -99999},
    };
    put_item({"N100", 8, 12, 11, 10, 0, "NO", "TOOLS", 15});   // not stock-tracked: no warning
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The terminal's beep count runs on through the whole loop, so each pass compares with the
        // count at its own start.
        const int beeps = t.beeps();
        pick("N100").type(c.typed)
            .then([&, c] {
                EXPECT_EQ(t.beeps() - beeps, c.refused);
                EXPECT_EQ(qty_shown(t), std::string(c.typed).substr(0, c.qty < 0 ? 8 : 7));
            })
            .key(K_ENTER).key(K_ENTER);
        new_line();
        const ItemOrdRec r = stored(a->ITEM_ORD.recno());
        EXPECT_EQ(r.QTY, c.qty);
        EXPECT_EQ(r.PROD_SIZE.scaled(), c.size10);
    }
}

// ---------------------------------------------------------------- the item and the price on a change

TEST_F(Lines, ChangingOnlyTheQuantityKeepsTheLinesPrice) {
    // The stored price of 0.0 is tried beside 9.99 because a line already priced at zero must also
    // keep its price when its own item is chosen again.
    for (double price : {9.99, 0.0}) {
        SCOPED_TRACE(price);
        const int64_t rn = put_line("A100", 2, price);
        t.key(K_ENTER)   // the part number: the pick list opens at the line's item
            .then([&] { EXPECT_EQ(pick_highlight(t), 1); })
            .key(K_ENTER)
            .type("3").key(K_ENTER)
            .then([&, price] {
                EXPECT_EQ(message_line(t), "Record will be Changed");
                EXPECT_EQ(adjust_shown(t), price == 0 ? "0.00" : "9.99");
                // The unit price is the item's class price of today, whatever the line was sold
                // at; only the adjustment column carries the line's own price.
                EXPECT_EQ(unit_shown(t), "12.00");
            })
            .key(K_ENTER);
        open_line(rn, 2);
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        const ItemOrdRec r = stored(rn);
        EXPECT_EQ(r.QTY, 3);
        EXPECT_DOUBLE_EQ(r.ORDERPRICE, price);
        EXPECT_EQ(r.SERIAL_NUM, "SN-1");   // not the form's
    }
}

// Choosing the line's own item again still refreshes what is copied from it: the cost goes from 1
// to 8, the text is replaced, and the size becomes 1.5 x 4 = 6.0, stored as 60. The date and the
// client come from the order.
TEST_F(Lines, AChangeCopiesTheItemsCurrentCostAndDescription) {
    const int64_t rn = put_line("A100", 2, 9.99, 1, "OLD TEXT");
    pick("A100").type("4").key(K_ENTER).key(K_ENTER);
    open_line(rn, 2);
    const ItemOrdRec r = stored(rn);
    EXPECT_DOUBLE_EQ(r.UNITCOST, 8);
    EXPECT_EQ(r.PRODDESC, "ITEM A100");
    EXPECT_EQ(r.LOCATION, 7);
    EXPECT_EQ(r.PROD_SIZE.scaled(), 60);
    EXPECT_EQ(r.DATE, date_from_ymd(2026, 12, 1));
    EXPECT_EQ(r.CLIENT_NO, kClient);
}

// The old price of 9.99 belonged to A100, so a different item replaces it with that item's class
// price. The quantity belongs to the line and stays 2 when Enter passes over it.
TEST_F(Lines, PickingAnotherItemOnAChangeTakesThatItemsPrice) {
    const int64_t rn = put_line("A100", 2, 9.99);
    pick("B200")
        .then([&] {
            EXPECT_EQ(part_shown(t), "B200");
            EXPECT_EQ(desc_shown(t), "ITEM B200");
            EXPECT_EQ(unit_shown(t), "3.00");
            EXPECT_EQ(adjust_shown(t), "3.00");
        })
        .key(K_ENTER).key(K_ENTER);
    open_line(rn, 2);
    const ItemOrdRec r = stored(rn);
    EXPECT_EQ(r.PART_NUM, "B200");
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 3);
    EXPECT_DOUBLE_EQ(r.UNITCOST, 2);
    EXPECT_EQ(r.PRODDESC, "ITEM B200");
    EXPECT_EQ(r.QTY, 2);
}

// The 12.00 was proposed by the form and not typed, so the second pick may replace it. The next
// test shows the opposite case, where a typed price survives the change of item.
TEST_F(Lines, PickingAgainOnANewLineTakesTheLastItemsPrice) {
    pick("A100")
        .key(K_UP)   // from the quantity back to the part number
        .then([&] { EXPECT_EQ(adjust_shown(t), "12.00"); });
    pick("B200")
        .then([&] { EXPECT_EQ(adjust_shown(t), "3.00"); })
        .type("1").key(K_ENTER).key(K_ENTER);
    new_line();
    const ItemOrdRec r = stored(a->ITEM_ORD.recno());
    EXPECT_EQ(r.PART_NUM, "B200");
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 3);
}

// A price the user typed outranks the price of an item picked later: the unit price follows B200
// to 3.00 while the adjustment stays 4.25. The form therefore has to tell a typed price from one
// it filled in itself.
TEST_F(Lines, APriceTypedBeforePickingAnotherItemIsKept) {
    const int64_t rn = put_line("A100", 2, 9.99);
    pick("A100").key(K_ENTER)
        .type("4.25").key(K_UP).key(K_UP);   // back over the quantity to the part number
    pick("B200")
        .then([&] {
            EXPECT_EQ(unit_shown(t), "3.00");
            EXPECT_EQ(adjust_shown(t), "4.25");
        })
        .key(K_ENTER).key(K_ENTER);
    open_line(rn, 2);
    const ItemOrdRec r = stored(rn);
    EXPECT_EQ(r.PART_NUM, "B200");
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 4.25);
}

// Ctrl-Enter completes the remaining fields in one go, but the changed part number still has to be
// chosen in the list. The Enter there is the last key queued, so the form must finish and save by
// itself, with the price of B200 and not the old 9.99.
TEST_F(Lines, CtrlEnterAfterPickingTakesTheNewItemsPrice) {
    const int64_t rn = put_line("A100", 2, 9.99);
    t.type("B200").key(K_CTRL_ENTER)   // the pass opens the pick list on its way
        .then([&] { EXPECT_TRUE(t.shows("Find :")); })
        .key(K_ENTER);
    open_line(rn, 2);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    const ItemOrdRec r = stored(rn);
    EXPECT_EQ(r.PART_NUM, "B200");
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 3);
    EXPECT_DOUBLE_EQ(r.UNITCOST, 2);
}

// Leaving the list discards the typed "B2" and brings back the part number from before. Ctrl-Esc
// leaves the list at once, while Esc needs two presses, the first going only to the find field.
// The request stays Change or Add, which tells the caller that nothing was saved.
TEST_F(Lines, CancellingThePickListKeepsThePartNumberAndEscThenLeaves) {
    const int64_t rn = put_line("A100", 2, 9.99);
    const ItemOrdRec before = stored(rn);
    t.type("B2").key(K_ENTER)
        .key(K_CTRL_ESC)   // the pick list left without a choice
        .then([&] {
            EXPECT_EQ(part_shown(t), "A100");
            EXPECT_EQ(message_line(t), "Record will be Changed");
        })
        .key(K_ESC);   // the cursor is on the first field: Esc leaves
    open_line(rn, 2);
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    EXPECT_TRUE(a->ITEM_ORD.same(stored(rn), before));

    t.type("A").key(K_ENTER).key(K_ESC).key(K_ESC)   // Esc to the find field, Esc out
        .then([&] { EXPECT_EQ(part_shown(t), ""); })
        .key(K_ESC);
    new_line();
    // The one record counted after this is the line put in the file at the start of the test.
    EXPECT_EQ(a->GLO.REQUEST, Request::Add);
    EXPECT_EQ(a->ITEM_ORD.records(), 1);   // nothing added
}

// A deletion needs Enter: another key only beeps, and Esc leaves with the request still Delete.
// The second line is there to show that just the chosen record goes, taking the count from 2 to 1.
TEST_F(Lines, DeletingALineAsksForConfirmation) {
    const int64_t rn = put_line("A100", 2, 9.99);
    put_line("B200", 1, 3);
    t.then([&] {
         EXPECT_EQ(message_line(t), "Press Enter to Delete");
         EXPECT_EQ(part_shown(t), "A100");
     })
        .key('x')
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(a->ITEM_ORD.records(), 2);
        })
        .key(K_ESC);   // leaves without deleting
    open_line(rn, 3);
    EXPECT_EQ(a->GLO.REQUEST, Request::Delete);
    EXPECT_EQ(a->ITEM_ORD.records(), 2);

    t.key(K_ENTER);
    open_line(rn, 3);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->ITEM_ORD.records(), 1);
    EXPECT_FALSE(a->ITEM_ORD.get_recno(rn));
}

// The form notices at saving that the stored line differs from the one it opened, refuses the save
// and shows the stored line instead. The quantity of 3 typed before is lost, so the final save
// keeps the other station's 7. From then on B200 counts as the line's own item, and picking it
// keeps 3.33 and does not bring its class price of 3.00.
TEST_F(Lines, ALineChangedByAnotherStationIsShownAsStoredAndKeepsItsStoredPrice) {
    const int64_t rn = put_line("A100", 2, 9.99);
    Desk b{dir.path()};
    pick("A100").type("3").key(K_ENTER)
        .then([&] {   // the other station moves the line to B200 at 3.33
            ASSERT_TRUE(b->ITEM_ORD.get_recno(rn));
            b->ITE.PART_NUM = "B200";
            b->ITE.ORDERPRICE = 3.33;
            b->ITE.QTY = 7;
            ASSERT_TRUE(b->ITEM_ORD.put()) << b->error();
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CHANGED BY ANOTHER STATION");
            EXPECT_EQ(part_shown(t), "B200");
            EXPECT_EQ(adjust_shown(t), "3.33");
        })
        .type("Z").key(K_ENTER).key(K_CTRL_ESC)   // a pick left: back to the stored part number
        .then([&] { EXPECT_EQ(part_shown(t), "B200"); });
    pick("B200")   // the line's own item again: its stored price stays
        .then([&] { EXPECT_EQ(adjust_shown(t), "3.33"); })
        .key(K_ENTER).key(K_ENTER);
    open_line(rn, 2);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    const ItemOrdRec r = stored(rn);
    EXPECT_EQ(r.PART_NUM, "B200");
    EXPECT_DOUBLE_EQ(r.ORDERPRICE, 3.33);
    EXPECT_EQ(r.QTY, 7);
}

// ---------------------------------------------------------------- the stock warning

TEST_F(Lines, OrderingMoreThanIsOnHandOfAStockItemWarnsOnceAndTheLineIsWritten) {
    // A warning needs a tracked item and a positive quantity above the stock: 5 against 3 warns, 3
    // against 3 does not. W5 shows why the sign matters, since -2 is greater than -5 and a bare
    // comparison would warn about a credit. "NO " checks that a trailing blank does not make an
    // item tracked.
    struct Case {
        const char* part;
        const char* stock;
        double on_hand;
        const char* qty;
        bool warns;
    } cases[] = {
        {"W1", "YES", 3, "5", true},
        {"W2", "YES", 3, "3", false},    // exactly what is on hand
        {"W3", "NO", 3, "5", false},     // not stock-tracked
        {"W4", "NO ", 0, "9", false},
        {"W5", "YES", -5, "-2", false},  // a credit brings goods back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        put_item({c.part, 1, 2, 2, 2, c.on_hand, c.stock});
        const int beeps = t.beeps();
        pick(c.part).type(c.qty).key(K_ENTER);
        // The extra keys are queued only where a warning opens. In the other cases the form itself
        // would receive the 'x' and the Enter, and the rest of the script would be out of step.
        if (c.warns)
            t.then([&] {
                 EXPECT_TRUE(t.shows("WARNING"));
                 EXPECT_TRUE(t.shows(kShort));
                 EXPECT_TRUE(t.shows("PRESS ANY KEY TO CONTINUE."));
                 EXPECT_EQ(t.beeps() - beeps, 1);   // the bell
             })
                .key('x')   // any other key: the bell, the warning stays
                .then([&] {
                    EXPECT_TRUE(t.shows(kShort));
                    EXPECT_EQ(t.beeps() - beeps, 2);
                })
                .key(K_ENTER);
        t.then([&, c] {
             EXPECT_FALSE(t.shows(kShort));
             // The two beeps are the one at opening and the one for 'x'; the Enter that closes the
             // warning adds none.
             EXPECT_EQ(t.beeps() - beeps, c.warns ? 2 : 0);
             EXPECT_EQ(message_line(t), "Record will be Added");   // the form's request survived
         })
            .key(K_ENTER);
        new_line();
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        const ItemOrdRec r = stored(a->ITEM_ORD.recno());
        EXPECT_EQ(r.PART_NUM, c.part);
        EXPECT_EQ(r.QTY, std::stoi(c.qty));
    }
}

// The window is run on its own. Request 9 is a marker: Enter and Ctrl-Enter replace it with Done,
// and the two Esc keys leave it. Since Enter changes the shared request, the line form has to have
// its own back afterwards, which the test before this one sees in its message line.
TEST_F(Lines, TheWarningClosesWithEnterCtrlEnterEscOrCtrlEsc) {
    struct Case {
        int key;
        Request request;  // GLO:REQUEST afterwards
    } cases[] = {{K_ENTER, Request::Done}, {K_CTRL_ENTER, Request::Done}, {K_ESC, Request{9}}, {K_CTRL_ESC, Request{9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        a->GLO.REQUEST = Request{9};
        const int beeps = t.beeps();
        t.then([&] {
             EXPECT_EQ(t.text(11, 24, 33), kShort);
             EXPECT_EQ(t.beeps() - beeps, 1);
         })
            .key(c.key);
        drive(a, NO_PRODUCT);
        EXPECT_EQ(a->GLO.REQUEST, c.request);
        // Read after drive() has returned, so this is what the window leaves behind on the screen.
        EXPECT_EQ(trimmed(a->con.text(11, 24, 33)), "");   // the window closed

    }
}

// ---------------------------------------------------------------- the pick list

struct Pick : Lines {
    // C300 is last by part number but its group BOLTS is first by group, so the two lists run in
    // opposite orders and a test can tell which one moved the highlight.
    void SetUp() override {
        Lines::SetUp();
        put_item({"C300", 0.5, 0.9, 0.8, 0.7, 12, "YES", "BOLTS"});
    }
    // PICK_ITEM choosing, opened at PART.
    void choose_from(const char* part) {
        a->INVNTORY.clear();
        a->INV.PARTNUM = part;
        // The list opens at the item current in INVNTORY, so it is read by its key first. The
        // request Choose makes Enter return an item; the tests that only browse set another
        // request and call PICK_ITEM themselves.
        ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << a->error();
        a->GLO.REQUEST = Request::Choose;
        drive(a, PICK_ITEM);
    }
};

// The list shows the cost for class 0, 8.00 for A100, where the line form charges the third price.
// Rows 1 and 3 are checked so that the column is seen to follow each item.
TEST_F(Pick, ThePriceColumnFollowsTheOrdersClassAndClassZeroShowsTheCost) {
    struct Case {
        uint8_t price_class;
        const char* a100;
        const char* c300;
    } cases[] = {{0, "8.00", "0.50"}, {1, "12.00", "0.90"}, {2, "11.00", "0.80"}, {3, "10.00", "0.70"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.price_class));
        order(c.price_class);
        t.then([&, c] {
             EXPECT_EQ(picked_rows(t), (std::vector<std::string>{"A100", "B200", "C300"}));
             EXPECT_EQ(pick_price(t, 1), c.a100);
             EXPECT_EQ(pick_price(t, 3), c.c300);
         })
            .key(K_CTRL_ESC);
        a->GLO.REQUEST = Request::Done;
        drive(a, PICK_ITEM);
    }
}

TEST_F(Pick, TheScreenNamesItsColumnsAndKeys) {
    t.then([&] {
         EXPECT_EQ(t.find("Find :"), std::make_pair(2, 3));
         for (const char* h : {"Part Number", "Group", "Product Description", "On Hand", "Item Price"})
             EXPECT_EQ(t.find(h).first, 4) << h;
         EXPECT_EQ(at(t, 5, 22, 10), "TOOLS");
         EXPECT_EQ(at(t, 5, 33, 25), "ITEM A100");
         EXPECT_EQ(at(t, 5, 59, 9), "40.00");
         for (const char* k : {"[ENTER]", "To Select Item", "[INS]", "To Add a New Item", "[CTRL-ENTER]",
                               "To View / Edit Item", "[F3]", "To View Extended Description", "[F4]",
                               "To View Product Notes", "[ALT-G] View Inventory By Groups"}) {
             const int row = t.find(k).first;
             EXPECT_TRUE(row >= 22 && row <= 24) << k;
         }
     })
        .key(K_CTRL_ESC);
    a->GLO.REQUEST = Request::Done;
    drive(a, PICK_ITEM);
}

// The list starts with the item it is opened at, so A100 is not among the rows and one Down
// reaches C300. When nothing is chosen the request stays Choose, and that is the caller's only
// sign of it here, not the item in the buffer.
TEST_F(Pick, EnterChoosesTheHighlightedItemAndEscChoosesNothing) {
    t.then([&] { EXPECT_EQ(picked_rows(t), (std::vector<std::string>{"B200", "C300"})); })   // opened at B200
        .key(K_DOWN).key(K_ENTER);
    choose_from("B200");
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->INV.PARTNUM, "C300");

    t.key(K_ESC).key(K_ESC);   // to the find field, then out
    choose_from("B200");
    EXPECT_EQ(a->GLO.REQUEST, Request::Choose);
}

// The find field shows the text as typed, in small letters, yet matches B200. The single Enter
// queued both finds the item and chooses it.
TEST_F(Pick, TheLocatorFindsByPartNumber) {
    t.type("b2")
        .then([&] { EXPECT_EQ(at(t, 2, 10, 18), "b2"); })
        .key(K_ENTER);
    choose_from("A100");
    EXPECT_EQ(a->INV.PARTNUM, "B200");
}

TEST_F(Pick, F3AndF4ShowTheHighlightedItemAndTheListStaysOnIt) {
    // B201 sorts directly after B200, where the list opens, so it is row 2, and returning from
    // either window to row 1 would be noticed.
    const int64_t b201 = put_item({"B201", 1, 1, 1, 1});
    ASSERT_TRUE(a->INVNTORY.get_recno(b201));
    a->INV.COMMENTS = "A HANDY THING";
    a->INV.NOTES1 = "KEEP DRY";
    ASSERT_TRUE(a->INVNTORY.put());
    t.key(K_DOWN)   // B200, B201: onto B201
        .key(K_F(3))
        .then([&] {
            EXPECT_TRUE(t.shows("EXTENDED DESCRIPTION FOR:"));
            EXPECT_TRUE(t.shows("A HANDY THING"));
        })
        .key(K_ESC)
        .key(K_F(4))
        .then([&] { EXPECT_TRUE(t.shows("KEEP DRY")); })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(pick_highlight(t), 2); })
        .key(K_ENTER);
    choose_from("B200");
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->INV.PARTNUM, "B201");
}

// In this list Ctrl-Enter opens the highlighted item's form and does not choose. The form works
// with requests of its own, so the list must still be in choosing mode after it closes for the
// last Enter to return B200.
TEST_F(Pick, CtrlEnterOpensTheItemFormAndTheListStillChooses) {
    t.key(K_CTRL_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("INVENTORY ITEM")); })
        .key(K_CTRL_ESC)
        .then([&] { EXPECT_TRUE(t.shows("Find :")); })
        .key(K_ENTER);
    choose_from("B200");
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->INV.PARTNUM, "B200");
}

// A100 is last by group, but the group list opens with it as its first row, so the two Up keys
// scroll back through B200 to C300. One Enter there closes both lists: the choice passes straight
// through the part number list to the caller.
TEST_F(Pick, AnItemChosenByGroupIsTheChoice) {
    // By group: BOLTS C300, PAINT B200, TOOLS A100.
    t.key(K_ALT('G'))
        .then([&] {
            EXPECT_TRUE(t.shows("Group Selection Screen"));
            EXPECT_EQ(highlighted_row(t, 5, 3, 15), 1);   // opened at A100
            EXPECT_EQ(at(t, 5, 16, 18), "A100");
        })
        .key(K_UP).key(K_UP)
        .key(K_ENTER);   // C300 chosen there: chosen here
    choose_from("A100");
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->INV.PARTNUM, "C300");
}

// Leaving the group list chooses nothing, but the part number list moves to the item last
// highlighted there. It takes another Enter to return B200.
TEST_F(Pick, LeavingTheGroupListGoesToTheItemItWasOn) {
    t.key(K_ALT('G')).key(K_UP)   // PAINT B200
        .key(K_CTRL_ESC)
        .then([&] {
            EXPECT_TRUE(t.shows("Find :"));
            const std::vector<std::string> rows = picked_rows(t);
            const int hl = pick_highlight(t);
            // The highlight is counted from 1 and is used as an index below, so both bounds are
            // checked first; a list without a highlight would otherwise read outside the rows.
            ASSERT_GE(hl, 1);
            ASSERT_LE(hl, static_cast<int>(rows.size()));
            EXPECT_EQ(rows[static_cast<size_t>(hl - 1)], "B200");
        })
        .key(K_ENTER);
    choose_from("A100");
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->INV.PARTNUM, "B200");
}

// When browsing, a choice in the group list only moves the highlight, here to row 3, and the list
// stays open. The caller's Change must come back unaltered, although an item was chosen on the
// way.
TEST_F(Pick, BrowsingAnItemChosenByGroupIsHighlightedNotReturned) {
    t.key(K_ALT('G')).key(K_UP).key(K_UP).key(K_ENTER)   // C300 chosen in the group list
        .then([&] {
            EXPECT_TRUE(t.shows("Find :"));
            EXPECT_EQ(pick_highlight(t), 3);
        })
        .key(K_CTRL_ESC);
    a->GLO.REQUEST = Request::Change;
    drive(a, PICK_ITEM);
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
}

// The Enter in the group list closes both lists and fills the line form, with no second Enter in
// between. The price is that of B200 and not of the A100 typed to open the list.
TEST_F(Pick, TheLineFormTakesAnItemChosenByGroup) {
    t.type("A100").key(K_ENTER)
        .key(K_ALT('G')).key(K_UP).key(K_ENTER)   // PAINT B200
        .then([&] {
            EXPECT_EQ(part_shown(t), "B200");
            EXPECT_EQ(adjust_shown(t), "3.00");
        })
        .type("1").key(K_ENTER).key(K_ENTER);
    new_line();
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(stored(a->ITEM_ORD.recno()).PART_NUM, "B200");
}

// ---------------------------------------------------------------- help

TEST(OrderLinesHelp, TheLineFormAndThePickListHaveTheirTopics) {
    // The help file is read from the source tree, so this test needs no desk and no data files.
    HelpFile h = HelpFile::load(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    ASSERT_TRUE(h.loaded()) << h.error();
    for (const char* topic : {"UPITHELP", "PIHELP"}) {
        const HelpTopic* tp = h.find(topic);
        // A missing topic must stop the test here, since the pointer is used in the next checks.
        ASSERT_NE(tp, nullptr) << topic;
        EXPECT_FALSE(tp->title.empty()) << topic;
        EXPECT_GE(tp->lines.size(), 8u) << topic;
        // The width is counted in characters and not in bytes, because a character outside ASCII
        // takes several bytes in UTF-8 but should count once against the 68.
        for (const std::string& l : tp->lines) EXPECT_LE(utf8_length(l), 68u) << topic << ": " << l;
    }
}

}  // namespace
}  // namespace orb
