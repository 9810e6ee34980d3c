// The dialog kit on a headless station: the pause wait, keyed choices, the
// line of choices and the small window of entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/console/keys.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/dialogs.hpp"
#include "support/station.hpp"

namespace orb {
namespace {

using testing::run_script;

// Runs the dialog loops on a scripted terminal: keys and "then" checks are queued first, and
// run_script then runs the dialog that reads them. A test judges a dialog by its result, by
// GLO.REQUEST, by the beeps and by what the screen shows at a given step. The derived fixtures
// wrap one dialog each in a run_keys method and record the calls made to its hook. The beep count
// runs on through a test, so tests that loop over cases compare it with a count taken before each
// case.
constexpr const char* kHelpTitle = "Help: How the dialog works";

// A station on a directory of its own with a help file of one topic, and
// GLO:REQUEST at a value none of the dialogs sets.
struct Dialogs : ::testing::Test {
    // The order of these members matters: the station is built on the directory's path and is
    // destroyed before the directory.
    testing::TempDir dir;
    testing::TestStation st{dir.path()};
    HeadlessTerminal& t = *st.term;

    Dialogs() {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the console is told of it. The screens below name the topic DLGHELP,
        // and its heading is what kHelpTitle expects after "Help: ".
        std::ofstream(dir / "DIALOGS.HLP") << "@@ DLGHELP How the dialog works\nKeys and what they do.\n";
        st->con.set_help_file(dir / "DIALOGS.HLP");
        st->GLO.REQUEST = Request::Choose;
    }

    // Screen texts and fields are placed relative to this window, whose first cell is row 8,
    // column 20. Window row r, column c is therefore screen row r + 7, column c + 19: (3, 4) is
    // (10, 23).
    WindowSpec box() const { return {.row = 8, .col = 20, .rows = 8, .cols = 40, .frame = Frame::Double}; }
};

// ---------------------------------------------------------------- the pause wait

struct PauseEnd {
    int key;
    bool continued;
    Request request;   // GLO:REQUEST afterwards
};

TEST_F(Dialogs, OnlyEnterCtrlEnterEscAndCtrlEscEndThePause) {
    for (const PauseEnd& c : {PauseEnd{K_ENTER, true, Request::Done}, PauseEnd{K_CTRL_ENTER, true, Request::Done},
                              PauseEnd{K_ESC, false, Request::Choose}, PauseEnd{K_CTRL_ESC, false, Request::Choose}}) {
        SCOPED_TRACE(c.key);
        // An Enter case leaves Done behind, which would spoil the check in the Esc cases.
        st->GLO.REQUEST = Request::Choose;
        const int beeps = t.beeps();
        Screen s(st->con, box(), "DLGHELP");
        s.text(3, 4, "A line above the pause");
        s.pause(6, 12, "Press ENTER to continue");
        t.key(c.key);
        // Starts as the opposite of what is expected, so the check cannot pass unless the dialog's
        // result arrives.
        bool continued = !c.continued;
        run_script(t, [&] { continued = wait_at_pause(*st, s); });
        EXPECT_EQ(continued, c.continued);
        EXPECT_EQ(st->GLO.REQUEST, c.request);
        EXPECT_EQ(t.beeps(), beeps);
    }
}

TEST_F(Dialogs, EveryOtherKeySoundsTheBellAndThePauseWaitsOn) {
    Screen s(st->con, box(), "DLGHELP");
    s.pause(6, 12, "Press ENTER to continue");
    const std::vector<int> others = {'x', ' ', '1', K_TAB, K_DOWN, K_UP, K_SHIFT_TAB, K_INS, K_DEL,
                                     K_PGDN, K_BACKSPACE, K_F(2), K_ALT('C')};
    // F1 is not among these keys because it opens the help instead of beeping. Tab and the arrows
    // are, since a pause gives them nothing to move to.
    for (int k : others) t.key(k);
    t.then([&] {
         EXPECT_EQ(t.beeps(), static_cast<int>(others.size()));
         EXPECT_TRUE(t.shows("Press ENTER to continue"));
         EXPECT_EQ(st->GLO.REQUEST, Request::Choose) << "nothing answered yet";
     })
        .key(K_ENTER);
    bool continued = false;
    run_script(t, [&] { continued = wait_at_pause(*st, s); });
    EXPECT_TRUE(continued);
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
}

TEST_F(Dialogs, AResizeRedrawsThePauseAndF1ShowsItsHelp) {
    Screen s(st->con, box(), "DLGHELP");
    s.pause(6, 12, "Press ENTER to continue");
    int presents = 0;
    // The count is taken inside the script, when the pause is already drawn, so the next step
    // measures the resize alone.
    t.then([&] { presents = t.presents(); })
        .key(K_RESIZE)
        .then([&] {
            EXPECT_EQ(t.presents(), presents + 1) << "the unchanged screen is sent again after a resize";
            EXPECT_TRUE(t.shows("Press ENTER to continue"));
        })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows(kHelpTitle)); })
        .key(K_ESC)   // closes the help, not the pause
        .then([&] {
            EXPECT_FALSE(t.shows(kHelpTitle));
            EXPECT_TRUE(t.shows("Press ENTER to continue"));
        })
        .key(K_CTRL_ENTER);
    bool continued = false;
    run_script(t, [&] { continued = wait_at_pause(*st, s); });
    EXPECT_TRUE(continued);
    // The resize, F1 and the Esc that closed the help are all handled without a beep.
    EXPECT_EQ(t.beeps(), 0);
}

// ---------------------------------------------------------------- keyed choices

struct Answered {
    std::vector<int> keys;   // the last one answers
    int answer;
    // Beeps added by this case alone: one for each key before the answer.
    int beeps;
};

TEST_F(Dialogs, AYesNoQuestionTakesOnlyItsAnswersAndBeepsAtTheRest) {
    // The answer comes back as typed, so 'n' stays lower case and the caller must list both cases.
    // Enter and Ctrl-Enter, which end a pause, are refused here like 'x', giving three beeps
    // before 'N'.
    const Answered cases[] = {
        {{'Y'}, 'Y', 0},
        {{'n'}, 'n', 0},
        {{'x', K_ENTER, K_CTRL_ENTER, 'N'}, 'N', 3},
        // Ctrl-Esc is a key like the others unless the question names it
        {{K_CTRL_ESC, ' ', K_ESC}, K_ESC, 2},
    };
    for (const Answered& c : cases) {
        SCOPED_TRACE(c.answer);
        const int beeps = t.beeps();
        Screen s(st->con, box(), "DLGHELP");
        s.text(3, 4, "Print the labels now? (Y/N)");
        for (int k : c.keys) t.key(k);
        int answer = 0;
        run_script(t, [&] { answer = wait_for_one_of(s, {'Y', 'y', 'N', 'n', K_ESC}); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(t.beeps() - beeps, c.beeps);
        EXPECT_EQ(st->GLO.REQUEST, Request::Choose) << "a keyed choice answers through its result only";
    }
}

TEST_F(Dialogs, AKeyedChoiceShowsItsTextsHidesTheCursorAndKnowsF1AndResize) {
    // Copied before the window opens. The inner block destroys the Screen, and so closes the
    // window, before the grids are compared.
    const Grid before = st->con.grid();
    {
        Screen s(st->con, box(), "DLGHELP");
        s.text(3, 4, "Nothing to show here");
        t.then([&] {
             EXPECT_EQ(t.text(10, 23, 20), "Nothing to show here");
             EXPECT_FALSE(t.cursor().visible());
         })
            .key(K_RESIZE)
            .key(K_F(1))
            .then([&] { EXPECT_TRUE(t.shows(kHelpTitle)); })
            .key(K_ESC)   // the help's
            .then([&] { EXPECT_TRUE(t.shows("Nothing to show here")); })
            .key(K_ESC);
        int answer = 0;
        // Esc is the one answer taken, yet the first Esc in the script goes to the help window;
        // the second one answers.
        run_script(t, [&] { answer = wait_for_one_of(s, {K_ESC}); });
        EXPECT_EQ(answer, K_ESC);
    }
    EXPECT_EQ(t.beeps(), 0);
    EXPECT_EQ(st->con.grid().cells, before.cells) << "what was under the window is back";
}

// ---------------------------------------------------------------- a line of choices

// Three choices on one line; the second is refused when picked (the dialog
// stays), the others end it.
struct LineOfChoices : Dialogs {
    // Choices passed to the hook, refused ones included. It grows from run to run, so a test that
    // runs several cases clears it first.
    std::vector<int> picked;

    // Returns the number of the choice that ended the dialog, counted from 1, or 0 when it was
    // left with Esc or Ctrl-Esc. The keys are added behind what the script already holds, so a
    // test can queue steps of its own and pass none.
    int run_keys(const std::vector<int>& keys) {
        Screen s(st->con, box(), "DLGHELP");
        s.text(3, 3, "Send to:");
        for (int k : keys) t.key(k);
        // Not a result any case expects, so a dialog that gave none would be noticed.
        int chosen = -1;
        run_script(t, [&] {
            chosen = run_menu_dialog(s, {
                .choices = {{3, 12, "Screen", "Shown in the viewer"},
                            {3, 20, "Printer", "Printed on the port"},
                            {3, 29, "Disk", "Copied to a file"}},
                .description_row = 4, .description_col = 3, .description_width = 30,
                .picked = [&](int c) {
                    picked.push_back(c);
                    // False for the second choice keeps the dialog running; true for the others
                    // ends it with that number.
                    return c != 2;
                },
            });
        });
        return chosen;
    }
};

struct MenuCase {
    std::vector<int> keys;
    int chosen;
    std::vector<int> picked;
    int beeps;
};

TEST_F(LineOfChoices, TheArrowsALetterEnterAndEscChoose) {
    // A letter moves the highlight and does not pick: 'd' needs an Enter to give 3. In the refused
    // case 'p' and Enter record 2, the dialog stays there, and Down and Enter then give 3, so
    // picked is {2, 3}. Leaving after a refusal returns 0 but keeps the 2 in picked. Unknown keys
    // beep and leave the highlight on the first choice.
    const MenuCase cases[] = {
        {{K_ENTER}, 1, {1}, 0},
        {{K_RIGHT, K_RIGHT, K_CTRL_ENTER}, 3, {3}, 0},
        {{'d', K_ENTER}, 3, {3}, 0},
        {{K_LEFT, K_ENTER}, 3, {3}, 0},   // round from the first to the last
        {{K_END, K_HOME, K_ENTER}, 1, {1}, 0},
        // a refused choice keeps the dialog open on it
        {{'p', K_ENTER, K_DOWN, K_ENTER}, 3, {2, 3}, 0},
        {{K_ESC}, 0, {}, 0},
        {{K_RIGHT, K_ENTER, K_CTRL_ESC}, 0, {2}, 0},
        {{'x', '9', K_INS, K_ENTER}, 1, {1}, 3},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        picked.clear();
        const int beeps = t.beeps();
        EXPECT_EQ(run_keys(c.keys), c.chosen);
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(t.beeps() - beeps, c.beeps);
    }
}

TEST_F(LineOfChoices, TheDescriptionFollowsTheHighlightAndARefusedChoiceStaysHighlighted) {
    // window row 4 from column 3 is screen row 11 from column 22; the line
    // is blanked to its end when the description changes
    auto description = [&] {
        // Reads the full width of 30, so remains of a longer text would be caught: without the
        // blanking, "Copied to a file" over "Printed on the port" would end in "fileort".
        std::string d = t.text(11, 22, 30);
        while (!d.empty() && d.back() == ' ') d.pop_back();
        return d;
    };
    // A highlighted label has the window's text colour as its background. The labels at window
    // columns 12 and 20 start at screen columns 31 and 39.
    auto highlighted = [&](int col) { return t.cell(10, col).bg == box().fg; };
    t.then([&] {
         EXPECT_EQ(description(), "Shown in the viewer");
         EXPECT_TRUE(highlighted(31));
     })
        .key(K_RIGHT)
        .then([&] {
            EXPECT_EQ(description(), "Printed on the port");
            EXPECT_TRUE(highlighted(39));
            EXPECT_FALSE(highlighted(31));
        })
        .key(K_ENTER)   // refused
        .then([&] {
            EXPECT_EQ(description(), "Printed on the port");
            EXPECT_TRUE(highlighted(39));
        })
        .key('D')
        .then([&] { EXPECT_EQ(description(), "Copied to a file"); })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows(kHelpTitle)); })
        .keys({K_ESC, K_ESC});
    // The script is already queued above. Its first closing Esc ends the help and the second
    // leaves the dialog, hence 0.
    EXPECT_EQ(run_keys({}), 0);
    // Moving to the third choice with 'D' does not call the hook; just the refused Enter did.
    EXPECT_EQ(picked, std::vector<int>{2});
}

// ---------------------------------------------------------------- a small window of entries

// A hidden entry point (field 1) or none, two one-digit entries of which the
// first takes 1 to 9 only, and the pause.
struct Entries : Dialogs {
    uint8_t first = 1, second = 0;
    std::vector<std::pair<int, int>> completed;   // (field, key)
    // Field numbers as the screen gives them out, starting at 1. With the entry point present each
    // is one higher, so the hook compares with first_field and not with a fixed number.
    int first_field = 0, second_field = 0, pause = 0;

    // The script is called once the fields exist and before the dialog starts, so it can queue
    // keys for this run. Returns true when the pause was passed and false when the dialog was
    // left.
    bool run_keys(bool entry_point, bool from_first, const std::function<void()>& script) {
        Screen s(st->con, box(), "DLGHELP");
        // Has to be added before the entries to become field 1.
        if (entry_point) s.hidden();
        first_field = s.entry(3, 4, Picture::number(1), &first);
        second_field = s.entry(4, 4, Picture::number(1), &second);
        pause = s.pause(6, 10, "[ENTER] to continue");
        script();
        bool continued = false;
        run_script(t, [&] {
            continued = run_entry_dialog(*st, s, {
                .pause = pause,
                .completed = [&](int n, int k) {
                    // Recorded before the check, so a refused field appears in the list too.
                    completed.emplace_back(n, k);
                    // A refusal takes all three steps: the beep, putting the cursor back on the
                    // field, and false to stop the dialog from going on. The second entry has no
                    // such check and may stay 0.
                    if (n == first_field && first == 0) {
                        s.beep();
                        s.select(first_field);
                        return false;
                    }
                    return true;
                },
                .select_all_from_first = from_first,
            });
        });
        return continued;
    }
    using Done = std::vector<std::pair<int, int>>;
};

TEST_F(Entries, ThePausePassedWithEnterEndsItAsDone) {
    const bool continued = run_keys(false, false, [&] {
        // A single digit fills the entry, but the field is completed by the Enter after it, as the
        // recorded keys show.
        t.type("3").key(K_ENTER).type("4").key(K_ENTER)
            .key('x')   // the pause beeps and stays
            .then([&] { EXPECT_EQ(t.beeps(), 1); })
            .key(K_ENTER);
    });
    EXPECT_TRUE(continued);
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(completed, (Done{{1, K_ENTER}, {2, K_ENTER}})) << "the pause is the kit's, not the hook's";
}

TEST_F(Entries, ARefusedValueKeepsTheCursorOnItsField) {
    const bool continued = run_keys(true, false, [&] {
        t.type("0").key(K_ENTER)
            .then([&] {
                EXPECT_EQ(t.beeps(), 1);
                // Window row 3 is screen row 10; the second entry would be on row 11.
                EXPECT_EQ(t.cursor().row, 10) << "still on the first entry";
            })
            .type("7").key(K_ENTER).key(K_ENTER).key(K_ENTER);
    });
    EXPECT_TRUE(continued);
    EXPECT_EQ(first, 7);
}

struct Leaving {
    bool entry_point;
    std::vector<int> keys;
};

TEST_F(Entries, CtrlEscOrEscOnTheFirstFieldLeavesUnanswered) {
    // Esc goes back one field at a time and leaves from the first entry, whether or not an entry
    // point lies before it. From the pause that takes three: to the second entry, to the first,
    // and out. Ctrl-Esc leaves at once from where it is pressed. The Enters get through because
    // the first entry starts at 1, which the hook accepts.
    const Leaving cases[] = {
        {false, {K_ESC}},
        {true, {K_ESC}},                       // back onto the entry point, and out
        {false, {K_ENTER, K_ESC, K_ESC}},      // back a field, then out
        {true, {K_ENTER, K_ENTER, K_ESC, K_ESC, K_ESC}},
        {false, {K_ENTER, K_CTRL_ESC}},
        {true, {K_ENTER, K_ENTER, K_CTRL_ESC}},   // from the pause
    };
    for (const Leaving& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        st->GLO.REQUEST = Request::Choose;
        const bool continued = run_keys(c.entry_point, false, [&] {
            for (int k : c.keys) t.key(k);
        });
        EXPECT_FALSE(continued);
        EXPECT_EQ(st->GLO.REQUEST, Request::Choose);
    }
}

// Unlike Esc, which leaves the dialog through the entry point, Up comes back to the first entry
// without a beep. Three Enters then pass the two entries and the pause.
TEST_F(Entries, UpOntoAHiddenEntryPointTurnsTheCursorForward) {
    const bool continued = run_keys(true, false, [&] {
        t.key(K_UP)
            .then([&] {
                EXPECT_EQ(t.cursor().row, 10) << "back on the first entry";
                EXPECT_EQ(t.beeps(), 0);
            })
            .keys({K_ENTER, K_ENTER, K_ENTER});
    });
    EXPECT_TRUE(continued);
}

TEST_F(Entries, CtrlEnterTakesTheFieldsFromWhereItIsPressedOrFromTheFirst) {
    // pressed on the second entry: from there
    EXPECT_TRUE(run_keys(false, false, [&] { t.key(K_ENTER).key(K_CTRL_ENTER); }));
    // Ctrl-Enter completes the second entry and passes the pause as well, with no further key.
    // Field 1 is not visited again.
    EXPECT_EQ(completed, (Done{{1, K_ENTER}, {2, K_CTRL_ENTER}}));

    // the same with the pass from the first field: the first is checked again
    completed.clear();
    EXPECT_TRUE(run_keys(false, true, [&] { t.key(K_ENTER).key(K_CTRL_ENTER); }));
    // Field 1 appears twice: once for its own Enter, and once more because Ctrl-Enter on the
    // second entry restarts at the first field.
    EXPECT_EQ(completed, (Done{{1, K_ENTER}, {1, K_CTRL_ENTER}, {2, K_CTRL_ENTER}}));
}

TEST_F(Entries, ARefusedFieldStopsThePassFromTheFirstAndTheNextCtrlEnterStartsAgain) {
    // Makes the first entry invalid from the start, so the pass is refused without anything being
    // typed.
    first = 0;
    const bool continued = run_keys(true, true, [&] {
        t.key(K_CTRL_ENTER)   // the pass from the entry point stops at the first entry
            .then([&] {
                EXPECT_EQ(t.beeps(), 1);
                EXPECT_EQ(t.cursor().row, 10);
            })
            .type("5")
            .key(K_CTRL_ENTER);   // a pass of its own, again from the entry point
    });
    EXPECT_TRUE(continued);
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    EXPECT_EQ(first, 5);
    // fields 1 (the entry point), 2 and 3 (the entries), 4 the pause
    EXPECT_EQ(completed, (Done{{1, 0}, {1, K_CTRL_ENTER}, {2, K_CTRL_ENTER},
                               {1, K_CTRL_ENTER}, {2, K_CTRL_ENTER}, {3, K_CTRL_ENTER}}));
}

}  // namespace
}  // namespace orb
