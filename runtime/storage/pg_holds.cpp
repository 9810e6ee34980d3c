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

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/pg.hpp"
#include "runtime/storage/pg_store.hpp"

namespace orb {

using namespace pg_detail;

namespace {

constexpr int kSlots = 4096;

int64_t random_id() {
    thread_local std::mt19937_64 gen;
    thread_local pid_t seeded_for = 0;
    if (seeded_for != getpid()) {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd(), static_cast<unsigned>(getpid())};
        gen.seed(seed);
        seeded_for = getpid();
    }
    const uint64_t v = gen() & 0x7FFFFFFFFFFFFFFFull;
    return v == 0 ? 1 : static_cast<int64_t>(v);
}

class PgHoldRegistry final : public HoldRegistry {
public:
    static std::unique_ptr<HoldRegistry> open(const std::filesystem::path& dir, int& code, std::string& text) {
        std::unique_ptr<PgHoldRegistry> r(new PgHoldRegistry());
        if (!connect_dir(r->db_, dir, code, text)) return nullptr;
        if (!ensure_schema(r->db_, text)) {
            code = ERR_DATABASE;
            return nullptr;
        }
        // The first free slot: its lock is ours while this connection lasts.
        for (int s = 0; s < kSlots && r->slot_ < 0; s += 64) {
            pg::Result q = r->db_.exec("SELECT s FROM generate_series($1::int, $2::int) s WHERE pg_try_advisory_lock(" +
                                           std::to_string(kLockStation) + ", s) LIMIT 1",
                                       pg::Params().add(s).add(s + 63));
            if (!q.ok()) {
                code = ERR_DATABASE;
                text = r->db_.error();
                return nullptr;
            }
            if (q.rows() == 1) r->slot_ = static_cast<int>(q.int64(0, 0));
        }
        if (r->slot_ < 0) {
            code = ERR_DATABASE;
            text = "TOO MANY STATIONS";
            return nullptr;
        }
        r->session_ = random_id();
        char host[256] = {0};
        gethostname(host, sizeof host - 1);
        r->host_ = host;
        // Whatever the station that had the slot before held is free now.
        pg::Result reg = r->db_.exec(
            "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kLockHolds) +
            ", 0); DELETE FROM orb.orb_holds WHERE slot=" + std::to_string(r->slot_) + ";");
        if (reg.ok())
            reg = r->db_.exec(
                "INSERT INTO orb.orb_stations(slot, session, pid, host, started) VALUES($1, $2, $3, $4, $5)"
                " ON CONFLICT(slot) DO UPDATE SET session=excluded.session, pid=excluded.pid, host=excluded.host,"
                " started=excluded.started",
                pg::Params().add(r->slot_).add(r->session_).add(static_cast<int64_t>(getpid())).add(r->host_)
                    .add(static_cast<int64_t>(time(nullptr))));
        if (reg.ok()) reg = r->db_.exec("COMMIT");
        if (!reg.ok()) {
            code = ERR_DATABASE;
            text = r->db_.error();
            return nullptr;
        }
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
        if (result == Take::TAKEN) token = fresh;
        return result;
    }

    bool release(const std::string& file, int64_t recno, int64_t token) override {
        pg::Result r = db_.run("DELETE FROM orb.orb_holds WHERE file=$1 AND recno=$2 AND token=$3 AND session=$4",
                               pg::Params().add(file).add(recno).add(token).add(session_));
        return r.ok() || fail("holds");
    }
    void release_all() override {
        db_.run("DELETE FROM orb.orb_holds WHERE session=$1", pg::Params().add(session_));
    }

    bool begin() override {
        pg::Result r = db_.exec("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kLockHolds) + ", 0)");
        if (r.ok()) return true;
        fail("holds");
        rollback();
        return false;
    }
    bool commit() override {
        pg::Result r = db_.exec("COMMIT");
        return r.ok() || fail("holds");
    }
    void rollback() override {
        if (db_.in_transaction()) db_.exec("ROLLBACK");
    }

    State state(const std::string& file, int64_t recno, int64_t token, int64_t now_ms, int limit_s) override {
        Holder h;
        const bool have = read_holder(file, recno, h) == 1;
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
        pg::Result r = db_.run(
            "SELECT EXISTS(SELECT 1 FROM pg_locks WHERE locktype='advisory' AND granted"
            " AND database=(SELECT oid FROM pg_database WHERE datname=current_database())"
            " AND classid=$1::int::oid AND objid=$2::int::oid AND objsubid=2),"
            " EXISTS(SELECT 1 FROM orb.orb_stations WHERE slot=$2::int AND session=$3)",
            pg::Params().add(kLockStation).add(slot).add(session));
        if (!r.ok()) return true;   // cannot tell: assume alive
        return r.text(0, 0) == "t" && r.text(0, 1) == "t";
    }

private:
    PgHoldRegistry() = default;
    struct Holder {
        int slot = 0;
        int64_t session = 0, since = 0, token = 0;
    };
    // 1 with the holder read, 0 not held, -1 failed.
    int read_holder(const std::string& file, int64_t recno, Holder& h) {
        pg::Result r = db_.run("SELECT slot, session, since, token FROM orb.orb_holds WHERE file=$1 AND recno=$2",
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
        err_ = std::string(what) + ": " + db_.error();
        return false;
    }

    pg::Conn db_;
    std::string host_;
};

}  // namespace

std::unique_ptr<HoldRegistry> open_pg_holds(const std::filesystem::path& dir, int& code, std::string& text) {
    return PgHoldRegistry::open(dir, code, text);
}

}  // namespace orb
