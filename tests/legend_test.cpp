// Key legends: the pairs laid out at the columns the screens have always had.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "shell/engines/legend.hpp"
#include "support/console.hpp"

namespace orb {
namespace {

// A legend text reduced to what the cases compare. Row and colours are left out because placed()
// checks them on the way.
struct Placed {
    int col;
    std::string text;
    bool key;
};

// Checks what the texts of one legend share, then reduces them to Placed. The key flag comes from
// the colour: kKeyFg marks a key's name, and -1, the window's own colour, marks its text.
std::vector<Placed> placed(const std::vector<TextAt>& texts, int row) {
    std::vector<Placed> out;
    for (const TextAt& t : texts) {
        EXPECT_EQ(t.row, row) << t.text;
        EXPECT_EQ(t.bg, -1) << t.text;   // the window's own background
        EXPECT_TRUE(t.fg == -1 || t.fg == kKeyFg) << t.text;
        out.push_back({t.col, t.text, t.fg == kKeyFg});
    }
    return out;
}

// EXPECT_EQ on two vectors of Placed needs this operator, since a plain struct has none of its
// own.
bool operator==(const Placed& a, const Placed& b) {
    return a.col == b.col && a.text == b.text && a.key == b.key;
}

// GoogleTest finds this by argument type and uses it to print readable values when a comparison
// fails.
void PrintTo(const Placed& p, std::ostream* os) { *os << p.col << (p.key ? " key " : " text ") << p.text; }

TEST(Legend, PairsLandWhereTheScreensHaveThem) {
    struct Case {
        const char* screen;
        std::vector<TextAt> texts;
        std::vector<Placed> expected;
    };
    // Without a column of its own, a text starts one blank after its key: "[ENTER]" at 14 is 7
    // wide, so its text lands at 14 + 7 + 1 = 22. The 14 characters of "[CTRL]-[ENTER]" at 28 push
    // the text to 43. In the last case the given column 12 wins over the computed 10.
    const Case cases[] = {
        {"client and vendor maintenance",
         legend(22, {{14, "[ENTER]", "to Change"}, {35, "[INS]", "to Add"}, {51, "[DEL]", "to Delete"}}),
         {{14, "[ENTER]", true}, {22, "to Change", false}, {35, "[INS]", true}, {41, "to Add", false},
          {51, "[DEL]", true}, {57, "to Delete", false}}},
        {"quotations",
         legend(24, {{3, "[ENTER]", "View Order"}, {23, "[INS]", "Add New Order"},
                     {44, "[DEL]", "Delete Order"}, {64, "[F4]", "Copy Quote"}}),
         {{3, "[ENTER]", true}, {11, "View Order", false}, {23, "[INS]", true}, {29, "Add New Order", false},
          {44, "[DEL]", true}, {50, "Delete Order", false}, {64, "[F4]", true}, {69, "Copy Quote", false}}},
        {"vendor pick list, a long key name",
         legend(14, {{6, "[INS]", "to Add New"}, {28, "[CTRL]-[ENTER]", "to View Detail"}}),
         {{6, "[INS]", true}, {12, "to Add New", false}, {28, "[CTRL]-[ENTER]", true}, {43, "to View Detail", false}}},
        {"texts lined up under each other: the column given",
         legend(14, {{4, "[INS]", "to Add A New Name", 12}}),
         {{4, "[INS]", true}, {12, "to Add A New Name", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The first text sets the row that the others must share. The 0 keeps front() from being
        // called on an empty vector.
        EXPECT_EQ(placed(c.texts, c.texts.empty() ? 0 : c.texts.front().row), c.expected);
    }
}

TEST(Legend, JoinedKeepsTheOrderOfItsParts) {
    // The plain texts come first, then the legends in the order given, each with its key ahead of
    // its text.
    const std::vector<TextAt> all =
        joined({{2, 3, "Find :"}}, {legend(22, {{14, "[ENTER]", "go"}}), legend(23, {{4, "[F4]", "notes"}})});
    std::vector<std::string> texts;
    for (const TextAt& t : all) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Find :", "[ENTER]", "go", "[F4]", "notes"}));
}

// On a screen the key's name takes the key colour on the window's background;
// its text keeps the window's colours.
TEST(Legend, OnAScreenTheKeyStandsOutOnTheWindowBackground) {
    testing::ConsoleFixture c;
    // Window cells count from 1 at the window's corner, so window column c is screen column 10 + c
    // - 1. Column 38 therefore appears at 47.
    Screen s(*c.con, {.row = 5, .col = 10, .rows = 8, .cols = 50, .frame = Frame::Double,
                      .fg = kPanelFg, .bg = kPanelBg});
    legend(s, 6, {{3, "F1", "Help"}, {38, "ESC", "Quit"}});
    s.open();
    const HeadlessTerminal& t = c.shown();
    // Window cell (6, 3) is screen cell (10, 12).
    EXPECT_EQ(t.text(10, 12, 7), "F1 Help");
    EXPECT_EQ(t.text(10, 47, 8), "ESC Quit");
    // These columns fall on letters of the two keys: F and 1, then E and C.
    for (int col : {12, 13, 47, 49}) {
        EXPECT_EQ(t.cell(10, col).fg, kKeyFg) << col;
        EXPECT_EQ(t.cell(10, col).bg, kPanelBg) << col;
    }
    // These are the first and last letters of "Help" and "Quit". "Quit" begins at 47 + 3 + 1 = 51.
    for (int col : {15, 18, 51, 54}) {
        EXPECT_EQ(t.cell(10, col).fg, kPanelFg) << col;
        EXPECT_EQ(t.cell(10, col).bg, kPanelBg) << col;
    }
}

}  // namespace
}  // namespace orb
