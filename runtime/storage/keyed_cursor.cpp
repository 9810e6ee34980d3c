// The cursor of the keyed files: positioning, next/previous/skip, exact
// reads and passes of reads sharing one read transaction.
#include "runtime/storage/keyed_impl.hpp"

#include <algorithm>
#include <limits>
#include <optional>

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
using Pos = KeyedFile::Impl::Pos;

// The read that goes on from the position in direction DIR; none when the
// cursor is past that end already.
std::optional<Q> step_query(const KeyedFile::Impl& m, int dir) {
    // A key value alone (set_from) takes in every record number: the read
    // compares the key's components only.
    const bool value = m.seq_key != KeyedFile::RECORD_ORDER && m.pos_lo == std::numeric_limits<int64_t>::min() &&
                       m.pos_hi == std::numeric_limits<int64_t>::max();
    if (dir > 0) {
        if (m.pos == Pos::END) return std::nullopt;
        if (m.pos == Pos::BOTH || m.pos == Pos::BEGIN) return Q_FIRST;
        return m.pos == Pos::INCL ? (value ? Q_GE_VALUE : Q_GE) : Q_GT;
    }
    if (m.pos == Pos::BEGIN) return std::nullopt;
    if (m.pos == Pos::BOTH || m.pos == Pos::END) return Q_LAST;
    return m.pos == Pos::INCL ? (value ? Q_LE_VALUE : Q_LE) : Q_LT;
}

const std::string& step_text(const StepSql& t, Q q) {
    const std::string* texts[] = {&t.first, &t.last, &t.gt, &t.ge, &t.lt, &t.le, &t.ge_value, &t.le_value};
    return *texts[q];
}

// The statement of a page of FIELDS alone (the key's and the caller's), made
// on first use.
sql::Stmt& fields_stmt(KeyedFile::Impl& m, int key, int within, Q q, const std::vector<int>& fields) {
    for (KeyedFile::Impl::FieldsStmt& f : m.fields_stmts)
        if (f.key == key && f.within == within && f.q == q && f.fields == fields) return f.stmt;
    return m.fields_stmts.emplace_back(KeyedFile::Impl::FieldsStmt{key, within, q, fields, sql::Stmt()}).stmt;
}

// The statement of read Q from the cursor's position, kept to the values of
// the key's first WITHIN components, selecting FIELDS alone when given, with
// the position and LIMIT bound: 1 ready in OUT, 0 no record can be there, -1
// error (set). Reset it after use.
int bound_step(KeyedFile::Impl& m, const Layout& L, std::optional<Q> step, int within, int limit,
               const std::vector<int>* fields, KeyedSession& session, sql::Stmt*& out) {
    if (!step) return 0;
    const Q q = *step;
    const size_t qi = static_cast<size_t>(q);
    const int key = m.seq_key;
    const std::string* text;
    sql::Stmt* slot;
    if (key == KeyedFile::RECORD_ORDER) {
        const LayoutSql& r = m.queries;
        const std::string* texts[] = {&r.rec_first, &r.rec_last, &r.rec_gt, &r.rec_ge, &r.rec_lt, &r.rec_le};
        text = texts[qi];
        slot = &m.rec_stmts[qi];
    } else {
        const KeySql& ks = m.queries.key_sql[static_cast<size_t>(key)];
        if (within == 0) {
            text = &step_text(ks, q);
            slot = &m.key_stmts[static_cast<size_t>(key)][qi];
        } else {
            const size_t w = static_cast<size_t>(within - 1);
            text = &step_text(ks.within[w], q);
            if (text->empty()) return 0;   // no other record has every value
            slot = &m.within_stmts[static_cast<size_t>(key)][w][qi];
        }
    }
    sql::Stmt* s;
    if (fields) {
        sql::Stmt& f = fields_stmt(m, key, within, q, *fields);
        s = f.ok() ? &f : m.prep(f, select_only(L, *text, *fields));
    } else {
        s = m.prep(*slot, *text);
    }
    if (!s) {
        fail_sqlite(session, L, m.db, nullptr);
        return -1;
    }
    const void* rec = m.pos_rec.data();
    const bool from_position = q != Q_FIRST && q != Q_LAST;
    const int64_t rk = (q == Q_LE) ? m.pos_hi : m.pos_lo;
    int p = 1;
    if (key == KeyedFile::RECORD_ORDER) {
        if (from_position) s->bind(p++, rk);
    } else {
        // The kept components by equality, then the rest of the position.
        const KeyDef& k = L.keys[static_cast<size_t>(key)];
        const size_t kept = static_cast<size_t>(within);
        for (size_t i = 0; i < kept; ++i) bind_value(*s, p++, L.fields[static_cast<size_t>(k.parts[i])], rec);
        if (from_position) {
            for (size_t i = kept; i < k.parts.size(); ++i)
                bind_value(*s, p++, L.fields[static_cast<size_t>(k.parts[i])], rec);
            if (k.uniq != Uniq::UNIQUE && q != Q_GE_VALUE && q != Q_LE_VALUE) s->bind(p++, rk);
        }
    }
    s->bind(p, static_cast<int64_t>(limit));
    out = s;
    return 1;
}

// Steps S to its end, each row into the next of RECS (STRIDE bytes apart)
// with its record number in RECNOS; returns the rows read and in RC the
// result of the last step (SQLITE_DONE, or the failure that stopped it).
// Every field and the memo are loaded; with FIELDS, those alone.
int load_rows(sql::Stmt& s, const Layout& L, char* recs, size_t stride, int64_t* recnos, int& rc,
              const std::vector<int>* fields = nullptr) {
    int n = 0;
    while ((rc = s.step()) == SQLITE_ROW) {
        char* rec = recs + static_cast<size_t>(n) * stride;
        recnos[n] = fields ? load_fields(s, L, *fields, rec) : load_record(s, L, rec);
        ++n;
    }
    return n;
}

// Makes sure a record to read in direction DIR is at batch_i: 1 yes, 0 no
// record there, -1 error (set). Rows read ahead are served only while the
// file's data version is unchanged, that is while no other connection has
// committed a change; our own writes drop the batch.
int fill_batch(KeyedFile::Impl& m, const Layout& L, int dir, KeyedSession& session) {
    if (m.batch_dir == dir && m.batch_i < m.batch_n) {
        int64_t v = m.version();
        if (v == m.batch_ver && v != -2) return 1;
    }
    m.batch_n = m.batch_i = 0;
    if (m.batch_dir != dir) m.next_fill = 1;
    m.batch_dir = dir;
    const int want = m.next_fill;
    sql::Stmt* s = nullptr;
    const int r = bound_step(m, L, step_query(m, dir), 0, want, nullptr, session, s);
    if (r <= 0) return r;
    int64_t ver = m.version();
    sql::Use u(*s);
    if (m.batch.size() < static_cast<size_t>(want) * m.slot_words) {
        m.batch.resize(static_cast<size_t>(want) * m.slot_words);
        m.batch_recno.resize(static_cast<size_t>(want));
    }
    int rc;
    const int n = load_rows(*s, L, reinterpret_cast<char*>(m.batch.data()), m.slot_words * sizeof(uint64_t),
                            m.batch_recno.data(), rc);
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
    m.pos = dir > 0 ? Pos::END : Pos::BEGIN;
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

int KeyedFile::read_page(int dir, int max, void* recs, int64_t* recnos, int within, const std::vector<int>* fields) {
    Impl& m = *impl_;
    const int key = m.seq_key;
    if (!valid_key(layout_, key)) return session_.fail(ERR_DATABASE, NO_SUCH_KEY_TEXT), 0;
    if (!ensure_open()) return 0;
    if (key != RECORD_ORDER && !keys_ok_) return session_.fail(ERR_REBUILD_KEYS), 0;
    // Kept to the values of the position: there must be one, and the key
    // must have that many components.
    const std::vector<int> no_parts;
    const std::vector<int>& parts = key == RECORD_ORDER ? no_parts : layout_.keys[static_cast<size_t>(key)].parts;
    if (within < 0 || within > static_cast<int>(parts.size()) || (within > 0 && m.pos == Impl::Pos::BOTH))
        return session_.fail(ERR_DATABASE, NO_SUCH_KEY_TEXT), 0;
    // Some fields only: the key's components always come too, for reading on.
    if (fields) {
        auto has = [&](int f) { return std::find(m.page_fields.begin(), m.page_fields.end(), f) != m.page_fields.end(); };
        m.page_fields = parts;
        for (int f : *fields) {
            if (f < 0 || static_cast<size_t>(f) >= layout_.fields.size())
                return session_.fail(ERR_DATABASE, "read_page: no such field"), 0;
            if (!has(f)) m.page_fields.push_back(f);
        }
        // A field that is not in the key, so that every record is still
        // read where the file keeps it and not from the key alone: damage
        // in a record is met as the reads one by one meet it.
        if (m.page_fields.size() == parts.size() && key != RECORD_ORDER)
            for (int f = 0; f < static_cast<int>(layout_.fields.size()); ++f)
                if (!has(f)) {
                    m.page_fields.push_back(f);
                    break;
                }
    }
    m.drop_batch();
    if (max <= 0) {
        session_.ok();
        return 0;
    }
    const std::vector<int>* loaded = fields ? &m.page_fields : nullptr;
    sql::Stmt* s = nullptr;
    const int r = bound_step(m, layout_, step_query(m, dir), within, max, loaded, session_, s);
    if (r < 0) return 0;
    int n = 0, rc = SQLITE_DONE;
    if (r > 0) {
        sql::Use u(*s);
        n = load_rows(*s, layout_, static_cast<char*>(recs), layout_.size, recnos, rc, loaded);
    }
    if (n > 0) {   // the reading goes on after the last record read
        std::memcpy(m.pos_rec.data(), static_cast<const char*>(recs) + static_cast<size_t>(n - 1) * layout_.size,
                    layout_.size);
        m.pos = Impl::Pos::EXCL;
        m.pos_lo = m.pos_hi = recnos[n - 1];
    }
    if (rc != SQLITE_DONE) {
        fail_sqlite(session_, layout_, m.db, nullptr);
        return n;
    }
    if (n == max) {
        session_.ok();
        return n;
    }
    // Short of MAX: at the end of the file the cursor is past it, as after a
    // read that found nothing; at the end of the values it stays after the
    // last record read.
    if (within == 0) ran_off(m, dir, session_);
    else session_.fail(ERR_NOT_AVAILABLE);
    return n;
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
