// The errors of the keyed files: SQLite's failures as the session's error.
#include "runtime/storage/keyed_impl.hpp"

#include <cerrno>

namespace orb {

namespace keyed_detail {

// Damage as SQLite reports it: a page that does not make sense (SQLITE_CORRUPT
// and its extended forms), or a header that no longer reads as a database's.
bool is_damage(int ext) {
    int prim = ext & 0xFF;
    return prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB;
}

std::string network_fs_text(const std::string& fs) {
    std::string text = error_text(ERR_NETWORK_FS);
    text.append(" (").append(fs).append(
        "): KEEP THE DATA ON A LOCAL DISK; STATIONS ON OTHER MACHINES NEED THE DATABASE SERVER");
    return text;
}

bool fail_damaged(KeyedSession& session, const Layout& L, const std::string& why) {
    std::string text = error_text(ERR_DAMAGED);
    text.append(": ").append(L.disk).append(" (").append(why).append(")");
    session.mark_damaged(L.disk, text);
    return session.fail(ERR_DAMAGED, text);
}

// SQLite says "disk I/O error" when the shared-memory index of a file cannot
// be made for want of room, and "database or disk is full" when a write
// cannot: either is a full disk when the system said so (ENOSPC) or the disk
// has less room than the step needs. NEED is that room; "" when the failure
// is something else.
std::string full_disk_text(KeyedSession& session, sql::Db& db, uint64_t need) {
    int prim = db.extended_errcode() & 0xFF;
    if (prim != SQLITE_FULL && prim != SQLITE_IOERR && prim != SQLITE_CANTOPEN) return "";
    const bool enospc = db.get() && sqlite3_system_errno(db.get()) == ENOSPC;
    std::optional<uint64_t> free = session.free_space();
    if (!(prim == SQLITE_FULL || enospc || (free && *free < need))) return "";
    return disk_full_text(need, free);
}

// The error of the connection's last failed step, as the session's error.
// The header of a file is checked before SQLite reads it (read_header), so a
// file that SQLite finds no database, or finds pages in that do not make
// sense, is one of ours that is damaged.
bool fail_sqlite(KeyedSession& session, const Layout& L, sql::Db& db, const char* what) {
    int ext = db.extended_errcode();
    int prim = ext & 0xFF;
    std::string msg = db.errmsg();
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        return session.fail(ERR_DUPLICATE_KEY);
    if (prim == SQLITE_READONLY || prim == SQLITE_PERM || prim == SQLITE_AUTH)
        return session.fail(ERR_ACCESS_DENIED);
    if (is_damage(ext)) return fail_damaged(session, L, msg);
    std::string full = full_disk_text(session, db, kRoomToOpen);
    if (!full.empty()) return session.fail(ERR_DISK_FULL, full);
    std::string text = msg;
    if (what) text = std::string(what) + ": " + text;
    return session.fail(ERR_DATABASE, text);
}

}  // namespace keyed_detail

using namespace keyed_detail;

std::string disk_full_text(uint64_t need, std::optional<uint64_t> free) {
    std::string text = error_text(ERR_DISK_FULL);
    text.append(": NEED ").append(std::to_string((need + 1023) / 1024)).append(" KB");
    if (free) text += ", " + std::to_string(*free / 1024) + " KB FREE";
    return text;
}

bool KeyedFile::fail_db(const char* what) { return fail_sqlite(session_, layout_, impl_->db, what); }

bool KeyedFile::refuse_damaged() {
    const std::string& text = session_.damage_text(layout_.disk);
    if (text.empty()) return false;
    session_.fail(ERR_DAMAGED, text);
    return true;
}

}  // namespace orb
