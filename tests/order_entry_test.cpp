// The order screen as a person taking an order meets it: choosing the
// quotation, entering, changing and deleting lines, the money under the
// lines before every key, copying lines, and what is stored on leaving.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/forms.hpp"
#include "support/order_desk.hpp"
#include "orders/order_entry.hpp"
#include "orders/order_totals.hpp"
#include "runtime/storage/sqlite.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {
namespace {

using namespace orb::testing;

struct OrderEntry : OrderDesk {};

// ---------------------------------------------------------------- the money

TEST_F(OrderEntry, TheScreenShowsTaxFinancingAndTotalOfTheExampleOrder) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    choose(1)
        .then([&] {
            EXPECT_EQ(money_at(t, 20), "$100.00");   // sub-total
            EXPECT_EQ(money_at(t, 21), "$7.25");     // 7.25 % of 100.00
            EXPECT_EQ(trimmed(t.text(21, 55, 6)), "7.250");
            EXPECT_EQ(trimmed(t.text(22, 9, 12)), "$5.36");   // 107.25 x 0.05 = 5.3625
            EXPECT_EQ(trimmed(t.text(23, 9, 12)), "$3.75");   // 107.25 x 0.035 = 3.75375
            EXPECT_EQ(trimmed(t.text(24, 9, 12)), "$2.68");   // 107.25 x 0.025 = 2.68125
            EXPECT_EQ(trimmed(t.text(22, 3, 5)), "24MO");
            EXPECT_EQ(money_at(t, 22), "$0.00");     // shipping
            EXPECT_EQ(money_at(t, 24), "$107.25");   // total
            EXPECT_EQ(trimmed(t.text(4, 20, 32)), "ACME TOOLS");
            EXPECT_EQ(trimmed(t.text(3, 20, 32)), "PAT BUYER");
            EXPECT_EQ(trimmed(t.text(3, 72, 7)), "1");
            EXPECT_EQ(trimmed(t.text(10, 1, 18)), "A100");
        })
        .key(K_ESC)    // from the lines: the order is stored
        .key(K_ESC);   // from the quote number: gone
    run();
    const OrdersRec o = stored_order(1);
    EXPECT_DOUBLE_EQ(o.SUBTOTAL, 100);
    EXPECT_DOUBLE_EQ(o.TAXABLE, 100);
    EXPECT_DOUBLE_EQ(o.TAX, 7.25);
    EXPECT_DOUBLE_EQ(o.TOTAL, 107.25);
    EXPECT_DOUBLE_EQ(o.COST, 60);
}

TEST_F(OrderEntry, UntaxedLinesAndShippingFollowTheirRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> lines;   // part, quantity at its class 1 price
        double ship, handling, cod;
        double subtotal, taxable, tax, option3, total;
    };
    const Case cases[] = {
        {"no taxable line", {{"B200", 3}}, 0, 0, 0, 30, 0, 0, 1.5, 30},
        {"taxed and untaxed", {{"A100", 1}, {"B200", 2}}, 0, 0, 0, 120, 100, 7.25, 6.3625, 127.25},
        // shipping, handling and COD fee are in the total, never financed
        {"with shipping", {{"A100", 1}}, 10, 2.5, 4, 100, 100, 7.25, 5.3625, 123.75},
        // a credit line takes its amount off every sum; the tax (12.6875) is
        // kept to the cent, and the total is the sum of cents
        {"credit line", {{"A100", 2}, {"C300", -1}}, 0, 0, 0, 175, 175, 12.69, 9.3845, 187.69},
        // half a cent of tax goes up: 7.25 % of 50.00 is 3.625
        {"half a cent", {{"B200", 1}, {"C300", 2}}, 0.01, 0, 0, 60, 50, 3.63, 3.1815, 63.64},
    };
    int32_t num = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add_quote(++num);
        a->ORD.SHIP_AMT = c.ship;
        a->ORD.OTHER_AMT = c.handling;
        a->ORD.COD_AMT = c.cod;
        ASSERT_TRUE(a->ORDERS.put()) << a->error();
        for (auto [part, qty] : c.lines) {
            a->INV.PARTNUM = part;
            ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
            add_line(num, part, qty, a->INV.CLASS1);
        }
        choose(num)
            .then([&] {
                EXPECT_EQ(money_at(t, 20), money(c.subtotal));
                EXPECT_EQ(money_at(t, 21), money(c.tax));
                EXPECT_EQ(trimmed(t.text(22, 9, 12)), money(c.option3));
                EXPECT_EQ(money_at(t, 22), money(c.ship + c.handling + c.cod));
                EXPECT_EQ(money_at(t, 24), money(c.total));
            })
            .keys({K_ESC, K_ESC});
        run();
        const OrdersRec o = stored_order(num);
        EXPECT_DOUBLE_EQ(o.SUBTOTAL, c.subtotal);
        EXPECT_DOUBLE_EQ(o.TAXABLE, c.taxable);
        EXPECT_DOUBLE_EQ(o.TAX, c.tax);
        EXPECT_DOUBLE_EQ(o.TOTAL, c.total);
        const OrderTotals tot = order_totals(o, a->COM, c.subtotal, c.taxable);
        EXPECT_DOUBLE_EQ(tot.option3, c.option3);
        EXPECT_DOUBLE_EQ(tot.shipping, c.ship + c.handling + c.cod);
    }
}

// ---------------------------------------------------------------- the lines

TEST_F(OrderEntry, TheSubTotalFollowsEveryAddChangeAndDelete) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    choose(1)
        .then([&] { EXPECT_EQ(money_at(t, 20), "$100.00"); })
        .key(K_INS);
    new_line("C300", 2)   // 2 x 25.00
        .then([&] {
            EXPECT_EQ(money_at(t, 20), "$150.00");
            EXPECT_EQ(list_rows(t, 10, 1, 18, 9), (std::vector<std::string>{"A100", "C300"}));
            EXPECT_EQ(money_at(t, 11), "$50.00");   // the extension of the new line
        })
        // the first line's quantity changed to 3: its price stays
        .key(K_UP).key(K_ENTER).key(K_ENTER).key(K_ENTER).type("3").key(K_ENTER).key(K_ENTER)
        .then([&] { EXPECT_EQ(money_at(t, 20), "$350.00"); })
        // the second line deleted
        .key(K_DOWN).key(K_DEL).key(K_ENTER)
        .then([&] {
            EXPECT_EQ(money_at(t, 20), "$300.00");
            EXPECT_EQ(list_rows(t, 10, 1, 18, 9), (std::vector<std::string>{"A100"}));
        })
        .keys({K_ESC, K_ESC});
    run();
    const std::vector<ItemOrdRec> lines = stored_lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].QTY, 3);
    EXPECT_DOUBLE_EQ(lines[0].ORDERPRICE, 100);
    EXPECT_DOUBLE_EQ(stored_order(1).SUBTOTAL, 300);
    EXPECT_DOUBLE_EQ(stored_order(1).TOTAL, 300 * 1.0725);
}

TEST_F(OrderEntry, AnOrderWithoutLinesOpensTheLineFormAtOnce) {
    add_quote(1);
    choose(1)
        .then([&] { EXPECT_TRUE(t.shows("PART NUMBER")); })   // the line form
        .key(K_ESC)       // cancelled: still no line, back on the quote number
        .then([&] {
            EXPECT_FALSE(t.shows("PART NUMBER"));
            EXPECT_EQ(stored_lines(1).size(), 0u);
        })
        .key(K_ESC);      // and the screen is left from there
    run();
    EXPECT_EQ(stored_lines(1).size(), 0u);
}

TEST_F(OrderEntry, AnOrderWhoseLastLineIsDeletedStoresTotalsOfNothing) {
    // However the line form that then opens by itself is left, the order
    // does not keep the totals of the lines it had.
    for (int leave : {K_ESC, K_CTRL_ESC}) {
        SCOPED_TRACE(leave == K_ESC ? "Esc" : "Ctrl-Esc");
        add_quote(1);
        add_line(1, "A100", 1, 359.99);
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = 1;
        ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
        a->ORD.SUBTOTAL = 359.99;
        a->ORD.TAXABLE = 359.99;
        a->ORD.TAX = 26.1;
        a->ORD.COST = 60;
        a->ORD.TOTAL = 386.09;
        ASSERT_TRUE(a->ORDERS.put()) << a->error();
        choose(1)
            .key(K_DEL).key(K_ENTER)   // the only line deleted
            .then([&] { EXPECT_TRUE(t.shows("PART NUMBER")) << "the line form opens by itself"; })
            .key(leave)
            .then([&] { EXPECT_EQ(money_at(t, 20), "$0.00"); })
            .key(K_ESC);   // off the quote number: the screen is left
        run();
        EXPECT_EQ(stored_lines(1).size(), 0u);
        const OrdersRec o = stored_order(1);
        EXPECT_EQ(o.SUBTOTAL, 0);
        EXPECT_EQ(o.TAXABLE, 0);
        EXPECT_EQ(o.TAX, 0);
        EXPECT_EQ(o.COST, 0);
        EXPECT_EQ(o.TOTAL, 0);
        ASSERT_TRUE(a->ORDERS.get_recno(a->ORDERS.recno()));
        ASSERT_TRUE(a->ORDERS.del());
    }
}

TEST_F(OrderEntry, AQuotationEnteredFromTheStartIsStored) {
    add_quote(1);
    choose(1);
    new_line("A100", 2);   // 2 x 100.00, the class 1 price
    t.key(K_INS);
    new_line("B200", 5)    // untaxed 5 x 10.00
        .then([&] {
            EXPECT_EQ(money_at(t, 20), "$250.00");
            EXPECT_EQ(money_at(t, 21), "$14.50");   // 7.25 % of 200.00
            EXPECT_EQ(money_at(t, 24), "$264.50");
        })
        .keys({K_ESC, K_ESC});
    run();
    const OrdersRec o = stored_order(1);
    EXPECT_DOUBLE_EQ(o.SUBTOTAL, 250);
    EXPECT_DOUBLE_EQ(o.TAXABLE, 200);
    EXPECT_DOUBLE_EQ(o.TAX, 14.5);
    EXPECT_DOUBLE_EQ(o.TOTAL, 264.5);
    EXPECT_DOUBLE_EQ(o.COST, 2 * 60 + 5 * 5);
    const std::vector<ItemOrdRec> lines = stored_lines(1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].PART_NUM, "A100");
    EXPECT_DOUBLE_EQ(lines[0].UNITCOST, 60);
    EXPECT_EQ(lines[1].QTY, 5);
}

TEST_F(OrderEntry, CopyingLinesIntoAnOrderWithLinesShowsTheSumOfAll) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    add_quote(2);
    add_line(2, "C300", 2, 25);
    add_line(2, "B200", 1, 10);
    choose(1)
        .key(K_F(4))                 // copy from another order: the order pick list
        .type("2").key(K_ENTER)      // order 2 found by its number and chosen
        .then([&] {
            EXPECT_EQ(money_at(t, 20), "$160.00");
            EXPECT_EQ(list_rows(t, 10, 1, 18, 9), (std::vector<std::string>{"A100", "C300", "B200"}));
        })
        .keys({K_ESC, K_ESC});
    run();
    EXPECT_EQ(stored_lines(1).size(), 3u);
    EXPECT_EQ(stored_lines(2).size(), 2u);
    EXPECT_DOUBLE_EQ(stored_order(1).SUBTOTAL, 160);
}

// ---------------------------------------------------------------- the windows

TEST_F(OrderEntry, CostAndMarginWithAndWithoutASubTotal) {
    add_quote(1);
    add_line(1, "A100", 2, 100);   // cost 2 x 60
    add_quote(2);
    add_line(2, "A100", 1, 0);     // a line given away: sub-total 0
    choose(1)
        .key(K_ALT('C'))
        .then([&] {
            EXPECT_TRUE(t.shows("$200.00"));
            EXPECT_TRUE(t.shows("$120.00"));
            EXPECT_TRUE(t.shows("$80.00"));
            EXPECT_TRUE(t.shows("40.00"));   // (200 - 120) / 200 x 100
        })
        .key('x')        // other keys beep
        .key(K_ENTER)
        .then([&] { EXPECT_FALSE(t.shows("MARGIN")); })
        .keys({K_ESC, K_ESC});
    run();
    EXPECT_GE(t.beeps(), 1);
    choose(2)
        .key(K_ALT('C'))
        .then([&] {
            EXPECT_TRUE(t.shows("MARGIN"));
            EXPECT_TRUE(t.shows("$-60.00") || t.shows("-$60.00"));   // the profit: nothing earned, 60 spent
        })
        .key(K_ESC)
        .keys({K_ESC, K_ESC});
    run();
}

TEST_F(OrderEntry, ALineWhoseItemWasDeletedKeepsItsOwnCostAndCountsAsTaxable) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    a->ITE.UNITCOST = 70;   // the cost when the line was entered
    ASSERT_TRUE(a->ITEM_ORD.put());
    add_line(1, "C300", 1, 25);
    a->INV.PARTNUM = "A100";
    ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
    ASSERT_TRUE(a->INVNTORY.del());
    choose(1)
        .then([&] { EXPECT_EQ(money_at(t, 21), money(125 * 0.0725)); })
        .key(K_F(3))   // the description window of a gone item: blank, and no harm
        .then([&] { EXPECT_TRUE(t.shows("EXTENTED DESCRIPTION FOR:")); })
        .key(K_ESC)
        .key(K_ALT('C'))
        .then([&] { EXPECT_TRUE(t.shows("$90.00")); })   // 70 from the line + 20 of C300
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    run();
    const OrdersRec o = stored_order(1);
    EXPECT_DOUBLE_EQ(o.COST, 90);
    EXPECT_DOUBLE_EQ(o.TAXABLE, 125);
    // the other item is untouched
    a->INV.PARTNUM = "C300";
    ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
    EXPECT_DOUBLE_EQ(a->INV.ON_HAND, 100);
}

// The lines are read a page at a time: an order of a page of lines, or of
// more, adds up every one of them, each with its item (or its own cost
// when the item is gone).
TEST_F(OrderEntry, OrdersOfAPageOfLinesAndMoreAddUpEveryLine) {
    struct Of {
        const char* part;
        int qty;
        double price, own_cost;   // own cost: the line's, for an item gone
        double cost;              // what the line costs
        bool taxed;
    };
    const Of kinds[] = {{"A100", 1, 100, 0, 60, true},   // the item's cost
                        {"B200", 2, 10, 0, 10, false},   // not taxable
                        {"GONE", 1, 7, 3, 3, true}};     // no such item
    int32_t num = 0;
    for (int count : {1, 63, 64, 65, 130}) {
        SCOPED_TRACE(std::to_string(count) + " lines");
        add_quote(++num);
        double subtotal = 0, taxable = 0, cost = 0;
        for (int i = 0; i < count; ++i) {
            const Of& k = kinds[i % 3];
            add_line(num, k.part, k.qty, k.price);
            a->ITE.UNITCOST = k.own_cost;
            ASSERT_TRUE(a->ITEM_ORD.put()) << a->error();
            subtotal += k.qty * k.price;
            if (k.taxed) taxable += k.qty * k.price;
            cost += k.cost;
        }
        choose(num)
            .then([&] { EXPECT_EQ(money_at(t, 20), money(subtotal)); })
            .keys({K_ESC, K_ESC});
        run();
        const OrdersRec o = stored_order(num);
        EXPECT_DOUBLE_EQ(o.SUBTOTAL, subtotal);
        EXPECT_DOUBLE_EQ(o.TAXABLE, taxable);
        EXPECT_DOUBLE_EQ(o.COST, cost);
    }
}

// Each line's item is read as it is before every key: another station's
// change to an item counts at once.
TEST_F(OrderEntry, AnItemChangedAtAnotherStationCountsAsItIsNow) {
    Desk b{dir.path()};
    add_quote(1);
    add_line(1, "A100", 1, 100);
    add_line(1, "B200", 2, 10);
    choose(1)
        .then([&] {
            EXPECT_EQ(money_at(t, 21), "$7.25");   // of 100.00: B200 is not taxable
            b->INV.PARTNUM = "B200";
            ASSERT_TRUE(b->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << b->error();
            b->INV.TAXABLE = "YES";
            ASSERT_TRUE(b->INVNTORY.put()) << b->error();
        })
        .key('x')
        .then([&] {
            EXPECT_EQ(money_at(t, 21), "$8.70");   // of 120.00
            b->INV.PARTNUM = "A100";
            ASSERT_TRUE(b->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << b->error();
            b->INV.COST = 75;
            ASSERT_TRUE(b->INVNTORY.put()) << b->error();
        })
        .keys({K_ESC, K_ESC});
    run();
    const OrdersRec o = stored_order(1);
    EXPECT_DOUBLE_EQ(o.TAXABLE, 120);
    EXPECT_DOUBLE_EQ(o.TAX, 8.7);
    EXPECT_DOUBLE_EQ(o.COST, 75 + 2 * 5);
}

TEST_F(OrderEntry, ExtendedDescriptionOfTheLineUnderTheCursor) {
    a->INV.PARTNUM = "C300";
    ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
    a->INV.COMMENTS = std::string(27, 'x') + "SECOND LINE OF THE TEXT";
    ASSERT_TRUE(a->INVNTORY.put());
    add_quote(1);
    add_line(1, "A100", 1, 100);
    add_line(1, "C300", 1, 25);
    choose(1)
        .key(K_DOWN)
        .key(K_F(3))
        .then([&] {
            EXPECT_TRUE(t.shows("ITEM C300"));
            EXPECT_TRUE(t.shows("SECOND LINE OF THE TEXT"));
        })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    run();
}

TEST_F(OrderEntry, TheDetailsKeyOpensTheDetailFormAndTheFunctionKeysWaitForAnOrder) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    t.key(K_F(4))   // no order chosen yet: nothing to copy into
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .key(K_CTRL_ENTER)   // every field again from the first: the quotation list
        .then([&] { EXPECT_TRUE(t.shows("Find Quote :")); })
        .key(K_ENTER)
        .key(K_F(2))
        .then([&] {
            EXPECT_TRUE(t.shows("ORDER COMMENTS"));
            EXPECT_TRUE(t.shows("1 MAIN STREET")) << "the ship-to address from the client";
            // The totals were stored as the form opened.
            EXPECT_DOUBLE_EQ(stored_order(1).SUBTOTAL, 100);
        })
        .key(K_CTRL_ESC)
        .then([&] {
            EXPECT_TRUE(t.shows("ORDER ENTRY SCREEN"));
            EXPECT_EQ(money_at(t, 20), "$100.00");
        })
        .keys({K_ESC, K_ESC});
    run();
}

// ---------------------------------------------------------------- leaving

TEST_F(OrderEntry, LeavingTheQuotationListLeavesTheScreen) {
    add_quote(1);
    t.type("1").key(K_ENTER).key(K_ESC).key(K_ESC);   // Esc twice: the find field, then out
    run();
    EXPECT_FALSE(t.shows("ORDER ENTRY SCREEN"));
}

TEST_F(OrderEntry, CtrlEscStillStoresTotalsTrueToTheLines) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    choose(1).key(K_INS);
    new_line("C300", 1).key(K_CTRL_ESC);
    run();
    EXPECT_DOUBLE_EQ(stored_order(1).SUBTOTAL, 125);
    EXPECT_DOUBLE_EQ(stored_order(1).TOTAL, 134.06) << "125.00 and 9.0625 of tax, to the cent";
}

TEST_F(OrderEntry, StoringTheTotalsKeepsAHeaderChangedAtAnotherStation) {
    Desk b{dir.path()};
    add_quote(1);
    add_line(1, "A100", 1, 100);
    choose(1)
        .then([&] {
            b->ORDERS.clear();
            b->ORD.ORDER_NUM = 1;
            ASSERT_TRUE(b->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
            b->ORD.ORDERREF = "CHANGED AT B";
            ASSERT_TRUE(b->ORDERS.put()) << b->error();
        })
        .keys({K_ESC, K_ESC});
    run();
    const OrdersRec o = stored_order(1);
    EXPECT_EQ(o.ORDERREF, "CHANGED AT B");
    EXPECT_DOUBLE_EQ(o.SUBTOTAL, 100);
}

TEST_F(OrderEntry, TotalsThatCannotBeStoredSayWhy) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    ASSERT_TRUE(refuse_writes(dir.path(), "ORDERS", "UPDATE"));   // as on a broken disk
    choose(1)
        .key(K_ESC)   // out of the lines: the totals are stored
        .then([&] {
            EXPECT_TRUE(t.shows("DISK REFUSED")) << t.screen_text();
            EXPECT_TRUE(t.shows("Changing ORDERS"));
        })
        .key(K_ENTER)
        .then([&] {   // and the order is not left held
            Desk b{dir.path()};
            b->ORDERS.hold(0);
            EXPECT_TRUE(b->ORDERS.get_recno(1)) << b->error();
            b->ORDERS.release();
        })
        .key(K_ESC);
    run();
}

TEST_F(OrderEntry, TheLinesOfAnotherStationAreCountedInTheSubTotal) {
    Desk b{dir.path()};
    add_quote(1);
    add_line(1, "A100", 1, 100);
    choose(1)
        .then([&] {
            testing::put_record(b->ITEM_ORD, [&](auto& r) {
                r.ORDER_NUM = 1;
                r.PART_NUM = "C300";
                r.QTY = 4;
                r.ORDERPRICE = 25;
            });
        })
        .key('x')   // any key: the screen is worked out again
        .then([&] { EXPECT_EQ(money_at(t, 20), "$200.00"); })
        .keys({K_ESC, K_ESC});
    run();
    EXPECT_DOUBLE_EQ(stored_order(1).SUBTOTAL, 200);
}

TEST_F(OrderEntry, LinesChangedAtAnotherStationAreShownAgainWithTheSubTotal) {
    struct Case {
        const char* what;
        std::function<void(Station&, int32_t)> at_b;
        std::vector<std::string> parts, quantities;
        const char* subtotal;
    };
    auto first_line = [](Station& b, int32_t order) {
        b.ITEM_ORD.clear();
        b.ITE.ORDER_NUM = order;
        b.ITEM_ORD.set_from(ITEM_ORD_KEYS::ORD_KEY);
        ASSERT_TRUE(b.ITEM_ORD.next()) << b.error();
    };
    const std::vector<Case> cases = {
        {"a quantity changed from 1 to 5",
         [&](Station& b, int32_t order) {
             first_line(b, order);
             b.ITE.QTY = 5;
             ASSERT_TRUE(b.ITEM_ORD.put()) << b.error();
         },
         {"A100", "C300"}, {"5", "1"}, "$525.00"},
        {"a line deleted",
         [&](Station& b, int32_t order) {
             first_line(b, order);
             ASSERT_TRUE(b.ITEM_ORD.del()) << b.error();
         },
         {"C300"}, {"1"}, "$25.00"},
        {"a line added",
         [](Station& b, int32_t order) {
             testing::put_record(b.ITEM_ORD, [&](auto& r) {
                 r.ORDER_NUM = order;
                 r.PART_NUM = "B200";
                 r.QTY = 3;
                 r.ORDERPRICE = 10;
             });
         },
         {"A100", "C300", "B200"}, {"1", "1", "3"}, "$155.00"},
    };
    Desk b{dir.path()};
    int32_t order = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add_quote(++order);
        add_line(order, "A100", 1, 100);
        add_line(order, "C300", 1, 25);
        choose(order)
            .then([&] {
                EXPECT_EQ(list_rows(t, 10, 19, 8, 9), (std::vector<std::string>{"1", "1"}));
                c.at_b(*b, order);
            })
            .key(K_DOWN)
            .then([&] {
                EXPECT_EQ(list_rows(t, 10, 1, 18, 9), c.parts);
                EXPECT_EQ(list_rows(t, 10, 19, 8, 9), c.quantities);
                EXPECT_EQ(money_at(t, 20), c.subtotal);
                // the extensions shown add up to the sub-total
                double shown = 0;
                for (int row = 10; row < 10 + 9; ++row) {
                    std::string e = money_at(t, row);
                    std::erase_if(e, [](char ch) { return ch == '$' || ch == ','; });
                    if (!e.empty()) shown += std::stod(e);
                }
                EXPECT_EQ(money(shown), c.subtotal);
            })
            .keys({K_ESC, K_ESC});
        run();
    }
}

}  // namespace
}  // namespace orb
