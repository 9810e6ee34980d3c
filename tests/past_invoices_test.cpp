// The invoice records as a person looking back at saved invoices meets
// them: an invoice's header, lines and money from what was stored, the
// invoice list, deleting an invoice (its stock back once, its payments
// kept), converting it back, its details with their reprints, its stored
// cost, lines that cannot be changed, and the notice when there is nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/records/layouts/payments.hpp"
#include "orders/invoicing.hpp"
#include "orders/order_documents.hpp"
#include "orders/past_invoices.hpp"
#include "output/routing/report_build.hpp"
#include "shell/main/main_menu.hpp"
#include "support/order_desk.hpp"
#include "support/tempdir.hpp"

namespace orb {
namespace {

using namespace orb::testing;

struct Charges {
    const char *ship = "", *handling = "", *cod = "";
};

struct PastInvoices : OrderDesk {
    std::vector<std::string> routed;
    RouteOverride route{[this](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};

    void SetUp() override {
        OrderDesk::SetUp();
        a->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
        a->GLO.REPORTFILE = "RP30001.TMP";
        ASSERT_TRUE(a->COMPANY.get_recno(1));
        a->COM.PRINTER = "IBM";
        ASSERT_TRUE(a->COMPANY.put()) << a->error();
        add_item({"D400", 10, 30, 30, 30, true, 5, /*keeps_stock=*/false});
    }

    double on_hand(const char* part) {
        a->INVNTORY.clear();
        a->INV.PARTNUM = part;
        EXPECT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << part;
        return a->INV.ON_HAND;
    }
    void set_item(const char* part, const std::function<void(InvntoryRec&)>& change) {
        a->INVNTORY.clear();
        a->INV.PARTNUM = part;
        ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << part;
        change(a->INV);
        ASSERT_TRUE(a->INVNTORY.put()) << a->error();
    }
    std::vector<PaymentsRec> payments(int32_t order) {
        std::vector<PaymentsRec> out;
        a->PAYMENTS.clear();
        a->PMT.ORDER_NUM = order;
        a->PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
        while (a->PAYMENTS.next() && a->PMT.ORDER_NUM == order) out.push_back(a->PMT);
        return out;
    }
    bool on_file(int32_t order) {
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = order;
        return a->ORDERS.get(ORDERS_KEYS::ORDER_KEY);
    }
    // The invoice in the ORDERS buffer, as a list would leave it.
    void read_order(int32_t order) { ASSERT_TRUE(on_file(order)) << order; }

    // Order NUM made an invoice on the order screen and saved: its type
    // turned to INVOICE on the detail form, the charges and the deposit
    // typed there (empty: left as they are).
    void invoice(int32_t num, Charges c = {}, const char* deposit = "") {
        choose(num);
        t.key(K_F(2)).key(' ').key(K_ENTER);   // the type: INVOICE
        for (const char* v : {c.ship, c.handling, c.cod}) {
            if (*v) t.type(v);
            t.key(K_ENTER);
        }
        t.key(K_ENTER);   // the date
        if (*deposit) t.type(deposit).key(K_ENTER);
        t.key(K_CTRL_ESC).key(K_ESC).key(K_ESC);   // the form left, the order saved, the screen left
        run();
        ASSERT_EQ(stored_order(num).INV_ADJUSTED.str(), "Y") << "order " << num << " saved as an invoice";
    }

    // On the invoice records screen: the order number typed, the invoice
    // list opened there and the invoice chosen.
    HeadlessTerminal& pick(int32_t num) { return t.type(std::to_string(num)).key(K_ENTER).key(K_ENTER); }
    void run_past() { drive(a, PAST_INVOICE); }
    bool past_screen_shown() const { return t.shows("F4-CONVERT BACK TO QUOTE"); }
};

// ---------------------------------------------------------------- the screen

// COD fee 5, shipping 10 and handling 2 show as 17.00 of shipping, and the
// total is the stored one; the tax is the stored taxable amount's, even
// after an item's taxable flag changed since.
TEST_F(PastInvoices, TheScreenShowsTheInvoicesHeaderLinesAndStoredMoney) {
    add_quote(1);
    add_line(1, "A100", 2, 100);
    add_line(1, "B200", 1, 10);   // not taxable
    invoice(1, {.ship = "10", .handling = "2", .cod = "5"});
    const OrdersRec stored = stored_order(1);
    ASSERT_DOUBLE_EQ(stored.TAXABLE, 200);
    ASSERT_DOUBLE_EQ(stored.TOTAL, 241.50);   // 210 + 7.25 % of 200 (14.50) + 17
    set_item("B200", [](InvntoryRec& i) { i.TAXABLE = "YES"; });
    const std::vector<ItemOrdRec> lines = stored_lines(1);

    pick(1)
        .then([&] {
            EXPECT_EQ(trimmed(t.text(1, 1, 61)), "F1-HELP  F2-DETAILS  F3-DESCRIPTION  F4-CONVERT BACK TO QUOTE");
            EXPECT_EQ(trimmed(t.text(3, 72, 7)), "1");
            EXPECT_EQ(trimmed(t.text(4, 20, 32)), "ACME TOOLS");
            EXPECT_EQ(trimmed(t.text(3, 20, 32)), "PAT BUYER");
            EXPECT_EQ(trimmed(t.text(5, 20, 32)), "1 MAIN STREET");
            EXPECT_EQ(trimmed(t.text(4, 72, 7)), std::to_string(stored.INVOICE_NUM));
            EXPECT_EQ(list_rows(t, 10, 1, 18, 9), (std::vector<std::string>{"A100", "B200"}));
            EXPECT_EQ(money_at(t, 10), "$200.00");   // the extension of the first line
            EXPECT_EQ(money_at(t, 20), "$210.00");
            EXPECT_EQ(money_at(t, 21), "$14.50") << "the stored taxable amount, not the one worked out now";
            EXPECT_EQ(money_at(t, 22), "$17.00");
            EXPECT_EQ(money_at(t, 24), money(stored.TOTAL));
            EXPECT_EQ(trimmed(t.text(22, 58, 9)), "SHIPPING:");
            EXPECT_EQ(trimmed(t.text(24, 61, 6)), "TOTAL:");
            EXPECT_FALSE(t.shows("FINANCING OPTIONS"));
            EXPECT_FALSE(t.shows("24MO"));
            EXPECT_DOUBLE_EQ(a->GLO.SHIPPING, 17);
            EXPECT_DOUBLE_EQ(a->GLO.TOTAL, 241.50);
        })
        .key(K_ESC)   // from the lines: back to the selection field
        .then([&] {
            EXPECT_TRUE(past_screen_shown());
            EXPECT_EQ(t.cursor().row, 3) << "on the selection field";
        })
        .key(K_ESC);
    run_past();
    const OrdersRec after = stored_order(1);
    EXPECT_TRUE(a->ORDERS.layout().equal(&after, &stored)) << "nothing written";
    ASSERT_EQ(stored_lines(1).size(), lines.size());
}

TEST_F(PastInvoices, TheLinesAreOnlyShown) {
    add_quote(1);
    add_line(1, "A100", 2, 100);
    add_line(1, "C300", 1, 25);
    invoice(1);
    pick(1)
        .key(K_INS)
        .then([&] { EXPECT_EQ(t.beeps(), 1) << "Ins sounds the bell"; })
        .keys({K_ENTER, K_CTRL_ENTER, K_DEL})
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_FALSE(t.shows("PART NUMBER")) << "no line form";
            EXPECT_TRUE(past_screen_shown());
        })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(highlighted_row(t, 10, 1, 9), 2) << "the lines still scroll"; })
        .keys({K_ESC, K_ESC});
    run_past();
    const std::vector<ItemOrdRec> lines = stored_lines(1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].QTY, 2);
    EXPECT_DOUBLE_EQ(on_hand("A100"), 98);
}

// An invoice without lines (stored by other means) shows an empty list: no
// line form opens by itself, and nothing is added.
TEST_F(PastInvoices, AnInvoiceWithoutLinesOpensNoLineForm) {
    put_record(a->ORDERS, [](OrdersRec& o) {
        o.ORDER_NUM = 4;
        o.TYPE = "INVOICE";
        o.INVOICE_NUM = 12;
        o.INV_ADJUSTED = "Y";
        o.CLIENT = "ACME TOOLS";
        o.SHIP_AMT = 9.99;
    });
    pick(4)
        .then([&] {
            EXPECT_FALSE(t.shows("PART NUMBER"));
            EXPECT_EQ(money_at(t, 22), "$9.99");
            EXPECT_EQ(money_at(t, 24), "$9.99");
        })
        .key(K_INS)
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .keys({K_ESC, K_ESC});
    run_past();
    EXPECT_TRUE(stored_lines(4).empty());
}

TEST_F(PastInvoices, WithNoOrdersAtAllTheNoticeStandsInForTheScreen) {
    t.then([&] {
         EXPECT_TRUE(t.shows("YOU HAVE NO RECORDS TO DISPLAY!"));
         EXPECT_FALSE(past_screen_shown());
     })
        .key(K_ESC);
    run_past();
    EXPECT_FALSE(past_screen_shown());
}

// ---------------------------------------------------------------- the list

TEST_F(PastInvoices, TheListHoldsOnlyInvoicesByClientAndFindsByName) {
    add_client("ZED SUPPLY", 1, 5);
    add_client("BETA BUILDERS", 1, 5);
    add_quote(1);
    add_line(1, "A100", 1, 100);
    add_quote(2, "ZED SUPPLY");
    add_line(2, "C300", 1, 25);
    add_quote(3, "BETA BUILDERS");   // stays a quotation
    add_line(3, "C300", 1, 25);
    add_quote(5, "BETA BUILDERS");
    add_line(5, "C300", 2, 25);
    invoice(2);
    invoice(1);
    invoice(5);
    t.key(K_ENTER)   // opens at the order last worked on
        .key(K_CTRL_PGUP)
        .then([&] {
            EXPECT_TRUE(t.shows("Find Invoice :"));
            EXPECT_TRUE(t.shows("Invoice Reference"));
            EXPECT_TRUE(t.shows("Press [ENTER] to View Highlighted Invoice, [DEL] to Delete"));
            EXPECT_EQ(list_rows(t, 5, 3, 32, 18),
                      (std::vector<std::string>{"ACME TOOLS", "BETA BUILDERS", "ZED SUPPLY"}));
            EXPECT_NE(t.text(5, 1, 80).find("12/22/26"), std::string::npos) << "the date in full";
            // the invoice numbers, in the order the invoices were saved
            EXPECT_EQ(trimmed(t.text(5, 74, 6)), "2");
            EXPECT_EQ(trimmed(t.text(6, 74, 6)), "3");
            EXPECT_EQ(trimmed(t.text(7, 74, 6)), "1");
        })
        .type("Z")
        .key(K_ENTER)   // ZED SUPPLY's invoice chosen
        .then([&] {
            EXPECT_EQ(trimmed(t.text(3, 72, 7)), "2");
            EXPECT_EQ(trimmed(t.text(4, 20, 32)), "ZED SUPPLY");
            EXPECT_EQ(list_rows(t, 10, 1, 18, 9), (std::vector<std::string>{"C300"}));
        })
        .keys({K_ESC, K_ESC});
    run_past();
}

// Leaving the list without choosing leaves the screen.
TEST_F(PastInvoices, EscInTheListLeavesTheScreen) {
    add_quote(1);
    add_line(1, "A100", 1, 100);
    invoice(1);
    t.key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Find Invoice :")); })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("The invoice list")) << t.screen_text(); })
        .key(K_ESC)
        .keys({K_ESC, K_ESC});   // the find field, then out
    run_past();
    EXPECT_FALSE(past_screen_shown());
}

// ---------------------------------------------------------------- deleting

struct DeletingInvoices : PastInvoices {
    void SetUp() override {
        PastInvoices::SetUp();
        add_quote(1);
        add_line(1, "A100", 3, 100);   // keeps stock: 100 on hand
        add_line(1, "D400", 1, 30);    // keeps none: 5 on hand
        invoice(1, {}, "40");
        add_quote(9);   // another order, with a line of its own
        add_line(9, "C300", 1, 25);
        ASSERT_DOUBLE_EQ(on_hand("A100"), 97);
        ASSERT_EQ(payments(1).size(), 1u);
    }
    // Del on the invoice list from the invoice records screen.
    HeadlessTerminal& open_delete() { return t.key(K_ENTER).key(K_DEL); }
    void expect_untouched() {
        EXPECT_TRUE(on_file(1));
        EXPECT_EQ(a->ORD.TYPE.str(), "INVOICE");
        EXPECT_EQ(stored_lines(1).size(), 2u);
        EXPECT_DOUBLE_EQ(on_hand("A100"), 97);
        EXPECT_DOUBLE_EQ(on_hand("D400"), 5);
        EXPECT_EQ(payments(1).size(), 1u);
        EXPECT_TRUE(a->COMPANY.sources("DELETE")->empty()) << "no deletion noted";
    }
};

TEST_F(DeletingInvoices, ADeletedInvoiceGivesItsStockBackOnceAndKeepsItsPayments) {
    const int32_t number = stored_order(1).INVOICE_NUM;
    open_delete()
        .then([&] {
            EXPECT_TRUE(t.shows("INVOICE DATE   :"));
            EXPECT_TRUE(t.shows("12/22/26"));
            EXPECT_TRUE(t.shows("INVOICE NUMBER :"));
            const auto [r, c] = t.find("INVOICE NUMBER :");
            EXPECT_EQ(trimmed(t.text(r, c + 16, 10)), std::to_string(number));
            EXPECT_TRUE(t.shows("CLIENT NAME"));
            EXPECT_TRUE(t.shows("REFERENCE"));
            EXPECT_TRUE(t.shows("* * * * * * * * * * IMPORTANT ! * * * * * * * * *"));
            EXPECT_TRUE(t.shows("Order quantities will be added back to inventory!"));
            EXPECT_TRUE(t.shows("Press Enter to Delete"));
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_FALSE(t.shows("IMPORTANT !"));
            EXPECT_TRUE(list_rows(t, 5, 3, 32, 18).empty()) << "gone from the list";
        })
        .keys({K_ESC, K_ESC});
    run_past();
    EXPECT_FALSE(on_file(1));
    EXPECT_TRUE(stored_lines(1).empty());
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100) << "a stock-tracked item gets its 3 back";
    EXPECT_DOUBLE_EQ(on_hand("D400"), 5) << "an item that keeps no stock";
    ASSERT_EQ(payments(1).size(), 1u) << "the payments stay";
    EXPECT_DOUBLE_EQ(payments(1)[0].PAYMENT, 40);
    EXPECT_EQ(stored_lines(9).size(), 1u) << "another order's line";
    EXPECT_TRUE(a->COMPANY.sources("DELETE")->empty()) << "the deletion is complete";
    // A station's start has nothing left to finish: the stock came back once.
    Desk next{dir.path()};
    EXPECT_EQ(finish_invoicing(*next), 0);
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    // The number is not given again: the next invoice takes the one after.
    invoice(9);
    EXPECT_EQ(stored_order(9).INVOICE_NUM, number + 1);
}

TEST_F(DeletingInvoices, EscOnTheConfirmationChangesNothingAndOtherKeysRing) {
    open_delete()
        .keys({'x', K_DOWN, K_F(2)})
        .then([&] {
            EXPECT_EQ(t.beeps(), 3);
            EXPECT_TRUE(t.shows("IMPORTANT !"));
        })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Deleting an invoice")) << t.screen_text(); })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(t.shows("IMPORTANT !")) << "the help closed, not the confirmation"; })
        .key(K_ESC)
        .then([&] {
            EXPECT_FALSE(t.shows("IMPORTANT !"));
            EXPECT_EQ(list_rows(t, 5, 3, 32, 18), (std::vector<std::string>{"ACME TOOLS"}));
        })
        .keys({K_ESC, K_ESC});
    run_past();
    expect_untouched();
}

// Another station changed the invoice after the confirmation opened: the
// delete is refused before anything is noted or moved; confirmed again, it
// goes.
TEST_F(DeletingInvoices, AnInvoiceChangedElsewhereIsNotDeletedUntilConfirmedAgain) {
    Desk b{dir.path()};
    open_delete()
        .then([&] {
            b->ORDERS.clear();
            b->ORD.ORDER_NUM = 1;
            ASSERT_TRUE(b->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
            b->ORD.ORDERREF = "CHANGED";
            ASSERT_TRUE(b->ORDERS.put());
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("CHANGED BY ANOTHER STATION"));
            EXPECT_TRUE(t.shows("CHANGED")) << "the invoice as it is now";
            expect_untouched();
        })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    run_past();
    EXPECT_FALSE(on_file(1));
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_TRUE(stored_lines(1).empty());
}

// The lines could not all be deleted (a write refused, as a broken disk
// would): the order has gone, the deletion stays noted, and the next
// station's start finishes it, the stock back once and no more.
TEST_F(DeletingInvoices, ADeletionStoppedPartWayIsFinishedOnceAtTheNextStart) {
    ASSERT_TRUE(refuse_writes(dir.path(), "ITEM_ORD", "DELETE"));
    open_delete()
        .key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Deleting from ITEM_ORD")) << t.screen_text(); })
        .key(K_ENTER)   // the stop message: go on
        .keys({K_ESC, K_ESC});
    run_past();
    EXPECT_FALSE(on_file(1));
    EXPECT_EQ(stored_lines(1).size(), 2u);
    EXPECT_EQ(a->COMPANY.sources("DELETE")->size(), 1u) << "still to be finished";
    ASSERT_TRUE(refuse_writes(dir.path(), "ITEM_ORD", ""));
    Desk next{dir.path()};
    EXPECT_EQ(finish_invoicing(*next), 1);
    EXPECT_TRUE(stored_lines(1).empty());
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_DOUBLE_EQ(on_hand("D400"), 5);
    EXPECT_EQ(payments(1).size(), 1u);
    EXPECT_TRUE(a->COMPANY.sources("DELETE")->empty());
}

// Only what the invoice took out comes back: an invoice on file whose stock
// never went out (never saved by the order screen) puts nothing back, and a
// line whose item has since left the inventory is deleted all the same.
TEST_F(PastInvoices, DeletingPutsBackOnlyTheStockTheInvoiceTookOut) {
    struct Case {
        const char* what;
        bool saved_by_the_screen;
        bool item_deleted_since;
        double c300_after;
    };
    const Case cases[] = {
        {"never adjusted", false, false, 100},
        {"its item gone since", true, true, -1},
    };
    int32_t num = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++num;
        if (c.saved_by_the_screen) {
            add_quote(num);
            add_line(num, "C300", 4, 25);
            add_line(num, "A100", 1, 100);
            invoice(num);
        } else {
            put_record(a->ORDERS, [&](OrdersRec& o) {
                o.ORDER_NUM = num;
                o.TYPE = "INVOICE";
                o.INVOICE_NUM = 70 + num;
                o.CLIENT = "ACME TOOLS";
            });
            add_line(num, "C300", 4, 25);
            add_line(num, "A100", 1, 100);
        }
        const double a100 = on_hand("A100");
        if (c.item_deleted_since) {
            a->INVNTORY.clear();
            a->INV.PARTNUM = "C300";
            ASSERT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
            ASSERT_TRUE(a->INVNTORY.del()) << a->error();
        }
        read_order(num);
        t.then([&] { EXPECT_TRUE(t.shows("IMPORTANT !")); }).key(K_ENTER);
        a->GLO.REQUEST = Request::Delete;
        drive(a, DEL_ORDERS);
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        EXPECT_FALSE(on_file(num));
        EXPECT_TRUE(stored_lines(num).empty());
        EXPECT_FALSE(t.shows("Error:")) << "no stop message";
        EXPECT_DOUBLE_EQ(on_hand("A100"), a100 + (c.saved_by_the_screen ? 1 : 0));
        if (c.c300_after >= 0) {
            EXPECT_DOUBLE_EQ(on_hand("C300"), c.c300_after);
        }
        EXPECT_TRUE(a->COMPANY.sources("DELETE")->empty());
    }
}

// DEL_ORDERS deletes and nothing else: called to add or change, it returns
// at once and writes nothing.
TEST_F(DeletingInvoices, TheConfirmationOnlyEverDeletes) {
    for (Request r : {Request::Add, Request::Change, Request::AddReserved}) {
        read_order(1);
        const int64_t records = a->ORDERS.records();
        a->GLO.REQUEST = r;
        drive(a, DEL_ORDERS);
        EXPECT_EQ(a->GLO.REQUEST, r);
        EXPECT_EQ(a->ORDERS.records(), records);
        expect_untouched();
    }
}

// ---------------------------------------------------------------- through the main menu

// "Invoice Records" opens the screen; F4 asks, and whatever is answered
// the main menu comes back: Esc leaves the invoice as it was, any other key
// turns it back into a quotation with its stock back and its payments gone.
TEST_F(PastInvoices, ConvertingBackFromTheMainMenusInvoiceRecords) {
    struct Case {
        int answer;
        bool converted;
    };
    int32_t num = 0;
    for (const Case c : {Case{K_ESC, false}, Case{'y', true}}) {
        SCOPED_TRACE(c.converted ? "converted" : "Esc");
        ++num;
        add_quote(num);
        add_line(num, "A100", 3, 100);
        add_line(num, "D400", 1, 30);
        invoice(num, {}, "40");
        const double a_before = on_hand("A100");
        const OrdersRec before = stored_order(num);
        t.key(K_ENTER);   // the opening screen
        t.keys({K_DOWN, K_DOWN, K_ENTER})
            .then([&] { EXPECT_TRUE(past_screen_shown()) << t.screen_text(); })
            .key(K_F(1))
            .then([&] { EXPECT_TRUE(t.shows("The invoice records")) << t.screen_text(); })
            .key(K_ESC);
        pick(num)
            .key(K_F(4))
            .then([&] { EXPECT_TRUE(t.shows("CONVERT INVOICE BACK TO QUOTE PROCEDURE")); })
            .key(c.answer)
            .then([&] {
                EXPECT_FALSE(past_screen_shown());
                EXPECT_TRUE(t.shows("THE COMPLETE ORBWORKS")) << t.screen_text();
            })
            .key(K_CTRL_ESC);
        drive(a, MAIN_MENU);
        const OrdersRec o = stored_order(num);
        if (c.converted) {
            EXPECT_EQ(o.TYPE.str(), "QUOTATION");
            EXPECT_EQ(o.INVOICE_NUM, 0);
            EXPECT_DOUBLE_EQ(on_hand("A100"), a_before + 3);
            EXPECT_TRUE(payments(num).empty());
        } else {
            EXPECT_TRUE(a->ORDERS.layout().equal(&o, &before)) << "the invoice unchanged";
            EXPECT_DOUBLE_EQ(on_hand("A100"), a_before);
            EXPECT_EQ(payments(num).size(), 1u);
        }
        EXPECT_DOUBLE_EQ(on_hand("D400"), 5);
    }
}

// ---------------------------------------------------------------- cost and details

// The cost window shows what was stored when the invoice was saved: a
// later change of an item's cost changes nothing; an invoice worth nothing
// shows no margin and the window still closes.
TEST_F(PastInvoices, TheCostWindowShowsTheStoredCost) {
    struct Case {
        const char* name;
        const char* part;
        int qty;
        double price;
        const char *subtotal, *cost, *profit, *margin;
    };
    const Case cases[] = {
        {"priced", "A100", 2, 100, "$200.00", "$120.00", "$80.00", "40.00"},
        {"worth nothing", "D400", 3, 0, "$0.00", "$30.00", "-$30.00", ""},
    };
    int32_t num = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add_quote(++num);
        add_line(num, c.part, c.qty, c.price);
        invoice(num);
        set_item(c.part, [](InvntoryRec& i) { i.COST *= 2; });
        pick(num)
            .key(K_ALT('C'))
            .then([&] {
                EXPECT_TRUE(t.shows(" COST "));
                EXPECT_EQ(trimmed(t.text(10, 39, 14)), c.subtotal);
                EXPECT_EQ(trimmed(t.text(11, 39, 14)), c.cost);
                EXPECT_EQ(trimmed(t.text(12, 39, 14)), c.profit);
                EXPECT_EQ(trimmed(t.text(13, 39, 13)), c.margin);
            })
            .key(K_ESC)
            .then([&] {
                EXPECT_FALSE(t.shows("SUB-TOTAL :"));
                EXPECT_TRUE(past_screen_shown());
            })
            .keys({K_ESC, K_ESC});
        run_past();
    }
}

// The details read-only, the card number masked though it was stored in
// full; each reprint key prints its document of the invoice, and the
// request is the caller's again afterwards.
TEST_F(PastInvoices, TheDetailsShowTheInvoiceAndReprintItsDocuments) {
    add_quote(1);
    add_line(1, "A100", 2, 100);
    invoice(1, {.ship = "10", .handling = "2", .cod = "5"});
    read_order(1);
    a->ORD.CCNUM = "4111111111111111";   // stored before cards were masked
    a->ORD.SALESPERSON = "SAM SELLER";
    a->ORD.PO = "PO-77";
    ASSERT_TRUE(a->ORDERS.put());
    const OrdersRec before = stored_order(1);

    // What each document prints of the invoice.
    struct Doc {
        int key;
        void (*print)(Station&);
    };
    const Doc docs[] = {{K_F(2), PRINT_ORDHOW}, {K_F(8), PRINT_PACK}, {K_F(7), PRINT_TICHOW}};
    std::vector<std::string> want;
    for (const Doc& d : docs) {
        read_order(1);
        routed.clear();
        d.print(*a);
        ASSERT_EQ(routed.size(), 1u);
        want.push_back(routed[0]);
    }
    ASSERT_NE(want[0], want[1]);
    ASSERT_NE(want[1], want[2]);

    routed.clear();
    read_order(1);
    a->GLO.REQUEST = Request::Change;
    t.then([&] {
         EXPECT_TRUE(t.shows("DATE OF INVOICE"));
         EXPECT_TRUE(t.shows("QUOTATION NUMBER"));
         EXPECT_TRUE(t.shows("SAM SELLER"));
         EXPECT_TRUE(t.shows("PO-77"));
         EXPECT_TRUE(t.shows("************1111"));
         EXPECT_FALSE(t.shows("4111111111111111"));
         EXPECT_TRUE(t.shows("$10.00"));
         EXPECT_TRUE(t.shows("$5.00"));
         EXPECT_TRUE(t.shows("ACME TOOLS")) << "shipped to the client";
         EXPECT_TRUE(t.shows("[F8]  Reprint Packing List"));
         EXPECT_TRUE(t.shows("[ESC] Exit This Screen"));
     })
        // Each key once the document before it is done (a report being
        // built takes the keys typed ahead, to see whether Esc is among them).
        .key(K_F(2)).then([] {})
        .key(K_F(8)).then([] {})
        .key(K_F(7)).then([] {})
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(t.beeps(), 1) << "only the legend's keys"; })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("The invoice's details")); })
        .keys({K_ESC, K_ESC});
    drive(a, SHOW_DETAIL);
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    EXPECT_EQ(routed, want);
    const OrdersRec after = stored_order(1);
    EXPECT_TRUE(a->ORDERS.layout().equal(&after, &before)) << "nothing written";
}

// F2 and F3 from the lines open the details and the line's description,
// and the screen is as it was afterwards.
TEST_F(PastInvoices, F2AndF3OpenTheDetailsAndTheDescriptionFromTheLines) {
    add_quote(1);
    add_line(1, "A100", 2, 100);
    add_line(1, "C300", 1, 25);
    invoice(1);
    pick(1)
        .key(K_DOWN)
        .key(K_F(3))
        .then([&] {
            EXPECT_TRUE(t.shows("EXTENTED DESCRIPTION FOR:"));
            EXPECT_TRUE(t.shows("ITEM C300"));
        })
        .key(K_ESC)
        .key(K_F(2))
        .then([&] { EXPECT_TRUE(t.shows("DATE OF INVOICE")); })
        .key(K_ESC)
        .then([&] {
            EXPECT_TRUE(past_screen_shown());
            EXPECT_EQ(list_rows(t, 10, 1, 18, 9), (std::vector<std::string>{"A100", "C300"}));
            EXPECT_EQ(money_at(t, 20), "$225.00");
        })
        .keys({K_ESC, K_ESC});
    run_past();
}

}  // namespace
}  // namespace orb
