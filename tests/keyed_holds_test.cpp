// Holds between stations: seen by every station, waited for, broken when
// older than the hold limit, released by write, release, close and death.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "support/child_station.hpp"
#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb::testing {
namespace {

class HoldsBase : public KeyedTest {
protected:
    using KeyedTest::KeyedTest;
    std::unique_ptr<DataFiles> other = station();
    void SetUp() override {
        KeyedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 1; i <= 3; ++i) {
            st->CLIENTS.clear();
            st->CLI.CLIENT_NO = i;
            st->CLI.CLIENT = "Client " + std::to_string(i);
            ASSERT_TRUE(st->CLIENTS.add());
        }
    }
    // Station D holds record R of CLIENTS.
    void hold(DataFiles& d, int64_t r, double secs = 0) {
        d.CLIENTS.hold(secs);
        ASSERT_TRUE(d.CLIENTS.get_recno(r)) << d.error();
        ASSERT_EQ(d.CLIENTS.held_recno(), r);
    }
};
using HoldsTest = OnEachStorage<HoldsBase>;

TEST_P(HoldsTest, AHoldIsSeenByTheOtherStationWhoseReadsNeverWait) {
    hold(*st, 2);
    int64_t t0 = clock.now_ms();
    other->CLIENTS.hold(0);
    EXPECT_FALSE(other->CLIENTS.get_recno(2));
    EXPECT_EQ(other->errorcode(), ERR_HELD);
    EXPECT_EQ(other->error(), "RECORD IS ALREADY HELD");
    EXPECT_EQ(clock.now_ms(), t0);   // hold(0): no wait
    ASSERT_TRUE(other->CLIENTS.get_recno(2));   // plain reads go on
    EXPECT_EQ(other->CLI.CLIENT, "Client 2");
    other->CLIENTS.hold(0);
    EXPECT_TRUE(other->CLIENTS.get_recno(3));   // other records are free
    // A station may hold its own record again.
    st->CLIENTS.hold(0);
    EXPECT_TRUE(st->CLIENTS.get_recno(2));
    ASSERT_TRUE(st->CLIENTS.release());
    hold(*other, 2);
}

TEST_P(HoldsTest, WaitingEndsWith43AfterTheGivenTime) {
    hold(*st, 1);
    int64_t t0 = clock.now_ms();
    other->CLIENTS.hold(1.5);
    EXPECT_FALSE(other->CLIENTS.get_recno(1));
    EXPECT_EQ(other->errorcode(), ERR_HELD);
    EXPECT_GE(clock.now_ms() - t0, 1500);
    EXPECT_LT(clock.now_ms() - t0, 1600);
    EXPECT_EQ(other->CLIENTS.held_recno(), 0);
}

TEST_P(HoldsTest, WaitingReallyWaitsOnTheSystemClock) {
    auto clk = system_clock();
    auto a = std::make_unique<DataFiles>(dir.path(), *clk);
    auto b = std::make_unique<DataFiles>(dir.path(), *clk);
    hold(*a, 1);
    auto t0 = std::chrono::steady_clock::now();
    b->CLIENTS.hold(1.0);
    EXPECT_FALSE(b->CLIENTS.get_recno(1));
    EXPECT_EQ(b->errorcode(), ERR_HELD);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(950));
}

TEST_P(HoldsTest, AHoldOlderThanTheLimitIsBrokenAndItsHolderCannotWrite) {
    hold(*st, 1);
    int64_t t0 = clock.now_ms();
    other->session.set_hold_limit(2);
    other->CLIENTS.hold(-1);   // until free
    ASSERT_TRUE(other->CLIENTS.get_recno(1)) << other->error();
    EXPECT_GE(clock.now_ms() - t0, 2000);
    EXPECT_EQ(other->CLIENTS.held_recno(), 1);
    // The old holder's write fails; the record stays as the new holder finds it.
    st->CLI.ORDEREDBY = "stale";
    EXPECT_FALSE(st->CLIENTS.put());
    EXPECT_EQ(st->errorcode(), ERR_HELD);
    other->CLI.ORDEREDBY = "fresh";
    ASSERT_TRUE(other->CLIENTS.put()) << other->error();
    ASSERT_TRUE(st->CLIENTS.get_recno(1));
    EXPECT_EQ(st->CLI.ORDEREDBY, "fresh");
}

TEST_P(HoldsTest, WithoutALimitAHoldIsWaitedForAndNotBroken) {
    hold(*st, 1);
    other->CLIENTS.hold(30);
    EXPECT_FALSE(other->CLIENTS.get_recno(1));
    EXPECT_EQ(other->errorcode(), ERR_HELD);
    EXPECT_EQ(st->CLIENTS.held_recno(), 1);
    st->CLI.ORDEREDBY = "mine";
    EXPECT_TRUE(st->CLIENTS.put());
}

TEST_P(HoldsTest, WritesByAnotherStationWaitForTheHoldThenFail) {
    hold(*st, 1);
    ASSERT_TRUE(other->CLIENTS.get_recno(1));
    other->CLI.ORDEREDBY = "intruder";
    int64_t t0 = clock.now_ms();
    EXPECT_FALSE(other->CLIENTS.put());
    EXPECT_EQ(other->errorcode(), ERR_HELD);
    EXPECT_GE(clock.now_ms() - t0, other->session.write_wait_ms());
    EXPECT_FALSE(other->CLIENTS.del());
    EXPECT_EQ(other->errorcode(), ERR_HELD);
    EXPECT_EQ(other->CLIENTS.records(), 3);
    // The holder's write releases the hold: now the other write goes through.
    st->CLI.ORDEREDBY = "holder";
    ASSERT_TRUE(st->CLIENTS.put());
    EXPECT_EQ(st->CLIENTS.held_recno(), 0);
    EXPECT_TRUE(other->CLIENTS.put());
}

struct ReleaseCase {
    const char* what;
    std::function<void(DataFiles&)> end_hold;
};

class HoldReleaseTest : public HoldsBase, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(HoldReleaseTest, EndsTheHoldForTheOtherStation) {
    hold(*st, 2);
    GetParam().end_hold(*st);
    other->CLIENTS.hold(0);
    EXPECT_TRUE(other->CLIENTS.get_recno(2)) << other->error();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HoldReleaseTest,
    ::testing::Values(ReleaseCase{"release", [](DataFiles& d) { ASSERT_TRUE(d.CLIENTS.release()); }},
                      ReleaseCase{"put", [](DataFiles& d) { ASSERT_TRUE(d.CLIENTS.put()); }},
                      ReleaseCase{"close", [](DataFiles& d) { ASSERT_TRUE(d.CLIENTS.close()); }},
                      ReleaseCase{"holding_another", [](DataFiles& d) {
                                      d.CLIENTS.hold(0);
                                      ASSERT_TRUE(d.CLIENTS.get_recno(3));
                                  }}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_P(HoldsTest, DeleteReleasesItsHold) {
    hold(*st, 2);
    ASSERT_TRUE(st->CLIENTS.del());
    other->CLIENTS.hold(0);
    EXPECT_FALSE(other->CLIENTS.get_recno(2));
    EXPECT_EQ(other->errorcode(), ERR_RECORD_NOT_FOUND);
}

TEST_P(HoldsTest, AStationThatGoesAwayLeavesNothingHeld) {
    {
        auto gone = station();
        hold(*gone, 3);
    }
    other->CLIENTS.hold(0);
    EXPECT_TRUE(other->CLIENTS.get_recno(3));
}

// The held record is read after the hold is taken, so a change made by
// another station before that is what the holder gets.
TEST_P(HoldsTest, HoldingReadsTheRecordAsItIsOnceHeld) {
    hold(*st, 1);
    ASSERT_TRUE(other->CLIENTS.get_recno(1));   // other's old copy
    st->CLI.ORDEREDBY = "changed";
    ASSERT_TRUE(st->CLIENTS.put());
    other->CLIENTS.hold(0);
    ASSERT_TRUE(other->CLIENTS.get_recno(1));
    EXPECT_EQ(other->CLI.ORDEREDBY, "changed");
}

TEST_P(HoldsTest, HoldingThroughTheCursorStaysOnAHeldRecord) {
    hold(*st, 1);
    auto& f = other->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLI_NO_KEY));
    f.hold(0);
    EXPECT_FALSE(f.next());
    EXPECT_EQ(f.errorcode(), ERR_HELD);
    ASSERT_TRUE(st->CLIENTS.release());
    f.hold(0);
    ASSERT_TRUE(f.next());   // the same record, now held
    EXPECT_EQ(other->CLI.CLIENT_NO, 1);
    EXPECT_EQ(f.held_recno(), 1);
    ASSERT_TRUE(f.next());   // unheld read of the next one keeps the hold on 1
    EXPECT_EQ(other->CLI.CLIENT_NO, 2);
    EXPECT_EQ(f.held_recno(), 1);
    st->CLIENTS.hold(0);
    EXPECT_FALSE(st->CLIENTS.get_recno(1));
    f.hold(0);
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(other->CLI.CLIENT_NO, 1);
}

// A station killed while it holds a record: the waiting station gets the
// record at once, not after a hold limit.
TEST(HoldsAcrossProcesses, AKilledHolderFreesItsHoldAtOnce) {
    TempDir dir;
    {
        FixedClock c(1);
        DataFiles d(dir.path(), c);
        for (KeyedFile* f : d.all()) ASSERT_TRUE(f->create());
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 1;
        ASSERT_TRUE(d.CLIENTS.add());
    }   // nothing of ours is open across the fork
    testing::ChildStation child([&](const testing::ChildStation::Ready& ready) {
        DataFiles d(dir.path(), *system_clock());
        d.CLIENTS.hold(0);
        ready(d.CLIENTS.get_recno(1));
    });
    ASSERT_TRUE(child.ready()) << "the child station could not hold the record";
    DataFiles parent(dir.path(), *system_clock());
    parent.CLIENTS.hold(0);
    EXPECT_FALSE(parent.CLIENTS.get_recno(1));
    EXPECT_EQ(parent.errorcode(), ERR_HELD);
    child.kill();
    parent.CLIENTS.hold(0);   // no waiting and no hold limit
    EXPECT_TRUE(parent.CLIENTS.get_recno(1)) << parent.error();
    parent.CLI.ORDEREDBY = "after";
    EXPECT_TRUE(parent.CLIENTS.put()) << parent.error();
}

INSTANTIATE_TEST_SUITE_P(Storages, HoldsTest, each_storage(), storage_name);

}  // namespace
}  // namespace orb::testing
