// Writes and holds of the keyed files: add/put/del, holding a record, and
// reservations.
#include "runtime/storage/keyed_impl.hpp"

#include "runtime/storage/holds.hpp"

namespace orb {

using namespace keyed_detail;

// ---------------------------------------------------------------- holds
void KeyedFile::hold(double seconds) {
    hold_armed_ = true;
    hold_secs_ = seconds;
    session_.ok();
}

bool KeyedFile::acquire_hold(int64_t recno, double seconds) {
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    if (held_recno_ && held_recno_ != recno) release();
    Clock& clock = session_.clock();
    int64_t start = now_ms_of(clock);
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
        if (limit_ms >= 0 && waited >= limit_ms) return session_.fail(ERR_HELD);
        int64_t nap = kHoldRetryMs;
        if (limit_ms >= 0 && limit_ms - waited < nap) nap = limit_ms - waited;
        clock.sleep_ms(nap > 0 ? nap : 1);
    }
}

bool KeyedFile::release() {
    if (held_recno_) {
        HoldRegistry* h = session_.holds();
        int64_t r = held_recno_;
        held_recno_ = 0;
        if (h && !h->release(layout_.disk, r, held_token_)) return session_.fail(ERR_DATABASE, h->last_error());
    }
    hold_armed_ = false;
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- writes
enum { W_ADD, W_PUT, W_DEL, W_RESERVE };

namespace keyed_detail {
bool table_exists(sqlite3* db, const char* name) {
    sql::Stmt q(db, "SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?1");
    if (!q.ok()) return false;
    q.bind(1, std::string_view(name));
    return q.step() == SQLITE_ROW;
}
}  // namespace keyed_detail

namespace {
constexpr const char* kResvTable = "orb_reserved";
constexpr const char* kResvCreate =
    "CREATE TABLE IF NOT EXISTS orb_reserved(recno INTEGER PRIMARY KEY, slot INTEGER NOT NULL,"
    " session INTEGER NOT NULL)";

// Inside a write transaction: drops the reservation mark of RECNO, if the
// file has reservations at all. False on a database error.
bool drop_mark(KeyedFile::Impl& m, int64_t recno) {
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

bool KeyedFile::write(int kind) {
    if (refuse_damaged()) return false;
    if (!ensure_open()) return false;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS);
    Impl& m = *impl_;
    if (kind == W_ADD || kind == W_RESERVE) {
        HoldRegistry* owner = nullptr;
        if (kind == W_RESERVE) {
            if (sweep_reservations() < 0) return false;
            if (!(owner = session_.holds())) return false;
        }
        WriteTxn txn(m);
        if (!txn.begin()) return fail_db();
        sql::Stmt* nr = m.prep(m.next_recno, impl_->queries.next_recno);
        sql::Stmt* ins = m.prep(m.insert, impl_->queries.insert);
        if (!nr || !ins) return fail_db();
        int64_t r = 0;
        {
            sql::Use u(*nr);
            if (nr->step() != SQLITE_ROW) return fail_db();
            r = nr->int64(0);
        }
        int rc;
        {
            sql::Use u(*ins);
            ins->bind(1, r);
            ins->bind(2, r);
            bind_record(*ins, 3, layout_, buf_);
            rc = ins->step();
        }
        if (rc != SQLITE_DONE) return fail_db();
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
            if (mrc != SQLITE_DONE) return fail_db();
        }
        if (!txn.commit()) return fail_db();
        if (owner) m.resv_session = owner->session_id();
        m.drop_batch();
        cur_recno_ = r;
        session_.ok();
        return true;
    }

    int64_t r = cur_recno_;
    if (r <= 0) return session_.fail(ERR_NOT_AVAILABLE);
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    Clock& clock = session_.clock();
    int64_t start = now_ms_of(clock);
    bool mine = held_recno_ == r;
    for (;;) {
        // Lock order: the data file first, then the holds. A station taking
        // a hold never has the data file locked, so this cannot deadlock, and
        // no hold can be taken or broken between our check and our commit.
        WriteTxn txn(m);
        if (!txn.begin()) return fail_db();
        if (!txn.begin_holds(*h)) return session_.fail(ERR_DATABASE, h->last_error());
        HoldRegistry::State st =
            h->state(layout_.disk, r, mine ? held_token_ : 0, now_ms_of(clock), session_.hold_limit());
        if (st == HoldRegistry::State::LOST) {
            held_recno_ = 0;
            return session_.fail(ERR_HELD);
        }
        if (st == HoldRegistry::State::FOREIGN) {
            txn.rollback();   // not kept while waiting
            int64_t waited = now_ms_of(clock) - start;
            if (waited >= session_.write_wait_ms()) return session_.fail(ERR_HELD);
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
        if (rc != SQLITE_DONE) return fail_db();
        if (m.db.changes() == 0) return session_.fail(ERR_RECORD_NOT_FOUND);
        // Saved or deleted, a reserved record is a reservation no more.
        if (!drop_mark(m, r)) return fail_db();
        if (!txn.commit()) return fail_db();
        if (mine) {
            h->release(layout_.disk, r, held_token_);
            held_recno_ = 0;
        }
        if (!txn.commit_holds()) {
            // The record is written; only dropping our hold failed. Try once more on its own.
            h->rollback();
            if (mine) h->release(layout_.disk, r, held_token_);
        }
        break;
    }
    m.drop_batch();
    if (kind == W_DEL) cur_recno_ = 0;
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- reservations
// A reservation is a record with a row in the file's side table
// orb_reserved: its record number and the station (holds slot and session)
// that made it. Old files get the table when they are first opened.

bool KeyedFile::add_reserved() { return write(W_RESERVE); }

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
    WriteTxn txn(m);
    if (!txn.begin()) {
        fail_db();
        return -1;
    }
    if (!txn.begin_holds(*h)) {
        session_.fail(ERR_DATABASE, h->last_error());
        return -1;
    }
    auto undo = [&] {
        fail_db();
        return int64_t{-1};
    };
    if (!read_marks(marks)) return undo();
    sql::Stmt* rm = m.prep(m.remove, impl_->queries.remove);
    if (!rm) return undo();
    const int64_t now = now_ms_of(session_.clock());
    int64_t gone = 0;
    for (const Mark& k : marks) {
        if (h->alive(static_cast<int>(k.slot), k.session)) continue;
        // A live station that holds it (it opened the blank record) keeps it.
        if (h->state(layout_.disk, k.recno, 0, now, session_.hold_limit()) == HoldRegistry::State::FOREIGN)
            continue;
        {
            sql::Use u(*rm);
            rm->bind(1, k.recno);
            if (rm->step() != SQLITE_DONE) return undo();
        }
        if (!drop_mark(m, k.recno)) return undo();
        ++gone;
    }
    if (!txn.commit()) return undo();
    txn.commit_holds();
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
    m.resv_session = 0;
    WriteTxn txn(m);
    if (!txn.begin()) return;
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
    if (ok) txn.commit();
    m.drop_batch();
}

}  // namespace orb
