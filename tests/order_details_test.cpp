// The detail form of an order as a user meets it: choosing an invoice gives a
// provisional number and today's date, the deposit's rules keep payments,
// balance and the open flag in step with the total, the ship-to address comes
// from the client, lookups left without a choice keep the old value, and a
// card number is kept masked (masked_card's own cases are with the documents).
// The money rules are also tested on their own.
#include <gtest/gtest.h>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/terms.hpp"
#include "orders/order_details.hpp"
#include "support/keyed.hpp"
#include "support/screens.hpp"

namespace orb {
namespace {

using namespace orb::testing;

const int32_t kToday = date_from_ymd(2026, 12, 22);

struct Details : ScreenTest {
    Details() {
        // The last invoice number, as the counter on file has it.
        EXPECT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
        st->COM.INVOICE_NUM = 41;
        EXPECT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
        st->ORDERS.clear();
        st->ORD.ORDER_NUM = 7;
        st->ORD.TYPE = "QUOTATION";
        st->ORD.CLIENT = "ACME TOOLS";
        st->ORD.DATE = date_from_ymd(2026, 12, 1);
        st->ORD.SUBTOTAL = 90;
        st->ORD.TAX = 6.5;
        st->ORD.SHIP_AMT = 3.5;   // total 100.00
        st->CLIENTS.clear();
        st->CLI.CLIENT = "ACME TOOLS";
        st->CLI.ADD1 = "1 MAIN ST";
        st->CLI.ADD2 = "SUITE 2";
        st->CLI.CITY = "SPRINGFIELD";
        st->CLI.STATE = "IL";
        st->CLI.ZIP = "62701";
        st->CLI.ORDEREDBY = "PAT";
        st->GLO.DEPOSIT = 0;
    }
    // Enter N times: N fields onwards.
    void enters(int n) {
        for (int i = 0; i < n; ++i) t.key(K_ENTER);
    }
};

TEST_F(Details, ChoosingInvoiceGivesTheNextNumberAndTodayAndQuotationTakesItBack) {
    t.key(' ');   // QUOTATION -> INVOICE
    t.key(K_ENTER).then([&] {
        EXPECT_EQ(st->ORD.INVOICE_NUM, 42);
        EXPECT_EQ(st->COM.INVOICE_NUM, 42) << "the number is taken in memory";
        EXPECT_EQ(st->ORD.DATE, kToday);
        EXPECT_EQ(at(2, 64, 7).find("42") != std::string::npos, true) << at(2, 64, 7);
    });
    t.key(K_UP).key(' ').key(K_ENTER).then([&] {   // back to QUOTATION
        EXPECT_EQ(st->ORD.INVOICE_NUM, 0);
    });
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
    EXPECT_TRUE(st->ORD.TYPE.view() == "QUOTATION");
}

TEST_F(Details, TheDepositSetsPaymentsBalanceAndOpenFlag) {
    struct Case {
        const char* deposit;
        bool refused;
        const char* open;
        double payments, balance;
    };
    const Case cases[] = {
        {"40", false, "OPEN", 40, 60},
        {"100", false, "", 100, 0},
        {"100.01", true, "", 0, 0},   // more than the total: the bell, nothing paid yet
        {"0", false, "OPEN", 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deposit);
        st->ORD.TYPE = "INVOICE";
        st->ORD.INVOICE_NUM = 9;
        st->ORD.OPEN.clear();
        st->GLO.DEPOSIT = 0;
        const int beeps_before = t.beeps();
        enters(5);   // type, shipping, handling, COD, date: on the deposit
        t.type(c.deposit).key(K_ENTER).then([&, beeps_before] {
            EXPECT_TRUE(st->ORD.OPEN.view() == c.open) << st->ORD.OPEN.view();
            EXPECT_DOUBLE_EQ(st->ORD.PAYMENTS, c.payments);
            EXPECT_DOUBLE_EQ(st->ORD.BALANCE, c.balance);
            EXPECT_EQ(t.beeps() > beeps_before, c.refused);
        });
        t.key(K_CTRL_ESC);
        run(GET_DETAIL);
    }
}

TEST_F(Details, ACreditInvoiceTakesItsTotalAsItsDeposit) {
    st->ORD.TYPE = "INVOICE";
    st->ORD.INVOICE_NUM = 9;
    st->ORD.SUBTOTAL = -50;
    st->ORD.TAX = 0;
    st->ORD.SHIP_AMT = 0;
    enters(5);
    t.type("0").key(K_ENTER).then([&] {
        EXPECT_DOUBLE_EQ(st->GLO.DEPOSIT, -50);
        EXPECT_GT(t.beeps(), 0);
    });
    t.key(K_ENTER).then([&] {   // the corrected deposit passes
        EXPECT_DOUBLE_EQ(st->ORD.PAYMENTS, -50);
        EXPECT_DOUBLE_EQ(st->ORD.BALANCE, 0);
    });
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
}

TEST_F(Details, CompletingTheDateOfAQuotationClearsTheDeposit) {
    st->GLO.DEPOSIT = 25;
    enters(4);   // on the date
    t.key(K_ENTER).then([&] { EXPECT_DOUBLE_EQ(st->GLO.DEPOSIT, 0); });
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
    EXPECT_DOUBLE_EQ(st->ORD.TOTAL, 100);
}

TEST_F(Details, AnEmptyShipToComesFromTheClientAndAFilledOneStays) {
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
    EXPECT_TRUE(st->ORD.SHIPTO.view() == "ACME TOOLS");
    EXPECT_TRUE(st->ORD.SHIPADD1.view() == "1 MAIN ST");
    EXPECT_TRUE(st->ORD.SHIPCITY.view() == "SPRINGFIELD");
    EXPECT_TRUE(st->ORD.SHIPATTN.view() == "PAT");

    st->ORD.SHIPTO = "WAREHOUSE";
    st->ORD.SHIPADD1 = "9 DOCK RD";
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
    EXPECT_TRUE(st->ORD.SHIPTO.view() == "WAREHOUSE");
    EXPECT_TRUE(st->ORD.SHIPADD1.view() == "9 DOCK RD");
}

TEST_F(Details, ALookupLeftWithoutAChoiceKeepsTheOldValueAndGoesBack) {
    put_record(st->PAYMETHD, [](PaymethdRec& p) { p.METHOD_PAY = "CHECK"; });
    st->ORD.PAYMETHOD = "CASH";
    enters(6);   // on the payment method
    t.type("VISA").key(K_ENTER);   // the method list opens at the typed value
    t.keys({K_ESC, K_ESC}).then([&] {   // the list's find field, then the list left
        EXPECT_TRUE(st->ORD.PAYMETHOD.view() == "CASH") << st->ORD.PAYMETHOD.view();
        EXPECT_EQ(t.cursor().row, 5) << "back on the deposit";
    });
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
}

TEST_F(Details, ACardNumberIsKeptWithItsLastFourDigitsOnly) {
    put_record(st->PAYMETHD, [](PaymethdRec& p) { p.METHOD_PAY = "VISA"; });
    put_record(st->TERMS, [](TermsRec& r) { r.TERMS = "NET 30"; });
    put_record(st->SALESPER, [](SalesperRec& r) { r.SALESPERSON = "JO"; });
    st->ORD.PAYMETHOD = "VISA";
    st->ORD.TERMS = "NET 30";
    st->ORD.SALESPERSON = "JO";
    enters(6);    // on the payment method
    enters(6);    // each of the three lookups: its list, and Enter chooses
    enters(2);    // reference, purchase order: on the card number
    t.type("4111111111111234").key(K_ENTER).then([&] {
        EXPECT_TRUE(st->ORD.CCNUM.view() == "************1234") << st->ORD.CCNUM.view();
        EXPECT_EQ(at(10, 21, 25), "************1234");
    });
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
}


TEST_F(Details, ThePrintKeysComeBackToTheSameField) {
    st->COM.PRINTER = "HP";   // neither character set: the order documents print nothing
    enters(2);   // on the handling charge
    t.key(K_F(2)).then([&] { EXPECT_NE(t.text(9, 1, 80).find("PRINT ORDER MENU"), std::string::npos); });
    t.key(K_ENTER);   // "Print Order/Invoice": nothing for this printer, the menu again
    t.key(K_ESC).then([&] {
        EXPECT_EQ(t.text(9, 1, 80).find("PRINT ORDER MENU"), std::string::npos) << "the menu is closed";
        EXPECT_EQ(t.cursor().row, 3);
        EXPECT_EQ(st->GLO.REQUEST, Request::Change) << "the form's request again";
    });
    t.key(K_F(7)).then([&] { EXPECT_EQ(t.cursor().row, 3) << "no ticket for this printer"; });
    t.key(K_CTRL_ESC);
    run(GET_DETAIL);
}

TEST(OrderMoney, TotalAndBalanceAreExactToTheCent) {
    TempDir dir;
    TestStation st(dir.path());
    st->ORD.TYPE = "INVOICE";
    st->ORD.SUBTOTAL = 0.1;
    st->ORD.SHIP_AMT = 0.2;
    st->ORD.TAX = 0.0;
    order_total(*st);
    EXPECT_EQ(st->ORD.TOTAL, 0.3) << "0.1 + 0.2 is 0.30 to the cent";
    st->GLO.DEPOSIT = 0.3;
    order_balance(*st);
    EXPECT_EQ(st->ORD.BALANCE, 0.0) << "paid in full to the cent";
    EXPECT_EQ(st->ORD.PAYMENTS, 0.3);

    st->ORD.TYPE = "QUOTATION";
    st->ORD.PAYMENTS = 0;
    st->ORD.BALANCE = 0;
    st->GLO.DEPOSIT = 0.1;
    order_balance(*st);
    EXPECT_EQ(st->ORD.PAYMENTS, 0.0) << "a quotation carries no payments";
}

}  // namespace
}  // namespace orb
