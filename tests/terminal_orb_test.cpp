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

#include "station_fixture.hpp"

extern char** environ;

namespace orb {
namespace {

using testing::TempDir;

// Runs a program (looked up in PATH) and returns its standard output; sets
// *status to its exit status. A program that leaves a daemon behind (the tmux
// server) is run with capture false: the daemon would keep the pipe open.
std::string run_program(const std::vector<std::string>& args, int* status = nullptr, bool capture = true) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (capture) posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // a UTF-8 locale, so that the program and tmux draw the frame glyphs
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("LANG=", 0) == 0 || v.rfind("LC_ALL=", 0) == 0 || v.rfind("TMUX", 0) == 0) continue;
        env_store.push_back(v);
    }
    env_store.push_back("LANG=C.UTF-8");
    env_store.push_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp;
    for (std::string& v : env_store) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        int st = 0;
        waitpid(pid, &st, 0);
        if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    } else if (status) {
        *status = -1;
    }
    close(out[0]);
    return text;
}

bool have_tmux() {
    int status = -1;
    run_program({"tmux", "-V"}, &status);
    return status == 0;
}

// One private tmux server with a session "orb" of 80 x 25.
class Tmux {
public:
    explicit Tmux(const std::filesystem::path& dir) {
        static int counter = 0;
        socket_ = "orbtest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        conf_ = dir / "tmux.conf";
        std::ofstream(conf_) << "set -s extended-keys on\n"
                                "set -s escape-time 10\n"
                                "set -g remain-on-exit on\n"
                                "set -g status off\n";
    }
    ~Tmux() { tmux({"kill-server"}, nullptr, false); }

    std::string tmux(std::vector<std::string> args, int* status = nullptr, bool capture = true) {
        std::vector<std::string> full = {"tmux", "-u", "-L", socket_, "-f", conf_.string()};
        full.insert(full.end(), args.begin(), args.end());
        return run_program(full, status, capture);
    }
    // Starts the session with a command (its arguments are passed as they are).
    bool start(std::vector<std::string> command) {
        std::vector<std::string> a = {"new-session", "-d", "-s", "orb", "-x", "80", "-y", "25"};
        a.insert(a.end(), command.begin(), command.end());
        int status = -1;
        tmux(a, &status, false);
        return status == 0;
    }
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "orb"}); }
    std::string format(const std::string& f) {
        std::string s = tmux({"display-message", "-p", "-t", "orb", f});
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    void keys(std::vector<std::string> k) {
        std::vector<std::string> a = {"send-keys", "-t", "orb"};
        a.insert(a.end(), k.begin(), k.end());
        tmux(a);
    }
    void literal(const std::string& text) { tmux({"send-keys", "-t", "orb", "-l", text}); }
    void hex(std::vector<std::string> bytes) {
        std::vector<std::string> a = {"send-keys", "-t", "orb", "-H"};
        a.insert(a.end(), bytes.begin(), bytes.end());
        tmux(a);
    }
    // Waits (up to 15 s) until the screen satisfies the test; polling is how a
    // person watches a screen too: nothing here measures time.
    bool wait_for(const std::function<bool(const std::string&)>& ok) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < until) {
            last_ = screen();
            if (ok(last_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool wait_text(const std::string& text) {
        return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    bool wait_gone(const std::string& text) {
        return wait_for([&](const std::string& s) { return s.find(text) == std::string::npos; });
    }
    const std::string& last() const { return last_; }

private:
    std::string socket_;
    std::filesystem::path conf_;
    std::string last_;
};

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(std::filesystem::exists(ORB_BINARY)) << ORB_BINARY;
        std::filesystem::create_directories(data);
    }
    TempDir tmp;
    std::filesystem::path data = tmp.path() / "data";
    Tmux tm{tmp.path()};
};

// Line n (1..25) of a captured screen.
std::string line(const std::string& screen, int n) {
    size_t pos = 0;
    for (int i = 1; i < n; ++i) {
        pos = screen.find('\n', pos);
        if (pos == std::string::npos) return {};
        ++pos;
    }
    return screen.substr(pos, screen.find('\n', pos) - pos);
}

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
    ASSERT_TRUE(tm.start({ORB_BINARY, data.string()}));
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    tm.keys({"C-Enter"});   // tmux sends it in the extended form the program asked for
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    tm.keys({"F1"});
    ASSERT_TRUE(tm.wait_text("Help: The main menu")) << tm.last();
    tm.hex({"1b", "5b", "32", "37", "75"});   // kitty's Esc, CSI 27 u
    ASSERT_TRUE(tm.wait_gone("Help: The main menu")) << tm.last();
    tm.hex({"11"});   // Ctrl-Q: Ctrl-Esc on any terminal, ends the program from the menu
    // the pane is dead once its program has been waited for
    ASSERT_TRUE(tm.wait_for([&](const std::string&) { return !tm.format("#{pane_dead_status}").empty(); }))
        << tm.last();
    EXPECT_EQ(tm.format("#{pane_dead_status}"), "0");
    EXPECT_EQ(tm.format("#{alternate_on}"), "0");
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
