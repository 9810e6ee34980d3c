// For the storage tests (and every test above them): raw SQL on a data
// file, records written and read back straight through the keyed layer, and
// a fresh directory with the twelve files created.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/records/layouts/clients.hpp"
#include "data/records/files.hpp"
#include "data/records/layouts.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/sqlite.hpp"
#include "pg_server.hpp"
#include "tempdir.hpp"

namespace orb::testing {

// Raw SQL on a data file, the way a user's sqlite3 tool would reach it.
inline std::vector<std::vector<std::string>> raw_query(const std::filesystem::path& file, const std::string& q) {
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "bad query " << q << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const unsigned char* t = sqlite3_column_text(s, i);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

inline void raw_exec(const std::filesystem::path& file, const std::string& q) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, q.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The connection string of the server DIR is kept on; "" for a directory
// of files.
inline std::string server_of(const std::filesystem::path& dir) {
    std::ifstream in(dir / SERVER_SETTINGS_FILE);
    std::string line;
    std::getline(in, line);
    return line;
}

// Makes TABLE's file in DIR refuse OPERATION (INSERT, UPDATE or DELETE) from
// now on, as a broken disk would, when CONDITION holds (always when ""): the
// statement fails with DISK REFUSED. refuse_writes(dir, table, "") takes the
// refusal away again. CONDITION is SQL on the row being written, NEW.FIELD
// for its fields and new.rk for its record number; on a server it becomes
// the same condition on the server's row.
inline ::testing::AssertionResult refuse_writes(const std::filesystem::path& dir, const std::string& table,
                                                const std::string& operation, const std::string& condition = "") {
    if (const std::string info = server_of(dir); !info.empty()) {
        pg::Conn c;
        if (!c.open(info)) return ::testing::AssertionFailure() << "cannot reach the server: " << c.error();
        const std::string on = " ON orb." + pg::Conn::quote_id(table);
        std::string when;
        for (size_t i = 0; i < condition.size();) {
            const bool at_new = condition.compare(i, 4, "NEW.") == 0 || condition.compare(i, 4, "new.") == 0;
            if (!at_new) {
                when += condition[i++];
                continue;
            }
            size_t e = i + 4;
            while (e < condition.size() && (std::isalnum(static_cast<unsigned char>(condition[e])) || condition[e] == '_')) ++e;
            const std::string field = condition.substr(i + 4, e - i - 4);
            when += "NEW." + (field == "rk" ? std::string("recno") : pg::Conn::quote_id(field));
            i = e;
        }
        const std::string q =
            operation.empty()
                ? "DROP TRIGGER refuse" + on
                : "CREATE OR REPLACE FUNCTION public.orb_test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$BEGIN RAISE EXCEPTION 'DISK REFUSED'; END$$; CREATE TRIGGER refuse BEFORE " + operation + on +
                      " FOR EACH ROW " + (when.empty() ? "" : "WHEN (" + when + ") ") +
                      "EXECUTE FUNCTION public.orb_test_refuse()";
        if (!c.exec(q).ok()) return ::testing::AssertionFailure() << q << ": " << c.error();
        return ::testing::AssertionSuccess();
    }
    sql::Db db;
    if (db.open((dir / (table + ".DAT")).string(), SQLITE_OPEN_READWRITE) != SQLITE_OK)
        return ::testing::AssertionFailure() << "cannot open " << table << ".DAT: " << db.errmsg();
    db.busy_deadline(2000);
    const std::string q = operation.empty()
                              ? "DROP TRIGGER refuse"
                              : "CREATE TRIGGER refuse BEFORE " + operation + " ON \"" + table + "\" " +
                                    (condition.empty() ? "" : "WHEN " + condition + " ") +
                                    "BEGIN SELECT RAISE(ABORT, 'DISK REFUSED'); END";
    if (db.exec(q) != SQLITE_OK) return ::testing::AssertionFailure() << q << ": " << db.errmsg();
    return ::testing::AssertionSuccess();
}

// Takes the data file LAYOUT away from DIR, every station's use of it
// closed, as if it had never been made: its files on disk, or its table and
// everything the server kept of it.
inline ::testing::AssertionResult remove_file(const std::filesystem::path& dir, const Layout& layout) {
    if (const std::string info = server_of(dir); !info.empty()) {
        pg::Conn c;
        if (!c.open(info)) return ::testing::AssertionFailure() << "cannot reach the server: " << c.error();
        const std::string name = layout.name;
        if (!c.exec("BEGIN").ok() || !c.exec("DROP TABLE orb." + pg::Conn::quote_id(name)).ok())
            return ::testing::AssertionFailure() << "dropping " << name << ": " << c.error();
        for (const char* side : {"orb_files WHERE name", "orb_seq WHERE file", "orb_reserved WHERE file",
                                 "orb_numbers WHERE file", "orb_moves WHERE file", "orb_pass WHERE file"}) {
            if (!c.exec(std::string("DELETE FROM orb.") + side + " = $1", pg::Params().add(name)).ok())
                return ::testing::AssertionFailure() << "forgetting " << name << ": " << c.error();
        }
        if (!c.exec("COMMIT").ok()) return ::testing::AssertionFailure() << "forgetting " << name << ": " << c.error();
        return ::testing::AssertionSuccess();
    }
    std::error_code ec;
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(dir / (std::string(layout.disk) + end), ec);
    return ::testing::AssertionSuccess();
}

// Every record of F in record order, each handed to TAKE; a test failure
// when the file cannot be read to its end.
template <class R>
void each_record(File<R>& f, const std::function<void(const R&)>& take) {
    f.clear();
    ASSERT_TRUE(f.set(KeyedFile::RECORD_ORDER)) << f.name() << ": " << f.error();
    while (f.next()) take(f.rec);
    ASSERT_EQ(f.errorcode(), ERR_NOT_AVAILABLE) << f.name() << ": " << f.error();
}

// How many sources with the way WAY F has recorded (movements, notes).
inline size_t count_sources(KeyedFile& f, const char* way) {
    const auto s = f.sources(way);
    EXPECT_TRUE(s) << f.name() << ": " << f.error();
    return s ? s->size() : 0;
}

// A record written straight to FILE, the keyed layer's way, for a
// fixture: the buffer is cleared, FILL sets the fields it cares about, and the
// record is added; its record number (a test failure when it was not added).
template <class R, class Fill>
int64_t put_record(File<R>& file, Fill&& fill) {
    file.clear();
    fill(file.rec);
    EXPECT_TRUE(file.add()) << file.name() << ": " << file.error();
    return file.recno();
}

// The record number RN of FILE as stored, the file's buffer left as it was.
template <class R>
R stored_record(File<R>& file, int64_t rn) {
    const R keep = file.rec;
    EXPECT_TRUE(file.get_recno(rn)) << file.name() << ": " << file.error();
    const R r = file.rec;
    file.rec = keep;
    return r;
}

// One directory with its files created, and a station on it.
inline std::string storage_name(const ::testing::TestParamInfo<Storage>& p) {
    return p.param == Storage::SQLITE ? "SQLite" : "PostgreSQL";
}
inline auto each_storage() { return ::testing::Values(Storage::SQLITE, Storage::SERVER); }

class KeyedTest : public ::testing::Test {
protected:
    explicit KeyedTest(Storage storage = Storage::SQLITE) : storage_dir(dir.path(), storage) {}
    TempDir dir;
    StorageDir storage_dir;
    FixedClock clock{date_from_ymd(2024, 5, 17)};
    std::unique_ptr<DataFiles> st = std::make_unique<DataFiles>(dir.path(), clock);

    void SetUp() override {
        if (!storage_dir.unavailable.empty()) GTEST_SKIP() << storage_dir.unavailable;
        for (KeyedFile* f : st->all()) ASSERT_TRUE(f->create()) << f->name() << ": " << f->error();
    }
    // A second station on the same directory (same clock unless given).
    std::unique_ptr<DataFiles> station(Clock* c = nullptr) {
        return std::make_unique<DataFiles>(dir.path(), c ? *c : clock);
    }
};

// The files on the test server with one client, Able (number 1), whose
// record number is ABLE; the files are closed again.
class OneClientOnServer : public KeyedTest {
protected:
    OneClientOnServer() : KeyedTest(Storage::SERVER) {}
    void SetUp() override {
        KeyedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        st->CLIENTS.clear();
        st->CLI.CLIENT = "Able";
        st->CLI.CLIENT_NO = 1;
        ASSERT_TRUE(st->CLIENTS.add()) << st->error();
        able = st->CLIENTS.recno();
        ASSERT_TRUE(st->CLIENTS.close());
    }
    int64_t able = 0;
};

// A fixture of the keyed layer whose tests run on each storage (their
// parameter): INSTANTIATE_TEST_SUITE_P(Storages, FIXTURE, each_storage(), storage_name).
template <class Base = KeyedTest>
class OnEachStorage : public Base, public ::testing::WithParamInterface<Storage> {
protected:
    OnEachStorage() : Base(GetParam()) {}
};

}  // namespace orb::testing
