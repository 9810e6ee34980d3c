// Reservations: records added before their form is filled in, marked as the
// reserving station's until saved. They go with their station, however it
// ends, and never while that station is alive.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "support/child_station.hpp"
#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {
namespace {

using testing::KeyedTest;
using testing::raw_exec;
using testing::raw_query;

class Reservations : public KeyedTest {
protected:
    explicit Reservations(testing::Storage storage = testing::Storage::SQLITE) : KeyedTest(storage) {}
    // Reserves client number NO on D; returns its record number.
    static int64_t reserve(DataFiles& d, int32_t no) {
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = no;
        EXPECT_TRUE(d.CLIENTS.add_reserved()) << d.error();
        return d.CLIENTS.recno();
    }
    std::filesystem::path clients_file() const { return dir.path() / "CLIENTS.DAT"; }
    // The rows of TABLE in the clients file (orb_reserved: the file's marks).
    // The server's connections to the test's database; none on files.
    std::set<int> server_backends() const { return storage_dir.db ? storage_dir.db->backends() : std::set<int>{}; }
    bool server_saw_go(const std::set<int>& pids) const { return !storage_dir.db || storage_dir.db->wait_gone(pids); }
    size_t stored_rows(const std::string& table) {
        if (storage_dir.db) {
            pg::Conn c;
            EXPECT_TRUE(c.open(storage_dir.db->conninfo())) << c.error();
            pg::Result r = table == "orb_reserved"
                               ? c.exec("SELECT count(*) FROM orb.orb_reserved WHERE file=$1", pg::Params().add("CLIENTS"))
                               : c.exec("SELECT count(*) FROM orb." + pg::Conn::quote_id(table));
            EXPECT_TRUE(r.ok()) << c.error();
            return r.ok() ? std::stoul(std::string(r.text(0, 0))) : 0;
        }
        return std::stoul(raw_query(clients_file(), "SELECT count(*) FROM " + table).at(0).at(0));
    }
};

// The connections of a station started in between, on the server (none on files).
inline std::set<int> started_between(const std::set<int>& before, const std::set<int>& after) {
    std::set<int> out;
    for (int p : after)
        if (!before.count(p)) out.insert(p);
    return out;
}

// The same on either storage.
using StorageReservations = testing::OnEachStorage<Reservations>;
INSTANTIATE_TEST_SUITE_P(Storages, StorageReservations, testing::each_storage(), testing::storage_name);

// A child station reserves a number and waits; the parent kills it with
// SIGKILL only after checking that its reservation survives while it lives.
TEST_P(StorageReservations, AKilledStationsReservationGoesOnlyOnceItIsDead) {
    const std::set<int> before = server_backends();
    testing::ChildStation child([&](const testing::ChildStation::Ready& ready) {
        FixedClock c(1);
        DataFiles d(dir.path(), c);
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 1;
        ready(d.CLIENTS.add_reserved());
    });
    ASSERT_TRUE(child.ready()) << "the child station could not reserve";
    const std::set<int> childs = started_between(before, server_backends());

    // Alive: another station opening the file, sweeping or reserving leaves it.
    auto other = station();
    EXPECT_EQ(other->CLIENTS.records(), 1);
    EXPECT_TRUE(other->CLIENTS.reserved(1));
    EXPECT_EQ(other->CLIENTS.sweep_reservations(), 0);
    const int64_t mine = reserve(*other, 2);
    EXPECT_EQ(other->CLIENTS.records(), 2);

    EXPECT_TRUE(WIFSIGNALED(child.kill()));
    ASSERT_TRUE(server_saw_go(childs));

    // Dead: the placeholder is still on disk (nothing cleaned up after the
    // kill), and a station that is already running removes it at its next sweep.
    EXPECT_EQ(stored_rows("CLIENTS"), 2u);
    EXPECT_EQ(other->CLIENTS.sweep_reservations(), 1);
    EXPECT_EQ(other->CLIENTS.records(), 1);
    EXPECT_TRUE(other->CLIENTS.get_recno(mine)) << "the living station's reservation stays";
    EXPECT_TRUE(other->CLIENTS.reserved(mine));
}

// A station killed right after reserving: the next station to open the file
// finds no placeholder.
TEST_P(StorageReservations, TheNextStationToOpenTheFileRemovesADeadStationsReservation) {
    const std::set<int> before = server_backends();
    const int status = testing::in_child_process([&] {
        FixedClock c(1);
        DataFiles d(dir.path(), c);
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 7;
        if (d.CLIENTS.add_reserved()) raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not reserve";
    ASSERT_TRUE(server_saw_go(started_between(before, server_backends())));
    EXPECT_EQ(stored_rows("CLIENTS"), 1u);
    EXPECT_EQ(stored_rows("orb_reserved"), 1u) << "the placeholder is marked in the same transaction";

    EXPECT_EQ(st->CLIENTS.records(), 0);
    EXPECT_EQ(stored_rows("orb_reserved"), 0u);
}

TEST_P(StorageReservations, ALiveStationsReservationIsNeverRemovedAndGoesWhenItClosesTheFile) {
    auto other = station();
    const int64_t a = reserve(*st, 1);
    const int64_t b = reserve(*other, 2);
    EXPECT_EQ(st->CLIENTS.sweep_reservations(), 0);
    EXPECT_EQ(other->CLIENTS.sweep_reservations(), 0);
    EXPECT_EQ(other->CLIENTS.records(), 2);

    ASSERT_TRUE(st->CLIENTS.close());
    EXPECT_FALSE(other->CLIENTS.get_recno(a));
    EXPECT_TRUE(other->CLIENTS.get_recno(b));
    other.reset();   // a station that ends takes its reservations with it
    EXPECT_EQ(st->CLIENTS.records(), 0);
}

// Saving a reserved record (its form's put) or deleting it ends the
// reservation in the same transaction: neither closing nor a sweep touches
// it afterwards.
TEST_P(StorageReservations, PutMakesItARecordAndDelLeavesNoMark) {
    const int64_t saved = reserve(*st, 1);
    st->CLI.CLIENT = "Saved";
    ASSERT_TRUE(st->CLIENTS.put()) << st->error();
    EXPECT_FALSE(st->CLIENTS.reserved(saved));
    const int64_t dropped = reserve(*st, 2);
    ASSERT_TRUE(st->CLIENTS.del()) << st->error();
    EXPECT_FALSE(st->CLIENTS.reserved(dropped));
    EXPECT_EQ(stored_rows("orb_reserved"), 0u);
    ASSERT_TRUE(st->CLIENTS.close());
    auto other = station();
    ASSERT_TRUE(other->CLIENTS.get_recno(saved));
    EXPECT_EQ(other->CLI.CLIENT.str(), "Saved");
    EXPECT_EQ(other->CLIENTS.records(), 1);
}

// Files made before reservations were marked have no side table: they open
// as before and get it on first use; rebuilding the keys and packing keep it.
TEST_F(Reservations, AnOldFileGetsTheSideTableAndRebuildAndPackKeepTheMarks) {
    ASSERT_TRUE(raw_query(clients_file(), "SELECT name FROM sqlite_schema WHERE name='orb_reserved'").empty());
    const int64_t r = reserve(*st, 1);
    ASSERT_TRUE(st->CLIENTS.build_keys()) << st->error();
    EXPECT_TRUE(st->CLIENTS.reserved(r));
    ASSERT_TRUE(st->CLIENTS.pack()) << st->error();
    EXPECT_TRUE(st->CLIENTS.reserved(r));
    auto other = station();
    EXPECT_EQ(other->CLIENTS.records(), 1) << other->error();   // the file with its side table is ours

    // A file whose side table was lost opens, and a reservation makes it anew.
    st.reset();
    other.reset();
    raw_exec(clients_file(), "DROP TABLE orb_reserved");
    auto again = station();
    EXPECT_EQ(again->CLIENTS.records(), 0) << again->error();
    const int64_t r2 = reserve(*again, 1);
    EXPECT_TRUE(again->CLIENTS.reserved(r2));
}

}  // namespace
}  // namespace orb
