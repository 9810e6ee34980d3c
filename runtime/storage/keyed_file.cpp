// The keyed files above their storage: opening and exclusive use, holds,
// writes, reservations and mass updates, on the file's FileStore.
#include <algorithm>

#include "runtime/storage/keyed_impl.hpp"

namespace orb {

namespace keyed_detail {

std::string network_fs_text(const std::string& fs) {
    std::string text = error_text(ERR_NETWORK_FS);
    text.append(" (").append(fs).append(
        "): KEEP THE DATA ON A LOCAL DISK; STATIONS ON OTHER MACHINES NEED THE DATABASE SERVER");
    return text;
}

// Leaves the text with the session under the file's disk name as well as failing the call.
// refuse_damaged() looks there by the same name, so later writes, rebuilds and passes on the file
// are turned away with this text before they reach the store.
bool fail_damaged(KeyedSession& session, const Layout& L, const std::string& why) {
    std::string text = error_text(ERR_DAMAGED);
    text.append(": ").append(L.disk).append(" (").append(why).append(")");
    session.mark_damaged(L.disk, text);
    return session.fail(ERR_DAMAGED, text);
}

// Carries a fault of the store over to the session. Damage alone takes the longer way through
// fail_damaged(), since it must also be remembered for later calls.
bool fail_fault(KeyedSession& session, const Layout& L, const StoreFault& fault) {
    if (fault.code == ERR_DAMAGED) return fail_damaged(session, L, fault.text);
    return session.fail(fault.code, fault.text);
}

}  // namespace keyed_detail

using namespace keyed_detail;

// The room needed is rounded up and the free room down, so the message does not make the shortage
// look smaller than it is: a need of 1025 bytes reads as 2 KB, and 2047 bytes free read as 1 KB.
std::string disk_full_text(uint64_t need, std::optional<uint64_t> free) {
    std::string text = error_text(ERR_DISK_FULL);
    text.append(": NEED ").append(std::to_string((need + 1023) / 1024)).append(" KB");
    if (free) text += ", " + std::to_string(*free / 1024) + " KB FREE";
    return text;
}

// Nothing is opened here; open() or the first call that goes through ensure_open() does that. The
// buffer stays the caller's: it must hold layout.size bytes and live as long as this object, which
// copies records in and out of it and does not free it.
KeyedFile::KeyedFile(KeyedSession& session, const Layout& layout, void* buffer)
    : session_(session), layout_(layout), buf_(buffer), impl_(std::make_unique<Impl>(session, layout)) {}

// The order matters: drop_own_reservations() does nothing once the store is closed, so it has to
// come before close_all().
KeyedFile::~KeyedFile() {
    drop_own_reservations();
    if (held_recno_) session_.release_hold(layout_.disk, held_recno_, held_token_);
    impl_->close_all();
}

std::filesystem::path KeyedFile::path() const { return session_.dir() / layout_.disk; }

bool KeyedFile::is_open() const { return impl_->store->is_open(); }

bool KeyedFile::fail_store() { return fail_fault(session_, layout_, impl_->store->fault()); }

// The sense is the reverse of most methods here: true means the call was refused and the error is
// set, false means it may go on.
bool KeyedFile::refuse_damaged() {
    const std::string& text = session_.damage_text(layout_.disk);
    if (text.empty()) return false;
    session_.fail(ERR_DAMAGED, text);
    return true;
}

// ---------------------------------------------------------------- opening
bool KeyedFile::open(Access mode) {
    // A second open in the same mode succeeds and leaves cursor and hold as they are. Another mode
    // is refused, not switched to: the caller has to close first.
    if (is_open()) {
        if (mode == mode_) {
            session_.ok();
            return true;
        }
        return session_.fail(ERR_ALREADY_OPEN);
    }
    if (!open_store(mode, false)) return false;
    // Reservations left by stations that died go at once. The file is open
    // and usable even if that cannot be done now: the next sweep tries again.
    if (impl_->store->ready_marks()) sweep_reservations();
    else fail_store();
    // Clears any error the sweep has left in the session, because the open itself has succeeded.
    session_.ok();
    return true;
}

// The part of opening that with_exclusive() shares with open(): it does not sweep reservations and
// does not look whether the file is open already. Each success starts the cursor afresh, in record
// order and with no position.
bool KeyedFile::open_store(Access mode, bool for_rebuild) {
    Impl& m = *impl_;
    const std::string& net = session_.network_fs();
    if (!net.empty()) return session_.fail(ERR_NETWORK_FS, network_fs_text(net));
    // The station is told while a file left by a dead station is recovered
    // and checked (seconds on a big file), until this open is over.
    struct CheckNotice {
        KeyedSession& s;
        const std::string disk;
        bool on = false;
        CheckNotice(KeyedSession& ss, const char* d) : s(ss), disk(d) {}
        void start() {
            // Remembers whether anyone was told, so that the destructor reports an end only after
            // a reported start. The destructor runs on the failing return too.
            on = static_cast<bool>(s.on_check);
            if (on) s.on_check(disk, true);
        }
        ~CheckNotice() {
            if (on && s.on_check) s.on_check(disk, false);
        }
    } notice(session_, layout_.disk);
    bool keys_ok = true;
    if (!m.store->open(mode, for_rebuild, keys_ok, [&] { notice.start(); })) return fail_store();
    mode_ = mode;
    // A file whose keys are not in order still opens. Reading in record order goes on working,
    // while writes and reads by key fail with ERR_REBUILD_KEYS until rebuild() sets this to true.
    keys_ok_ = keys_ok;
    m.seq_key = RECORD_ORDER;
    m.pos = Impl::Pos::BOTH;
    m.drop_batch();
    session_.ok();
    return true;
}

// Reservations go first, while the store is still open to delete them. An armed hold is forgotten
// too, or it would fall on the first read after the file is opened again.
bool KeyedFile::close() {
    drop_own_reservations();
    if (held_recno_) release();
    impl_->close_all();
    hold_armed_ = false;
    session_.ok();
    return true;
}

// Lets most calls work on a file that was never opened explicitly; it is then shared.
// sweep_reservations() calls this as well, but open() reaches the sweep only once the store is
// open, so the two do not go round in circles.
bool KeyedFile::ensure_open() {
    if (is_open()) return true;
    return open(Access::Shared);
}

bool KeyedFile::create() {
    if (is_open()) return session_.fail(ERR_ALREADY_OPEN);
    const std::string& net = session_.network_fs();
    if (!net.empty()) return session_.fail(ERR_NETWORK_FS, network_fs_text(net));
    if (!impl_->store->create()) return fail_store();
    session_.ok();
    return true;
}

bool KeyedFile::rebuild(bool pack) {
    impl_->drop_batch();
    if (!impl_->store->rebuild_keys()) return fail_store();
    // Set before packing: if compact() fails, the call fails, but the keys just built are usable.
    keys_ok_ = true;
    if (pack && !impl_->store->compact()) return fail_store();
    session_.ok();
    return true;
}

// Rebuilds in place when this object already has the file exclusively. Otherwise the file is
// closed, opened exclusively, rebuilt, closed, and opened shared again if it was open before. On
// that way a hold is released by close() and the cursor loses its key and position, because
// open_store() resets them.
bool KeyedFile::with_exclusive(bool pack) {
    if (refuse_damaged()) return false;
    bool was_open = is_open();
    Access was = mode_;
    if (was_open && was == Access::Exclusive) return rebuild(pack);
    if (was_open) {
        // The station stays, and so do its reservations.
        const int64_t keep = impl_->resv_session;
        // With no session number set, the drop_own_reservations() inside close() returns at once
        // and the marked records stay. The number is put back afterwards so that the real close
        // still removes them.
        impl_->resv_session = 0;
        close();
        impl_->resv_session = keep;
    }
    if (!open_store(Access::Exclusive, true)) {
        // Saved before reopening, since open_store() puts its own result into the session and the
        // reason for the first failure would be lost.
        int code = session_.errorcode();
        std::string text = session_.error();
        if (was_open) open_store(Access::Shared, false);
        return session_.fail(code, text);
    }
    bool ok = rebuild(pack);
    int code = session_.errorcode();
    std::string text = session_.error();
    impl_->close_all();
    bool reopened = !was_open || open_store(Access::Shared, false);
    if (!ok) return session_.fail(code, text);   // the rebuild's error comes first
    if (!reopened) return false;
    session_.ok();
    return true;
}

bool KeyedFile::build_keys() { return with_exclusive(false); }
bool KeyedFile::pack() { return with_exclusive(true); }

FileCheck check_file(const std::filesystem::path& dir, const Layout& layout) {
    return store_backend_for(dir).check(dir, layout);
}

// ---------------------------------------------------------------- holds
void KeyedFile::hold(double seconds) {
    // Only arms the hold. The next read that finds a record, by step() or get_recno(), takes it
    // through acquire_hold() and disarms it again.
    hold_armed_ = true;
    hold_secs_ = seconds;
    session_.ok();
}

// An object has one hold at a time, so a hold on another record is given up before the new one is
// tried, and stays given up if the new one fails. Negative seconds wait without limit, 0 tries
// once, and 0.25 becomes 250 ms.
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
        // The last nap is cut to the time left, so that a final try comes at the limit: with 30 ms
        // left and a longer retry interval it sleeps 30 ms.
        if (limit_ms >= 0 && limit_ms - waited < nap) nap = limit_ms - waited;
        clock.sleep_ms(nap > 0 ? nap : 1);
    }
}

bool KeyedFile::release() {
    if (held_recno_) {
        int64_t r = held_recno_;
        // Forgotten before the registry is asked, so a release that fails is not tried again by
        // close() or the destructor.
        held_recno_ = 0;
        if (!session_.release_hold(layout_.disk, r, held_token_)) return false;
    }
    hold_armed_ = false;
    session_.ok();
    return true;
}

// ---------------------------------------------------------------- writes
enum { W_ADD, W_PUT, W_DEL, W_RESERVE, W_PUT_HELD };

bool KeyedFile::add() { return write(W_ADD); }
bool KeyedFile::put() { return write(W_PUT); }
bool KeyedFile::put_keeping_hold() { return write(W_PUT_HELD); }
bool KeyedFile::del() { return write(W_DEL); }

// Changes the listed records in one write transaction and returns how many were updated, or -1
// with the error in the session. Records that are gone, or for which change returns false, are
// passed over. It works on a copy of its own, so the caller's buffer and current record stay as
// they are.
int64_t KeyedFile::change_each(const std::vector<int64_t>& recnos, const std::function<bool(void* rec)>& change) {
    if (refuse_damaged() || !ensure_open()) return -1;
    // fail() sets the error and yields false, which would turn into a count of 0; the comma makes
    // the result -1 instead.
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS), -1;
    if (recnos.empty()) return session_.ok(), 0;
    FileStore& st = *impl_->store;
    // Whole 8-byte words keep the record aligned for the caller's structure: a size of 20 gives 3
    // words, that is 24 bytes.
    std::vector<uint64_t> rec((layout_.size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    int64_t written = 0;
    const bool ok = write_records(recnos, false, [&] {
        written = 0;
        for (const int64_t r : recnos) {
            const int got = st.fetch(r, rec.data());
            if (got < 0) return fail_store();
            if (got == 0 || !change(rec.data())) continue;
            const int done = st.update(r, rec.data());
            if (done < 0) return fail_store();
            if (done > 0) ++written;
        }
        return true;
    });
    if (!ok) return -1;
    impl_->drop_batch();
    session_.ok();
    return written;
}

// New records and existing ones take different ways. An insert needs no look at holds on the
// record. A change or deletion acts on cur_recno_ and goes through write_record(), which checks
// the holds first.
bool KeyedFile::write(int kind) {
    if (refuse_damaged()) return false;
    if (!ensure_open()) return false;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS);
    Impl& m = *impl_;
    FileStore& st = *m.store;
    if (kind == W_ADD || kind == W_RESERVE) {
        HoldRegistry* owner = nullptr;
        if (kind == W_RESERVE) {
            // Done before the transaction below is begun, because the sweep may open a write
            // transaction of its own on the same store.
            if (sweep_reservations() < 0) return false;
            if (!(owner = session_.holds())) return false;
            if (!owner->ready()) return session_.fail(ERR_DATABASE, owner->last_error());
        }
        WriteTxn txn(st);
        if (!txn.begin()) return fail_store();
        // A number left behind by a deleted record is taken, as a number on
        // file is: the caller tries the next one.
        if (kind == W_RESERVE && kept_numbers_ >= 0) {
            const int64_t given = st.given(kept_numbers_);
            if (given < 0) return fail_store();
            const KeyDef& key = layout_.key(kept_numbers_);
            // With 120 as the highest number given, a buffer holding 120 or less is refused and
            // 121 goes on to the insert.
            if (whole_number(buf_, layout_.field(key.parts.at(0))) <= given) return session_.fail(ERR_DUPLICATE_KEY);
        }
        int64_t r = 0;
        if (!st.insert(buf_, r)) return fail_store();
        // The mark goes in with the record: no crash can leave an unmarked
        // placeholder.
        if (owner && !st.mark(r, static_cast<int64_t>(owner->slot()), owner->session_id())) return fail_store();
        if (!txn.commit()) return fail_store();
        // Set only once the commit stands. drop_own_reservations() deletes by this session number,
        // so one value serves for several reservations.
        if (owner) m.resv_session = owner->session_id();
        m.drop_batch();
        // The new record becomes the current one, so a put() or del() that follows acts on it.
        cur_recno_ = r;
        session_.ok();
        return true;
    }

    const int64_t r = cur_recno_;
    if (r <= 0) return session_.fail(ERR_NOT_AVAILABLE);
    const bool written = write_record(r, kind != W_PUT_HELD, [&] {
        // The number has to be read from the stored record, so this comes before remove(). Both
        // are in one transaction: the deletion cannot be committed without the number it leaves
        // behind.
        if (kind == W_DEL && kept_numbers_ >= 0 && !leave_number(r)) return false;
        const int done = kind == W_DEL ? st.remove(r) : st.update(r, buf_);
        if (done < 0) return fail_store();
        if (done == 0) return session_.fail(ERR_RECORD_NOT_FOUND);
        // Saved or deleted, a reserved record is a reservation no more.
        return st.unmark(r) || fail_store();
    });
    if (!written) return false;
    m.drop_batch();
    // No record is current after a deletion, so a second del() or a put() fails with
    // ERR_NOT_AVAILABLE until another is read or added.
    if (kind == W_DEL) cur_recno_ = 0;
    session_.ok();
    return true;
}

bool KeyedFile::write_record(int64_t r, bool release, const std::function<bool()>& step) {
    return write_records({r}, release, step);
}

// Each round begins a new transaction and checks the holds on all the records before anything is
// written. The step therefore runs once at most, and only when no other station holds one of them.
// A step that returns false must have set the error itself; nothing is committed then.
bool KeyedFile::write_records(const std::vector<int64_t>& rs, bool release, const std::function<bool()>& step) {
    FileStore& st = *impl_->store;
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    Clock& clock = session_.clock();
    const int64_t start = now_ms_of(clock);
    for (;;) {
        // Lock order: the data file first, then the holds. A station taking
        // a hold never has the data file locked, so this cannot deadlock, and
        // no hold can be taken or broken between our check and our commit.
        WriteTxn txn(st);
        if (!txn.begin()) return fail_store();
        if (!txn.begin_holds(*h)) return session_.fail(txn.holds_lost() ? ERR_HELD : ERR_DATABASE, h->last_error());
        bool foreign = false;
        for (const int64_t r : rs) {
            // The token is shown only for the record this object holds, so that its own hold is
            // not taken for another station's.
            const bool mine = held_recno_ == r;
            const HoldRegistry::State hs =
                h->state(layout_.disk, r, mine ? held_token_ : 0, now_ms_of(clock), session_.hold_limit());
            // A hold that was lost means the record may have been changed since it was read, so
            // the write is refused at once without waiting.
            if (hs == HoldRegistry::State::LOST) {
                const char* why = h->lost_text(held_token_);
                held_recno_ = 0;
                return why ? session_.fail(ERR_HELD, why) : session_.fail(ERR_HELD);
            }
            if (hs == HoldRegistry::State::FOREIGN) {
                foreign = true;
                break;
            }
        }
        if (foreign) {
            txn.rollback();   // not kept while waiting
            int64_t waited = now_ms_of(clock) - start;
            // Checked after a full attempt, so a wait of 0 still means one try before ERR_HELD.
            if (waited >= session_.write_wait_ms()) return session_.fail(ERR_HELD);
            clock.sleep_ms(kHoldRetryMs);
            continue;
        }
        if (!step()) return false;
        if (!txn.commit()) return fail_store();
        const int64_t held = held_recno_;
        // The hold goes only if its record was among those written: holding 7, a write of 3 and 7
        // drops it, a write of 3 alone keeps it.
        const bool drop = release && held != 0 && std::find(rs.begin(), rs.end(), held) != rs.end();
        bool dropped = false;
        if (drop) {
            dropped = h->release(layout_.disk, held, held_token_);
            held_recno_ = 0;
        }
        // The record is written; only dropping our hold failed: again on its own.
        if (!txn.commit_holds()) dropped = false;
        if (drop && !dropped) session_.release_hold(layout_.disk, held, held_token_);
        return true;
    }
}

// ---------------------------------------------------------------- reservations
// A reservation is a record with a mark in its file: its record number and
// the station (holds slot and session) that made it.

bool KeyedFile::add_reserved() { return write(W_RESERVE); }

// Inside the deletion's write: the number of record R as stored, unless R
// is a reservation.
bool KeyedFile::leave_number(int64_t r) {
    FileStore& st = *impl_->store;
    const int mark = st.marked(r);
    if (mark < 0) return fail_store();
    // The number of a reservation was never used for a saved record, so it is not kept back and
    // can be given again.
    if (mark > 0) return true;
    std::vector<uint64_t> rec((layout_.size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    const int got = st.fetch(r, rec.data());
    if (got < 0) return fail_store();
    if (got == 0) return true;   // gone already: the deletion says so
    const KeyDef& key = layout_.key(kept_numbers_);
    const int64_t number = whole_number(rec.data(), layout_.field(key.parts.at(0)));
    return st.give(kept_numbers_, number) || fail_store();
}

int64_t KeyedFile::highest_given(int number_key) {
    if (refuse_damaged() || !ensure_open()) return -1;
    session_.ok();
    const int64_t high = impl_->store->given(number_key);
    if (high < 0) return fail_store(), -1;
    return high;
}

// False stands for both "not reserved" and a failure; the session's error tells them apart.
bool KeyedFile::reserved(int64_t recno) {
    if (!ensure_open()) return false;
    session_.ok();
    const int r = impl_->store->marked(recno);
    if (r < 0) return fail_store();
    return r == 1;
}

// Looks twice: first without a write transaction, so that the usual call does not lock the file,
// then again under the locks, where the deleting is done. Returns the number of records removed,
// or -1 with the error set.
int64_t KeyedFile::sweep_reservations() {
    if (!ensure_open()) return -1;
    Impl& m = *impl_;
    FileStore& st = *m.store;
    session_.ok();
    std::vector<StoreMark> marks;
    if (!st.marks(marks)) {
        fail_store();
        return -1;
    }
    if (marks.empty()) return 0;   // the usual case: one look at no marks
    HoldRegistry* h = session_.holds();
    if (!h) return -1;
    bool any_gone = false;
    for (const StoreMark& k : marks) any_gone = any_gone || !h->alive(static_cast<int>(k.slot), k.session);
    if (!any_gone) return 0;
    if (refuse_damaged()) return -1;

    // Again inside one write transaction: what was seen above may have been
    // saved, deleted or swept by another station meanwhile.
    WriteTxn txn(st);
    if (!txn.begin()) {
        fail_store();
        return -1;
    }
    if (!txn.begin_holds(*h)) {
        session_.fail(txn.holds_lost() ? ERR_HELD : ERR_DATABASE, h->last_error());
        return -1;
    }
    auto undo = [&] {
        fail_store();
        return int64_t{-1};
    };
    if (!st.marks(marks)) return undo();
    const int64_t now = now_ms_of(session_.clock());
    int64_t gone = 0;
    for (const StoreMark& k : marks) {
        if (h->alive(static_cast<int>(k.slot), k.session)) continue;
        // A live station that holds it (it opened the blank record) keeps it.
        if (h->state(layout_.disk, k.recno, 0, now, session_.hold_limit()) == HoldRegistry::State::FOREIGN)
            continue;
        // Only a negative result is a failure. A marked record that is already gone gives no
        // error, and its mark is still removed.
        if (st.remove(k.recno) < 0) return undo();
        if (!st.unmark(k.recno)) return undo();
        ++gone;
    }
    if (!txn.commit()) return undo();
    // The result does not matter: the holds were locked only to keep them still during the checks,
    // and nothing in them was changed.
    txn.commit_holds();
    m.drop_batch();
    session_.ok();
    return gone;
}

// This station's reservations in the file go with it: whatever it leaves
// open when it closes the file (or ends) was never saved.
void KeyedFile::drop_own_reservations() {
    Impl& m = *impl_;
    if (!m.resv_session || !is_open()) return;
    const int64_t session = m.resv_session;
    m.resv_session = 0;
    // Failures from here on are silent, as close() and the destructor have no use for them. Marks
    // that stay behind are found by a later sweep once this station no longer counts as alive.
    WriteTxn txn(*m.store);
    if (!txn.begin()) return;
    if (m.store->drop_marked(session)) txn.commit();
    m.drop_batch();
}

// ---------------------------------------------------------------- mass update
bool KeyedFile::rewrite_each(const std::vector<int>& fields, const std::function<void(void*)>& edit,
                              PassCount* count, int batch, std::string_view name,
                              const std::function<void(const PassCount&)>& after_batch) {
    PassCount local;
    PassCount& c = count ? *count : local;
    // Cleared before the first check, so that a call refused early does not leave the counts of an
    // earlier pass.
    c = PassCount{};
    if (refuse_damaged()) return false;
    if (!ensure_open()) return false;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS);
    if (batch < 1) batch = 1;
    if (fields.empty()) return session_.fail(ERR_DATABASE, "rewrite_each: no fields");
    for (const int f : fields)
        if (f < 0 || static_cast<size_t>(f) >= layout_.fields.size())
            return session_.fail(ERR_DATABASE, "rewrite_each: no such field");
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    Impl& m = *impl_;
    FileStore& st = *m.store;
    m.drop_batch();
    const size_t words = m.slot_words;
    std::vector<uint64_t> recs(words * static_cast<size_t>(batch));
    std::vector<int64_t> recnos(static_cast<size_t>(batch));
    Clock& clock = session_.clock();
    int64_t after = 0;
    const int64_t started = now_ms_of(clock);
    int64_t total = 0;
    // A named pass keeps its progress up to date inside each batch's own
    // transaction, and removes it with the last one.
    auto progress = [&](bool last, int64_t done) {
        // The total is counted in the first batch only, while after is still 0, and is reused for
        // the later ones. Removing the entry with the last batch means that an entry found later
        // belongs to a pass that has not finished.
        if (name.empty()) return true;
        if (after == 0 && (total = st.count()) < 0) return false;
        if (last) return st.save_pass(name, nullptr);
        const PassProgress p{started, done, total};
        return st.save_pass(name, &p);
    };
    for (;;) {
        // Lock order as in write(): the data file first, then the holds.
        WriteTxn txn(st);
        if (!txn.begin()) return fail_store();
        // Read inside the write transaction, so no other station can change a record between this
        // read and its update. Each batch commits on its own: a later failure leaves the earlier
        // batches written.
        const int n = st.read_after(after, batch, recs.data(), words * sizeof(uint64_t), recnos.data());
        if (n < 0) return fail_store();
        // Reached when the file is empty, or when the records that followed the previous batch
        // were deleted before this one began.
        if (n == 0) {
            // Nothing was written: a pass without a name has nothing to commit.
            if (name.empty()) break;
            if (!progress(true, c.rewritten) || !txn.commit()) return fail_store();
            break;
        }
        if (!txn.begin_holds(*h)) return session_.fail(txn.holds_lost() ? ERR_HELD : ERR_DATABASE, h->last_error());
        if (!st.prepare_fields(fields)) return fail_store();
        const int64_t now = now_ms_of(clock);
        int64_t written = 0, held = 0;
        for (int i = 0; i < n; ++i) {
            const int64_t r = recnos[static_cast<size_t>(i)];
            // The pointer counts in 8-byte words, while read_after() was given the same distance
            // in bytes: with 3 words a record, the third one starts at word 6.
            void* rec = recs.data() + static_cast<size_t>(i) * words;
            const int64_t token = held_recno_ == r ? held_token_ : 0;
            // Unlike write_records(), a pass does not wait for a held record. It is counted and
            // skipped, and since after moves beyond it, this pass does not come back to it.
            if (h->state(layout_.disk, r, token, now, session_.hold_limit()) == HoldRegistry::State::FOREIGN) {
                ++held;
                continue;
            }
            // The edit works in the program's own record buffer, so whatever was there before the
            // pass is overwritten.
            std::memcpy(buf_, rec, layout_.size);
            edit(buf_);
            if (!st.update_fields(buf_, r)) return fail_store();
            ++written;
        }
        // The last batch: no record follows it (a full one may be the last too).
        bool last = n < batch;
        // A short batch is known to be the last, a full one needs a look ahead. With 200 records
        // and batches of 100, the second is full and only any_after() shows that nothing follows.
        if (!last) {
            const int more = st.any_after(recnos[static_cast<size_t>(n - 1)]);
            if (more < 0) return fail_store();
            last = more == 0;
        }
        if (!progress(last, c.rewritten + written) || !txn.commit()) return fail_store();
        txn.commit_holds();
        // Added only after the commit, so the counts the caller sees in after_batch, or after a
        // failure, are of records really written.
        c.rewritten += written;
        c.held += held;
        after = recnos[static_cast<size_t>(n - 1)];
        cur_recno_ = after;
        if (after_batch) after_batch(c);
        if (last) break;
    }
    m.drop_batch();
    // The position is dropped but the key of the sequence stays, so next() starts at the first
    // record of that order.
    m.pos = Impl::Pos::BOTH;
    session_.ok();
    return true;
}

// Empty both when no such pass is recorded and when the lookup fails; only the failure leaves an
// error in the session.
std::optional<KeyedFile::PassProgress> KeyedFile::unfinished_pass(std::string_view name) {
    if (!ensure_open()) return std::nullopt;
    session_.ok();
    PassProgress p;
    const int r = impl_->store->load_pass(name, p);
    if (r < 0) fail_store();
    if (r <= 0) return std::nullopt;
    return p;
}

}  // namespace orb
