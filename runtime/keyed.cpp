// Keyed record files on SQLite: opening and checking, the cursor, reads,
// writes and holds. The schema and query texts come from the layout
// (keyed_layout.cpp).
#include "runtime/keyed.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "runtime/holds.hpp"
#include "runtime/keyed_sqlite.hpp"
#include "runtime/sqlite.hpp"

namespace orb {

// ---------------------------------------------------------------- helpers
namespace {

// Milliseconds given to busy_deadline on the connections that open_impl and check_file make, so
// that a lock held by another station is waited for before a step counts as failed.
constexpr int kBusyMs = 5000;
// Upper limit of the rows fill_batch reads ahead at once. Its fills grow fourfold from one row, so
// a long pass in one direction asks for 1, 4, 16, 64 and then 64 rows each time.
constexpr int kBatchMax = 64;
// Pause between two tries for a record that another station holds; acquire_hold and write() both
// use it.
constexpr int64_t kHoldRetryMs = 50;

// The const and the plain form find a field inside a record by its byte offset. The result need
// not be aligned for the field's type, which is why the numeric fields are copied with memcpy
// further down.
const void* at(const void* rec, const FieldDef& f) { return static_cast<const char*>(rec) + f.offset; }
void* at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

// Turns a scaled integer into decimal text with exactly PLACES digits after the point: -1250 with
// 2 places gives "-12.50", 5 with 2 places gives "0.05", and 3 with 0 places gives "3".
// parse_scaled reads the same form back.
std::string scaled_text(int64_t v, int places) {
    // Adding 1 before the negation and again after it keeps the smallest int64_t in range;
    // negating that value directly would overflow.
    uint64_t a = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    uint64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    std::string s = (v < 0 ? "-" : "") + std::to_string(a / scale);
    if (places > 0) {
        std::string frac = std::to_string(a % scale);
        // The remainder has lost its leading zeros, so they are put back: 1205 with 2 places
        // leaves 5 as the remainder, which must read "05" and not "5".
        s += "." + std::string(static_cast<size_t>(places) - frac.size(), '0') + frac;
    }
    return s;
}

// Reads a decimal text ("-12.50", "3", "0.0500000000"); more places than
// the field has are cut. Returns false for anything else.
bool parse_scaled(std::string_view t, int places, int64_t& out) {
    // Works on digits alone, never through a double, so that a decimal comes back exactly as it
    // was stored. OUT is set only on success; a lone sign, a lone point, a second point or any
    // space makes the text invalid.
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return false;
    int64_t whole = 0, frac = 0;
    int got = 0, wd = 0;
    bool point = false, digit = false;
    for (char c : t) {
        if (c == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digit = true;
        if (point) {
            // Digits beyond PLACES are still checked to be digits but no longer counted, so
            // "1.239" with 2 places gives 123: cut, not rounded.
            if (got < places) { frac = frac * 10 + (c - '0'); ++got; }
        } else {
            // Eighteen digits fit an int64_t, so the sum below cannot overflow. Leading zeros
            // count towards the eighteen.
            if (++wd > 18) return false;
            whole = whole * 10 + (c - '0');
        }
    }
    if (!digit) return false;
    // Missing places are filled with zeros: "3.5" with 2 places has frac 5 and got 1 here, and
    // becomes frac 50, which gives 350 in the end.
    while (got < places) { frac *= 10; ++got; }
    int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    // The 1 taken off leaves room for the fraction, which is smaller than scale, so whole * scale
    // + frac stays in range.
    if (whole > std::numeric_limits<int64_t>::max() / scale - 1) return false;
    out = (neg ? -1 : 1) * (whole * scale + frac);
    return true;
}

// Hands one field of REC to a statement in the form the column stores. Decimals travel as text
// made by scaled_text, so that no digit is lost in a floating-point number; load_value is the
// reverse and must be changed together with this.
void bind_value(sql::Stmt& s, int param, const FieldDef& f, const void* rec) {
    const void* p = at(rec, f);
    switch (f.kind) {
        case FieldKind::LONG: { int32_t v; std::memcpy(&v, p, sizeof v); s.bind(param, static_cast<int64_t>(v)); break; }
        case FieldKind::BYTE: s.bind(param, static_cast<int64_t>(*static_cast<const uint8_t*>(p))); break;
        case FieldKind::REAL: { double v; std::memcpy(&v, p, sizeof v); s.bind(param, v); break; }
        case FieldKind::STRING: s.bind_static(param, f.get_text(p)); break;
        case FieldKind::DECIMAL: s.bind(param, scaled_text(f.get_scaled(p), f.places)); break;
    }
}

// Fields then memo, from parameter FIRST; returns the next parameter.
int bind_record(sql::Stmt& s, int first, const Layout& L, const void* rec) {
    // The order here, the layout's fields and then the memo, is the order the insert and update
    // texts must name their parameters in, and the same order load_record reads the columns in.
    // Callers bind what follows, such as the record number, at the returned index.
    int p = first;
    for (const FieldDef& f : L.fields) bind_value(s, p++, f, rec);
    if (L.memo) bind_value(s, p++, *L.memo, rec);
    return p;
}

// Stores one column in its field of REC, the reverse of bind_value. A value that the field cannot
// hold does not fail the read: integers are brought to the nearest limit and a decimal text that
// parse_scaled refuses becomes 0.
void load_value(sql::Stmt& s, int col, const FieldDef& f, void* rec) {
    void* p = at(rec, f);
    switch (f.kind) {
        case FieldKind::LONG: {
            int64_t v = s.int64(col);
            // SQLite integers have 64 bits and the field has 32. A stored 3000000000 is read as
            // 2147483647 rather than wrapping round to a negative number.
            if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
            if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
            int32_t w = static_cast<int32_t>(v);
            std::memcpy(p, &w, sizeof w);
            break;
        }
        case FieldKind::BYTE: {
            int64_t v = s.int64(col);
            *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            break;
        }
        case FieldKind::REAL: { double v = s.real(col); std::memcpy(p, &v, sizeof v); break; }
        case FieldKind::STRING: f.set_text(p, s.text(col)); break;
        case FieldKind::DECIMAL: {
            int64_t v = 0;
            if (!parse_scaled(s.text(col), f.places, v)) v = 0;
            f.set_scaled(p, v);
            break;
        }
    }
}

// Column 0 is the record number; returns it.
int64_t load_record(sql::Stmt& s, const Layout& L, void* rec) {
    // Data columns start at 1, after the record number. Each field of the layout and the memo is
    // overwritten, so a record slot of the batch can be used again without clearing it first.
    int c = 1;
    for (const FieldDef& f : L.fields) load_value(s, c++, f, rec);
    if (L.memo) load_value(s, c++, *L.memo, rec);
    return s.int64(0);
}

int64_t now_ms_of(Clock& c) { return c.now_ms(); }

// Reads the first 100 bytes of a database file through SQLite's own file
// layer: it keeps the descriptor while this process holds locks on the file,
// so a plain open()/close() of ours can never drop another connection's
// POSIX locks.
enum class Header { OURS, FOREIGN, UNREADABLE };
// OURS needs both the SQLite signature and our application id. A readable file that lacks either
// is FOREIGN, an empty one included; UNREADABLE is kept for a file that cannot be opened or read,
// so that the callers can tell a wrong file from a refused one.
Header read_header(const std::filesystem::path& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return Header::UNREADABLE;
    std::string full = std::filesystem::absolute(path).string();
    // SQLite's file object has a size known only at run time. The count of max_align_t units is
    // rounded up and one more is added, so the memory is large enough and aligned for whatever the
    // file layer puts there.
    std::vector<std::max_align_t> mem((static_cast<size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) /
                                          sizeof(std::max_align_t) + 1);
    auto* f = reinterpret_cast<sqlite3_file*>(mem.data());
    // Zeroed so that pMethods is null unless xOpen sets it; the failure path below relies on that
    // to know whether there is something to close.
    std::memset(f, 0, static_cast<size_t>(vfs->szOsFile));
    int outflags = 0;
    int rc = vfs->xOpen(vfs, full.c_str(), f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outflags);
    if (rc != SQLITE_OK) {
        // xOpen may fill in pMethods even when it fails, and then the file object must still be
        // closed.
        if (f->pMethods) f->pMethods->xClose(f);
        return Header::UNREADABLE;
    }
    unsigned char h[100];
    std::memset(h, 0, sizeof h);
    rc = f->pMethods->xRead(f, h, sizeof h, 0);
    f->pMethods->xClose(f);
    // A short read is no error here: the rest of the buffer is zero, so a file of fewer than 100
    // bytes simply fails the comparisons below and counts as FOREIGN.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return Header::UNREADABLE;
    // Sixteen bytes are compared although the text has fifteen characters: the signature includes
    // the closing zero byte.
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return Header::FOREIGN;
    // The application id is a big-endian number at byte 68 of a SQLite header. It is put together
    // by hand so that the result does not depend on the machine's byte order.
    uint32_t app = (static_cast<uint32_t>(h[68]) << 24) | (static_cast<uint32_t>(h[69]) << 16) |
                   (static_cast<uint32_t>(h[70]) << 8) | h[71];
    return static_cast<int32_t>(app) == ORB_APPLICATION_ID ? Header::OURS : Header::FOREIGN;
}

const char* kNotOurs = "NOT AN ORBWORKS DATA FILE";

// Damage as SQLite reports it: a page that does not make sense (SQLITE_CORRUPT
// and its extended forms), or a header that no longer reads as a database's.
bool is_damage(int ext) {
    // The low byte of an extended result code is the primary code, so every variant of
    // SQLITE_CORRUPT is caught by the one comparison.
    int prim = ext & 0xFF;
    return prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB;
}

// A check's verdict on one line: SQLite's integrity report starts with a
// "*** in database main ***" line and puts each finding on a line of its own.
std::string check_verdict(std::string_view v) {
    // The findings are joined with "; ". A report of "*** in database main ***", then "A", then
    // "B" becomes "A; B". When nothing but header or empty lines is found, the text is returned
    // whole, so a verdict is never lost; a plain "ok" also passes through unchanged.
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

// Besides setting the error, this marks the file as damaged for the rest of the session. From then
// on refuse_damaged() stops writes, rebuilds and mass updates before they touch it.
bool fail_damaged(KeyedSession& session, const Layout& L, const std::string& why) {
    std::string text = std::string("DATA FILE IS DAMAGED: ") + L.disk + " (" + why + ")";
    session.mark_damaged(L.disk, text);
    return session.fail(ERR_DAMAGED, text);
}

constexpr uint64_t kRoomToOpen = ROOM_TO_OPEN;
constexpr uint64_t kPageSize = 4096;

// SQLite says "disk I/O error" when the shared-memory index of a file cannot
// be made for want of room, and "database or disk is full" when a write
// cannot: either is a full disk when the system said so (ENOSPC) or the disk
// has less room than the step needs. NEED is that room; "" when the failure
// is something else.
std::string full_disk_text(KeyedSession& session, sql::Db& db, uint64_t need) {
    // Other primary codes are never put down to a full disk, even when the disk happens to be
    // nearly full.
    int prim = db.extended_errcode() & 0xFF;
    if (prim != SQLITE_FULL && prim != SQLITE_IOERR && prim != SQLITE_CANTOPEN) return "";
    const bool enospc = db.get() && sqlite3_system_errno(db.get()) == ENOSPC;
    std::optional<uint64_t> free = session.free_space();
    // SQLITE_FULL and ENOSPC settle it on their own. For the other two codes the free space
    // decides: with 100 KB needed and 40 KB free it is a full disk, with 5 MB free it is not, and
    // when the free space cannot be found out the caller reports the plain error.
    if (!(prim == SQLITE_FULL || enospc || (free && *free < need))) return "";
    return disk_full_text(need, free);
}

// Two 32-bit draws, the first moved up by 20 bits, give a number that is never negative, so the
// file name made from it in create() has no stray minus sign.
int64_t random_suffix() {
    std::random_device rd;
    return (static_cast<int64_t>(rd()) << 20) ^ rd();
}

}  // namespace

// The need is rounded up and the free space down, so the message never makes the gap look smaller
// than it is: 20481 bytes needed reads "21 KB", and 1023 bytes free reads "0 KB FREE".
std::string disk_full_text(uint64_t need, std::optional<uint64_t> free) {
    std::string text = "DISK IS FULL: NEED " + std::to_string((need + 1023) / 1024) + " KB";
    if (free) text += ", " + std::to_string(*free / 1024) + " KB FREE";
    return text;
}

// Names the file system behind a statfs type number, or gives nullptr for one not listed, which
// the session then treats as local. The cast to 32 bits matters for types such as CIFS: their top
// bit is set, so they may arrive sign-extended as a negative number and would match no case.
const char* network_fs_name(int64_t t) {
    switch (static_cast<uint32_t>(t)) {
        case 0x6969: return "NFS";
        case 0x517B: return "SMB";
        case 0xFF534D42u: return "CIFS";
        case 0xFE534D42u: return "SMB2";
        case 0x5346414F: return "AFS";
        case 0x00C36400: return "CEPH";
        case 0x01021997: return "9P";
        case 0x0BD00BD0: return "LUSTRE";
        case 0x47504653: return "GPFS";
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- session
KeyedSession::KeyedSession(const std::filesystem::path& dir, Clock& clock) : dir_(dir), clock_(clock) {}

KeyedSession::~KeyedSession() = default;

// Opens the hold registry of the data directory at its first use. A failure sets the session's
// error and leaves holds_ empty, so the next call tries again; callers that need the registry must
// check for null.
HoldRegistry* KeyedSession::holds() {
    if (!holds_) {
        int code = 0;
        std::string text;
        holds_ = HoldRegistry::open(dir_, code, text);
        if (!holds_) fail(code, "HOLDS: " + text);
    }
    return holds_.get();
}

bool KeyedSession::damaged(std::string_view disk) const { return !damage_text(disk).empty(); }

// Returns an empty text for a file not marked as damaged. The reference points into damaged_, so
// it must not be kept across a call to mark_damaged, which may move the entries.
const std::string& KeyedSession::damage_text(std::string_view disk) const {
    static const std::string none;
    for (const auto& d : damaged_)
        if (d.first == disk) return d.second;
    return none;
}

// The first report for a file stands: later ones change neither its text nor call on_damaged
// again, so the user is told once in a session.
void KeyedSession::mark_damaged(const std::string& disk, const std::string& text) {
    if (damaged(disk)) return;
    damaged_.emplace_back(disk, text);
    if (on_damaged) on_damaged(disk, text);
}

// Bytes free for an ordinary user in the data directory, or no value when the system does not say.
// A free_space_ function that has been set is asked instead of the system.
std::optional<uint64_t> KeyedSession::free_space() {
    if (free_space_) return free_space_(dir_);
    struct statvfs sv;
    if (::statvfs(dir_.c_str(), &sv) != 0) return std::nullopt;
    return static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize);
}

// The system is asked once and the answer is kept for the session. Empty means local or not known:
// when statfs fails, the directory is not refused on that ground.
const std::string& KeyedSession::network_fs() {
    if (!netfs_) {
        struct statfs sf;
        const char* n = nullptr;
        if (statfs(dir_.c_str(), &sf) == 0) n = network_fs_name(static_cast<int64_t>(sf.f_type));
        netfs_ = n ? n : "";
    }
    return *netfs_;
}

// ---------------------------------------------------------------- file state
enum Q { Q_FIRST, Q_LAST, Q_GT, Q_GE, Q_LT, Q_LE, Q_EQ, Q_DUP, Q_COUNT_ };

// The open state of one file: the connection, the descriptor that carries its lock, statements
// prepared at first use, the cursor and the rows read ahead. The cursor is a remembered key value
// and record number rather than a running query, so it survives writes, a dropped batch and
// changes by other stations.
struct KeyedFile::Impl {
    explicit Impl(const Layout& L) : queries(sqlite_layout(L)), slot_words((L.size + 7) / 8) {
        key_stmts.resize(L.keys.size());
        pos_rec.assign(slot_words, 0);
    }
    const LayoutSql& queries;   // the schema and query texts of the layout
    sql::Db db;
    int lck_fd = -1;
    std::vector<std::array<sql::Stmt, Q_COUNT_>> key_stmts;
    // One statement for each of Q_FIRST to Q_LE. The last two of that enum, Q_EQ and Q_DUP, exist
    // for keys only, so the six order values must stay in front of them.
    std::array<sql::Stmt, 6> rec_stmts;
    sql::Stmt insert, update, remove, by_recno, next_recno, count, data_version, begin, commit, rollback;
    sql::Stmt pass_read;   // rewrite_each: the next batch in record-number order
    sql::Stmt begin_read, end_read;
    bool reading = false;  // a read transaction of begin_reads() is open
    // Reservations (see their section below): the side table is known to exist,
    // and the session of this station's reservations in the file, if any.
    bool has_resv = false;
    // Set once a reservation has been committed, and 0 otherwise. drop_own_reservations() does
    // nothing while it is 0, and with_exclusive() uses that to keep the reservations over a
    // reopening.
    int64_t resv_session = 0;
    sql::Stmt resv_mark, resv_drop, resv_list, resv_one;

    // Cursor: the key, and where reading goes on from.
    enum class Pos { BOTH, BEGIN, END, INCL, EXCL };
    // BOTH means that nothing has been read yet: next starts at the first record and previous at
    // the last. BEGIN and END are reached by running off an end. INCL reads the position itself
    // too, while EXCL starts after or before it.
    int seq_key = RECORD_ORDER;
    Pos pos = Pos::BOTH;
    // Length of a record in 64-bit words, rounded up: 100 bytes take 13 words. Whole words keep
    // each record in the batch aligned.
    size_t slot_words;
    std::vector<uint64_t> pos_rec;   // the key value of the position (a whole record)
    // They differ only after set_from() on a key: the lowest number is then bound going forward
    // and the highest going back, so that records sharing the key value are taken in from either
    // side.
    int64_t pos_lo = 0, pos_hi = 0;  // record numbers bound for next / previous

    // Records read ahead in the direction of reading.
    std::vector<uint64_t> batch;
    std::vector<int64_t> batch_recno;
    int batch_n = 0, batch_i = 0, batch_dir = 0, next_fill = 1;
    // The file's data version from just before the batch was read; fill_batch serves the rows only
    // while it still holds.
    int64_t batch_ver = -1;

    // Forgets the rows but keeps their memory, so a pointer from slot() stays readable until the
    // next fill; step() counts on that. The read-ahead starts again with a single row.
    void drop_batch() { batch_n = batch_i = batch_dir = 0; next_fill = 1; }
    void* slot(int i) { return batch.data() + static_cast<size_t>(i) * slot_words; }

    void close_all() {
        // The shared read transaction ends first, then the statements go, then the connection,
        // since a connection cannot be fully closed while statements of it are open. A statement
        // added to this struct must be added to the list here as well.
        stop_reads();
        for (auto& a : key_stmts)
            for (auto& s : a) s = sql::Stmt();
        for (auto& s : rec_stmts) s = sql::Stmt();
        for (sql::Stmt* s : {&insert, &update, &remove, &by_recno, &next_recno, &count, &data_version, &begin,
                             &commit, &rollback, &pass_read, &begin_read, &end_read, &resv_mark, &resv_drop,
                             &resv_list, &resv_one})
            *s = sql::Stmt();
        db.close();
        // The lock file is closed last. Closing it gives up the flock, and no other station may
        // believe itself alone on the file while this connection is still closing.
        if (lck_fd >= 0) {
            ::close(lck_fd);
            lck_fd = -1;
        }
        drop_batch();
        has_resv = false;
    }
    // Prepares a statement at its first use and returns it as it is afterwards. Null means that
    // preparing failed: the connection then holds the error, and the next call tries again.
    sql::Stmt* prep(sql::Stmt& s, const std::string& text) {
        if (!s.ok()) s = sql::Stmt(db.get(), text);
        return s.ok() ? &s : nullptr;
    }
    int64_t version() {
        if (!prep(data_version, "PRAGMA data_version")) return -2;
        sql::Use u(data_version);
        return data_version.step() == SQLITE_ROW ? data_version.int64(0) : -2;
    }
    bool run(sql::Stmt& s, const char* text) {
        if (!prep(s, text)) return false;
        // For statements that return no rows: anything but SQLITE_DONE is a failure. The reset
        // makes the statement ready for its next use and ends its hold on the transaction.
        int rc = s.step();
        s.reset();
        return rc == SQLITE_DONE;
    }
    void abort() {
        // SQLite ends a transaction by itself after some errors, such as a full disk. ROLLBACK
        // would then be an error of its own, so it is sent only while a transaction is open.
        // Callers fetch the error with fail_db() first, because a rollback replaces it.
        if (db.is_open() && !sqlite3_get_autocommit(db.get())) run(rollback, "ROLLBACK");
    }
    void stop_reads() {
        if (!reading) return;
        reading = false;
        run(end_read, "COMMIT");
    }
    // Every write starts here: a pass of reads sharing a read transaction
    // ends first.
    bool begin_write() {
        stop_reads();
        // IMMEDIATE takes the write lock at once. What is read later in the transaction, such as
        // the next record number, can then not be changed by another station before the commit.
        return run(begin, "BEGIN IMMEDIATE");
    }
};

KeyedFile::KeyedFile(KeyedSession& session, const Layout& layout, void* buffer)
    : session_(session), layout_(layout), buf_(buffer), impl_(std::make_unique<Impl>(layout)) {}

// The reservations are deleted while the connection is still open, then a hold is given back, and
// only then is the file closed. Nothing here can report an error to the caller.
KeyedFile::~KeyedFile() {
    drop_own_reservations();
    if (held_recno_ && session_.holds()) session_.holds()->release(layout_.disk, held_recno_, held_token_);
    impl_->close_all();
}

std::filesystem::path KeyedFile::path() const { return session_.dir() / layout_.disk; }

bool KeyedFile::is_open() const { return impl_->db.is_open(); }

namespace {
// The error of the connection's last failed step, as the session's error.
// The header of a file is checked before SQLite reads it (read_header), so a
// file that SQLite finds no database, or finds pages in that do not make
// sense, is one of ours that is damaged.
bool fail_sqlite(KeyedSession& session, const Layout& L, sql::Db& db, const char* what) {
    int ext = db.extended_errcode();
    int prim = ext & 0xFF;
    std::string msg = db.errmsg();
    // A duplicate key is a normal answer to a save, so it is told apart by the extended code
    // before anything else. The order of the rest matters too: damage also marks the file, and
    // only what fits none of the cases ends as ERR_DATABASE with SQLite's own text.
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        return session.fail(ERR_DUPLICATE_KEY, "CREATES DUPLICATE KEY");
    if (prim == SQLITE_READONLY || prim == SQLITE_PERM || prim == SQLITE_AUTH)
        return session.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");
    if (is_damage(ext)) return fail_damaged(session, L, msg);
    std::string full = full_disk_text(session, db, kRoomToOpen);
    if (!full.empty()) return session.fail(ERR_DISK_FULL, full);
    std::string text = msg;
    if (what) text = std::string(what) + ": " + text;
    return session.fail(ERR_DATABASE, text);
}
}  // namespace

// Must be called before the connection is rolled back or closed, since it reads the error of the
// last failed step from it.
bool KeyedFile::fail_db(const char* what) { return fail_sqlite(session_, layout_, impl_->db, what); }

// True means refused, with the error set. The operations that change the file ask this before
// opening it, so a damaged file is not written to again in this session.
bool KeyedFile::refuse_damaged() {
    const std::string& text = session_.damage_text(layout_.disk);
    if (text.empty()) return false;
    session_.fail(ERR_DAMAGED, text);
    return true;
}

// ---------------------------------------------------------------- opening
bool KeyedFile::open(Access mode) {
    // Opening again in the same mode succeeds without touching the cursor. A different mode is
    // refused; the file has to be closed first.
    if (is_open()) {
        if (mode == mode_) {
            session_.ok();
            return true;
        }
        return session_.fail(ERR_ALREADY_OPEN, "FILE ALREADY OPEN");
    }
    if (!open_impl(mode, false)) return false;
    // Reservations left by stations that died go at once. The file is open
    // and usable even if that cannot be done now: the next sweep tries again.
    if (ready_side_tables()) sweep_reservations();
    // Clears whatever error making the side table or sweeping has left in the session, since the
    // open itself succeeded.
    session_.ok();
    return true;
}

// Goes from the cheap checks to the costly ones: place and rights, the lock, the header, then the
// schema, a check of the contents after an unclean end, and last the journal settings. Each
// failure after the lock file was opened closes everything again, so the object is either fully
// open or not at all. FOR_REBUILD lets a file with wrong indexes through.
bool KeyedFile::open_impl(Access mode, bool for_rebuild) {
    Impl& m = *impl_;
    const std::string& net = session_.network_fs();
    if (!net.empty())
        return session_.fail(ERR_NETWORK_FS, "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM (" + net +
                                                  "): KEEP THE DATA ON A LOCAL DISK; STATIONS ON OTHER "
                                                  "MACHINES NEED THE DATABASE SERVER");
    std::filesystem::path p = path();
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) {
        if (errno == ENOENT) return session_.fail(ERR_FILE_NOT_FOUND, "FILE NOT FOUND");
        if (errno == EACCES) return session_.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");
        return session_.fail(ERR_DATABASE, std::string(layout_.disk) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return session_.fail(ERR_NOT_OURS, kNotOurs);
    // The directory must be writable as well, because SQLite creates its journal files beside the
    // data file.
    if (::access(p.c_str(), R_OK | W_OK) != 0 || ::access(session_.dir().c_str(), W_OK | X_OK) != 0)
        return session_.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");

    // Exclusive use: every station keeps a shared flock on the sidecar while
    // the file is open; exclusive use takes it exclusively, on a descriptor
    // of its own.
    std::string lck = p.string() + ".lck";
    // The lock file is made when it is missing and is never removed here. A station without the
    // right to write to it opens it read-only, which is enough for flock.
    m.lck_fd = ::open(lck.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m.lck_fd < 0) m.lck_fd = ::open(lck.c_str(), O_RDONLY | O_CLOEXEC);
    if (m.lck_fd < 0) return session_.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");
    // A station alone on the file that finds its journal left behind knows
    // the last station to use it did not close it (it died, or the machine
    // went down): the file is checked once before use, below.
    bool alone = ::flock(m.lck_fd, LOCK_EX | LOCK_NB) == 0;
    bool unclean = false;
    if (alone) {
        struct stat wst;
        unclean = ::stat((p.string() + "-wal").c_str(), &wst) == 0 && wst.st_size > 0;
    }
    // A station that was alone but wants shared use steps down to a shared lock. Changing a flock
    // is not one single step, so another station may get in between; the lock is then tried once
    // more below like that of any latecomer.
    if (mode == Access::Shared && alone && ::flock(m.lck_fd, LOCK_SH | LOCK_NB) != 0) alone = false;
    if (!alone && ::flock(m.lck_fd, (mode == Access::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        m.close_all();
        return session_.fail(ERR_SHARING_VIOLATION, "SHARING VIOLATION");
    }

    switch (read_header(p)) {
        case Header::OURS: break;
        case Header::FOREIGN: m.close_all(); return session_.fail(ERR_NOT_OURS, kNotOurs);
        case Header::UNREADABLE: m.close_all(); return session_.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");
    }

    // The station is told while a file left by a dead station is recovered
    // and checked (seconds on a big file), until this open is over.
    struct CheckNotice {
        // Ties the notice to the scope: the destructor tells the end of the check on each way out
        // of the function, failures included. ON is fixed at the start, so an end is reported only
        // when a beginning was.
        KeyedSession& s;
        const std::string disk;
        bool on;
        CheckNotice(KeyedSession& ss, const char* d, bool o) : s(ss), disk(d), on(o && s.on_check) {
            if (on) s.on_check(disk, true);
        }
        ~CheckNotice() {
            if (on && s.on_check) s.on_check(disk, false);
        }
    } notice(session_, layout_.disk, unclean);

    int rc = m.db.open(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) {
        fail_db("open");
        m.close_all();
        return false;
    }
    if (sqlite3_db_readonly(m.db.get(), "main") == 1) {
        m.close_all();
        return session_.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");
    }
    m.db.busy_deadline(kBusyMs);

    // Is it the file the layout declares? Nothing is written before this.
    bool keys_ok = true;
    {
        // read_header saw the main file only. Asking again through SQLite also takes in what still
        // stands in the journal.
        sql::Stmt q(m.db.get(), "SELECT (SELECT application_id FROM pragma_application_id),"
                                " (SELECT user_version FROM pragma_user_version)");
        if (!q.ok() || q.step() != SQLITE_ROW) {
            fail_db("open");
            q = sql::Stmt();
            m.close_all();
            return false;
        }
        int64_t app = q.int64(0), ver = q.int64(1);
        q = sql::Stmt();
        if (app != ORB_APPLICATION_ID) {
            m.close_all();
            return session_.fail(ERR_NOT_OURS, kNotOurs);
        }
        // The versions must be equal: an older file is refused just like a newer one, and nothing
        // is converted here.
        if (ver != layout_.version) {
            m.close_all();
            return session_.fail(ERR_LAYOUT_VERSION, "DATA FILE HAS LAYOUT VERSION " + std::to_string(ver) +
                                                         ", THIS PROGRAM USES " +
                                                         std::to_string(layout_.version));
        }
        sql::Stmt s(m.db.get(), "SELECT type, name, tbl_name, sql FROM sqlite_schema");
        if (!s.ok()) {
            fail_db("open");
            m.close_all();
            return false;
        }
        bool table = false, table_ok = false;
        std::vector<std::pair<std::string, std::string>> found;
        while ((rc = s.step()) == SQLITE_ROW) {
            std::string_view type = s.text(0), name = s.text(1), tbl = s.text(2), sqltext = s.text(3);
            if (type == "table" && name == layout_.name) {
                table = true;
                // The table's stored text is compared letter by letter with the text the layout
                // produces. A change to how that text is generated, even in its spacing alone,
                // would make existing files count as not matching.
                table_ok = sqltext == impl_->queries.create_table;
            } else if (type == "index" && tbl == layout_.name && name.rfind("sqlite_autoindex", 0) != 0) {
                // SQLite's automatic indexes belong to the table's own constraints and have no
                // text to compare, so they are left out here and in rebuild().
                found.emplace_back(std::string(name), std::string(sqltext));
            }
        }
        s = sql::Stmt();
        if (rc != SQLITE_DONE) {
            fail_db("open");
            m.close_all();
            return false;
        }
        if (!table || !table_ok) {
            m.close_all();
            return session_.fail(ERR_NOT_OURS, table ? "DATA FILE DOES NOT MATCH ITS LAYOUT" : kNotOurs);
        }
        // The same count and each wanted index present with the same text means the two sets are
        // equal. A difference does not fail the open by itself; it only sets keys_ok to false,
        // because the records are whole and the indexes can be made again.
        if (found.size() != impl_->queries.indexes.size()) keys_ok = false;
        for (const auto& want : impl_->queries.indexes) {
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
            m.close_all();
            return fail_damaged(session_, layout_, verdict);
        }
    }
    // Shared use stops here, while exclusive use goes on with keys_ok_ false: records can then be
    // read in record order, but reading by key and writing are refused until rebuild() has run.
    if (!keys_ok && mode == Access::Shared && !for_rebuild) {
        m.close_all();
        return session_.fail(ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT");
    }
    {
        // The journal mode is kept in the file itself, so it is switched only when it is not WAL
        // yet. The synchronous setting belongs to the connection and is set at each open.
        sql::Stmt jm(m.db.get(), "PRAGMA journal_mode");
        bool wal = jm.ok() && jm.step() == SQLITE_ROW && jm.text(0) == "wal";
        jm = sql::Stmt();
        if ((!wal && m.db.exec("PRAGMA journal_mode=WAL") != SQLITE_OK) ||
            m.db.exec("PRAGMA synchronous=NORMAL") != SQLITE_OK) {
            fail_db("open");
            m.close_all();
            return false;
        }
    }
    mode_ = mode;
    keys_ok_ = keys_ok;
    m.seq_key = RECORD_ORDER;
    m.pos = Impl::Pos::BOTH;
    m.drop_batch();
    session_.ok();
    return true;
}

// Lets a run of reads share one transaction, so that they see the file in one state and spare the
// cost of a transaction each. It ends with end_reads(), with the next write, or when the file is
// closed. Calling it again while it is open changes nothing.
bool KeyedFile::begin_reads() {
    if (!ensure_open()) return false;
    Impl& m = *impl_;
    if (m.reading) return true;
    if (!sqlite3_get_autocommit(m.db.get())) {   // inside a write: nothing to share
        session_.ok();
        return true;
    }
    if (!m.run(m.begin_read, "BEGIN")) return fail_db();
    m.reading = true;
    session_.ok();
    return true;
}

void KeyedFile::end_reads() { impl_->stop_reads(); }

bool KeyedFile::close() {
    // Needs the connection, so it comes before close_all(). After that the hold is released and a
    // hold() that was not used yet is forgotten.
    drop_own_reservations();
    if (held_recno_) release();
    impl_->close_all();
    hold_armed_ = false;
    session_.ok();
    return true;
}

// Opens the file in shared mode when it is not open yet, so a caller may read or write without an
// open() of its own. The full checks of open() run then, and their errors come out of the
// operation that was asked for.
bool KeyedFile::ensure_open() {
    if (is_open()) return true;
    return open(Access::Shared);
}

bool KeyedFile::create() {
    if (is_open()) return session_.fail(ERR_ALREADY_OPEN, "FILE ALREADY OPEN");
    const std::string& net = session_.network_fs();
    if (!net.empty())
        return session_.fail(ERR_NETWORK_FS, "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM (" + net +
                                                  "): KEEP THE DATA ON A LOCAL DISK; STATIONS ON OTHER "
                                                  "MACHINES NEED THE DATABASE SERVER");
    std::filesystem::path p = path();
    std::error_code ec;
    // symlink_status does not follow links, so a link that leads nowhere also counts as something
    // in the way.
    if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) {
        if (read_header(p) == Header::OURS) return session_.fail(ERR_FILE_EXISTS, "FILE ALREADY EXISTS");
        return session_.fail(ERR_NOT_OURS, kNotOurs);
    }
    // Built under a name of its own and then moved into place without
    // replacing anything, so that a half-made file never carries the real name.
    std::string tmp = p.string() + ".new" + std::to_string(getpid()) + "-" + std::to_string(random_suffix());
    {
        sql::Db db;
        int rc = db.open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        // The table and its indexes are made in one transaction. The switch to WAL stands after
        // the COMMIT because SQLite cannot change to it inside a transaction.
        std::string script = "PRAGMA application_id=" + std::to_string(ORB_APPLICATION_ID) +
                             "; PRAGMA user_version=" + std::to_string(layout_.version) + "; BEGIN; " +
                             impl_->queries.create_table + ";";
        for (const auto& ix : impl_->queries.indexes) script += ix.second + ";";
        script += "COMMIT; PRAGMA journal_mode=WAL;";
        if (rc == SQLITE_OK) rc = db.exec(script);
        if (rc != SQLITE_OK) {
            int prim = db.extended_errcode() & 0xFF;
            std::string msg = db.errmsg();
            // Asked before the connection is closed, since it reads the error from it. The room
            // needed adds one page for each index and two more: with 3 indexes that is 5 pages, or
            // 20480 bytes, on top of kRoomToOpen.
            std::string full =
                full_disk_text(session_, db, kRoomToOpen + (2 + impl_->queries.indexes.size()) * kPageSize);
            db.close();
            std::filesystem::remove(tmp, ec);
            if (!full.empty()) return session_.fail(ERR_DISK_FULL, full);
            if (prim == SQLITE_CANTOPEN || prim == SQLITE_READONLY || prim == SQLITE_PERM)
                return session_.fail(ERR_ACCESS_DENIED, "ACCESS DENIED");
            return session_.fail(ERR_DATABASE, "create: " + msg);
        }
        db.close();
    }
    // RENAME_NOREPLACE makes the check and the move one step: when two stations create the file at
    // once, one move succeeds and the other fails with EEXIST. The loser then accepts the winner's
    // file if it is one of ours.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, p.c_str(), RENAME_NOREPLACE) != 0) {
        // Kept at once, because removing the temporary file may change errno.
        int e = errno;
        std::filesystem::remove(tmp, ec);
        if (e == EEXIST) {
            // Another station created it at the same moment.
            if (read_header(p) == Header::OURS) {
                session_.ok();
                return true;
            }
            return session_.fail(ERR_NOT_OURS, kNotOurs);
        }
        return session_.fail(e == EACCES ? ERR_ACCESS_DENIED : ERR_DATABASE,
                             e == EACCES ? "ACCESS DENIED" : std::string("create: ") + std::strerror(e));
    }
    session_.ok();
    return true;
}

// Drops the indexes that are there, whatever their names, and makes the layout's own in one
// transaction, so a failure leaves the old ones in place. Expects the file to be open;
// with_exclusive() sees to that and to the exclusive lock.
bool KeyedFile::rebuild(bool vacuum) {
    Impl& m = *impl_;
    std::vector<std::string> drop;
    {
        sql::Stmt s(m.db.get(), "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1"
                                " AND name NOT LIKE 'sqlite_autoindex%'");
        if (!s.ok()) return fail_db("rebuild");
        s.bind(1, std::string_view(layout_.name));
        while (s.step() == SQLITE_ROW) drop.emplace_back(s.text(0));
    }
    m.drop_batch();
    // The prepared key queries were made for the old indexes, so they go before those are dropped
    // and are prepared again at their next use.
    for (auto& a : m.key_stmts)
        for (auto& s : a) s = sql::Stmt();
    m.stop_reads();
    if (m.db.exec("BEGIN IMMEDIATE") != SQLITE_OK) return fail_db("rebuild");
    for (const auto& d : drop) {
        if (m.db.exec("DROP INDEX " + sql::quote_id(d)) != SQLITE_OK) {
            fail_db("rebuild");
            m.abort();
            return false;
        }
    }
    for (const auto& ix : impl_->queries.indexes) {
        if (m.db.exec(ix.second) != SQLITE_OK) {
            fail_db("rebuild");
            m.abort();
            return false;
        }
    }
    if (m.db.exec("COMMIT") != SQLITE_OK) {
        fail_db("rebuild");
        m.abort();
        return false;
    }
    keys_ok_ = true;
    // VACUUM cannot run inside a transaction, so it follows the commit. If it fails, the call
    // fails, but the indexes are already rebuilt and stay so.
    if (vacuum && m.db.exec("VACUUM") != SQLITE_OK) return fail_db("pack");
    session_.ok();
    return true;
}

// Runs rebuild() under the exclusive lock. A file open in shared mode is closed, opened
// exclusively and opened in shared mode again, which fails with a sharing violation while another
// station has it open. The reopening puts the cursor back to record order, and the close releases
// a hold, so the caller has to set both again.
bool KeyedFile::with_exclusive(bool vacuum) {
    if (refuse_damaged()) return false;
    bool was_open = is_open();
    Access was = mode_;
    if (was_open && was == Access::Exclusive) return rebuild(vacuum);
    if (was_open) {
        // The station stays, and so do its reservations.
        const int64_t keep = impl_->resv_session;
        // close() would delete this station's reservations; with the session set to 0 it leaves
        // them alone, and the number is put back afterwards.
        impl_->resv_session = 0;
        close();
        impl_->resv_session = keep;
    }
    if (!open_impl(Access::Exclusive, true)) {
        // The code and text are saved because opening the file again in shared mode sets the
        // session's error anew and would hide why exclusive use failed.
        int code = session_.errorcode();
        std::string text = session_.error();
        if (was_open) open_impl(Access::Shared, false);
        return session_.fail(code, text);
    }
    bool ok = rebuild(vacuum);
    int code = session_.errorcode();
    std::string text = session_.error();
    impl_->close_all();
    bool reopened = !was_open || open_impl(Access::Shared, false);
    if (!ok) return session_.fail(code, text);   // the rebuild's error comes first
    if (!reopened) return false;
    session_.ok();
    return true;
}

bool KeyedFile::build_keys() { return with_exclusive(false); }
bool KeyedFile::pack() { return with_exclusive(true); }

// ---------------------------------------------------------------- cursor
namespace {
bool valid_key(const Layout& L, int key) {
    return key == KeyedFile::RECORD_ORDER || (key >= 0 && static_cast<size_t>(key) < L.keys.size());
}
}  // namespace

// Shared start of the calls that take a key. The order counts: the key number is checked before
// the file is touched, and keys_ok_ has a meaning only once the file is open. Record order passes
// even when the indexes need a rebuild. It returns from the calling method, so it can stand only
// in one that returns bool.
#define ORB_CHECK_KEY(key)                                                                         \
    do {                                                                                           \
        if (!valid_key(layout_, key)) return session_.fail(ERR_DATABASE, "NO SUCH KEY");           \
        if (!ensure_open()) return false;                                                          \
        if ((key) != RECORD_ORDER && !keys_ok_)                                                    \
            return session_.fail(ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT");                    \
    } while (0)

// Starts a pass over the whole file in the order of KEY. No record is read and the buffer stays as
// it is; the first next() gives the first record and the first previous() the last.
bool KeyedFile::set(int key) {
    ORB_CHECK_KEY(key);
    impl_->seq_key = key;
    impl_->pos = Impl::Pos::BOTH;
    impl_->drop_batch();
    session_.ok();
    return true;
}

// Starts at the key values now in the buffer. They are copied, so the caller may change the buffer
// afterwards. Going forward begins with the first record whose key is equal or greater, going back
// with the last that is equal or smaller.
bool KeyedFile::set_from(int key) {
    ORB_CHECK_KEY(key);
    Impl& m = *impl_;
    m.seq_key = key;
    m.pos = Impl::Pos::INCL;
    std::memcpy(m.pos_rec.data(), buf_, layout_.size);
    // The widest record numbers take in each record that shares the key value. With records 4, 7
    // and 9 on one value, next() begins at 4 and previous() at 9.
    m.pos_lo = std::numeric_limits<int64_t>::min();
    m.pos_hi = std::numeric_limits<int64_t>::max();
    // In record order there is no key value to compare, so the current record's number is the
    // position itself.
    if (key == RECORD_ORDER) m.pos_lo = m.pos_hi = cur_recno_;
    m.drop_batch();
    session_.ok();
    return true;
}

// Like set_from(), but the position is one exact record: among records with the same key value,
// reading starts at RECNO and not at the first of them. The buffer must hold that record's key
// values.
bool KeyedFile::set_at(int key, int64_t recno) {
    ORB_CHECK_KEY(key);
    Impl& m = *impl_;
    m.seq_key = key;
    m.pos = Impl::Pos::INCL;
    std::memcpy(m.pos_rec.data(), buf_, layout_.size);
    m.pos_lo = m.pos_hi = recno;
    m.drop_batch();
    session_.ok();
    return true;
}

bool KeyedFile::set_recno(int64_t recno) { return set_at(RECORD_ORDER, recno); }

namespace {
// Binds the position (key components of REC, then RK unless the key is
// unique) from parameter 1; returns the next parameter.
int bind_position(sql::Stmt& s, const Layout& L, int key, const void* rec, int64_t rk) {
    if (key == KeyedFile::RECORD_ORDER) {
        s.bind(1, rk);
        return 2;
    }
    // A unique key settles the position by itself, so no record number is bound. The other kinds,
    // UNIQUE_NONBLANK included, can have several records on one value and need the number to tell
    // them apart. This must agree with the parameters of the query texts.
    const KeyDef& k = L.keys[static_cast<size_t>(key)];
    int p = 1;
    for (int f : k.parts) bind_value(s, p++, L.fields[static_cast<size_t>(f)], rec);
    if (k.uniq != Uniq::UNIQUE) s.bind(p++, rk);
    return p;
}
}  // namespace

namespace {
// Makes sure a record to read in direction DIR is at batch_i: 1 yes, 0 no
// record there, -1 error (set). Rows read ahead are served only while the
// file's data version is unchanged, that is while no other connection has
// committed a change; our own writes drop the batch.
int fill_batch(KeyedFile::Impl& m, const Layout& L, int dir, KeyedSession& session) {
    using Pos = KeyedFile::Impl::Pos;
    if (m.batch_dir == dir && m.batch_i < m.batch_n) {
        // Costs a small query for each record served from the batch, but ensures that a record
        // changed by another station is read anew.
        int64_t v = m.version();
        if (v == m.batch_ver && v != -2) return 1;
    }
    m.batch_n = m.batch_i = 0;
    // A turn of direction starts with one row again. A batch dropped because the file changed
    // keeps its size, since the pass is still going the same way.
    if (m.batch_dir != dir) m.next_fill = 1;
    m.batch_dir = dir;
    Q q;
    bool bound = true;
    if (dir > 0) {
        // Once an end was reached, going on the same way finds nothing without asking the file,
        // even if records were added meanwhile. Turning round starts from that end.
        if (m.pos == Pos::END) return 0;
        q = (m.pos == Pos::BOTH || m.pos == Pos::BEGIN) ? Q_FIRST : (m.pos == Pos::INCL ? Q_GE : Q_GT);
    } else {
        if (m.pos == Pos::BEGIN) return 0;
        q = (m.pos == Pos::BOTH || m.pos == Pos::END) ? Q_LAST : (m.pos == Pos::INCL ? Q_LE : Q_LT);
    }
    bound = q != Q_FIRST && q != Q_LAST;
    sql::Stmt* s;
    if (m.seq_key == KeyedFile::RECORD_ORDER) {
        // The order of the texts must be that of the enum Q, since q picks both the text and the
        // prepared statement.
        const std::string* texts[] = {&m.queries.rec_first, &m.queries.rec_last, &m.queries.rec_gt, &m.queries.rec_ge, &m.queries.rec_lt, &m.queries.rec_le};
        s = m.prep(m.rec_stmts[static_cast<size_t>(q)], *texts[q]);
    } else {
        const KeySql& ks = m.queries.key_sql[static_cast<size_t>(m.seq_key)];
        const std::string* texts[] = {&ks.first, &ks.last, &ks.gt, &ks.ge, &ks.lt, &ks.le};
        s = m.prep(m.key_stmts[static_cast<size_t>(m.seq_key)][q], *texts[q]);
    }
    if (!s) {
        fail_sqlite(session, L, m.db, nullptr);
        return -1;
    }
    // Taken before the rows are read. If another station commits in between, the version kept is
    // the older one and the next look throws the batch away; taken afterwards, old rows could pass
    // for current ones.
    int64_t ver = m.version();
    sql::Use u(*s);
    int p = 1;
    if (bound) {
        // Only Q_LE needs the upper number. For Q_GT and Q_LT the position is one exact record,
        // where both numbers are the same.
        int64_t rk = (q == Q_LE) ? m.pos_hi : m.pos_lo;
        p = bind_position(*s, L, m.seq_key, m.pos_rec.data(), rk);
    }
    int want = m.next_fill;
    // The row limit is the last parameter: number 1 for the first and last queries, which bind no
    // position, and otherwise the one after the position.
    s->bind(p, static_cast<int64_t>(want));
    if (m.batch.size() < static_cast<size_t>(want) * m.slot_words) {
        m.batch.resize(static_cast<size_t>(want) * m.slot_words);
        m.batch_recno.resize(static_cast<size_t>(want));
    }
    int rc;
    int n = 0;
    while ((rc = s->step()) == SQLITE_ROW) {
        void* rec = m.slot(n);   // every field and the memo are loaded
        m.batch_recno[static_cast<size_t>(n)] = load_record(*s, L, rec);
        ++n;
    }
    if (rc != SQLITE_DONE) {
        fail_sqlite(session, L, m.db, nullptr);
        m.batch_n = 0;
        return -1;
    }
    m.batch_n = n;
    m.batch_ver = ver;
    m.next_fill = want * 4 > kBatchMax ? kBatchMax : want * 4;
    return n > 0 ? 1 : 0;
}
}  // namespace

// Moves one record in direction DIR and loads it into the buffer. Without a hold the record comes
// out of the batch. With one, the batch only names the candidate: the hold is taken first and the
// record is then read again, because it may have changed while the hold was waited for.
bool KeyedFile::step(int dir) {
    Impl& m = *impl_;
    bool want_hold = hold_armed_;
    double secs = hold_secs_;
    // A hold() counts for one read only, whether that read succeeds or not.
    hold_armed_ = false;
    for (;;) {
        int r = fill_batch(m, layout_, dir, session_);
        if (r < 0) return false;
        if (r == 0) {
            // The position is left at the end that was reached, so a step the other way returns
            // the outermost record. The buffer and the current record stay as they were.
            m.pos = dir > 0 ? Impl::Pos::END : Impl::Pos::BEGIN;
            m.drop_batch();
            return session_.fail(ERR_NOT_AVAILABLE, "RECORD NOT AVAILABLE");
        }
        void* cand = m.slot(m.batch_i);
        int64_t rn = m.batch_recno[static_cast<size_t>(m.batch_i)];
        if (want_hold) {
            if (!acquire_hold(rn, secs)) {
                m.drop_batch();
                return false;
            }
            // The record as it is now that it is ours.
            bool found = false;
            if (!fetch_by_recno(rn, buf_, found)) return false;
            m.drop_batch();
            if (!found) {
                release();
                // The record was deleted before the hold came. Its batch copy, still intact after
                // drop_batch(), becomes the position, and the loop goes on to the record after it
                // with the same wish for a hold.
                std::memcpy(m.pos_rec.data(), cand, layout_.size);
                m.pos = Impl::Pos::EXCL;
                m.pos_lo = m.pos_hi = rn;
                want_hold = true;
                continue;
            }
            // The position takes the values just read, which may differ from those of the batch,
            // so reading goes on from where the record stands now.
            std::memcpy(m.pos_rec.data(), buf_, layout_.size);
        } else {
            std::memcpy(buf_, cand, layout_.size);
            std::memcpy(m.pos_rec.data(), cand, layout_.size);
            ++m.batch_i;
        }
        m.pos = Impl::Pos::EXCL;
        m.pos_lo = m.pos_hi = rn;
        cur_recno_ = rn;
        session_.ok();
        return true;
    }
}

bool KeyedFile::next() {
    ORB_CHECK_KEY(impl_->seq_key);
    return step(+1);
}

bool KeyedFile::previous() {
    ORB_CHECK_KEY(impl_->seq_key);
    return step(-1);
}

// Looks ahead without moving: the row it reads stays in the batch for the following next(). It is
// also true on an error, so that a loop running until eof() ends; the session's error tells the
// two apart.
bool KeyedFile::eof() {
    if (!valid_key(layout_, impl_->seq_key) || !ensure_open()) return true;
    if (impl_->seq_key != RECORD_ORDER && !keys_ok_) {
        session_.fail(ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT");
        return true;
    }
    int r = fill_batch(*impl_, layout_, +1, session_);
    if (r >= 0) session_.ok();
    return r <= 0;
}

bool KeyedFile::bof() {
    if (!valid_key(layout_, impl_->seq_key) || !ensure_open()) return true;
    if (impl_->seq_key != RECORD_ORDER && !keys_ok_) {
        session_.fail(ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT");
        return true;
    }
    // The batch serves one direction only, so asking bof() between calls of next() throws away the
    // rows read ahead and starts again with small fills.
    int r = fill_batch(*impl_, layout_, -1, session_);
    if (r >= 0) session_.ok();
    return r <= 0;
}

// Moves the cursor over COUNT records, backwards when it is negative, without loading them into
// the buffer or changing the current record. A next() after skip(3) returns the fourth record.
// Running off an end is an error and leaves the cursor at that end.
bool KeyedFile::skip(int count) {
    ORB_CHECK_KEY(impl_->seq_key);
    Impl& m = *impl_;
    int dir = count < 0 ? -1 : +1;
    for (int i = 0; i < (count < 0 ? -count : count); ++i) {
        int r = fill_batch(m, layout_, dir, session_);
        if (r < 0) return false;
        if (r == 0) {
            m.pos = dir > 0 ? Impl::Pos::END : Impl::Pos::BEGIN;
            m.drop_batch();
            return session_.fail(ERR_NOT_AVAILABLE, "RECORD NOT AVAILABLE");
        }
        std::memcpy(m.pos_rec.data(), m.slot(m.batch_i), layout_.size);
        m.pos = Impl::Pos::EXCL;
        m.pos_lo = m.pos_hi = m.batch_recno[static_cast<size_t>(m.batch_i)];
        ++m.batch_i;
    }
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- reads
bool KeyedFile::fetch_by_recno(int64_t recno, void* into, bool& found) {
    // FOUND tells whether the record exists, while the result tells only whether the query worked.
    // INTO is left untouched when there is no such record.
    Impl& m = *impl_;
    sql::Stmt* s = m.prep(m.by_recno, impl_->queries.by_recno);
    if (!s) return fail_db();
    sql::Use u(*s);
    s->bind(1, recno);
    int rc = s->step();
    found = rc == SQLITE_ROW;
    if (found) {
        load_record(*s, layout_, into);
        return true;
    }
    return rc == SQLITE_DONE || fail_db();
}

// Looks up the record whose key equals the values in the buffer. Without a hold it is loaded
// straight from this query; with one, only its number is taken and get_recno() takes the hold and
// then reads. The cursor of next() and previous() does not move.
bool KeyedFile::get(int key) {
    if (key == RECORD_ORDER) return get_recno(cur_recno_);
    ORB_CHECK_KEY(key);
    Impl& m = *impl_;
    const KeySql& ks = impl_->queries.key_sql[static_cast<size_t>(key)];
    sql::Stmt* s = m.prep(m.key_stmts[static_cast<size_t>(key)][Q_EQ], ks.eq);
    if (!s) return fail_db();
    int64_t rn = 0;
    {
        sql::Use u(*s);
        int p = 1;
        for (int f : layout_.keys[static_cast<size_t>(key)].parts) bind_value(*s, p++, layout_.fields[f], buf_);
        int rc = s->step();
        if (rc == SQLITE_DONE) {
            hold_armed_ = false;
            return session_.fail(ERR_RECORD_NOT_FOUND, "RECORD NOT FOUND");
        }
        if (rc != SQLITE_ROW) return fail_db();
        if (!hold_armed_) {
            // Cleared first, so that nothing of the previous record stays in parts of the buffer
            // that loading does not write.
            layout_.clear(buf_, 0);
            cur_recno_ = load_record(*s, layout_, buf_);
            session_.ok();
            return true;
        }
        rn = s->int64(0);
    }
    return get_recno(rn);
}

bool KeyedFile::get_recno(int64_t recno) {
    if (!ensure_open()) return false;
    bool want_hold = hold_armed_;
    hold_armed_ = false;
    bool found = false;
    // A held record is read after the hold is taken, so that what is read is
    // what no other station can change until it is released.
    if (want_hold && !acquire_hold(recno, hold_secs_)) return false;
    // Read into memory of its own, so the caller's buffer keeps its contents when the record does
    // not exist or the read fails.
    std::vector<uint64_t> tmp(impl_->slot_words);
    if (!fetch_by_recno(recno, tmp.data(), found)) return false;
    if (!found) {
        if (want_hold) release();
        return session_.fail(ERR_RECORD_NOT_FOUND, "RECORD NOT FOUND");
    }
    std::memcpy(buf_, tmp.data(), layout_.size);
    cur_recno_ = recno;
    session_.ok();
    return true;
}

bool KeyedFile::duplicate(int key) { return duplicate(key, cur_recno_); }

// Tells whether a record other than EXCEPT already has the key values in the buffer. False can
// also mean an error, which the session then shows. It is a look ahead for the user's sake; the
// unique index still decides when the record is saved.
bool KeyedFile::duplicate(int key, int64_t except) {
    if (key == RECORD_ORDER || !valid_key(layout_, key)) {
        session_.fail(ERR_DATABASE, "NO SUCH KEY");
        return false;
    }
    if (!ensure_open()) return false;
    const KeyDef& k = layout_.keys[static_cast<size_t>(key)];
    // Under this kind of key, records with a blank first part do not count as duplicates of each
    // other, so the file need not be asked.
    if (k.uniq == Uniq::UNIQUE_NONBLANK &&
        layout_.fields[k.parts[0]].get_text(static_cast<const char*>(buf_) + layout_.fields[k.parts[0]].offset)
            .empty()) {
        session_.ok();
        return false;
    }
    Impl& m = *impl_;
    sql::Stmt* s = m.prep(m.key_stmts[static_cast<size_t>(key)][Q_DUP], impl_->queries.key_sql[static_cast<size_t>(key)].dup);
    if (!s) {
        fail_db();
        return false;
    }
    sql::Use u(*s);
    int p = 1;
    for (int f : k.parts) bind_value(*s, p++, layout_.fields[f], buf_);
    s->bind(p, except);
    int rc = s->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fail_db();
        return false;
    }
    session_.ok();
    return rc == SQLITE_ROW;
}

// The count of records in the file, or -1 on an error, so that an empty file and a failure stay
// apart.
int64_t KeyedFile::records() {
    if (!ensure_open()) return -1;
    Impl& m = *impl_;
    sql::Stmt* s = m.prep(m.count, impl_->queries.count);
    if (!s) {
        fail_db();
        return -1;
    }
    sql::Use u(*s);
    if (s->step() != SQLITE_ROW) {
        fail_db();
        return -1;
    }
    session_.ok();
    return s->int64(0);
}

// ---------------------------------------------------------------- holds
void KeyedFile::hold(double seconds) {
    hold_armed_ = true;
    hold_secs_ = seconds;
    session_.ok();
}

bool KeyedFile::acquire_hold(int64_t recno, double seconds) {
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    // This object keeps one hold at a time, so a hold on another record is given up before the new
    // one is asked for, even if the new one is then refused.
    if (held_recno_ && held_recno_ != recno) release();
    Clock& clock = session_.clock();
    int64_t start = now_ms_of(clock);
    // Rounded to whole milliseconds. With 0.12 seconds the limit is 120: tries come at about 0,
    // 50, 100 and 120 ms, the last pause being cut to 20, and then ERR_HELD is reported.
    int64_t limit_ms = seconds < 0 ? -1 : static_cast<int64_t>(seconds * 1000.0 + 0.5);
    for (;;) {
        int64_t token = 0;
        int64_t now = now_ms_of(clock);
        switch (h->take(layout_.disk, recno, now, session_.hold_limit(), token)) {
            case HoldRegistry::Take::TAKEN:
                held_recno_ = recno;
                held_token_ = token;
                return true;
            case HoldRegistry::Take::ERROR: return session_.fail(ERR_DATABASE, h->last_error());
            case HoldRegistry::Take::BUSY: break;
        }
        int64_t waited = now - start;
        if (limit_ms >= 0 && waited >= limit_ms) return session_.fail(ERR_HELD, "RECORD IS ALREADY HELD");
        int64_t nap = kHoldRetryMs;
        if (limit_ms >= 0 && limit_ms - waited < nap) nap = limit_ms - waited;
        clock.sleep_ms(nap > 0 ? nap : 1);
    }
}

bool KeyedFile::release() {
    if (held_recno_) {
        HoldRegistry* h = session_.holds();
        int64_t r = held_recno_;
        // Forgotten before the registry is asked, so a failed release is not tried again by
        // close() or the destructor.
        held_recno_ = 0;
        if (h && !h->release(layout_.disk, r, held_token_)) return session_.fail(ERR_DATABASE, h->last_error());
    }
    hold_armed_ = false;
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- writes
enum { W_ADD, W_PUT, W_DEL, W_RESERVE };

namespace {
constexpr const char* kResvTable = "orb_reserved";
constexpr const char* kResvCreate =
    "CREATE TABLE IF NOT EXISTS orb_reserved(recno INTEGER PRIMARY KEY, slot INTEGER NOT NULL,"
    " session INTEGER NOT NULL)";
constexpr const char* kPassCreate =
    "CREATE TABLE IF NOT EXISTS orb_pass(name TEXT PRIMARY KEY, started INTEGER NOT NULL,"
    " done INTEGER NOT NULL, total INTEGER NOT NULL) WITHOUT ROWID";

bool table_exists(sqlite3* db, const char* name) {
    sql::Stmt q(db, "SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?1");
    if (!q.ok()) return false;
    q.bind(1, std::string_view(name));
    return q.step() == SQLITE_ROW;
}

// Inside a write transaction: drops the reservation mark of RECNO, if the
// file has reservations at all. False on a database error.
bool drop_mark(KeyedFile::Impl& m, int64_t recno) {
    // While the table is not known, the schema is asked each time, because another station may
    // have made it since. Once it is known to exist, the answer is kept until the file is closed.
    if (!m.has_resv && !(m.has_resv = table_exists(m.db.get(), kResvTable))) return true;
    sql::Stmt* d = m.prep(m.resv_drop, "DELETE FROM orb_reserved WHERE recno=?");
    if (!d) return false;
    sql::Use u(*d);
    d->bind(1, recno);
    return d->step() == SQLITE_DONE;
}
}  // namespace

bool KeyedFile::add() { return write(W_ADD); }
bool KeyedFile::put() { return write(W_PUT); }
bool KeyedFile::del() { return write(W_DEL); }

// Carries out the four kinds of change. Adding gives the record a new number and needs no hold, as
// no other station can know that number yet. Changing and deleting work on the current record and
// first make sure that no other station holds it. In each case the rows read ahead are dropped
// afterwards, because the data version does not show our own changes.
bool KeyedFile::write(int kind) {
    if (refuse_damaged()) return false;
    if (!ensure_open()) return false;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT");
    Impl& m = *impl_;
    if (kind == W_ADD || kind == W_RESERVE) {
        HoldRegistry* owner = nullptr;
        if (kind == W_RESERVE) {
            // Reserving first clears away what dead stations left, so that placeholders do not
            // pile up. The registry is opened before the transaction starts, since the mark needs
            // its slot and session.
            if (sweep_reservations() < 0) return false;
            if (!(owner = session_.holds())) return false;
        }
        if (!m.begin_write()) return fail_db();
        sql::Stmt* nr = m.prep(m.next_recno, impl_->queries.next_recno);
        sql::Stmt* ins = m.prep(m.insert, impl_->queries.insert);
        if (!nr || !ins) {
            fail_db();
            m.abort();
            return false;
        }
        int64_t r = 0;
        {
            sql::Use u(*nr);
            if (nr->step() != SQLITE_ROW) {
                fail_db();
                m.abort();
                return false;
            }
            // Read inside the write transaction: two stations adding at the same time are put in
            // order by the write lock and get different numbers.
            r = nr->int64(0);
        }
        int rc;
        {
            sql::Use u(*ins);
            // The insert text takes the record number in its first two parameters, and the fields
            // follow from the third.
            ins->bind(1, r);
            ins->bind(2, r);
            bind_record(*ins, 3, layout_, buf_);
            rc = ins->step();
        }
        if (rc != SQLITE_DONE) {
            fail_db();
            m.abort();
            return false;
        }
        if (owner) {
            // The mark goes in with the record: no crash can leave an
            // unmarked placeholder.
            sql::Stmt* mk = nullptr;
            if (m.has_resv || m.db.exec(kResvCreate) == SQLITE_OK) {
                m.has_resv = true;
                mk = m.prep(m.resv_mark, "INSERT INTO orb_reserved(recno, slot, session) VALUES(?,?,?)");
            }
            int mrc = SQLITE_ERROR;
            if (mk) {
                sql::Use u(*mk);
                mk->bind(1, r);
                mk->bind(2, static_cast<int64_t>(owner->slot()));
                mk->bind(3, owner->session_id());
                mrc = mk->step();
            }
            if (mrc != SQLITE_DONE) {
                fail_db();
                m.abort();
                return false;
            }
        }
        if (!m.run(m.commit, "COMMIT")) {
            fail_db();
            m.abort();
            return false;
        }
        // Set only after the commit, so that closing the file looks for reservations only when one
        // was really stored.
        if (owner) m.resv_session = owner->session_id();
        m.drop_batch();
        cur_recno_ = r;
        session_.ok();
        return true;
    }

    int64_t r = cur_recno_;
    // There is no current record before the first successful read or add, nor after a delete.
    if (r <= 0) return session_.fail(ERR_NOT_AVAILABLE, "RECORD NOT AVAILABLE");
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    Clock& clock = session_.clock();
    int64_t start = now_ms_of(clock);
    // Whether this object holds the record itself. If so, its token goes along to the registry, so
    // that its own hold does not stand in its way.
    bool mine = held_recno_ == r;
    for (;;) {
        // Lock order: the data file first, then the holds. A station taking
        // a hold never has the data file locked, so this cannot deadlock, and
        // no hold can be taken or broken between our check and our commit.
        if (!m.begin_write()) return fail_db();
        if (!h->begin()) {
            m.abort();
            return session_.fail(ERR_DATABASE, h->last_error());
        }
        HoldRegistry::State st =
            h->state(layout_.disk, r, mine ? held_token_ : 0, now_ms_of(clock), session_.hold_limit());
        // The hold this object counted on is no longer its own. Another station may have changed
        // the record since it was read, so the buffer must not be written over it.
        if (st == HoldRegistry::State::LOST) {
            h->rollback();
            m.abort();
            held_recno_ = 0;
            return session_.fail(ERR_HELD, "RECORD IS ALREADY HELD");
        }
        if (st == HoldRegistry::State::FOREIGN) {
            // Both transactions are given up before the pause; otherwise the holder could not save
            // or release the record we are waiting for. The record is tried at least once, and the
            // time is counted from the first try.
            h->rollback();
            m.abort();
            int64_t waited = now_ms_of(clock) - start;
            if (waited >= session_.write_wait_ms()) return session_.fail(ERR_HELD, "RECORD IS ALREADY HELD");
            clock.sleep_ms(kHoldRetryMs);
            continue;
        }
        sql::Stmt* s = kind == W_PUT ? m.prep(m.update, impl_->queries.update) : m.prep(m.remove, impl_->queries.remove);
        int rc = SQLITE_ERROR;
        if (s) {
            sql::Use u(*s);
            if (kind == W_PUT) {
                int p = bind_record(*s, 1, layout_, buf_);
                s->bind(p, r);
            } else {
                s->bind(1, r);
            }
            rc = s->step();
        }
        if (rc != SQLITE_DONE) {
            fail_db();
            h->rollback();
            m.abort();
            return false;
        }
        // The statement worked but met no record: another station has deleted it. That is an error
        // for the caller, not a silent success.
        if (m.db.changes() == 0) {
            h->rollback();
            m.abort();
            return session_.fail(ERR_RECORD_NOT_FOUND, "RECORD NOT FOUND");
        }
        // Saved or deleted, a reserved record is a reservation no more.
        if (!drop_mark(m, r)) {
            fail_db();
            h->rollback();
            m.abort();
            return false;
        }
        if (!m.run(m.commit, "COMMIT")) {
            fail_db();
            h->rollback();
            m.abort();
            return false;
        }
        if (mine) {
            // The release comes after the data is committed and inside the registry's open
            // transaction, so no other station can get the hold and read the record as it was
            // before the save.
            h->release(layout_.disk, r, held_token_);
            held_recno_ = 0;
        }
        if (!h->commit()) {
            // The record is written; only dropping our hold failed. Try once more on its own.
            h->rollback();
            if (mine) h->release(layout_.disk, r, held_token_);
        }
        break;
    }
    m.drop_batch();
    // With no current record left, a second put() or del() is refused at the check above instead
    // of meeting a number that is gone.
    if (kind == W_DEL) cur_recno_ = 0;
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- reservations
// A reservation is a record with a row in the file's side table
// orb_reserved: its record number and the station (holds slot and session)
// that made it. Old files get the table when they are first opened.

bool KeyedFile::add_reserved() { return write(W_RESERVE); }

// Makes the reservation table in files that lack it. A read transaction of begin_reads() has to
// end first, because SQLite does not allow a second BEGIN inside an open transaction.
bool KeyedFile::ready_side_tables() {
    Impl& m = *impl_;
    if (m.has_resv) return true;
    if (table_exists(m.db.get(), kResvTable)) return m.has_resv = true;
    m.stop_reads();
    if (m.db.exec(std::string("BEGIN IMMEDIATE; ") + kResvCreate + "; COMMIT;") != SQLITE_OK) {
        fail_db("reservations");
        m.abort();
        return false;
    }
    return m.has_resv = true;
}

// False means either that the record is not reserved or that the question failed; the session's
// error tells which.
bool KeyedFile::reserved(int64_t recno) {
    if (!ensure_open()) return false;
    Impl& m = *impl_;
    session_.ok();
    if (!m.has_resv && !(m.has_resv = table_exists(m.db.get(), kResvTable))) return false;
    sql::Stmt* q = m.prep(m.resv_one, "SELECT 1 FROM orb_reserved WHERE recno=?");
    if (!q) return fail_db();
    sql::Use u(*q);
    q->bind(1, recno);
    int rc = q->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db();
    return rc == SQLITE_ROW;
}

// Deletes the placeholders of stations that are no longer alive and returns how many went, or -1
// on an error. It looks without a lock first, so the usual case, where there is nothing to clear,
// does not keep other stations from writing.
int64_t KeyedFile::sweep_reservations() {
    if (!ensure_open()) return -1;
    Impl& m = *impl_;
    session_.ok();
    if (!m.has_resv && !(m.has_resv = table_exists(m.db.get(), kResvTable))) return 0;
    struct Mark {
        int64_t recno, slot, session;
    };
    auto read_marks = [&](std::vector<Mark>& out) {
        out.clear();
        sql::Stmt* q = m.prep(m.resv_list, "SELECT recno, slot, session FROM orb_reserved");
        if (!q) return false;
        sql::Use u(*q);
        int rc;
        while ((rc = q->step()) == SQLITE_ROW) out.push_back({q->int64(0), q->int64(1), q->int64(2)});
        return rc == SQLITE_DONE;
    };
    std::vector<Mark> marks;
    if (!read_marks(marks)) {
        fail_db();
        return -1;
    }
    if (marks.empty()) return 0;   // the usual case: one look at an empty table
    HoldRegistry* h = session_.holds();
    if (!h) return -1;
    bool any_gone = false;
    for (const Mark& k : marks) any_gone = any_gone || !h->alive(static_cast<int>(k.slot), k.session);
    if (!any_gone) return 0;
    if (refuse_damaged()) return -1;

    // Again inside one write transaction: what was seen above may have been
    // saved, deleted or swept by another station meanwhile.
    if (!m.begin_write()) {
        fail_db();
        return -1;
    }
    if (!h->begin()) {
        m.abort();
        session_.fail(ERR_DATABASE, h->last_error());
        return -1;
    }
    // Shared way out of a failure under both locks. The error is read before the rollbacks, and
    // neither a record nor its mark is removed on its own.
    auto undo = [&] {
        fail_db();
        h->rollback();
        m.abort();
        return int64_t{-1};
    };
    if (!read_marks(marks)) return undo();
    sql::Stmt* rm = m.prep(m.remove, impl_->queries.remove);
    if (!rm) return undo();
    const int64_t now = now_ms_of(session_.clock());
    int64_t gone = 0;
    for (const Mark& k : marks) {
        // Marks of living stations stay, those of this station among them. The slot alone would
        // not do, since the session is what tells one user of a slot from the next.
        if (h->alive(static_cast<int>(k.slot), k.session)) continue;
        // A live station that holds it (it opened the blank record) keeps it.
        if (h->state(layout_.disk, k.recno, 0, now, session_.hold_limit()) == HoldRegistry::State::FOREIGN)
            continue;
        {
            sql::Use u(*rm);
            rm->bind(1, k.recno);
            if (rm->step() != SQLITE_DONE) return undo();
        }
        // The mark goes in the same transaction as its record, so a mark is not left pointing at a
        // number that could later belong to another record.
        if (!drop_mark(m, k.recno)) return undo();
        ++gone;
    }
    if (!m.run(m.commit, "COMMIT")) return undo();
    h->commit();
    m.drop_batch();
    session_.ok();
    return gone;
}

// This station's reservations in the file go with it: whatever it leaves
// open when it closes the file (or ends) was never saved.
void KeyedFile::drop_own_reservations() {
    Impl& m = *impl_;
    if (!m.resv_session || !m.db.is_open()) return;
    const int64_t session = m.resv_session;
    // Cleared before the work starts, so that the destructor after a close() does not try again.
    // If the deletion fails, the marks stay in the file and a later sweep removes the records once
    // this station is no longer alive.
    m.resv_session = 0;
    m.stop_reads();
    if (!m.run(m.begin, "BEGIN IMMEDIATE")) return;
    sql::Stmt recs(m.db.get(), "DELETE FROM " + impl_->queries.table +
                                   " WHERE recno IN (SELECT recno FROM orb_reserved WHERE session=?1)");
    sql::Stmt marks(m.db.get(), "DELETE FROM orb_reserved WHERE session=?1");
    bool ok = recs.ok() && marks.ok();
    if (ok) {
        recs.bind(1, session);
        marks.bind(1, session);
        ok = recs.step() == SQLITE_DONE && marks.step() == SQLITE_DONE;
    }
    recs = sql::Stmt();
    marks = sql::Stmt();
    if (!ok || !m.run(m.commit, "COMMIT")) m.abort();
    m.drop_batch();
}

// ---------------------------------------------------------------- mass update
bool KeyedFile::rewrite_each(const std::vector<int>& fields, const std::function<void(void*)>& edit,
                              PassCount* count, int batch, std::string_view name,
                              const std::function<void(const PassCount&)>& after_batch) {
    // Rewrites the file in record-number order, one batch to a transaction, so other stations can
    // work between batches. A failure undoes the current batch only; those before it stay written.
    // EDIT is called on the caller's buffer, which is overwritten for each record, and changes to
    // fields not listed in FIELDS are not stored.
    PassCount local;
    PassCount& c = count ? *count : local;
    c = PassCount{};
    if (refuse_damaged()) return false;
    if (!ensure_open()) return false;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT");
    if (batch < 1) batch = 1;
    if (fields.empty()) return session_.fail(ERR_DATABASE, "rewrite_each: no fields");
    // Only the fields the pass changes are written: an index none of whose
    // columns is among them is left alone, which is most of the work saved.
    std::string text = "UPDATE " + impl_->queries.table + " SET ";
    for (size_t i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        if (f < 0 || static_cast<size_t>(f) >= layout_.fields.size())
            return session_.fail(ERR_DATABASE, "rewrite_each: no such field");
        text += (i ? ", " : "") + sql::quote_id(layout_.fields[static_cast<size_t>(f)].name) + "=?";
    }
    text += " WHERE recno=?";
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    Impl& m = *impl_;
    m.drop_batch();
    const size_t words = m.slot_words;
    std::vector<uint64_t> recs(words * static_cast<size_t>(batch));
    std::vector<int64_t> recnos(static_cast<size_t>(batch));
    Clock& clock = session_.clock();
    // The highest record number dealt with so far. Each batch starts above it, so a record is not
    // edited twice even if others are added or deleted between batches.
    int64_t after = 0;
    const int64_t started = now_ms_of(clock);
    int64_t total = 0;
    // A named pass keeps its progress row up to date inside each batch's own
    // transaction, and removes it with the last one.
    auto progress = [&](bool last, int64_t done) {
        if (name.empty()) return true;
        if (m.db.exec(kPassCreate) != SQLITE_OK) return false;
        // The total is counted once, with the first batch, and stays the same for the rest of the
        // pass.
        if (after == 0) {
            sql::Stmt* n = m.prep(m.count, impl_->queries.count);
            if (!n) return false;
            sql::Use u(*n);
            if (n->step() != SQLITE_ROW) return false;
            total = n->int64(0);
        }
        // The row exists only between the first batch and the last. One found later means that the
        // pass is still running or was broken off, which is what unfinished_pass() reports.
        sql::Stmt q(m.db.get(), last ? "DELETE FROM orb_pass WHERE name=?1"
                                     : "INSERT OR REPLACE INTO orb_pass(name, started, done, total) VALUES(?1,?2,?3,?4)");
        if (!q.ok()) return false;
        q.bind(1, name);
        if (!last) {
            q.bind(2, started);
            q.bind(3, done);
            q.bind(4, total);
        }
        return q.step() == SQLITE_DONE;
    };
    for (;;) {
        // Lock order as in write(): the data file first, then the holds.
        if (!m.begin_write()) return fail_db();
        int n = 0;
        {
            sql::Stmt* s = m.prep(m.pass_read, impl_->queries.rec_gt);
            if (!s) {
                fail_db();
                m.abort();
                return false;
            }
            sql::Use u(*s);
            s->bind(1, after);
            s->bind(2, static_cast<int64_t>(batch));
            int rc;
            while ((rc = s->step()) == SQLITE_ROW) {
                recnos[static_cast<size_t>(n)] = load_record(*s, layout_, recs.data() + static_cast<size_t>(n) * words);
                ++n;
            }
            if (rc != SQLITE_DONE) {
                fail_db();
                m.abort();
                return false;
            }
        }
        // An empty batch comes up when the file has no records, or when other stations deleted the
        // remaining ones after the batch before. A named pass still has to commit the removal of
        // its progress row.
        if (n == 0) {
            if (name.empty()) {
                m.abort();
                break;
            }
            if (!progress(true, c.rewritten) || !m.run(m.commit, "COMMIT")) {
                fail_db();
                m.abort();
                return false;
            }
            break;
        }
        if (!h->begin()) {
            m.abort();
            return session_.fail(ERR_DATABASE, h->last_error());
        }
        sql::Stmt upd(m.db.get(), text);
        sql::Stmt* up = upd.ok() ? &upd : nullptr;
        if (!up) {
            fail_db();
            h->rollback();
            m.abort();
            return false;
        }
        const int64_t now = now_ms_of(clock);
        int64_t written = 0, held = 0;
        for (int i = 0; i < n; ++i) {
            const int64_t r = recnos[static_cast<size_t>(i)];
            void* rec = recs.data() + static_cast<size_t>(i) * words;
            // A record this object holds itself is not passed over: its token shows the registry
            // that the hold is ours.
            const int64_t token = held_recno_ == r ? held_token_ : 0;
            if (h->state(layout_.disk, r, token, now, session_.hold_limit()) == HoldRegistry::State::FOREIGN) {
                // Records held elsewhere are passed over and counted, not waited for, since
                // waiting here would keep the whole file locked. The caller learns from the count
                // that the pass left some records unchanged.
                ++held;
                continue;
            }
            std::memcpy(buf_, rec, layout_.size);
            edit(buf_);
            int rc;
            {
                sql::Use u(*up);
                int p = 1;
                for (int f : fields) bind_value(*up, p++, layout_.fields[static_cast<size_t>(f)], buf_);
                up->bind(p, r);
                rc = up->step();
            }
            if (rc != SQLITE_DONE) {
                fail_db();
                h->rollback();
                m.abort();
                return false;
            }
            ++written;
        }
        // The last batch: no record follows it (a full one may be the last too).
        bool last = n < batch;
        if (!last) {
            sql::Stmt more(m.db.get(), "SELECT 1 FROM " + impl_->queries.table + " WHERE recno > ?1 LIMIT 1");
            int mrc = SQLITE_ERROR;
            if (more.ok()) {
                more.bind(1, recnos[static_cast<size_t>(n - 1)]);
                mrc = more.step();
            }
            if (mrc != SQLITE_ROW && mrc != SQLITE_DONE) {
                fail_db();
                h->rollback();
                m.abort();
                return false;
            }
            last = mrc == SQLITE_DONE;
        }
        if (!progress(last, c.rewritten + written)) {
            fail_db();
            h->rollback();
            m.abort();
            return false;
        }
        if (!m.run(m.commit, "COMMIT")) {
            fail_db();
            h->rollback();
            m.abort();
            return false;
        }
        h->commit();
        // Counted only after the commit, so the figures that AFTER_BATCH and the caller see never
        // include records that were rolled back.
        c.rewritten += written;
        c.held += held;
        after = recnos[static_cast<size_t>(n - 1)];
        cur_recno_ = after;
        if (after_batch) after_batch(c);
        if (last) break;
    }
    m.drop_batch();
    // The pass has used the buffer and the current record number for itself, so the cursor goes
    // back to its start and the caller has to read a record before saving one.
    m.pos = Impl::Pos::BOTH;
    session_.ok();
    return true;
}

// No value means that no such pass is open or that the question failed; only the second leaves an
// error in the session. "done" counts the records rewritten, without those passed over, so it can
// stay below "total".
std::optional<KeyedFile::PassProgress> KeyedFile::unfinished_pass(std::string_view name) {
    if (!ensure_open()) return std::nullopt;
    Impl& m = *impl_;
    session_.ok();
    if (!table_exists(m.db.get(), "orb_pass")) return std::nullopt;
    sql::Stmt q(m.db.get(), "SELECT started, done, total FROM orb_pass WHERE name=?1");
    if (!q.ok()) {
        fail_db();
        return std::nullopt;
    }
    q.bind(1, name);
    int rc = q.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        fail_db();
        return std::nullopt;
    }
    return PassProgress{q.int64(0), q.int64(1), q.int64(2)};
}

// ---------------------------------------------------------------- bulk load
struct BulkLoad::Impl {
    // Kept as a pointer to the caller's layout, which therefore has to live as long as the load.
    const Layout* L;
    std::filesystem::path final_path;
    std::string tmp;
    sql::Db db;
    sql::Stmt ins;
    int64_t next = 1;
    bool done = false;
};

// Builds a new file under a temporary name and throws on any failure; an existing data file is
// never touched. The load runs in one open transaction, which starts at the end of the script and
// lasts until finish().
BulkLoad::BulkLoad(const std::filesystem::path& dir, const Layout& layout) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.L = &layout;
    m.final_path = dir / layout.disk;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(m.final_path, ec)))
        throw std::runtime_error(m.final_path.string() + " already exists");
    m.tmp = m.final_path.string() + ".load" + std::to_string(getpid());
    // Takes away what an earlier process with the same number may have left under this name.
    std::filesystem::remove(m.tmp, ec);
    if (m.db.open(m.tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) != SQLITE_OK)
        throw std::runtime_error(m.tmp + ": " + m.db.errmsg());
    // With neither a journal nor syncing, a crash would ruin the file. That is acceptable here
    // because it bears a temporary name until finish() and is thrown away if the load does not get
    // that far. The negative cache size is in KB, so it stands for 256 MB.
    std::string script = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;"
                         " PRAGMA temp_store=MEMORY; PRAGMA threads=4; PRAGMA application_id=" +
                         std::to_string(ORB_APPLICATION_ID) + "; PRAGMA user_version=" +
                         std::to_string(layout.version) + "; " + sqlite_layout(layout).create_table + "; BEGIN;";
    if (m.db.exec(script) != SQLITE_OK) throw std::runtime_error(m.tmp + ": " + m.db.errmsg());
    m.ins = sql::Stmt(m.db.get(), sqlite_layout(layout).insert);
    if (!m.ins.ok()) throw std::runtime_error(m.db.errmsg());
}

BulkLoad::~BulkLoad() {
    // A load that was not finished leaves nothing behind. The statement goes before the connection
    // and the connection before the file.
    if (!impl_->done) {
        impl_->ins = sql::Stmt();
        impl_->db.close();
        std::error_code ec;
        std::filesystem::remove(impl_->tmp, ec);
    }
}

// Gives out the numbers 1, 2, 3 and so on in the order of the calls and returns the one used. An
// error is thrown; the load should then be given up, not finished.
int64_t BulkLoad::add(const void* rec) {
    Impl& m = *impl_;
    int64_t r = m.next++;
    m.ins.bind(1, r);
    m.ins.bind(2, r);
    bind_record(m.ins, 3, *m.L, rec);
    int rc = m.ins.step();
    m.ins.reset();
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(m.L->disk) + ": " + m.db.errmsg());
    return r;
}

void BulkLoad::finish() {
    Impl& m = *impl_;
    m.ins = sql::Stmt();
    // The records are committed first and the indexes made afterwards: building each one in a
    // single sorted run is much faster than keeping it in order for every record added. A
    // duplicate in a unique key therefore shows up here and not in add().
    std::string script = "COMMIT; BEGIN;";
    for (const auto& ix : sqlite_layout(*m.L).indexes) script += ix.second + ";";
    script += "COMMIT; PRAGMA journal_mode=WAL;";
    if (m.db.exec(script) != SQLITE_OK) throw std::runtime_error(std::string(m.L->disk) + ": " + m.db.errmsg());
    m.db.close();
    // The finished file gets its real name in one step and without replacing anything. If a file
    // of that name has appeared meanwhile, the load fails and the destructor removes the temporary
    // one.
    if (::renameat2(AT_FDCWD, m.tmp.c_str(), AT_FDCWD, m.final_path.c_str(), RENAME_NOREPLACE) != 0)
        throw std::runtime_error(m.final_path.string() + ": " + std::strerror(errno));
    m.done = true;
}

// ---------------------------------------------------------------- checking on request
FileCheck check_file(const std::filesystem::path& dir, const Layout& layout) {
    // Examines a file without a session, a lock file or a repair, and gives the verdict as a value
    // instead of setting an error. It asks less of the schema than open_impl does: the table must
    // exist and the version must agree, but the table's text and the indexes are not compared with
    // the layout.
    FileCheck out;
    const std::filesystem::path p = dir / layout.disk;
    std::error_code ec;
    auto st = std::filesystem::symlink_status(p, ec);
    // A link that leads nowhere exists by this test, so it is reported below as not a file and not
    // as missing.
    if (!std::filesystem::exists(st)) return {FileCheck::MISSING, ""};
    if (!std::filesystem::is_regular_file(std::filesystem::status(p, ec))) return {FileCheck::NOT_OURS, "not a file"};
    switch (read_header(p)) {
        case Header::OURS: break;
        case Header::FOREIGN: return {FileCheck::NOT_OURS, kNotOurs};
        case Header::UNREADABLE: return {FileCheck::UNREADABLE, "cannot be read"};
    }
    struct stat wst;
    // Looked at before the database is opened, since SQLite creates and removes this journal
    // itself while it works.
    const bool left_journal = ::stat((p.string() + "-wal").c_str(), &wst) == 0 && wst.st_size > 0;
    sql::Db db;
    // Read-write only so that the journal of a station that died can be
    // read (and the file seen as it is); the check itself writes nothing.
    if (db.open(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) != SQLITE_OK) {
        // The text and the code are taken from the connection while it is still there. Damage met
        // already on opening is told apart from a file that merely cannot be read.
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
        // One query answers two questions: which layout version the file has, and whether it has
        // the table at all. Both are settled before the long check, so a wrong file is turned away
        // quickly.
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
    // This is the thorough check, which also compares each index with its table; open_impl uses
    // the shorter quick_check after an unclean end. The 1 stops it at the first finding, so the
    // text names one fault even when there are more.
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
    // No verdict came back because the check itself broke off. That counts as damage only when
    // SQLite says so; a lock that could not be had in time, for example, makes the file unreadable
    // for now.
    if (is_damage(db.extended_errcode())) return {FileCheck::DAMAGED, db.errmsg()};
    return {FileCheck::UNREADABLE, db.errmsg()};
}

}  // namespace orb
