// The errors of the SQLite storage: SQLite's failures as the store's fault.
#include "runtime/storage/keyed_sqlite_store.hpp"

#include <cerrno>

namespace orb {

namespace keyed_detail {

// Damage as SQLite reports it: a page that does not make sense (SQLITE_CORRUPT
// and its extended forms), or a header that no longer reads as a database's.
bool is_damage(int ext) {
    int prim = ext & 0xFF;
    return prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB;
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

}  // namespace keyed_detail

using namespace keyed_detail;

// The connection's last failure. The header of a file is checked before
// SQLite reads it (read_header), so a file that SQLite finds no database, or
// finds pages in that do not make sense, is one of ours that is damaged.
bool SqliteStore::fail_db(const char* what) {
    int ext = db.extended_errcode();
    int prim = ext & 0xFF;
    std::string msg = db.errmsg();
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) return fail(ERR_DUPLICATE_KEY);
    if (prim == SQLITE_READONLY || prim == SQLITE_PERM || prim == SQLITE_AUTH) return fail(ERR_ACCESS_DENIED);
    if (is_damage(ext)) return fail(ERR_DAMAGED, msg);
    std::string full = full_disk_text(session_, db, kRoomToOpen);
    if (!full.empty()) return fail(ERR_DISK_FULL, full);
    std::string text = msg;
    if (what) text = std::string(what) + ": " + text;
    return fail(ERR_DATABASE, text);
}

}  // namespace orb
