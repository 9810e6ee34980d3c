// Copying a company between data directories (orb --copy), from either
// storage to either: every record under its own number, the numbers each key
// gave and the movements arrive, so that the copy goes on as the original
// would (a movement taken back there restores what it moved); a dead
// station's reservation stays behind; a target with records, or a directory
// a station has open, refuses the copy before anything is written.
#include <sys/wait.h>

#include <csignal>
#include <cstdio>

#include "data/records/copy_files.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "runtime/storage/store.hpp"
#include "support/child_station.hpp"
#include "support/keyed.hpp"

namespace orb::testing {
namespace {

using Direction = std::tuple<Storage, Storage>;

std::string direction_name(const ::testing::TestParamInfo<Direction>& p) {
    auto name = [](Storage s) { return std::string(s == Storage::SQLITE ? "SQLite" : "PostgreSQL"); };
    return name(std::get<0>(p.param)) + "To" + name(std::get<1>(p.param));
}

// What orb --copy prints, and its status.
struct Copied {
    int status;
    std::string told;
};

Copied copy_company(const std::filesystem::path& from, const std::filesystem::path& to) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    const int status = copy_data_files(from, to, out);
    std::fclose(out);
    Copied c{status, std::string(buf, len)};
    std::free(buf);
    return c;
}

class CopyTest : public KeyedTest, public ::testing::WithParamInterface<Direction> {
protected:
    CopyTest() : KeyedTest(std::get<0>(GetParam())), target_dir(target.path(), std::get<1>(GetParam())) {}
    void SetUp() override {
        KeyedTest::SetUp();
        if (!target_dir.unavailable.empty()) GTEST_SKIP() << target_dir.unavailable;
    }
    // A station on the target directory.
    std::unique_ptr<DataFiles> target_station() { return std::make_unique<DataFiles>(target.path(), clock); }
    TempDir target;
    StorageDir target_dir;
};

INSTANTIATE_TEST_SUITE_P(Directions, CopyTest,
                         ::testing::Combine(::testing::Values(Storage::SQLITE, Storage::SERVER),
                                            ::testing::Values(Storage::SQLITE, Storage::SERVER)),
                         direction_name);

TEST_P(CopyTest, TheCopyGoesOnAsTheOriginalWould) {
    // Clients 1..3, the last deleted: its record number and its client
    // number are left behind as given.
    st->CLIENTS.keep_numbers(CLIENTS_KEYS::CLI_NO_KEY);
    for (int32_t n : {1, 2, 3}) {
        st->CLIENTS.clear();
        st->CLI.CLIENT = "Client " + std::to_string(n);
        st->CLI.CLIENT_NO = n;
        st->CLI.TAXPCT = 0.5 * n;
        ASSERT_TRUE(st->CLIENTS.add()) << st->error();
    }
    ASSERT_TRUE(st->CLIENTS.get_recno(3));
    ASSERT_TRUE(st->CLIENTS.del());
    // An item whose stock an invoice took out.
    st->INVNTORY.clear();
    st->INV.PARTNUM = "P-1";
    st->INV.ON_HAND = 10;
    ASSERT_TRUE(st->INVNTORY.add()) << st->error();
    const int64_t item = st->INVNTORY.recno();
    const KeyedFile::MoveSource invoice{"ORDERS", 7, 1, "OUT"};
    ASSERT_EQ(st->INVNTORY.move(item, {{INVNTORY_FIELDS::ON_HAND, -4, std::nullopt}}, invoice),
              KeyedFile::Moved::DONE);
    // A station that reserved a client and was killed before saving it.
    const int status = in_child_process([&] {
        FixedClock c(1);
        DataFiles d(dir.path(), c);
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 9;
        if (d.CLIENTS.add_reserved()) raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child station could not reserve";
    st.reset();   // the copy needs the company to itself

    const Copied c = copy_company(dir.path(), target.path());
    ASSERT_EQ(c.status, 0) << c.told;
    EXPECT_NE(c.told.find("CLIENTS.DAT   2 records\n"), std::string::npos) << c.told;
    EXPECT_NE(c.told.find("INVNTORY.DAT  1 records\n"), std::string::npos) << c.told;

    auto t = target_station();
    std::vector<std::string> clients;
    each_record<ClientsRec>(t->CLIENTS, [&](const ClientsRec& r) {
        clients.push_back(r.CLIENT.str() + "#" + std::to_string(t->CLIENTS.recno()) + "/" + std::to_string(r.TAXPCT));
    });
    EXPECT_EQ(clients, (std::vector<std::string>{"Client 1#1/0.500000", "Client 2#2/1.000000"}));
    EXPECT_EQ(t->CLIENTS.highest_given(CLIENTS_KEYS::CLI_NO_KEY), 3);
    EXPECT_FALSE(t->CLIENTS.reserved(5));
    // The invoice converted back in the copy puts its stock back.
    EXPECT_EQ(stored_record(t->INVNTORY, item).ON_HAND, 6);
    EXPECT_EQ(t->INVNTORY.move_back(invoice), KeyedFile::Moved::DONE) << t->error();
    EXPECT_EQ(stored_record(t->INVNTORY, item).ON_HAND, 10);
    // Records added in the copy take numbers the original never gave: not
    // the deleted client's 3, nor the dead reservation's 4.
    t->CLIENTS.clear();
    t->CLI.CLIENT = "New";
    t->CLI.CLIENT_NO = 10;
    ASSERT_TRUE(t->CLIENTS.add()) << t->error();
    EXPECT_EQ(t->CLIENTS.recno(), 5);
}

TEST_P(CopyTest, ATargetWithRecordsOrADirectoryInUseRefusesTheCopyUntouched) {
    st->TERMS.clear();
    st->TER.TERMS = "Net 30";
    ASSERT_TRUE(st->TERMS.add()) << st->error();
    // FROM still open at a station: refused, and the target has nothing.
    Copied c = copy_company(dir.path(), target.path());
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.told.find("TERMS.DAT     CANNOT BE READ: SHARING VIOLATION"), std::string::npos) << c.told;
    EXPECT_NE(c.told.find("Nothing was copied."), std::string::npos) << c.told;
    st.reset();

    auto t = target_station();
    t->VENDORS.clear();
    t->VEN.VENDOR = "Acme";
    ASSERT_TRUE(t->VENDORS.add()) << t->error();
    t.reset();
    c = copy_company(dir.path(), target.path());
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.told.find("VENDORS.DAT   NOT EMPTY: 1 records there already"), std::string::npos) << c.told;
    t = target_station();
    EXPECT_EQ(t->TERMS.records(), 0) << "nothing was written to the target";
    EXPECT_EQ(t->VENDORS.records(), 1);
}

// The storage's side of the copy: records added under their own numbers
// count as given from the commit of their write on, deleted or not; a write
// undone gives none.
class CopyInsertTest : public OnEachStorage<> {};
INSTANTIATE_TEST_SUITE_P(Storages, CopyInsertTest, each_storage(), storage_name);

TEST_P(CopyInsertTest, NumbersAddedUnderTheirOwnAreGivenFromTheCommitOn) {
    const Layout& L = layout_of<ClientsRec>();
    KeyedSession session(dir.path(), clock);
    std::unique_ptr<FileStore> store = store_backend_for(dir.path()).file(session, L);
    bool keys_ok = false;
    ASSERT_TRUE(store->open(Access::Shared, false, keys_ok, {}));
    ClientsRec rec;
    L.clear(&rec, 0);
    rec.CLIENT = "Copied";
    auto insert_at = [&](int64_t recno) {
        rec.CLIENT_NO = static_cast<int32_t>(recno);
        return store->insert_at(recno, &rec);
    };

    ASSERT_TRUE(store->begin_write());
    ASSERT_TRUE(insert_at(40));
    ASSERT_TRUE(insert_at(41));
    store->rollback();
    EXPECT_EQ(store->highest_recno(), 0);

    ASSERT_TRUE(store->begin_write());
    for (int64_t r : {5, 9, 7}) ASSERT_TRUE(insert_at(r));
    ASSERT_TRUE(store->commit());
    EXPECT_EQ(store->highest_recno(), 9);

    ASSERT_TRUE(store->begin_write());
    EXPECT_EQ(store->remove(9), 1);
    EXPECT_EQ(store->remove(7), 1);
    ASSERT_TRUE(store->commit());
    EXPECT_EQ(store->highest_recno(), 9);

    // The next record added takes the number after them.
    int64_t added = 0;
    rec.CLIENT_NO = 100;
    ASSERT_TRUE(store->begin_write());
    ASSERT_TRUE(store->insert(&rec, added));
    ASSERT_TRUE(store->commit());
    EXPECT_EQ(added, 10);
}

}  // namespace
}  // namespace orb::testing
