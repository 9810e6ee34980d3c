// TAX_UPDATE: every client's tax rate set to the company's default.
#include "menus_fixture.hpp"
#include "settings/utilities.hpp"

namespace orb {
namespace {

struct TaxUpdate : testing::ScreenTest {
    TaxUpdate() { set_company_tax(*st, 8.25); }
    static void set_company_tax(Station& s, double pct) {
        ASSERT_TRUE(s.COMPANY.get_recno(1)) << s.error();
        s.COM.TAXPCT = pct;
        ASSERT_TRUE(s.COMPANY.put()) << s.error();
    }
    double tax_of(int64_t recno) {
        EXPECT_TRUE(st->CLIENTS.get_recno(recno)) << st->error();
        return st->CLI.TAXPCT;
    }
};

TEST_F(TaxUpdate, TheWarningSaysWhatWillHappenLineByLine) {
    struct Line { int line; const char* text; };
    const Line lines[] = {
        {2, "* * * * * * * * * * * * WARNING ! * * * * * * * * * * * * *"},
        {4, "If you continue, ORB will update ALL Sales Tax Rates"},
        {5, "for ALL Clients!"},
        {7, "BE CERTAIN THIS IS WHAT YOU WANT TO DO BEFORE CONTINUING!"},
        {9, "THIS PROCEDURE IS NOT REVERSABLE !"},
        {11, "If you are operating ORB on a NETWORK, ALL users must"},
        {12, "first exit to the DOS prompt BEFORE attempting to"},
        {13, "continue. Assure this to be true BEFORE continuing!"},
        {14, "Failure to do so will produce a DOS error!"},
        {16, "PRESS ANY KEY TO CONTINUE OR [ESC] TO CANCEL!"},
    };
    t.then([&] {
         auto [top, left] = t.find("╔");
         ASSERT_GT(top, 0);
         for (const Line& l : lines) {
             EXPECT_NE(t.row_text(top + l.line - 1).find(l.text), std::string::npos) << "line " << l.line;
         }
     })
        .key(K_ESC);
    run(TAX_UPDATE);
}

TEST_F(TaxUpdate, EscOrCtrlEscOnTheWarningChangesNothing) {
    const int64_t a = add_client(1, "ACME", 5);
    const int64_t b = add_client(2, "BOLT", 0);
    for (int key : {K_ESC, K_CTRL_ESC}) {
        t.key(key);
        run(TAX_UPDATE);
        EXPECT_FALSE(t.shows("Updating all Client Sales")) << "the update never started";
        EXPECT_EQ(tax_of(a), 5);
        EXPECT_EQ(tax_of(b), 0);
    }
}

TEST_F(TaxUpdate, AnyOtherKeyGivesEveryClientTheDefaultAndLeavesOrdersAlone) {
    const int64_t a = add_client(1, "ACME", 5);
    const int64_t b = add_client(2, "BOLT", 0);
    // this client came in under an older default
    set_company_tax(*st, 6);
    const int64_t c = add_client(3, "CRANE", 6);
    st->ORDERS.clear();
    st->ORD.ORDER_NUM = 1;
    st->ORD.CLIENT = "ACME";
    st->ORD.TAXPCT = 5;
    ASSERT_TRUE(st->ORDERS.add());
    const int64_t order = st->ORDERS.recno();
    // Another station sets the default after this one read the company record.
    {
        testing::TestStation other(dir.path());
        ASSERT_TRUE(other->COMPANY.open(Access::Shared));
        set_company_tax(*other, 7.5);
    }
    st->COM.TAXPCT = 6;   // what this station last read

    t.key(' ');
    run(TAX_UPDATE);
    EXPECT_TRUE(t.shows("Updating all Client Sales"));
    EXPECT_TRUE(t.shows("Tax Rates"));
    for (int64_t r : {a, b, c}) EXPECT_EQ(tax_of(r), 7.5) << "client record " << r;
    ASSERT_TRUE(st->ORDERS.get_recno(order));
    EXPECT_EQ(st->ORD.TAXPCT, 5);
    EXPECT_EQ(st->CLIENTS.records(), 3) << "no client added or lost";
}

TEST_F(TaxUpdate, WithNoClientsItShowsItsMessageAndReturnsAtOnce) {
    t.key(K_ENTER);
    run(TAX_UPDATE);
    EXPECT_TRUE(t.shows("Updating all Client Sales")) << t.screen_text();
    EXPECT_EQ(st->CLIENTS.records(), 0);
}

TEST_F(TaxUpdate, AClientItCannotRewriteIsToldAndTheOthersAreStillUpdated) {
    const int64_t a = add_client(1, "ACME", 5);
    const int64_t b = add_client(2, "BOLT", 5);
    const int64_t c = add_client(3, "CRANE", 5);
    // a station that did not leave the system holds BOLT
    testing::TestStation other(dir.path());
    ASSERT_TRUE(other->CLIENTS.open(Access::Shared));
    other->CLIENTS.hold(0.5);
    ASSERT_TRUE(other->CLIENTS.get_recno(b));

    t.key(' ')
        .then([&] { EXPECT_TRUE(t.shows("Error: RECORD IS ALREADY HELD Changing CLIENTS")) << t.screen_text(); })
        .key(K_ENTER);
    run(TAX_UPDATE);
    EXPECT_EQ(tax_of(a), 8.25);
    EXPECT_EQ(tax_of(b), 5);
    EXPECT_EQ(tax_of(c), 8.25);
}

TEST_F(TaxUpdate, F1OnTheWarningShowsHelpAndDoesNotStartTheUpdate) {
    const int64_t a = add_client(1, "ACME", 5);
    t.key(K_F(1))
        .then([&] {
            EXPECT_TRUE(t.shows("Help: Mass update of client tax rates"));
            EXPECT_EQ(tax_of(a), 5);
        })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(t.shows("THIS PROCEDURE IS NOT REVERSABLE !")); })
        .key(K_ESC);
    run(TAX_UPDATE);
    EXPECT_EQ(tax_of(a), 5);
}

}  // namespace
}  // namespace orb
