// Opening a file of the SQLite storage: open, create, the checks at open,
// exclusive use, rebuilding the keys and pack; the check of a file on
// request; and the storage itself.
#include "runtime/storage/keyed_sqlite_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>


namespace orb {

namespace keyed_detail {

// Reads the first 100 bytes of a database file through SQLite's own file
// layer: it keeps the descriptor while this process holds locks on the file,
// so a plain open()/close() of ours can never drop another connection's
// POSIX locks.
Header read_header(const std::filesystem::path& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return Header::UNREADABLE;
    std::string full = std::filesystem::absolute(path).string();
    std::vector<std::max_align_t> mem((static_cast<size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) /
                                          sizeof(std::max_align_t) + 1);
    auto* f = reinterpret_cast<sqlite3_file*>(mem.data());
    std::memset(f, 0, static_cast<size_t>(vfs->szOsFile));
    int outflags = 0;
    int rc = vfs->xOpen(vfs, full.c_str(), f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outflags);
    if (rc != SQLITE_OK) {
        if (f->pMethods) f->pMethods->xClose(f);
        return Header::UNREADABLE;
    }
    unsigned char h[100];
    std::memset(h, 0, sizeof h);
    rc = f->pMethods->xRead(f, h, sizeof h, 0);
    f->pMethods->xClose(f);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return Header::UNREADABLE;
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return Header::FOREIGN;
    uint32_t app = (static_cast<uint32_t>(h[68]) << 24) | (static_cast<uint32_t>(h[69]) << 16) |
                   (static_cast<uint32_t>(h[70]) << 8) | h[71];
    return static_cast<int32_t>(app) == ORB_APPLICATION_ID ? Header::OURS : Header::FOREIGN;
}

// A check's verdict on one line: SQLite's integrity report starts with a
// "*** in database main ***" line and puts each finding on a line of its own.
std::string check_verdict(std::string_view v) {
    std::string out;
    size_t at = 0;
    while (at <= v.size()) {
        size_t end = v.find('\n', at);
        if (end == std::string_view::npos) end = v.size();
        std::string_view line = v.substr(at, end - at);
        if (!line.empty() && line.rfind("*** ", 0) != 0) out += (out.empty() ? "" : "; ") + std::string(line);
        at = end + 1;
    }
    return out.empty() ? std::string(v) : out;
}

}  // namespace keyed_detail

using namespace keyed_detail;

namespace {

int64_t random_suffix() {
    std::random_device rd;
    return (static_cast<int64_t>(rd()) << 20) ^ rd();
}

// How long a shared open waits out another station's opening of the file.
constexpr int kOpeningMs = 500;

// The sidecar's lock for MODE beside other stations. A station opening the
// file holds it exclusively for a moment, to tell whether it is alone: a
// shared open waits that out, briefly; exclusive use by another station (and
// any use of it, for an exclusive open) still refuses it.
bool lock_beside_others(int fd, Access mode) {
    const int op = (mode == Access::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd, op) == 0) return true;
    if (mode == Access::Exclusive) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpeningMs);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (::flock(fd, op) == 0) return true;
    }
    return false;
}

}  // namespace

SqliteStore::SqliteStore(KeyedSession& session, const Layout& L)
    : session_(session), layout_(L), queries(sqlite_layout(L)) {
    key_stmts.resize(L.keys.size());
    within_stmts.resize(L.keys.size());
    for (size_t k = 0; k < L.keys.size(); ++k) within_stmts[k].resize(L.keys[k].parts.size());
}

void SqliteStore::drop_key_stmts() {
    for (auto& a : key_stmts)
        for (auto& s : a) s = sql::Stmt();
    for (auto& by_parts : within_stmts)
        for (auto& a : by_parts)
            for (auto& s : a) s = sql::Stmt();
    fields_stmts.clear();
    pass_update = sql::Stmt();
    pass_fields.clear();
}

void SqliteStore::close() {
    stop_reads();
    drop_key_stmts();
    for (auto& s : rec_stmts) s = sql::Stmt();
    for (sql::Stmt* s : {&insert_, &update_, &remove_, &by_recno, &next_recno, &count_, &data_version, &begin,
                         &commit_, &rollback_, &pass_read, &begin_read, &end_read, &resv_mark,
                         &resv_drop, &resv_list, &resv_one, &given_one, &give_one})
        *s = sql::Stmt();
    moves_stmts_.clear();
    moves_ready_ = false;
    db.close();
    if (lck_fd >= 0) {
        ::close(lck_fd);
        lck_fd = -1;
    }
    has_resv = false;
    has_given = false;
}

// Closes an open that did not get through: the file's connection and its
// sidecar go unless keep() was called.
class CloseUnlessKept {
public:
    explicit CloseUnlessKept(SqliteStore& m) : m_(m) {}
    ~CloseUnlessKept() {
        if (!kept_) m_.close();
    }
    CloseUnlessKept(const CloseUnlessKept&) = delete;
    CloseUnlessKept& operator=(const CloseUnlessKept&) = delete;
    void keep() { kept_ = true; }
    void close_now() {
        m_.close();
        kept_ = true;
    }

private:
    SqliteStore& m_;
    bool kept_ = false;
};

// ---------------------------------------------------------------- opening
bool SqliteStore::open(Access mode, bool for_rebuild, bool& keys_ok, const std::function<void()>& checking) {
    SqliteStore& m = *this;
    std::filesystem::path p = session_.dir() / layout_.disk;
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) {
        if (errno == ENOENT) return fail(ERR_FILE_NOT_FOUND);
        if (errno == EACCES) return fail(ERR_ACCESS_DENIED);
        return fail(ERR_DATABASE, std::string(layout_.disk) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return fail(ERR_NOT_OURS);
    if (::access(p.c_str(), R_OK | W_OK) != 0 || ::access(session_.dir().c_str(), W_OK | X_OK) != 0)
        return fail(ERR_ACCESS_DENIED);

    // Exclusive use: every station keeps a shared flock on the sidecar while
    // the file is open; exclusive use takes it exclusively, on a descriptor
    // of its own.
    std::string lck = p.string() + ".lck";
    m.lck_fd = ::open(lck.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m.lck_fd < 0) m.lck_fd = ::open(lck.c_str(), O_RDONLY | O_CLOEXEC);
    if (m.lck_fd < 0) return fail(ERR_ACCESS_DENIED);
    // A station alone on the file that finds its journal left behind knows
    // the last station to use it did not close it (it died, or the machine
    // went down): the file is checked once before use, below.
    bool alone = ::flock(m.lck_fd, LOCK_EX | LOCK_NB) == 0;
    bool unclean = false;
    if (alone) {
        struct stat wst;
        unclean = ::stat((p.string() + "-wal").c_str(), &wst) == 0 && wst.st_size > 0;
    }
    if (mode == Access::Shared && alone && ::flock(m.lck_fd, LOCK_SH | LOCK_NB) != 0) alone = false;
    if (!alone && !lock_beside_others(m.lck_fd, mode)) {
        m.close();
        return fail(ERR_SHARING_VIOLATION);
    }

    switch (read_header(p)) {
        case Header::OURS: break;
        case Header::FOREIGN: m.close(); return fail(ERR_NOT_OURS);
        case Header::UNREADABLE: m.close(); return fail(ERR_ACCESS_DENIED);
    }

    if (unclean) checking();
    // From here every failure closes the file again (before the notice ends).
    CloseUnlessKept closer(m);

    int rc = m.db.open(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) return fail_db("open");
    if (sqlite3_db_readonly(m.db.get(), "main") == 1) return fail(ERR_ACCESS_DENIED);
    m.db.busy_deadline(kBusyMs);

    // Is it the file the layout declares? Nothing is written before this.
    keys_ok = true;
    {
        sql::Stmt q(m.db.get(), "SELECT (SELECT application_id FROM pragma_application_id),"
                                " (SELECT user_version FROM pragma_user_version)");
        if (!q.ok() || q.step() != SQLITE_ROW) return fail_db("open");
        int64_t app = q.int64(0), ver = q.int64(1);
        q = sql::Stmt();
        if (app != ORB_APPLICATION_ID) return fail(ERR_NOT_OURS);
        if (ver != layout_.version)
            return fail(ERR_LAYOUT_VERSION, std::string(error_text(ERR_LAYOUT_VERSION)) + " " +
                                                         std::to_string(ver) + ", THIS PROGRAM USES " +
                                                         std::to_string(layout_.version));
        sql::Stmt s(m.db.get(), "SELECT type, name, tbl_name, sql FROM sqlite_schema");
        if (!s.ok()) return fail_db("open");
        bool table = false, table_ok = false;
        std::vector<std::pair<std::string, std::string>> found;
        while ((rc = s.step()) == SQLITE_ROW) {
            std::string_view type = s.text(0), name = s.text(1), tbl = s.text(2), sqltext = s.text(3);
            if (type == "table" && name == layout_.name) {
                table = true;
                table_ok = sqltext == queries.create_table;
            } else if (type == "index" && tbl == layout_.name && name.rfind("sqlite_autoindex", 0) != 0) {
                found.emplace_back(std::string(name), std::string(sqltext));
            }
        }
        s = sql::Stmt();
        if (rc != SQLITE_DONE) return fail_db("open");
        if (!table || !table_ok)
            return fail(ERR_NOT_OURS, table ? "DATA FILE DOES NOT MATCH ITS LAYOUT" : error_text(ERR_NOT_OURS));
        if (found.size() != queries.indexes.size()) keys_ok = false;
        for (const auto& want : queries.indexes) {
            bool hit = false;
            for (const auto& f : found) hit = hit || (f.first == want.first && f.second == want.second);
            keys_ok = keys_ok && hit;
        }
    }
    if (unclean) {
        // Reported, never repaired: a damaged file stays as it is for the
        // user (or a backup) to deal with.
        sql::Stmt qc(m.db.get(), "PRAGMA quick_check(1)");
        std::string verdict = qc.ok() && qc.step() == SQLITE_ROW ? check_verdict(qc.text(0)) : sqlite3_errmsg(m.db.get());
        qc = sql::Stmt();
        if (verdict != "ok") {
            // Keep the journal as it is, so that the next open checks again.
            sqlite3_db_config(m.db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            closer.close_now();   // closed before the station is told of the damage
            return fail(ERR_DAMAGED, verdict);
        }
    }
    if (!keys_ok && mode == Access::Shared && !for_rebuild) return fail(ERR_REBUILD_KEYS);
    {
        sql::Stmt jm(m.db.get(), "PRAGMA journal_mode");
        bool wal = jm.ok() && jm.step() == SQLITE_ROW && jm.text(0) == "wal";
        jm = sql::Stmt();
        if ((!wal && m.db.exec("PRAGMA journal_mode=WAL") != SQLITE_OK) ||
            m.db.exec("PRAGMA synchronous=NORMAL") != SQLITE_OK)
            return fail_db("open");
    }
    closer.keep();
    return true;
}

bool SqliteStore::create() {
    std::filesystem::path p = session_.dir() / layout_.disk;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) {
        if (read_header(p) == Header::OURS) return fail(ERR_FILE_EXISTS);
        return fail(ERR_NOT_OURS);
    }
    // Built under a name of its own and then moved into place without
    // replacing anything, so that a half-made file never carries the real name.
    std::string tmp = p.string() + ".new" + std::to_string(getpid()) + "-" + std::to_string(random_suffix());
    {
        sql::Db fresh;
        int rc = fresh.open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        std::string script = "PRAGMA application_id=" + std::to_string(ORB_APPLICATION_ID) +
                             "; PRAGMA user_version=" + std::to_string(layout_.version) + "; BEGIN; " +
                             queries.create_table + ";";
        for (const auto& ix : queries.indexes) script += ix.second + ";";
        script += "COMMIT; PRAGMA journal_mode=WAL;";
        if (rc == SQLITE_OK) rc = fresh.exec(script);
        if (rc != SQLITE_OK) {
            int prim = fresh.extended_errcode() & 0xFF;
            std::string msg = fresh.errmsg();
            std::string full =
                full_disk_text(session_, fresh, kRoomToOpen + (2 + queries.indexes.size()) * kPageSize);
            fresh.close();
            std::filesystem::remove(tmp, ec);
            if (!full.empty()) return fail(ERR_DISK_FULL, full);
            if (prim == SQLITE_CANTOPEN || prim == SQLITE_READONLY || prim == SQLITE_PERM)
                return fail(ERR_ACCESS_DENIED);
            return fail(ERR_DATABASE, "create: " + msg);
        }
        fresh.close();
    }
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, p.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        std::filesystem::remove(tmp, ec);
        if (e == EEXIST) {
            // Another station created it at the same moment.
            if (read_header(p) == Header::OURS) return true;
            return fail(ERR_NOT_OURS);
        }
        if (e == EACCES) return fail(ERR_ACCESS_DENIED);
        return fail(ERR_DATABASE, std::string("create: ") + std::strerror(e));
    }
    return true;
}

bool SqliteStore::rebuild_keys() {
    SqliteStore& m = *this;
    std::vector<std::string> drop;
    {
        sql::Stmt s(m.db.get(), "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1"
                                " AND name NOT LIKE 'sqlite_autoindex%'");
        if (!s.ok()) return fail_db("rebuild");
        s.bind(1, std::string_view(layout_.name));
        while (s.step() == SQLITE_ROW) drop.emplace_back(s.text(0));
    }
    m.drop_key_stmts();
    m.stop_reads();
    if (m.db.exec("BEGIN IMMEDIATE") != SQLITE_OK) return fail_db("rebuild");
    // Whatever fails before the commit is rolled back.
    auto undo = [&] {
        fail_db("rebuild");
        rollback();
        return false;
    };
    for (const auto& d : drop)
        if (m.db.exec("DROP INDEX " + sql::quote_id(d)) != SQLITE_OK) return undo();
    for (const auto& ix : queries.indexes)
        if (m.db.exec(ix.second) != SQLITE_OK) return undo();
    if (m.db.exec("COMMIT") != SQLITE_OK) return undo();
    return true;
}

bool SqliteStore::compact() { return db.exec("VACUUM") == SQLITE_OK || fail_db("pack"); }

// ---------------------------------------------------------------- checking on request
FileCheck keyed_detail::sqlite_check_file(const std::filesystem::path& dir, const Layout& layout) {
    FileCheck out;
    const std::filesystem::path p = dir / layout.disk;
    std::error_code ec;
    auto st = std::filesystem::symlink_status(p, ec);
    if (!std::filesystem::exists(st)) return {FileCheck::MISSING, ""};
    if (!std::filesystem::is_regular_file(std::filesystem::status(p, ec))) return {FileCheck::NOT_OURS, "not a file"};
    switch (read_header(p)) {
        case Header::OURS: break;
        case Header::FOREIGN: return {FileCheck::NOT_OURS, error_text(ERR_NOT_OURS)};
        case Header::UNREADABLE: return {FileCheck::UNREADABLE, "cannot be read"};
    }
    struct stat wst;
    const bool left_journal = ::stat((p.string() + "-wal").c_str(), &wst) == 0 && wst.st_size > 0;
    sql::Db db;
    // Read-write only so that the journal of a station that died can be
    // read (and the file seen as it is); the check itself writes nothing.
    if (db.open(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) != SQLITE_OK) {
        std::string msg = db.errmsg();
        int prim = db.extended_errcode() & 0xFF;
        if (prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB) return {FileCheck::DAMAGED, msg};
        return {FileCheck::UNREADABLE, msg};
    }
    // The journal of a station that died is left as it is for the next
    // open (which checks the file again) or for whoever mends the file.
    if (left_journal) sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.busy_deadline(kBusyMs);
    {
        sql::Stmt v(db.get(), "SELECT (SELECT user_version FROM pragma_user_version),"
                              " (SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=?1)");
        if (!v.ok()) {
            if (is_damage(db.extended_errcode())) return {FileCheck::DAMAGED, db.errmsg()};
            return {FileCheck::UNREADABLE, db.errmsg()};
        }
        v.bind(1, std::string_view(layout.name));
        int rc = v.step();
        if (rc != SQLITE_ROW) {
            if (is_damage(db.extended_errcode())) return {FileCheck::DAMAGED, db.errmsg()};
            return {FileCheck::UNREADABLE, db.errmsg()};
        }
        if (v.int64(0) != layout.version)
            return {FileCheck::NOT_OURS, "layout version " + std::to_string(v.int64(0)) + ", this program uses " +
                                             std::to_string(layout.version)};
        if (v.int64(1) != 1) return {FileCheck::NOT_OURS, std::string("no table ") + layout.name};
    }
    sql::Stmt q(db.get(), "PRAGMA integrity_check(1)");
    if (!q.ok()) {
        if (is_damage(db.extended_errcode())) return {FileCheck::DAMAGED, db.errmsg()};
        return {FileCheck::UNREADABLE, db.errmsg()};
    }
    int rc = q.step();
    if (rc == SQLITE_ROW) {
        std::string verdict(q.text(0));
        if (verdict == "ok") return out;
        return {FileCheck::DAMAGED, check_verdict(verdict)};
    }
    if (is_damage(db.extended_errcode())) return {FileCheck::DAMAGED, db.errmsg()};
    return {FileCheck::UNREADABLE, db.errmsg()};
}

// ---------------------------------------------------------------- the storage
namespace {
class SqliteBackend final : public StoreBackend {
public:
    std::unique_ptr<FileStore> file(KeyedSession& session, const Layout& layout) override {
        return std::make_unique<SqliteStore>(session, layout);
    }
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& dir, int& code, std::string& text) override {
        return open_sqlite_holds(dir, code, text);
    }
    FileCheck check(const std::filesystem::path& dir, const Layout& layout) override {
        return sqlite_check_file(dir, layout);
    }
};
}  // namespace

StoreBackend& sqlite_store_backend() {
    static SqliteBackend backend;
    return backend;
}

}  // namespace orb
