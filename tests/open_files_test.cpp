// Opening the twelve files at start-up: creating, rebuilding keys, refusing
// files that are not ours; and packing the order files.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "shell/engines/open_files.hpp"
#include "runtime/console/keys.hpp"
#include "support/station.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {
namespace {

using testing::TempDir;
using testing::TestStation;

// Tests opening and packing on real files in a temporary directory, where each TestStation acts as
// one more user of that directory. Keys and checks are queued on a station's term before
// G_OPENFILES or PACKDATA is called, because the procedure takes its answers from there; screen
// text is copied out during the call and compared after it. Stations in an inner block are gone
// before the next step, which matters wherever a file must have no other user.
const char* const kDiskNames[] = {"COMPANY.DAT", "CLIENTS.DAT", "INVNTORY.DAT", "ORDERS.DAT",
                                  "ITEM_ORD.DAT", "PURC_ORD.DAT", "ITEM_PO.DAT", "PAYMETHD.DAT",
                                  "TERMS.DAT", "VENDORS.DAT", "SALESPER.DAT", "PAYMENTS.DAT"};

// Drops one index of a data file behind the program's back, as a user with
// the sqlite3 tool could.
void drop_an_index(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    // Indexes that SQLite makes by itself for constraints have no sql text and cannot be dropped,
    // so they are passed over.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type='index' AND sql IS NOT NULL LIMIT 1",
                                 -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    // Copied into a string because the column's text is gone once the statement is finalized.
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    // The query has to end before the drop: SQLite refuses to drop an index while a SELECT is
    // still open on the connection.
    sqlite3_finalize(q);
    std::string sql = "DROP INDEX \"" + name + "\"";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(OpenFiles, EmptyDirectoryGetsAllTwelveFilesAndTheCompanyRecord) {
    TempDir dir;
    TestStation a(dir.path());
    G_OPENFILES(*a);
    for (const char* n : kDiskNames) EXPECT_TRUE(std::filesystem::exists(dir / n)) << n;
    for (KeyedFile* f : a->all()) EXPECT_TRUE(f->is_open()) << f->name();
    EXPECT_EQ(a->COMPANY.records(), 1);
    ASSERT_TRUE(a->COMPANY.get_recno(1));
    EXPECT_TRUE(a->COM.NETWORKED == "Y");
    // The message line is blank again once everything is open.
    EXPECT_EQ(a->con.text(25, 1, 80), std::string(80, ' '));

    // A second station reads the settings first, as the opening screen does:
    // the new installation counts as networked, so it shares COMPANY, and it
    // adds no second record.
    TestStation b(dir.path());
    ASSERT_TRUE(b->COMPANY.open(Access::Shared));
    ASSERT_TRUE(b->COMPANY.get_recno(1));
    b->COMPANY.close();
    G_OPENFILES(*b);
    for (KeyedFile* f : b->all()) EXPECT_TRUE(f->is_open()) << f->name();
    EXPECT_EQ(b->COMPANY.records(), 1);
}

TEST(OpenFiles, ASingleStationInstallationKeepsCompanyToItself) {
    TempDir dir;
    TestStation a(dir.path());
    G_OPENFILES(*a);
    ASSERT_TRUE(a->COMPANY.get_recno(1));
    a->COM.NETWORKED = "N";
    ASSERT_TRUE(a->COMPANY.put());
    // Closed so that the next call opens COMPANY anew, this time by the changed setting.
    a->COMPANY.close();
    G_OPENFILES(*a);  // NETWORKED is "N" in the buffer: COMPANY exclusively
    EXPECT_EQ(a->COMPANY.access(), Access::Exclusive);

    TestStation b(dir.path());
    // The first station holds COMPANY exclusively, so this one gets an error message; Esc there
    // quits the program, which arrives here as ProgramExit.
    b.term->key(K_ESC);
    EXPECT_THROW(G_OPENFILES(*b), ProgramExit);
}

TEST(OpenFiles, LostKeysAreRebuiltWhenNoOtherStationRuns) {
    TempDir dir;
    {
        TestStation a(dir.path());
        G_OPENFILES(*a);
        a->CLIENTS.clear();
        a->CLI.CLIENT_NO = 7;
        a->CLI.CLIENT = "Acme Tools";
        ASSERT_TRUE(a->CLIENTS.add());
    }
    drop_an_index(dir / "CLIENTS.DAT");
    {
        TestStation probe(dir.path());
        // A plain open only reports the lost keys and rebuilds nothing; the rebuild is left to
        // G_OPENFILES, called below.
        EXPECT_FALSE(probe->CLIENTS.open(Access::Shared));
        EXPECT_EQ(probe->errorcode(), ERR_REBUILD_KEYS);
    }
    TestStation b(dir.path());
    G_OPENFILES(*b);
    for (KeyedFile* f : b->all()) EXPECT_TRUE(f->is_open()) << f->name();
    EXPECT_TRUE(b->CLIENTS.keys_ok());
    b->CLI.CLIENT_NO = 7;
    // Reading by client number goes through a key, so this shows that the rebuilt keys lead to the
    // old record.
    ASSERT_TRUE(b->CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY));
    EXPECT_TRUE(b->CLI.CLIENT == "Acme Tools");
    EXPECT_EQ(b->con.fg(), 7);  // back to white on black
    EXPECT_EQ(b->con.bg(), 0);
}

TEST(OpenFiles, KeysNeedingExclusiveUseStopOpeningWhileAnotherStationHasTheFile) {
    TempDir dir;
    { TestStation a(dir.path()); G_OPENFILES(*a); }
    TestStation other(dir.path());
    // Rebuilding needs the file exclusively, and this shared open prevents it for as long as the
    // station lives.
    ASSERT_TRUE(other->ORDERS.open(Access::Shared));  // a station already running on the file
    drop_an_index(dir / "ORDERS.DAT");

    TestStation b(dir.path());
    std::string shown;
    // The text is taken while the message waits for a key; x then lets the procedure go on.
    b.term->then([&] { shown = b.term->row_text(25); }).key('x');
    G_OPENFILES(*b);
    EXPECT_NE(shown.find("EXCLUSIVE ACCESS REQUIRED TO REBUILD KEYS FOR ORDERS.DAT"), std::string::npos) << shown;
    // Files open in a fixed order. Those before ORDERS are open, and opening stops there, so the
    // later ones stay closed.
    EXPECT_TRUE(b->COMPANY.is_open());
    EXPECT_TRUE(b->INVNTORY.is_open());
    EXPECT_FALSE(b->ORDERS.is_open());
    for (KeyedFile* f : {static_cast<KeyedFile*>(&b->ITEM_ORD), static_cast<KeyedFile*>(&b->PAYMENTS),
                         static_cast<KeyedFile*>(&b->VENDORS)})
        EXPECT_FALSE(f->is_open()) << f->name();
}

TEST(OpenFiles, AFileThatIsNotOursIsReportedAndLeftByteForByte) {
    TempDir dir;
    { TestStation a(dir.path()); G_OPENFILES(*a); }
    std::filesystem::remove(dir / "VENDORS.DAT");
    // Written in binary mode, so the line ends and the closing control byte reach the disk as they
    // stand and the final comparison covers each byte.
    const std::string garbage = "VENDOR LIST 1994\r\nACME,555-1212\r\n\x1a";
    { std::ofstream(dir / "VENDORS.DAT", std::ios::binary) << garbage; }

    TestStation b(dir.path());
    std::string first, second;
    // Enter tries the file again and meets the same message; Esc then gives up.
    b.term->then([&] { first = b.term->screen_text(); })
        .key(K_ENTER)
        .then([&] { second = b.term->screen_text(); })
        .key(K_ESC);
    EXPECT_THROW(G_OPENFILES(*b), ProgramExit);
    EXPECT_NE(first.find("Cannot Share VENDORS.DAT - Error: "), std::string::npos) << first;
    EXPECT_NE(second.find("Cannot Share VENDORS.DAT - Error: "), std::string::npos) << second;
    EXPECT_NE(first.find("Press Esc to quit program, Enter to continue"), std::string::npos);
    EXPECT_EQ(testing::read_file(dir / "VENDORS.DAT"), garbage);
}

// A full disk at start-up: each file needs room for its shared-memory index
// when it is opened. The stop message says the disk is full and how much
// room the files still to open need, not "disk I/O error". The failure is
// real (a child limited in file size cannot make the index); the free room
// comes from the session's probe.
TEST(OpenFiles, AFullDiskSaysSoAndTheRoomTheFilesNeed) {
    TempDir dir;
    {
        TestStation a(dir.path());
        G_OPENFILES(*a);
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The size limit is set in a child process, so the test program itself keeps working without
    // it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        // Ends a child that hangs, which also closes its end of the pipe and lets the parent's
        // read finish.
        alarm(30);
        // With the signal ignored, a write beyond the limit fails with an error instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        // 8 KB per file is less than the 32 KB that SQLite needs for a shared-memory index.
        struct rlimit rl{8 * 1024, 8 * 1024};
        setrlimit(RLIMIT_FSIZE, &rl);
        TestStation a(dir.path());
        // Reports 12 KB free, the figure expected in the message below.
        a->session.set_free_space_probe([](const std::filesystem::path&) { return std::optional<uint64_t>(12 * 1024); });
        std::string seen;
        a.term->then([&] { seen = a.term->screen_text(); }).key(K_ESC);
        try {
            G_OPENFILES(*a);
        } catch (const ProgramExit&) {
        } catch (...) {
        }
        ssize_t n = write(out[1], seen.data(), seen.size());
        // _exit skips the destructors, so the child does not remove the directory that the parent
        // still owns.
        _exit(n == static_cast<ssize_t>(seen.size()) ? 0 : 1);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see the end
    // of the data.
    close(out[1]);
    std::string seen;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Collects the finished child so that it does not stay behind as a zombie.
    waitpid(child, &status, 0);
    EXPECT_NE(seen.find("Cannot Share COMPANY.DAT - Error: DISK IS FULL: NEED 768 KB, 12 KB FREE"),
              std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("disk I/O error"), std::string::npos) << seen;
}

TEST(PackData, EscOnTheWarningChangesNothing) {
    TempDir dir;
    TestStation a(dir.path());
    G_OPENFILES(*a);
    a->TER.TERMS = "NET 30";
    ASSERT_TRUE(a->TERMS.add());
    std::string warning;
    a.term->then([&] { warning = a.term->screen_text(); }).key(K_ESC);
    PACKDATA(*a);
    EXPECT_NE(warning.find("PRESS ANY KEY TO CONTINUE OR [ESC] TO CANCEL!"), std::string::npos);
    EXPECT_NE(warning.find("If you are operating ORB on a NETWORK, ALL users must"), std::string::npos);
    // Esc comes before anything is closed, so every file is still open.
    for (KeyedFile* f : a->all()) EXPECT_TRUE(f->is_open()) << f->name();
}

TEST(PackData, PackingKeepsTheRecordNumbersOfSurvivingRecordsAndFilesReopenOnUse) {
    TempDir dir;
    TestStation a(dir.path());
    G_OPENFILES(*a);
    int64_t recnos[3];
    for (int i = 0; i < 3; ++i) {
        a->ITEM_ORD.clear();
        a->ITE.ORDER_NUM = 5;
        a->ITE.PART_NUM = std::string("P") + char('1' + i);
        ASSERT_TRUE(a->ITEM_ORD.add());
        recnos[i] = a->ITEM_ORD.recno();
    }
    // The middle record is read first because del removes the current record.
    ASSERT_TRUE(a->ITEM_ORD.get_recno(recnos[1]));
    ASSERT_TRUE(a->ITEM_ORD.del());
    a.term->key('y');
    PACKDATA(*a);
    EXPECT_FALSE(a->ITEM_ORD.is_open());
    ASSERT_TRUE(a->ITEM_ORD.get_recno(recnos[2]));  // opens it again
    // P3 is still found under its old number although P2 before it is gone, so packing does not
    // renumber. The number of P2 finds nothing, and two records remain.
    EXPECT_TRUE(a->ITE.PART_NUM == "P3");
    EXPECT_FALSE(a->ITEM_ORD.get_recno(recnos[1]));
    EXPECT_EQ(a->ITEM_ORD.records(), 2);
}

TEST(PackData, AFileInUseElsewhereIsReportedNotSilentlySkipped) {
    TempDir dir;
    TestStation a(dir.path());
    G_OPENFILES(*a);
    TestStation other(dir.path());
    // Another user on TERMS keeps the packing from having that file to itself.
    ASSERT_TRUE(other->TERMS.open(Access::Shared));
    std::string shown;
    // The y accepts the warning, the next screen must name the file, and Enter dismisses it.
    a.term->key('y').then([&] { shown = a.term->screen_text(); }).key(K_ENTER);
    PACKDATA(*a);
    EXPECT_NE(shown.find("TERMS"), std::string::npos) << shown;
}

}  // namespace
}  // namespace orb
