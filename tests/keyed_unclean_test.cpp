// A file left by a station that died is checked before it is used again;
// a damaged one is reported, every time, and never repaired behind the
// user's back.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/child_station.hpp"
#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {
namespace {

using testing::raw_query;
using testing::TempDir;

// Adds a client in a child process that is then killed before it can close
// the file: what a station that crashes leaves behind.
void add_client_and_die(const std::filesystem::path& dir, int32_t number) {
    const int status = testing::in_child_process([&] {
        FixedClock clock(date_from_ymd(2026, 12, 22));
        DataFiles d(dir, clock);
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = number;
        d.CLI.CLIENT = "Left Behind";
        d.CLIENTS.add();
        raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
}

int64_t wal_size(const std::filesystem::path& dat) {
    std::error_code ec;
    auto n = std::filesystem::file_size(dat.string() + "-wal", ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

TEST(UncleanShutdown, TheJournalOfADeadStationIsRecoveredAndTheFileChecked) {
    TempDir dir;
    FixedClock clock(date_from_ymd(2026, 12, 22));
    {
        DataFiles d(dir.path(), clock);
        ASSERT_TRUE(d.CLIENTS.create());
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 1;
        d.CLI.CLIENT = "Closed Cleanly";
        ASSERT_TRUE(d.CLIENTS.add());
    }
    const auto dat = dir.path() / "CLIENTS.DAT";
    EXPECT_LE(wal_size(dat), 0) << "a clean close leaves no journal";
    add_client_and_die(dir.path(), 2);
    ASSERT_GT(wal_size(dat), 0) << "the dead station's journal is still there";

    DataFiles d(dir.path(), clock);
    ASSERT_TRUE(d.CLIENTS.open(Access::Shared)) << d.error();
    EXPECT_EQ(d.CLIENTS.records(), 2);
    d.CLI.CLIENT_NO = 2;
    ASSERT_TRUE(d.CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY));
    EXPECT_TRUE(d.CLI.CLIENT == "Left Behind");
}

TEST(UncleanShutdown, ADamagedFileIsReportedAtEveryOpenAndNotRepaired) {
    TempDir dir;
    FixedClock clock(date_from_ymd(2026, 12, 22));
    const auto dat = dir.path() / "CLIENTS.DAT";
    {
        DataFiles d(dir.path(), clock);
        ASSERT_TRUE(d.CLIENTS.create());
        for (int i = 1; i <= 400; ++i) {
            d.CLIENTS.clear();
            d.CLI.CLIENT_NO = i;
            d.CLI.CLIENT = "Client number " + std::to_string(i) + " of a long list";
            d.CLI.ADD1 = std::string(30, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(d.CLIENTS.add());
        }
    }
    // The first leaf page of the table: the dead station's add (a higher
    // record number) goes to the last one, so its journal leaves this alone.
    auto pages = raw_query(dat, "SELECT pageno FROM dbstat WHERE name='CLIENTS' AND pagetype='leaf' ORDER BY pageno LIMIT 1");
    if (pages.empty()) GTEST_SKIP() << "this SQLite has no dbstat table";
    const int64_t page = std::stoll(pages[0][0]);
    const int64_t page_size = std::stoll(raw_query(dat, "PRAGMA page_size")[0][0]);
    ASSERT_GT(page, 1);

    add_client_and_die(dir.path(), 401);
    ASSERT_GT(wal_size(dat), 0);
    {
        std::fstream f(dat, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((page - 1) * page_size + 8);
        std::string junk(static_cast<size_t>(page_size - 8), '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        DataFiles d(dir.path(), clock);
        EXPECT_FALSE(d.CLIENTS.open(Access::Shared)) << "attempt " << attempt;
        EXPECT_EQ(d.errorcode(), ERR_DAMAGED) << d.error();
        EXPECT_NE(d.error().find("DATA FILE IS DAMAGED"), std::string::npos) << d.error();
    }
    EXPECT_GT(wal_size(dat), 0) << "the journal is kept for whoever mends the file";
}

}  // namespace
}  // namespace orb
