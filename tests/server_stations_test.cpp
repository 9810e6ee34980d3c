// Stations in processes of their own on one server: a hold, exclusive use
// and a reservation of a station are the other stations' to respect while it
// runs and free once it is killed (the server drops its connection's locks
// the moment it sees the connection go); numbers reserved by stations at the
// same moment are never given twice; what one saved, the others read next.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>

#include "data/records/layouts/clients.hpp"
#include "data/station/station.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/open_files.hpp"
#include "shell/engines/browse_list.hpp"
#include "support/child_station.hpp"
#include "support/forked_station.hpp"
#include "support/keyed.hpp"

namespace orb::testing {
namespace {

using ServerStations = OneClientOnServer;

// What each station in its own process holds or has open, the others find
// refused while it runs, and free as soon as the server sees it killed: no
// hold limit, no waiting for one.
TEST_F(ServerStations, AKilledStationsHoldAndExclusiveUseAreFreedAtOnce) {
    struct Case {
        const char* what;
        std::function<bool(DataFiles&)> in_child;       // what the station in the child takes
        std::function<bool(DataFiles&)> refused;         // what the other station tries, and is refused
        int code;
    };
    const std::vector<Case> cases = {
        {"a hold",
         [&](DataFiles& d) {
             d.CLIENTS.hold(0);
             return d.CLIENTS.get_recno(able);
         },
         [&](DataFiles& d) {
             d.CLIENTS.hold(0);
             return d.CLIENTS.get_recno(able);
         },
         ERR_HELD},
        {"exclusive use", [](DataFiles& d) { return d.CLIENTS.open(Access::Exclusive); },
         [](DataFiles& d) { return d.CLIENTS.open(); }, ERR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildStation child([&](const ChildStation::Ready& ready) {
            FixedClock cc(1);
            DataFiles d(dir.path(), cc);
            ready(c.in_child(d));
        });
        ASSERT_TRUE(child.ready()) << "the child station could not take it";
        auto other = station();
        other->session.set_hold_limit(0);
        other->session.set_write_wait_ms(0);
        EXPECT_FALSE(c.refused(*other));
        EXPECT_EQ(other->errorcode(), c.code) << other->error();
        EXPECT_TRUE(WIFSIGNALED(child.kill()));
        // Free once the server has seen the killed station's connection go,
        // which is a moment after the process has gone (no hold limit runs
        // out meanwhile: there is none).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool freed = c.refused(*other);
        while (!freed && std::chrono::steady_clock::now() < until) {
            EXPECT_EQ(other->errorcode(), c.code) << other->error();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            freed = c.refused(*other);
        }
        EXPECT_TRUE(freed) << "after the kill: " << other->error();
    }
}

// A station killed in a slot that no station starting later takes again
// leaves nothing listed as held: the next start, whether it holds anything
// or not, removes the holds and the registration of every slot nobody has. (They were free to every station
// already; a start only took away those of the slot it took.)
TEST_F(ServerStations, AStartRemovesTheHoldsOfKilledStationsInSlotsNobodyTakes) {
    const ServerDatabase& db = *storage_dir.db;
    // The rows of TABLE of stations in other processes than this one's.
    const auto rows = [&](const char* table) {
        pg::Conn c;
        if (!c.open(db.conninfo())) return std::string("no connection: ") + c.error();
        pg::Result r = c.exec(std::string("SELECT count(*) FROM orb.") + table + " WHERE pid <> " + std::to_string(getpid()));
        return r.ok() && r.rows() == 1 ? std::string(r.text(0, 0)) : c.error();
    };
    st->CLIENTS.clear();
    st->CLI.CLIENT = "Baker";
    st->CLI.CLIENT_NO = 2;
    ASSERT_TRUE(st->CLIENTS.add()) << st->error();
    const int64_t baker = st->CLIENTS.recno();
    // A station in the lower slot holding nothing, and one in the higher
    // slot holding Baker; both killed, the higher first.
    const auto holding = [&](bool hold) {
        return [this, hold, baker](const ChildStation::Ready& ready) {
            FixedClock cc(1);
            DataFiles d(dir.path(), cc);
            d.CLIENTS.hold(0);
            bool ok = d.CLIENTS.get_recno(baker);
            if (!hold) ok = d.CLIENTS.release() && ok;
            ready(ok);
        };
    };
    const std::set<int> before = db.backends();
    auto lower = std::make_unique<ChildStation>(holding(false));
    ASSERT_TRUE(lower->ready());
    auto higher = std::make_unique<ChildStation>(holding(true));
    ASSERT_TRUE(higher->ready());
    std::set<int> theirs;
    for (int p : db.backends())
        if (!before.count(p)) theirs.insert(p);
    EXPECT_EQ(rows("orb_holds"), "1");
    EXPECT_TRUE(WIFSIGNALED(higher->kill()));
    EXPECT_TRUE(WIFSIGNALED(lower->kill()));
    ASSERT_TRUE(db.wait_gone(theirs)) << "the server still serves the killed stations";
    // The next station's start, which holds nothing, takes the lower slot.
    Station next(dir.path(), std::make_unique<HeadlessTerminal>(), system_clock());
    next.COMPANY.get_recno(1);
    next.COMPANY.close();
    G_OPENFILES(next);
    EXPECT_EQ(rows("orb_holds"), "0") << "the killed station's hold is still listed after a start";
    EXPECT_EQ(rows("orb_stations"), "0") << "a killed station is still listed after a start";
    // A hold it takes and lets go leaves nothing either.
    next.CLIENTS.hold(0);
    ASSERT_TRUE(next.CLIENTS.get_recno(able)) << next.error();
    EXPECT_TRUE(next.CLIENTS.release());
    EXPECT_EQ(rows("orb_holds"), "0");
}

// A reservation stays while its station runs, whoever sweeps; once the
// station is killed a sweep removes it.
TEST_F(ServerStations, AKilledStationsReservationGoesAtTheNextSweep) {
    ChildStation child([&](const ChildStation::Ready& ready) {
        FixedClock cc(1);
        DataFiles d(dir.path(), cc);
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 2;
        ready(d.CLIENTS.add_reserved());
    });
    ASSERT_TRUE(child.ready()) << "the child station could not reserve";
    auto other = station();
    EXPECT_EQ(other->CLIENTS.records(), 2);
    EXPECT_TRUE(other->CLIENTS.reserved(2));
    EXPECT_EQ(other->CLIENTS.sweep_reservations(), 0);
    EXPECT_TRUE(WIFSIGNALED(child.kill()));
    // Gone once the server has seen its connection go.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int64_t swept = other->CLIENTS.sweep_reservations();
    while (swept == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        swept = other->CLIENTS.sweep_reservations();
    }
    EXPECT_EQ(swept, 1);
    EXPECT_EQ(other->CLIENTS.records(), 1);
    EXPECT_TRUE(other->CLIENTS.get_recno(able)) << other->error();
}

// What a station in another process saved is what this station reads next,
// whatever it had read ahead before: an exact read, a read under a hold (the
// form's check for a record changed by another station) and the next step
// of a key it was stepping along all find the stored record, never a page
// read earlier.
TEST_F(ServerStations, WhatAnotherStationSavedIsWhatTheNextReadFinds) {
    int64_t third = 0;   // "Client 101", third by name
    for (int i = 0; i < 40; ++i) {
        st->CLIENTS.clear();
        st->CLI.CLIENT = "Client " + std::to_string(100 + i);
        st->CLI.CLIENT_NO = 10 + i;
        ASSERT_TRUE(st->CLIENTS.add()) << st->error();
        if (i == 1) third = st->CLIENTS.recno();
    }
    const auto name = [](DataFiles& d, bool read) { return read ? d.CLI.CLIENT.str() : "not read: " + d.error(); };
    struct Case {
        const char* what;
        std::function<std::string(DataFiles&)> read;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"an exact read", [&](DataFiles& d) { return name(d, d.CLIENTS.get_recno(able)); }, "Abel Changed"},
        {"a read under a hold",
         [&](DataFiles& d) {
             d.CLIENTS.hold(0);
             const std::string got = name(d, d.CLIENTS.get_recno(able));
             d.CLIENTS.release();
             return got;
         },
         "Abel Changed"},
        {"the next step along the name key", [&](DataFiles& d) { return name(d, d.CLIENTS.next()); },
         "Client 101 Changed"},
        {"many exact reads in one",
         [&](DataFiles& d) {
             ClientsRec recs[2]{};
             int64_t recnos[2];
             recs[0].CLIENT_NO = 11;   // "Client 101"
             recs[1].CLIENT_NO = 1;
             const int found = d.CLIENTS.get_each(CLIENTS_KEYS::CLI_NO_KEY, 2, recs, recnos);
             if (found != 2) return "found " + std::to_string(found) + ": " + d.error();
             return recs[0].CLIENT.str() + ", " + recs[1].CLIENT.str();
         },
         "Client 101 Changed, Abel Changed"},
    };
    const auto rename = [](DataFiles& d, int64_t rn, const char* to) {
        if (!d.CLIENTS.get_recno(rn)) return false;
        d.CLI.CLIENT = to;
        return d.CLIENTS.put();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mine = station();
        // This station has stepped to "Client 100", the second by name, and
        // has the records after it read ahead.
        ASSERT_TRUE(mine->CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY));
        for (const char* at : {"Able", "Client 100"}) {
            ASSERT_TRUE(mine->CLIENTS.next()) << mine->error();
            ASSERT_EQ(mine->CLI.CLIENT, at);
        }
        const pid_t child = fork_station([&] {
            FixedClock cc(1);
            DataFiles d(dir.path(), cc);
            return rename(d, able, "Abel Changed") && rename(d, third, "Client 101 Changed");
        });
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told(status);
        EXPECT_EQ(c.read(*mine), c.want);
        ASSERT_TRUE(rename(*st, able, "Able") && rename(*st, third, "Client 101")) << st->error();
    }
}

// Stations reserving client numbers at the same moment, each in a process
// of its own, never get one number twice, and no number is left out.
TEST_F(ServerStations, NumbersReservedAtTheSameMomentAreNeverGivenTwice) {
    constexpr int kStations = 3, kEach = 25;
    std::vector<pid_t> children;
    for (int i = 0; i < kStations; ++i) {
        children.push_back(fork_station([&] {
            FixedClock cc(1);
            DataFiles d(dir.path(), cc);
            d.CLIENTS.keep_numbers(CLIENTS_KEYS::CLI_NO_KEY);
            for (int n = 0; n < kEach; ++n) {
                if (reserve_number(d.CLIENTS, CLIENTS_KEYS::CLI_NO_KEY) <= 0) {
                    std::fprintf(stderr, "reserving: %s\n", d.error().c_str());
                    return false;
                }
                // Saved as a client: the reservation becomes a record.
                d.CLI.CLIENT = "Client " + std::to_string(d.CLI.CLIENT_NO);
                if (!d.CLIENTS.put()) {
                    std::fprintf(stderr, "saving: %s\n", d.error().c_str());
                    return false;
                }
            }
            return true;
        }));
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(waitpid(c, &status, 0), c);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told(status);
    }
    std::vector<int32_t> numbers;
    each_record<ClientsRec>(st->CLIENTS, [&](const ClientsRec& r) { numbers.push_back(r.CLIENT_NO); });
    std::sort(numbers.begin(), numbers.end());
    std::vector<int32_t> want(kStations * kEach + 1);
    for (size_t i = 0; i < want.size(); ++i) want[i] = static_cast<int32_t>(i + 1);
    EXPECT_EQ(numbers, want);
    EXPECT_EQ(st->CLIENTS.sweep_reservations(), 0);
}

}  // namespace
}  // namespace orb::testing
