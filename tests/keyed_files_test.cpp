// Files as a whole: creating, telling our files from others and never
// touching those, exclusive use, damaged keys and their rebuilding, packing;
// what is not about the bytes of a file holds on the server as well.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "support/child_station.hpp"
#include "support/keyed.hpp"
#include "support/stopping_store.hpp"
#include "runtime/storage/keyed_sqlite.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb::testing {
namespace {

// Drives the files of a directory through their whole life: created, opened shared or exclusively,
// damaged from outside, rebuilt and packed. The fixture's st is the station under test, and
// station() makes a second one on the same directory to compete with it. Tests of the bytes on
// disk use raw_query and raw_exec to go past KeyedFile and run on SQLite files only; those of
// StorageFiles run once per storage. Many calls open a closed file by themselves, so whether a
// file is open at each step decides which error is expected.
class FilesTest : public ::testing::Test {
protected:
    explicit FilesTest(Storage storage = Storage::SQLITE) : storage_dir(dir.path(), storage) {}
    // Members are built in this order and destroyed in reverse. The storage is set up in an
    // existing directory before st is made on it, and st is gone before either is taken down.
    TempDir dir;
    StorageDir storage_dir;
    FixedClock clock{date_from_ymd(2024, 5, 17)};
    std::unique_ptr<DataFiles> st = std::make_unique<DataFiles>(dir.path(), clock);
    std::unique_ptr<DataFiles> station() { return std::make_unique<DataFiles>(dir.path(), clock); }
    // Leaves the files closed, so a test can open() them next; on an open file that would give
    // ERR_ALREADY_OPEN. A failed ASSERT returns only from this helper, not from the test calling
    // it.
    void create_all() {
        for (KeyedFile* f : st->all()) ASSERT_TRUE(f->create()) << f->name() << ": " << f->error();
    }
    // In a new file, vendor number, record number and the digits in the texts all agree, which the
    // packing test uses to recognise records afterwards.
    void add_vendors(int n) {
        for (int i = 1; i <= n; ++i) {
            st->VENDORS.clear();
            st->VEN.VENDOR_NUM = i;
            st->VEN.VENDOR = "Vendor " + std::to_string(i);
            st->VEN.COMMENTS = "memo " + std::to_string(i);
            ASSERT_TRUE(st->VENDORS.add()) << st->error();
        }
    }
};

// What holds of files on either storage: the directory's own files or the
// test server.
class StorageFiles : public FilesTest, public ::testing::WithParamInterface<Storage> {
protected:
    StorageFiles() : FilesTest(GetParam()) {}
    // Skipping in SetUp() keeps the test body from running, so a machine without the server
    // reports a skip and not a failure.
    void SetUp() override {
        if (!storage_dir.unavailable.empty()) GTEST_SKIP() << storage_dir.unavailable;
    }
};
INSTANTIATE_TEST_SUITE_P(Storages, StorageFiles, each_storage(), storage_name);

TEST_F(FilesTest, EmptyDirectoryGetsAllTwelveFilesReadableWithTheSqliteTool) {
    for (KeyedFile* f : st->all()) {
        EXPECT_FALSE(f->open());
        EXPECT_EQ(f->errorcode(), ERR_FILE_NOT_FOUND) << f->name();
        EXPECT_EQ(f->error(), "FILE NOT FOUND");
    }
    create_all();
    std::vector<std::string> names;
    // all() returns the files in a fixed order, and the list of names below is compared in that
    // order too.
    for (KeyedFile* f : st->all()) {
        ASSERT_TRUE(f->open(Access::Shared)) << f->name() << ": " << f->error();
        EXPECT_TRUE(f->keys_ok());
        EXPECT_EQ(f->records(), 0);
        names.push_back(f->path().filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"COMPANY.DAT", "CLIENTS.DAT", "INVNTORY.DAT", "ORDERS.DAT",
                                               "ITEM_ORD.DAT", "PURC_ORD.DAT", "ITEM_PO.DAT", "PAYMETHD.DAT",
                                               "TERMS.DAT", "VENDORS.DAT", "SALESPER.DAT", "PAYMENTS.DAT"}));
    add_vendors(1);
    // Reads the file directly while the station still has it open. The fourth column shows the
    // journal mode, and every value comes back as text, hence "1" for the number.
    auto rows = raw_query(dir.path() / "VENDORS.DAT",
                          "SELECT VENDOR_NUM, VENDOR, COMMENTS, (SELECT journal_mode FROM pragma_journal_mode) "
                          "FROM VENDORS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Vendor 1", "memo 1", "wal"}));
}

TEST_P(StorageFiles, CreateNeverReplacesAFile) {
    create_all();
    add_vendors(2);
    // Closed first, since create() on an open file fails with ERR_ALREADY_OPEN and would not get
    // as far as finding the existing one.
    ASSERT_TRUE(st->VENDORS.close());
    EXPECT_FALSE(st->VENDORS.create());
    EXPECT_EQ(st->VENDORS.errorcode(), ERR_FILE_EXISTS);
    // Counting opens the closed file by itself, which is why the second create() below meets an
    // open file.
    EXPECT_EQ(st->VENDORS.records(), 2);
    EXPECT_FALSE(st->VENDORS.create());   // open now
    EXPECT_EQ(st->VENDORS.errorcode(), ERR_ALREADY_OPEN);
}

// One kind of unusable VENDORS.DAT: a name for the test, a function that writes the file at the
// given path, and the error that open() must report for it.
struct ForeignCase {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    int code;
};

class ForeignFileTest : public FilesTest, public ::testing::WithParamInterface<ForeignCase> {};

// A VENDORS.DAT that is not ours is reported, and stays exactly as it was,
// whatever the program tries on it.
TEST_P(ForeignFileTest, IsReportedAndLeftByteForByteUnchanged) {
    const ForeignCase& c = GetParam();
    std::filesystem::path p = dir.path() / "VENDORS.DAT";
    c.make(p);
    std::string before = read_file(p);
    // The time catches a file that was rewritten with the same bytes, which comparing the contents
    // would miss.
    auto mtime = std::filesystem::last_write_time(p);

    EXPECT_FALSE(st->VENDORS.open());
    EXPECT_EQ(st->VENDORS.errorcode(), c.code) << st->VENDORS.error();
    EXPECT_FALSE(st->VENDORS.error().empty());
    EXPECT_FALSE(st->VENDORS.open(Access::Exclusive));
    EXPECT_EQ(st->VENDORS.errorcode(), c.code);
    EXPECT_FALSE(st->VENDORS.create());
    // Carrying our mark, it "exists"; otherwise it is not ours. Either way: refused.
    EXPECT_TRUE(st->VENDORS.errorcode() == ERR_FILE_EXISTS || st->VENDORS.errorcode() == ERR_NOT_OURS)
        << st->VENDORS.errorcode();
    // None of these is preceded by a successful open, so each has to refuse the file by itself
    // before writing anything.
    EXPECT_FALSE(st->VENDORS.build_keys());
    EXPECT_FALSE(st->VENDORS.pack());
    EXPECT_FALSE(st->VENDORS.next());
    st->VENDORS.clear();
    EXPECT_FALSE(st->VENDORS.add());

    EXPECT_EQ(read_file(p), before);
    EXPECT_EQ(std::filesystem::last_write_time(p), mtime);
    // SQLite puts its journals beside the database under these names, so a file left there would
    // show that something had begun to write.
    EXPECT_FALSE(std::filesystem::exists(p.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(p.string() + "-journal"));
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // when the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignFileTest,
    ::testing::Values(
        ForeignCase{"garbage", [](const std::filesystem::path& p) {
                        // Gives the same bytes in every run: 0, 138, 25 and so on, none above 250.
                        // The first byte alone already differs from the header of an SQLite file.
                        std::string s;
                        for (int i = 0; i < 5000; ++i) s += static_cast<char>((i * 7919) % 251);
                        write_file(p, s);
                    }, ERR_NOT_OURS},
        ForeignCase{"empty", [](const std::filesystem::path& p) { write_file(p, ""); }, ERR_NOT_OURS},
        ForeignCase{"text", [](const std::filesystem::path& p) { write_file(p, "VENDOR LIST\r\nACME\r\n"); },
                    ERR_NOT_OURS},
        ForeignCase{"another program's database",
                    [](const std::filesystem::path& p) {
                        // A valid SQLite database that even has a table of the right name, but
                        // without our application id.
                        raw_exec(p, "CREATE TABLE VENDORS(x); INSERT INTO VENDORS VALUES(1);");
                    }, ERR_NOT_OURS},
        ForeignCase{"ours with another table",
                    [](const std::filesystem::path& p) {
                        // Carries our id and version, yet the table lacks the declared columns, so
                        // the mark alone must not be enough to accept it.
                        raw_exec(p, "PRAGMA application_id=" + std::to_string(ORB_APPLICATION_ID) +
                                        "; PRAGMA user_version=1; CREATE TABLE VENDORS(recno INTEGER PRIMARY KEY, x);");
                    }, ERR_NOT_OURS},
        ForeignCase{"ours of a later layout version",
                    [](const std::filesystem::path& p) {
                        // Makes a real file in another directory and raises only its version, so
                        // the version is the one thing that can be refused, and with an error of
                        // its own.
                        TempDir other;
                        FixedClock c(1);
                        DataFiles d(other.path(), c);
                        ASSERT_TRUE(d.VENDORS.create());
                        raw_exec(other.path() / "VENDORS.DAT", "PRAGMA user_version=2");
                        std::filesystem::copy_file(other.path() / "VENDORS.DAT", p);
                    }, ERR_LAYOUT_VERSION}),
    [](const auto& param_info) {
        // Test names may hold only letters, digits and underscores, so "another program's
        // database" becomes another_program_s_database.
        std::string n = param_info.param.what;
        for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_P(StorageFiles, ExclusiveUseIsRefusedWhileAnotherStationHasTheFileOpen) {
    create_all();
    auto other = station();
    ASSERT_TRUE(other->CLIENTS.open(Access::Shared));
    EXPECT_FALSE(st->CLIENTS.open(Access::Exclusive));
    EXPECT_EQ(st->CLIENTS.errorcode(), ERR_SHARING_VIOLATION);
    EXPECT_EQ(st->CLIENTS.error(), "SHARING VIOLATION");
    // Rebuilding a closed file takes exclusive use by itself and is refused just as the explicit
    // open was.
    EXPECT_FALSE(st->CLIENTS.build_keys());
    EXPECT_EQ(st->CLIENTS.errorcode(), ERR_SHARING_VIOLATION);
    ASSERT_TRUE(st->CLIENTS.open(Access::Shared));   // sharing is fine
    ASSERT_TRUE(st->CLIENTS.close());
    ASSERT_TRUE(other->CLIENTS.close());
    ASSERT_TRUE(st->CLIENTS.open(Access::Exclusive));
    // ... and while it is ours alone, nobody else gets in.
    EXPECT_FALSE(other->CLIENTS.open(Access::Shared));
    EXPECT_EQ(other->CLIENTS.errorcode(), ERR_SHARING_VIOLATION);
    EXPECT_FALSE(other->CLIENTS.next());   // implicit opens too
    // The station's own second open is told apart from another's: it gets ERR_ALREADY_OPEN, not a
    // sharing violation.
    EXPECT_FALSE(st->CLIENTS.open(Access::Shared));
    EXPECT_EQ(st->CLIENTS.errorcode(), ERR_ALREADY_OPEN);
    ASSERT_TRUE(st->CLIENTS.close());
    EXPECT_TRUE(other->CLIENTS.open(Access::Shared));
}

// Stations that start together open the same files at the same moment; none
// of them is refused for another's opening of the file.
TEST_P(StorageFiles, StationsOpeningAFileAtOnceAllShareIt) {
    create_all();
    // 900 opens and closes in all, so that many of them overlap; a single open per station would
    // rarely meet another.
    constexpr int kStations = 3, kOpens = 300;
    EXPECT_TRUE(at_once(kStations, [&](int i) {
        // Each station has its own clock and DataFiles, so the directory's files are all they have
        // in common.
        FixedClock c(date_from_ymd(2024, 5, 17));
        DataFiles mine(dir.path(), c);
        for (int n = 0; n < kOpens; ++n) {
            if (!mine.CLIENTS.open(Access::Shared)) {
                // The caller only learns true or false, so the reason is printed here, with the
                // station and the attempt that failed.
                std::fprintf(stderr, "station %d, open %d: %s\n", i, n, mine.CLIENTS.error().c_str());
                return false;
            }
            mine.CLIENTS.close();
        }
        return true;
    }));
}

TEST_P(StorageFiles, AStationThatDiesLeavesItsFilesFreeForExclusiveUse) {
    create_all();
    testing::ChildStation child([&](const testing::ChildStation::Ready& ready) {
        FixedClock c(1);
        DataFiles d(dir.path(), c);
        ready(d.ORDERS.open(Access::Shared));
    });
    ASSERT_TRUE(child.ready()) << "the child station could not open ORDERS";
    // Shows that the child really holds the file; otherwise the open after the kill would prove
    // nothing.
    EXPECT_FALSE(st->ORDERS.open(Access::Exclusive));
    child.kill();
    // Must succeed at once, with no waiting and no cleaning up after the dead station.
    EXPECT_TRUE(st->ORDERS.open(Access::Exclusive)) << st->ORDERS.error();
}

// Keys that differ from the declaration (an index dropped, changed or added
// by hand) are found at open; exclusive use rebuilds them.
struct DamageCase {
    const char* what;
    const char* sql;
};

class DamagedKeysTest : public FilesTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedKeysTest, SharedOpenSays46AndBuildKeysRepairs) {
    create_all();
    for (int i = 1; i <= 30; ++i) {
        st->ORDERS.clear();
        st->ORD.ORDER_NUM = i;
        st->ORD.CLIENT = (i % 2) ? "Odd" : "Even";
        st->ORD.TYPE = "INVOICE";
        ASSERT_TRUE(st->ORDERS.add());
    }
    // The keys are checked at open, so the file is closed before they are damaged and opened again
    // afterwards.
    ASSERT_TRUE(st->ORDERS.close());
    raw_exec(dir.path() / "ORDERS.DAT", GetParam().sql);

    EXPECT_FALSE(st->ORDERS.open(Access::Shared));
    EXPECT_EQ(st->ORDERS.errorcode(), ERR_REBUILD_KEYS);
    EXPECT_EQ(st->ORDERS.error(), "KEY FILE MUST BE REBUILT");
    EXPECT_FALSE(st->ORDERS.is_open());
    // Another station running: rebuilding needs exclusive use.
    {
        // This station lives only for the block. Its end gives up the exclusive use of ORDERS,
        // without which the open after the block would be refused.
        auto other = station();
        ASSERT_TRUE(other->CLIENTS.open());
        ASSERT_TRUE(other->ORDERS.open(Access::Exclusive));   // it may open it to rebuild...
        EXPECT_FALSE(other->ORDERS.keys_ok());
        EXPECT_FALSE(other->ORDERS.set(ORDERS_KEYS::TYPE_KEY));   // ...but not use the keys
        EXPECT_EQ(other->ORDERS.errorcode(), ERR_REBUILD_KEYS);
        EXPECT_FALSE(st->ORDERS.build_keys());
        EXPECT_EQ(st->ORDERS.errorcode(), ERR_SHARING_VIOLATION);
    }
    ASSERT_TRUE(st->ORDERS.open(Access::Exclusive));
    EXPECT_FALSE(st->ORDERS.keys_ok());
    ASSERT_TRUE(st->ORDERS.build_keys()) << st->ORDERS.error();
    EXPECT_TRUE(st->ORDERS.keys_ok());
    // The file was already open exclusively, so rebuilding leaves it that way; going back to
    // shared use takes a close and a new open.
    EXPECT_EQ(st->ORDERS.access(), Access::Exclusive);
    ASSERT_TRUE(st->ORDERS.close());
    ASSERT_TRUE(st->ORDERS.open(Access::Shared)) << st->ORDERS.error();
    // The rebuilt key serves its cursor again.
    st->ORD.TYPE = "INVOICE";
    st->ORD.CLIENT = "Odd";
    st->ORD.DATE = 0;
    // Starts at the values just set, past the Even orders. Odd numbers were stored under Odd, so
    // the first record from there is order 1.
    ASSERT_TRUE(st->ORDERS.set_from(ORDERS_KEYS::TYPE_KEY));
    ASSERT_TRUE(st->ORDERS.next());
    EXPECT_EQ(st->ORD.ORDER_NUM, 1);
    auto schema = raw_query(dir.path() / "ORDERS.DAT",
                            "SELECT name, sql FROM sqlite_schema WHERE type='index' ORDER BY name");
    const Layout& L = layout_of<OrdersRec>();
    // Only the number of indexes is compared: a dropped one must be back, and the extra one added
    // by hand must be gone.
    ASSERT_EQ(schema.size(), sqlite_layout(L).indexes.size());
}

// The "changed" case keeps the index's name and alters only its columns, so looking for names
// alone would not find the damage.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedKeysTest,
    ::testing::Values(DamageCase{"dropped", "DROP INDEX \"ORD:TYPE_KEY\""},
                      DamageCase{"changed", "DROP INDEX \"ORD:TYPE_KEY\"; "
                                            "CREATE INDEX \"ORD:TYPE_KEY\" ON ORDERS(TYPE, rk)"},
                      DamageCase{"unique one dropped", "DROP INDEX \"ORD:ORDER_KEY\""},
                      DamageCase{"added", "CREATE INDEX extra ON ORDERS(TOTAL)"}),
    [](const auto& param_info) {
        std::string n = param_info.param.what;
        for (char& ch : n) if (ch == ' ') ch = '_';
        return n;
    });

TEST_P(StorageFiles, BuildKeysOnAClosedFileLeavesItClosedAndAOpenOneShared) {
    create_all();
    add_vendors(3);
    ASSERT_TRUE(st->VENDORS.close());
    ASSERT_TRUE(st->VENDORS.build_keys());
    EXPECT_FALSE(st->VENDORS.is_open());
    ASSERT_TRUE(st->VENDORS.open());
    // Rebuilding needs exclusive use, but a file that was open shared must be open shared again
    // afterwards, with its records intact.
    ASSERT_TRUE(st->VENDORS.build_keys());
    EXPECT_TRUE(st->VENDORS.is_open());
    EXPECT_EQ(st->VENDORS.access(), Access::Shared);
    EXPECT_EQ(st->VENDORS.records(), 3);
}

TEST_F(FilesTest, RebuildingAUniqueKeyOverDuplicatesFailsAndKeepsTheData) {
    create_all();
    add_vendors(3);
    ASSERT_TRUE(st->VENDORS.close());
    // The index goes first, because while it stands it would refuse the update that gives all
    // three vendors number 1.
    raw_exec(dir.path() / "VENDORS.DAT",
             "DROP INDEX \"VEN:VEN_NUM_KEY\"; UPDATE VENDORS SET VENDOR_NUM = 1");
    EXPECT_FALSE(st->VENDORS.build_keys());
    EXPECT_EQ(st->VENDORS.errorcode(), ERR_DUPLICATE_KEY);
    // Counted directly in the table, so the answer does not depend on the station opening a file
    // whose key is still missing.
    auto rows = raw_query(dir.path() / "VENDORS.DAT", "SELECT count(*) FROM VENDORS");
    EXPECT_EQ(rows[0][0], "3");
}

TEST_P(StorageFiles, PackDropsDeletedRecordsAndKeepsTheNumbersOfTheRest) {
    create_all();
    add_vendors(200);
    // Deletes records 1, 3, 5 up to 199, leaving the 100 even ones up to 200.
    for (int r = 1; r <= 200; r += 2) {
        ASSERT_TRUE(st->VENDORS.get_recno(r));
        ASSERT_TRUE(st->VENDORS.del());
    }
    ASSERT_TRUE(st->VENDORS.close());
    const bool files = GetParam() == Storage::SQLITE;
    // The size can be measured only for files in the directory; on the server the record checks
    // below have to do.
    const auto size_before = files ? std::filesystem::file_size(dir.path() / "VENDORS.DAT") : 0;
    ASSERT_TRUE(st->VENDORS.pack()) << st->VENDORS.error();
    EXPECT_FALSE(st->VENDORS.is_open());
    if (files) {
        EXPECT_LT(std::filesystem::file_size(dir.path() / "VENDORS.DAT"), size_before);
    }
    EXPECT_EQ(st->VENDORS.records(), 100);
    for (int r = 2; r <= 200; r += 2) {
        ASSERT_TRUE(st->VENDORS.get_recno(r)) << r;
        EXPECT_EQ(st->VEN.VENDOR_NUM, r);
        EXPECT_EQ(st->VEN.COMMENTS, "memo " + std::to_string(r));
    }
    // 199 was deleted, so its number must stay empty: had packing renumbered the records, numbers
    // 1 to 100 would be in use instead.
    EXPECT_FALSE(st->VENDORS.get_recno(199));
    // Keys work, and new records still get new numbers.
    st->VEN.VENDOR_NUM = 150;
    ASSERT_TRUE(st->VENDORS.get(VENDORS_KEYS::VEN_NUM_KEY));
    EXPECT_EQ(st->VENDORS.recno(), 150);
    st->VENDORS.clear();
    st->VEN.VENDOR_NUM = 999;
    ASSERT_TRUE(st->VENDORS.add());
    // Numbering goes on after the highest record, 200, although only 100 records are left, so a
    // deleted record's number is not given out here.
    EXPECT_EQ(st->VENDORS.recno(), 201);
    // Packing a file another station has open is refused.
    auto other = station();
    ASSERT_TRUE(other->VENDORS.open());
    // The station's own use ends first, so only the other station's open file can be the reason
    // for the refusal.
    ASSERT_TRUE(st->VENDORS.close());
    EXPECT_FALSE(st->VENDORS.pack());
    EXPECT_EQ(st->VENDORS.errorcode(), ERR_SHARING_VIOLATION);
}

TEST(NetworkFileSystems, AreNamedAndLocalOnesAreNot) {
    // The magic is 64 bits wide because values such as 0xFF534D42 do not fit a signed 32-bit
    // integer and would turn negative there.
    struct C { int64_t magic; const char* name; };
    for (const C& c : {C{0x6969, "NFS"}, C{0x517B, "SMB"}, C{0xFF534D42, "CIFS"}, C{0xFE534D42, "SMB2"}}) {
        // Stops before the comparison when there is no name, so the failure plainly says that the
        // file system was not recognised.
        ASSERT_NE(network_fs_name(c.magic), nullptr);
        EXPECT_STREQ(network_fs_name(c.magic), c.name);
    }
    // The type is spelled out because these literals are not all of one type: 0x9123683E is too
    // large for int, so the compiler could not deduce the list's type.
    for (int64_t local : std::initializer_list<int64_t>{0xEF53 /* ext4 */, 0x58465342 /* xfs */, 0x01021994 /* tmpfs */, 0x9123683E /* btrfs */,
                          0x794C7630 /* overlayfs */})
        EXPECT_EQ(network_fs_name(local), nullptr) << std::hex << local;
}

}  // namespace
}  // namespace orb::testing
