// The update-form protocol, on a small client form: requests, message line,
// entry point, final stop, checks, Ctrl-Enter, and saving with the re-read
// and compare, with two stations on one data directory.
#include <gtest/gtest.h>

#include <memory>

#include "support/forms.hpp"
#include "runtime/storage/sqlite.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// Fixture for tests that script the operator first and run the form second: keys and "then" steps
// are queued on the terminal t, and form() then drives the form through them until it returns.
// GLO.REQUEST carries the answer back: Done once the work is finished, otherwise still a request,
// which is how the tests tell a cancelled form from a saved one.
struct Form : DeskTest {

    // Runs the test form on station A with REQUEST, the buffer at record RN (0: cleared).
    void form(Request request, int64_t rn = 0) {
        // ASSERT_TRUE returns from this helper alone, so when the record can't be read the form is
        // not run, but the test that called it goes on to its own expectations.
        if (rn) ASSERT_TRUE(a->CLIENTS.get_recno(rn));
        else a->CLIENTS.clear();
        a->GLO.REQUEST = request;
        drive(a, TEST_CLI_FORM);
    }
    int cursor_row() const { return t.cursor().row; }
};

// Walks the form from top to bottom: number on row 4, name on row 5, price class on row 6, memo on
// row 8. Enter on the second memo line moves on to the save, so no Ctrl-Enter is needed.
TEST_F(Form, AddTypesEveryFieldAndSavesAfterTheLastOne) {
    t.then([&] {
         EXPECT_EQ(message_line(t), "Record will be Added");
         EXPECT_EQ(t.text(2, 26, 30), center("Record will be Added", 30));
         EXPECT_EQ(t.text(4, 10, 6), "NUMBER");
         EXPECT_EQ(cursor_row(), 4);   // the entry point passes to field 2
     })
        .type("7").key(K_ENTER)
        .type("ACME").key(K_ENTER)
        .type("2").key(K_ENTER)
        .type("first").key(K_ENTER).type("second").key(K_ENTER);   // two memo lines; the save point follows
    form(Request::Add);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    ASSERT_EQ(a->CLIENTS.records(), 1);
    ClientsRec r = stored_client(*a, a->CLIENTS.recno());
    EXPECT_EQ(r.CLIENT_NO, 7);
    EXPECT_EQ(r.CLIENT, "ACME");
    EXPECT_EQ(r.PRICECLASS, 2);
    // Memo lines are 20 characters wide and stored as one run of text: "first" takes 5, 15 blanks
    // fill its line, and "second" starts at offset 20 with nothing added after it.
    EXPECT_EQ(r.COMMENTS.view(), std::string("first") + std::string(15, ' ') + "second");
    EXPECT_EQ(a->CLI.CLIENT, "ACME");   // the written record stays in the buffer
}

// The first Enter accepts the number as it stands, and the typed name replaces the old one whole.
// The second client is there so that the count of 2 shows a rewrite in place, not an add or a
// loss.
TEST_F(Form, ChangeRewritesTheRecordInPlace) {
    int64_t rn = put_client(*a, 3, "OLD NAME");
    put_client(*a, 4, "OTHER");
    t.then([&] { EXPECT_EQ(message_line(t), "Record will be Changed"); })
        .key(K_ENTER).type("NEW NAME").key(K_CTRL_ENTER);
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLIENTS.records(), 2);
    EXPECT_EQ(stored_client(*a, rn).CLIENT, "NEW NAME");
    EXPECT_EQ(stored_client(*a, rn).CLIENT_NO, 3);
}

// A delete offers no field to edit, so the cursor is hidden and the form waits at once for
// confirmation. The three keys x, Down and Tab are each refused with one beep, which gives the
// count of 3.
TEST_F(Form, DeleteGoesStraightToTheFinalStopForConfirmation) {
    int64_t rn = put_client(*a, 3, "GOING");
    t.then([&] {
         EXPECT_EQ(message_line(t), "Press Enter to Delete");
         EXPECT_FALSE(t.cursor().visible());
     })
        .keys({'x', K_DOWN, K_TAB})
        .then([&] {
            EXPECT_EQ(t.beeps(), 3);   // only Enter or Ctrl-Enter pass the final stop
            EXPECT_EQ(a->CLIENTS.records(), 1);
        })
        .key(K_ENTER);
    form(Request::Delete, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLIENTS.records(), 0);
}

TEST_F(Form, EscOnADeleteCancelsIt) {
    int64_t rn = put_client(*a, 3, "STAYING");
    t.key(K_ESC);
    form(Request::Delete, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Delete);
    EXPECT_EQ(a->CLIENTS.records(), 1);
}

// After the name is completed the cursor is on the price class. The first Esc goes back to the
// name, the second to the number, and the third steps off the first field onto the entry point,
// which cancels the form.
TEST_F(Form, EscBackToTheEntryPointCancelsAndPutsTheRecordBack) {
    int64_t rn = put_client(*a, 3, "KEPT");
    t.key(K_ENTER).type("TYPED OVER").key(K_ENTER)
        .then([&] { EXPECT_EQ(a->CLI.CLIENT, "TYPED OVER"); })
        .keys({K_ESC, K_ESC, K_ESC});
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    EXPECT_EQ(stored_client(*a, rn).CLIENT, "KEPT");
    // The step above saw "TYPED OVER" in this same buffer, so finding "KEPT" here proves that
    // cancelling restores the buffer and does more than skip the write.
    EXPECT_EQ(a->CLI.CLIENT, "KEPT");
}

TEST_F(Form, CtrlEscLeavesFromAnyFieldWithoutWriting) {
    t.type("9").key(K_ENTER).type("HALF DONE").key(K_CTRL_ESC);
    form(Request::Add);
    EXPECT_EQ(a->GLO.REQUEST, Request::Add);
    EXPECT_EQ(a->CLIENTS.records(), 0);
}

// Unlike Esc, the keys that move backwards stop at the first field: they must not reach the entry
// point, where the form would be cancelled by accident.
TEST_F(Form, UpOnTheFirstFieldDoesNotLeave) {
    t.key(K_UP).key(K_SHIFT_TAB)
        .then([&] {
            EXPECT_EQ(cursor_row(), 4);
            EXPECT_TRUE(t.shows("TEST CLIENT"));
        })
        .key(K_CTRL_ESC);
    form(Request::Add);
    EXPECT_EQ(a->GLO.REQUEST, Request::Add);
}

// Ctrl-Enter completes the name and then passes through the remaining fields as if each had been
// entered. The price class 0 is out of range, so the cursor lands there with one beep and nothing
// is saved; once 2 is typed, the same key goes through to the save.
TEST_F(Form, CtrlEnterRunsTheChecksOfTheFieldsLeftAndStopsOnARefusedOne) {
    t.type("3").key(K_ENTER).type("BOB").key(K_CTRL_ENTER)   // the price class is still 0
        .then([&] {
            EXPECT_EQ(cursor_row(), 6);
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(a->CLIENTS.records(), 0);
        })
        .type("2").key(K_CTRL_ENTER);
    form(Request::Add);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    ASSERT_EQ(a->CLIENTS.records(), 1);
    EXPECT_EQ(stored_client(*a, a->CLIENTS.recno()).PRICECLASS, 2);
}

TEST_F(Form, ARangeCheckBeepsAndKeepsTheCursorOnItsField) {
    struct Case {
        const char* typed;
        bool passes;
    };
    // The accepted range is 1 to 3, tried at both edges and just outside them. A value that passes
    // moves the cursor to the memo on row 8; a refused one leaves it on row 6.
    for (Case c : {Case{"0", false}, Case{"1", true}, Case{"3", true}, Case{"4", false}, Case{"9", false}}) {
        // Each case gets its own directory and station, so beeps and records count from zero. The
        // directory is declared first because locals are destroyed in reverse order: the station
        // must be gone before its files are.
        TempDir d;
        Desk s(d.path());
        s->CLIENTS.clear();
        s->GLO.REQUEST = Request::Add;
        s.t().type("1").key(K_ENTER).type("X").key(K_ENTER).type(c.typed).key(K_ENTER)
            .then([&] {
                EXPECT_EQ(s.t().cursor().row, c.passes ? 8 : 6) << c.typed;
                EXPECT_EQ(s.t().beeps(), c.passes ? 0 : 1) << c.typed;
            })
            .key(K_CTRL_ESC);
        drive(s, TEST_CLI_FORM);
        EXPECT_EQ(s->CLIENTS.records(), 0) << c.typed;
    }
}

// The check looks for the number in other records and leaves out the one being changed: 1 belongs
// to FIRST and is refused, 2 is the record's own and passes, 5 is free and is saved. Passing the
// check also puts the request's text back on the message line.
TEST_F(Form, AUniqueFieldRefusesAValueAnotherRecordHas) {
    put_client(*a, 1, "FIRST");
    int64_t rn = put_client(*a, 2, "SECOND");
    t.type("1").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CREATES DUPLICATE ENTRY");
            EXPECT_EQ(cursor_row(), 4);
            EXPECT_EQ(t.beeps(), 1);
        })
        .key(K_BACKSPACE)   // the message stays while the field is being corrected
        .then([&] { EXPECT_EQ(message_line(t), "CREATES DUPLICATE ENTRY"); })
        .type("2").key(K_ENTER)   // its own number is no duplicate
        .then([&] {
            EXPECT_EQ(message_line(t), "Record will be Changed");
            EXPECT_EQ(cursor_row(), 5);
        })
        .key(K_UP).type("5").key(K_CTRL_ENTER);
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(stored_client(*a, rn).CLIENT_NO, 5);
}

TEST_F(Form, ADuplicateKeyWhenSavingGoesToTheMessageLineAndReleasesTheHold) {
    // Built without the check for duplicates, so the clash first shows up when the record is
    // written, and with a different text: KEY here, ENTRY from the field check. It is static so
    // that the captureless lambda given to drive can use it.
    static const FormDef unchecked = make_client_form(false);
    put_client(*a, 1, "FIRST");
    int64_t rn = put_client(*a, 2, "SECOND");
    Desk b(dir.path());
    ASSERT_TRUE(a->CLIENTS.get_recno(rn));
    a->GLO.REQUEST = Request::Change;
    t.type("1").key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CREATES DUPLICATE KEY");
            EXPECT_EQ(cursor_row(), 4);
            EXPECT_EQ(stored_client(*a, rn).CLIENT_NO, 2);
            b->CLIENTS.hold(0);   // the saver let go of the record
            // This read takes the hold for B, and it would fail if A still had the record after
            // its failed write.
            EXPECT_TRUE(b->CLIENTS.get_recno(rn)) << b->error();
            b->CLIENTS.release();
        })
        .key(K_CTRL_ESC);
    drive(a, [](Station& st) { run_form(st, unchecked); });
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
}

// The record already exists, with a number and no name. Nothing is read between put_client and the
// form, so the form works on the record that put_client left in the buffer. On opening it turns
// the request into Add, yet saving rewrites that record, so the count stays 1.
TEST_F(Form, AReservedRecordIsChangedButPresentedAsAnAdd) {
    int64_t rn = put_client(*a, 12, "");
    a->GLO.REQUEST = Request::AddReserved;
    t.then([&] {
         EXPECT_EQ(message_line(t), "Record will be Added");
         EXPECT_EQ(a->GLO.REQUEST, Request::Add);
         EXPECT_EQ(trimmed(t.text(4, 27, 5)), "12");
     })
        .key(K_ENTER).type("RESERVED").key(K_CTRL_ENTER);
    drive(a, TEST_CLI_FORM);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLIENTS.records(), 1);
    EXPECT_EQ(stored_client(*a, rn).CLIENT, "RESERVED");
}

TEST_F(Form, AReservedRecordLeftReturnsRequestOne) {
    put_client(*a, 12, "");
    a->GLO.REQUEST = Request::AddReserved;
    t.key(K_ESC);
    drive(a, TEST_CLI_FORM);
    // The request was already turned into Add when the form opened, so leaving gives the caller
    // Add and not AddReserved.
    EXPECT_EQ(a->GLO.REQUEST, Request::Add);
}

// ---- two stations

struct TwoStations : Form {
    // Both members rely on the base fixture being built first: B opens the directory that A
    // already uses, and the record is written through A.
    Desk b{dir.path()};
    int64_t rn = put_client(*a, 3, "ACME", 0, "memo");

    // Station B rewrites the record.
    void b_changes(const std::function<void(ClientsRec&)>& edit) {
        ASSERT_TRUE(b->CLIENTS.get_recno(rn));
        edit(b->CLI);
        ASSERT_TRUE(b->CLIENTS.put()) << b->error();
    }
};

// Before writing, the form reads the record again and compares it with what it read at the start.
// A difference drops what was typed, shows the stored values and returns to the first field. Those
// values become the new basis for comparison, which is why the second attempt goes through.
TEST_F(TwoStations, AChangeSavedAfterTheOtherStationChangedTheRecordShowsItsValuesAndWritesNothing) {
    t.key(K_ENTER).type("ACME WEST").key(K_ENTER)
        .then([&] { b_changes([](ClientsRec& r) { r.CLIENT = "ACME EAST"; }); })
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CHANGED BY ANOTHER STATION");
            EXPECT_EQ(trimmed(t.text(5, 27, 32)), "ACME EAST");   // the stored values, shown
            EXPECT_EQ(cursor_row(), 4);
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(stored_client(*b, rn).CLIENT, "ACME EAST");
            EXPECT_EQ(a->CLI.CLIENT, "ACME EAST");
        })
        .key(K_ENTER).type("ACME WEST").key(K_CTRL_ENTER);   // saving again succeeds
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(stored_client(*b, rn).CLIENT, "ACME WEST");
}

// Just before the write, the record is held and found as the form read it;
// a hook that says no writes nothing and lets the record go. A record
// changed elsewhere meanwhile never reaches it.
TEST_F(TwoStations, BeforeWriteRunsOnTheHeldRecordAndMayStopTheWrite) {
    // One row for each outcome. The calls column shows the order inside the save: the comparison
    // comes before the hook, so a record changed elsewhere gives 0 calls. "delete allowed" has to
    // stay last, since the cases before it need the record on file.
    struct Case {
        const char* what;
        Request request;
        bool changed_elsewhere;
        bool allow;
        int calls;
        const char* stored;   // the name on file afterwards; "" gone
    };
    const Case cases[] = {
        {"change allowed", Request::Change, false, true, 1, "ACME WEST"},
        {"change stopped", Request::Change, false, false, 1, "ACME"},
        {"delete stopped", Request::Delete, false, false, 1, "ACME"},
        {"changed elsewhere", Request::Change, true, true, 0, "ACME EAST"},
        {"delete allowed", Request::Delete, false, true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        FormDef def = make_client_form(true);
        def.before_write = [&](Station& st, FormCtx& f) {
            ++calls;
            EXPECT_EQ(st.CLIENTS.held_recno(), rn) << "held while the hook runs";
            EXPECT_EQ(f.action, c.request);
            if (!c.allow) f.message("NOT NOW");
            return c.allow;
        };
        // Puts the name back to ACME, because an earlier case may have left another one. This has
        // to come before A reads the record, or A would start from an outdated copy in every case.
        b_changes([](ClientsRec& r) { r.CLIENT = "ACME"; });
        ASSERT_TRUE(a->CLIENTS.get_recno(rn));
        // Done after A's read, so the form opens on a copy that no longer matches the file.
        if (c.changed_elsewhere) b_changes([](ClientsRec& r) { r.CLIENT = "ACME EAST"; });
        if (c.request == Request::Change) t.key(K_ENTER).type("ACME WEST").key(K_CTRL_ENTER);
        else t.key(K_ENTER);
        if (!c.allow) {
            t.then([&] {
                EXPECT_EQ(message_line(t), "NOT NOW");
                // let go: the other station takes it at once
                b->CLIENTS.hold(0);
                EXPECT_TRUE(b->CLIENTS.get_recno(rn)) << b->error();
                b->CLIENTS.release();
            });
        }
        // A stopped or refused save leaves the form open, so the script needs one more key to end
        // it. After a successful save the form has returned and the extra key would be left over.
        if (!c.allow || c.changed_elsewhere) t.key(K_CTRL_ESC);   // still on the form
        a->GLO.REQUEST = c.request;
        drive(a, [&](Station& st) { run_form(st, def); });
        EXPECT_EQ(calls, c.calls);
        if (*c.stored) {
            ASSERT_TRUE(b->CLIENTS.get_recno(rn));
            EXPECT_EQ(b->CLI.CLIENT, c.stored);
        } else {
            EXPECT_EQ(b->CLIENTS.records(), 0);
        }
    }
}

// B touches nothing but the memo, so the comparison has to cover memo text as well as the plain
// fields. A's typed name is dropped with the rest and the file keeps ACME.
TEST_F(TwoStations, AChangedMemoAloneCountsAsAChange) {
    t.key(K_ENTER).type("ACME WEST")
        .then([&] { b_changes([](ClientsRec& r) { r.COMMENTS = "other memo"; }); })
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CHANGED BY ANOTHER STATION");
            EXPECT_EQ(trimmed(t.text(8, 6, 20)), "other memo");
        })
        .key(K_CTRL_ESC);
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    EXPECT_EQ(stored_client(*b, rn).CLIENT, "ACME");
}

// The refusal also reads the record again, so the second Enter confirms the deletion of the record
// as it now stands, under its new name.
TEST_F(TwoStations, ADeleteOfARecordChangedElsewhereIsRefusedToo) {
    t.then([&] { b_changes([](ClientsRec& r) { r.CLIENT = "RENAMED"; }); })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "CHANGED BY ANOTHER STATION");
            EXPECT_EQ(b->CLIENTS.records(), 1);
            EXPECT_FALSE(t.cursor().visible());   // back at the final stop, not in a field
        })
        .key(K_ENTER);
    form(Request::Delete, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(b->CLIENTS.records(), 0);
}

TEST_F(TwoStations, AChangeOfARecordDeletedElsewhereAddsItAgain) {
    t.key(K_ENTER).type("ACME AGAIN")
        .then([&] {
            ASSERT_TRUE(b->CLIENTS.get_recno(rn));
            ASSERT_TRUE(b->CLIENTS.del());
        })
        .key(K_CTRL_ENTER);
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    ASSERT_EQ(b->CLIENTS.records(), 1);
    // The record is looked up by A's current record number and not by rn, because adding it again
    // may give it another number.
    ClientsRec r = stored_client(*b, a->CLIENTS.recno());
    EXPECT_EQ(r.CLIENT, "ACME AGAIN");
    EXPECT_EQ(r.CLIENT_NO, 3);
}

// The wanted result already exists, so the form reports Done without an error. The second client
// guards against the delete hitting some other record instead.
TEST_F(TwoStations, ADeleteOfARecordDeletedElsewhereIsDoneWithoutWriting) {
    int64_t other = put_client(*b, 4, "OTHER");
    t.then([&] {
         ASSERT_TRUE(b->CLIENTS.get_recno(rn));
         ASSERT_TRUE(b->CLIENTS.del());
     })
        .key(K_ENTER);
    form(Request::Delete, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(b->CLIENTS.records(), 1);
    EXPECT_EQ(stored_client(*b, other).CLIENT, "OTHER");
}

TEST_F(TwoStations, ARecordHeldElsewhereMakesTheSaverWaitUntilItIsReleased) {
    std::string shown_while_waiting;
    t.key(K_ENTER).type("WAITED")
        .then([&] {
            b->CLIENTS.hold(0);
            ASSERT_TRUE(b->CLIENTS.get_recno(rn));
            // B lets go after A has waited 3 seconds (of A's clock).
            a.clock->on_sleep = [&] {
                // Runs each time A sleeps between attempts. Testing that B still holds the record
                // makes this happen once: after the release the held number is 0, and the captured
                // text is not overwritten later.
                if (a.clock->now_ms() >= 3000 && b->CLIENTS.held_recno()) {
                    shown_while_waiting = trimmed(a->con.text(2, 26, 30));
                    b->CLIENTS.release();
                }
            };
        })
        .key(K_CTRL_ENTER);
    form(Request::Change, rn);
    // The callback refers to a local of this test, while the clock belongs to the fixture and
    // lives longer, so it is removed before the local goes away.
    a.clock->on_sleep = nullptr;
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(stored_client(*b, rn).CLIENT, "WAITED");
    EXPECT_GE(a.clock->now_ms(), 3000);
    // At 120000 ms A would have broken the hold by itself. Staying below that shows that A got the
    // record because B released it.
    EXPECT_LT(a.clock->now_ms(), 120000);
    EXPECT_EQ(shown_while_waiting, "WAITING FOR ANOTHER STATION");
    EXPECT_EQ(a->session.hold_limit(), 0);   // the hold limit is off again
}

// B never lets go, so A waits out the whole limit of 120000 ms, two minutes on its own clock, and
// then takes the record.
TEST_F(TwoStations, AHoldOlderThanTheHoldLimitIsBroken) {
    t.key(K_ENTER).type("BROKE IN")
        .then([&] {
            b->CLIENTS.hold(0);
            ASSERT_TRUE(b->CLIENTS.get_recno(rn));
        })
        .key(K_CTRL_ENTER);
    form(Request::Change, rn);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_GE(a.clock->now_ms(), 120000);
    EXPECT_EQ(stored_client(*a, rn).CLIENT, "BROKE IN");
    // The station whose hold was broken cannot write over it.
    b->CLI.CLIENT = "LATE";
    // B's put has to fail even though B never released the record itself; otherwise it would
    // overwrite "BROKE IN" with data read before the hold was lost.
    EXPECT_FALSE(b->CLIENTS.put());
    EXPECT_EQ(b->errorcode(), ERR_HELD);
}

// ---- other write errors: the stop message

struct StopMessage : Form {
    // A trigger that makes every add to CLIENTS fail, as a broken disk would.
    void refuse_adds(bool on) { ASSERT_TRUE(refuse_writes(dir.path(), "CLIENTS", on ? "INSERT" : "")); }
};

// The failed add leaves the typed values in the form. Once the trigger is removed, Ctrl-Enter
// alone saves them, with nothing typed again.
TEST_F(StopMessage, EnterOnTheStopMessageGoesBackToTheForm) {
    t.then([&] { refuse_adds(true); })
        .type("4").key(K_ENTER).type("DOOMED").key(K_ENTER).type("1").key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("Error: ")) << t.screen_text();
            EXPECT_TRUE(t.shows("DISK REFUSED"));
            EXPECT_TRUE(t.shows("Adding to CLIENTS"));
            EXPECT_TRUE(t.shows("Press Esc to quit program, Enter to continue"));
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_FALSE(t.shows("Adding to CLIENTS"));
            EXPECT_EQ(cursor_row(), 4);
            EXPECT_EQ(a->CLIENTS.records(), 0);
            refuse_adds(false);
        })
        .key(K_CTRL_ENTER);
    form(Request::Add);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->CLIENTS.records(), 1);
}

TEST_F(StopMessage, EscOnTheStopMessageEndsTheProgram) {
    refuse_adds(true);
    t.type("4").key(K_ENTER).key(K_ENTER).type("1").key(K_CTRL_ENTER).key(K_ESC);
    a->CLIENTS.clear();
    a->GLO.REQUEST = Request::Add;
    // The form is called directly instead of through drive, and the exit is expected to leave it
    // as an exception.
    EXPECT_THROW(TEST_CLI_FORM(*a), ProgramExit);
}

// Another program in the middle of a write to CLIENTS.DAT (a user's sqlite3
// tool with a transaction open): every write of the station waits for it
// and then fails with SQLite's "database is locked".
struct WriteLock {
    sql::Db db;
    // The checks are EXPECT and not ASSERT because googletest's ASSERT macros return from the
    // function, which a constructor does not allow.
    explicit WriteLock(const std::filesystem::path& file) {
        EXPECT_EQ(db.open(file.string(), SQLITE_OPEN_READWRITE), SQLITE_OK);
        // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take no lock until its
        // first statement, and the station's write would succeed.
        EXPECT_EQ(db.exec("BEGIN IMMEDIATE"), SQLITE_OK) << db.errmsg();
    }
    // The lock lasts as long as the object, and the rollback leaves the file as it was.
    ~WriteLock() { db.exec("ROLLBACK"); }
};

struct LockedWrite {
    const char* action;
    Request request;
    const char* names;  // what the stop message says was being done
    int save;  // the key that saves from where the form opens
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const LockedWrite& c, std::ostream* os) { *os << c.action; }

struct WriteLocked : StopMessage, ::testing::WithParamInterface<LockedWrite> {};

TEST_P(WriteLocked, TheStopMessageSaysWhyTheWriteFailedAndTheRecordIsLetGo) {
    ORB_FILES_ONLY();   // SQLite's own lock of the file
    const LockedWrite& c = GetParam();
    const int64_t rn = put_client(*a, 3, "LOCKED OUT");
    Desk b(dir.path());
    // Held by pointer because one scripted step creates the lock and a later one drops it, both
    // while the form is running. It is taken after the form has opened, so the save is what runs
    // into it.
    std::unique_ptr<WriteLock> lock;
    t.then([&] { lock = std::make_unique<WriteLock>(dir / "CLIENTS.DAT"); })
        .key(c.save)
        .then([&] {
            EXPECT_TRUE(t.shows("database is locked")) << t.screen_text();
            EXPECT_TRUE(t.shows(c.names)) << t.screen_text();
            // The record is not kept held while the message waits.
            b->CLIENTS.hold(0);
            EXPECT_TRUE(b->CLIENTS.get_recno(rn)) << b->error();
            b->CLIENTS.release();
        })
        .key(K_ENTER)
        .then([&] { lock.reset(); })
        .key(K_CTRL_ESC);
    form(c.request, rn);
    EXPECT_EQ(a->GLO.REQUEST, c.request);
    ASSERT_EQ(a->CLIENTS.records(), 1);
    EXPECT_EQ(stored_client(*a, rn).CLIENT, "LOCKED OUT");
}

// The two cases save with different keys: a change opens in a field and needs Ctrl-Enter, while a
// delete opens at the final stop, where Enter confirms. The last argument names each case after
// its action, and such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Form, WriteLocked,
                         ::testing::Values(LockedWrite{"Change", Request::Change, "Changing CLIENTS", K_CTRL_ENTER},
                                           LockedWrite{"Delete", Request::Delete, "Deleting from CLIENTS", K_ENTER}),
                         [](const ::testing::TestParamInfo<LockedWrite>& i) { return std::string(i.param.action); });

// ---- hooks

TEST_F(Form, HooksRunAtTheirMoments) {
    std::vector<std::string> log;
    FormDef def = make_client_form(true);
    def.on_open = [&](Station& st) { log.push_back("open " + st.CLI.CLIENT.str()); };
    def.defaults = [&](Station& st) {
        log.push_back("defaults");
        st.CLI.PRICECLASS = 3;
    };
    def.fields[1].check([&](Station& st, FormCtx& f) {
        // f.field counts from 1 and includes the entry point: entry point 1, number 2, name 3. So
        // fields[1], the name, logs "check 3".
        log.push_back("check " + std::to_string(f.field));
        if (st.CLI.CLIENT == "NOBODY") return Check::refuse("NOT THAT NAME");
        return Check::pass();
    });
    def.keys = {{K_F(2), [&](Station& st, FormCtx&) {
                     log.push_back("F2");
                     st.CLI.CLIENT = "FROM F2";
                 }}};
    def.before_save = [&](Station&, FormCtx&) {
        log.push_back("before save");
        return Check::pass();
    };
    def.after_save = [&](Station&, FormCtx&) { log.push_back("after save"); };

    int64_t rn = put_client(*a, 8, "EIGHT");
    ASSERT_TRUE(a->CLIENTS.get_recno(rn));
    a->GLO.REQUEST = Request::Change;
    t.key(K_ENTER).type("NOBODY").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "NOT THAT NAME");
            EXPECT_EQ(cursor_row(), 5);
        })
        .key(K_F(2))
        .then([&] { EXPECT_EQ(trimmed(t.text(5, 27, 32)), "FROM F2"); })
        .key(K_CTRL_ENTER);
    drive(a, [&](Station& st) { run_form(st, def); });
    // The name is checked twice: Enter on "NOBODY" is refused, F2 replaces the value in the
    // buffer, and Ctrl-Enter checks the new one before going on to the save. before_save runs once
    // the fields have passed, and after_save closes the list.
    EXPECT_EQ(log, (std::vector<std::string>{"open EIGHT", "check 3", "F2", "check 3", "before save", "after save"}));
    EXPECT_EQ(stored_client(*a, rn).PRICECLASS, 1);   // no defaults on a change

    log.clear();
    a->CLIENTS.clear();
    a->GLO.REQUEST = Request::Add;
    t.type("9").key(K_ENTER).type("NINE").key(K_CTRL_ENTER);
    drive(a, [&](Station& st) { run_form(st, def); });
    // Entry 0 is the on_open line, so defaults are filled in after on_open has run. The price
    // class 3 they set lies within the range, which lets Ctrl-Enter save straight from the name.
    EXPECT_EQ(log.at(1), "defaults");
    EXPECT_EQ(stored_client(*a, a->CLIENTS.recno()).PRICECLASS, 3);
}

TEST_F(Form, ARefusingBeforeSaveWritesNothing) {
    FormDef def = make_client_form(true);
    def.before_save = [](Station&, FormCtx&) { return Check::refuse("NOT NOW"); };
    a->CLIENTS.clear();
    a->GLO.REQUEST = Request::Add;
    // The price class is given a valid 1 so that every field passes and the refusal can come from
    // before_save alone. The cursor then returns to the first field, on row 4.
    t.type("9").key(K_ENTER).key(K_ENTER).type("1").key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), "NOT NOW");
            EXPECT_EQ(cursor_row(), 4);
        })
        .key(K_CTRL_ESC);
    drive(a, [&](Station& st) { run_form(st, def); });
    EXPECT_EQ(a->CLIENTS.records(), 0);
}

// The message line holds 30 characters: a longer message is shortened by
// whole words, never shown with a word cut in two.
TEST_F(Form, AMessageLongerThanItsLineIsShortenedByWholeWords) {
    FormDef def = make_client_form(true);
    def.before_save = [](Station&, FormCtx&) {
        // "DATA FILE HAS LAYOUT" is 20 characters, 23 with the three dots. Adding " VERSION" would
        // make 28, or 31 with the dots, one more than the line holds, so the cut falls before that
        // word.
        return Check::refuse("DATA FILE HAS LAYOUT VERSION 99, THIS PROGRAM READS 1");
    };
    a->CLIENTS.clear();
    a->GLO.REQUEST = Request::Add;
    t.type("9").key(K_ENTER).key(K_ENTER).type("1").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(message_line(t), "DATA FILE HAS LAYOUT..."); })
        .key(K_CTRL_ESC);
    drive(a, [&](Station& st) { run_form(st, def); });
}

}  // namespace
}  // namespace orb
