// Movements of quantities and counters above the storage: the checks of
// what is asked, the wait for another station's hold, and the one write
// transaction each runs in (see KeyedFile::move).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "runtime/storage/keyed_impl.hpp"

namespace orb {

namespace {
// Carries requests to move quantities, count up numbers and take movements back from the caller to
// the file's store. A request is checked first, then handed to the store inside a body given to
// write_record() or write_records(), and the store's int (negative for failure, 0 for nothing
// done, 1 for done) is turned into a Moved value or a number. The session's error is set on
// failure and cleared with session_.ok() on success. Requests that change fields also drop the
// records read ahead before they return.
bool is_field(const Layout& L, int field) { return field >= 0 && static_cast<size_t>(field) < L.fields.size(); }
}  // namespace

// True means refused, with the session's error already set, so the caller just returns. The index
// is checked before layout_.fields is read with it.
bool KeyedFile::refuse_moves(const std::vector<FieldMove>& changes) {
    if (changes.empty()) return session_.fail(ERR_DATABASE, "move: no changes"), true;
    for (size_t i = 0; i < changes.size(); ++i) {
        const int f = changes[i].field;
        if (!is_field(layout_, f)) return session_.fail(ERR_DATABASE, "move: no such field"), true;
        const FieldType kind = layout_.fields[static_cast<size_t>(f)].kind;
        if (kind != FieldType::LONG && kind != FieldType::REAL)
            return session_.fail(ERR_DATABASE, "move: not a quantity field"), true;
        // The field is part of the key in the movements table, so one source cannot hold two rows
        // for it. With fields 2, 5, 2 the third change meets the first at i = 2, j = 0 and the
        // whole request is refused before anything is written.
        for (size_t j = 0; j < i; ++j)
            if (changes[j].field == f) return session_.fail(ERR_DATABASE, "move: a field twice"), true;
    }
    return false;
}

// A list of one: move_all() gives one result per item, so an empty list here can only mean
// failure.
KeyedFile::Moved KeyedFile::move(int64_t recno, const std::vector<FieldMove>& changes, const MoveSource& source) {
    const std::vector<Moved> done = move_all({{recno, changes, source}});
    return done.empty() ? Moved::FAILED : done.front();
}

// Results stand in the order of the items. One failing item fails the whole call, and no partial
// list is returned.
std::vector<KeyedFile::Moved> KeyedFile::move_all(const std::vector<MoveItem>& items) {
    for (const MoveItem& m : items) {
        // Taken back only: a movement again to nowhere.
        const bool back_only = m.again && m.recno == 0 && m.changes.empty();
        // refuse_moves() rejects an empty list of changes, so an item that only takes back has to
        // go round it.
        if (!back_only && refuse_moves(m.changes)) return {};
    }
    if (refuse_damaged() || !ensure_open()) return {};
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS), std::vector<Moved>{};
    FileStore& st = *impl_->store;
    std::vector<int64_t> recnos;
    // Collects each record once, in the order first met, for write_records().
    const auto touch = [&recnos](int64_t r) {
        if (std::find(recnos.begin(), recnos.end(), r) == recnos.end()) recnos.push_back(r);
    };
    for (const MoveItem& m : items) {
        if (m.recno > 0) touch(m.recno);
        else if (!m.again || !m.changes.empty()) return session_.fail(ERR_RECORD_NOT_FOUND), std::vector<Moved>{};
        // The record a movement taken back changed is written too: its holds count.
        if (m.again) {
            // An item done again may leave one record for another: moved from record 7 to 9, it
            // puts 9 and then 7 in the list.
            int64_t before = 0;
            const int seen = st.moved(m.source, before);
            if (seen < 0) return fail_store(), std::vector<Moved>{};
            if (seen > 0 && before > 0) touch(before);
        }
    }
    std::vector<Moved> done;
    if (!write_records(recnos, false, [&] {
            // Starts from nothing on each run of the body, so the results still match the items
            // one to one if it runs more than once.
            done.clear();
            for (const MoveItem& m : items) {
                int back = 0;
                if (m.again) {
                    // Taking back must come before the new move: while the source's old rows are
                    // still there, the store would find the source recorded and change nothing.
                    back = st.move_back(m.source);
                    if (back < 0) return fail_store();
                }
                int r = 0;
                if (m.recno > 0) {
                    r = st.move(m.recno, m.changes, m.source);
                    if (r < 0) return fail_store();
                }
                // Drops the record of another movement in the same transaction, leaving its
                // quantities as they are. A source that was not recorded gives 0, which is no
                // failure.
                if (m.settles && st.forget(*m.settles) < 0) return fail_store();
                // A source recorded before and not marked again gives r = 0 and back = 0, hence
                // ALREADY.
                done.push_back(r == 1 || back == 1 ? Moved::DONE : Moved::ALREADY);
            }
            return true;
        }))
        return {};
    // Records read ahead may still hold the old quantities, so the next read has to fetch them
    // afresh.
    impl_->drop_batch();
    session_.ok();
    return done;
}

int KeyedFile::moved(const MoveSource& source) {
    if (!ensure_open()) return -1;
    int64_t recno = 0;
    const int r = impl_->store->moved(source, recno);
    if (r < 0) return fail_store(), -1;
    session_.ok();
    return r;
}

KeyedFile::Moved KeyedFile::move_back(const MoveSource& source) { return undo(source, true); }

// Shared by move_back() and forget(): with take_back the quantities are reversed and the record of
// the movement removed, without it only the record goes.
KeyedFile::Moved KeyedFile::undo(const MoveSource& source, bool take_back) {
    if (refuse_damaged() || !ensure_open()) return Moved::FAILED;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS), Moved::FAILED;
    FileStore& st = *impl_->store;
    // The record the movement changed, for its holds; inside the write the
    // movement is looked at again, and one that has gone meanwhile (another
    // station took it back) is taken back no more.
    int64_t recno = 0;
    const int seen = st.moved(source, recno);
    if (seen < 0) return fail_store(), Moved::FAILED;
    // Nothing recorded: no write transaction is begun at all.
    if (seen == 0) return session_.ok(), Moved::ALREADY;
    int done = 0;
    if (!write_record(recno, false, [&] {
            done = take_back ? st.move_back(source) : st.forget(source);
            return done >= 0 || fail_store();
        }))
        return Moved::FAILED;
    impl_->drop_batch();
    session_.ok();
    return done == 1 ? Moved::DONE : Moved::ALREADY;
}

int64_t KeyedFile::next_number(int64_t recno, int field) { return count_up(recno, field, nullptr); }

// Asked again with the same source, this returns the number given the first time and leaves the
// counter alone.
int64_t KeyedFile::next_number(int64_t recno, int field, const MoveSource& source) {
    return count_up(recno, field, &source);
}

int64_t KeyedFile::count_up(int64_t recno, int field, const MoveSource* source) {
    if (!is_field(layout_, field) || layout_.fields[static_cast<size_t>(field)].kind != FieldType::LONG)
        return session_.fail(ERR_DATABASE, "next_number: not a LONG field"), -1;
    if (refuse_damaged() || !ensure_open()) return -1;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS), -1;
    FileStore& st = *impl_->store;
    int64_t value = 0;
    if (!write_record(recno, false, [&] {
            const int r = source ? st.number(recno, field, *source, value) : st.increment(recno, field, value);
            if (r < 0) return fail_store();
            // Zero has two meanings here: from increment() no such record, from number() a source
            // that already has its number, which is then in value.
            if (r == 0 && !source) return session_.fail(ERR_RECORD_NOT_FOUND);
            // A LONG holds no more: the number would not be kept as given.
            if (value > std::numeric_limits<int32_t>::max()) return session_.fail(ERR_DATABASE, "next_number: counter is full");
            return true;
        }))
        return -1;
    impl_->drop_batch();
    session_.ok();
    return value;
}

// Records the source against the record with no change of quantity. It calls the store directly
// because move() refuses an empty list, and it keeps the records read ahead since no field of
// theirs changes.
KeyedFile::Moved KeyedFile::note(int64_t recno, const MoveSource& source) {
    if (refuse_damaged() || !ensure_open()) return Moved::FAILED;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS), Moved::FAILED;
    if (recno <= 0) return session_.fail(ERR_RECORD_NOT_FOUND), Moved::FAILED;
    FileStore& st = *impl_->store;
    int done = 0;
    if (!write_record(recno, false, [&] {
            done = st.move(recno, {}, source);
            return done >= 0 || fail_store();
        }))
        return Moved::FAILED;
    session_.ok();
    return done == 1 ? Moved::DONE : Moved::ALREADY;
}

KeyedFile::Moved KeyedFile::forget(const MoveSource& source) { return undo(source, false); }

// No value means failure; an empty list means that nothing is recorded for this way.
std::optional<std::vector<KeyedFile::MoveSource>> KeyedFile::sources(std::string_view way) {
    if (refuse_damaged() || !ensure_open()) return std::nullopt;
    std::vector<MoveSource> out;
    if (impl_->store->sources(way, out) < 0) return fail_store(), std::nullopt;
    session_.ok();
    return out;
}

}  // namespace orb
