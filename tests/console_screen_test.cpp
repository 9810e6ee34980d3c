// Screens: fields, the accept loop, select all, alerted keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/console.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/base/text.hpp"

namespace orb {
namespace {

using testing::ConsoleFixture;

// A small form: hidden entry point, name, amount, date, pause.
struct Form : ConsoleFixture {
    // These values start out filled so that the tests can tell an untouched variable from one that
    // was written; day 0 is the empty date.
    Str<10> name{"Smith"};
    double amount = 12.5;
    int32_t day = 0;
    // The window's corner is row 5, column 10, and positions in it count from 1. An entry at (2,
    // 10) thus lands on screen row 5 + 2 - 1 = 6 and column 10 + 10 - 1 = 19, the numbers used
    // throughout the tests.
    Screen s{*con, {.row = 5, .col = 10, .rows = 10, .cols = 50, .frame = Frame::Single, .title = "Form"}, "FORMHELP"};
    // Field numbers follow the order of creation, starting at 1, and the cursor moves in that same
    // order. Moving a line in the constructor changes where Enter and Esc lead.
    int hidden, fname, famount, fday, fpause;
    Form() {
        s.text(2, 3, "Name:");
        hidden = s.hidden();
        fname = s.entry(2, 10, Picture::text(10), &name);
        famount = s.entry(3, 10, Picture::number(8, 2), &amount);
        fday = s.entry(4, 10, Picture::date(), &day);
        fpause = s.pause(8, 10, "Press Enter");
        s.open();
    }
    // Runs accept until it ends on `field` (fails after too many returns).
    int accept_until(int field) {
        // The limit turns an accept that never reaches the field into a failed test instead of an
        // endless loop.
        for (int i = 0; i < 20; ++i) {
            int k = s.accept();
            if (s.field() == field) return k;
        }
        ADD_FAILURE() << "accept never ended on field " << field;
        return 0;
    }
};

TEST(Screen, PositionsCountFromTheWindowCorner) {
    Form f;
    auto& t = f.shown();
    EXPECT_EQ(t.text(6, 12, 5), "Name:");                 // window row 2, column 3
    EXPECT_EQ(f.s.row(f.fname), 6);
    EXPECT_EQ(f.s.col(f.fname), 19);
    EXPECT_EQ(t.text(6, 19, 10), "Smith     ");
    // Numbers stand at the right of their picture and text at the left, so the amount has its
    // blanks in front.
    EXPECT_EQ(t.text(7, 19, 8), "   12.50");
    // A date of 0 is shown as blanks, not as some first day of the calendar.
    EXPECT_EQ(t.text(8, 19, 8), "        ");
    // The label made with text() is no field; the hidden entry point and the pause do count.
    EXPECT_EQ(f.s.fields(), 5);
}

// The hidden field lets the caller run its own set-up code once before the first key. accept
// returns 0 for it and leaves the typed keys for the next call.
TEST(Screen, HiddenFirstFieldCompletesAtOnceThenTypingReplacesTheValue) {
    Form f;
    f.term->type("Jones").key(K_ENTER);
    EXPECT_EQ(f.s.accept(), 0);            // the hidden entry point, passed at the start
    EXPECT_EQ(f.s.field(), f.hidden);
    EXPECT_EQ(f.s.next_field(), f.fname);
    EXPECT_EQ(f.s.accept(), K_ENTER);
    EXPECT_EQ(f.s.field(), f.fname);
    EXPECT_EQ(f.s.next_field(), f.famount);
    EXPECT_EQ(f.name, "Jones");            // the first key replaced "Smith"
}

// The first key is a cursor key, so "Smith" stays to be edited; a character as the first key would
// have replaced it.
TEST(Screen, EditingKeysWorkInsideTheValue) {
    Form f;
    f.s.select(f.fname);
    // End, Left twice, Backspace, 'X' -> "SmXth"; Home, Del -> "mXth"; Ins (overwrite) 'Z' -> "ZXth"
    f.term->keys({K_END, K_LEFT, K_LEFT, K_BACKSPACE, 'X', K_HOME, K_DEL, K_INS, 'Z', K_ENTER});
    f.s.accept();
    EXPECT_EQ(f.name, "ZXth");
    EXPECT_EQ(f.term->beeps(), 0);
}

// Twelve letters for ten places: K and L are refused one by one, each with a beep, and the ten
// already typed stay.
TEST(Screen, TypingPastTheWidthIsRefusedWithTheBell) {
    Form f;
    f.s.select(f.fname);
    f.term->type("ABCDEFGHIJKL").key(K_ENTER);
    f.s.accept();
    EXPECT_EQ(f.name, "ABCDEFGHIJ");
    EXPECT_EQ(f.term->beeps(), 2);
}

// Each key is judged as it is typed, so the value is never rounded: the 9 is turned away as a
// third decimal and 12345.78 remains, not 12345.79.
TEST(Screen, NumberEntryAcceptsOnlyWhatFitsThePicture) {
    Form f;
    f.s.select(f.famount);
    // 8 wide with 2 decimals: 5 digits before the point, 2 after, no sign
    f.term->type("-123456.789x").key(K_ENTER);
    f.s.accept();
    EXPECT_DOUBLE_EQ(f.amount, 12345.78);
    EXPECT_EQ(f.term->beeps(), 4);   // '-', the sixth digit, the third decimal, 'x'
    EXPECT_EQ(f.shown().text(7, 19, 8), "12345.78");
}

TEST(Screen, ImpossibleDateIsRefusedAndTheCursorStays) {
    Form f;
    f.s.select(f.fday);
    // The checks sit in a callback that runs while accept is still waiting. If it were never
    // called they would pass unseen, so this flag proves that it ran.
    bool checked = false;
    f.term->type("02/30/27").key(K_ENTER)
        .then([&] {
            EXPECT_EQ(f.term->beeps(), 1);
            // accept does not return for the refused Enter. Five backspaces then take "30/27" off
            // the end, and "15/27" after the remaining "02/" makes 02/15/27.
            EXPECT_EQ(f.term->cursor().row, 8);   // still on the date
            checked = true;
        })
        .keys({K_BACKSPACE, K_BACKSPACE, K_BACKSPACE, K_BACKSPACE, K_BACKSPACE})
        .type("15/27").key(K_ENTER);
    EXPECT_EQ(f.s.accept(), K_ENTER);
    EXPECT_TRUE(checked);
    EXPECT_EQ(f.s.field(), f.fday);
    EXPECT_EQ(f.day, date_from_ymd(2027, 2, 15));
    EXPECT_EQ(f.shown().text(8, 19, 8), "02/15/27");
}

// Digits alone are enough, the slashes need not be typed. 80 becomes 1980, while the 27 and 28 of
// the other tests become 2027 and 2028, so the window turns somewhere between 28 and 80.
TEST(Screen, TwoDigitYearsFollowTheWindow) {
    Form f;
    f.s.select(f.fday);
    f.term->type("123180").key(K_ENTER);
    f.s.accept();
    EXPECT_EQ(f.day, date_from_ymd(1980, 12, 31));
}

// Both keys are used up in a single accept call: going back over visible fields does not return to
// the caller. Arriving at the hidden field by Esc gives K_ESC, where passing it at the start gives
// 0.
TEST(Screen, EscGoesBackAndOnTheHiddenFirstFieldTellsTheCallerToLeave) {
    Form f;
    f.s.select(f.famount);
    f.term->key(K_ESC).key(K_ESC);
    EXPECT_EQ(f.s.accept(), K_ESC);
    EXPECT_EQ(f.s.field(), f.hidden);   // Esc on the amount went to the name, Esc there to field 1
    EXPECT_EQ(f.term->keys_read(), 2);
}

// There is no field to go back to, so accept ends on the first field itself with K_ESC and the
// caller can close the screen.
TEST(Screen, EscOnAVisibleFirstFieldReturnsEsc) {
    ConsoleFixture c;
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    int p = s.pause(24, 23, "      Press ENTER to continue      ");
    c.term->key(K_ESC);
    EXPECT_EQ(s.accept(), K_ESC);
    EXPECT_EQ(s.field(), p);
}

TEST(Screen, EscKeepsATypedValueButDropsAnImpossibleDate) {
    Form f;
    f.s.select(f.famount);
    // Down leaves the amount with 7 and goes on to the date. The three Esc then lead from the date
    // to the amount, the name and the hidden field. Esc must get out of an impossible date,
    // whereas Enter would hold the cursor there.
    f.term->type("7").key(K_DOWN).type("13/45/27").key(K_ESC).key(K_ESC).key(K_ESC);
    f.accept_until(f.hidden);
    EXPECT_DOUBLE_EQ(f.amount, 7);
    EXPECT_EQ(f.day, 0);
}

TEST(Screen, AnEntryLeftUntouchedKeepsItsUnroundedValue) {
    // 4.335 shows as 4.34 with two decimals; only a key that changes the
    // text puts the text into the variable.
    enum Until { Amount, Pause, Hidden };
    struct Case {
        const char* how;
        std::vector<int> keys;
        Until until;
        double stored;
    };
    // Typing the same digits does store 4.34, since the first character replaces the whole value.
    // What counts is whether a key changed the text, not whether the final text differs from the
    // one shown before.
    const std::vector<Case> cases = {
        {"Enter over it", {K_ENTER}, Amount, 4.335},
        {"Ctrl-Enter over it", {K_CTRL_ENTER}, Pause, 4.335},
        {"Esc back over it", {K_ESC, K_ESC}, Hidden, 4.335},
        {"the cursor moved, Ins turned", {K_LEFT, K_HOME, K_RIGHT, K_INS, K_END, K_ENTER}, Amount, 4.335},
        {"the same digits typed", {'4', '.', '3', '4', K_ENTER}, Amount, 4.34},
        {"the last digit typed over", {K_BACKSPACE, '5', K_ENTER}, Amount, 4.35},
        {"typed, then Esc back", {'9', K_ESC, K_ESC}, Hidden, 9},
        {"the last digit deleted", {K_LEFT, K_DEL, K_ENTER}, Amount, 4.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Form f;
        f.amount = 4.335;
        // The variable was changed after the form was opened, so it has to be displayed again
        // before the field shows it.
        f.s.display(f.famount);
        EXPECT_EQ(f.shown().text(7, 19, 8), "    4.34");
        f.s.select(f.famount);
        for (int k : c.keys) f.term->key(k);
        // In the Esc cases the form is left through the hidden field, so by then the amount has
        // been left the backward way, which must follow the same rule as Enter.
        f.accept_until(c.until == Amount ? f.famount : c.until == Pause ? f.fpause : f.hidden);
        EXPECT_DOUBLE_EQ(f.amount, c.stored);
    }
}

TEST(Screen, UpdateOfAnUntouchedEntryLeavesItsVariable) {
    Form f;
    f.amount = 4.335;
    f.s.select(f.famount);
    // The hook calls update() before the key is read, while the field is being edited but nothing
    // has been typed. Storing the shown text at that point would turn 4.335 into 4.34.
    f.s.before_key = [&] { f.s.update(); };   // as a function key does before it acts
    f.term->key(K_ENTER);
    f.accept_until(f.famount);
    EXPECT_DOUBLE_EQ(f.amount, 4.335);
}

TEST(Screen, SelectAllCompletesEveryFieldInTurn) {
    Form f;
    f.s.select(f.fname);
    std::vector<int> completed;
    f.term->type("Brown").key(K_CTRL_ENTER);
    // Each accept call completes just one field, so the caller's code for every field still runs
    // on the way through the form.
    for (int i = 0; i < 4; ++i) {
        int k = f.s.accept();
        EXPECT_EQ(k, K_CTRL_ENTER);
        completed.push_back(f.s.field());
        // Select all ends with the pause, so the flag is already off when accept returns for that
        // field.
        if (f.s.field() != f.fpause) {
            EXPECT_TRUE(f.s.selecting_all());
        }
    }
    EXPECT_EQ(completed, (std::vector<int>{f.fname, f.famount, f.fday, f.fpause}));
    EXPECT_FALSE(f.s.selecting_all());
    EXPECT_EQ(f.name, "Brown");
    EXPECT_EQ(f.term->keys_read(), 6);   // no key was needed after Ctrl-Enter
}

// The value is checked before select all begins. After the refusal the cursor is still on the
// date, and only the second Ctrl-Enter, on 02/28/28, starts it.
TEST(Screen, CtrlEnterOnARefusedValueBeepsAndStartsNothing) {
    Form f;
    f.s.select(f.fday);
    f.term->type("02/30/27").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(f.term->beeps(), 1); })
        .keys({K_BACKSPACE, K_BACKSPACE, K_BACKSPACE, K_BACKSPACE, K_BACKSPACE}).type("28/28").key(K_CTRL_ENTER);
    EXPECT_EQ(f.s.accept(), K_CTRL_ENTER);
    EXPECT_EQ(f.s.field(), f.fday);
    EXPECT_EQ(f.day, date_from_ymd(2028, 2, 28));
    EXPECT_TRUE(f.s.selecting_all());
    // No key is left in the script: the pause completes through select all alone.
    EXPECT_EQ(f.s.accept(), K_CTRL_ENTER);
    EXPECT_EQ(f.s.field(), f.fpause);
}

TEST(Screen, ACheckThatSelectsAFieldStopsSelectAll) {
    Form f;
    f.s.select(f.fname);
    f.term->key(K_CTRL_ENTER);
    f.s.accept();                      // the name
    f.s.accept();                      // the amount: say its check failed
    ASSERT_EQ(f.s.field(), f.famount);
    // Selecting a field, even the current one, is how a caller says that its check failed. It must
    // switch select all off, or the next accept would complete the field again without asking the
    // user.
    f.s.select(f.famount);
    EXPECT_FALSE(f.s.selecting_all());
    f.term->type("1").key(K_ENTER);    // the user is asked again
    EXPECT_EQ(f.s.accept(), K_ENTER);
    EXPECT_EQ(f.s.field(), f.famount);
    EXPECT_DOUBLE_EQ(f.amount, 1);
}

TEST(Screen, AlertedKeyEndsAcceptInsideTheFieldWithoutCompletingIt) {
    Form f;
    // An alerted key belongs to the caller: accept returns it at once, and the edit in progress
    // stays open.
    f.s.alert(K_F(2));
    f.s.select(f.fname);
    f.term->type("Gray").key(K_F(2));
    EXPECT_EQ(f.s.accept(), K_F(2));
    EXPECT_EQ(f.s.field(), f.fname);
    // next_field stays on the same field, so a caller that goes on by it returns to the edit
    // instead of moving ahead.
    EXPECT_EQ(f.s.next_field(), f.fname);
    EXPECT_EQ(f.name, "Smith");   // not completed: the variable is untouched
    f.s.update();
    EXPECT_EQ(f.name, "Gray");    // update takes the screen's value
    // and accept goes on in the same field with the same edit
    f.term->type("er").key(K_ENTER);
    // "er" is added to "Gray" instead of replacing it, which shows that neither the return nor
    // update() started the edit afresh.
    f.s.accept();
    EXPECT_EQ(f.name, "Grayer");
}

TEST(Screen, AlertedCtrlEnterAndCtrlEscAlwaysEndAccept) {
    Form f;
    // The alert takes the place of the key's usual meaning, so Ctrl-Enter is handed over here and
    // select all does not start.
    f.s.alert(K_CTRL_ENTER);
    f.s.select(f.famount);
    f.term->key(K_CTRL_ENTER).key(K_CTRL_ESC);
    EXPECT_EQ(f.s.accept(), K_CTRL_ENTER);
    EXPECT_FALSE(f.s.selecting_all());
    EXPECT_EQ(f.s.accept(), K_CTRL_ESC);   // never alerted, still ends accept
    EXPECT_EQ(f.s.field(), f.famount);
    f.s.clear_alerts();
    EXPECT_FALSE(f.s.alerted(K_CTRL_ENTER));
}

TEST(Screen, DisabledFieldsArePassedOverBothWays) {
    Form f;
    // A disabled field keeps its number and its place on the screen; only the cursor passes it by.
    // Its variable therefore stays at 12.5.
    f.s.disable(f.famount);
    f.s.select(f.fname);
    f.term->key(K_ENTER);
    f.s.accept();
    EXPECT_EQ(f.s.next_field(), f.famount);   // where it would go; the cursor passes on
    f.term->type("011527").key(K_ENTER);
    EXPECT_EQ(f.s.accept(), K_ENTER);
    EXPECT_EQ(f.s.field(), f.fday);
    EXPECT_DOUBLE_EQ(f.amount, 12.5);
    f.s.select(f.fday);
    f.term->key(K_UP).key(K_ENTER);           // back from the date skips the amount
    EXPECT_EQ(f.s.accept(), K_ENTER);
    EXPECT_EQ(f.s.field(), f.fname);
    EXPECT_TRUE(f.shown().shows("12.50"));   // still shown
    f.s.enable(f.famount);
    EXPECT_TRUE(f.s.enabled(f.famount));
}

// The screen holds its own copy of each value, so assigning to a variable changes nothing until
// display is called. With a field number just that field is refreshed: the amount still reads
// 12.50 after the name has changed.
TEST(Screen, DisplayAndUpdate) {
    Form f;
    f.name = "Changed";
    // A negative amount can be shown with this picture although its sign cannot be typed into the
    // full-width entry.
    f.amount = -3;
    EXPECT_EQ(f.shown().text(6, 19, 10), "Smith     ");   // not shown until displayed
    f.s.display(f.fname);
    EXPECT_EQ(f.shown().text(6, 19, 10), "Changed   ");
    EXPECT_EQ(f.shown().text(7, 19, 8), "   12.50");
    f.s.display();
    EXPECT_EQ(f.shown().text(7, 19, 8), "   -3.00");
}

TEST(Screen, BeforeKeyRunsBeforeEveryWait) {
    Form f;
    int calls = 0;
    // Two letters and Enter make three waits, hence three calls. The hook comes before the wait
    // itself, so "calls 3" is already on the screen when the third key is about to be read.
    f.s.before_key = [&] { f.s.show(9, 3, "calls " + std::to_string(++calls)); };
    f.s.select(f.fname);
    f.term->type("ab")
        .then([&] { EXPECT_TRUE(f.term->shows("calls 3")); })
        .key(K_ENTER);
    f.s.accept();
    EXPECT_EQ(calls, 3);
}

TEST(Screen, PauseFieldTakesOnlyEnterOrCtrlEnter) {
    ConsoleFixture c;
    // The test never calls open(), so accept has to put the window on the screen itself; the last
    // check reads the pause text from it.
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    s.pause(24, 23, "      Press ENTER to continue      ");
    // Keys that would leave an entry field, such as Down, Tab and Up, are refused here too: with
    // 'x' and F2 they make five beeps, and the space further down is the sixth.
    c.term->keys({'x', K_DOWN, K_TAB, K_F(2), K_UP, K_ENTER});
    EXPECT_EQ(s.accept(), K_ENTER);
    EXPECT_EQ(c.term->beeps(), 5);
    c.term->keys({' ', K_CTRL_ENTER});
    EXPECT_EQ(s.accept(), K_CTRL_ENTER);
    EXPECT_EQ(c.term->beeps(), 6);
    EXPECT_EQ(c.shown().text(24, 23, 35), "      Press ENTER to continue      ");
}

TEST(Screen, MenuMovesItsHighlightInOrderAndTellsTheChoice) {
    ConsoleFixture c;
    int chosen = 0;
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    // Choices count from 1 in the order of this list, and the highlight moves by that order, not
    // by the place on the screen: Down from "First" goes to "Second" on the same row.
    int m = s.menu({{5, 10, "First"}, {5, 40, "Second"}, {6, 10, "Third"}}, &chosen);
    s.open();
    c.term->keys({K_DOWN, K_DOWN})
        .then([&] {
            EXPECT_EQ(c.term->cell(6, 10).bg, 7);   // the third is highlighted
            EXPECT_EQ(c.term->cell(5, 10).bg, 0);
        })
        .keys({K_DOWN, K_UP, K_ENTER});
    EXPECT_EQ(s.accept(), K_ENTER);
    EXPECT_EQ(s.choice(m), 3);                  // down wraps to the first, up wraps back to the last
    EXPECT_EQ(chosen, 3);
    c.term->keys({'s', K_ENTER});
    s.accept();
    EXPECT_EQ(s.choice(m), 2);                  // a letter goes to the item starting with it
    c.term->keys({'z', K_ENTER});
    s.accept();
    // No item starts with 'z', so the key only beeps and the Enter after it still completes the
    // menu.
    EXPECT_EQ(c.term->beeps(), 1);
}

TEST(Screen, ListFieldMovesInsideItsFilledRowsAndHandsOtherKeysBack) {
    ConsoleFixture c;
    int row = 1;
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    s.hidden();
    Str<5> locator;
    s.entry(2, 10, Picture::text(5), &locator);
    int l = s.list(4, 1, 5, 30, &row);
    // Three of the list's rows are filled. Inside them Up and Down move the highlight and write
    // its place, counted from 1, to row; a key that would go beyond them is returned, so that the
    // caller can scroll its data.
    s.set_list_filled(l, 3);
    s.select(l);
    c.term->keys({K_DOWN, K_DOWN, K_DOWN});
    EXPECT_EQ(s.accept(), K_DOWN);       // the third Down is past the last filled row
    EXPECT_EQ(row, 3);
    EXPECT_EQ(s.field(), l);
    EXPECT_EQ(s.next_field(), l);
    // The highlight is on row 4 + 3 - 1 = 6 of the screen, the third row of the list.
    EXPECT_EQ(c.shown().cell(6, 1).bg, 7);
    c.term->keys({'a', K_INS, K_ENTER, K_PGDN});
    // Even Enter does not complete a list. Each of these keys ends its own accept call, and what
    // it does is up to the caller.
    for (int k : {int('a'), K_INS, K_ENTER, K_PGDN}) EXPECT_EQ(s.accept(), k);
    // Two Ups lead from row 3 to row 1 and the third is handed back, leaving row at 1 rather than
    // 0.
    c.term->keys({K_UP, K_UP, K_UP});
    EXPECT_EQ(s.accept(), K_UP);
    EXPECT_EQ(row, 1);
    c.term->key(K_ESC);
    EXPECT_EQ(s.accept(), K_ESC);
    EXPECT_EQ(s.next_field(), l - 1);    // Esc on a list goes back to the field before it
    s.set_list_filled(l, 0);
    s.select(l);
    c.term->key(K_DOWN);
    EXPECT_EQ(s.accept(), K_DOWN);       // an empty list hands every key back
}

TEST(Screen, KeysFieldHandsEveryKeyButEscBackWithTheCursorAfterItsText) {
    ConsoleFixture c;
    int row = 1;
    std::string text = "ab";
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    const int entry_point = s.hidden();
    // The field only shows the text it points to. The caller changes the string itself and then
    // displays the field again, as is done with "abcdef" below.
    const int keys = s.keys(2, 10, 4, &text);
    const int l = s.list(4, 1, 5, 30, &row);
    s.set_list_filled(l, 3);
    s.select(keys);
    c.term->then([&] {
        EXPECT_EQ(c.shown().text(2, 10, 4), "ab  ");
        EXPECT_EQ(c.shown().cursor().row, 2);
        EXPECT_EQ(c.shown().cursor().col, 12);   // after the text
    });
    // Enter, Tab, Up and Down are among them because they would move on from another kind of
    // field, and here they must not.
    const std::vector<int> handed = {'x', K_BACKSPACE, K_ENTER, K_UP, K_DOWN, K_PGDN, K_INS, K_TAB};
    for (int k : handed) c.term->key(k);
    for (int k : handed) {
        EXPECT_EQ(s.accept(), k);
        EXPECT_EQ(s.field(), keys);
        EXPECT_EQ(s.next_field(), keys) << k;   // the field keeps the cursor
    }
    EXPECT_EQ(text, "ab");   // it edits nothing itself
    EXPECT_EQ(c.term->beeps(), 0);
    text = "abcdef";
    s.display(keys);
    c.term->then([&] {
        // Longer text is cut to the field's four places on the screen; the cursor stops at column
        // 10 + 4 - 1 = 13 and not beyond the field.
        EXPECT_EQ(c.shown().text(2, 10, 4), "abcd");
        EXPECT_EQ(c.shown().cursor().col, 13);   // a full field: on its last cell
    });
    c.term->key(K_ESC);
    EXPECT_EQ(s.accept(), K_ESC);   // back a field: the hidden entry point tells the caller to leave
    EXPECT_EQ(s.field(), entry_point);
}

TEST(Screen, OptionFieldCyclesItsChoicesIntoTheVariable) {
    ConsoleFixture c;
    Str<9> type("QUOTATION");
    int printer = 0;
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    // The kind of variable decides what is stored: a string gets the choice's text, an int its
    // number counted from 1.
    int o = s.option(2, 10, {"QUOTATION", "INVOICE"}, &type);
    int p = s.option(3, 10, {"IBM", "EPSON"}, &printer);
    s.open();
    EXPECT_EQ(s.choice(o), 1);
    // The int starts at 0, which matches none of the choices, so nothing is chosen yet; the string
    // matches the first text and gives 1.
    EXPECT_EQ(s.choice(p), 0);
    // Space steps to the next choice, and further down the letter 'e' goes straight to EPSON,
    // which stores 2.
    c.term->keys({' ', K_ENTER});
    s.accept();
    EXPECT_EQ(type, "INVOICE");
    EXPECT_EQ(c.shown().text(2, 10, 9), "INVOICE  ");
    c.term->keys({'e', K_ENTER});
    s.accept();
    EXPECT_EQ(printer, 2);
}

TEST(Screen, MemoBoxKeepsTextAtItsPositions) {
    ConsoleFixture c;
    Str<20> memo;
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    int m = s.memo(10, 5, 3, 5, &memo);
    s.open();
    // Enter and the first Down move between the box's rows, and Home goes back to the first
    // column. The 'j' finds its line full and is refused, not wrapped. Down on the last row has
    // nowhere to go in the box, so it completes the field.
    c.term->type("ab").key(K_ENTER).type("cd").keys({K_DOWN, K_HOME}).type("efghij").key(K_DOWN);
    EXPECT_EQ(s.accept(), K_DOWN);
    EXPECT_EQ(s.field(), m);
    // The rows are stored one after another at their full width of five without line ends: "ab
    // ", "cd   " and "efghi" give 15 characters. A row's text thus starts at (row - 1) * 5.
    EXPECT_EQ(memo, "ab   cd   efghi");
    EXPECT_EQ(c.term->beeps(), 1);   // the line was full
    auto& t = c.shown();
    EXPECT_EQ(t.text(10, 5, 5), "ab   ");
    EXPECT_EQ(t.text(12, 5, 5), "efghi");
}

// A line feed in the variable ends its row early, so "two" starts on the box's second row, 11,
// instead of following "one" on the first.
TEST(Screen, MemoWithLineFeedsStartsEachLineOnANewRow) {
    ConsoleFixture c;
    std::string memo = "one\ntwo";
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80});
    s.memo(10, 5, 3, 6, &memo);
    s.open();
    EXPECT_EQ(c.shown().text(11, 5, 6), "two   ");
}

TEST(Screen, CloseRestoresWhatWasUnderAndReopenDrawsAgain) {
    ConsoleFixture c;
    // Every cell is filled, so a cell that is not put back after the window closes shows up as a
    // difference.
    for (int r = 1; r <= 25; ++r) c.con->show(r, 1, std::string(80, '.'));
    const Grid before = c.con->grid();
    {
        // The inner block matters: the window is taken down when the screen goes out of scope, and
        // only then is the grid compared.
        Screen s(*c.con, {.row = 3, .col = 3, .rows = 5, .cols = 20, .frame = Frame::Double, .title = "T"});
        s.text(2, 2, "hello");
        s.open();
        EXPECT_TRUE(c.shown().shows("hello"));
        c.con->show(4, 4, "XXXXX");    // something draws over it
        // reopen draws the window's own contents again over what was written there in the
        // meantime, with no need to build the fields anew.
        s.reopen();
        EXPECT_EQ(c.shown().text(4, 4, 5), "hello");
    }
    EXPECT_EQ(c.con->grid().cells, before.cells);
}

TEST(Screen, F1ShowsTheScreensHelpAndPutsTheScreenBack) {
    ConsoleFixture c;
    // The process number in the name keeps test runs that go on at the same time from using each
    // other's help file.
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("orbhelp-" + std::to_string(getpid()) + ".HLP");
    {
        // The block closes the stream, so the text is in the file before the console reads it.
        std::ofstream out(p);
        out << "@@ FORMHELP The test form\nType a name and press Enter.\n";
    }
    c.con->set_help_file(p);
    Str<10> name;
    Screen s(*c.con, {.row = 1, .col = 1, .rows = 25, .cols = 80}, "FORMHELP");
    s.entry(2, 10, Picture::text(10), &name);
    s.open();
    Grid before;
    bool seen = false;
    // The grid is saved at the last moment before F1 is read, when the screen stands as the user
    // sees it. It is compared after Esc has closed the help, so a cell the help leaves changed
    // would be noticed.
    c.term->then([&] { before = c.con->grid(); })
        .key(K_F(1))
        .then([&] {
            seen = c.term->shows("Type a name and press Enter.") && c.term->shows("Help: The test form");
        })
        .key(K_ESC)
        .then([&] { EXPECT_EQ(c.con->grid().cells, before.cells); })
        .type("x").key(K_ENTER);
    // All of this happens inside one accept call. The Esc is used up by the help window; had it
    // reached the entry, accept would have ended there and "x" would not have been stored.
    s.accept();
    EXPECT_TRUE(seen);
    EXPECT_EQ(name, "x");
    std::filesystem::remove(p);
}

}  // namespace
}  // namespace orb
