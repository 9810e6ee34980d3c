// Receivables as a person at the open-invoice list meets them: only open
// invoices are listed, by client; an invoice's payment screen adds up its
// payments as they are stored; posting, correcting and removing a payment
// restates the invoice at once (closed at a balance of 0, open again when a
// payment goes), and so does leaving the screen; an amount above what is due
// is refused with the bell; and a payment another station posts meanwhile
// is counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/payments.hpp"
#include "orders/invoicing.hpp"
#include "receivables/invoice_balance.hpp"
#include "receivables/open_invoices.hpp"
#include "receivables/payments.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/help.hpp"
#include "support/forms.hpp"
#include "support/keyed.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// The open-invoice list: rows from line 5, the client's name at column 3.
constexpr int kArRow = 5, kArRows = 18;
// The payment screen: its list from line 13, dates at column 4, references
// at 14, amounts at 32; the totals at column 66 of lines 22 and 24.
constexpr int kPayRow = 13, kPayRows = 7;
// The payment form: its amount on line 18 from column 37.
constexpr int kAmountRow = 18, kAmountCol = 37;

std::string shown_money(double v) { return trimmed(Picture::money(13).show(Binding(&v))); }

struct Receivables : DeskTest {
    // An invoice put straight into ORDERS, as order entry leaves one: its
    // total, what the order says is paid and owed, and "OPEN" while it owes.
    int64_t add_invoice(int32_t num, const std::string& client, double total, double paid,
                        const std::string& ccnum = "") {
        return put_record(a->ORDERS, [&](OrdersRec& r) {
            r.ORDER_NUM = num;
            r.INVOICE_NUM = 1000 + num;
            r.INV_ADJUSTED = "Y";
            r.TYPE = "INVOICE";
            r.CLIENT = client;
            r.CLIENT_NO = num;
            r.DATE = date_from_ymd(2026, 12, 1);
            r.ORDERREF = "REF " + std::to_string(num);
            r.SALESPERSON = "DANA SELLER";
            r.PAYMETHOD = "VISA";
            r.TERMS = "NET 30";
            r.PO = "PO-" + std::to_string(num);
            r.CCNUM = ccnum;
            r.EXPDATE = "12/28";
            r.AUTHORIZE = "AUTH77";
            r.TOTAL = total;
            r.PAYMENTS = paid;
            r.BALANCE = total - paid;
            r.OPEN = cents(total) != cents(paid) ? "OPEN" : "";
        });
    }
    int64_t add_payment(int32_t order, double amount, const std::string& ref = "CHK 100") {
        return put_record(a->PAYMENTS, [&](PaymentsRec& r) {
            r.ORDER_NUM = order;
            r.INVOICE_NUM = 1000 + order;
            r.DATE = date_from_ymd(2026, 12, 2);
            r.REFERENCE = ref;
            r.PAYMENT = amount;
        });
    }
    OrdersRec stored(int64_t recno) { return stored_record(a->ORDERS, recno); }
    std::vector<PaymentsRec> payments(int32_t order) {
        std::vector<PaymentsRec> out;
        const PaymentsRec keep = a->PMT;
        a->PAYMENTS.clear();
        a->PMT.ORDER_NUM = order;
        a->PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
        while (a->PAYMENTS.next() && a->PMT.ORDER_NUM == order) out.push_back(a->PMT);
        a->PMT = keep;
        return out;
    }
    // The invoice as stored: what it says is paid, what it owes, its mark.
    void expect_invoice(int64_t recno, double paid, double balance, const char* open) {
        const OrdersRec o = stored(recno);
        EXPECT_EQ(cents(o.PAYMENTS), cents(paid)) << "ORD:PAYMENTS " << o.PAYMENTS;
        EXPECT_EQ(cents(o.BALANCE), cents(balance)) << "ORD:BALANCE " << o.BALANCE;
        EXPECT_EQ(o.OPEN.str(), open);
    }

    std::vector<std::string> ar_clients() const { return list_rows(t, kArRow, 3, 28, kArRows); }
    std::vector<std::string> payment_rows() const { return list_rows(t, kPayRow, 4, 41, kPayRows); }
    std::string total_paid() const { return trimmed(t.text(22, 66, 13)); }
    std::string balance_due() const { return trimmed(t.text(24, 66, 13)); }
    // The amount on the form, without the "$" it shows when the cursor is elsewhere.
    std::string form_amount() const {
        std::string s = trimmed(t.text(kAmountRow, kAmountCol, 13));
        if (!s.empty() && s[0] == '$') s.erase(0, 1);
        return s;
    }
    bool form_open() const { return t.shows("AMOUNT PAID   :"); }

    // On the payment form: the date as proposed, REF, then AMOUNT typed (as
    // proposed when empty) and the form saved.
    HeadlessTerminal& post(const std::string& ref, const std::string& amount = "") {
        t.key(K_ENTER).type(ref).key(K_ENTER);
        if (!amount.empty()) t.type(amount);   // the first key replaces what is proposed
        return t.key(K_ENTER);
    }
    void run_ar() { drive(a, AR_OPEN); }
    // The invoice RECNO in ORDERS, its payment screen driven by the script.
    void run_payments(int64_t recno) {
        ASSERT_TRUE(a->ORDERS.get_recno(recno));
        drive(a, VIEW_PAYMENT);
    }
};

TEST_F(Receivables, TheListShowsOnlyOpenInvoicesByClient) {
    add_invoice(1, "ZETA WORKS", 50, 0);
    add_invoice(2, "ACME TOOLS", 100, 20);
    add_invoice(3, "MIDWAY SUPPLY", 70, 70);   // paid in full: not open
    add_invoice(4, "BAKER & SONS", 10, 2.5);
    add_invoice(5, "ACME TOOLS", 300, 0);      // a second invoice of one client
    put_record(a->ORDERS, [](OrdersRec& r) {   // a quotation is never open
        r.ORDER_NUM = 6;
        r.TYPE = "QUOTATION";
        r.CLIENT = "ABLE CORP";
    });
    t.then([&] {
         EXPECT_EQ(ar_clients(), (std::vector<std::string>{"ACME TOOLS", "ACME TOOLS", "BAKER & SONS", "ZETA WORKS"}));
         EXPECT_TRUE(t.shows("Find Invoice :"));
         EXPECT_TRUE(t.shows("To Access Details Or Post Payments"));
         // The row of the invoice of 10.00 of which 2.50 is paid: its total and balance.
         const std::string baker = t.row_text(kArRow + 2);
         EXPECT_NE(baker.find("12/01/26"), std::string::npos) << baker;
         EXPECT_NE(baker.find("NET 30"), std::string::npos) << baker;
         EXPECT_NE(baker.find(shown_money(10)), std::string::npos) << baker;
         EXPECT_NE(baker.find(shown_money(7.5)), std::string::npos) << baker;
     })
        .key(K_INS)   // adds nothing
        .then([&] { EXPECT_EQ(ar_clients().size(), 4u); })
        .key(K_ESC)
        .key(K_ESC);
    run_ar();
}

// Letters typed ahead find the client before Enter acts: Enter opens the
// invoice found, not the one highlighted before the letters came.
TEST_F(Receivables, LettersTypedAheadOpenTheInvoiceTheyFind) {
    add_invoice(1, "ACME TOOLS", 100, 0);
    add_invoice(2, "ZETA WORKS", 50, 0);
    add_payment(2, 10);   // so that its screen opens on its list
    t.type("ZE")
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(2, 23, 32)), "ZETA WORKS"); })
        .key(K_ESC)
        .key(K_ESC)
        .key(K_ESC);
    run_ar();
}

// Enter, Ctrl-Enter and Del all open the highlighted invoice's payment
// screen; choosing, Enter returns the invoice instead.
TEST_F(Receivables, EnterCtrlEnterAndDelOpenThePaymentScreen) {
    add_invoice(1, "ACME TOOLS", 100, 10);
    add_payment(1, 10, "DEPOSIT");
    add_invoice(2, "ZETA WORKS", 50, 5);
    add_payment(2, 5, "DEPOSIT");
    for (int key : {K_ENTER, K_CTRL_ENTER, K_DEL}) {
        SCOPED_TRACE(key);
        t.key(K_DOWN)
            .key(key)
            .then([&] {
                EXPECT_EQ(trimmed(t.text(2, 23, 32)), "ZETA WORKS");
                EXPECT_EQ(balance_due(), shown_money(45));
                EXPECT_FALSE(form_open());
            })
            .key(K_ESC)
            .then([&] {
                EXPECT_EQ(ar_clients(), (std::vector<std::string>{"ACME TOOLS", "ZETA WORKS"}));
                EXPECT_EQ(highlighted_row(t, kArRow, 2, kArRows), 1) << "from the first page again";
            })
            .key(K_ESC)
            .key(K_ESC);
        run_ar();
    }
}

TEST_F(Receivables, ChoosingEnterReturnsTheHighlightedInvoice) {
    add_invoice(1, "ACME TOOLS", 100, 10);
    const int64_t zeta = add_invoice(2, "ZETA WORKS", 50, 5);
    a->ORDERS.clear();
    t.key(K_DOWN).key(K_ENTER);
    EXPECT_EQ(call_with(*a, Request::Choose, [&](Station& s) { run_script(t, [&] { AR_OPEN(s); }); }), Request::Done);
    EXPECT_EQ(a->ORDERS.recno(), zeta);
    EXPECT_FALSE(t.shows("TOTAL PAYMENTS  :"));
}

TEST_F(Receivables, NoOpenInvoiceShowsTheNoticeInsteadOfTheList) {
    add_invoice(1, "MIDWAY SUPPLY", 70, 70);
    t.then([&] {
         EXPECT_TRUE(t.shows("YOU HAVE NO RECORDS TO DISPLAY!"));
         EXPECT_FALSE(t.shows("Find Invoice :"));
     })
        .key(K_ESC);
    run_ar();
}

// An invoice of 100.00 saved with a deposit of 20.00: its payment screen
// shows the deposit, 20.00 paid and 80.00 due, and the form proposes 80.00.
// Posting it closes the invoice at once; back in the list it is gone and,
// being the last one open, the list closes.
TEST_F(Receivables, PostingTheRestOfADepositClosesTheInvoiceAtOnce) {
    const int64_t rn = put_record(a->ORDERS, [](OrdersRec& r) {
        r.ORDER_NUM = 7;
        r.TYPE = "QUOTATION";
        r.CLIENT = "ACME TOOLS";
        r.DATE = date_from_ymd(2026, 12, 1);
        r.SALESPERSON = "DANA SELLER";
        r.CCNUM = "4111 1111 1111 1234";
    });
    ASSERT_TRUE(a->ORDERS.get_recno(rn));
    a->ORD.TYPE = "INVOICE";   // as the detail form leaves it
    ASSERT_TRUE(save_order(*a, rn, [](OrdersRec& o) {
        o.TYPE = "INVOICE";
        o.TOTAL = 100;
        o.PAYMENTS = 20;
        o.BALANCE = 80;
        o.OPEN = "OPEN";
    }));
    ASSERT_EQ(payments(7).size(), 1u);
    const int32_t invoice_num = stored(rn).INVOICE_NUM;

    t.key(K_ENTER)
        .then([&] {
            EXPECT_EQ(trimmed(t.text(2, 23, 32)), "ACME TOOLS");
            EXPECT_EQ(trimmed(t.text(4, 23, 32)), "DANA SELLER");
            EXPECT_EQ(trimmed(t.text(5, 23, 25)), "***************1234") << "the card number masked";
            EXPECT_FALSE(t.shows("4111"));
            EXPECT_EQ(trimmed(t.text(10, 23, 13)), shown_money(100));
            const auto rows = payment_rows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_NE(rows[0].find("DEPOSIT"), std::string::npos) << rows[0];
            EXPECT_EQ(total_paid(), shown_money(20));
            EXPECT_EQ(balance_due(), shown_money(80));
            EXPECT_DOUBLE_EQ(a->GLO.BALANCE_DUE, 80);
        })
        .key(K_INS)
        .key(K_ENTER)   // the date as proposed
        .type("CHK 4410")
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(form_open());
            EXPECT_EQ(form_amount(), "80.00") << "the whole balance proposed";
        })
        .key(K_ENTER)   // saved
        .then([&] {
            EXPECT_FALSE(form_open());
            expect_invoice(rn, 100, 0, "");   // closed at once, the screen still open
            EXPECT_EQ(total_paid(), shown_money(100));
            EXPECT_EQ(balance_due(), shown_money(0));
            EXPECT_EQ(payment_rows().size(), 2u);
            EXPECT_EQ(highlighted_row(t, kPayRow, 3, kPayRows), 2) << "the new payment highlighted";
        })
        .key(K_ESC);   // the list again: nothing open, so it closes
    run_ar();

    const auto paid = payments(7);
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid[1].REFERENCE.str(), "CHK 4410");
    EXPECT_DOUBLE_EQ(paid[1].PAYMENT, 80);
    EXPECT_EQ(paid[1].INVOICE_NUM, invoice_num);
    EXPECT_EQ(paid[1].CLIENT.str(), "ACME TOOLS");
    EXPECT_EQ(paid[1].CLIENT_NO, 0);
    EXPECT_EQ(paid[1].DATE, a->clock->today());
    expect_invoice(rn, 100, 0, "");
}

// Back from a payment screen the list starts from its first page again: an
// invoice paid off is gone, the others stay.
TEST_F(Receivables, AnInvoicePaidOffLeavesTheListAndTheOthersStay) {
    add_invoice(1, "ACME TOOLS", 40, 0);
    add_payment(1, 0.01, "FIRST CENT");
    const int64_t zeta = add_invoice(2, "ZETA WORKS", 50, 0);
    t.key(K_DOWN)
        .key(K_ENTER)   // ZETA WORKS: no payment yet, the form at once
        .then([&] { EXPECT_TRUE(form_open()); });
    post("CASH").then([&] {
        EXPECT_FALSE(form_open());
        expect_invoice(zeta, 50, 0, "");
        EXPECT_EQ(trimmed(t.text(2, 23, 32)), "ZETA WORKS") << "still on its payment screen";
    });
    t.key(K_ESC)
        .then([&] {
            EXPECT_EQ(ar_clients(), (std::vector<std::string>{"ACME TOOLS"}));
            EXPECT_EQ(highlighted_row(t, kArRow, 2, kArRows), 1);
        })
        .key(K_ESC)
        .key(K_ESC);
    run_ar();
}

// 30.00 posted on the invoice of 100.00 with 20.00 deposit, then Esc: it
// stays open with 50.00 paid and 50.00 due. GLO:REQUEST is given back.
TEST_F(Receivables, APartPaymentLeavesTheInvoiceOpenWithWhatIsLeft) {
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 20);
    add_payment(1, 20, "DEPOSIT");
    a->GLO.REQUEST = Request::Delete;   // as a list might call it
    t.key(K_INS);
    post("CHK 1", "30").then([&] {
        expect_invoice(rn, 50, 50, "OPEN");
        EXPECT_EQ(balance_due(), shown_money(50));
    });
    t.key(K_ESC);
    run_payments(rn);
    expect_invoice(rn, 50, 50, "OPEN");
    EXPECT_EQ(a->GLO.REQUEST, Request::Delete);
    EXPECT_EQ(a->ORDERS.recno(), rn) << "ORDERS holds the invoice as written";
    EXPECT_DOUBLE_EQ(a->ORD.BALANCE, 50);
}

// An amount above the balance due rings the bell and keeps the cursor on the
// amount; nothing is written until an amount within it is typed.
TEST_F(Receivables, AnAmountAboveTheBalanceIsRefusedWithTheBell) {
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 20);
    add_payment(1, 20, "DEPOSIT");
    int beeps = 0;
    t.key(K_INS).key(K_ENTER).type("CHK 2").key(K_ENTER).type("80.01");
    t.then([&] { beeps = t.beeps(); })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), beeps + 1);
            EXPECT_TRUE(form_open());
            EXPECT_EQ(payments(1).size(), 1u) << "nothing written";
            expect_invoice(rn, 20, 80, "OPEN");
        })
        .key(K_CTRL_ENTER)   // saving at once checks the amount too
        .then([&] {
            EXPECT_EQ(t.beeps(), beeps + 2);
            EXPECT_TRUE(form_open());
            EXPECT_EQ(payments(1).size(), 1u);
        })
        .type("80")
        .key(K_ENTER)
        .then([&] {
            EXPECT_FALSE(form_open());
            expect_invoice(rn, 100, 0, "");
        })
        .key(K_ESC);
    run_payments(rn);
}

// A payment of 60.00 on an invoice of 100.00 (40.00 due) may be changed to
// anything up to 100.00: the balance due plus what it was.
TEST_F(Receivables, AChangedPaymentMayBeTheBalancePlusWhatItWas) {
    struct Case {
        const char* amount;
        bool taken;
        double paid;
        const char* open;
    };
    const Case cases[] = {
        {"100", true, 100, ""},
        {"100.01", false, 60, "OPEN"},
        {"25", true, 25, "OPEN"},   // made smaller: more is due
    };
    int32_t order = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const int64_t rn = add_invoice(order, "ACME TOOLS", 100, 60);
        const int64_t pay = add_payment(order, 60, "CHK 60");
        t.key(K_ENTER)   // the payment highlighted
            .then([&] { EXPECT_EQ(form_amount(), "60.00"); })
            .key(K_ENTER)
            .key(K_ENTER)
            .type(c.amount)
            .key(K_ENTER);
        if (!c.taken) {
            t.then([&] { EXPECT_TRUE(form_open()); }).key(K_CTRL_ESC);
        }
        t.then([&] {
             EXPECT_FALSE(form_open());
             expect_invoice(rn, c.paid, 100 - c.paid, c.open);
         })
            .key(K_ESC);
        run_payments(rn);
        EXPECT_EQ(cents(stored_record(a->PAYMENTS, pay).PAYMENT), cents(c.paid));
        expect_invoice(rn, c.paid, 100 - c.paid, c.open);
        ++order;
    }
}

// The remaining 80.00 posted and removed again before Esc: the invoice was
// closed by the payment and is open again the moment it goes, owing 80.00.
TEST_F(Receivables, RemovingAPaymentOpensTheInvoiceAgain) {
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 20);
    add_payment(1, 20, "DEPOSIT");
    t.key(K_INS);
    post("CHK 3").then([&] { expect_invoice(rn, 100, 0, ""); });
    t.key(K_DOWN)   // onto the new payment
        .key(K_DEL)
        .then([&] {
            EXPECT_TRUE(form_open());
            EXPECT_EQ(form_amount(), "80.00");
        })
        .key(K_ENTER)   // confirmed
        .then([&] {
            EXPECT_FALSE(form_open());
            expect_invoice(rn, 20, 80, "OPEN");
            EXPECT_EQ(payment_rows().size(), 1u);
            EXPECT_EQ(balance_due(), shown_money(80));
        })
        .key(K_ESC);
    run_payments(rn);
    expect_invoice(rn, 20, 80, "OPEN");
    ASSERT_EQ(payments(1).size(), 1u);
    EXPECT_EQ(payments(1)[0].REFERENCE.str(), "DEPOSIT");
}

// An invoice without payments opens the form at once; leaving it without
// posting leaves the screen, and the list is there again.
TEST_F(Receivables, AnInvoiceWithoutPaymentsOpensTheFormAndAbandoningItLeaves) {
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 0);
    t.key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(form_open());
            EXPECT_TRUE(t.shows("TOTAL PAYMENTS  :")) << "over the payment screen";
        })
        .key(K_ESC)   // from the date: the form is left
        .then([&] {
            EXPECT_FALSE(form_open());
            EXPECT_FALSE(t.shows("TOTAL PAYMENTS  :"));
            EXPECT_EQ(ar_clients(), (std::vector<std::string>{"ACME TOOLS"}));
        })
        .key(K_ESC)
        .key(K_ESC);
    run_ar();
    EXPECT_TRUE(payments(1).empty());
    expect_invoice(rn, 0, 100, "OPEN");
}

// The invoice as order entry left it may disagree with its payments (a
// deposit recorded after it was written, a total of 0): the screen restates
// it from them as it opens.
TEST_F(Receivables, OpeningTheScreenRestatesTheInvoiceFromItsPayments) {
    struct Case {
        double total, stored_paid;
        std::vector<double> records;
        double paid;
        const char* open;
    };
    const Case cases[] = {
        {100, 0, {20}, 20, "OPEN"},
        {100, 50, {20, 10}, 30, "OPEN"},
        {0, 0, {}, 0, ""},                  // nothing to pay: closed at once
        {0.30, 0, {0.10, 0.20}, 0.30, ""},  // to the cent, though 0.1 + 0.2 != 0.3
    };
    int32_t order = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(order);
        const int64_t rn = add_invoice(order, "ACME TOOLS", c.total, c.stored_paid);
        for (double p : c.records) add_payment(order, p);
        t.then([&] { expect_invoice(rn, c.paid, c.total - c.paid, c.open); });
        t.key(c.records.empty() ? K_ESC : K_CTRL_ESC);   // (no payments: from the form)
        run_payments(rn);
        expect_invoice(rn, c.paid, c.total - c.paid, c.open);
        ++order;
    }
}

// Station B posts a payment to the invoice while A has its payment screen
// open: A's totals count it before A's next key, A's form proposes what is
// left, and A's own payment and leaving keep it.
TEST_F(Receivables, APaymentAnotherStationPostsMeanwhileIsCounted) {
    Desk b{dir.path()};
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 20);
    add_payment(1, 20, "DEPOSIT");
    t.then([&] {
         EXPECT_EQ(balance_due(), shown_money(80));
         // B: the invoice read, its payment form, 30.00 posted.
         ASSERT_TRUE(b->ORDERS.get_recno(rn));
         b->PAYMENTS.clear();
         b->PMT.ORDER_NUM = 1;
         b.t().key(K_ENTER).type("B CHK").key(K_ENTER).type("30").key(K_ENTER);
         ASSERT_EQ(call_with(*b, Request::Add, [&](Station& s) { run_script(b.t(), [&] { ADD_PAYMENT(s); }); }),
                   Request::Done);
         expect_invoice(rn, 50, 50, "OPEN");
     })
        .key(K_DOWN)   // any key: the screen sums again before the next one
        .then([&] {
            EXPECT_EQ(total_paid(), shown_money(50));
            EXPECT_EQ(balance_due(), shown_money(50));
            EXPECT_EQ(payment_rows().size(), 2u) << "B's payment listed";
        })
        .key(K_INS)
        .key(K_ENTER)
        .type("A CHK")
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(form_amount(), "50.00"); })
        .key(K_ENTER)
        .then([&] { expect_invoice(rn, 100, 0, ""); })
        .key(K_ESC);
    run_payments(rn);
    expect_invoice(rn, 100, 0, "");
    EXPECT_EQ(payments(1).size(), 3u);
}

// Another station turns the invoice back into a quotation while the payment
// form is open: the payment is refused, and neither it nor the restatement
// when the screen is left gives the quotation a payment, a balance or the
// mark of an open invoice.
TEST_F(Receivables, APaymentToAnInvoiceTurnedBackMeanwhileIsRefused) {
    Desk b{dir.path()};
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 20);
    add_payment(1, 20, "DEPOSIT");
    int beeps = 0;
    t.key(K_INS).key(K_ENTER).type("CHK 9").key(K_ENTER).type("30")
        .then([&] {
            ASSERT_TRUE(b->ORDERS.get_recno(rn));
            ASSERT_TRUE(invoice_to_quotation(*b)) << b->error();
            beeps = t.beeps();
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), beeps + 1);
            EXPECT_TRUE(t.shows(kNotAnInvoice));
            EXPECT_TRUE(form_open()) << "the form stays";
            EXPECT_TRUE(payments(1).empty());
        })
        .keys({K_ESC, K_ESC});   // the form, then the screen
    run_payments(rn);
    EXPECT_TRUE(payments(1).empty());
    const OrdersRec q = stored(rn);
    EXPECT_EQ(q.TYPE.str(), "QUOTATION");
    EXPECT_EQ(cents(q.PAYMENTS), 0);
    EXPECT_EQ(cents(q.BALANCE), 0);
    EXPECT_TRUE(q.OPEN.blank());
    EXPECT_EQ(a->ORDERS.held_recno(), 0) << "the invoice is let go";
}

// Restating an invoice another station deleted (its payments stay) is no
// error: nothing owes, nothing is held, no message waits.
TEST_F(Receivables, RestatingAnInvoiceDeletedMeanwhileIsNoError) {
    Desk b{dir.path()};
    const int64_t rn = add_invoice(1, "ACME TOOLS", 100, 20);
    add_payment(1, 20, "DEPOSIT");
    ASSERT_TRUE(b->ORDERS.get_recno(rn));
    ASSERT_TRUE(b->ORDERS.del());
    bool restated = false;
    ASSERT_TRUE(run_script(t, [&] { restated = restate_invoice(*a, rn); }));
    EXPECT_TRUE(restated);
    EXPECT_EQ(a->ORDERS.held_recno(), 0);
    EXPECT_EQ(payments(1).size(), 1u);
    // The station's next hold is an ordinary one: another record is read and let go.
    const int64_t other = add_invoice(2, "BAKER BROS", 50, 0);
    ASSERT_TRUE(restate_invoice(*a, other));
    expect_invoice(other, 0, 50, "OPEN");
    EXPECT_EQ(a->ORDERS.held_recno(), 0);
}

// A payment stored without the invoice being restated (another station that
// stopped between the two writes) is counted when the screen is left, by Esc
// or by Ctrl-Esc alike.
TEST_F(Receivables, LeavingTheScreenRestatesTheInvoice) {
    int32_t order = 1;
    for (int leave : {K_ESC, K_CTRL_ESC}) {
        SCOPED_TRACE(leave);
        const int64_t rn = add_invoice(order, "ACME TOOLS", 100, 20);
        add_payment(order, 20, "DEPOSIT");
        t.then([&] {
             Desk b{dir.path()};
             put_record(b->PAYMENTS, [&](PaymentsRec& r) {
                 r.ORDER_NUM = order;
                 r.PAYMENT = 45.55;
             });
         })
            .key(leave);
        run_payments(rn);
        expect_invoice(rn, 65.55, 34.45, "OPEN");
        ++order;
    }
}

// F1 on the list, the payment screen and the payment form shows each one's
// own topic.
TEST_F(Receivables, F1ShowsEachScreensOwnHelp) {
    a->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    add_invoice(1, "ACME TOOLS", 100, 10);
    add_payment(1, 10, "DEPOSIT");
    auto help = [&](const char* title) {
        t.key(K_F(1)).then([&, title] { EXPECT_TRUE(t.shows(std::string("Help: ") + title)) << t.screen_text(); }).key(K_ESC);
    };
    help("Accounts receivable: the open invoices");
    t.key(K_ENTER);
    help("The payments of an invoice");
    t.key(K_INS);
    help("A payment");
    t.then([&] { EXPECT_TRUE(form_open()); }).key(K_CTRL_ESC).key(K_ESC).key(K_ESC).key(K_ESC);
    run_ar();
}

TEST(ReceivablesHelp, EveryScreenOfReceivablesHasItsTopic) {
    HelpFile h = HelpFile::load(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    ASSERT_TRUE(h.loaded()) << h.error();
    for (const char* topic : {"AROPNHLP", "VPMTHELP", "ADDPMT"}) {
        const HelpTopic* t = h.find(topic);
        ASSERT_NE(t, nullptr) << topic;
        EXPECT_GE(t->lines.size(), 8u) << topic;
    }
}

}  // namespace
}  // namespace orb
