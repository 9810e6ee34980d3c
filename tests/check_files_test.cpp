// orb --check DIR: the full check of every data file, one line each, and an
// exit status a script can act on.
#include <gtest/gtest.h>

#include <sstream>

#include "support/damage.hpp"
#include "data/records/demo.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::TempDir;

// What the check's output says of DISK, after its name ("" when nothing).
std::string verdict_of(const std::string& out, const std::string& disk) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(disk + " ", 0) != 0) continue;
        const size_t at = l.find_first_not_of(' ', disk.size());
        return at == std::string::npos ? "" : l.substr(at);
    }
    return "";
}

TEST(CheckFiles, EveryFileHasItsLineAndADamagedOneFailsTheCheck) {
    TempDir dir;
    DemoScale small;
    small.orders = 50;
    generate_demo(dir.path(), small);

    int status = -1;
    std::string out = testing::run_program({ORB_BINARY, "--check", dir.path().string()}, &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* disk : {"COMPANY.DAT", "CLIENTS.DAT", "ORDERS.DAT", "PAYMENTS.DAT"})
        EXPECT_EQ(verdict_of(out, disk), "ok") << out;

    ASSERT_TRUE(testing::damage_table_page(dir / "CLIENTS.DAT", "CLIENTS", 1));
    std::filesystem::remove(dir / "TERMS.DAT");
    out = testing::run_program({ORB_BINARY, "--check", dir.path().string()}, &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(verdict_of(out, "CLIENTS.DAT").rfind("DAMAGED: ", 0), 0u) << out;
    EXPECT_GT(verdict_of(out, "CLIENTS.DAT").size(), std::string("DAMAGED: ").size()) << "SQLite's words";
    // The verdict stays on its file's line: the next line is the next file's.
    const size_t damaged_at = out.find("CLIENTS.DAT ");
    ASSERT_NE(damaged_at, std::string::npos) << out;
    const size_t next_line = out.find('\n', damaged_at) + 1;
    EXPECT_EQ(out.compare(next_line, 12, "INVNTORY.DAT"), 0) << out;
    EXPECT_EQ(verdict_of(out, "CLIENTS.DAT").find("***"), std::string::npos) << out;
    EXPECT_EQ(verdict_of(out, "TERMS.DAT").rfind("missing", 0), 0u) << out;
    EXPECT_EQ(verdict_of(out, "ORDERS.DAT"), "ok") << out;
    EXPECT_NE(out.find("When a data file is damaged"), std::string::npos) << out;
}

}  // namespace
}  // namespace orb
