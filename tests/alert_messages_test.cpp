// The red message window of stop messages and notices: a message longer than
// a line wraps at blanks, the window growing around it, and no word is ever
// shown cut; Esc on a notice goes back, only a stop message ends the program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/engines/stop_message.hpp"
#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "support/station.hpp"

namespace orb {
namespace {

using testing::TempDir;
using testing::TestStation;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// What the window shows: its frame rows and the lines inside it, the last
// one being the keys.
struct Shown {
    int top = 0, bottom = 0;
    std::vector<std::string> lines;   // non-blank rows inside the frame
    bool inner_edges_blank = true;    // nothing touches the frame from inside
};

Shown read_window(const HeadlessTerminal& t) {
    Shown s;
    for (int r = 1; r <= 25; ++r) {
        if (t.text(r, 3, 1) == "╔") s.top = r;
        if (t.text(r, 3, 1) == "╚") s.bottom = r;
    }
    for (int r = s.top + 1; r > 0 && r < s.bottom; ++r) {
        if (t.text(r, 3, 1) != "║" || t.text(r, 78, 1) != "║") s.inner_edges_blank = false;
        if (t.text(r, 4, 1) != " " || t.text(r, 77, 1) != " ") s.inner_edges_blank = false;
        std::string line = trimmed(t.text(r, 4, 74));
        if (!line.empty()) s.lines.push_back(line);
    }
    return s;
}

TEST(AlertWindow, LongMessagesWrapWholeWordsAndTheWindowGrows) {
    std::string many;
    for (int i = 0; i < 400; ++i) many += "word" + std::to_string(i) + " ";
    struct Case { const char* what; std::string text; int lines; bool shortened; };
    const std::vector<Case> cases = {
        {"one line", "Error: RECORD IS ALREADY HELD Changing INVNTORY", 1, false},
        {"a layout version", "Cannot Share CLIENTS.DAT - Error: DATA FILE HAS LAYOUT VERSION 99, THIS PROGRAM READS VERSION 1",
         2, false},
        {"a damaged file", "Cannot Share INVNTORY.DAT - Error: INVNTORY.DAT: the database disk image is malformed", 2, false},
        {"a name longer than a line",
         "Error: No such file or directory Copying to /tmp/" + std::string(80, 'n') + "/OUT.TXT", 3, false},
        {"more than the screen holds", many, 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TestStation st(dir.path());
        Shown shown;
        st.term->then([&] { shown = read_window(*st.term); }).key(K_ENTER);
        stop_message(*st, c.text);
        ASSERT_GT(shown.top, 0);
        ASSERT_GT(shown.bottom, shown.top);
        EXPECT_LE(shown.bottom, 25);
        EXPECT_TRUE(shown.inner_edges_blank);
        ASSERT_EQ(shown.lines.size(), static_cast<size_t>(c.lines) + 1);
        EXPECT_EQ(shown.lines.back(), "Press Esc to quit program, Enter to continue");
        EXPECT_EQ(shown.bottom - shown.top + 1, c.lines + 5) << "the window holds the text, a blank row and the keys";
        std::string text;
        for (size_t i = 0; i + 1 < shown.lines.size(); ++i) {
            EXPECT_LE(shown.lines[i].size(), 72u);
            text += shown.lines[i] + " ";
        }
        std::vector<std::string> got = words(text), want = words(c.text);
        if (c.shortened) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), "...");
            got.pop_back();
            ASSERT_LE(got.size(), want.size());
            want.resize(got.size());
        } else if (want.back().size() > 72) {
            // one word longer than a line goes on over the next
            std::string joined;
            for (const std::string& l : shown.lines) joined += l;
            EXPECT_NE(joined.find(want.back()), std::string::npos);
            continue;
        }
        EXPECT_EQ(got, want) << "every word whole, none lost";
    }
}

// A notice closes at any key, Esc too, and the program goes on; the same
// Esc on a stop message ends it.
TEST(AlertWindow, EscClosesANoticeButEndsTheProgramOnAStopMessage) {
    TempDir dir;
    TestStation st(dir.path());
    for (int key : {K_ESC, K_ENTER, K_CTRL_ESC, int{'x'}}) {
        bool shown = false;
        st.term->then([&] { shown = st.term->shows("Press any key to continue..."); }).key(key);
        EXPECT_NO_THROW(error_notice(*st, "Error: The disk is full Copying to /tmp/OUT.TXT"));
        EXPECT_TRUE(shown);
    }
    st.term->key('x').key(K_ESC);
    EXPECT_THROW(stop_message(*st, "Error: ACCESS DENIED Changing CLIENTS"), ProgramExit);
    EXPECT_EQ(st.term->beeps(), 1) << "other keys only beep on a stop message";
}

}  // namespace
}  // namespace orb
