// The help file format, the help window, and the help file the program ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/console.hpp"
#include "runtime/console/help.hpp"
#include "runtime/base/text.hpp"

namespace orb {
namespace {

using testing::ConsoleFixture;

// Checks the help text parser, the wrapping of lines, the window that shows a topic, the search
// for the help file, and the content of the shipped one. Parser tests work on strings alone.
// Window tests write a real file, queue keys and screen checks on the test terminal, and then call
// show_help, which plays that queue. The queue must therefore be complete, with a closing key at
// its end, before show_help is called.
const char* const kSample =
    ";; a comment before any topic\n"
    "@@ FIRST The first topic\r\n"
    "\n"
    "Line one.\n"
    ";; a comment inside a topic\n"
    "\tTabbed.\n"
    "\n"
    "@@ SECOND,second2 Two names\n"
    "Only line.\n"
    "@@ NOTITLE\n"
    "x\n";

// The sample mixes CRLF and LF line ends, so the title compared below also shows that the carriage
// return is dropped. The tab becomes eight blanks.
TEST(HelpFormat, TopicsNamesTitlesAndText) {
    HelpFile f = HelpFile::parse(kSample);
    ASSERT_EQ(f.topics().size(), 3u);
    const HelpTopic* a = f.find("first");   // names match without regard to case
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title, "The first topic");
    // blank lines at the start and end dropped, comments skipped, tabs expanded
    EXPECT_EQ(a->lines, (std::vector<std::string>{"Line one.", "        Tabbed."}));
    const HelpTopic* b = f.find("SECOND2");
    ASSERT_NE(b, nullptr);
    // Compared by address: both names of the topic lead to one HelpTopic, not to two equal ones.
    EXPECT_EQ(b, f.find("Second"));
    EXPECT_EQ(b->title, "Two names");
    EXPECT_EQ(f.find("NOTITLE")->title, "");
    EXPECT_EQ(f.find("NOTITLE")->lines, std::vector<std::string>{"x"});
    EXPECT_EQ(f.find("MISSING"), nullptr);
    // The start of a name is not enough for a match.
    EXPECT_EQ(f.find("FIRS"), nullptr);
}

// "aaa bbb" is exactly 7 wide and still fits, and the blank at the break is dropped. A word of ten
// letters at width 4 is cut into 4, 4 and 2. Empty text gives one empty line, not none. The last
// case has 3 characters in 6 bytes, so counting bytes would give three pieces instead of two.
TEST(HelpFormat, WrapsAtBlanksAndCutsLongWords) {
    EXPECT_EQ(wrap_text("aaa bbb ccc", 7), (std::vector<std::string>{"aaa bbb", "ccc"}));
    EXPECT_EQ(wrap_text("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(wrap_text("", 10), std::vector<std::string>{""});
    EXPECT_EQ(wrap_text("\xc3\xa9\xc3\xa9\xc3\xa9", 2).size(), 2u);   // widths in characters
}

struct HelpWindow : ConsoleFixture {
    // The process id and the test name keep tests that run at the same time off each other's file.
    // The name is taken from the running test, so a HelpWindow must be made inside a test body.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("orbhelp-" + std::to_string(getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".HLP");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the window reads it.
    void write(const std::string& text) { std::ofstream(file) << text; }
    ~HelpWindow() { std::filesystem::remove(file); }
};

TEST(HelpWindowTest, ScrollsALongTopicAndClosesWithEsc) {
    HelpWindow h;
    std::string text = "@@ LONG A long topic\n";
    for (int i = 1; i <= 40; ++i) text += "Line number " + std::to_string(i) + "\n";
    h.write(text);
    h.con->set_help_file(h.file);
    h.con->show(10, 10, "under the window");
    // Taken before the window opens and compared at the end: closing must restore each cell the
    // window covered.
    const Grid before = h.con->grid();
    h.term->then([&] {
                EXPECT_TRUE(h.term->shows("Help: A long topic"));
                EXPECT_TRUE(h.term->shows("Line number 18"));
                EXPECT_FALSE(h.term->shows("Line number 19"));
                EXPECT_TRUE(h.term->shows(" 1-18 of 40 "));
            })
        .key(K_UP)   // at the top: the bell
        .key(K_DOWN)
        .then([&] {
            // The blank after the 1 matters: without it, "Line number 10" to "Line number 18"
            // would match too.
            EXPECT_FALSE(h.term->shows("Line number 1 "));
            EXPECT_TRUE(h.term->shows("Line number 19"));
        })
        .key(K_END)
        .then([&] { EXPECT_TRUE(h.term->shows("Line number 40")); EXPECT_TRUE(h.term->shows(" 23-40 of 40 ")); })
        .key(K_DOWN)   // at the bottom: the bell
        .key(K_PGUP)
        .then([&] { EXPECT_TRUE(h.term->shows("Line number 5 ")); })
        .key(K_HOME)
        .then([&] { EXPECT_TRUE(h.term->shows("Line number 1 ")); })
        .key('x')      // not a key of the window
        .key(K_ESC);
    h.con->show_help("long");
    EXPECT_EQ(h.term->beeps(), 3);
    EXPECT_EQ(h.con->grid().cells, before.cells);
}

TEST(HelpWindowTest, AMissingTopicSaysSo) {
    HelpWindow h;
    h.write("@@ THERE Present\ntext\n");
    h.con->set_help_file(h.file);
    h.term->then([&] { EXPECT_TRUE(h.term->shows("There is no help on \"NOWHERE\" in the help file.")); })
        .key(K_ESC);
    h.con->show_help("NOWHERE");
}

TEST(HelpWindowTest, AMissingFileSaysSoAndIsLookedForAgain) {
    HelpWindow h;
    h.con->set_help_file(h.file);
    h.term->then([&] {
             EXPECT_TRUE(h.term->shows("orbhelp-")) << h.term->screen_text();
             EXPECT_TRUE(h.term->shows("no help can be shown for \"ANY\"")) << h.term->screen_text();
         })
        .key(K_ESC);
    h.con->show_help("ANY");
    h.write("@@ ANY Now here\nfound\n");
    h.term->then([&] { EXPECT_TRUE(h.term->shows("Help: Now here")); }).key(K_ENTER);
    // The same console, with no new set_help_file: the earlier failure must not be remembered.
    h.con->show_help("ANY");
}

TEST(HelpFileLookup, DataDirectoryFirstThenBesideTheProgram) {
    testing::ConsoleFixture f;   // only for a clean temporary name
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orbhelpdir-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string name = "NO-SUCH-HELP-" + std::to_string(getpid()) + ".HLP";
    // in neither place: the name in the data directory, for the window to report
    EXPECT_EQ(locate_help_file(name, dir), dir / name);
    // beside the program (this test binary)
    std::filesystem::path beside = program_dir() / name;
    std::ofstream(beside) << "@@ X x\n";
    EXPECT_EQ(locate_help_file(name, dir), beside);
    // the data directory wins
    std::ofstream(dir / name) << "@@ X x\n";
    EXPECT_EQ(locate_help_file(name, dir), dir / name);
    // The checks above are EXPECTs, which do not leave the test, so a failed one still reaches
    // this cleanup.
    std::filesystem::remove(beside);
    std::filesystem::remove_all(dir);
}

TEST(ShippedHelpFile, HasEveryTopicOfTheScreensBuiltAndFitsTheWindow) {
    HelpFile f = HelpFile::load(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    ASSERT_TRUE(f.loaded()) << f.error();
    for (const char* topic : {"MAINHELP", "OPENHELP", "ABOUTHELP", "KEYHELP", "FINDHELP", "HELPHELP"}) {
        const HelpTopic* t = f.find(topic);
        ASSERT_NE(t, nullptr) << topic;
        EXPECT_FALSE(t->title.empty()) << topic;
        EXPECT_GE(t->lines.size(), 3u) << topic;
    }
    for (const HelpTopic& t : f.topics())
        for (const std::string& l : t.lines) EXPECT_LE(utf8_length(l), 68u) << t.names[0] << ": " << l;
    // the fallback keys are documented
    std::string keys;
    // The loop above has already asserted that this topic exists. Lines are joined with line ends,
    // so a phrase broken over two lines of the help file would not be found.
    for (const std::string& l : f.find("KEYHELP")->lines) keys += l + "\n";
    for (const char* k : {"Ctrl-S", "F12", "Alt-Enter", "Ctrl-Q", "Alt-PgUp", "extended-keys", "escape-time"})
        EXPECT_NE(keys.find(k), std::string::npos) << k;
    std::string find;
    for (const std::string& l : f.find("FINDHELP")->lines) find += l + "\n";
    EXPECT_NE(find.find("A to Z only"), std::string::npos);
}

}  // namespace
}  // namespace orb
