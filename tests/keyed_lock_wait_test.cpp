// Waiting for another connection's write lock: a lock whose holder makes no
// progress is given up after the deadline; one whose holder keeps writing is
// waited for as long as the writing goes on, within an overall bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/storage/sqlite.hpp"
#include "support/tempdir.hpp"

namespace orb {
namespace {

using clock_type = std::chrono::steady_clock;

struct LockCase {
    const char* name;
    int deadline_ms;
    int held_ms;         // how long the holder keeps its write transaction
    bool progressing;    // whether the file changes meanwhile, as another station's commits change it
    bool gets_the_lock;
    int least_wait_ms;   // the waiter waits at least this long
    int most_wait_ms;    // and gives up or gets the lock before this
};

class LockWait : public ::testing::TestWithParam<LockCase> {};

// The write-ahead log's time set to now: what another station's commit
// does to it.
void touch(const std::string& file) { utimensat(AT_FDCWD, file.c_str(), nullptr, 0); }

TEST_P(LockWait, TheWaiterGivesUpOnlyOnALockNobodyIsUsing) {
    const LockCase& c = GetParam();
    orb::testing::TempDir dir;
    const std::string file = (dir.path() / "LOCKED.DAT").string();

    sql::Db holder;
    ASSERT_EQ(holder.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    ASSERT_EQ(holder.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1);"),
              SQLITE_OK);
    ASSERT_EQ(holder.exec("BEGIN IMMEDIATE; UPDATE t SET v = v + 1;"), SQLITE_OK) << holder.errmsg();

    std::atomic<bool> stop{false};
    std::thread other([&] {
        const auto until = clock_type::now() + std::chrono::milliseconds(c.held_ms);
        while (!stop && clock_type::now() < until) {
            if (c.progressing) touch(file + "-wal");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        holder.exec("COMMIT");
    });

    sql::Db waiter;
    ASSERT_EQ(waiter.open(file, SQLITE_OPEN_READWRITE), SQLITE_OK);
    waiter.busy_deadline(c.deadline_ms);
    const auto start = clock_type::now();
    const int rc = waiter.exec("BEGIN IMMEDIATE; UPDATE t SET v = v * 10; COMMIT;");
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
    stop = true;
    other.join();

    EXPECT_EQ(rc == SQLITE_OK, c.gets_the_lock) << waiter.errmsg();
    if (!c.gets_the_lock) {
        EXPECT_EQ(rc & 0xFF, SQLITE_BUSY) << waiter.errmsg();
    }
    EXPECT_GE(waited, c.least_wait_ms);
    EXPECT_LT(waited, c.most_wait_ms);
}

// Deadlines of 500 ms (one of a second), the file touched every 10 ms while
// the holder writes (so that a busy machine delaying the toucher a while does
// not look like a stuck lock); the overall bound is twelve deadlines.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockWait,
    ::testing::Values(
        LockCase{"StuckLockFailsAtTheDeadline", 500, 4000, false, false, 490, 3000},
        LockCase{"LockFreedBeforeTheDeadline", 500, 100, false, true, 90, 3000},
        // (A deadline of a second here: the toucher starved for half a
        // second on a loaded machine made the writing holder look stuck.)
        LockCase{"HolderWritingPastTheDeadlineIsWaitedFor", 1000, 2500, true, true, 2400, 11900},
        LockCase{"HolderWritingWithoutEndIsGivenUpAtTheBound", 500, 12000, true, false, 5900, 11000}),
    [](const ::testing::TestParamInfo<LockCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace orb
