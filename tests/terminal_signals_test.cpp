// The real program ended by a signal while a new client's form is open:
// SIGTERM (a shutdown), SIGHUP (the terminal window closed) and SIGINT. The
// exit status is the signal's (terminal_orb_test.cpp shows the terminal
// given back), and the station
// leaves nothing behind: no reserved client, no hold, no station entry, no
// report file.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "station_fixture.hpp"
#include "terminal_fixture.hpp"

namespace orb {
namespace {

using testing::TempDir;
using testing::Tmux;

struct SignalCase {
    const char* name;
    int signal;
};

class TerminalSignals : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override {
        if (!testing::have_program("tmux", "-V")) GTEST_SKIP() << "tmux is not installed";
        if (!testing::have_program("sqlite3", "-version")) GTEST_SKIP() << "sqlite3 is not installed";
        ASSERT_TRUE(std::filesystem::exists(ORB_BINARY)) << ORB_BINARY;
        std::filesystem::create_directories(data);
    }
    TempDir tmp;
    std::filesystem::path data = tmp.path() / "data";
    Tmux tm{tmp.path()};
};

TEST_P(TerminalSignals, ASignalledStationLeavesNothingBehind) {
    const SignalCase& c = GetParam();
    // The program's process id, then the program in its place; the exit
    // status is written by a shell that is not interactive (an interactive
    // one would give up its command line when its program dies of SIGINT).
    const std::filesystem::path pidfile = tmp.path() / "orb.pid";
    const std::filesystem::path ended = tmp.path() / "orb.status";
    ASSERT_TRUE(tm.start_recording({"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pidfile.string(), ORB_BINARY,
                                    data.string()},
                                   ended));
    ASSERT_TRUE(tm.wait_text("Press ENTER to continue")) << tm.last();
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    tm.keys({"Down", "Enter"});   // Client/Vendor Data
    ASSERT_TRUE(tm.wait_text("VIEW CLIENT  BY NAME")) << tm.last();
    tm.keys({"Enter"});
    ASSERT_TRUE(tm.wait_text("Find Client :")) << tm.last();
    tm.keys({"IC"});   // Ins: a new client, its number reserved, the form open
    ASSERT_TRUE(tm.wait_text("Record will be Added")) << tm.last();
    ASSERT_EQ(testing::sql(data / "CLIENTS.DAT", "SELECT count(*) FROM CLIENTS"), "1\n");

    const pid_t pid = std::stoi(testing::read_file(pidfile));
    ASSERT_EQ(kill(pid, c.signal), 0);
    ASSERT_EQ(testing::recorded_status(ended), 128 + c.signal) << tm.last();

    EXPECT_EQ(testing::sql(data / "CLIENTS.DAT", "SELECT count(*) FROM CLIENTS"), "0\n");
    EXPECT_EQ(testing::sql(data / "ORBHOLDS.DB", "SELECT (SELECT count(*) FROM holds) || ' ' ||"
                                                 " (SELECT count(*) FROM stations)"),
              "0 0\n");
    std::vector<std::string> report_files;
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().extension() == ".TMP") report_files.push_back(e.path().filename().string());
    EXPECT_TRUE(report_files.empty()) << "left behind: " << report_files.front();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignals,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orb
