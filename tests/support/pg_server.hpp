// A data directory kept on the tests' private PostgreSQL server: the server
// runs for the whole test run (tools/pg-test-server.sh, started and stopped
// by CTest around the tests that need it), with its socket in
// ORB_PG_TEST_DIR; each ServerDatabase is a database of its own on it, so
// that tests run side by side, dropped when the test ends. Without a server
// (the script could not start one, or the test program runs outside CTest)
// unavailable() says why, and the tests skip with that reason.
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/storage/pg.hpp"
#include "runtime/storage/pg_store.hpp"
#include "support/tempdir.hpp"

namespace orb::testing {

#ifndef ORB_PG_TEST_DIR
#define ORB_PG_TEST_DIR ""
#endif

inline std::string pg_test_dir() {
    const char* env = std::getenv("ORB_PG_TEST_DIR");
    return env && *env ? env : ORB_PG_TEST_DIR;
}

// Why no database can be made on the test server: "" when one can.
inline std::string pg_unavailable() {
    const std::string dir = pg_test_dir();
    if (dir.empty()) return "no test server configured";
    const std::string skip = read_file(std::filesystem::path(dir) / "SKIP");
    if (!skip.empty()) return skip;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(dir) / ".s.PGSQL.5432", ec))
        return "no test server running in " + dir + " (run the tests through ctest)";
    return "";
}

// The connection string of database NAME on the test server.
inline std::string pg_conninfo(const std::string& name) {
    return "host=" + pg_test_dir() + " user=orb dbname=" + name;
}

class ServerDatabase {
public:
    // ENCODING is the database's: the storage needs SQL_ASCII, and refuses
    // any other.
    explicit ServerDatabase(const std::string& encoding = "SQL_ASCII") {
        static std::atomic<int> made{0};
        name_ = "orbt_" + std::to_string(getpid()) + "_" + std::to_string(made++);
        pg::Conn admin;
        if (!admin.open(pg_conninfo("postgres"))) {
            error_ = admin.error();
            return;
        }
        pg::Result r = admin.exec("CREATE DATABASE " + pg::Conn::quote_id(name_) +
                                  " TEMPLATE template0 ENCODING '" + encoding + "' LC_COLLATE 'C' LC_CTYPE 'C'");
        if (!r.ok()) error_ = admin.error();
        else made_ = true;
    }
    ~ServerDatabase() {
        if (!made_) return;
        pg::Conn admin;
        if (admin.open(pg_conninfo("postgres")))
            admin.exec("DROP DATABASE IF EXISTS " + pg::Conn::quote_id(name_) + " WITH (FORCE)");
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool ok() const { return made_; }
    // The server processes serving connections to this database now (this
    // question's own aside): a station's connections, taken before and after
    // it starts, are the difference.
    std::set<int> backends() const {
        std::set<int> out;
        pg::Conn c;
        if (!c.open(conninfo())) return out;
        pg::Result r = c.exec("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
        for (int i = 0; r.ok() && i < r.rows(); ++i) out.insert(std::stoi(std::string(r.text(i, 0))));
        return out;
    }
    // Waits (up to ten seconds) until the server has seen each of PIDS' connections
    // go, as it does a moment after their station was killed; whether it has.
    bool wait_gone(const std::set<int>& pids) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const std::set<int> now = backends();
            bool any = false;
            for (int p : pids) any = any || now.count(p);
            if (!any) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    std::string conninfo() const { return pg_conninfo(name_); }
    // Makes DIR a data directory kept in this database.
    void settings_into(const std::filesystem::path& dir) const {
        std::ofstream(dir / SERVER_SETTINGS_FILE) << conninfo() << "\n";
    }

private:
    std::string name_, error_;
    bool made_ = false;
};

// A way to the test server that a test takes away and gives back, as a
// network that drops and comes back: a directory of its own holding a link
// to the server's socket. Settings that name it as the host reach the
// server while the link is there and find no server while it is not.
class ServerLink {
public:
    ServerLink() { up(); }
    // Database NAME through the link.
    std::string conninfo(const std::string& name) const {
        return "host=" + dir_.path().string() + " user=orb dbname=" + name;
    }
    const std::filesystem::path& host() const { return dir_.path(); }
    void up() {
        std::error_code ec;
        std::filesystem::create_symlink(std::filesystem::path(pg_test_dir()) / ".s.PGSQL.5432",
                                        dir_ / ".s.PGSQL.5432", ec);
    }
    void down() {
        std::error_code ec;
        std::filesystem::remove(dir_ / ".s.PGSQL.5432", ec);
    }

private:
    TempDir dir_;
};

// The clock of the process's notes of servers it could not connect to
// (pg::connect_notes), turned by the test for as long as this lives.
class ConnectNotesClock {
public:
    ConnectNotesClock() { pg::connect_notes::set_clock(&now); }
    ~ConnectNotesClock() { pg::connect_notes::set_clock(nullptr); }
    ConnectNotesClock(const ConnectNotesClock&) = delete;
    ConnectNotesClock& operator=(const ConnectNotesClock&) = delete;
    void pass(int64_t ms) { now_ms_ += ms; }

private:
    static int64_t now() { return now_ms_; }
    static inline int64_t now_ms_ = 1000000;
};

// The storages a test of the keyed layer can run on: the data directory's
// own files, or a database of the test's own on the test server.
enum class Storage { SQLITE, SERVER };

// A directory on STORAGE: on the server, ORBSERVER.CFG names the test's
// database, written before any station is made on it. UNAVAILABLE says why
// there is no server (the test is then skipped).
struct StorageDir {
    std::string unavailable;
    std::unique_ptr<ServerDatabase> db;
    StorageDir(const std::filesystem::path& dir, Storage storage) {
        if (storage != Storage::SERVER) return;
        unavailable = pg_unavailable();
        if (!unavailable.empty()) return;
        db = std::make_unique<ServerDatabase>();
        if (!db->ok()) unavailable = "cannot make a database: " + db->error();
        else db->settings_into(dir);
    }
};

}  // namespace orb::testing
