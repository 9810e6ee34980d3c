// The RAII layer over the SQLite C API: connections, statements, the busy
// deadline and quoted names.
#include "runtime/storage/sqlite.hpp"

#include <chrono>
#include <thread>

namespace orb::sql {

Stmt::Stmt(sqlite3* db, std::string_view text) {
    rc_ = sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &s_,
                             nullptr);
    if (rc_ != SQLITE_OK && s_) {
        sqlite3_finalize(s_);
        s_ = nullptr;
    }
}

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        if (s_) sqlite3_finalize(s_);
        s_ = o.s_;
        rc_ = o.rc_;
        o.s_ = nullptr;
    }
    return *this;
}

int Db::open(const std::string& file, int flags) {
    close();
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Keep the handle so that errmsg() can tell why; callers close().
        return rc;
    }
    sqlite3_extended_result_codes(db_, 1);
    return rc;
}

void Db::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int Db::exec(const std::string& text) { return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr); }

void Db::busy_deadline(int ms) {
    busy_ms_ = ms;
    sqlite3_busy_handler(db_, &Db::busy_cb, this);
}

// Short sleeps first (writers here hold the lock for well under a
// millisecond), growing to 2 ms, until the deadline.
int Db::busy_cb(void* self, int count) {
    using clock = std::chrono::steady_clock;
    thread_local clock::time_point start;
    if (count == 0) start = clock::now();
    auto* d = static_cast<Db*>(self);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
    if (waited >= d->busy_ms_) return 0;
    int us = count < 6 ? (50 << count) : 2000;
    if (us > 2000) us = 2000;
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return 1;
}

std::string quote_id(std::string_view id) {
    std::string s = "\"";
    for (char c : id) {
        if (c == '"') s += '"';
        s += c;
    }
    s += '"';
    return s;
}

}  // namespace orb::sql
