// The browse-list protocol, on a small client list of 5 rows with an 8-wide
// locator and number reservation: paging, the locator, Ins/Enter/Del,
// choosing mode, limits, and two stations adding at once. A list is left
// with two Escs: the first goes to the find field, the second leaves.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "support/child_station.hpp"
#include "support/forms.hpp"
#include "runtime/storage/sqlite.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;

// Shared ground for the list tests. A test first scripts its keys and checks, and then runs the
// list, which uses them up. A then() block sees the screen as the keys before it left it, so
// anything scripted after the run would come too late for it.
struct List : DeskTest {

    // Clients named by the texts, numbered 1, 2, ... in that order.
    void clients(const Names& names) {
        int32_t no = 0;
        for (const std::string& n : names) put_client(*a, ++no, n);
    }
    // Twelve clients "C01" .. "C12".
    void twelve() {
        Names n;
        // The zero padding makes name order the same as number order; without it "C10" would sort
        // before "C2".
        for (int i = 1; i <= 12; ++i) n.push_back((i < 10 ? "C0" : "C") + std::to_string(i));
        clients(n);
    }
    // Runs the list with the request set as its caller would set it. The checks in the tests show
    // the values in use: 0 is Request::Done, 3 is Delete and 4 is Choose.
    void list(int request = 0) {
        a->GLO.REQUEST = static_cast<Request>(request);
        drive(a, TEST_CLI_LIST);
    }
    Names shown() const { return shown_names(t); }
    int hl() const { return shown_highlight(t); }
    std::string locator() const { return trimmed(t.text(2, 17, 8)); }
    // The cursor waits on the find field, after the locator's text.
    bool on_find_field() const {
        // The locator's text starts at column 17, so after "gx" the cursor has to be at 17 + 2 =
        // 19.
        const CursorPos c = t.cursor();
        return c.row == 2 && c.col == 17 + static_cast<int>(locator().size());
    }
    // The list has the focus: it shows no cursor.
    bool on_list() const { return t.cursor().row == 0; }
};

// The names twelve() creates, from one number to another with both ends included, for comparing
// with a page.
Names range(int from, int to) {
    Names n;
    for (int i = from; i <= to; ++i) n.push_back((i < 10 ? "C0" : "C") + std::to_string(i));
    return n;
}

TEST_F(List, FewerRecordsThanRowsShowThemAllAndNeverScroll) {
    // Added out of name order on purpose: the page must follow the key, not the order of adding.
    clients({"BETA", "ALPHA", "GAMMA"});
    t.then([&] {
         EXPECT_EQ(shown(), (Names{"ALPHA", "BETA", "GAMMA"}));
         EXPECT_EQ(hl(), 1);
         EXPECT_TRUE(t.shows("Find Client :"));
     })
        .keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN})
        .then([&] {
            EXPECT_EQ(shown(), (Names{"ALPHA", "BETA", "GAMMA"}));
            // Four Downs were sent, but the third row is reached after two.
            EXPECT_EQ(hl(), 3);   // Down on the last record does nothing
        })
        .keys({K_PGDN, K_PGUP, K_UP, K_UP, K_UP})
        .then([&] {
            EXPECT_EQ(shown(), (Names{"ALPHA", "BETA", "GAMMA"}));
            EXPECT_EQ(hl(), 1);
        })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, DownAndUpScrollOneRecordAtTheEdges) {
    twelve();
    t.keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN})
        .then([&] {
            // The first four Downs move the highlight from row 1 to row 5 and leave the page
            // alone. The next one has no row left to move to, so the page moves by one record.
            EXPECT_EQ(shown(), range(1, 5));
            EXPECT_EQ(hl(), 5);
        })
        .key(K_DOWN)
        .then([&] {
            EXPECT_EQ(shown(), range(2, 6));
            EXPECT_EQ(hl(), 5);
        })
        .keys({K_UP, K_UP, K_UP, K_UP})
        .then([&] { EXPECT_EQ(hl(), 1); })
        .key(K_UP)
        .then([&] {
            // The mirror case: four Ups brought the highlight to the top of C02 to C06, and the
            // fifth scrolls C01 in.
            EXPECT_EQ(shown(), range(1, 5));
            EXPECT_EQ(hl(), 1);
        })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, PagingOverMoreRecordsThanRows) {
    twelve();
    t.key(K_DOWN)
        .key(K_PGDN)
        .then([&] {
            // A page is five records, so C01 to C05 is followed by C06 to C10.
            EXPECT_EQ(shown(), range(6, 10));
            EXPECT_EQ(hl(), 2);   // the highlighted row stays
        })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(shown(), range(8, 12)); })   // stops at the end
        .key(K_PGDN)
        .then([&] {
            // The page before this key was already the last one. With nothing left to scroll, PgDn
            // moves the highlight down to the last record.
            EXPECT_EQ(shown(), range(8, 12));
            EXPECT_EQ(hl(), 5);
        })
        .key(K_PGUP)
        .then([&] { EXPECT_EQ(shown(), range(3, 7)); })
        .key(K_PGUP)
        .then([&] { EXPECT_EQ(shown(), range(1, 5)); })
        .key(K_CTRL_PGDN)
        .then([&] {
            // Going back by fives from C08 gives C03, and the next step stops at C01 instead of
            // going past the start. Ctrl-PgDn then jumps to the last full page with its last row
            // highlighted.
            EXPECT_EQ(shown(), range(8, 12));
            EXPECT_EQ(hl(), 5);
        })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(shown(), range(8, 12)); })   // the last record of the file
        .key(K_CTRL_PGUP)
        .then([&] {
            EXPECT_EQ(shown(), range(1, 5));
            EXPECT_EQ(hl(), 1);
        })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, TheLocatorGoesToTheFirstRecordNotBelowIt) {
    clients({"ADAMS", "BAKER", "BARNES", "CARTER", "DAVIS", "EVANS", "FOX", "GREEN"});
    t.type("ba")
        .then([&] {
            // The locator keeps the letters as typed, while the search ignores case: "ba" finds
            // BAKER.
            EXPECT_EQ(locator(), "ba");
            EXPECT_EQ(shown(), (Names{"BAKER", "BARNES", "CARTER", "DAVIS", "EVANS"}));
            EXPECT_EQ(hl(), 1);
        })
        .type("r")
        .then([&] { EXPECT_EQ(shown().front(), "BARNES"); })
        .key(K_BACKSPACE)
        .then([&] {
            // Backspace searches again with the shorter text, so the list goes back from BARNES to
            // BAKER.
            EXPECT_EQ(locator(), "ba");
            EXPECT_EQ(shown().front(), "BAKER");
        })
        .keys({K_BACKSPACE, K_BACKSPACE})
        .type("ZZ")   // past every name: the last record
        .then([&] {
            // When the locator runs past the end, the last record stands alone at the top. The
            // page is not filled up with the records before it.
            EXPECT_EQ(shown(), (Names{"GREEN"}));
            EXPECT_EQ(hl(), 1);
        })
        .key(K_UP)   // any other key clears the locator (and still does its work)
        .then([&] {
            EXPECT_EQ(locator(), "");
            // Up does its ordinary work from that one-row page: the record before GREEN scrolls in
            // above it.
            EXPECT_EQ(shown(), (Names{"FOX", "GREEN"}));
        })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, AFullFindFieldIgnoresFurtherKeys) {
    clients({"ABCDEFGH", "ABCDEFGHZZ", "ABCDEFGI"});
    t.type("abcdefghzz")
        .then([&] {
            // The field holds eight characters, so the two z's are dropped without a beep. Had
            // they counted, the search would have gone on to the second client.
            EXPECT_EQ(locator(), "abcdefgh");
            EXPECT_EQ(shown().front(), "ABCDEFGH");   // not "ABCDEFGHZZ"
            EXPECT_EQ(t.beeps(), 0);
        })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, EscGoesToTheFindFieldClearingTheLocatorAndASecondEscLeaves) {
    clients({"ALPHA", "BETA"});
    // Added apart from the others to keep its record number, which is compared once the list has
    // been left.
    const int64_t gamma = put_client(*a, 3, "GAMMA");
    t.type("b")
        .then([&] {
            EXPECT_EQ(locator(), "b");
            EXPECT_TRUE(on_list());
        })
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(locator(), "");
            EXPECT_EQ(shown(), (Names{"BETA", "GAMMA"}));   // the page stays where the locator took it
            EXPECT_EQ(hl(), 1);
            EXPECT_TRUE(on_find_field());
            // The request is still the 3 that list() started with; going to the find field does
            // not touch it.
            EXPECT_EQ(a->GLO.REQUEST, Request::Delete);
        })
        .type("gx")   // typed on the find field: the locator and its search, as on the list
        .then([&] {
            EXPECT_EQ(locator(), "gx");
            // No name starts with "gx" and GAMMA sorts before it, so the search ends on the last
            // record.
            EXPECT_EQ(shown(), (Names{"GAMMA"}));
            EXPECT_TRUE(on_find_field());
        })
        .key(K_BACKSPACE)
        .then([&] {
            EXPECT_EQ(locator(), "g");
            EXPECT_TRUE(on_find_field());
            EXPECT_EQ(t.beeps(), 0);
        })
        .key(K_ESC);
    // Starting with Delete makes the check after the run meaningful: a list that set Done on
    // leaving would show up here.
    list(3);
    EXPECT_EQ(a->GLO.REQUEST, Request::Delete);
    EXPECT_EQ(a->CLIENTS.recno(), gamma);   // left on the highlighted record
    EXPECT_EQ(a->CLI.CLIENT, "GAMMA");
}

TEST_F(List, AListKeyOnTheFindFieldGoesBackToTheListAndActsThere) {
    twelve();
    // One key pressed on the find field, with what must be on the screen once the list has
    // answered it.
    struct Case {
        const char* what;
        int key;
        const char* form;   // the message of the form the key opens (cancelled with Esc), or none
        // Paging moves by five but stops at the ends of the file. From C05, PgUp would start
        // before C01 and so shows C01 to C05; PgDn would run past C12 and so shows C08 to C12.
        Names page;
        int hl;
    };
    // From the page the locator "c05" shows: C05 .. C09, the first row highlighted.
    const std::vector<Case> cases = {
        {"Down", K_DOWN, nullptr, range(5, 9), 2},
        {"Up", K_UP, nullptr, range(4, 8), 1},
        {"PgDn", K_PGDN, nullptr, range(8, 12), 1},
        {"PgUp", K_PGUP, nullptr, range(1, 5), 1},
        {"Ctrl-PgDn", K_CTRL_PGDN, nullptr, range(8, 12), 5},
        {"Ctrl-PgUp", K_CTRL_PGUP, nullptr, range(1, 5), 1},
        {"Enter", K_ENTER, "Record will be Changed", range(5, 9), 1},
        {"Ctrl-Enter", K_CTRL_ENTER, "Record will be Changed", range(5, 9), 1},
        {"Ins", K_INS, "Record will be Added", range(5, 9), 1},
        {"Del", K_DEL, "Press Enter to Delete", range(5, 9), 1},
    };
    for (const Case& c : cases) {
        // The beep count goes on through all the rounds, so each round compares with the count at
        // its own start.
        const int beeps = t.beeps();
        t.type("c05")
            .then([&] { EXPECT_EQ(shown(), range(5, 9)); })
            .key(K_ESC)
            .then([&] { EXPECT_TRUE(on_find_field()) << c.what; })
            .key(c.key);
        // For the keys that open a form, the message proves which form mode came up. Esc then
        // cancels it, so the page must be the one from before.
        if (c.form) {
            t.then([&] {
                 EXPECT_EQ(message_line(t), c.form) << c.what;
                 // A form for adding starts with a blank name; the others show the highlighted
                 // client, C05.
                 EXPECT_EQ(trimmed(t.text(5, 27, 32)), c.key == K_INS ? "" : "C05") << c.what;
             })
                .key(K_ESC);
        }
        t.then([&] {
             EXPECT_EQ(shown(), c.page) << c.what;
             EXPECT_EQ(hl(), c.hl) << c.what;
             EXPECT_TRUE(on_list()) << c.what;
             EXPECT_EQ(t.beeps(), beeps) << c.what;
         })
            .keys({K_ESC, K_ESC});   // the list has the focus again: two to leave
        list(3);
        EXPECT_EQ(a->GLO.REQUEST, Request::Delete) << c.what;
        // Still twelve after each round: the cancelled delete removed nothing, and the number
        // reserved by Ins was given back.
        EXPECT_EQ(a->CLIENTS.records(), 12) << c.what;
    }
}

TEST_F(List, EscOnAnEmptyListAddsNothing) {
    // On an empty list other keys start an add, as the next test shows. Esc must be the exception,
    // or the user could not get out without a form.
    t.key(K_ESC)
        .then([&] {
            EXPECT_TRUE(on_find_field());
            EXPECT_EQ(message_line(t), "");
        })
        .key(K_ESC);
    list();
    EXPECT_EQ(a->CLIENTS.records(), 0);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
}

TEST_F(List, AnyKeyOnAnEmptyListStartsAnAddWithTheReservedNumber) {
    // With no records there is nothing for a locator to find, so the 'x' opens the form and does
    // not become search text.
    t.then([&] { EXPECT_EQ(shown(), Names{}); })
        .key('x')
        .then([&] {
            EXPECT_EQ(message_line(t), "Record will be Added");
            EXPECT_EQ(trimmed(t.text(4, 27, 5)), "1");
            // The number is held by a real record, written before the form is filled in, so the
            // count is already 1.
            EXPECT_EQ(a->CLIENTS.records(), 1);   // the reservation
        })
        .key(K_ENTER).type("FIRST CLIENT").key(K_ENTER).type("2").key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(shown(), (Names{"FIRST CLIENT"}));
            EXPECT_EQ(hl(), 1);
        })
        .keys({K_ESC, K_ESC});
    list();
    // Saving fills in the reserved record. If it added another, there would be 2 here.
    ASSERT_EQ(a->CLIENTS.records(), 1);
    EXPECT_EQ(a->CLI.CLIENT_NO, 1);
    EXPECT_EQ(a->CLI.CLIENT, "FIRST CLIENT");
}

TEST_F(List, ACancelledAddDeletesTheReservationAndTheNumberIsOfferedAgain) {
    clients({"ALPHA", "BETA"});
    t.key(K_INS)
        .then([&] {
            // ALPHA and BETA have numbers 1 and 2, so 3 is the next one. It already counts as a
            // record while the form is open.
            EXPECT_EQ(trimmed(t.text(4, 27, 5)), "3");
            EXPECT_EQ(a->CLIENTS.records(), 3);
        })
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(a->CLIENTS.records(), 2);
            EXPECT_EQ(shown(), (Names{"ALPHA", "BETA"}));
            EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        })
        .key(K_INS)
        .then([&] { EXPECT_EQ(trimmed(t.text(4, 27, 5)), "3"); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC});
    list();
    EXPECT_EQ(a->CLIENTS.records(), 2);
}

TEST_F(List, AReservationThatCannotBeDeletedSaysWhy) {
    clients({"ALPHA"});
    // Only deletes are refused, so the reservation itself still succeeds and the failure comes
    // when the add is cancelled.
    ASSERT_TRUE(refuse_writes(dir.path(), "CLIENTS", "DELETE"));   // as on a broken disk
    t.key(K_INS)
        .key(K_CTRL_ESC)   // the add cancelled: the reservation cannot go
        .then([&] {
            EXPECT_TRUE(t.shows("DISK REFUSED")) << t.screen_text();
            EXPECT_TRUE(t.shows("Deleting from CLIENTS"));
        })
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    list();
    // ALPHA and the reservation that could not be deleted.
    EXPECT_EQ(a->CLIENTS.records(), 2);
}

// Station B's whole session runs inside one of station A's checks, while A's form is open. That
// fixes the order of events without threads: A holds number 2 as a record in the file, so B must
// be offered 3.
TEST_F(List, TwoStationsAddingAtOnceGetDifferentNumbers) {
    clients({"ALPHA"});
    Desk b(dir.path());
    t.key(K_INS)
        .then([&] {
            EXPECT_EQ(trimmed(t.text(4, 27, 5)), "2");
            // Meanwhile station B presses Ins on its own list.
            b.t().key(K_INS)
                .then([&] { EXPECT_EQ(trimmed(b.t().text(4, 27, 5)), "3"); })
                .key(K_ENTER).type("FROM B").key(K_ENTER).type("1").key(K_CTRL_ENTER)
                .keys({K_ESC, K_ESC});
            b->GLO.REQUEST = Request::Done;
            drive(b, TEST_CLI_LIST);
        })
        .key(K_ENTER).type("FROM A").key(K_ENTER).type("1").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(shown(), (Names{"ALPHA", "FROM A", "FROM B"})); })
        .keys({K_ESC, K_ESC});
    list();
    // Reads the file back in name order and pairs each client with its number, to prove that each
    // station saved under the number it was offered.
    std::map<std::string, int32_t> numbers;
    a->CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY);
    while (a->CLIENTS.next()) numbers[a->CLI.CLIENT.str()] = a->CLI.CLIENT_NO;
    EXPECT_EQ(numbers, (std::map<std::string, int32_t>{{"ALPHA", 1}, {"FROM A", 2}, {"FROM B", 3}}));
}

// Here the two stations really do run at the same time, each thread with its own Desk on the same
// directory, so they meet only in the files.
TEST(Reservation, StationsReservingTogetherNeverShareANumber) {
    TempDir dir;
    Desk one(dir.path()), two(dir.path());
    std::vector<int64_t> got1, got2;
    auto reserve = [](Station& st, std::vector<int64_t>& got) {
        for (int i = 0; i < 25; ++i) got.push_back(reserve_number(st.CLIENTS, CLIENTS_KEYS::CLI_NO_KEY));
    };
    // std::thread copies its arguments; std::ref is what lets each thread work on the real station
    // and result vector.
    std::thread th1(reserve, std::ref(*one), std::ref(got1));
    std::thread th2(reserve, std::ref(*two), std::ref(got2));
    // Both joins must come before the vectors are read, or the test would race with its own
    // threads.
    th1.join();
    th2.join();
    std::set<int64_t> all(got1.begin(), got1.end());
    all.insert(got2.begin(), got2.end());
    // A number given twice would make the set smaller than 50. With 50 different values from 1 to
    // 50 there is no gap either.
    EXPECT_EQ(all.size(), 50u);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 50);
    EXPECT_EQ(one->CLIENTS.records(), 50);
}

// A station killed (SIGKILL) with a new client's number reserved, as when
// its form is open: the station still running shows no blank client, and
// the number is offered again.
TEST_F(List, AStationKilledWhileAddingLeavesNoBlankClient) {
    clients({"ADAMS", "BAKER"});
    // The child opens its own Desk on the directory and reports ready only after trying to
    // reserve, with true if it was given number 3.
    testing::ChildStation child([&](const testing::ChildStation::Ready& ready) {
        Desk c(dir.path());
        ready(reserve_number(c->CLIENTS, CLIENTS_KEYS::CLI_NO_KEY) == 3);
    });
    // Waiting for the report comes before the kill, so the reservation is in place when the child
    // dies. The result is asserted after the kill, so that a failure here does not leave the child
    // running.
    const bool reserved = child.ready();
    child.kill();
    ASSERT_TRUE(reserved) << "the child station could not reserve";

    t.then([&] {
         // A blank name sorts before ADAMS, so a reservation left behind would take the first row.
         // That row is therefore read directly as well.
         EXPECT_EQ(trimmed(t.text(kListRow, kListCol, 32)), "ADAMS") << "no blank client on the first row";
         EXPECT_EQ(shown(), (Names{"ADAMS", "BAKER"}));
     }).keys({K_ESC, K_ESC});
    list();
    EXPECT_EQ(a->CLIENTS.records(), 2);
    // Getting 3 again shows that the dead station's record is gone from the file and not merely
    // hidden from the list.
    EXPECT_EQ(reserve_number(a->CLIENTS, CLIENTS_KEYS::CLI_NO_KEY), 3);
}

TEST_F(List, EnterChangesAndTheChangedRecordStaysHighlighted) {
    clients({"ADAMS", "BAKER", "CARTER", "DAVIS", "EVANS", "FOX", "GREEN"});
    t.keys({K_DOWN})
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "Record will be Changed");
            EXPECT_EQ(trimmed(t.text(5, 27, 32)), "BAKER");
        })
        .key(K_ENTER).type("ZIMMER").key(K_CTRL_ENTER)   // renamed: it moves to the end
        .then([&] {
            // ZIMMER sorts last, so the page is filled with the four records before it and the
            // highlight follows the client to row 5.
            EXPECT_EQ(shown(), (Names{"DAVIS", "EVANS", "FOX", "GREEN", "ZIMMER"}));
            EXPECT_EQ(hl(), 5);
        })
        .key(K_UP).key(K_UP).key(K_ENTER).key(K_ENTER).type("CAT").key(K_CTRL_ENTER)
        .then([&] {
            // FOX renamed CAT: it keeps its row, the records before it above
            EXPECT_EQ(shown(), (Names{"ADAMS", "CARTER", "CAT", "DAVIS", "EVANS"}));
            // Two Ups from row 5 lead to FOX in row 3. As CAT it sorts after ADAMS and CARTER,
            // which fill exactly the two rows above it, so the highlight can stay in row 3.
            EXPECT_EQ(hl(), 3);
            EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, CtrlEnterChangesToo) {
    clients({"ADAMS", "BAKER"});
    t.key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(5, 27, 32)), "ADAMS"); })
        .key(K_ESC)
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(List, DelDeletesThroughTheFormAndKeepsTheHighlightedRow) {
    twelve();
    t.keys({K_DOWN, K_DOWN})
        .key(K_DEL)
        .then([&] {
            EXPECT_EQ(message_line(t), "Press Enter to Delete");
            EXPECT_EQ(trimmed(t.text(5, 27, 32)), "C03");
        })
        .key(K_ENTER)
        .then([&] {
            // C04 moves up into the row C03 had, and C06 comes in at the bottom.
            EXPECT_EQ(shown(), (Names{"C01", "C02", "C04", "C05", "C06"}));
            EXPECT_EQ(hl(), 3);
        })
        .key(K_DEL).key(K_ESC)   // cancelled: nothing goes
        .then([&] { EXPECT_EQ(shown(), (Names{"C01", "C02", "C04", "C05", "C06"})); })
        .keys({K_ESC, K_ESC});
    list();
    // Twelve less the one confirmed delete; the cancelled one does not count.
    EXPECT_EQ(a->CLIENTS.records(), 11);
}

TEST_F(List, TheRequestIsPutBackBeforeEveryKey) {
    clients({"ADAMS"});
    t.key(K_ENTER).key(K_CTRL_ENTER)   // the form saves: it returns 0
        .then([&] { EXPECT_EQ(a->GLO.REQUEST, Request::Delete); })
        .key(K_INS).key(K_ESC)          // the form is left: it returns 1
        .then([&] { EXPECT_EQ(a->GLO.REQUEST, Request::Delete); })
        .keys({K_ESC, K_ESC});
    // Delete is neither of the values the forms return, so a request left over from a form would
    // be noticed.
    list(3);
    EXPECT_EQ(a->GLO.REQUEST, Request::Delete);
}

TEST_F(List, ANumericLocatorTakesDigitsAndLooksForTheNumber) {
    for (int32_t no : {3, 9, 12, 40, 120}) put_client(*a, no, "N" + std::to_string(no));
    // A copy of the client list turned to number order, with a locator four digits wide. It is run
    // directly because list() always runs the standard one.
    ListDef by_number = make_client_list();
    by_number.key = CLIENTS_KEYS::CLI_NO_KEY;
    by_number.locator = {.row = 2, .col = 17, .width = 4, .field = CLIENTS_FIELDS::CLIENT_NO, .numeric = true};
    a->GLO.REQUEST = Request::Done;
    t.type("1x")
        .then([&] {
            // The refused x leaves the locator at "1", and the first number not below 1 is 3.
            EXPECT_EQ(t.beeps(), 1);   // not a digit
            EXPECT_EQ(locator(), "1");
            EXPECT_EQ(shown().front(), "N3");
        })
        .type("3")
        .then([&] { EXPECT_EQ(shown(), (Names{"N40", "N120"})); })   // 13 or more
        .key(K_BACKSPACE).type("2")
        .then([&] { EXPECT_EQ(shown().front(), "N12"); })
        .type("00000")
        .then([&] {
            // "12" leaves room for two of the five zeros, giving 1200.
            EXPECT_EQ(locator(), "1200");
            EXPECT_EQ(shown(), (Names{"N120"}));   // past the last number: the last record
        })
        .keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, by_number); });
}

TEST_F(List, AnInsHookAndAnExtraKeyActOnTheList) {
    clients({"ADAMS", "CARTER"});
    ListDef hooked = make_client_list();
    std::string seen;
    // The hook takes the place of both the reserved number and the form: it adds a complete record
    // itself and returns whether that worked.
    hooked.on_insert = [](Station& st, BrowseList&) {
        st.CLIENTS.clear();
        st.CLI.CLIENT_NO = 77;
        st.CLI.CLIENT = "BY HOOK";
        return st.CLIENTS.add();
    };
    hooked.keys = {{K_F(2), [&](Station& st, BrowseList& l) {
                        // The highlighted record has to be read into the buffer before its fields
                        // are used, and the read can fail, so the name is taken only on success.
                        if (l.read_highlighted()) seen = st.CLI.CLIENT.str();
                    }}};
    a->GLO.REQUEST = Request::Done;
    t.key(K_INS)
        .then([&] {
            EXPECT_EQ(shown(), (Names{"ADAMS", "BY HOOK", "CARTER"}));
            // The list finds the hook's record in its sorted place, between the two others, and
            // highlights it.
            EXPECT_EQ(hl(), 2);
        })
        .key(K_F(2))
        .keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, hooked); });
    EXPECT_EQ(seen, "BY HOOK");
}

// ---- choosing

TEST_F(List, ChoosingOpensAtTheRecordInTheBufferAndEnterReturnsIt) {
    clients({"ADAMS", "BAKER", "CARTER", "DAVIS", "EVANS", "FOX", "GREEN"});
    a->CLI.CLIENT = "DAVIS";
    // Reading by name puts DAVIS into the buffer, which is where the list takes its starting place
    // from.
    ASSERT_TRUE(a->CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY));
    t.then([&] {
         // The page begins at the chosen client and shows the four that are left; it is not filled
         // up from before DAVIS.
         EXPECT_EQ(shown(), (Names{"DAVIS", "EVANS", "FOX", "GREEN"}));
         EXPECT_EQ(hl(), 1);
     })
        .key(K_DOWN)
        .key(K_ENTER);
    list(4);
    // In choosing mode the result is told by the request: Done means a record was picked and is in
    // the buffer, while Choose left as it was means none was.
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLI.CLIENT, "EVANS");
}

TEST_F(List, ALocatorTypedAheadOfEnterChoosesTheRecordItFinds) {
    // The keys come faster than the list answers them: the search waits
    // for the last of them, and Enter must not choose before it is made.
    clients({"ADAMS", "BAKER", "CARTER", "DAVIS"});
    // Emptied so that CARTER can be reached only through the locator, not through a record the
    // list happened to open at.
    a->CLIENTS.clear();
    t.type("car").key(K_ENTER);
    list(4);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLI.CLIENT, "CARTER");
}

TEST_F(List, ChoosingThroughAListOpensAtTheNearestValue) {
    clients({"ADAMS", "BAKER", "CARTER", "DAVIS"});
    // Set to a value of the caller's own, to show that choosing puts it back whether or not a
    // record is picked.
    a->GLO.REQUEST = Request::Change;
    a->CLI.CLIENT = "BB";   // typed; no client has it
    // BAKER sorts before "BB", so the first name not below it is CARTER.
    t.then([&] { EXPECT_EQ(shown().front(), "CARTER"); }).key(K_ENTER);
    EXPECT_TRUE(choose_through_list(*a, a->CLIENTS, CLIENTS_KEYS::CLIENT_KEY, TEST_CLI_LIST));
    EXPECT_EQ(a->CLI.CLIENT, "CARTER");
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);

    a->CLI.CLIENT = "baker";   // an exact match, whatever the case
    t.then([&] { EXPECT_EQ(shown().front(), "BAKER"); }).keys({K_ESC, K_ESC});
    // Even with an exact match the list comes up and the user has to pick; leaving with Esc gives
    // false.
    EXPECT_FALSE(choose_through_list(*a, a->CLIENTS, CLIENTS_KEYS::CLIENT_KEY, TEST_CLI_LIST));
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    // No keys are left over, so the list really did open both times.
    EXPECT_EQ(t.keys_left(), 0u);
}

TEST_F(List, InChoosingModeEnterOnTheFindFieldPicksAndCtrlEscLeavesAtOnce) {
    clients({"ADAMS", "BAKER", "CARTER"});
    a->CLIENTS.clear();
    // Esc moves the focus but not the highlight, so Enter on the find field picks BAKER, the row
    // Down had reached.
    t.key(K_DOWN).key(K_ESC).then([&] { EXPECT_TRUE(on_find_field()); }).key(K_ENTER);
    list(4);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLI.CLIENT, "BAKER");

    a->CLIENTS.clear();
    t.type("c").key(K_ESC).then([&] { EXPECT_TRUE(on_find_field()); }).key(K_CTRL_ESC);
    list(4);
    EXPECT_EQ(a->GLO.REQUEST, Request::Choose);   // nothing chosen
}

TEST_F(List, InChoosingModeCtrlEnterOpensTheFormUnlessToldToPick) {
    clients({"ADAMS", "BAKER"});
    // Enter would pick ADAMS here. Ctrl-Enter still opens the form, so a client can be corrected
    // in the middle of choosing.
    t.key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(message_line(t), "Record will be Changed"); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC});
    list(4);
    EXPECT_EQ(a->GLO.REQUEST, Request::Choose);

    ListDef picks = make_client_list();
    // With this setting Ctrl-Enter picks as Enter does, and no form opens.
    picks.ctrl_enter = CtrlEnter::AsEnter;
    a->GLO.REQUEST = Request::Choose;
    a->CLIENTS.clear();
    t.key(K_DOWN).key(K_CTRL_ENTER);
    drive(a, [&](Station& st) { run_list(st, picks); });
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLI.CLIENT, "BAKER");
}

TEST_F(List, AListOnlyForChoosingChangesNothing) {
    clients({"ADAMS", "BAKER"});
    ListDef pick = make_client_list();
    // Without a form there is nothing to add, change or delete with, and -1 as the number key
    // leaves no key to reserve a number by. Ins, Del and Ctrl-Enter must then do nothing.
    pick.form = nullptr;
    pick.number_key = -1;
    a->GLO.REQUEST = Request::Choose;
    a->CLIENTS.clear();
    t.keys({K_INS, K_DEL, K_CTRL_ENTER})
        .then([&] {
            EXPECT_EQ(shown(), (Names{"ADAMS", "BAKER"}));
            EXPECT_EQ(message_line(t), "");   // no form came up
            EXPECT_EQ(a->CLIENTS.records(), 2);
        })
        .keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, pick); });
    EXPECT_EQ(a->GLO.REQUEST, Request::Choose);
}

// ---- lists limited to one value

void PICK_OPEN(Station& st) {
    // Static, so it is built on the first call and shared by later ones. The limit fixes the first
    // part of the key to the value its set function puts into the buffer, and the locator searches
    // the client names within that value.
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::OPEN_KEY,
        .help = "PIKCLI",
        .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double},
        .area = {.row = kListRow, .col = kListCol, .rows = 2, .cols = 40},
        .columns = {column(1, &OrdersRec::CLIENT, Picture::text(32))},
        .locator = {.row = 2, .col = 17, .width = 8, .field = ORDERS_FIELDS::CLIENT},
        .limit = {.parts = 1, .set = [](Station& s) { s.ORD.OPEN = "OPEN"; }},
    };
    run_list(st, list);
}

struct Limited : List {
    Limited() {
        int32_t n = 0;
        // Of the six orders three have exactly "OPEN": BAKER, DAVIS and FOX. The others are there
        // to be left out, with ZED placed to catch a comparison that ignores case.
        for (auto [open, client] : std::vector<std::pair<const char*, const char*>>{
                 {"", "AARON"}, {"OPEN", "BAKER"}, {"", "CARL"}, {"OPEN", "DAVIS"}, {"OPEN", "FOX"}, {"open", "ZED"}}) {
            a->ORDERS.clear();
            a->ORD.ORDER_NUM = ++n;
            a->ORD.OPEN = open;
            a->ORD.CLIENT = client;
            EXPECT_TRUE(a->ORDERS.add());
        }
    }
    // This list has an area of two rows, so the five-row reading of the base does not fit it.
    Names shown2() const { return list_rows(t, kListRow, kListCol, 32, 2); }
};

TEST_F(Limited, PagingAndTheLocatorStayWithinTheValue) {
    a->GLO.REQUEST = Request::Choose;
    a->ORDERS.clear();
    // AARON sorts before BAKER but is not open. With two rows for three orders, each move soon
    // runs into an edge of the limit, and "zz" must end on FOX, the last open order, not on ZED.
    t.then([&] { EXPECT_EQ(shown2(), (Names{"BAKER", "DAVIS"})); })
        .keys({K_DOWN, K_DOWN})
        .then([&] { EXPECT_EQ(shown2(), (Names{"DAVIS", "FOX"})); })
        .key(K_DOWN)   // "open" in small letters is another value
        .then([&] { EXPECT_EQ(shown2(), (Names{"DAVIS", "FOX"})); })
        .key(K_CTRL_PGUP)
        .then([&] { EXPECT_EQ(shown2(), (Names{"BAKER", "DAVIS"})); })
        .key(K_UP)
        .then([&] { EXPECT_EQ(shown2(), (Names{"BAKER", "DAVIS"})); })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(shown2(), (Names{"DAVIS", "FOX"})); })
        .key(K_CTRL_PGDN)
        .then([&] { EXPECT_EQ(shown2(), (Names{"DAVIS", "FOX"})); })
        .type("zz")
        .then([&] { EXPECT_EQ(shown2(), (Names{"FOX"})); })
        .keys({K_ESC, K_ESC});
    drive(a, PICK_OPEN);
}

TEST_F(Limited, ChoosingStartsAtTheNearestOpenOrder) {
    a->ORDERS.clear();
    // Both parts of the key are needed for the search. Within "OPEN" the first client not below
    // "C" is DAVIS; CARL would be nearer, but his order is not open.
    a->ORD.OPEN = "OPEN";
    a->ORD.CLIENT = "C";
    t.then([&] { EXPECT_EQ(shown2(), (Names{"DAVIS", "FOX"})); }).key(K_ENTER);
    EXPECT_TRUE(choose_through_list(*a, a->ORDERS, ORDERS_KEYS::OPEN_KEY, PICK_OPEN));
    EXPECT_EQ(a->ORD.CLIENT, "DAVIS");
}

}  // namespace
}  // namespace orb
