/*
 * Keeps the record holds of all stations in SQLite rows, and uses a byte lock in a second file to
 * tell whether the owner of a row is still running. open() claims a slot first, then prepares the
 * database and registers its session under that slot; every other method relies on both. take()
 * runs a transaction of its own, while state() and release() work inside whatever transaction the
 * caller has opened with begin(). A hold belongs to a session and carries a token drawn afresh at
 * each take, so one that was broken or renewed no longer matches the old token.
 */
#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed_sqlite_store.hpp"
#include "runtime/storage/sqlite.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace orb {

// The SQLite holds.
//
//
// A small SQLite database beside the data files (ORBHOLDS.DB) lists the held
// records: file, record number, the holding station, when it took the hold
// and a token. Each station owns a slot in ORBSTATN.LCK for as long as it
// runs: an OFD write lock on the slot's byte. The kernel drops that lock when
// the station's process dies, so a waiter that finds a hold whose slot byte is
// free knows the holder is gone and takes the record at once. A hold older
// than the waiter's hold limit is broken the same way; the old holder's later
// write then fails on its token.
class SqliteHoldRegistry final : public HoldRegistry {
public:
    static std::unique_ptr<HoldRegistry> open(const std::filesystem::path& dir, int& code, std::string& text);
    ~SqliteHoldRegistry() override;
    Take take(const std::string& file, int64_t recno, int64_t now_ms, int limit_s, int64_t& token) override;
    bool release(const std::string& file, int64_t recno, int64_t token) override;
    void release_all() override;
    bool begin() override;
    bool commit() override;
    void rollback() override;
    State state(const std::string& file, int64_t recno, int64_t token, int64_t now_ms, int limit_s) override;
    bool alive(int slot, int64_t session) override;

private:
    SqliteHoldRegistry() = default;
    bool fail(const char* what);
    // The station holding FILE's record RECNO, when one does.
    struct Holder {
        int slot = 0;
        int64_t session = 0, since = 0, token = 0;
    };
    // SQLITE_ROW with the holder read, SQLITE_DONE when the record is not
    // held, another code when the read failed.
    int read_holder(const std::string& file, int64_t recno, Holder& h);

    // Declared before the statements, so that it is destroyed after them.
    sql::Db db_;
    sql::Stmt q_get_, q_insert_, q_takeover_, q_delete_, q_delete_all_, q_station_;
    sql::Stmt q_begin_, q_commit_, q_rollback_;
    int lock_fd_ = -1;
    int64_t next_token_ = 1;
    std::string host_;
};


namespace {
constexpr int kSlots = 4096;
constexpr const char* kHoldsFile = "ORBHOLDS.DB";
constexpr const char* kStationsFile = "ORBSTATN.LCK";


// Applies CMD to the one byte at offset SLOT. With F_OFD_GETLK nothing is locked: the kernel
// overwrites l_type with F_UNLCK when the lock could be had, or with the type of the lock in the
// way, and FOUND receives that.
bool ofd_lock(int fd, int slot, short type, int cmd, short* found = nullptr) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = slot;
    fl.l_len = 1;
    // The OFD commands require l_pid to be 0 and otherwise fail with EINVAL.
    fl.l_pid = 0;
    if (fcntl(fd, cmd, &fl) != 0) return false;
    if (found) *found = fl.l_type;
    return true;
}
}  // namespace

// Returns null with CODE and TEXT set at the first step that fails; on success both are left as
// they were. The partly built registry is then destroyed, which closes the lock file and so gives
// the slot back.
std::unique_ptr<HoldRegistry> SqliteHoldRegistry::open(const std::filesystem::path& dir, int& code, std::string& text) {
    std::unique_ptr<SqliteHoldRegistry> r(new SqliteHoldRegistry());
    std::string lck = (dir / kStationsFile).string();
    // The slot lock lives as long as this open file description. O_CLOEXEC keeps a program started
    // by exec from inheriting it and making the slot look occupied after the station has ended.
    r->lock_fd_ = ::open(lck.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (r->lock_fd_ < 0) {
        code = (errno == EACCES || errno == EROFS || errno == EPERM) ? 5 : 90;
        text = code == 5 ? "ACCESS DENIED" : std::string("CANNOT OPEN ").append(kStationsFile).append(": ").append(std::strerror(errno));
        return nullptr;
    }
    // F_OFD_SETLK does not wait, so the lowest free slot wins: with bytes 0 and 1 locked by
    // others, this station gets slot 2. The file may stay empty, since a lock can cover bytes past
    // its end.
    for (int s = 0; s < kSlots; ++s) {
        if (ofd_lock(r->lock_fd_, s, F_WRLCK, F_OFD_SETLK)) {
            r->slot_ = s;
            break;
        }
    }
    if (r->slot_ < 0) {
        code = 90;
        text = "TOO MANY STATIONS";
        return nullptr;
    }
    // Slots are reused, so the session id is what tells this station from an earlier one in the
    // same slot.
    r->session_ = random_id();
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    r->host_ = host;

    std::string path = (dir / kHoldsFile).string();
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use one
    // registry at the same time.
    int rc = r->db_.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) {
        code = (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY || rc == SQLITE_PERM) ? 5 : 90;
        text = code == 5 ? "ACCESS DENIED" : r->db_.errmsg();
        return nullptr;
    }
    r->db_.busy_deadline(10000);
    // Holds are worth nothing after a crash of the machine, so no syncing.
    // Stations starting at the same moment can find the new database locked
    // in a way the busy handler does not wait out (switching it to WAL):
    // the setup is tried again for a while.
    auto setup = [&] {
        return r->db_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;") == SQLITE_OK &&
               r->db_.exec("BEGIN IMMEDIATE;"
                           "CREATE TABLE IF NOT EXISTS stations(slot INTEGER PRIMARY KEY, session INTEGER NOT NULL,"
                           " pid INTEGER NOT NULL, host TEXT NOT NULL, started INTEGER NOT NULL);"
                           "CREATE TABLE IF NOT EXISTS holds(file TEXT NOT NULL, recno INTEGER NOT NULL,"
                           " slot INTEGER NOT NULL, session INTEGER NOT NULL, pid INTEGER NOT NULL,"
                           " host TEXT NOT NULL, since INTEGER NOT NULL, token INTEGER NOT NULL,"
                           " PRIMARY KEY(file, recno)) WITHOUT ROWID;"
                           "COMMIT;") == SQLITE_OK;
    };
    bool set_up = false;
    for (int attempt = 0; attempt < 500 && !set_up; ++attempt) {
        set_up = setup();
        if (set_up) break;
        // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY. It
        // is read before the ROLLBACK below, which would replace the connection's last error.
        const int prim = r->db_.extended_errcode() & 0xFF;
        // A script that stopped after its BEGIN leaves the transaction open, and the next
        // attempt's BEGIN would fail inside it.
        if (!sqlite3_get_autocommit(r->db_.get())) r->db_.exec("ROLLBACK");
        // Only lock conflicts can pass with time; any other error ends the attempts at once.
        if (prim != SQLITE_BUSY && prim != SQLITE_LOCKED) break;
        usleep(10000);
    }
    if (!set_up) {
        code = 90;
        text = r->db_.errmsg();
        return nullptr;
    }
    sqlite3* db = r->db_.get();
    // Preparing a statement looks up its tables, so this has to follow the setup.
    r->q_get_ = sql::Stmt(db, "SELECT slot, session, since, token FROM holds WHERE file=? AND recno=?");
    r->q_insert_ = sql::Stmt(db, "INSERT INTO holds(file, recno, slot, session, pid, host, since, token)"
                                 " VALUES(?,?,?,?,?,?,?,?)");
    r->q_takeover_ = sql::Stmt(db, "UPDATE holds SET slot=?, session=?, pid=?, host=?, since=?, token=?"
                                   " WHERE file=? AND recno=? AND token=?");
    r->q_delete_ = sql::Stmt(db, "DELETE FROM holds WHERE file=? AND recno=? AND token=? AND session=?");
    r->q_delete_all_ = sql::Stmt(db, "DELETE FROM holds WHERE session=?");
    r->q_station_ = sql::Stmt(db, "SELECT session FROM stations WHERE slot=?");
    r->q_begin_ = sql::Stmt(db, "BEGIN IMMEDIATE");
    r->q_commit_ = sql::Stmt(db, "COMMIT");
    r->q_rollback_ = sql::Stmt(db, "ROLLBACK");
    if (!r->q_get_.ok() || !r->q_insert_.ok() || !r->q_takeover_.ok() || !r->q_delete_.ok() ||
        !r->q_delete_all_.ok() || !r->q_station_.ok() || !r->q_begin_.ok() || !r->q_commit_.ok() ||
        !r->q_rollback_.ok()) {
        code = 90;
        text = r->db_.errmsg();
        return nullptr;
    }
    // The slot is ours now; whatever the station that had it before held is
    // free (it died: its lock is gone).
    sql::Stmt clean(db, "DELETE FROM holds WHERE slot=?");
    // REPLACE, because a station that was killed leaves its row behind under this slot.
    sql::Stmt reg(db, "INSERT OR REPLACE INTO stations(slot, session, pid, host, started) VALUES(?,?,?,?,?)");
    // One transaction covers both steps, so no other station sees the new session registered while
    // the old holds of the slot remain.
    bool okk = r->begin();
    if (okk) {
        clean.bind(1, static_cast<int64_t>(r->slot_));
        okk = clean.step() == SQLITE_DONE;
        clean.reset();
        reg.bind(1, static_cast<int64_t>(r->slot_));
        reg.bind(2, r->session_);
        reg.bind(3, static_cast<int64_t>(getpid()));
        reg.bind(4, r->host_);
        reg.bind(5, static_cast<int64_t>(time(nullptr)));
        okk = okk && reg.step() == SQLITE_DONE;
        reg.reset();
        okk = okk && r->commit();
        if (!okk) r->rollback();
    }
    if (!okk) {
        code = 90;
        text = r->db_.errmsg();
        return nullptr;
    }
    return r;
}

SqliteHoldRegistry::~SqliteHoldRegistry() {
    if (db_.is_open() && slot_ >= 0) {
        release_all();
        // The rows go while the slot byte is still locked; the descriptor is closed last, so no
        // new station can claim the slot during the clean-up.
        sql::Stmt unreg(db_.get(), "DELETE FROM stations WHERE slot=? AND session=?");
        if (unreg.ok()) {
            unreg.bind(1, static_cast<int64_t>(slot_));
            unreg.bind(2, session_);
            unreg.step();
            unreg.reset();
        }
    }
    q_get_ = {};
    q_insert_ = {};
    q_takeover_ = {};
    q_delete_ = {};
    q_delete_all_ = {};
    q_station_ = {};
    q_begin_ = {};
    q_commit_ = {};
    q_rollback_ = {};
    db_.close();
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

// Copies the connection's current message, so it must run before any further call on the
// connection. The result is false so that callers can return it directly.
bool SqliteHoldRegistry::fail(const char* what) {
    err_ = std::string(what) + ": " + db_.errmsg();
    return false;
}

bool SqliteHoldRegistry::begin() {
    // IMMEDIATE takes the write lock at once rather than at the first write, so what is read next
    // stays true until the commit. Inside an open transaction it fails.
    int rc = q_begin_.step();
    q_begin_.reset();
    return rc == SQLITE_DONE || fail("holds");
}

bool SqliteHoldRegistry::commit() {
    int rc = q_commit_.step();
    q_commit_.reset();
    return rc == SQLITE_DONE || fail("holds");
}

void SqliteHoldRegistry::rollback() {
    // SQLite ends a transaction by itself after some errors; with autocommit back on there is
    // nothing to undo, and the call does nothing.
    if (!sqlite3_get_autocommit(db_.get())) {
        q_rollback_.step();
        q_rollback_.reset();
    }
}

// Needs two proofs: the slot byte is locked, and the slot is registered to SESSION.
bool SqliteHoldRegistry::alive(int slot, int64_t session) {
    // Our own slot byte is locked through our own descriptor, which the
    // test below cannot see.
    if (slot == slot_) return session == session_;
    short found = F_UNLCK;
    if (!ofd_lock(lock_fd_, slot, F_WRLCK, F_OFD_GETLK, &found)) return true;   // cannot tell: assume alive
    if (found == F_UNLCK) return false;
    // A locked byte shows only that somebody has the slot. If a hold names slot 3 with session 71
    // and slot 3 is now registered to session 88, the holder has gone.
    sql::Use u(q_station_);
    q_station_.bind(1, static_cast<int64_t>(slot));
    if (q_station_.step() != SQLITE_ROW) return false;
    return q_station_.int64(0) == session;
}

// H is filled only on SQLITE_ROW and otherwise keeps its values. Parameters count from 1, columns
// from 0 in the order of the SELECT.
int SqliteHoldRegistry::read_holder(const std::string& file, int64_t recno, Holder& h) {
    sql::Use u(q_get_);
    q_get_.bind(1, file);
    q_get_.bind(2, recno);
    const int rc = q_get_.step();
    if (rc == SQLITE_ROW) {
        h.slot = static_cast<int>(q_get_.int64(0));
        h.session = q_get_.int64(1);
        h.since = q_get_.int64(2);
        h.token = q_get_.int64(3);
    }
    return rc;
}

// Reads the holder and writes the new one under a single write lock, so two stations cannot both
// find the record free. It opens its own transaction and therefore returns ERROR when called
// between begin() and commit().
HoldRegistry::Take SqliteHoldRegistry::take(const std::string& file, int64_t recno, int64_t now_ms, int limit_s,
                                      int64_t& token) {
    if (!begin()) return Take::ERROR;
    // Drawn even for a renewal: a station that takes its own hold again must use the new token, as
    // state() answers LOST for the earlier one.
    int64_t new_token = random_id();
    Holder h;
    const int got = read_holder(file, recno, h);
    if (got != SQLITE_ROW && got != SQLITE_DONE) {
        // The message is saved before the rollback can replace it.
        fail("holds");
        rollback();
        return Take::ERROR;
    }
    const bool have = got == SQLITE_ROW;
    // BUSY stands unless a branch below takes the record. With a limit of 30 and a hold since
    // 1000000, a try at 1029999 is 29999 ms later and stays BUSY; at 1030000 the hold is taken
    // over. A limit of 0 switches the age test off. The product is formed in 64 bits, since a
    // large limit in milliseconds would overflow an int.
    Take result = Take::BUSY;
    int rc = SQLITE_DONE;
    if (!have) {
        sql::Use u(q_insert_);
        q_insert_.bind(1, file);
        q_insert_.bind(2, recno);
        q_insert_.bind(3, static_cast<int64_t>(slot_));
        q_insert_.bind(4, session_);
        q_insert_.bind(5, static_cast<int64_t>(getpid()));
        q_insert_.bind(6, host_);
        q_insert_.bind(7, now_ms);
        q_insert_.bind(8, new_token);
        rc = q_insert_.step();
        result = Take::TAKEN;
    } else if (h.session == session_ || !alive(h.slot, h.session) ||
               (limit_s > 0 && now_ms - h.since >= static_cast<int64_t>(limit_s) * 1000)) {
        sql::Use u(q_takeover_);
        q_takeover_.bind(1, static_cast<int64_t>(slot_));
        q_takeover_.bind(2, session_);
        q_takeover_.bind(3, static_cast<int64_t>(getpid()));
        q_takeover_.bind(4, host_);
        q_takeover_.bind(5, now_ms);
        q_takeover_.bind(6, new_token);
        q_takeover_.bind(7, file);
        q_takeover_.bind(8, recno);
        q_takeover_.bind(9, h.token);
        rc = q_takeover_.step();
        result = Take::TAKEN;
    }
    if (rc != SQLITE_DONE) {
        fail("holds");
        rollback();
        return Take::ERROR;
    }
    // A BUSY result also comes through here, to end the transaction and let go of the write lock.
    if (!commit()) {
        rollback();
        return Take::ERROR;
    }
    // The caller's token changes only once the hold is committed; after BUSY or ERROR it is
    // untouched.
    if (result == Take::TAKEN) token = new_token;
    return result;
}

// Deleting no row also counts as success, so a hold already broken or released gives true. Called
// inside begin(), the deletion takes effect only with that commit.
bool SqliteHoldRegistry::release(const std::string& file, int64_t recno, int64_t token) {
    sql::Use u(q_delete_);
    q_delete_.bind(1, file);
    q_delete_.bind(2, recno);
    q_delete_.bind(3, token);
    q_delete_.bind(4, session_);
    return q_delete_.step() == SQLITE_DONE || fail("holds");
}

void SqliteHoldRegistry::release_all() {
    sql::Use u(q_delete_all_);
    q_delete_all_.bind(1, session_);
    q_delete_all_.step();
}

// Only reads: FREE for a dead or overaged holder leaves its row in place. The answer can be relied
// on for a write only between begin() and commit().
HoldRegistry::State SqliteHoldRegistry::state(const std::string& file, int64_t recno, int64_t token, int64_t now_ms,
                                        int limit_s) {
    Holder h;
    const bool have = read_holder(file, recno, h) == SQLITE_ROW;
    // A writer with a token gets MINE or LOST and nothing else, even if the record is now free,
    // because somebody may have changed it in between.
    if (token != 0) {
        if (have && h.session == session_ && h.token == token) return State::MINE;
        return State::LOST;
    }
    // Without a token, a hold of this same session is no obstacle.
    if (!have || h.session == session_) return State::FREE;
    if (!alive(h.slot, h.session)) return State::FREE;
    if (limit_s > 0 && now_ms - h.since >= static_cast<int64_t>(limit_s) * 1000) return State::FREE;
    return State::FOREIGN;
}

}  // namespace orb

namespace orb {
std::unique_ptr<HoldRegistry> open_sqlite_holds(const std::filesystem::path& dir, int& code, std::string& text) {
    return SqliteHoldRegistry::open(dir, code, text);
}

int64_t random_id() {
    thread_local std::mt19937_64 gen;
    thread_local pid_t seeded_for = 0;
    // A fork copies the generator's state, so the child would repeat the parent's numbers; the
    // changed process id forces a new seed. Each thread has its own generator and seeds it on
    // first use.
    if (seeded_for != getpid()) {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd(), static_cast<unsigned>(getpid())};
        gen.seed(seed);
        seeded_for = getpid();
    }
    // Clearing the top bit keeps the value positive as an int64_t. Zero becomes 1, since token 0
    // means "holds nothing" to state().
    uint64_t v = gen() & 0x7FFFFFFFFFFFFFFFull;
    return v == 0 ? 1 : static_cast<int64_t>(v);
}

}  // namespace orb
