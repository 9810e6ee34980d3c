// The real program ended by a signal while a new client's form is open:
// SIGTERM (a shutdown), SIGHUP (the terminal window closed) and SIGINT. The
// exit status is the signal's (terminal_orb_test.cpp shows the terminal
// given back), and the station
// leaves nothing behind: no reserved client, no hold, no station entry, no
// report file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::TempDir;
using testing::Tmux;

struct SignalCase {
    const char* name;
    int signal;
};

class TerminalSignals : public testing::TerminalTest, public ::testing::WithParamInterface<SignalCase> {};

// The program in tmux, on the form of a new client (its number reserved);
// the program's process id. The exit status is written to ENDED by a shell
// that is not interactive (an interactive one would give up its command
// line when its program dies of SIGINT).
pid_t start_adding_a_client(Tmux& tm, const std::filesystem::path& tmp, const std::filesystem::path& data,
                            const std::filesystem::path& ended) {
    const std::filesystem::path pidfile = tmp / "orb.pid";
    EXPECT_TRUE(tm.start_recording({"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pidfile.string(), ORB_BINARY,
                                    data.string()},
                                   ended));
    if (!tm.wait_text("Press ENTER to continue")) return 0;
    tm.keys({"Enter"});
    if (!tm.wait_text("THE COMPLETE ORBWORKS")) return 0;
    tm.keys({"Down", "Enter"});   // Client/Vendor Data
    if (!tm.wait_text("VIEW CLIENT  BY NAME")) return 0;
    tm.keys({"Enter"});
    if (!tm.wait_text("Find Client :")) return 0;
    tm.keys({"IC"});   // Ins: a new client, its number reserved, the form open
    if (!tm.wait_text("Record will be Added")) return 0;
    EXPECT_EQ(testing::sql(data / "CLIENTS.DAT", "SELECT count(*) FROM CLIENTS"), "1\n");
    return std::stoi(testing::read_file(pidfile));
}

// Nothing of the station is left in DATA: no client, hold, station entry
// or report file.
void expect_nothing_left(const std::filesystem::path& data) {
    EXPECT_EQ(testing::sql(data / "CLIENTS.DAT", "SELECT count(*) FROM CLIENTS"), "0\n");
    EXPECT_EQ(testing::sql(data / "ORBHOLDS.DB", "SELECT (SELECT count(*) FROM holds) || ' ' ||"
                                                 " (SELECT count(*) FROM stations)"),
              "0 0\n");
    std::vector<std::string> report_files;
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().extension() == ".TMP") report_files.push_back(e.path().filename().string());
    EXPECT_TRUE(report_files.empty()) << "left behind: " << report_files.front();
}

TEST_P(TerminalSignals, ASignalledStationLeavesNothingBehind) {
    const SignalCase& c = GetParam();
    const pid_t pid = start_adding_a_client(tm, tmp.path(), data, ended);
    ASSERT_GT(pid, 0) << tm.last();
    ASSERT_EQ(kill(pid, c.signal), 0);
    ASSERT_EQ(testing::recorded_status(ended), 128 + c.signal) << tm.last();
    expect_nothing_left(data);
}

// The terminal window closed under the program: the terminal goes, and
// the program gets SIGHUP.
TEST_F(TerminalSignals, ClosingTheTerminalWindowLeavesNothingBehind) {
    const pid_t pid = start_adding_a_client(tm, tmp.path(), data, tmp.path() / "orb.status");
    ASSERT_GT(pid, 0) << tm.last();
    tm.tmux({"kill-server"});
    bool gone = false;
    for (int i = 0; i < 1500 && !gone; ++i) {   // up to 30 s
        gone = kill(pid, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(gone) << "the program did not end";
    expect_nothing_left(data);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignals,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace orb
