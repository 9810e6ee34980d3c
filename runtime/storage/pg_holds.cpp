// The holds of a server directory: the table orb_holds lists the held
// records (file, record number, the holding station, when it took the hold
// and a token), orb_stations the running stations by slot. Each station holds
// the advisory lock of its slot on its own connection for as long as it
// runs; the server drops it the moment that connection goes, so a waiter that
// finds the holder's slot lock free knows the holder has gone and takes the
// record at once. Writes of the holds follow each other (a transaction lock),
// as they do in the SQLite holds.
#include <unistd.h>

#include <random>
#include <unordered_set>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/pg.hpp"
#include "runtime/storage/pg_store.hpp"

namespace orb {

using namespace pg_detail;
using pg::kCutText;

namespace {

constexpr int kSlots = 4096;


// A hold gone with its connection.
constexpr const char* kHeldNoMore = "THE CONNECTION TO THE SERVER WAS CUT: THE RECORD IS HELD NO MORE";

class PgHoldRegistry final : public HoldRegistry {
public:
    static std::unique_ptr<HoldRegistry> open(const std::filesystem::path& dir, int& code, std::string& text) {
        std::unique_ptr<PgHoldRegistry> r(new PgHoldRegistry(dir));
        if (!r->attach(code, text)) return nullptr;
        return r;
    }

    ~PgHoldRegistry() override {
        if (db_.alive() && slot_ >= 0) {
            release_all();
            db_.exec("DELETE FROM orb.orb_stations WHERE slot=$1 AND session=$2", pg::Params().add(slot_).add(session_));
            db_.exec("SELECT pg_advisory_unlock_all()");
        }
        db_.close();
    }

    Take take(const std::string& file, int64_t recno, int64_t now_ms, int limit_s, int64_t& token) override {
        if (!begin()) return Take::ERROR;
        const int64_t fresh = random_id();
        Holder h;
        const int got = read_holder(file, recno, h);
        if (got < 0) return rollback(), Take::ERROR;
        Take result = Take::BUSY;
        pg::Result w;
        bool wrote = true;
        if (got == 0) {
            w = db_.run("INSERT INTO orb.orb_holds(file, recno, slot, session, pid, host, since, token)"
                        " VALUES($1, $2, $3, $4, $5, $6, $7, $8)",
                        pg::Params().add(file).add(recno).add(slot_).add(session_).add(static_cast<int64_t>(getpid()))
                            .add(host_).add(now_ms).add(fresh));
            result = Take::TAKEN;
        } else if (h.session == session_ || !alive(h.slot, h.session) ||
                   (limit_s > 0 && now_ms - h.since >= static_cast<int64_t>(limit_s) * 1000)) {
            w = db_.run("UPDATE orb.orb_holds SET slot=$1, session=$2, pid=$3, host=$4, since=$5, token=$6"
                        " WHERE file=$7 AND recno=$8 AND token=$9",
                        pg::Params().add(slot_).add(session_).add(static_cast<int64_t>(getpid())).add(host_)
                            .add(now_ms).add(fresh).add(file).add(recno).add(h.token));
            result = Take::TAKEN;
        } else {
            wrote = false;
        }
        if (wrote && !w.ok()) {
            fail("holds");
            rollback();
            return Take::ERROR;
        }
        if (!commit()) {
            rollback();
            return Take::ERROR;
        }
        if (result == Take::TAKEN) {
            token = fresh;
            mine_.insert(fresh);
        }
        return result;
    }

    bool release(const std::string& file, int64_t recno, int64_t token) override {
        // A hold of a session whose connection was cut is gone already.
        if (let_go_lost(token)) return true;
        pg::Result r = run("DELETE FROM orb.orb_holds WHERE file=$1 AND recno=$2 AND token=$3 AND session=$4",
                           pg::Params().add(file).add(recno).add(token).add(session_));
        // The cut may be found by this very statement: the hold went with it.
        if (let_go_lost(token)) return true;
        if (!r.ok()) return fail("holds");
        mine_.erase(token);
        return true;
    }
    void release_all() override {
        if (run("DELETE FROM orb.orb_holds WHERE session=$1", pg::Params().add(session_)).ok()) mine_.clear();
    }

    bool begin() override {
        const bool lost_before = lost_untold_;
        pg::Result r = on_connection(
            [&] { return db_.exec("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kLockHolds) + ", 0)"); });
        if (r.ok()) {
            in_txn_ = true;
            // Made anew on the way, and this station's holds went with the
            // old connection: a writer refuses to go on (lost_holds_known).
            if (!lost_before && lost_untold_) err_ = kHeldNoMore;
            return true;
        }
        fail("holds");
        rollback();
        return false;
    }
    bool commit() override {
        // Committed or not, the transaction is over (on a cut connection the
        // server rolled it back).
        pg::Result r = db_.exec("COMMIT");
        in_txn_ = false;
        return r.ok() || fail("holds");
    }
    void rollback() override {
        if (db_.in_transaction()) db_.exec("ROLLBACK");
        in_txn_ = false;
    }

    bool ready() override {
        pg::Result r = on_connection([&] { return db_.exec("SELECT 1"); });
        return r.ok() || fail("holds");
    }

    bool lost_holds() override {
        // A connection that is cut is only found so by using it.
        if (!mine_.empty()) ready();
        return lost_untold_;
    }
    void lost_holds_told() override { lost_untold_ = false; }
    bool lost_holds_known() const override { return lost_untold_; }

    const char* lost_text(int64_t token) const override {
        return cut_tokens_.count(token) ? kHeldNoMore : nullptr;
    }

    State state(const std::string& file, int64_t recno, int64_t token, int64_t now_ms, int limit_s) override {
        Holder h;
        const int got = read_holder(file, recno, h);
        // Cannot tell: a hold of ours may be gone, and another station may
        // hold the record.
        if (got < 0) return token != 0 ? State::LOST : State::FOREIGN;
        const bool have = got == 1;
        if (token != 0) {
            if (have && h.session == session_ && h.token == token) return State::MINE;
            return State::LOST;
        }
        if (!have || h.session == session_) return State::FREE;
        if (!alive(h.slot, h.session)) return State::FREE;
        if (limit_s > 0 && now_ms - h.since >= static_cast<int64_t>(limit_s) * 1000) return State::FREE;
        return State::FOREIGN;
    }

    // A station is alive while some session holds its slot's lock and the
    // slot is still registered with its session.
    bool alive(int slot, int64_t session) override {
        if (slot == slot_) return session == session_;
        pg::Result r = run(
            "SELECT EXISTS(SELECT 1 FROM pg_locks WHERE locktype='advisory' AND granted"
            " AND database=(SELECT oid FROM pg_database WHERE datname=current_database())"
            " AND classid=$1::int::oid AND objid=$2::int::oid AND objsubid=2),"
            " EXISTS(SELECT 1 FROM orb.orb_stations WHERE slot=$2::int AND session=$3)",
            pg::Params().add(kLockStation).add(slot).add(session));
        if (!r.ok()) return true;   // cannot tell: assume alive
        return r.text(0, 0) == "t" && r.text(0, 1) == "t";
    }

private:
    explicit PgHoldRegistry(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // Connects and registers the station in a slot of its own, with a new
    // session. Holds of an earlier session of this station (one whose
    // connection was cut) are removed on the way: the server freed its slot
    // the moment the connection went, so to every other station they were
    // free already.
    bool attach(int& code, std::string& text) {
        db_.close();
        if (session_ != 0 && slot_ >= 0) {
            gone_slot_ = slot_;
            gone_session_ = session_;
        }
        slot_ = -1;
        reattach_error_.clear();
        if (!connect_dir(db_, dir_, code, text)) return false;
        if (!ensure_schema(db_, text)) {
            code = ERR_DATABASE;
            text = cut_or(text);
            return false;
        }
        // The first free slot: its lock is ours while this connection lasts.
        for (int s = 0; s < kSlots && slot_ < 0; s += 64) {
            pg::Result q = db_.exec("SELECT s FROM generate_series($1::int, $2::int) s WHERE pg_try_advisory_lock(" +
                                        std::to_string(kLockStation) + ", s) LIMIT 1",
                                    pg::Params().add(s).add(s + 63));
            if (!q.ok()) {
                code = ERR_DATABASE;
                text = cut_or(db_.error());
                return false;
            }
            if (q.rows() == 1) slot_ = static_cast<int>(q.int64(0, 0));
        }
        if (slot_ < 0) {
            code = ERR_DATABASE;
            text = "TOO MANY STATIONS";
            return false;
        }
        session_ = random_id();
        char host[256] = {0};
        gethostname(host, sizeof host - 1);
        host_ = host;
        // Whatever the station that had the slot before held is free now.
        pg::Result reg = db_.exec(
            "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kLockHolds) +
            ", 0); DELETE FROM orb.orb_holds WHERE slot=" + std::to_string(slot_) + ";");
        // And whatever stations whose slot nobody has now held: a station
        // killed while its slot's lock was still seen taken starts again in
        // another slot, and its old one may be taken by nobody for long.
        const std::string dead_slot = " NOT EXISTS(SELECT 1 FROM pg_locks WHERE locktype='advisory' AND granted"
                                      " AND database=(SELECT oid FROM pg_database WHERE datname=current_database())"
                                      " AND classid=" + std::to_string(kLockStation) + "::oid AND objid=";
        if (reg.ok())
            reg = db_.exec("DELETE FROM orb.orb_holds h WHERE" + dead_slot + "h.slot::oid AND objsubid=2)");
        if (reg.ok())
            reg = db_.exec("DELETE FROM orb.orb_stations s WHERE" + dead_slot + "s.slot::oid AND objsubid=2)");
        if (reg.ok() && gone_session_ != 0)
            reg = db_.exec("DELETE FROM orb.orb_holds WHERE session=$1", pg::Params().add(gone_session_));
        if (reg.ok() && gone_session_ != 0)
            reg = db_.exec("DELETE FROM orb.orb_stations WHERE slot=$1 AND session=$2",
                           pg::Params().add(gone_slot_).add(gone_session_));
        if (reg.ok())
            reg = db_.exec(
                "INSERT INTO orb.orb_stations(slot, session, pid, host, started) VALUES($1, $2, $3, $4, $5)"
                " ON CONFLICT(slot) DO UPDATE SET session=excluded.session, pid=excluded.pid, host=excluded.host,"
                " started=excluded.started",
                pg::Params().add(slot_).add(session_).add(static_cast<int64_t>(getpid())).add(host_)
                    .add(static_cast<int64_t>(time(nullptr))));
        if (reg.ok()) reg = db_.exec("COMMIT");
        if (!reg.ok()) {
            code = ERR_DATABASE;
            text = cut_or(db_.error());
            db_.close();
            slot_ = -1;
            return false;
        }
        gone_session_ = 0;
        return true;
    }

    // TEXT, or the cut when the connection went on the way.
    std::string cut_or(const std::string& text) const { return db_.alive() ? text : kCutText; }

    // ---- a connection cut
    // A statement of the holds. A connection found cut with no transaction
    // of the holds under way is made again, as a new session: the holds the
    // old one had are gone (the server freed its slot), their tokens are
    // told LOST from then on, and the statement runs again on the new one
    // (outside a transaction the holds run only reads and removals of this
    // session's own holds). Under way, the statement fails.
    template <class Statement>
    pg::Result on_connection(const Statement& statement) {
        if (!db_.alive() && !reattach()) return pg::Result();
        const bool idle = !in_txn_ && !db_.in_transaction();
        pg::Result r = statement();
        if (!r.ok() && !db_.alive() && idle && reattach()) r = statement();
        return r;
    }
    pg::Result run(const std::string& sql, const pg::Params& p) {
        return on_connection([&] { return db_.run(sql, p); });
    }
    bool reattach() {
        if (in_txn_) return false;
        int code = 0;
        std::string text;
        lose_mine();
        if (attach(code, text)) return true;
        reattach_error_ = text;
        return false;
    }

    // A lost hold let go by the work that had it: that work has ended, and
    // once no lost hold is left, the station's next write is no write of
    // work whose hold was lost.
    bool let_go_lost(int64_t token) {
        if (!cut_tokens_.erase(token)) return false;
        if (cut_tokens_.empty()) lost_untold_ = false;
        return true;
    }

    // This session's holds went with its connection.
    void lose_mine() {
        if (!mine_.empty()) lost_untold_ = true;
        cut_tokens_.insert(mine_.begin(), mine_.end());
        mine_.clear();
    }

    struct Holder {
        int slot = 0;
        int64_t session = 0, since = 0, token = 0;
    };
    // 1 with the holder read, 0 not held, -1 failed.
    int read_holder(const std::string& file, int64_t recno, Holder& h) {
        pg::Result r = run("SELECT slot, session, since, token FROM orb.orb_holds WHERE file=$1 AND recno=$2",
                               pg::Params().add(file).add(recno));
        if (!r.ok()) return fail("holds"), -1;
        if (r.rows() == 0) return 0;
        h.slot = static_cast<int>(r.int64(0, 0));
        h.session = r.int64(0, 1);
        h.since = r.int64(0, 2);
        h.token = r.int64(0, 3);
        return 1;
    }
    bool fail(const char* what) {
        // Cut: the server freed this session's holds with its slot.
        if (!db_.alive()) lose_mine();
        if (!db_.alive())
            err_ = std::string(kCutText) + (reattach_error_.empty() ? "" : ": " + reattach_error_);
        else
            err_ = std::string(what) + ": " + db_.error();
        return false;
    }

    const std::filesystem::path dir_;
    pg::Conn db_;
    std::string host_;
    bool in_txn_ = false;                      // from begin() to commit() or rollback()
    std::unordered_set<int64_t> mine_;         // the tokens of this session's holds
    std::unordered_set<int64_t> cut_tokens_;   // those of earlier sessions, whose connection was cut
    bool lost_untold_ = false;                 // holds were lost since lost_holds_told()
    int gone_slot_ = -1;                       // the slot and session of the cut connection, until
    int64_t gone_session_ = 0;                 // they are removed from the server's lists
    std::string reattach_error_;
};

}  // namespace

std::unique_ptr<HoldRegistry> open_pg_holds(const std::filesystem::path& dir, int& code, std::string& text) {
    return PgHoldRegistry::open(dir, code, text);
}

}  // namespace orb
