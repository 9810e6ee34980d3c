// The storage behind the keyed files.
//
// KeyedFile and KeyedSession (keyed.hpp) hold everything about the keyed
// files that does not depend on how the records are kept: the error codes
// and their texts, refusing writes to a damaged file, holds and the wait for
// them, reservations, the cursor (its position, the record-number tiebreak
// between records of equal key values, the records read ahead), the record
// buffer, and the steps of exclusive use. What they ask of the storage is
// here: a StoreBackend opens a data directory's holds and makes the
// FileStore of each data file, which reads and writes that file's records.
//
// A failing operation returns false (or -1) and leaves a StoreFault: the
// error code of keyed.hpp and its text. The storage decides what a failure
// is (a duplicate key, damage, a full disk, ...); KeyedFile reports it.
// Nothing here is shown to anyone, and no storage touches the session's
// error.
//
// There are two storages: SQLite (keyed_sqlite_store.hpp), the data files
// in the data directory, and PostgreSQL (pg_store.hpp), the data directory
// naming a server. store_backend_for() chooses between them, in one place
// (keyed_session.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"

namespace orb {

// A failure of the storage. CODE is one of the ERR_ codes; TEXT is the whole
// error text, except for ERR_DAMAGED, where it is the storage's finding
// alone (KeyedFile names the file around it and marks it damaged).
struct StoreFault {
    int code = ERR_NONE;
    std::string text;
};

// The reads of an order from a position: the first or the last records; the
// records after (GT, GE) or before (LT, LE) a key value and record number;
// GE_VALUE and LE_VALUE compare the key's components alone, whatever the
// record number. In a key's order, records with equal key values follow
// each other by record number (a UNIQUE key has no equal values).
enum class StoreRead : uint8_t { FIRST, LAST, GT, GE, LT, LE, GE_VALUE, LE_VALUE };

// What a read starts from: the order (a key, or KeyedFile::RECORD_ORDER),
// the read, the position's record (its key components) and record number.
// WITHIN > 0 keeps the read to the records whose first WITHIN key
// components have the position's values.
struct StoreSeek {
    int key = KeyedFile::RECORD_ORDER;
    StoreRead read = StoreRead::FIRST;
    const void* rec = nullptr;
    int64_t recno = 0;
    int within = 0;
    // The reader asks for the page after this one next, in the same pass of
    // reads (KeyedFile::read_page's AHEAD).
    bool ahead = false;
};

// A reservation mark: the record and the station that made it.
struct StoreMark {
    int64_t recno, slot, session;
};

// One movement's row as a store keeps it (see FileStore::move): the source,
// the field (empty for a note), the record moved and what was added.
struct StoreMoveRow {
    KeyedFile::MoveSource source;
    std::string field;
    int64_t recno = 0;
    double delta = 0;
};

// One data file of one station.
class FileStore {
public:
    virtual ~FileStore() = default;
    const StoreFault& fault() const { return fault_; }

    // ---- opening
    // Opens the file for MODE, checking it is the layout's file. CHECKING
    // is called when the file must be checked before use (its last user did
    // not close it), before the check. KEYS_OK is false when the keys must
    // be rebuilt: a shared open then fails with ERR_REBUILD_KEYS, unless
    // FOR_REBUILD. A failed open leaves the file closed.
    virtual bool open(Access mode, bool for_rebuild, bool& keys_ok, const std::function<void()>& checking) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Creates the empty file with its keys, never replacing one (another
    // station creating it at the same moment is no failure).
    virtual bool create() = 0;
    // Builds the keys again from the layout; compacts the file. Both need
    // the file open exclusively.
    virtual bool rebuild_keys() = 0;
    virtual bool compact() = 0;

    // ---- reads
    // Up to LIMIT records from SEEK into RECS (STRIDE bytes apart) and their
    // record numbers into RECNOS; with FIELDS, those fields alone (the rest
    // of each record left as it was). Returns how many were read; OK false
    // (and the fault) when a failure stopped it, the records before it kept.
    virtual int read(const StoreSeek& seek, int limit, void* recs, size_t stride, int64_t* recnos,
                     const std::vector<int>* fields, bool& ok) = 0;
    // A number that changes whenever another station commits a change to
    // the file (records read ahead are good while it stays); -2 when unknown.
    virtual int64_t version() = 0;
    // The first record in KEY's order with REC's key values: 1 found (its
    // record number in RECNO and, with INTO, the record cleared and read
    // into INTO), 0 none, -1 failed.
    virtual int find(int key, const void* rec, void* into, int64_t& recno) = 0;
    // The exact reads of N key values at once (see KeyedFile::get_each):
    // RECS holds N records STRIDE bytes apart, each with KEY's values to
    // read by; each whose values find() finds is replaced by that record,
    // cleared and read as find() reads it, and its record number goes to
    // RECNOS (0 for none, the record left as it was). The number found, or
    // -1 failed (the records read into before the failure stay so). Here
    // the reads one by one; a storage that reaches its records over a
    // network reads them all in one request.
    virtual int find_each(int key, int n, void* recs, size_t stride, int64_t* recnos) {
        int found = 0;
        for (int i = 0; i < n; ++i) {
            void* rec = static_cast<char*>(recs) + static_cast<size_t>(i) * stride;
            int64_t recno = 0;
            const int r = find(key, rec, rec, recno);
            if (r < 0) return -1;
            recnos[i] = r == 1 ? recno : 0;
            found += r;
        }
        return found;
    }
    // The record RECNO into INTO: 1, 0 none, -1 failed.
    virtual int fetch(int64_t recno, void* into) = 0;
    // Whether a record other than EXCEPT has REC's values in KEY: 1, 0, -1.
    virtual int duplicate(int key, const void* rec, int64_t except) = 0;
    virtual int64_t count() = 0;   // -1 failed
    // A pass of reads that see the file as it was when it began: 1 begun
    // (inside a write there is nothing to begin), 0 one is going on
    // already, -1 failed.
    virtual int begin_reads() = 0;
    virtual void end_reads() = 0;

    // ---- writes, each between begin_write() (which ends a pass of reads)
    // and commit(); rollback() undoes whatever is not committed.
    virtual bool begin_write() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    virtual bool insert(const void* rec, int64_t& recno) = 0;
    // Rewrites or deletes RECNO: 1, 0 no such record, -1 failed.
    virtual int update(int64_t recno, const void* rec) = 0;
    virtual int remove(int64_t recno) = 0;

    // ---- reservation marks (see KeyedFile::add_reserved)
    // Makes the file ready for marks (at open; a write of its own).
    virtual bool ready_marks() = 0;
    virtual bool mark(int64_t recno, int64_t slot, int64_t session) = 0;   // in a write
    virtual bool unmark(int64_t recno) = 0;                                // in a write
    virtual int marked(int64_t recno) = 0;                                 // 1, 0, -1
    virtual bool marks(std::vector<StoreMark>& out) = 0;
    // Deletes the records of SESSION's marks and the marks (in a write).
    virtual bool drop_marked(int64_t session) = 0;
    // The highest number reserved in key KEY (see KeyedFile::add_reserved),
    // kept when its record goes: 0 none, -1 failed.
    virtual int64_t given(int key) = 0;
    // Raises it to NUMBER (in a write; a lower NUMBER changes nothing).
    virtual bool give(int key, int64_t number) = 0;

    // ---- passes over the whole file (see KeyedFile::rewrite_each)
    // Up to LIMIT records after record number AFTER in record-number order.
    virtual int read_after(int64_t after, int limit, void* recs, size_t stride, int64_t* recnos) = 0;
    // Whether a record follows AFTER: 1, 0, -1.
    virtual int any_after(int64_t after) = 0;
    // The writes of FIELDS of a record, then each record's (in a write).
    virtual bool prepare_fields(const std::vector<int>& fields) = 0;
    virtual bool update_fields(const void* rec, int64_t recno) = 0;
    // The progress of pass NAME in the file: written, or (null) removed.
    virtual bool save_pass(std::string_view name, const KeyedFile::PassProgress* p) = 0;
    // 1 found, 0 none, -1 failed.
    virtual int load_pass(std::string_view name, KeyedFile::PassProgress& out) = 0;

    // ---- movements (see KeyedFile::move), each in a write
    // Adds CHANGES to the stored fields of RECNO (never written back from a
    // copy) and records them under SOURCE (no changes: SOURCE alone, a note): 1 done, 0 SOURCE is recorded
    // already (nothing changed), -1 failed (ERR_RECORD_NOT_FOUND when there
    // is no record RECNO).
    virtual int move(int64_t recno, const std::vector<KeyedFile::FieldMove>& changes,
                     const KeyedFile::MoveSource& source) = 0;
    // Whether SOURCE is recorded: 1 (the record it moved in RECNO), 0, -1.
    // Also outside a write.
    virtual int moved(const KeyedFile::MoveSource& source, int64_t& recno) = 0;
    // Takes back what SOURCE recorded (of a record that is still there) and
    // forgets the movement: 1, 0 nothing recorded, -1 failed.
    virtual int move_back(const KeyedFile::MoveSource& source) = 0;
    // Adds 1 to the LONG field FIELD of RECNO, the new value into VALUE: 1,
    // 0 no such record, -1 failed.
    virtual int increment(int64_t recno, int field, int64_t& value) = 0;
    // increment() once for SOURCE: 1 counted (the new value recorded under
    // SOURCE), 0 SOURCE had its number already (VALUE is that one), -1
    // failed (ERR_RECORD_NOT_FOUND for no record RECNO).
    virtual int number(int64_t recno, int field, const KeyedFile::MoveSource& source, int64_t& value) = 0;
    // Removes what is recorded of SOURCE, taking nothing back: 1, 0 none, -1.
    virtual int forget(const KeyedFile::MoveSource& source) = 0;
    // The sources recorded with the way WAY, by record and line: 0, or -1.
    // Also outside a write.
    virtual int sources(std::string_view way, std::vector<KeyedFile::MoveSource>& out) = 0;

    // ---- copying a whole file to another storage (orb --copy), each but
    // the reads in a write
    // Adds REC under the record number RECNO (never given again after).
    virtual bool insert_at(int64_t recno, const void* rec) = 0;
    // The highest record number the file ever gave (0 none, -1 failed), and
    // every number up to HIGH counted as given (in a write).
    virtual int64_t highest_recno() = 0;
    virtual bool give_recnos(int64_t high) = 0;
    // Every movement recorded in the file, and those rows added to another.
    virtual bool move_rows(std::vector<StoreMoveRow>& out) = 0;
    virtual bool add_move_rows(const std::vector<StoreMoveRow>& rows) = 0;

protected:
    bool fail(int code, std::string text) {
        fault_.code = code;
        fault_.text = std::move(text);
        return false;
    }
    bool fail(int code) { return fail(code, error_text(code)); }
    StoreFault fault_;
};

// One kind of storage.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    // The store of LAYOUT's file in SESSION's directory, closed.
    virtual std::unique_ptr<FileStore> file(KeyedSession& session, const Layout& layout) = 0;
    // The holds of a data directory (nullptr with CODE and TEXT on failure).
    virtual std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& dir, int& code,
                                                     std::string& text) = 0;
    // The full check of a data file (see check_file).
    virtual FileCheck check(const std::filesystem::path& dir, const Layout& layout) = 0;
};

// The storage of a data directory: the one place that chooses it.
StoreBackend& store_backend_for(const std::filesystem::path& dir);

// For a storage of the tests' own: the session's storage, and another put
// in its place (before any of its files or holds are made).
struct StoreAccess {
    static StoreBackend& backend(KeyedSession& s) { return *s.backend_; }
    static void use(KeyedSession& s, StoreBackend& b) { s.backend_ = &b; }
};

}  // namespace orb
