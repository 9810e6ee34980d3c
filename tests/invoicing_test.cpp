// Invoicing as a person at the order screen meets it: a quotation made an
// invoice on its detail form and saved has its stock taken out once, its
// final number and its deposit as one payment; a quotation touches nothing;
// an invoice turned back puts its stock back, loses its payments and its
// number; and a station's start finishes what a stopped station left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/layouts/payments.hpp"
#include "orders/invoicing.hpp"
#include "support/order_desk.hpp"

namespace orb {
namespace {

using namespace orb::testing;

struct Invoicing : OrderDesk {
    void SetUp() override {
        OrderDesk::SetUp();
        add_item({"D400", 10, 30, 30, 30, true, 5, /*keeps_stock=*/false});
        add_quote(1);
        add_line(1, "A100", 2, 100);   // A100 twice: 2 and 1
        add_line(1, "D400", 1, 0);
        add_line(1, "A100", 1, 0);
        // The sub-total is 200.00, the tax 7.25 % of it: 214.50 in all.
        add_quote(9);   // a later order, with a line of its own
        add_line(9, "C300", 1, 25);
    }

    double on_hand(const char* part) {
        a->INVNTORY.clear();
        a->INV.PARTNUM = part;
        EXPECT_TRUE(a->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << part;
        return a->INV.ON_HAND;
    }
    int32_t counter() {
        EXPECT_TRUE(a->COMPANY.get_recno(1));
        return a->COM.INVOICE_NUM;
    }
    std::vector<PaymentsRec> payments(int32_t order) {
        std::vector<PaymentsRec> out;
        a->PAYMENTS.clear();
        a->PMT.ORDER_NUM = order;
        a->PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
        while (a->PAYMENTS.next() && a->PMT.ORDER_NUM == order) out.push_back(a->PMT);
        return out;
    }

    // On the lines of the chosen order: F2, INVOICE chosen, DEPOSIT typed
    // (none when empty), the form left with its edits (Ctrl-Esc; Ctrl-Enter
    // would take the payment method, terms and salesperson lookups too).
    HeadlessTerminal& make_invoice(const std::string& deposit) {
        t.key(K_F(2)).key(' ').key(K_ENTER);                    // the type: INVOICE
        t.key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER);  // charges and date
        if (!deposit.empty()) t.type(deposit).key(K_ENTER);
        return t.key(K_CTRL_ESC);
    }
    // Esc from the lines saves the order, and the cursor is on its quote
    // number; Esc again leaves the screen.
    void save_and_leave() {
        t.key(K_ESC)
            .then([&] {
                const std::string shown = trimmed(t.text(3, 72, 7));
                EXPECT_EQ(shown, std::to_string(a->ORD.ORDER_NUM)) << "the quote number of the order saved";
            })
            .key(K_ESC);
        run();
    }
    // Order 1 as an invoice with a deposit of 40, saved.
    void invoice_order_one() {
        choose(1);
        make_invoice("40");
        save_and_leave();
        ASSERT_EQ(stored_order(1).INV_ADJUSTED.str(), "Y");
    }
};

// Saved as an invoice: the tracked item's stock goes out by the quantity of
// both its lines, the untracked item's stays, the counter gives the final
// number, and the deposit becomes one payment (none without a deposit).
TEST_F(Invoicing, SavingAnInvoiceTakesItsStockNumberAndDepositOnce) {
    struct Case {
        const char* deposit;
        const char* open;
        double payments, balance;
        int payment_records;
    };
    const Case cases[] = {
        {"40", "OPEN", 40, 174.50, 1},
        {"214.50", "", 214.50, 0, 1},   // paid in full: still its payment
        {"", "OPEN", 0, 214.50, 0},     // no deposit: no payment of 0
    };
    int32_t order = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("deposit ") + c.deposit);
        if (order > 1) {   // the same lines as order 1
            add_quote(order);
            add_line(order, "A100", 2, 100);
            add_line(order, "D400", 1, 0);
            add_line(order, "A100", 1, 0);
        }
        const double a_before = on_hand("A100");
        const int32_t counter_before = counter();
        choose(order);
        make_invoice(c.deposit).then([&] {
            // Not saved yet: nothing moved, the number is provisional.
            EXPECT_DOUBLE_EQ(on_hand("A100"), a_before);
            EXPECT_EQ(counter(), counter_before);
        });
        save_and_leave();
        const OrdersRec o = stored_order(order);
        EXPECT_EQ(o.TYPE.str(), "INVOICE");
        EXPECT_EQ(o.INV_ADJUSTED.str(), "Y");
        EXPECT_EQ(o.INVOICE_NUM, counter_before + 1);
        EXPECT_EQ(counter(), counter_before + 1);
        EXPECT_DOUBLE_EQ(on_hand("A100"), a_before - 3);
        EXPECT_DOUBLE_EQ(on_hand("D400"), 5) << "an item that keeps no stock";
        EXPECT_EQ(o.OPEN.str(), c.open);
        EXPECT_DOUBLE_EQ(o.PAYMENTS, c.payments);
        EXPECT_DOUBLE_EQ(o.BALANCE, c.balance);
        const auto paid = payments(order);
        ASSERT_EQ(static_cast<int>(paid.size()), c.payment_records);
        if (!paid.empty()) {
            EXPECT_EQ(paid[0].REFERENCE.str(), "DEPOSIT");
            EXPECT_DOUBLE_EQ(paid[0].PAYMENT, c.payments);
            EXPECT_EQ(paid[0].INVOICE_NUM, o.INVOICE_NUM);
            EXPECT_EQ(paid[0].CLIENT.str(), "ACME TOOLS");
            EXPECT_EQ(paid[0].DATE, o.DATE);
        }
        // Saved again (the order in the buffer as it was written): nothing twice.
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = order;
        ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
        ASSERT_TRUE(save_order(*a, a->ORDERS.recno(), [](OrdersRec&) {}));
        EXPECT_DOUBLE_EQ(on_hand("A100"), a_before - 3);
        EXPECT_EQ(counter(), counter_before + 1);
        EXPECT_EQ(static_cast<int>(payments(order).size()), c.payment_records);
        ++order;
    }
}

TEST_F(Invoicing, AQuotationSavedTouchesNoStockNumberOrPayment) {
    choose(1);
    // Details changed on the form, the type left a quotation.
    t.key(K_F(2)).key(K_ENTER).type("12.5").key(K_ENTER).key(K_CTRL_ESC);
    save_and_leave();
    const OrdersRec o = stored_order(1);
    EXPECT_EQ(o.TYPE.str(), "QUOTATION");
    EXPECT_DOUBLE_EQ(o.SHIP_AMT, 12.5) << "the detail form's edits are saved with the order";
    EXPECT_DOUBLE_EQ(o.TOTAL, 227);
    EXPECT_EQ(o.INVOICE_NUM, 0);
    EXPECT_TRUE(o.INV_ADJUSTED.view().empty());
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_EQ(counter(), 0);
    EXPECT_TRUE(payments(1).empty());
}

// The detail form opened again stores the edits made before, but the order
// becomes an invoice on file only when it is saved; left with Ctrl-Esc, the
// screen saves nothing of it.
TEST_F(Invoicing, AnInvoiceIsAnInvoiceOnFileOnlyOnceSaved) {
    choose(1);
    make_invoice("40");
    t.key(K_F(2))
        .then([&] {
            const OrdersRec o = stored_order(1);
            EXPECT_EQ(o.TYPE.str(), "QUOTATION");
            EXPECT_EQ(o.INVOICE_NUM, 0);
            EXPECT_TRUE(o.OPEN.view().empty()) << "not listed among the open invoices";
            EXPECT_TRUE(t.shows("INVOICE")) << "the form shows the edits still";
            EXPECT_TRUE(t.shows("40.00"));
        })
        .key(K_CTRL_ESC)
        .key(K_CTRL_ESC);   // the order screen left at once
    run();
    const OrdersRec o = stored_order(1);
    EXPECT_EQ(o.TYPE.str(), "QUOTATION");
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_EQ(counter(), 0);
    EXPECT_TRUE(payments(1).empty());
}

// Back to a quotation: the stock comes back, the payments go, the number is
// cleared and not given again; Esc on the question changes nothing.
TEST_F(Invoicing, AnInvoiceTurnedBackPutsItsStockBackAndLosesPaymentsAndNumber) {
    invoice_order_one();
    ASSERT_DOUBLE_EQ(on_hand("A100"), 97);
    a->ORDERS.clear();
    a->ORD.ORDER_NUM = 1;
    ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));

    t.then([&] { EXPECT_TRUE(t.shows("CONVERT INVOICE BACK TO QUOTE PROCEDURE")); }).key(K_ESC);
    drive(a, INV_QUOTE);
    EXPECT_EQ(stored_order(1).TYPE.str(), "INVOICE") << "Esc: nothing changed";
    EXPECT_DOUBLE_EQ(on_hand("A100"), 97);

    t.key('x');
    drive(a, INV_QUOTE);
    const OrdersRec o = stored_order(1);
    EXPECT_EQ(o.TYPE.str(), "QUOTATION");
    EXPECT_EQ(o.INVOICE_NUM, 0);
    EXPECT_TRUE(o.INV_ADJUSTED.view().empty());
    EXPECT_TRUE(o.OPEN.view().empty());
    EXPECT_DOUBLE_EQ(o.PAYMENTS, 0);
    EXPECT_DOUBLE_EQ(o.BALANCE, 0);
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_DOUBLE_EQ(on_hand("D400"), 5);
    EXPECT_TRUE(payments(1).empty());
    EXPECT_EQ(counter(), 1) << "the number given up is not taken back";

    // Invoiced again: a new number, the stock out once more.
    invoice_order_one();
    EXPECT_EQ(stored_order(1).INVOICE_NUM, 2);
    EXPECT_DOUBLE_EQ(on_hand("A100"), 97);
    EXPECT_EQ(payments(1).size(), 1U);
}

// Only what was taken out comes back: an invoice whose stock never went out
// (made an invoice on file by other means) puts nothing back.
TEST_F(Invoicing, TurningBackAnInvoiceNeverAdjustedPutsNoStockBack) {
    put_record(a->ORDERS, [](OrdersRec& o) {
        o.ORDER_NUM = 2;
        o.TYPE = "INVOICE";
        o.INVOICE_NUM = 7;
        o.CLIENT = "ACME TOOLS";
    });
    add_line(2, "A100", 4, 100);
    ASSERT_TRUE(invoice_to_quotation(*a));
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_EQ(stored_order(2).TYPE.str(), "QUOTATION");
}

// What a stopped station left is finished at the next start: an invoice
// written with its number but without its stock and mark is finished; a
// number taken for an order that never became an invoice is given up; an
// order another station holds is left to it.
TEST_F(Invoicing, AStationsStartFinishesWhatAStoppedStationLeft) {
    const auto number_of = [](int32_t order) { return KeyedFile::MoveSource{"ORDERS", order, 0, "NUMBER"}; };
    // Order 1: made an invoice on file, its number taken, nothing else done.
    ASSERT_EQ(a->COMPANY.next_number(1, COMPANY_FIELDS::INVOICE_NUM, number_of(1)), 1);
    a->ORDERS.clear();
    a->ORD.ORDER_NUM = 1;
    ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
    a->ORD.TYPE = "INVOICE";
    a->ORD.INVOICE_NUM = 1;
    a->ORD.PAYMENTS = 40;
    a->ORD.OPEN = "OPEN";
    ASSERT_TRUE(a->ORDERS.put());
    // Order 2: its number taken, the station stopped before writing it.
    add_quote(2);
    ASSERT_EQ(a->COMPANY.next_number(1, COMPANY_FIELDS::INVOICE_NUM, number_of(2)), 2);
    // Order 3: the same as order 1, but another station is on it.
    add_quote(3);
    add_line(3, "A100", 5, 100);
    ASSERT_EQ(a->COMPANY.next_number(1, COMPANY_FIELDS::INVOICE_NUM, number_of(3)), 3);
    Desk b{dir.path()};
    b->ORDERS.clear();
    b->ORD.ORDER_NUM = 3;
    b->ORDERS.hold(0);
    ASSERT_TRUE(b->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
    b->ORD.TYPE = "INVOICE";
    ASSERT_TRUE(b->ORDERS.put_keeping_hold());

    Desk next{dir.path()};
    EXPECT_EQ(finish_invoicing(*next), 1);
    OrdersRec o = stored_order(1);
    EXPECT_EQ(o.INV_ADJUSTED.str(), "Y");
    EXPECT_EQ(o.INVOICE_NUM, 1);
    EXPECT_DOUBLE_EQ(on_hand("A100"), 97);
    ASSERT_EQ(payments(1).size(), 1U);
    EXPECT_DOUBLE_EQ(payments(1)[0].PAYMENT, 40);
    EXPECT_EQ(stored_order(2).TYPE.str(), "QUOTATION");
    EXPECT_TRUE(stored_order(3).INV_ADJUSTED.view().empty()) << "held by a station at work: left to it";

    const auto left = a->COMPANY.sources("NUMBER");
    ASSERT_TRUE(left.has_value());
    ASSERT_EQ(left->size(), 1U) << "only the held order's number is still recorded";
    EXPECT_EQ((*left)[0].record, 3);

    // Order 2 invoiced now takes a new number: 2 was given up.
    b->ORDERS.release();
    EXPECT_EQ(finish_invoicing(*next), 1) << "free now, order 3 is finished too";
    EXPECT_EQ(stored_order(3).INVOICE_NUM, 3);
    EXPECT_DOUBLE_EQ(on_hand("A100"), 92);
    a->ITEM_ORD.clear();
    add_line(2, "C300", 1, 25);
    choose(2);
    make_invoice("");
    save_and_leave();
    EXPECT_EQ(stored_order(2).INVOICE_NUM, 4);
}

// Deleted, an invoice's lines go and the stock they took out comes back
// once; its payments stay. A deletion stopped after the order went is
// finished at the next start; one stopped before is forgotten.
TEST_F(Invoicing, ADeletedInvoiceGivesItsStockBackOnceAndAStoppedDeletionIsFinished) {
    invoice_order_one();
    ASSERT_DOUBLE_EQ(on_hand("A100"), 97);
    a->ORDERS.clear();
    a->ORD.ORDER_NUM = 1;
    ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
    ASSERT_TRUE(delete_invoice(*a)) << a->error();
    a->ORDERS.clear();
    a->ORD.ORDER_NUM = 1;
    EXPECT_FALSE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
    EXPECT_TRUE(stored_lines(1).empty());
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_DOUBLE_EQ(on_hand("D400"), 5);
    EXPECT_EQ(payments(1).size(), 1U) << "the payments of a deleted invoice stay";
    EXPECT_EQ(stored_lines(9).size(), 1U) << "another order's line";

    // Order 2 invoiced, then its deletion stopped right after the order went.
    add_quote(2);
    add_line(2, "A100", 4, 100);
    a->ITEM_ORD.clear();
    choose(2);
    make_invoice("");
    save_and_leave();
    ASSERT_DOUBLE_EQ(on_hand("A100"), 96);
    ASSERT_TRUE(note_invoice_deletion(*a, 2));
    a->ORDERS.clear();
    a->ORD.ORDER_NUM = 2;
    ASSERT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY));
    ASSERT_TRUE(a->ORDERS.del());
    // Order 9's deletion stopped before it went: it stays.
    ASSERT_TRUE(note_invoice_deletion(*a, 9));

    Desk next{dir.path()};
    EXPECT_EQ(finish_invoicing(*next), 1);
    EXPECT_TRUE(stored_lines(2).empty());
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_EQ(stored_order(9).TYPE.str(), "QUOTATION");
    EXPECT_EQ(stored_lines(9).size(), 1U);
    EXPECT_TRUE(a->COMPANY.sources("DELETE")->empty());
    EXPECT_EQ(finish_invoicing(*next), 0) << "nothing is left to finish";
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
}

// A save whose stock cannot be written says so and lets the order go
// while the message waits; nothing is half done on file: the order is
// still the quotation, the stock as it was, and the next start gives up
// the number it took.
TEST_F(Invoicing, AFailedSaveSaysWhyLetsTheOrderGoAndIsUndoneAtTheNextStart) {
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", "UPDATE"));
    choose(1);
    make_invoice("40");
    t.key(K_ESC)
        .then([&] {
            EXPECT_TRUE(t.shows("Changing INVNTORY")) << "the stop message says which file";
            Desk b{dir.path()};
            b->ORDERS.clear();
            b->ORD.ORDER_NUM = 1;
            b->ORDERS.hold(0);
            EXPECT_TRUE(b->ORDERS.get(ORDERS_KEYS::ORDER_KEY)) << "the order is not held while the message waits";
        })
        .key(K_ENTER)
        .key(K_ESC);
    run();
    EXPECT_EQ(stored_order(1).TYPE.str(), "QUOTATION");
    EXPECT_DOUBLE_EQ(on_hand("A100"), 100);
    EXPECT_TRUE(payments(1).empty());
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", ""));
    Desk next{dir.path()};
    EXPECT_EQ(finish_invoicing(*next), 0) << "an undone save is not counted";
    EXPECT_TRUE(a->COMPANY.sources("NUMBER")->empty()) << "the number taken is given up";
    EXPECT_EQ(counter(), 1) << "and never given again";
}

}  // namespace
}  // namespace orb
