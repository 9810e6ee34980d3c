// Drawing, windows that restore what was under them, keys through the console.
#include <gtest/gtest.h>

#include "support/console.hpp"
#include "runtime/base/text.hpp"

namespace orb {
namespace {

using testing::ConsoleFixture;

// Draws text and windows through the console of a fixture built new in each test, then compares
// the terminal's cells, or whole copies of the grid, with what should be there. Rows run from 1 to
// 25 and columns from 1 to 80. The key tests first queue a script on the terminal, and the
// console's waits then read it in order. A "then" step in that script runs during a wait, so it
// sees the screen as it stands at that moment.
TEST(ConsoleDrawing, ShowClipsAtTheScreenEdgeAndUsesTheCurrentColours) {
    ConsoleFixture f;
    f.con->set_colors(14, 1);
    // Columns 76 to 80 hold five cells, so the last three letters are cut. Rows 26 and 0 below lie
    // just outside the screen on either side.
    f.con->show(3, 76, "abcdefgh");
    f.con->show(26, 1, "off the screen");
    f.con->show(0, 1, "off the screen");
    auto& t = f.shown();
    EXPECT_EQ(t.text(3, 76, 5), "abcde");
    EXPECT_EQ(t.cell(3, 76).fg, 14);
    EXPECT_EQ(t.cell(3, 76).bg, 1);
    EXPECT_EQ(t.cell(3, 75).bg, 0);
    EXPECT_FALSE(t.shows("off the screen"));
}

TEST(ConsoleDrawing, CenteredInEightyColumns) {
    ConsoleFixture f;
    f.con->show_centered(25, "SHARING FILE: CLIENTS");   // 21 characters
    // 80 - 21 leaves 59 blanks: 29 to the left, so the text starts in column 30, and the odd one
    // falls to the right.
    EXPECT_EQ(f.shown().find("SHARING FILE: CLIENTS"), std::make_pair(25, 30));
    f.con->show_centered(24, std::string(80, 'x'));
    EXPECT_EQ(f.shown().find(std::string(80, 'x')), std::make_pair(24, 1));
}

TEST(ConsoleDrawing, ControlCharactersNeverReachTheScreen) {
    ConsoleFixture f;
    f.con->show(1, 1, "a\x1b[2Jb\tc");
    // ESC and the tab each become one blank, so the eight characters still fill eight cells and
    // the rest of the sequence shows as plain text.
    EXPECT_EQ(f.shown().text(1, 1, 8), "a [2Jb c");
}

TEST(ConsoleDrawing, ScrollUpAndDownBlanksTheFreedLines) {
    ConsoleFixture f;
    for (int r = 1; r <= 4; ++r) f.con->show(10 + r, 5, "line" + std::to_string(r));
    f.con->show(11, 20, "outside");
    // The rectangle is rows 11 to 14, columns 5 to 9; a positive count moves its text up.
    f.con->scroll(11, 5, 4, 5, 1);
    auto& t = f.shown();
    EXPECT_EQ(t.text(11, 5, 5), "line2");
    EXPECT_EQ(t.text(13, 5, 5), "line4");
    EXPECT_EQ(t.text(14, 5, 5), "     ");
    EXPECT_EQ(t.text(11, 20, 7), "outside");   // beside the rectangle: untouched
    // A negative count moves down: line2 goes from row 11 to 13, line3 from 12 to 14, and line4 is
    // pushed out.
    f.con->scroll(11, 5, 4, 5, -2);
    EXPECT_EQ(f.shown().text(11, 5, 5), "     ");
    EXPECT_EQ(f.shown().text(13, 5, 5), "line2");
}

TEST(ConsoleWindows, StackedWindowsRestoreCellsColoursAndCursor) {
    ConsoleFixture f;
    // Each row gets a letter of its own, B to Z, so a row restored in the wrong place would show.
    for (int r = 1; r <= 25; ++r) f.con->show(r, 1, std::string(80, static_cast<char>('A' + r % 26)));
    f.con->set_colors(2, 0);
    f.con->set_cursor(5, 5);
    const Grid before = f.con->grid();
    {
        Window a = f.con->open_window({.row = 3, .col = 10, .rows = 10, .cols = 40, .frame = Frame::Single,
                                       .title = "First", .fg = 15, .bg = 1});
        EXPECT_EQ(f.con->window_depth(), 1);
        f.con->show(5, 12, "inside the first");
        const Grid with_a = f.con->grid();
        {
            // Covers rows 8 to 17 and columns 30 to 69, overlapping the first window. It closes at
            // the end of its block, before the first one does.
            Window b = f.con->open_window({.row = 8, .col = 30, .rows = 10, .cols = 40, .frame = Frame::Double,
                                           .title = "Second", .fg = 0, .bg = 7});
            EXPECT_EQ(f.con->window_depth(), 2);
            auto& t = f.shown();
            EXPECT_EQ(t.text(8, 30, 1), "╔");
            EXPECT_EQ(t.text(17, 69, 1), "╝");
            EXPECT_TRUE(t.shows(" Second "));
            EXPECT_EQ(t.cell(9, 31).bg, 7);
        }
        EXPECT_EQ(f.con->grid().cells, with_a.cells);
        auto& t = f.shown();
        EXPECT_EQ(t.text(3, 10, 1), "┌");
        EXPECT_EQ(t.text(12, 49, 1), "┘");
        EXPECT_TRUE(t.shows(" First "));
    }
    EXPECT_EQ(f.con->window_depth(), 0);
    EXPECT_EQ(f.con->grid().cells, before.cells);
    EXPECT_EQ(f.con->cursor().row, 5);
    EXPECT_EQ(f.con->fg(), 2);
}

TEST(ConsoleWindows, AWindowPartlyOffTheScreenRestoresWhatItCovered) {
    ConsoleFixture f;
    f.con->show(24, 70, "0123456789");
    const Grid before = f.con->grid();
    {
        // Just rows 22 to 25 and columns 75 to 80 are on the screen. The digits 0 to 4 stay
        // visible to the left, and the 5 in column 75 is covered.
        Window w = f.con->open_window({.row = 22, .col = 75, .rows = 10, .cols = 20});
        EXPECT_EQ(f.shown().text(24, 70, 5), "01234");
        EXPECT_NE(f.shown().text(24, 75, 1), "5");
    }
    EXPECT_EQ(f.con->grid().cells, before.cells);
}

TEST(ConsoleWindows, MovedHandleClosesOnce) {
    ConsoleFixture f;
    f.con->show(1, 1, "under");
    Window a = f.con->open_window({.row = 1, .col = 1, .rows = 3, .cols = 10});
    Window b = std::move(a);
    EXPECT_FALSE(a.is_open());
    EXPECT_TRUE(b.is_open());
    b.close();
    // A second close does nothing, so the depth stays at 0.
    b.close();
    EXPECT_EQ(f.shown().text(1, 1, 5), "under");
    EXPECT_EQ(f.con->window_depth(), 0);
}

TEST(ConsoleKeys, WaitKeyDrawsFirstAndSkipsResizeAndNoKey) {
    ConsoleFixture f;
    f.term->then([&] { EXPECT_TRUE(f.term->shows("drawn before the wait")); })
        .key(K_RESIZE)
        .key(K_NONE)
        .key('x');
    f.con->show(1, 1, "drawn before the wait");
    EXPECT_EQ(f.con->wait_key(), 'x');
    EXPECT_EQ(f.con->last_key(), 'x');
}

TEST(ConsoleKeys, KeyWaitingBeepAndTheEndOfTheScript) {
    ConsoleFixture f;
    EXPECT_FALSE(f.con->key_waiting());
    f.term->key(K_ENTER);
    // Asking does not take the key: the wait below still gets this Enter.
    EXPECT_TRUE(f.con->key_waiting());
    f.con->beep();
    f.con->beep();
    EXPECT_EQ(f.term->beeps(), 2);
    EXPECT_EQ(f.con->wait_key(), K_ENTER);
    f.con->show(12, 30, "still waiting here");
    try {
        f.con->wait_key();
        FAIL() << "an ended script must not hang or invent keys";
    } catch (const ScriptEnded& e) {
        EXPECT_NE(std::string(e.what()).find("still waiting here"), std::string::npos);
    }
}

TEST(ConsoleKeys, ScriptedBytesGoThroughTheDecoder) {
    ConsoleFixture f;
    // Four keys in one run of bytes: two forms of Ctrl-Enter, F1, and a last ESC with nothing
    // after it, which must be read as the Esc key.
    f.term->bytes("\x1b[13;5u\x13\x1bOP\x1b");
    EXPECT_EQ(f.con->wait_key(), K_CTRL_ENTER);
    EXPECT_EQ(f.con->wait_key(), K_CTRL_ENTER);
    EXPECT_EQ(f.con->wait_key(), K_F(1));
    EXPECT_EQ(f.con->wait_key(), K_ESC);
}

}  // namespace
}  // namespace orb
