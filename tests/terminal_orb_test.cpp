// The real program in a real terminal: build/orb inside tmux (80 x 25, with
// extended keys on and a short escape-time, as the help tells users to set).
// Keys are sent with send-keys (by name, or as exact bytes with -H) and the
// screen is read with capture-pane. tmux is run with an argument vector,
// never through a shell of ours; a shell runs in the pane only to show that
// the terminal is usable after the program ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/console/key_decoder.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"


namespace orb {
namespace {

using testing::TempDir;

using testing::quoted;
using testing::run_program;
using testing::Tmux;

// Needs tmux only: nothing here reads a file with sqlite3.
class Terminal : public testing::TerminalTest {
protected:
    Terminal() : TerminalTest(false) {}
};

std::string line(const std::string& screen, int n) { return testing::screen_line(screen, n); }

TEST_F(Terminal, FirstStartMenuHelpAndExitLeaveTheTerminalUsable) {
    ASSERT_TRUE(tm.start({"sh"}));
    ASSERT_TRUE(tm.wait_for([](const std::string& s) { return !s.empty(); }));
    tm.literal(quoted(ORB_BINARY) + " " + quoted(data.string()) + "; echo orb-ended-$?");
    tm.keys({"Enter"});

    // the opening screen, and the twelve files it made
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    EXPECT_NE(line(tm.last(), 1).find("ORBWORKS Ver. 5.6"), std::string::npos) << tm.last();
    EXPECT_NE(line(tm.last(), 1).find("╔"), std::string::npos) << "frames are drawn as box glyphs";
    EXPECT_EQ(tm.format("#{alternate_on}"), "1");
    int dat = 0;
    for (const auto& e : std::filesystem::directory_iterator(data)) dat += e.path().extension() == ".DAT";
    EXPECT_EQ(dat, 12);

    // a key that only beeps keeps the pause field
    tm.keys({"x"});
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    EXPECT_TRUE(std::regex_search(line(tm.last(), 2), std::regex("^║ [0-9]{2}/[0-9]{2}/[0-9]{2} "))) << tm.last();
    EXPECT_NE(tm.last().find("Exit- DOS"), std::string::npos);

    // F1: the menu's help; a lone Esc closes it
    tm.keys({"F1"});
    ASSERT_TRUE(tm.wait_text("Help: The main menu")) << tm.last();
    tm.keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Help: The main menu")) << tm.last();

    // Esc on the menu keeps the program running
    tm.keys({"Escape"});
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"});
    tm.keys({"Enter"});   // "Exit- DOS"
    ASSERT_TRUE(tm.wait_text("orb-ended-0")) << tm.last();
    EXPECT_EQ(tm.format("#{alternate_on}"), "0");
    EXPECT_EQ(tm.format("#{cursor_flag}"), "1");
    EXPECT_EQ(tm.format("#{keypad_flag}"), "0");

    // the shell reads lines again, echoing them, in cooked mode
    tm.literal("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e isig | tr '\\n' ' '; echo :stty-$((1+1))-done");
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text(":stty-2-done")) << tm.last();
    EXPECT_NE(tm.last().find("isig icanon echo :stty-2-done"), std::string::npos) << tm.last();
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().extension() == ".TMP") left.push_back(e.path().filename());
    EXPECT_TRUE(left.empty()) << "the report file is given back at the end";
}

TEST_F(Terminal, ExtendedKeysAndTheirFallbacksArrive) {
    ASSERT_TRUE(tm.start_recording({ORB_BINARY, data.string()}, ended));
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    tm.keys({"C-Enter"});   // tmux sends it in the extended form the program asked for
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    tm.keys({"F1"});
    ASSERT_TRUE(tm.wait_text("Help: The main menu")) << tm.last();
    tm.hex({"1b", "5b", "32", "37", "75"});   // kitty's Esc, CSI 27 u
    ASSERT_TRUE(tm.wait_gone("Help: The main menu")) << tm.last();
    tm.hex({"11"});   // Ctrl-Q: Ctrl-Esc on any terminal, ends the program from the menu
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
    EXPECT_EQ(tm.format("#{alternate_on}"), "0");
}

// A terminal that starts a bracketed paste and never ends it: once nothing
// has come for a moment the keys work again.
TEST_F(Terminal, APasteThatNeverEndsDoesNotLockTheKeyboard) {
    ASSERT_TRUE(tm.start_recording({ORB_BINARY, data.string()}, ended));
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    tm.hex({"1b", "5b", "32", "30", "30", "7e"});   // CSI 200 ~, and no CSI 201 ~ after it
    // a pause longer than a paste's quiet time, as a user waits before trying again
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * KeyDecoder::kPasteQuietMs));
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    tm.hex({"11"});   // Ctrl-Q ends the program from the menu
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

TEST_F(Terminal, ASmallTerminalGetsANoticeUntilItIsLargeEnough) {
    ASSERT_TRUE(tm.start({ORB_BINARY, data.string()}));
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    tm.tmux({"resize-window", "-t", "orb", "-x", "60", "-y", "20"});
    ASSERT_TRUE(tm.wait_text("at least 80 columns and 25 rows")) << tm.last();
    EXPECT_NE(tm.last().find("This one has 60 columns and 20 rows."), std::string::npos) << tm.last();
    tm.keys({"Enter"});   // ignored while nothing can be seen
    tm.tmux({"resize-window", "-t", "orb", "-x", "80", "-y", "25"});
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    EXPECT_EQ(tm.last().find("THE COMPLETE ORBWORKS"), std::string::npos);
}

TEST_F(Terminal, SigtermGivesTheTerminalBack) {
    ASSERT_TRUE(tm.start({"sh"}));
    ASSERT_TRUE(tm.wait_for([](const std::string& s) { return !s.empty(); }));
    const std::filesystem::path pidfile = tmp.path() / "orb.pid";
    // the program's process id, then the program in its place
    tm.literal("sh -c 'echo $$ > \"$1\"; exec \"$2\" \"$3\"' orb " + quoted(pidfile.string()) + " " +
               quoted(ORB_BINARY) + " " + quoted(data.string()) + "; echo orb-ended-$?");
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    EXPECT_EQ(tm.format("#{alternate_on}"), "1");
    pid_t pid = std::stoi(testing::read_file(pidfile));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tm.wait_text("orb-ended-143")) << tm.last();   // 128 + SIGTERM: ended by the signal
    EXPECT_EQ(tm.format("#{alternate_on}"), "0");
    EXPECT_EQ(tm.format("#{cursor_flag}"), "1");
    tm.literal("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e isig | tr '\\n' ' '; echo :stty-$((1+1))-done");
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text(":stty-2-done")) << tm.last();
    EXPECT_NE(tm.last().find("isig icanon echo :stty-2-done"), std::string::npos) << tm.last();
}

// A terminal that cannot show the screen is refused with a message and
// status 1 before any data file is touched: the input is a terminal (the
// pane) in every case, what is wrong is the output or the terminal type.
TEST_F(Terminal, AnOutputThatCannotShowTheScreenIsRefused) {
    struct Case {
        const char* name;
        const char* term;        // nullptr: the pane's own
        bool output_to_file;
        const char* message;
    };
    const Case cases[] = {
        {"output_to_file", nullptr, true, "orb: the standard output is not a terminal"},
        {"term_dumb", "dumb", false, "orb: this terminal type cannot draw the screen (it cannot move the cursor): TERM=dumb"},
        {"term_unknown", "no-such-terminal", false, "orb: this terminal type is not known: TERM=no-such-terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path dir = tmp.path() / c.name;
        std::filesystem::create_directories(dir / "data");
        const std::filesystem::path out = dir / "stdout", err = dir / "stderr", status = dir / "status";
        // the shell only redirects; every name reaches it as an argument
        std::vector<std::string> cmd = {"sh", "-c",
                                        "if [ -n \"$5\" ]; then TERM=\"$5\"; export TERM; fi; "
                                        "if [ \"$6\" = file ]; then \"$1\" \"$2\" >\"$3\" 2>\"$4\"; "
                                        "else \"$1\" \"$2\" 2>\"$4\"; fi; echo $? > \"$7\"",
                                        "sh", ORB_BINARY, (dir / "data").string(), out.string(), err.string(),
                                        c.term ? c.term : "", c.output_to_file ? "file" : "pane", status.string()};
        Tmux t(dir);
        ASSERT_TRUE(t.start(cmd));
        EXPECT_EQ(testing::recorded_status(status), 1);
        std::string message = testing::read_file(err);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "data")) << "no data file is made";
        if (c.output_to_file) {
            EXPECT_EQ(testing::read_file(out), "") << "nothing is drawn into the file";
        }
    }
}

TEST(TerminalCommandLine, HelpAndVersionAnswerWithoutATerminal) {
    int status = -1;
    std::string v = run_program({ORB_BINARY, "--version"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v, "ORBWORKS 5.6\n");
    std::string h = run_program({ORB_BINARY, "--help"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(h.find("Usage: orb [DIR]"), std::string::npos);
    EXPECT_NE(h.find("Ctrl-Q"), std::string::npos);
    run_program({ORB_BINARY, "--no-such-option"}, &status);
    EXPECT_EQ(status, 2);
    run_program({ORB_BINARY, "/nonexistent-orb-data-dir"}, &status);
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace orb
