// orb --demo killed while it makes the company: the program then refuses the
// directory (it does not make the missing files empty and open it), and the
// next orb --demo makes the company whole. On a server the company is copied
// on whole, and a server that has a company already is left as it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/pg_server.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::TempDir;

int data_files(const std::filesystem::path& d) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
        const std::string name = e.path().filename().string();
        n += name.size() > 4 && name.compare(name.size() - 4, 4, ".DAT") == 0;
    }
    return n;
}

TEST(DemoStart, AKilledDemoIsRefusedAtStartAndMadeWholeByTheNext) {
    TempDir dir;
    const std::string data = (dir / "company").string();
    const std::string size = "40000";   // a second or more of work here
    char* argv[] = {const_cast<char*>(ORB_BINARY), const_cast<char*>("--demo"), const_cast<char*>(data.c_str()),
                    const_cast<char*>(size.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ORB_BINARY, &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // Killed once it has begun: the company's directory of its own is there.
    for (int i = 0; i < 2000 && !std::filesystem::exists(dir / "company" / "ORBDEMO.TMP"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "the demo ended before it was killed";

    const int before = data_files(dir / "company");
    int status = -1;
    testing::run_program({ORB_BINARY, data}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(data_files(dir / "company"), before) << "files were made for a company that is not whole";

    testing::run_program({ORB_BINARY, "--demo", data, "50"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(data_files(dir / "company"), 12);
    int check = -1;
    testing::run_program({ORB_BINARY, "--check", data}, &check);
    EXPECT_EQ(check, 0);
    for (const auto& e : std::filesystem::directory_iterator(dir / "company"))
        EXPECT_EQ(e.path().extension(), ".DAT") << e.path() << " stayed behind";
}

TEST(DemoStart, ADemoOnAServerArrivesWholeAndASecondLeavesItAsItIs) {
    TempDir dir;
    testing::StorageDir server(dir.path(), testing::Storage::SERVER);
    if (!server.unavailable.empty()) GTEST_SKIP() << server.unavailable;
    const std::string data = dir.path().string();
    int status = -1;
    testing::run_program({ORB_BINARY, "--demo", data, "50"}, &status);
    ASSERT_EQ(status, 0);
    int check = -1;
    const std::string checked = testing::run_program({ORB_BINARY, "--check", data}, &check);
    EXPECT_EQ(check, 0) << checked;
    // The records are on the server; here there is nothing but its settings.
    std::vector<std::string> here;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) here.push_back(e.path().filename());
    EXPECT_EQ(here, std::vector<std::string>{"ORBSERVER.CFG"});
    pg::Conn db;
    ASSERT_TRUE(db.open(server.db->conninfo())) << db.error();
    const auto count = [&](const char* table) {
        pg::Result r = db.exec(std::string("SELECT count(*) FROM orb.\"") + table + "\"");
        return r.ok() ? std::stoll(std::string(r.text(0, 0))) : -1;
    };
    const long long orders = count("ORDERS");
    EXPECT_EQ(orders, 50);

    // A second demo finds the company there and refuses before it writes.
    const testing::RunOutput second =
        testing::run_process({ORB_BINARY, "--demo", data, "80"}, {.with_stderr = true});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find("NOT EMPTY"), std::string::npos) << second.out;
    EXPECT_EQ(count("ORDERS"), orders);
    here.clear();
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) here.push_back(e.path().filename());
    EXPECT_EQ(here, std::vector<std::string>{"ORBSERVER.CFG"}) << "the refused demo left something behind";
}

}  // namespace
}  // namespace orb
