// The report viewer as a user meets it: the full-screen frame and its legend,
// the lines of a report file as the PC character set shows them, the end row,
// scrolling in both directions, and the error window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "output/routing/show_file.hpp"
#include "runtime/console/help.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/base/text.hpp"
#include "support/station.hpp"

namespace orb {
namespace {

using namespace orb::testing;

std::string rep(std::string_view s, int n) {
    std::string out;
    // n counts copies of s, not bytes: rep("─", 33) fills 33 columns but is 99 bytes long. For n
    // of 0 the result is empty.
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// "LINE 0001" .. as report lines ending in CR LF.
std::string numbered(int from, int to) {
    std::string out;
    char buf[32];
    for (int i = from; i <= to; ++i) {
        std::snprintf(buf, sizeof buf, "LINE %04d\r\n", i);
        out += buf;
    }
    return out;
}
// Must keep the same format as numbered(), without the CR LF, because expected_page() compares the
// screen with it.
std::string line_text(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "LINE %04d", i);
    return buf;
}

// The end row of a complete file, as the 80-column window shows it from
// column 1: " End of File " from position 33.
const std::string kEndRow = rep("─", 33) + " End of File " + rep("─", 34);
// ... and of a file cut at 6000 lines: the text from position 13.
const std::string kPrematureRow =
    rep("═", 13) + " PREMATURE END -- File is to large to show on screen " + rep("═", 14);

// Each test writes a report into dir, queues its checks and keys on t, and then calls view() or
// SHOWTEXT, which works through them. The members depend on one another in the order they are
// declared.
struct Viewer : ::testing::Test {
    TempDir dir;
    TestStation s{dir.path()};
    HeadlessTerminal& t = *s.term;
    const std::string name = "RP31234.TMP";

    void write(const std::string& bytes, const std::string& file = "RP31234.TMP") {
        // Binary, so that CR, LF and control bytes reach the disk exactly as given. The stream
        // closes when the function returns, before the viewer opens the file.
        std::ofstream out(dir / file, std::ios::binary);
        out << bytes;
    }
    // Comes back when the viewer is left, so the keys have to be queued before the call, with Esc
    // as the last one, or a single key for the error window.
    void view(const std::string& file = "RP31234.TMP") { SHOW_FILE(*s, 1, file); }
    std::string row(int r) const { return t.row_text(r); }
    // Without the trailing blanks, for rows where the text matters and not the padding to 80
    // columns.
    std::string trimmed_row(int r) const { return clip(t.row_text(r)); }
    // The 24 text rows of the viewer.
    std::vector<std::string> page() const {
        std::vector<std::string> rows;
        for (int r = 1; r <= 24; ++r) rows.push_back(trimmed_row(r));
        return rows;
    }
    // What a page from line index TOP of a file of numbered lines 1..N shows.
    static std::vector<std::string> expected_page(int top, int n, const std::string& end_row = kEndRow) {
        std::vector<std::string> rows;
        for (int r = 0; r < 24; ++r) {
            int i = top + r;
            rows.push_back(i < n ? line_text(i + 1) : i == n ? clip(end_row) : "");
        }
        return rows;
    }
};

// ---------------------------------------------------------------- the frame

// Records the screen the first time it is shown: the frame with its box,
// before the file is read.
struct FirstShown : HeadlessTerminal {
    std::optional<Grid> first;
    void present(const Grid& g, CursorPos c, bool full) override {
        // Later screens must not replace the first one, as the box is gone once the text is shown.
        if (!first) first = g;
        HeadlessTerminal::present(g, c, full);
    }
};

std::string grid_text(const Grid& g, int row, int col, int len) {
    std::string out;
    // Takes len cells, not bytes: a box character is one cell but several bytes in the resulting
    // UTF-8 text.
    for (int c = col; c < col + len; ++c) utf8_append(out, g.at(row, c).ch);
    return out;
}

TEST(ViewerFrame, PleaseWaitBoxIsShownWhileTheFileIsRead) {
    TempDir dir;
    auto term = std::make_unique<FirstShown>();
    // The reference is taken before the pointer is moved into the station, which owns the terminal
    // from then on; t is valid as long as st is.
    FirstShown& t = *term;
    Station st(dir.path(), std::move(term), std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)));
    { std::ofstream(dir / "R.TMP", std::ios::binary) << numbered(1, 40); }
    // Queued before the call, for the viewer waits for a key once the file is shown. The box
    // itself is checked afterwards, in the recorded screen.
    t.key(K_ESC);
    SHOW_FILE(st, 1, "R.TMP");
    // An ASSERT, since the lines below read the optional, which must not be done when it is empty.
    ASSERT_TRUE(t.first.has_value());
    EXPECT_EQ(grid_text(*t.first, 9, 33, 11), "Please Wait");
    EXPECT_EQ(grid_text(*t.first, 11, 32, 15), "Reading File...");
    EXPECT_EQ(grid_text(*t.first, 1, 1, 3), "╔══");   // the frame: nothing of the file yet
    EXPECT_EQ(st.errorcode(), 0);
}

TEST_F(Viewer, LegendOnRowTwentyFiveAtItsColumns) {
    write(numbered(1, 5));
    struct Legend { int col; const char* text; };
    // Each text with the column of its first character. The arrows fill columns 2 to 5, with
    // blanks at 1 and 6 and "Scroll" from 7.
    const Legend legend[] = {{2, "↑↓←→"}, {7, "Scroll"}, {16, "PGUP"},  {21, "Page up"},
                             {31, "PGDN"}, {36, "Page down"}, {48, "END"}, {52, "bottom"},
                             {61, "HOME"}, {66, "top"},   {72, "ESC"},  {76, "Quit"}};
    t.then([&] {
         // The length is counted in characters, because the four arrows take twelve bytes but four
         // columns.
         for (const Legend& l : legend)
             EXPECT_EQ(t.text(25, l.col, static_cast<int>(utf8_length(l.text))), l.text) << "column " << l.col;
         EXPECT_EQ(t.text(25, 1, 1), " ");
         EXPECT_EQ(t.text(25, 6, 1), " ");
         // the box is covered by the text once it is shown
         EXPECT_FALSE(t.shows("Please Wait"));
         EXPECT_FALSE(t.shows("Reading File..."));
         EXPECT_FALSE(t.cursor().visible());
     }).key(K_ESC);
    view();
}

TEST_F(Viewer, LeavingPutsBackTheScreenAndLeavesTheFileAsItWas) {
    const std::string bytes = numbered(1, 30) + "\f";
    write(bytes);
    // Something recognisable on the screen and an unusual cursor position, so that a restore that
    // leaves out either one fails below.
    s->con.show(3, 3, "UNDER THE VIEWER");
    s->con.set_cursor(7, 9);
    t.then([&] { EXPECT_EQ(trimmed_row(1), line_text(1)); }).keys({K_PGDN, K_DOWN, K_ESC});
    view();
    // Sends the station's screen to the terminal, whose copy the checks below read.
    s->con.refresh();
    EXPECT_EQ(t.text(3, 3, 16), "UNDER THE VIEWER");
    EXPECT_EQ(t.cursor().row, 7);
    EXPECT_EQ(t.cursor().col, 9);
    // The whole file is compared, with its CR LF pairs and the closing form feed: what the viewer
    // drops for display must stay in the file.
    EXPECT_EQ(read_file(dir / name), bytes);
    EXPECT_EQ(s->errorcode(), 0);
    EXPECT_EQ(t.beeps(), 0);
    EXPECT_EQ(t.keys_left(), 0u);
}

// ---------------------------------------------------------------- what is shown

TEST_F(Viewer, LinesThenTheEndRowThenBlankRows) {
    // Three line feeds make three lines, the empty one included. The form feed after the last of
    // them makes no line, so the end row comes on row 4.
    write("FIRST\r\n\r\nTHIRD LINE\r\n\f");
    t.then([&] {
         EXPECT_EQ(trimmed_row(1), "FIRST");
         EXPECT_EQ(trimmed_row(2), "");
         EXPECT_EQ(trimmed_row(3), "THIRD LINE");
         EXPECT_EQ(row(4), kEndRow);
         for (int r = 5; r <= 24; ++r) EXPECT_EQ(trimmed_row(r), "") << r;
         // the frame's colours throughout the window
         EXPECT_EQ(t.cell(1, 1).fg, 15);
         EXPECT_EQ(t.cell(1, 1).bg, 1);
         EXPECT_EQ(t.cell(24, 80).bg, 1);
     }).key(K_ESC);
    view();
}

TEST_F(Viewer, LastLineWithoutLineFeedIsNotShownTheEndRowTakesItsPlace) {
    // A line counts when its line feed is there. Two line feeds make two lines, and the end row
    // stands at index 2, on row 3.
    write("ONE\r\nTWO\r\nPARTIAL LAST LINE");
    t.then([&] {
         EXPECT_EQ(trimmed_row(1), "ONE");
         EXPECT_EQ(trimmed_row(2), "TWO");
         EXPECT_EQ(row(3), kEndRow);
         EXPECT_FALSE(t.shows("PARTIAL"));
     }).key(K_ESC);
    view();
}

TEST_F(Viewer, EmptyFileShowsOnlyTheEndRowAndScrollsNowhere) {
    // With no lines the end row has index 0 and is the top line from the start, so there is
    // nowhere to scroll in either direction.
    write("");
    t.then([&] {
         EXPECT_EQ(row(1), kEndRow);
         for (int r = 2; r <= 24; ++r) EXPECT_EQ(trimmed_row(r), "") << r;
     }).keys({K_UP, K_DOWN, K_PGDN, K_END})
        .then([&] {
            EXPECT_EQ(row(1), kEndRow);
            EXPECT_EQ(t.beeps(), 2);   // Up and Down; PgDn and End simply stay
        })
        .key(K_ESC);
    view();
    EXPECT_EQ(s->errorcode(), 0);
}

TEST_F(Viewer, TabsExpandToEveryEighthColumnAndControlBytesNeverShow) {
    struct Case { std::string bytes, shown; };
    // A tab fills up to the next column of 9, 17, 25 and so on, counted in columns shown: after
    // "AB" it fills columns 3 to 8 and C stands in column 9. The literal "A\x1b" "B" is in two
    // parts because a hex escape would take the B as a further digit.
    const Case cases[] = {
        {"\tA\tB", rep(" ", 8) + "A" + rep(" ", 7) + "B"},             // columns 9 and 17
        {"ABCDEFGH\tX", "ABCDEFGH" + rep(" ", 8) + "X"},                // a tab at column 9 goes to 17
        {"AB\tC", "AB" + rep(" ", 6) + "C"},
        {"\f\rTOTAL\r", "TOTAL"},                                       // form feed, carriage return
        {"A\x01\x07\x12\x19Z", "AZ"},                                   // bytes 1 to 25 are dropped
        {"A\x1b" "B", "A←B"},                                           // 27 is past them: its glyph
        {"\x0c\tX", rep(" ", 8) + "X"},                                 // a dropped byte takes no column
    };
    std::string bytes;
    // A line for each case, so case i is found on row i + 1 and a wrong width in one case cannot
    // shift the next.
    for (const Case& c : cases) bytes += c.bytes + "\r\n";
    write(bytes);
    t.then([&] {
         for (size_t i = 0; i < std::size(cases); ++i)
             EXPECT_EQ(trimmed_row(static_cast<int>(i) + 1), cases[i].shown) << "line " << i + 1;
     }).key(K_ESC);
    view();
}

TEST_F(Viewer, PcCharacterSetBytesShowAsTheirGlyphs) {
    // The byte is unsigned, as most of the values lie above 0x7F and the failure message prints
    // them as numbers.
    struct Case { unsigned char byte; const char* glyph; };
    const Case cases[] = {{0xC4, "─"}, {0xCD, "═"}, {0xFB, "√"}, {0xB3, "│"}, {0xDA, "┌"},
                          {0xC9, "╔"}, {0x81, "ü"}, {0x9C, "£"}, {0xDB, "█"}, {0x7F, "⌂"}};
    std::string bytes;
    // The brackets show the width as well: the glyph has to fill exactly one column for the
    // closing bracket to stand in the third.
    for (const Case& c : cases) bytes += std::string("[") + static_cast<char>(c.byte) + "]\r\n";
    write(bytes);
    t.then([&] {
         for (size_t i = 0; i < std::size(cases); ++i)
             EXPECT_EQ(t.text(static_cast<int>(i) + 1, 1, 3), std::string("[") + cases[i].glyph + "]")
                 << "byte " << static_cast<int>(cases[i].byte);
     }).key(K_ESC);
    view();
}

// ---------------------------------------------------------------- the line table

struct LineLimit {
    int lines;            // numbered lines, each ending in a line feed
    std::string after;    // bytes after the last line feed
    // True when more than 6000 complete lines are in the file; it selects the end row expected.
    bool too_large;
};

// Found by gtest through the type of its argument. Failure messages then describe the case in
// words instead of dumping the bytes of the struct.
void PrintTo(const LineLimit& c, std::ostream* os) {
    *os << c.lines << " lines" << (c.after.empty() ? "" : " and a partial one");
}

// Viewer is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
struct ViewerLineLimit : Viewer, ::testing::WithParamInterface<LineLimit> {};

TEST_P(ViewerLineLimit, AtMostSixThousandLinesThenTheEndRow) {
    const LineLimit& c = GetParam();
    write(numbered(1, c.lines) + c.after);
    const int shown = std::min(c.lines, 6000);
    const std::string& end = c.too_large ? kPrematureRow : kEndRow;
    t.key(K_END)
        .then([&] {
            // End: the end row on the last row of the window
            EXPECT_EQ(page(), expected_page(shown - 23, shown, end));
            // Compared once more at full width, because page() and expected_page() cut the
            // trailing blanks.
            EXPECT_EQ(row(24), end);
        })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(row(24), end); });   // the next page would be past the end row: stays
    // End left the top at shown - 23, so 23 Downs bring it to shown, the index of the end row.
    // These are silent; the next Down has nowhere to go and sounds the bell.
    for (int i = 0; i < 23; ++i) t.key(K_DOWN);   // until the end row is the top line
    t.then([&] {
            EXPECT_EQ(row(1), end);
            EXPECT_EQ(t.beeps(), 0);
        })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .key(K_ESC);
    view();
    EXPECT_EQ(s->errorcode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerLineLimit,
                         ::testing::Values(LineLimit{5999, "", false},
                                           // exactly 6000 lines: every one is shown, nothing is missing
                                           LineLimit{6000, "", false},
                                           // a last partial line is never shown, so nothing is missing
                                           LineLimit{6000, "PARTIAL", false},
                                           LineLimit{6001, "", true},
                                           LineLimit{25000, "\f", true}),
                         [](const auto& param_info) {
                             // The number alone would name two cases 6000, and gtest needs
                             // distinct names. With the suffix they are 6000 and 6000Partial.
                             return std::to_string(param_info.param.lines) + (param_info.param.after.empty() ? "" : "Partial");
                         });

TEST_F(Viewer, LinesAfterALongLineAreReadFromTheirOwnStart) {
    // a line longer than the 299 bytes read of it, and lines around it
    std::string longline;
    // Forty blocks of ten, 400 bytes in all. The letter changes from block to block, so a piece
    // shown from a wrong place in the line is noticed.
    for (int i = 0; i < 40; ++i) longline += "L" + std::string(9, static_cast<char>('a' + i % 26));
    // Both long lines have to be skipped to their own line feed. A reader that stopped after its
    // 299 bytes would show the remainder as further lines, and AFTER and LAST would come too low.
    write("BEFORE\r\n" + longline + "\r\nAFTER\r\n" + rep("y", 5000) + "\r\nLAST\r\n");
    t.then([&] {
         EXPECT_EQ(trimmed_row(1), "BEFORE");
         EXPECT_EQ(t.text(2, 1, 20), "Laaaaaaaaa" "Lbbbbbbbbb");
         EXPECT_EQ(trimmed_row(3), "AFTER");
         EXPECT_EQ(trimmed_row(4), rep("y", 80));
         EXPECT_EQ(trimmed_row(5), "LAST");
         EXPECT_EQ(row(6), kEndRow);
     }).key(K_CTRL_RIGHT)
        .then([&] {
            // columns 230 .. 309: bytes 230 .. 299 of the long line, nothing after byte 299
            EXPECT_EQ(clip(t.text(2, 1, 80)), longline.substr(229, 70));
            EXPECT_EQ(clip(t.text(4, 1, 80)), rep("y", 70));
        })
        .keys({K_UP, K_DOWN, K_DOWN, K_UP, K_CTRL_LEFT})
        .then([&] {
            // The first Up finds the top and does nothing, two Downs lead to index 2 and the last
            // Up to index 1. The long line, scrolled out and back in, must again be drawn from its
            // first byte.
            EXPECT_EQ(trimmed_row(1), longline.substr(0, 80));
            EXPECT_EQ(trimmed_row(2), "AFTER");
        })
        .key(K_ESC);
    view();
}

// ---------------------------------------------------------------- vertical keys

TEST_F(Viewer, UpAndDownScrollOneRowAndBeepAtTheEnds) {
    // With 30 lines the top index may run from 0 to 30. Five Downs lead to 5 and two Ups back to
    // 3.
    write(numbered(1, 30));
    t.key(K_UP)
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);   // already at the top
            EXPECT_EQ(page(), expected_page(0, 30));
        })
        .keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN})
        .then([&] { EXPECT_EQ(page(), expected_page(5, 30)); })
        .keys({K_UP, K_UP})
        .then([&] {
            EXPECT_EQ(page(), expected_page(3, 30));
            // Still the one beep from the first Up: moves that succeed are silent.
            EXPECT_EQ(t.beeps(), 1);
        })
        .key(K_ESC);
    view();
}

TEST_F(Viewer, PageKeysHomeAndEnd) {
    // The page keys move by 24 whatever the position: after a Down, PgUp goes from 25 to 1, and
    // the next one stops at 0. PgDn can reach index 48, further than End with 60 - 24 + 1 = 37,
    // because End places the end row at the foot of the window.
    write(numbered(1, 60));   // L = 60
    t.key(K_PGDN)
        .then([&] { EXPECT_EQ(page(), expected_page(24, 60)); })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(page(), expected_page(48, 60)); })   // the last page
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(page(), expected_page(48, 60)); })   // 72 is past the end row: stays
        .key(K_PGUP)
        .then([&] { EXPECT_EQ(page(), expected_page(24, 60)); })
        .keys({K_DOWN, K_PGUP})
        .then([&] { EXPECT_EQ(page(), expected_page(1, 60)); })
        .key(K_PGUP)
        .then([&] { EXPECT_EQ(page(), expected_page(0, 60)); })   // not below 0
        .key(K_END)
        .then([&] { EXPECT_EQ(page(), expected_page(37, 60)); })  // L - height + 1
        .key(K_HOME)
        .then([&] { EXPECT_EQ(page(), expected_page(0, 60)); })
        .key(K_CTRL_PGDN)
        .then([&] { EXPECT_EQ(page(), expected_page(37, 60)); })
        .key(K_CTRL_PGUP)
        .then([&] {
            EXPECT_EQ(page(), expected_page(0, 60));
            // A page key that cannot move is silent, unlike Up and Down.
            EXPECT_EQ(t.beeps(), 0);
        })
        .key(K_ESC);
    view();
}

TEST_F(Viewer, PgDnMayLandOnTheEndRowButNeverPastIt) {
    // The pages start at 0, 24 and 48. Index 48 is the end row itself, shown above 23 blank rows;
    // the next step, to 72, is refused.
    write(numbered(1, 48));   // L = 48: two pages of text exactly
    t.keys({K_PGDN, K_PGDN})
        .then([&] { EXPECT_EQ(page(), expected_page(48, 48)); })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(page(), expected_page(48, 48)); })
        .key(K_ESC);
    view();
}

TEST_F(Viewer, EndOnAShortFileStaysAtTheTop) {
    // The formula for End gives 10 - 24 + 1 = -13 here, which must be held at 0.
    write(numbered(1, 10));
    t.key(K_END).then([&] { EXPECT_EQ(page(), expected_page(0, 10)); }).key(K_ESC);
    view();
}

// ---------------------------------------------------------------- horizontal keys

// Thirty blocks of ten: "B000......", "B001......", ... (300 characters).
std::string blocks() {
    std::string s;
    char buf[16];
    for (int i = 0; i < 30; ++i) {
        // Four characters and six dots, ten in all, so block i begins at column 10 * i + 1 and the
        // text in the first column tells how far the view has moved: B002 stands at column 21.
        std::snprintf(buf, sizeof buf, "B%03d......", i);
        s += buf;
    }
    return s;
}

TEST_F(Viewer, LeftAndRightMoveByTenBetweenColumnOneAndTwoHundredThirty) {
    write(blocks() + "\r\nSHORT\r\n");
    auto first_block = [&] { return t.text(1, 1, 4); };
    t.key(K_LEFT)
        .then([&] {
            EXPECT_EQ(first_block(), "B000");   // already at column 1: nothing, no bell
            EXPECT_EQ(t.beeps(), 0);
        })
        .key(K_RIGHT)
        .then([&] {
            EXPECT_EQ(first_block(), "B001");
            EXPECT_EQ(trimmed_row(2), "");   // a line shorter than the left column: a blank row
            // " End of File " begins at column 34 of the end row; with column 11 at the left edge
            // it appears at 34 - 10 = 24.
            EXPECT_EQ(t.text(3, 24, 13), " End of File ");   // the end row too, from column 11
        })
        .keys({K_RIGHT, K_RIGHT, K_LEFT})
        .then([&] { EXPECT_EQ(first_block(), "B002"); })
        .key(K_CTRL_RIGHT)
        .then([&] {
            // column 300 - 80 + 10 = 230 first; of a line only 299 bytes are read,
            // so the window's last ten columns are blank
            EXPECT_EQ(t.text(1, 1, 5), ".B023");
            // B029 begins at column 291, which is window column 62. Nine of its characters are
            // shown, up to column 299.
            EXPECT_EQ(t.text(1, 62, 9), "B029.....");
            EXPECT_EQ(t.text(1, 71, 10), rep(" ", 10));
        })
        .key(K_RIGHT)
        .then([&] { EXPECT_EQ(t.text(1, 1, 5), ".B023"); })   // not past the limit
        .key(K_LEFT)
        .then([&] { EXPECT_EQ(t.text(1, 1, 5), ".B022"); })
        .key(K_CTRL_LEFT)
        .then([&] {
            EXPECT_EQ(first_block(), "B000");
            EXPECT_EQ(trimmed_row(2), "SHORT");
            EXPECT_EQ(row(3), kEndRow);
        })
        .keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT,
               K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT,
               K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT})
        .then([&] {
            // Twenty-two Rights lead from column 1 to 221. The next would give 231 and is held at
            // 230, and the others change nothing, without a bell.
            EXPECT_EQ(t.text(1, 1, 5), ".B023");
            EXPECT_EQ(t.beeps(), 0);
        })
        .key(K_ESC);
    view();
}

TEST_F(Viewer, ScrollingKeepsTheLeftColumn) {
    // 42 lines, with the blocks as the first and the last, so the left column can be read off at
    // both ends of the file.
    write(blocks() + "\r\n" + numbered(1, 40) + blocks() + "\r\n");
    t.keys({K_RIGHT, K_RIGHT, K_END})
        .then([&] {
            // End puts the top at 42 - 24 + 1 = 19, so row 23 has index 41, the last line, and row
            // 24 the end row.
            EXPECT_EQ(t.text(23, 1, 4), "B002");   // the last text line, from column 21
            EXPECT_EQ(t.text(24, 14, 13), " End of File ");   // position 33 from column 21
        })
        .keys({K_HOME, K_UP})
        .then([&] { EXPECT_EQ(t.text(1, 1, 4), "B002"); })
        .key(K_ESC);
    view();
}

// ---------------------------------------------------------------- other keys

TEST_F(Viewer, EveryOtherKeySoundsTheBellAndChangesNothing) {
    write(numbered(1, 40));
    // Ctrl-Esc is among them: it leaves the menu and the pause fields of the program, but here it
    // has to beep like the rest.
    const int others[] = {K_ENTER, 'a', ' ', K_INS, K_DEL, K_TAB, K_CTRL_ENTER, K_CTRL_ESC, K_F(2), K_ALT('X')};
    for (int k : others) t.key(k);
    t.then([&] {
         EXPECT_EQ(t.beeps(), static_cast<int>(std::size(others)));
         EXPECT_EQ(page(), expected_page(0, 40));
     }).key(K_ESC);
    view();
    // Shows that the closing Esc was read too, so none of the other keys had ended the viewer
    // before it.
    EXPECT_EQ(t.keys_left(), 0u);
}

TEST_F(Viewer, F1ShowsTheViewersHelpTopic) {
    // This fixture copies no help file into its directory, so the console is pointed at the one in
    // the source tree.
    s->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    write(numbered(1, 40));
    // The Down comes first so that the check after the help can tell a viewer that kept its place
    // from one that started again at the top.
    t.keys({K_DOWN, K_F(1)})
        .then([&] {
            EXPECT_TRUE(t.shows("Help: ")) << t.screen_text();
            EXPECT_FALSE(t.shows("There is no help")) << t.screen_text();
        })
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(page(), expected_page(1, 40));   // back in the viewer where it was
            EXPECT_EQ(t.beeps(), 0);
        })
        .key(K_ESC);
    view();
}

TEST(ViewerHelp, TheTopicIsFoundUnderTheLowerCaseName) {
    HelpFile h = HelpFile::load(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    ASSERT_TRUE(h.loaded()) << h.error();
    const HelpTopic* upper = h.find("SHOWFIL");
    ASSERT_NE(upper, nullptr);
    // Compares pointers: both spellings must lead to the same topic in the file, not to one with
    // equal text.
    EXPECT_EQ(h.find("showfil"), upper);
    EXPECT_GE(upper->lines.size(), 8u);
    // Measured in characters, as the text may hold some that take several bytes.
    for (const std::string& l : upper->lines) EXPECT_LE(utf8_length(l), 68u) << l;
}

// ---------------------------------------------------------------- SHOWTEXT in a window

TEST_F(Viewer, ShowtextDrawsOnlyInsideItsWindowInItsColours) {
    write("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\nSECOND\r\n");
    // Every cell gets a dot first, so a blank written outside the window would show as clearly as
    // a letter.
    for (int r = 1; r <= 25; ++r) s->con.show(r, 1, std::string(80, '.'));
    t.then([&] {
         EXPECT_EQ(t.text(5, 20, 40), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789    ");
         EXPECT_EQ(t.text(6, 20, 40), "SECOND" + rep(" ", 34));
         // " End of File " from (40 - 14) / 2 = 13 in a 40-column window
         EXPECT_EQ(t.text(7, 20, 40), rep("─", 13) + " End of File " + rep("─", 14));
         EXPECT_EQ(t.text(8, 20, 40), rep(" ", 40));
         // The bottom right cell of the window: rows 5 to 8 and columns 20 to 59. It is blank, yet
         // must carry the colours given to SHOWTEXT.
         EXPECT_EQ(t.cell(8, 59).fg, 14);
         EXPECT_EQ(t.cell(8, 59).bg, 4);
         // around the window nothing changed
         EXPECT_EQ(t.text(4, 19, 42), rep(".", 42));
         EXPECT_EQ(t.text(9, 19, 42), rep(".", 42));
         EXPECT_EQ(t.text(5, 19, 1), ".");
         EXPECT_EQ(t.text(8, 60, 1), ".");
     }).key(K_RIGHT)
        .then([&] { EXPECT_EQ(t.text(5, 20, 40), "KLMNOPQRSTUVWXYZ0123456789" + rep(" ", 14)); })
        .key(K_DOWN)
        .then([&] {
            EXPECT_EQ(t.text(5, 20, 40), rep(" ", 40));   // "SECOND" is shorter than column 11
            // The view has moved ten columns, so 3 of the 13 dashes on the left remain. On the
            // right the row runs on beyond the window's width, which makes 24 instead of 14.
            EXPECT_EQ(t.text(6, 20, 40), rep("─", 3) + " End of File " + rep("─", 24));
            EXPECT_EQ(t.text(7, 20, 40), rep(" ", 40));
            EXPECT_EQ(t.text(9, 19, 42), rep(".", 42));
        })
        .key(K_CTRL_RIGHT)
        .then([&] {
            // from column 300 - 40 + 10 = 270: the end row's last 31 characters
            EXPECT_EQ(t.text(6, 20, 40), rep("─", 31) + rep(" ", 9));
        })
        .key(K_ESC);
    // Row 5, column 20, 4 rows high, 40 columns wide, then the text and background colours 14 and
    // 4.
    SHOWTEXT(*s, name, 5, 20, 4, 40, 14, 4);
    EXPECT_EQ(s->errorcode(), 0);
}

TEST_F(Viewer, ShowtextRefusesAWindowOffTheScreen) {
    write(numbered(1, 3));
    struct Case { int row, col, height, width; };
    // Row and column must be at least 1, height and width at least 3, the last row at most 24 and
    // the last column at most 80. {22, 1, 4, 80} would end on row 25 and {1, 78, 10, 4} in column
    // 81.
    const Case bad[] = {{0, 1, 24, 80}, {1, 0, 24, 80}, {1, 1, 2, 80}, {1, 1, 24, 2},
                        {1, 1, 25, 80}, {22, 1, 4, 80}, {1, 2, 24, 80}, {1, 78, 10, 4}};
    for (const Case& c : bad) {
        SHOWTEXT(*s, name, static_cast<int16_t>(c.row), static_cast<int16_t>(c.col), static_cast<int16_t>(c.height),
                 static_cast<int16_t>(c.width), 7, 0);
        EXPECT_EQ(s->errorcode(), 13) << c.row << "," << c.col << " " << c.height << "x" << c.width;
        EXPECT_FALSE(s->error().empty());
    }
    // No key is queued for the refused windows: SHOWTEXT has to return by itself, without opening
    // the viewer.
    EXPECT_EQ(t.keys_read(), 0);
    // the largest windows that fit
    const Case good[] = {{1, 1, 24, 80}, {22, 1, 3, 80}, {1, 78, 24, 3}};
    for (const Case& c : good) {
        // A window that fits does open and wait, so each of these calls needs its Esc.
        t.key(K_ESC);
        SHOWTEXT(*s, name, static_cast<int16_t>(c.row), static_cast<int16_t>(c.col), static_cast<int16_t>(c.height),
                 static_cast<int16_t>(c.width), 7, 0);
        EXPECT_EQ(s->errorcode(), 0) << c.row << "," << c.col << " " << c.height << "x" << c.width;
        EXPECT_EQ(s->error(), "");
    }
}

TEST_F(Viewer, ShowtextOpeningErrors) {
    // A plain file, so that a name below it is a wrong path, code 3. A name below a directory that
    // does not exist gives code 2 like a missing file.
    write("data\r\n", "PLAIN.TMP");
    std::filesystem::create_directory(dir / "SUBDIR");
    struct Case { std::string name; int code; const char* text; };
    const Case cases[] = {
        {"NOSUCH.TMP", 2, "FILE NOT FOUND"},
        {"", 2, "FILE NOT FOUND"},
        {"   ", 2, "FILE NOT FOUND"},
        {"NODIR/R.TMP", 2, "FILE NOT FOUND"},
        {"PLAIN.TMP/R.TMP", 3, "PATH NOT FOUND"},   // a file where a directory should be
        {"SUBDIR", 5, "ACCESS DENIED"},
    };
    for (const Case& c : cases) {
        SHOWTEXT(*s, c.name, 1, 1, 24, 80, 7, 0);
        EXPECT_EQ(s->errorcode(), c.code) << "'" << c.name << "'";
        EXPECT_EQ(s->error(), c.text) << "'" << c.name << "'";
    }
    // SHOWTEXT reports through the error code alone; the window that waits for a key belongs to
    // SHOW_FILE.
    EXPECT_EQ(t.keys_read(), 0);
}

TEST_F(Viewer, NameIsCutAtSeventyNineCharactersAndAtTheFirstBlank) {
    const std::string long_name = rep("N", 75) + ".TMP";   // 79 characters
    write("LONG NAME\r\n", long_name);
    write("SHORT NAME\r\n", "R.TMP");
    // One script for the two calls below: the first Esc ends the view of the long name, the second
    // that of R.TMP.
    t.then([&] { EXPECT_EQ(trimmed_row(1), "LONG NAME"); })
        .key(K_ESC)
        .then([&] { EXPECT_EQ(trimmed_row(1), "SHORT NAME"); })
        .key(K_ESC);
    // 82 characters are passed. Cut to 79 they are exactly the name of the file written above,
    // ending in .TMP.
    SHOWTEXT(*s, long_name + "XYZ", 1, 1, 24, 80, 7, 0);
    EXPECT_EQ(s->errorcode(), 0);
    SHOWTEXT(*s, "R.TMP   ignored words", 1, 1, 24, 80, 7, 0);
    EXPECT_EQ(s->errorcode(), 0);
}

TEST_F(Viewer, AnErrorLeftBehindIsClearedByTheNextView) {
    write(numbered(1, 2));
    SHOWTEXT(*s, "NOSUCH.TMP", 1, 1, 24, 80, 7, 0);
    // The error must really be there, or the second view would prove nothing about clearing it.
    ASSERT_EQ(s->errorcode(), 2);
    t.key(K_ESC);
    SHOWTEXT(*s, name, 1, 1, 24, 80, 7, 0);
    EXPECT_EQ(s->errorcode(), 0);
    EXPECT_EQ(s->error(), "");
}

// ---------------------------------------------------------------- the error window

TEST_F(Viewer, ErrorWindowShowsTheTextCentredAndWaitsForOneKey) {
    std::filesystem::create_directory(dir / "ADIR");
    struct Case { std::string name; int code; std::string text; };
    const Case cases[] = {{"MISSING.TMP", 2, "FILE NOT FOUND"}, {"ADIR", 5, "ACCESS DENIED"}};
    s->con.show(2, 2, "MENU BEHIND");
    // Both cases run on the same station, so the second also shows that the first left no key,
    // window or beep behind.
    for (const Case& c : cases) {
        t.then([&] {
             // The inside of the window is columns 21 to 60 of rows 10 to 14; the corners checked
             // below lie one cell outside it, at row 9 column 20 and row 15 column 61.
             EXPECT_EQ(t.text(10, 21, 40), center("**ERROR **", 40));
             EXPECT_EQ(t.text(12, 21, 40), center(c.text, 40));
             EXPECT_EQ(t.text(14, 21, 40), center("Press any key to continue...", 40));
             EXPECT_EQ(t.text(9, 20, 1), "╔");
             EXPECT_EQ(t.text(15, 61, 1), "╝");
             // the frame and its legend behind it
             EXPECT_EQ(t.text(25, 76, 4), "Quit");
         }).key('x');
        // The step above holds c by reference; that works because the script is used up in this
        // call, within the same round of the loop.
        view(c.name);
        // The code is still there after the window has been closed, so a caller can see why the
        // report was not shown.
        EXPECT_EQ(s->errorcode(), c.code) << c.name;
        EXPECT_EQ(t.keys_left(), 0u);
        s->con.refresh();
        EXPECT_EQ(t.text(2, 2, 11), "MENU BEHIND");
        EXPECT_FALSE(t.shows("**ERROR **"));
        EXPECT_EQ(t.beeps(), 0);
    }
}

}  // namespace
}  // namespace orb
