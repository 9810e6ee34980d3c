// The cursor of the keyed files above their storage: positioning,
// next/previous/skip, pages, exact reads and passes of reads.
#include <algorithm>
#include <limits>
#include <optional>

#include "runtime/storage/keyed_impl.hpp"

namespace orb {

using namespace keyed_detail;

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

// The read that goes on from the position in direction DIR, kept to the
// values of the key's first WITHIN components; none when the cursor is past
// that end already.
std::optional<StoreSeek> seek_from(const KeyedFile::Impl& m, int dir, int within) {
    // A key value alone (set_from) takes in every record number: the read
    // compares the key's components only.
    const bool value = m.seq_key != KeyedFile::RECORD_ORDER && m.pos_lo == std::numeric_limits<int64_t>::min() &&
                       m.pos_hi == std::numeric_limits<int64_t>::max();
    StoreRead q;
    if (dir > 0) {
        if (m.pos == Pos::END) return std::nullopt;
        if (m.pos == Pos::BOTH || m.pos == Pos::BEGIN) q = StoreRead::FIRST;
        else q = m.pos == Pos::INCL ? (value ? StoreRead::GE_VALUE : StoreRead::GE) : StoreRead::GT;
    } else {
        if (m.pos == Pos::BEGIN) return std::nullopt;
        if (m.pos == Pos::BOTH || m.pos == Pos::END) q = StoreRead::LAST;
        else q = m.pos == Pos::INCL ? (value ? StoreRead::LE_VALUE : StoreRead::LE) : StoreRead::LT;
    }
    // The record-number tiebreak among equal key values: the lowest bound
    // going on, the highest coming back from an inclusive position.
    const int64_t recno = q == StoreRead::LE ? m.pos_hi : m.pos_lo;
    return StoreSeek{m.seq_key, q, m.pos_rec.data(), recno, within};
}

// Makes sure a record to read in direction DIR is at batch_i: 1 yes, 0 no
// record there, -1 error (in the store's fault). Records read ahead are
// served only while the file's version is unchanged, that is while no other
// station has committed a change; our own writes drop the batch.
int fill_batch(KeyedFile::Impl& m, int dir) {
    if (m.batch_dir == dir && m.batch_i < m.batch_n) {
        int64_t v = m.store->version();
        if (v == m.batch_ver && v != -2) return 1;
    }
    m.batch_n = m.batch_i = 0;
    if (m.batch_dir != dir) m.next_fill = 1;
    m.batch_dir = dir;
    const int want = m.next_fill;
    const std::optional<StoreSeek> seek = seek_from(m, dir, 0);
    if (!seek) return 0;
    if (m.batch.size() < static_cast<size_t>(want) * m.slot_words) {
        m.batch.resize(static_cast<size_t>(want) * m.slot_words);
        m.batch_recno.resize(static_cast<size_t>(want));
    }
    const int64_t ver = m.store->version();
    bool ok = true;
    const int n = m.store->read(*seek, want, m.batch.data(), m.slot_words * sizeof(uint64_t), m.batch_recno.data(),
                                nullptr, ok);
    if (!ok) {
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
        int r = fill_batch(m, dir);
        if (r < 0) return fail_store();
        if (r == 0) return ran_off(m, dir, session_);
        void* cand = m.slot(m.batch_i);
        int64_t rn = m.batch_recno[static_cast<size_t>(m.batch_i)];
        if (want_hold) {
            if (!acquire_hold(rn, secs)) {
                m.drop_batch();
                return false;
            }
            // The record as it is now that it is ours.
            const int found = m.store->fetch(rn, buf_);
            if (found < 0) return fail_store();
            m.drop_batch();
            if (found == 0) {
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
    int r = fill_batch(*impl_, +1);
    if (r < 0) fail_store();
    else session_.ok();
    return r <= 0;
}

bool KeyedFile::bof() {
    if (!valid_key(layout_, impl_->seq_key) || !ensure_open()) return true;
    if (impl_->seq_key != RECORD_ORDER && !keys_ok_) {
        session_.fail(ERR_REBUILD_KEYS);
        return true;
    }
    int r = fill_batch(*impl_, -1);
    if (r < 0) fail_store();
    else session_.ok();
    return r <= 0;
}

bool KeyedFile::skip(int count) {
    ORB_CHECK_KEY(impl_->seq_key);
    Impl& m = *impl_;
    int dir = count < 0 ? -1 : +1;
    for (int i = 0; i < (count < 0 ? -count : count); ++i) {
        int r = fill_batch(m, dir);
        if (r < 0) return fail_store();
        if (r == 0) return ran_off(m, dir, session_);
        std::memcpy(m.pos_rec.data(), m.slot(m.batch_i), layout_.size);
        m.pos = Impl::Pos::EXCL;
        m.pos_lo = m.pos_hi = m.batch_recno[static_cast<size_t>(m.batch_i)];
        ++m.batch_i;
    }
    session_.ok();
    return true;
}

int KeyedFile::read_page(int dir, int max, void* recs, int64_t* recnos, int within, const std::vector<int>* fields,
                         bool ahead) {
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
    std::optional<StoreSeek> seek = seek_from(m, dir, within);
    int n = 0;
    bool ok = true;
    if (seek) {
        seek->ahead = ahead;
        n = m.store->read(*seek, max, recs, layout_.size, recnos, loaded, ok);
    }
    if (n > 0) {   // the reading goes on after the last record read
        std::memcpy(m.pos_rec.data(), static_cast<const char*>(recs) + static_cast<size_t>(n - 1) * layout_.size,
                    layout_.size);
        m.pos = Impl::Pos::EXCL;
        m.pos_lo = m.pos_hi = recnos[n - 1];
    }
    if (!ok) {
        fail_store();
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
    const int r = impl_->store->begin_reads();
    if (r < 0) return fail_store();
    if (r > 0) session_.ok();
    return true;
}

void KeyedFile::end_reads() { impl_->store->end_reads(); }

bool KeyedFile::get(int key) {
    if (key == RECORD_ORDER) return get_recno(cur_recno_);
    ORB_CHECK_KEY(key);
    int64_t rn = 0;
    const int found = impl_->store->find(key, buf_, hold_armed_ ? nullptr : buf_, rn);
    if (found < 0) return fail_store();
    if (found == 0) {
        hold_armed_ = false;
        return session_.fail(ERR_RECORD_NOT_FOUND);
    }
    if (!hold_armed_) {
        cur_recno_ = rn;
        session_.ok();
        return true;
    }
    return get_recno(rn);
}

int KeyedFile::get_each(int key, int count, void* recs, int64_t* recnos) {
    if (key == RECORD_ORDER || !valid_key(layout_, key)) return session_.fail(ERR_DATABASE, NO_SUCH_KEY_TEXT), -1;
    if (!ensure_open()) return -1;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS), -1;
    if (count <= 0) {
        session_.ok();
        return 0;
    }
    const int found = impl_->store->find_each(key, count, recs, layout_.size, recnos);
    if (found < 0) return fail_store(), -1;
    for (int i = 0; i < count; ++i)
        if (recnos[i] == 0) layout_.clear(static_cast<char*>(recs) + static_cast<size_t>(i) * layout_.size, 0);
    session_.ok();
    return found;
}

bool KeyedFile::get_recno(int64_t recno) {
    if (!ensure_open()) return false;
    bool want_hold = hold_armed_;
    hold_armed_ = false;
    // A held record is read after the hold is taken, so that what is read is
    // what no other station can change until it is released.
    if (want_hold && !acquire_hold(recno, hold_secs_)) return false;
    std::vector<uint64_t> tmp(impl_->slot_words);
    const int found = impl_->store->fetch(recno, tmp.data());
    if (found < 0) return fail_store();
    if (found == 0) {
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
    const FieldDef& first = layout_.fields[static_cast<size_t>(k.parts[0])];
    if (k.uniq == Uniq::UNIQUE_NONBLANK && first.get_text(static_cast<const char*>(buf_) + first.offset).empty()) {
        session_.ok();
        return false;
    }
    const int r = impl_->store->duplicate(key, buf_, except);
    if (r < 0) {
        fail_store();
        return false;
    }
    session_.ok();
    return r == 1;
}

int64_t KeyedFile::records() {
    if (!ensure_open()) return -1;
    const int64_t n = impl_->store->count();
    if (n < 0) {
        fail_store();
        return -1;
    }
    session_.ok();
    return n;
}

#undef ORB_CHECK_KEY

}  // namespace orb
