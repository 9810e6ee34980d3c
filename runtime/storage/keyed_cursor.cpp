// The cursor of the keyed files: positioning, next/previous/skip, exact
// reads and passes of reads sharing one read transaction.
#include "runtime/storage/keyed_impl.hpp"

#include <limits>

namespace orb {

using namespace keyed_detail;

// ---------------------------------------------------------------- cursor
namespace {
bool valid_key(const Layout& L, int key) {
    return key == KeyedFile::RECORD_ORDER || (key >= 0 && static_cast<size_t>(key) < L.keys.size());
}
}  // namespace

#define ORB_CHECK_KEY(key)                                                                         \
    do {                                                                                           \
        if (!valid_key(layout_, key)) return session_.fail(ERR_DATABASE, NO_SUCH_KEY_TEXT);           \
        if (!ensure_open()) return false;                                                          \
        if ((key) != RECORD_ORDER && !keys_ok_)                                                    \
            return session_.fail(ERR_REBUILD_KEYS);                    \
    } while (0)

bool KeyedFile::set(int key) {
    ORB_CHECK_KEY(key);
    impl_->seq_key = key;
    impl_->pos = Impl::Pos::BOTH;
    impl_->drop_batch();
    session_.ok();
    return true;
}

bool KeyedFile::set_from(int key) {
    ORB_CHECK_KEY(key);
    Impl& m = *impl_;
    m.seq_key = key;
    m.pos = Impl::Pos::INCL;
    std::memcpy(m.pos_rec.data(), buf_, layout_.size);
    m.pos_lo = std::numeric_limits<int64_t>::min();
    m.pos_hi = std::numeric_limits<int64_t>::max();
    if (key == RECORD_ORDER) m.pos_lo = m.pos_hi = cur_recno_;
    m.drop_batch();
    session_.ok();
    return true;
}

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
        int64_t v = m.version();
        if (v == m.batch_ver && v != -2) return 1;
    }
    m.batch_n = m.batch_i = 0;
    if (m.batch_dir != dir) m.next_fill = 1;
    m.batch_dir = dir;
    Q q;
    bool bound = true;
    if (dir > 0) {
        if (m.pos == Pos::END) return 0;
        q = (m.pos == Pos::BOTH || m.pos == Pos::BEGIN) ? Q_FIRST : (m.pos == Pos::INCL ? Q_GE : Q_GT);
    } else {
        if (m.pos == Pos::BEGIN) return 0;
        q = (m.pos == Pos::BOTH || m.pos == Pos::END) ? Q_LAST : (m.pos == Pos::INCL ? Q_LE : Q_LT);
    }
    bound = q != Q_FIRST && q != Q_LAST;
    sql::Stmt* s;
    if (m.seq_key == KeyedFile::RECORD_ORDER) {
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
    int64_t ver = m.version();
    sql::Use u(*s);
    int p = 1;
    if (bound) {
        int64_t rk = (q == Q_LE) ? m.pos_hi : m.pos_lo;
        p = bind_position(*s, L, m.seq_key, m.pos_rec.data(), rk);
    }
    int want = m.next_fill;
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
// No record follows (DIR > 0) or precedes: the cursor stays past that end.
bool ran_off(KeyedFile::Impl& m, int dir, KeyedSession& session) {
    m.pos = dir > 0 ? KeyedFile::Impl::Pos::END : KeyedFile::Impl::Pos::BEGIN;
    m.drop_batch();
    return session.fail(ERR_NOT_AVAILABLE);
}

}  // namespace

bool KeyedFile::step(int dir) {
    Impl& m = *impl_;
    bool want_hold = hold_armed_;
    double secs = hold_secs_;
    hold_armed_ = false;
    for (;;) {
        int r = fill_batch(m, layout_, dir, session_);
        if (r < 0) return false;
        if (r == 0) return ran_off(m, dir, session_);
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
                std::memcpy(m.pos_rec.data(), cand, layout_.size);
                m.pos = Impl::Pos::EXCL;
                m.pos_lo = m.pos_hi = rn;
                want_hold = true;
                continue;
            }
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

bool KeyedFile::eof() {
    if (!valid_key(layout_, impl_->seq_key) || !ensure_open()) return true;
    if (impl_->seq_key != RECORD_ORDER && !keys_ok_) {
        session_.fail(ERR_REBUILD_KEYS);
        return true;
    }
    int r = fill_batch(*impl_, layout_, +1, session_);
    if (r >= 0) session_.ok();
    return r <= 0;
}

bool KeyedFile::bof() {
    if (!valid_key(layout_, impl_->seq_key) || !ensure_open()) return true;
    if (impl_->seq_key != RECORD_ORDER && !keys_ok_) {
        session_.fail(ERR_REBUILD_KEYS);
        return true;
    }
    int r = fill_batch(*impl_, layout_, -1, session_);
    if (r >= 0) session_.ok();
    return r <= 0;
}

bool KeyedFile::skip(int count) {
    ORB_CHECK_KEY(impl_->seq_key);
    Impl& m = *impl_;
    int dir = count < 0 ? -1 : +1;
    for (int i = 0; i < (count < 0 ? -count : count); ++i) {
        int r = fill_batch(m, layout_, dir, session_);
        if (r < 0) return false;
        if (r == 0) return ran_off(m, dir, session_);
        std::memcpy(m.pos_rec.data(), m.slot(m.batch_i), layout_.size);
        m.pos = Impl::Pos::EXCL;
        m.pos_lo = m.pos_hi = m.batch_recno[static_cast<size_t>(m.batch_i)];
        ++m.batch_i;
    }
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- reads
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

bool KeyedFile::fetch_by_recno(int64_t recno, void* into, bool& found) {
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
        for (int f : layout_.key(key).parts) bind_value(*s, p++, layout_.field(f), buf_);
        int rc = s->step();
        if (rc == SQLITE_DONE) {
            hold_armed_ = false;
            return session_.fail(ERR_RECORD_NOT_FOUND);
        }
        if (rc != SQLITE_ROW) return fail_db();
        if (!hold_armed_) {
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
    std::vector<uint64_t> tmp(impl_->slot_words);
    if (!fetch_by_recno(recno, tmp.data(), found)) return false;
    if (!found) {
        if (want_hold) release();
        return session_.fail(ERR_RECORD_NOT_FOUND);
    }
    std::memcpy(buf_, tmp.data(), layout_.size);
    cur_recno_ = recno;
    session_.ok();
    return true;
}

bool KeyedFile::duplicate(int key) { return duplicate(key, cur_recno_); }

bool KeyedFile::duplicate(int key, int64_t except) {
    if (key == RECORD_ORDER || !valid_key(layout_, key)) {
        session_.fail(ERR_DATABASE, NO_SUCH_KEY_TEXT);
        return false;
    }
    if (!ensure_open()) return false;
    const KeyDef& k = layout_.keys[static_cast<size_t>(key)];
    if (k.uniq == Uniq::UNIQUE_NONBLANK &&
        layout_.field(k.parts[0]).get_text(static_cast<const char*>(buf_) + layout_.field(k.parts[0]).offset)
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
    for (int f : k.parts) bind_value(*s, p++, layout_.field(f), buf_);
    s->bind(p, except);
    int rc = s->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fail_db();
        return false;
    }
    session_.ok();
    return rc == SQLITE_ROW;
}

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

#undef ORB_CHECK_KEY

}  // namespace orb
