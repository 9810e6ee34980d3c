// TAX_UPDATE: every client's tax rate set to the company's default.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_station.hpp"
#include "support/screens.hpp"
#include "settings/tax_update.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

// Drives the tax update screen with scripted keys and then reads the client and order records back
// to see what was written. The constructor stores a company default of 8.25, the rate a finished
// update gives unless a test stores another. Keys and checks are queued on t first and played when
// run(TAX_UPDATE) starts, so a then block sees the screen as the key before it left it. Some tests
// add a second station or a child process on the same directory, to change the default, hold a
// record or die in the middle.
struct TaxUpdate : testing::ScreenTest {
    TaxUpdate() { set_company_tax(*st, 8.25); }
    // The station is a parameter so that a second station can store the default too. Record 1 is
    // read before the put, so the company's other fields are written back as they were. A failed
    // ASSERT leaves this helper only, not the test that called it.
    static void set_company_tax(Station& s, double pct) {
        ASSERT_TRUE(s.COMPANY.get_recno(1)) << s.error();
        s.COM.TAXPCT = pct;
        ASSERT_TRUE(s.COMPANY.put()) << s.error();
    }
    // Rereads the record from the file, replacing whatever st->CLI held. EXPECT is used because
    // ASSERT cannot return from a function with a value; after a failed read the result means
    // nothing.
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
    // Both keys run against the same two records; neither rate is 8.25, so an update by either key
    // would show.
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
    // The order carries its own rate of 5 and belongs to ACME, whose client rate is about to
    // change.
    st->ORDERS.clear();
    st->ORD.ORDER_NUM = 1;
    st->ORD.CLIENT = "ACME";
    st->ORD.TAXPCT = 5;
    ASSERT_TRUE(st->ORDERS.add());
    const int64_t order = st->ORDERS.recno();
    // Another station sets the default after this one read the company record.
    {
        // This station lives only inside the block, so it is gone before the update runs.
        testing::TestStation other(dir.path());
        ASSERT_TRUE(other->COMPANY.open(Access::Shared));
        set_company_tax(*other, 7.5);
    }
    st->COM.TAXPCT = 6;   // what this station last read

    t.key(' ');
    run(TAX_UPDATE);
    EXPECT_TRUE(t.shows("Updating all Client Sales"));
    EXPECT_TRUE(t.shows("Tax Rates"));
    // 7.5 can only come from rereading the company record; a client left at 6 would mean the stale
    // value in memory was used.
    for (int64_t r : {a, b, c}) EXPECT_EQ(tax_of(r), 7.5) << "client record " << r;
    ASSERT_TRUE(st->ORDERS.get_recno(order));
    EXPECT_EQ(st->ORD.TAXPCT, 5);
    EXPECT_EQ(st->CLIENTS.records(), 3) << "no client added or lost";
}

TEST_F(TaxUpdate, WithNoClientsItShowsItsMessageAndReturnsAtOnce) {
    // Only the warning's key is scripted, so nothing is there to answer a further prompt.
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
    // The hold is asked for before the read, and the read then names BOLT as the record. The
    // station stays in the test's own scope, so the hold lasts through the run.
    other->CLIENTS.hold(0.5);
    ASSERT_TRUE(other->CLIENTS.get_recno(b));

    t.key(' ')
        .then([&] { EXPECT_TRUE(t.shows("Error: RECORD IS ALREADY HELD Changing CLIENTS")) << t.screen_text(); })
        .key(K_ENTER);
    run(TAX_UPDATE);
    // CRANE comes after BOLT, so its new rate shows that the update went on past the refused
    // record.
    EXPECT_EQ(tax_of(a), 8.25);
    EXPECT_EQ(tax_of(b), 5);
    EXPECT_EQ(tax_of(c), 8.25);
}

TEST_F(TaxUpdate, F1OnTheWarningShowsHelpAndDoesNotStartTheUpdate) {
    const int64_t a = add_client(1, "ACME", 5);
    // The first Esc closes the help and brings the warning back; the second cancels the warning.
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

TEST_F(TaxUpdate, AnUpdateCutShortIsToldAtTheNextStartAndRunningItAgainCompletesIt) {
    std::vector<int64_t> rns;
    for (int i = 1; i <= 5; ++i) rns.push_back(add_client(i, "CLIENT " + std::to_string(i), 5));
    const int status = testing::in_child_process([&] {
        testing::TestStation c(dir.path());
        // Batches of two: the callback raises SIGKILL once two clients are done. That signal
        // cannot be caught, so no destructor or closing step runs in the child.
        update_all_tax_rates(*c, 2, [](int64_t done) {
            if (done >= 2) raise(SIGKILL);
        });
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to die after its first batch";
    // Records 0 and 1 have the new rate, 2 to 4 the old one.
    for (size_t n = 0; n < rns.size(); ++n) EXPECT_EQ(tax_of(rns[n]), n < 2 ? 8.25 : 5) << n;

    at_next_start([](testing::TestStation& next) {
        EXPECT_TRUE(next.term->shows("Press ENTER to continue"));
        EXPECT_TRUE(next.term->shows("The last tax rate update did not finish: 2 of 5 clients were updated."))
            << next.term->screen_text();
        EXPECT_TRUE(next.term->shows("Run Mass Update Client Tax Rate again to complete it."));
    });

    t.key(' ');
    run(TAX_UPDATE);
    for (int64_t rn : rns) EXPECT_EQ(tax_of(rn), 8.25);
    // The completed run must also clear the notice, so the next start no longer speaks of an
    // unfinished update.
    at_next_start([](testing::TestStation& next) {
        EXPECT_TRUE(next.term->shows("Press ENTER to continue"));
        EXPECT_FALSE(next.term->shows("did not finish")) << next.term->screen_text();
    });
}

}  // namespace
}  // namespace orb
