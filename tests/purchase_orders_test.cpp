// Purchase orders as a buyer works on them: the order chosen (or created)
// in the purchase-order list, its lines added, changed and deleted through
// the line form with each item's quantity on order following the saved
// lines, the total, numbers reserved, the header form's rules, a closed
// order's warning, and receiving from the screen's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "purchasing/on_order.hpp"
#include "purchasing/purchase_orders.hpp"
#include "purchasing/receiving.hpp"
#include "runtime/base/money.hpp"
#include "support/forms.hpp"
#include "support/keyed.hpp"

namespace orb {
namespace {

using namespace orb::testing;

constexpr int32_t kPo = 7;
constexpr const char* kWarning = "WARNING: PURCHASE ORDER HAS ALREADY BEEN TRANSFERED";

// The purchase-order screen's places: the total, the lines (part numbers
// from column 2, statuses at 57), the list of orders (numbers from column 3).
std::string total_shown(const HeadlessTerminal& t) { return trimmed(t.text(24, 64, 13)); }
std::vector<std::string> line_parts(const HeadlessTerminal& t) { return list_rows(t, 6, 2, 18, 15); }
std::string line_status(const HeadlessTerminal& t, int row) { return trimmed(t.text(5 + row, 57, 1)); }
std::vector<std::string> order_numbers(const HeadlessTerminal& t) { return list_rows(t, 5, 3, 8, 16); }
// The header form's number field.
std::string number_on_form(const HeadlessTerminal& t) { return trimmed(t.text(9, 31, 7)); }

struct PurchaseOrders : DeskTest {
    // An item costing COST; KEEPS: its stock is kept ("YES").
    int64_t add_item(const char* part, double cost, double on_order = 0, bool keeps = true) {
        return put_item(*a, part, "PARTS", cost, cost * 2, cost * 2, cost * 2, [&](InvntoryRec& r) {
            r.STOCK_ADJUST = keeps ? "YES" : "NO";
            r.ON_HAND = 10;
            r.ON_ORDER = on_order;
            r.PRODDESC = std::string("ITEM ") + part;
        });
    }
    int64_t add_order(int32_t po, double shipping = 4, const char* open = "OPEN") {
        return put_record(a->PURC_ORD, [&](PurcOrdRec& p) {
            p.PO_NUM = po;
            p.DATE = date_from_ymd(2026, 12, 1);
            p.OPEN = open;
            p.SHIPPING = shipping;
            p.TOTAL = shipping;
        });
    }
    // A line as a saved line form leaves it: written, its quantity on order.
    int64_t add_line(int32_t po, const char* part, int32_t qty, double price, const char* status = "O") {
        const int64_t line = put_record(a->ITEM_PO, [&](ItemPoRec& l) {
            l.PO_NUM = po;
            l.INV_STATUS = status;
            l.PART_NUM = part;
            l.QTY = qty;
            l.ORDERPRICE = price;
            l.PRODDESC = std::string("ITEM ") + part;
        });
        EXPECT_TRUE(line_on_order_in_step(*a, line)) << a->INVNTORY.error();
        return line;
    }
    double on_order(const char* part) {
        a->INVNTORY.clear();
        a->INV.PARTNUM = part;
        EXPECT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << part;
        return a->INV.ON_ORDER;
    }
    std::vector<ItemPoRec> lines_of(int32_t po) {
        std::vector<ItemPoRec> out;
        each_record<ItemPoRec>(a->ITEM_PO, [&](const ItemPoRec& l) {
            if (l.PO_NUM == po) out.push_back(l);
        });
        return out;
    }
    std::vector<PurcOrdRec> orders() {
        std::vector<PurcOrdRec> out;
        each_record<PurcOrdRec>(a->PURC_ORD, [&](const PurcOrdRec& p) { out.push_back(p); });
        return out;
    }
    bool shows(const std::string& text) const {
        for (int row = 1; row <= 25; ++row)
            if (t.text(row, 1, 80).find(text) != std::string::npos) return true;
        return false;
    }
    // The part number typed and the item picked (the pick list opens at it).
    HeadlessTerminal& pick(const char* part) { return t.type(part).key(K_ENTER).key(K_ENTER); }
};

// ---------------------------------------------------------------- the lines and what they order

// What a line orders goes on its item's quantity on order when the line is
// saved, not as its quantity is typed: a new line, a changed quantity, a
// changed item (the quantity moves from the old item to the new), a form
// left with Esc (nothing changes), a deleted line. The total follows the
// lines: 5 x 2.50 and 4.00 shipping is 16.50.
TEST_F(PurchaseOrders, ALineOrdersWhatItSaysOnceSavedAndTheTotalFollowsTheLines) {
    add_item("A100", 2.5, 1);
    add_item("B200", 1.25);
    const int64_t order = add_order(kPo);
    struct Seen {
        double a100, b200;
        const char* total;
    };
    const auto expect = [&](const char* what, Seen want) {
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(on_order("A100"), want.a100);
        EXPECT_DOUBLE_EQ(on_order("B200"), want.b200);
        EXPECT_EQ(total_shown(t), want.total) << t.screen_text();
    };
    t.key(K_ENTER);   // the order, from the list that opens at once; it has no lines: the line form opens
    pick("A100").type("5").key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(shows("Record will be Added")) << t.screen_text();
            EXPECT_DOUBLE_EQ(on_order("A100"), 1) << "nothing is ordered before the line is saved";
        })
        .key(K_ENTER)   // the price: the item's cost, and the line saved
        .then([&] {
            expect("a new line", {6, 0, "$16.50"});
            EXPECT_EQ(line_parts(t), (std::vector<std::string>{"A100"}));
        })
        .key(K_ENTER).key(K_ENTER).key(K_ENTER).type("3").key(K_ENTER).key(K_ENTER)
        .then([&] { expect("its quantity changed to 3", {4, 0, "$11.50"}); })
        .key(K_ENTER).type("B200").key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .then([&] {
            expect("its item changed: the price is the new item's cost", {1, 3, "$7.75"});
            EXPECT_EQ(line_parts(t), (std::vector<std::string>{"B200"}));
        })
        .key(K_ENTER).key(K_ENTER).key(K_ENTER).type("9").key(K_ESC).key(K_ESC)
        .then([&] {
            expect("a form left with Esc", {1, 3, "$7.75"});
            EXPECT_EQ(lines_of(kPo).at(0).QTY, 3);
        })
        .key(K_DEL).key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(lines_of(kPo).empty());
            EXPECT_DOUBLE_EQ(on_order("B200"), 0) << "the deleted line's quantity is taken off";
            EXPECT_DOUBLE_EQ(on_order("A100"), 1);
            EXPECT_TRUE(shows("Record will be Added")) << "the order has no line left: the form opens";
        })
        .key(K_ESC)   // the add abandoned: back to the list of orders
        .then([&] { EXPECT_TRUE(shows("PURCHASE ORDERS")) << t.screen_text(); })
        .key(K_ESC).key(K_ESC);
    drive(a, PO_ENTRY);
    EXPECT_EQ(cents(stored_record(a->PURC_ORD, order).TOTAL), 400) << "the stored total: shipping alone";
}

// A typed unit price stays: on the new line, when the line is changed, and
// when its quantity changes; only another item brings another item's cost.
TEST_F(PurchaseOrders, ATypedUnitPriceIsKeptUntilTheLineGetsAnotherItem) {
    add_item("A100", 2.5);
    add_item("B200", 1.25);
    add_order(kPo);
    t.key(K_ENTER);
    pick("A100").type("2").key(K_ENTER).type("2.1").key(K_ENTER)
        .then([&] { EXPECT_EQ(cents(lines_of(kPo).at(0).ORDERPRICE), 210); })
        .key(K_ENTER).key(K_ENTER).key(K_ENTER).type("4").key(K_ENTER).key(K_ENTER)
        .then([&] {
            const ItemPoRec l = lines_of(kPo).at(0);
            EXPECT_EQ(l.QTY, 4);
            EXPECT_EQ(cents(l.ORDERPRICE), 210) << "a changed quantity keeps the typed price";
            EXPECT_EQ(total_shown(t), "$12.40");
        })
        .key(K_ENTER).type("B200").key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .then([&] { EXPECT_EQ(cents(lines_of(kPo).at(0).ORDERPRICE), 125); })
        .key(K_ESC).key(K_ESC).key(K_ESC);
    drive(a, PO_ENTRY);
}

// An item that keeps no stock is ordered on no quantity; nor is a line
// whose part number matches no item.
TEST_F(PurchaseOrders, AnItemThatKeepsNoStockHasNothingOnOrder) {
    add_item("N100", 2, 0, false);
    add_order(kPo);
    t.key(K_ENTER);
    pick("N100").type("5").key(K_ENTER).key(K_ENTER)
        .then([&] {
            EXPECT_DOUBLE_EQ(on_order("N100"), 0);
            EXPECT_EQ(lines_of(kPo).size(), 1u);
        })
        .key(K_DEL).key(K_ENTER).key(K_ESC).key(K_ESC).key(K_ESC);
    drive(a, PO_ENTRY);
    EXPECT_DOUBLE_EQ(on_order("N100"), 0);
}

// ---------------------------------------------------------------- the list of orders and the header form

// Ins reserves the highest number + 1 (1 in an empty file); the form
// abandoned gives it back; saved, the order is open, dated today, its total
// its shipping.
TEST_F(PurchaseOrders, ANewOrderTakesTheNextNumberAndAnAbandonedOneLeavesNothing) {
    t.key(K_INS)
        .then([&] {
            EXPECT_TRUE(shows("PURCHASE ORDER FORM")) << t.screen_text();
            EXPECT_EQ(number_on_form(t), "1") << t.screen_text();
            EXPECT_EQ(orders().size(), 1u) << "the number is reserved";
        })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(orders().empty()) << "an abandoned new order leaves no record"; })
        .key(K_ESC).key(K_ESC);
    drive(a, VIEW_PURCHS);

    for (int32_t n = 1; n <= 7; ++n) add_order(n, 0);
    const auto all = orders();
    a->PURC_ORD.get_recno(3);
    ASSERT_TRUE(a->PURC_ORD.del());
    t.key(K_INS)
        .then([&] { EXPECT_EQ(number_on_form(t), "8") << t.screen_text(); })
        .key(K_ENTER).key(K_ENTER).type("SPRING STOCK").key(K_ENTER).type("12.34").key(K_ENTER)
        .key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(order_numbers(t).back(), "8") << t.screen_text(); })
        .key(K_ESC).key(K_ESC);
    drive(a, VIEW_PURCHS);
    const PurcOrdRec made = orders().back();
    EXPECT_EQ(made.PO_NUM, 8);
    EXPECT_EQ(made.OPEN.str(), "OPEN");
    EXPECT_EQ(made.ORDERREF.str(), "SPRING STOCK");
    EXPECT_EQ(made.DATE, date_from_ymd(2026, 12, 22));
    EXPECT_EQ(cents(made.TOTAL), 1234);
}

// Open orders stand before the closed ones, and LOCATE: finds a number
// among the open orders; choosing returns the highlighted one.
TEST_F(PurchaseOrders, TheListShowsOpenOrdersFirstAndFindsANumberAmongThem) {
    for (int32_t n = 1; n <= 6; ++n) add_order(n, 0, n <= 3 || n == 5 ? "TRAN" : "OPEN");
    t.then([&] { EXPECT_EQ(order_numbers(t), (std::vector<std::string>{"4", "6", "1", "2", "3", "5"})); })
        .type("6")
        .then([&] {
            EXPECT_EQ(order_numbers(t).front(), "6") << t.screen_text();
            EXPECT_EQ(highlighted_row(t, 5, 3, 16), 1);
        })
        .key(K_ENTER);
    a->PURC_ORD.clear();   // the list opens at the first order
    a->GLO.REQUEST = Request::Choose;
    drive(a, VIEW_PURCHS);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->PUR.PO_NUM, 6);
}

// Another order's number or reference is refused; a blank reference is
// no one's.
TEST_F(PurchaseOrders, ANumberOrReferenceAnotherOrderHasIsRefused) {
    add_order(1);
    put_record(a->PURC_ORD, [](PurcOrdRec& p) {
        p.PO_NUM = 2;
        p.OPEN = "OPEN";
        p.ORDERREF = "TAKEN";
    });
    t.key(K_INS)
        .type("2").key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(shows("CREATES DUPLICATE ENTRY")) << t.screen_text();
            EXPECT_EQ(t.beeps(), 1);
        })
        .type("5").key(K_ENTER).key(K_ENTER).type("TAKEN").key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(shows("CREATES DUPLICATE ENTRY")) << t.screen_text();
            EXPECT_EQ(t.beeps(), 2);
        })
        .type("OWN").key(K_CTRL_ENTER)
        .key(K_ESC).key(K_ESC);
    drive(a, VIEW_PURCHS);
    EXPECT_EQ(orders().size(), 3u);
    EXPECT_EQ(orders().back().PO_NUM, 5);
    EXPECT_EQ(orders().back().ORDERREF.str(), "OWN");
}

// Deleting an order deletes its lines, each taking back what it had on
// order; a line of an item that keeps no stock had nothing on order and
// takes nothing back.
TEST_F(PurchaseOrders, ADeletedOrderTakesItsLinesAndWhatTheyHadOnOrder) {
    add_item("A100", 2.5, 1);
    add_item("N100", 2, 4, false);
    add_order(kPo);
    add_order(kPo + 1);
    add_line(kPo, "A100", 5, 2.5);
    add_line(kPo, "N100", 3, 2);
    const int64_t other = add_line(kPo + 1, "A100", 2, 2.5);
    ASSERT_DOUBLE_EQ(on_order("A100"), 8);
    t.key(K_DEL).key(K_ENTER).key(K_ESC).key(K_ESC);
    drive(a, VIEW_PURCHS);
    EXPECT_EQ(orders().size(), 1u);
    EXPECT_TRUE(lines_of(kPo).empty());
    EXPECT_DOUBLE_EQ(on_order("A100"), 3) << "the other order's line stays ordered";
    EXPECT_DOUBLE_EQ(on_order("N100"), 4);
    EXPECT_EQ(stored_record(a->ITEM_PO, other).QTY, 2);
    const auto notes = a->COMPANY.sources("PO_DELETE");
    ASSERT_TRUE(notes.has_value());
    EXPECT_TRUE(notes->empty());
}

// A new number on the header form takes the order's lines with it; what
// they order stays as it was.
TEST_F(PurchaseOrders, ARenumberedOrderKeepsItsLines) {
    add_item("A100", 2.5);
    add_order(kPo);
    add_line(kPo, "A100", 5, 2.5);
    t.key(K_ENTER).type("70").key(K_CTRL_ENTER).key(K_ESC).key(K_ESC);
    drive(a, VIEW_PURCHS);
    EXPECT_TRUE(lines_of(kPo).empty());
    ASSERT_EQ(lines_of(70).size(), 1u);
    EXPECT_DOUBLE_EQ(on_order("A100"), 5);
    EXPECT_EQ(cents(orders().at(0).TOTAL), 1650);
}

// ---------------------------------------------------------------- closed orders

// Ins, Enter and Del on a closed order's lines: the bell and the warning
// for two seconds, nothing changed. Saving its header opens it again.
TEST_F(PurchaseOrders, AClosedOrderTakesNoLineWorkUntilItsHeaderIsSaved) {
    add_item("A100", 2.5, 0);
    const int64_t order = add_order(kPo, 4, "TRAN");
    const int64_t line = add_line(kPo, "A100", 5, 2.5, "T");
    std::vector<std::string> warned;
    a.clock->on_sleep = [&] {
        if (shows(kWarning)) warned.push_back(trimmed(t.text(3, 1, 80)));
    };
    const int64_t slept_before = a.clock->now_ms();
    t.key(K_ENTER)
        .keys({K_INS, K_ENTER, K_DEL})
        .then([&] {
            EXPECT_EQ(warned.size(), 3u);
            EXPECT_EQ(t.beeps(), 3);
            EXPECT_GE(a.clock->now_ms() - slept_before, 3 * 2000) << "two seconds each";
            EXPECT_FALSE(shows(kWarning)) << "the warning closes by itself";
            EXPECT_EQ(lines_of(kPo).size(), 1u);
            EXPECT_EQ(line_status(t, 1), "T");
        })
        .key(K_ESC)   // back to the list of orders
        .key(K_ESC).key(K_ESC);
    drive(a, PO_ENTRY);
    ASSERT_FALSE(warned.empty());
    EXPECT_NE(warned.front().find(kWarning), std::string::npos);

    t.key(K_ENTER).key(K_CTRL_ENTER).key(K_ESC).key(K_ESC);
    drive(a, VIEW_PURCHS);
    EXPECT_EQ(stored_record(a->PURC_ORD, order).OPEN.str(), "OPEN");
    EXPECT_EQ(stored_record(a->ITEM_PO, line).INV_STATUS.str(), "T") << "a received line stays received";
}

// A line saved on an order another station closed while the form was open
// is refused (the bell and the warning): the order stays closed with every
// line received, and the refused quantity is not on order.
TEST_F(PurchaseOrders, ALineOnAnOrderClosedMeanwhileIsRefused) {
    add_item("A100", 2.5);
    add_order(kPo);
    add_line(kPo, "A100", 5, 2.5);
    Desk b(dir.path());
    a->PURC_ORD.clear();
    a->PUR.PO_NUM = kPo;
    ASSERT_TRUE(a->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY));
    a->ITEM_PO.clear();
    a->ITP.PO_NUM = kPo;
    pick("A100").type("3").key(K_ENTER)
        .then([&] {
            b->PURC_ORD.clear();
            b->PUR.PO_NUM = kPo;
            ASSERT_TRUE(b->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY));
            PO_TRANS_ALL(*b);
            ASSERT_EQ(b->PUR.OPEN.str(), "TRAN");
        })
        .key(K_ENTER)   // the price: the save, refused
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(lines_of(kPo).size(), 1u);
        })
        .key(K_ESC);   // back on the first field: Esc leaves the form
    a->GLO.REQUEST = Request::Add;
    drive(a, UPDATE_ITP);
    EXPECT_NE(a->GLO.REQUEST, Request::Done);
    EXPECT_DOUBLE_EQ(on_order("A100"), 0);
    for (const ItemPoRec& l : lines_of(kPo)) EXPECT_EQ(l.INV_STATUS.str(), "T");
    EXPECT_FALSE(a->PURC_ORD.held_recno()) << "the order let go";
}

// ---------------------------------------------------------------- receiving from the screen

// F2 back-orders the highlighted line (it moves before the ordered ones),
// F3 receives it, F4 the rest and closes the order; each received line
// moves its stock once, its quantity off on order.
TEST_F(PurchaseOrders, TheScreensKeysReceiveLinesIntoStock) {
    add_item("A100", 2.5);
    add_item("B200", 1);
    add_item("C300", 1);
    add_order(kPo);
    add_line(kPo, "A100", 5, 2.5);
    add_line(kPo, "B200", 2, 1);
    add_line(kPo, "C300", 3, 1);
    t.key(K_ENTER)
        .then([&] { EXPECT_EQ(line_parts(t), (std::vector<std::string>{"A100", "B200", "C300"})); })
        .key(K_DOWN).key(K_F(2))
        .then([&] {
            EXPECT_EQ(line_parts(t), (std::vector<std::string>{"B200", "A100", "C300"}));
            EXPECT_EQ(line_status(t, 1), "B");
        })
        .key(K_F(3)).key(K_F(3))
        .then([&] {
            EXPECT_DOUBLE_EQ(on_order("A100"), 5);
            EXPECT_DOUBLE_EQ(on_order("B200") + on_order("C300"), 3) << "one line received, once";
        })
        .key(K_F(4))
        .then([&] {
            EXPECT_DOUBLE_EQ(on_order("A100"), 0);
            EXPECT_DOUBLE_EQ(on_order("B200"), 0);
            EXPECT_DOUBLE_EQ(on_order("C300"), 0);
            EXPECT_TRUE(shows("TRAN")) << t.screen_text();
        })
        .key(K_ESC).key(K_ESC).key(K_ESC);
    drive(a, PO_ENTRY);
    for (const char* part : {"A100", "B200", "C300"}) {
        a->INVNTORY.clear();
        a->INV.PARTNUM = part;
        ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
        EXPECT_GT(a->INV.ON_HAND, 10) << part;
    }
    for (const ItemPoRec& l : lines_of(kPo)) EXPECT_EQ(l.INV_STATUS.str(), "T");
    EXPECT_EQ(orders().at(0).OPEN.str(), "TRAN");
    const auto received = a->INVNTORY.sources("RECEIVED");
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->size(), 3u);
    EXPECT_TRUE(a->INVNTORY.sources("ORDERED")->empty()) << "every receipt settled its line's order";
}

// Two stations ordering the same item on lines of their own: both count.
TEST_F(PurchaseOrders, TwoStationsOrderingOneItemBothCount) {
    add_item("A100", 2.5, 1);
    add_order(kPo);
    add_order(kPo + 1);
    Desk b(dir.path());
    // B's line saved while A's form is open on its own.
    t.key(K_ENTER);
    pick("A100").type("5").key(K_ENTER)
        .then([&] {
            b.t().type("A100").key(K_ENTER).key(K_ENTER).type("3").key(K_ENTER).key(K_ENTER);
            b->PURC_ORD.clear();
            b->PUR.PO_NUM = kPo + 1;
            ASSERT_TRUE(b->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY));
            b->ITEM_PO.clear();
            b->ITP.PO_NUM = kPo + 1;
            b->GLO.REQUEST = Request::Add;
            run_script(b.t(), [&] { UPDATE_ITP(*b); });
            EXPECT_DOUBLE_EQ(on_order("A100"), 4);
        })
        .key(K_ENTER)
        .key(K_ESC).key(K_ESC).key(K_ESC);
    drive(a, PO_ENTRY);
    EXPECT_DOUBLE_EQ(on_order("A100"), 9);
}

}  // namespace
}  // namespace orb
