// A thin RAII layer over the SQLite C API, used only inside the keyed-file
// layer (runtime/storage/keyed*, runtime/storage/holds*). Nothing else in the
// system includes sqlite3.h.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace orb::sql {

// One prepared statement. Reset (and its bindings cleared) by Use's destructor
// or by reset(), so that no read stays open and blocks a checkpoint.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, std::string_view text);   // throws nothing: check ok()
    ~Stmt() { if (s_) sqlite3_finalize(s_); }
    Stmt(Stmt&& o) noexcept : s_(o.s_), rc_(o.rc_) { o.s_ = nullptr; }
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return s_ != nullptr; }
    int prepare_rc() const { return rc_; }
    sqlite3_stmt* get() const { return s_; }

    void bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
    void bind(int i, std::string_view v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    // The text must outlive the step (no copy made).
    void bind_static(int i, std::string_view v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    int step() { return sqlite3_step(s_); }
    void reset() { if (s_) { sqlite3_reset(s_); sqlite3_clear_bindings(s_); } }

    int64_t int64(int c) const { return sqlite3_column_int64(s_, c); }
    double real(int c) const { return sqlite3_column_double(s_, c); }
    std::string_view text(int c) const {
        const unsigned char* p = sqlite3_column_text(s_, c);
        int n = sqlite3_column_bytes(s_, c);
        return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
    }
    int type(int c) const { return sqlite3_column_type(s_, c); }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Resets a statement when it goes out of scope.
class Use {
public:
    explicit Use(Stmt& s) : s_(s) {}
    ~Use() { s_.reset(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
private:
    Stmt& s_;
};

// One connection.
class Db {
public:
    Db() = default;
    ~Db() { close(); }
    // Not movable: the busy handler keeps a pointer to the object.
    Db(Db&&) = delete;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens FILE with FLAGS (SQLITE_OPEN_*); returns the SQLite result code.
    int open(const std::string& file, int flags);
    void close();
    bool is_open() const { return db_ != nullptr; }
    sqlite3* get() const { return db_; }

    // Runs one or more statements without results; returns the result code.
    int exec(const std::string& text);
    std::string errmsg() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }
    int extended_errcode() const { return db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE; }
    int64_t changes() const { return sqlite3_changes64(db_); }

    // Installs a busy handler that retries with short sleeps until the
    // database has been locked for MS milliseconds without another station
    // making progress. A station that writes many times in a row can take
    // the lock again before a waiting one wakes: while its commits keep
    // changing the file the wait goes on, up to kBusyProgressFactor times MS
    // in all, so the waiting one fails only on a lock that is stuck.
    void busy_deadline(int ms);
    static constexpr int kBusyProgressFactor = 12;

private:
    // What the database file and its write-ahead log look like on disk: a
    // commit of another connection changes it.
    struct Seen {
        long long wal_size = -1, wal_time = -1, db_time = -1;
        bool operator==(const Seen&) const = default;
    };
    Seen look() const;
    int busy_ms_ = 0;
    static int busy_cb(void* self, int count);
    sqlite3* db_ = nullptr;
    std::string file_;
    std::chrono::steady_clock::time_point busy_start_, busy_since_;
    Seen busy_seen_;
};

// Double-quoted SQL identifier.
std::string quote_id(std::string_view id);

}  // namespace orb::sql
