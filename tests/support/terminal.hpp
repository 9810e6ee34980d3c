// The real program in a real terminal: build/orb inside a private tmux
// server (80 x 25, extended keys on, a short escape-time, as the help tells
// users to set). Every program here is run with an argument vector, never
// through a shell of ours.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "tempdir.hpp"

namespace orb::testing {

// Runs a program (looked up in PATH) and returns its standard output; sets
// *status to its exit status (-1 when it could not be run). CAPTURE false for
// one that leaves a daemon behind (see RunOptions).
inline std::string run_program(const std::vector<std::string>& args, int* status = nullptr, bool capture = true) {
    RunOutput r = run_process(args, {.capture = capture});
    if (status) *status = r.status;
    return capture ? r.out : std::string();
}

// Whether a program answers its version option (tmux -V, sqlite3 -version).
inline bool have_program(const std::string& name, const std::string& version_option) {
    int status = -1;
    run_program({name, version_option}, &status);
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
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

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
    // Text typed as it is (no key names).
    void literal(const std::string& text) { tmux({"send-keys", "-t", "orb", "-l", text}); }
    // Exact bytes, as a terminal would send them ("1b", "5b", ...).
    void hex(std::vector<std::string> bytes) {
        std::vector<std::string> a = {"send-keys", "-t", "orb", "-H"};
        a.insert(a.end(), bytes.begin(), bytes.end());
        tmux(a);
    }
    // Starts the session with PROGRAM and ARGS run by a shell that writes the
    // program's exit status into STATUS_FILE when it ends. The program and its
    // arguments reach the shell as arguments, never as command text. (The
    // pane's own dead status is not reliable enough to wait on.)
    bool start_recording(const std::vector<std::string>& program, const std::filesystem::path& status_file) {
        std::vector<std::string> a = {"sh", "-c", "\"$@\"; echo $? > \"$0\"", status_file.string()};
        a.insert(a.end(), program.begin(), program.end());
        return start(a);
    }
    // Waits (up to 30 s) until the screen satisfies the test and has stopped
    // changing (the same on two looks in a row), so that what the caller
    // checks next is a whole screen, not one caught half drawn. Polling is how
    // a person watches a screen too: nothing here measures time.
    bool wait_for(const std::function<bool(const std::string&)>& ok) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string seen;
        while (std::chrono::steady_clock::now() < until) {
            last_ = screen();
            if (ok(last_)) {
                if (last_ == seen) return true;
                seen = last_;
            } else {
                seen.clear();
            }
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

// The exit status a start_recording() shell wrote, once it has: -1 when the
// program has not ended within 30 s.
inline int recorded_status(const std::filesystem::path& status_file) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(status_file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find('\n') != std::string::npos) return std::stoi(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// A text quoted for the shell in the pane (tests that type a command line).
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Line n (1..25) of a captured screen.
inline std::string screen_line(const std::string& screen, int n) {
    size_t pos = 0;
    for (int i = 1; i < n; ++i) {
        pos = screen.find('\n', pos);
        if (pos == std::string::npos) return {};
        ++pos;
    }
    return screen.substr(pos, screen.find('\n', pos) - pos);
}

// Runs one SQL statement on a data file with the sqlite3 tool, as a user
// could; its output.
inline std::string sql(const std::filesystem::path& file, const std::string& statement) {
    int status = -1;
    std::string out = run_program({"sqlite3", file.string(), statement}, &status);
    EXPECT_EQ(status, 0) << statement << "\n" << out;
    return out;
}

// Starts the program on DATA in TM, its exit status written to ENDED, and
// takes it past the opening screen to the main menu; SETTINGS ("NAME=value")
// are put in its environment. False, with a test failure showing the
// screen, when it did not get there.
inline bool start_at_main_menu(Tmux& tm, const std::filesystem::path& data, const std::filesystem::path& ended,
                               const std::vector<std::string>& settings = {}) {
    std::vector<std::string> program = {"env"};
    program.insert(program.end(), settings.begin(), settings.end());
    program.insert(program.end(), {ORB_BINARY, data.string()});
    if (!tm.start_recording(program, ended)) {
        ADD_FAILURE() << "tmux did not start the program";
        return false;
    }
    if (!tm.wait_text("Press ENTER to continue")) {
        ADD_FAILURE() << "no opening screen:\n" << tm.last();
        return false;
    }
    tm.keys({"Enter"});
    if (!tm.wait_text("THE COMPLETE ORBWORKS")) {
        ADD_FAILURE() << "no main menu:\n" << tm.last();
        return false;
    }
    return true;
}

// Runs the program once on DATA (under TMP) so that it creates the twelve
// files, and leaves it from the main menu. False when that went wrong.
inline bool create_data_files(const std::filesystem::path& tmp, const std::filesystem::path& data) {
    Tmux tm(tmp);
    if (!start_at_main_menu(tm, data, tmp / "first-run.status")) return false;
    tm.keys({"C-q"});
    return recorded_status(tmp / "first-run.status") == 0;
}

// A test of the real program in tmux: skipped where tmux (or, unless told
// otherwise, the sqlite3 tool) is missing; an empty data directory DATA in a
// temporary directory of its own, and the tmux server TM.
class TerminalTest : public ::testing::Test {
protected:
    explicit TerminalTest(bool needs_sqlite3 = true) : needs_sqlite3_(needs_sqlite3) {}
    void SetUp() override {
        if (!have_program("tmux", "-V")) GTEST_SKIP() << "tmux is not installed";
        if (needs_sqlite3_ && !have_program("sqlite3", "-version")) GTEST_SKIP() << "sqlite3 is not installed";
        ASSERT_TRUE(std::filesystem::exists(ORB_BINARY)) << ORB_BINARY;
        std::filesystem::create_directories(data);
    }
    // The program on DATA at its main menu, its exit status in ENDED.
    bool start_at_main_menu(const std::vector<std::string>& settings = {}) {
        return testing::start_at_main_menu(tm, data, ended, settings);
    }
    // On the routing window ("Send report to:"): the report sent to the
    // disk file NAME, and the window back, as a user does it.
    ::testing::AssertionResult send_report_to_disk(const std::string& name) {
        tm.keys({"Right", "Right", "Enter"});   // Disk
        if (!tm.wait_text("File Name:")) return ::testing::AssertionFailure() << "no file name asked: " << tm.last();
        tm.literal(name);
        tm.keys({"Enter", "Enter"});   // the name, then "Press ENTER to continue"
        if (!tm.wait_gone("File Name:")) return ::testing::AssertionFailure() << "the name was not taken: " << tm.last();
        if (!tm.wait_text("Send report to:"))
            return ::testing::AssertionFailure() << "not back at the routing: " << tm.last();
        return ::testing::AssertionSuccess();
    }

    // From the routing window of a report of FAMILY's menu (" SALES REPORTS
    // "): Esc back through that menu and the reports menu, then Ctrl-Q.
    ::testing::AssertionResult back_out_of_reports(const std::string& family) {
        tm.keys({"Escape"});   // done with the report
        if (!tm.wait_text(family)) return ::testing::AssertionFailure() << "not back at " << family << ": " << tm.last();
        return leave_reports_menus(family);
    }
    // On FAMILY's menu: Esc back through it and the reports menu, then Ctrl-Q.
    ::testing::AssertionResult leave_reports_menus(const std::string& family) {
        tm.keys({"Escape"});
        if (!tm.wait_gone(family)) return ::testing::AssertionFailure() << family << " stays: " << tm.last();
        tm.keys({"Escape"});
        if (!tm.wait_gone(" REPORTS ")) return ::testing::AssertionFailure() << "the reports menu stays: " << tm.last();
        tm.keys({"C-q"});
        return ::testing::AssertionSuccess();
    }

    TempDir tmp;
    const std::filesystem::path data = tmp.path() / "data";
    const std::filesystem::path ended = tmp.path() / "orb.status";
    Tmux tm{tmp.path()};

private:
    bool needs_sqlite3_;
};

}  // namespace orb::testing
