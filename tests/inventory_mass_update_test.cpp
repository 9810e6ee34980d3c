// MASS_UPDATE: every item's class prices set from its cost and the margins.
#include "inventory/mass_update.hpp"
#include "support/child_station.hpp"
#include "support/screens.hpp"
#include "settings/utilities.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orb {
namespace {

// Checks that MASS_UPDATE sets the three class prices of each item to cost x (1 + margin / 100)
// and leaves the rest of the record alone. Tests store items, queue the keys for the warning on t,
// call run and compare the stored prices exactly. Further tests use a second station to change
// margins or hold a record, call the pass rewrite_each directly, and kill a child process in the
// middle of an update. The margins on file are 50, 40 and 30 unless a test changes them, so a cost
// of 8 gives 12, 11.2 and 10.4.
struct MassUpdate : testing::ScreenTest {
    // The work is in a separate void function because the ASSERT macros cannot be used directly in
    // a constructor.
    MassUpdate() { set_margins(*st, 50, 40, 30); }
    // Takes the station as an argument so that a test can also change the margins from another
    // one. That station must have COMPANY open.
    static void set_margins(Station& s, double m1, double m2, double m3) {
        ASSERT_TRUE(s.COMPANY.get_recno(1)) << s.error();
        s.COM.C1MARGIN = m1;
        s.COM.C2MARGIN = m2;
        s.COM.C3MARGIN = m3;
        ASSERT_TRUE(s.COMPANY.put()) << s.error();
    }
    // The quantity of 7 and the memo are there to be found unchanged after the update. Returns the
    // record number.
    int64_t add_item(const std::string& part, double cost, double c1, double c2, double c3) {
        return testing::put_record(st->INVNTORY, [&](auto& r) {
            r.PARTNUM = part;
            r.GROUPNAME = "PARTS";
            r.COST = cost;
            r.CLASS1 = c1;
            r.CLASS2 = c2;
            r.CLASS3 = c3;
            r.ON_HAND = 7;
            r.COMMENTS = "memo stays";
        });
    }
    // Reads into st->INV and returns a copy, so whatever st->INV held before is replaced.
    InvntoryRec stored(int64_t rn) {
        EXPECT_TRUE(st->INVNTORY.get_recno(rn)) << st->error();
        return st->INV;
    }
    // Exactly as the prices are computed: cost x (1 + margin / 100), unrounded.
    static double priced(double cost, double margin) { return cost * (1 + margin / 100); }
    // Compares with EXPECT_EQ, without tolerance, so a price rounded to cents fails: 3.33 x 1.5
    // must stay 4.995.
    void expect_prices(int64_t rn, double c1, double c2, double c3) {
        const InvntoryRec r = stored(rn);
        EXPECT_EQ(r.CLASS1, c1) << "record " << rn;
        EXPECT_EQ(r.CLASS2, c2) << "record " << rn;
        EXPECT_EQ(r.CLASS3, c3) << "record " << rn;
    }
};

TEST_F(MassUpdate, TheWarningShowsEveryLineAtItsPlace) {
    struct Line { int row, col; const char* text; };
    const Line lines[] = {
        {2, 3, "* * * * * * * * * * * * WARNING ! * * * * * * * * * * * * *"},
        {4, 7, "If you continue, ORB will recaclulate ALL inventory"},
        {5, 4, "prices to equal the exact prices for the default margins."},
        {7, 4, "BE CERTAIN THIS IS WHAT YOU WANT TO DO BEFORE CONTINUING!"},
        {9, 16, "THIS PROCEDURE IS NOT REVERSABLE !"},
        {11, 6, "If you are operating ORB on a NETWORK, ALL users must"},
        {12, 8, "first exit to the DOS prompt BEFORE attempting to"},
        {13, 7, "continue. Assure this to be true BEFORE continuing!"},
        {14, 12, "Failure to do so will produce a DOS error!"},
        {16, 10, "PRESS ANY KEY TO CONTINUE OR [ESC] TO CANCEL!"},
    };
    t.then([&] {
         auto [top, left] = t.find("╔");
         ASSERT_EQ(top, 1) << "the window starts on row 1";
         EXPECT_EQ(t.text(18, left, 1), "╚") << "and ends on row 18";
         for (const Line& l : lines) {
             const std::string text = l.text;
             // Columns count from the window's frame, which is column 1, so column 3 is two to the
             // right of it. Rows need no shift, because the window starts on screen row 1.
             EXPECT_EQ(t.text(l.row, left + l.col - 1, static_cast<int>(text.size())), text) << "row " << l.row;
         }
     })
        .key(K_ESC);
    run(MASS_UPDATE);
}

// The progress window must not appear either, so the update was never begun. The prices 1, 2 and 3
// differ from the 12, 11.2 and 10.4 an update would store.
TEST_F(MassUpdate, EscOrCtrlEscOnTheWarningChangesNothing) {
    const int64_t a = add_item("A", 8, 1, 2, 3);
    for (int key : {K_ESC, K_CTRL_ESC}) {
        t.key(key);
        run(MASS_UPDATE);
        EXPECT_FALSE(t.shows("Updating all inventory pricing"));
        expect_prices(a, 1, 2, 3);
    }
}

TEST_F(MassUpdate, AnyOtherKeyRepricesEveryItemFromItsCostUnrounded) {
    struct Item { const char* part; double cost, c1, c2, c3; };
    const Item items[] = {
        {"EIGHT", 8.00, 0, 0, 0},          // 12 / 11.2 / 10.4
        {"HANDSET", 10.00, 99, 98, 97},    // prices set by hand above the suggestion
        {"FREE", 0, 5, 5, 5},              // a cost of 0 gives prices of 0
        {"ODD", 3.33, 1, 1, 1},            // unrounded: 4.995, 4.662, 4.329 (as doubles)
    };
    // The braces turn each key into an int, since the list in a range for needs a single element
    // type.
    for (int key : {int{K_ENTER}, int{' '}, int{'x'}, K_F(2)}) {
        std::vector<int64_t> rns;
        // The key's code is added to the part number to keep it unique, as the items of earlier
        // rounds stay on file. Those are priced again in each later round with the same result,
        // because the price comes from the cost and not from the old price.
        for (const Item& i : items) rns.push_back(add_item(i.part + std::to_string(key), i.cost, i.c1, i.c2, i.c3));
        // A value that the update has no use for, so a change to the request would show.
        st->GLO.REQUEST = Request::Delete;
        t.key(key);
        run(MASS_UPDATE);
        EXPECT_TRUE(t.shows("Updating all inventory pricing")) << "key " << key;
        EXPECT_EQ(st->GLO.REQUEST, Request::Delete) << "left as it was";
        for (size_t n = 0; n < rns.size(); ++n) {
            const double c = items[n].cost;
            expect_prices(rns[n], priced(c, 50), priced(c, 40), priced(c, 30));
            const InvntoryRec r = stored(rns[n]);
            EXPECT_EQ(r.COST, c) << "nothing else changes";
            EXPECT_EQ(r.ON_HAND, 7);
            EXPECT_EQ(r.COMMENTS, "memo stays");
        }
    }
    // Written as plain figures, so that an error in priced itself cannot hide. Records 1 and 3 are
    // EIGHT and FREE of the first round.
    expect_prices(1, 12, 11.2, 10.4);   // the first item, with the figures as people write them
    expect_prices(3, 0, 0, 0);
}

// The margins 25, 0 and 100 on file make 8 into 10, 8 and 16. The line setting C1MARGIN to 50
// plants an old value in memory; pricing from it would give 12 for class 1.
TEST_F(MassUpdate, TheMarginsAreThoseOnFileNotAStaleCopy) {
    const int64_t a = add_item("A", 8, 0, 0, 0);
    {   // another station changes the margins after this one read the company record
        testing::TestStation other(dir.path());
        ASSERT_TRUE(other->COMPANY.open(Access::Shared));
        set_margins(*other, 25, 0, 100);
    }
    st->COM.C1MARGIN = 50;
    t.key(K_ENTER);
    run(MASS_UPDATE);
    expect_prices(a, 10, 8, 16);
}

// The first key still has to pass the warning; with no items the update ends by itself and adds no
// record.
TEST_F(MassUpdate, AnEmptyFileShowsTheProgressWindowAndReturns) {
    t.key(K_ENTER);
    run(MASS_UPDATE);
    EXPECT_TRUE(t.shows("Updating all inventory pricing"));
    EXPECT_EQ(st->INVNTORY.records(), 0);
}

TEST_F(MassUpdate, AnItemAnotherStationHoldsKeepsItsPricesAndTheUserIsTold) {
    const int64_t a = add_item("A", 8, 0, 0, 0);
    const int64_t b = add_item("B", 8, 1, 1, 1);
    const int64_t c = add_item("C", 8, 0, 0, 0);
    testing::TestStation other(dir.path());
    ASSERT_TRUE(other->INVNTORY.open(Access::Shared));
    // Hold comes before the read, so that the read takes the record and keeps it from the update.
    other->INVNTORY.hold(0.5);   // a station still saving this item
    ASSERT_TRUE(other->INVNTORY.get_recno(b));
    // The first Enter passes the warning, the second answers the message about the held item. The
    // update then goes on, so C after the held B still gets its new prices.
    t.key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Error: RECORD IS ALREADY HELD Changing INVNTORY")) << t.screen_text(); })
        .key(K_ENTER);
    run(MASS_UPDATE);
    expect_prices(a, 12, 11.2, 10.4);
    expect_prices(b, 1, 1, 1);
    expect_prices(c, 12, 11.2, 10.4);
}

// The keyed-layer pass behind the update: every record once, across batch
// boundaries and gaps in the record numbers, each rewritten whole.
TEST_F(MassUpdate, ThePassRewritesEveryRecordOnceWhateverTheBatchSize) {
    // The cost, 0 to 6, serves as a mark for each record. Deleting record 3 removes cost 2 and
    // leaves six records, numbered 1, 2, 4, 5, 6 and 7.
    for (int i = 0; i < 7; ++i) add_item("P" + std::to_string(i), i, 0, 0, 0);
    ASSERT_TRUE(st->INVNTORY.get_recno(3));
    ASSERT_TRUE(st->INVNTORY.del());   // a gap
    // The sizes cover one record at a time, batches that divide six evenly, one batch of exactly
    // six and one larger than the file.
    for (int batch : {1, 2, 3, 6, 100}) {
        std::vector<int64_t> seen;
        KeyedFile::PassCount n;
        // The list names the fields to be written. The function gets the record in memory and may
        // change more of it, but ON_HAND is not listed and stays 7 on file.
        ASSERT_TRUE(st->INVNTORY.rewrite_each(
            {INVNTORY_FIELDS::CLASS1, INVNTORY_FIELDS::CLASS2},
            [&](void* rec) {
                auto& r = *static_cast<InvntoryRec*>(rec);
                seen.push_back(static_cast<int64_t>(r.COST));
                r.CLASS1 += 1;
                r.CLASS2 = r.CLASS1 * 2;
                r.ON_HAND = 99;   // not among the fields: not written
            },
            &n, batch))
            << st->error();
        EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 3, 4, 5, 6})) << "record-number order, batch " << batch;
        EXPECT_EQ(n.rewritten, 6);
        EXPECT_EQ(n.held, 0);
    }
    for (int64_t rn : {1, 2, 4, 5, 6, 7}) {
        // CLASS1 grows by 1 in each of the five passes. A record visited twice or missed in a pass
        // would not end at 5, nor CLASS2 at 10.
        const InvntoryRec r = stored(rn);
        EXPECT_EQ(r.CLASS1, 5) << "five passes, each record once";
        EXPECT_EQ(r.CLASS2, 10);
        EXPECT_EQ(r.ON_HAND, 7);
    }
    // The file reads on normally afterwards, by key too.
    st->INVNTORY.clear();
    // After clearing the record, the key field alone is filled in for the lookup; the cost of 6
    // confirms that the right record came back.
    st->INV.PARTNUM = "P6";
    ASSERT_TRUE(st->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
    EXPECT_EQ(st->INV.COST, 6);
}

TEST_F(MassUpdate, TheUtilitiesMenuRunsItAndF1ShowsItsHelp) {
    const int64_t a = add_item("A", 8, 0, 0, 0);
    // Request{7} is a marker: it must still be there when the update has returned to the menu.
    st->GLO.REQUEST = Request{7};
    // Esc closes just the help and leaves the warning waiting, so the prices are still 0 at that
    // point. The Enter after it starts the update, and the last Esc leaves the menu.
    t.keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER})
        .then([&] { EXPECT_TRUE(t.shows("THIS PROCEDURE IS NOT REVERSABLE !")); })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Mass update of inventory prices")) << t.screen_text(); })
        .key(K_ESC)
        .then([&] { expect_prices(a, 0, 0, 0); })   // help is no go-ahead
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("Mass Update Client Tax Rate")) << "back on the menu";
            EXPECT_EQ(st->GLO.REQUEST, Request{7});
        })
        .key(K_ESC);
    run(MENU_UTILS);
    expect_prices(a, 12, 11.2, 10.4);
}

// A station killed (SIGKILL) in the middle of the update, after its first
// batch: the next start tells how far it got, running it again completes
// it, and the start after that tells nothing.
TEST_F(MassUpdate, AnUpdateCutShortIsToldAtTheNextStartAndRunningItAgainCompletesIt) {
    std::vector<int64_t> rns;
    for (int i = 1; i <= 5; ++i) rns.push_back(add_item("P" + std::to_string(i), 10.0 * i, 0, 0, 0));
    // SIGKILL cannot be caught, so the child gets no chance to clean up or to finish its record of
    // progress. It opens a station of its own on the same directory, and the returned wait status
    // tells how it ended.
    const int status = testing::in_child_process([&] {
        testing::TestStation c(dir.path());
        // Batches of 2, with a call that receives the number of items done. The child dies at the
        // first call that reports 2 or more.
        reprice_all_items(*c, 2, [](int64_t done) {
            if (done >= 2) raise(SIGKILL);
        });
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to die after its first batch";
    for (size_t n = 0; n < rns.size(); ++n) {
        const double c = 10.0 * static_cast<double>(n + 1);
        // The first batch was on file before the child died: P1 with a cost of 10 has 15, 14 and
        // 13, P2 with 20 has 30, 28 and 26. The other three still have 0.
        if (n < 2) expect_prices(rns[n], priced(c, 50), priced(c, 40), priced(c, 30));
        else expect_prices(rns[n], 0, 0, 0);
    }

    at_next_start([](testing::TestStation& next) {
        EXPECT_TRUE(next.term->shows("Press ENTER to continue"));
        EXPECT_TRUE(next.term->shows("The last price update did not finish: 2 of 5 items were updated."))
            << next.term->screen_text();
        EXPECT_TRUE(next.term->shows("Run Mass Update Inventory Prices again to complete it."));
    });

    t.key(K_ENTER);
    run(MASS_UPDATE);
    // The second run prices the first two items again as well. Since it starts from the cost, P1
    // stays at 15 and is not raised a second time.
    for (size_t n = 0; n < rns.size(); ++n) {
        const double c = 10.0 * static_cast<double>(n + 1);
        expect_prices(rns[n], priced(c, 50), priced(c, 40), priced(c, 30));
    }
    at_next_start([](testing::TestStation& next) {
        // Shows that the start screen was reached, so the missing message below means there was
        // nothing to tell.
        EXPECT_TRUE(next.term->shows("Press ENTER to continue"));
        EXPECT_FALSE(next.term->shows("did not finish")) << next.term->screen_text();
    });
}

}  // namespace
}  // namespace orb
