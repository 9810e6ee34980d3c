// The RAII layer over the SQLite C API: connections, statements, the busy
// deadline and quoted names.
#include "runtime/storage/sqlite.hpp"

#include <sys/stat.h>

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
    const char* name = sqlite3_db_filename(db_, "main");
    file_ = name ? name : "";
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

Db::Seen Db::look() const {
    Seen s;
    if (file_.empty()) return s;
    struct stat st;
    if (::stat((file_ + "-wal").c_str(), &st) == 0) {
        s.wal_size = static_cast<long long>(st.st_size);
        s.wal_time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    if (::stat(file_.c_str(), &st) == 0)
        s.db_time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// Short sleeps first (writers here hold the lock for well under a
// millisecond), growing to 2 ms. The deadline counts from the last change
// seen on disk, within an overall bound.
int Db::busy_cb(void* self, int count) {
    using clock = std::chrono::steady_clock;
    auto* d = static_cast<Db*>(self);
    const clock::time_point now = clock::now();
    if (count == 0) {
        d->busy_start_ = d->busy_since_ = now;
        d->busy_seen_ = d->look();
    } else if (count % 4 == 0) {
        const Seen s = d->look();
        if (!(s == d->busy_seen_)) {
            d->busy_seen_ = s;
            d->busy_since_ = now;
        }
    }
    const auto ms = [&](clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
    };
    if (ms(d->busy_since_) >= d->busy_ms_) return 0;
    if (ms(d->busy_start_) >= static_cast<long long>(d->busy_ms_) * kBusyProgressFactor) return 0;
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
