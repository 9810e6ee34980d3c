// Keyed record files.
//
// A data file is declared once as a Layout (its fields, memo and keys, see
// data/records/layouts.hpp); everything else comes from that declaration: the files'
// schema, loading and storing a record struct, clear(-1/0/+1), comparing
// whole records and the order of every key. How a file is stored is the
// storage's own business (store.hpp); a file is known by its disk name in
// the data directory, "CLIENTS.DAT".
//
// A KeyedSession is one station on one data directory: it owns the station's
// identity for holds, the hold limit and the error of the last operation.
// A KeyedFile is one data file of one station with its record buffer; the
// typed File<R> owns the buffer R rec.
//
// Every operation sets the session's error: 0 and "" on success, otherwise
// one of the codes below and its text. Nothing here shows anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/base/clock.hpp"
#include "runtime/base/value_types.hpp"

namespace orb {

// ---------------------------------------------------------------- error codes
constexpr int ERR_NONE = 0;
constexpr int ERR_FILE_NOT_FOUND = 2;
constexpr int ERR_ACCESS_DENIED = 5;         // no read/write permission
constexpr int ERR_SHARING_VIOLATION = 32;    // another station has it open (exclusively)
constexpr int ERR_NOT_AVAILABLE = 33;        // no record follows/precedes, or none read
constexpr int ERR_RECORD_NOT_FOUND = 35;
constexpr int ERR_NOT_OURS = 36;             // not a database, another program's, wrong table
constexpr int ERR_DUPLICATE_KEY = 40;
constexpr int ERR_HELD = 43;
constexpr int ERR_REBUILD_KEYS = 46;
constexpr int ERR_LAYOUT_VERSION = 47;       // ours, but written for another layout version
constexpr int ERR_ALREADY_OPEN = 52;         // in the other mode
constexpr int ERR_FILE_EXISTS = 54;          // create() never replaces a file
constexpr int ERR_NETWORK_FS = 75;           // data directory on NFS/SMB: refused
constexpr int ERR_DISK_FULL = 39;            // no room for the file (or its journal) on the disk
constexpr int ERR_DAMAGED = 91;              // the storage met damage in it, or its check failed
constexpr int ERR_DATABASE = 90;             // anything else; the text is the storage's (or the system's) message

// The text of every code, written here and nowhere else. A failure that
// says more starts with it: "DATA FILE IS DAMAGED: CLIENTS.DAT (...)".
struct ErrorText {
    int code;
    const char* text;
};
inline constexpr ErrorText ERROR_TEXTS[] = {
    {ERR_FILE_NOT_FOUND, "FILE NOT FOUND"},
    {ERR_ACCESS_DENIED, "ACCESS DENIED"},
    {ERR_SHARING_VIOLATION, "SHARING VIOLATION"},
    {ERR_NOT_AVAILABLE, "RECORD NOT AVAILABLE"},
    {ERR_RECORD_NOT_FOUND, "RECORD NOT FOUND"},
    {ERR_NOT_OURS, "NOT AN ORBWORKS DATA FILE"},
    {ERR_DUPLICATE_KEY, "CREATES DUPLICATE KEY"},
    {ERR_HELD, "RECORD IS ALREADY HELD"},
    {ERR_REBUILD_KEYS, "KEY FILE MUST BE REBUILT"},
    {ERR_LAYOUT_VERSION, "DATA FILE HAS LAYOUT VERSION"},
    {ERR_ALREADY_OPEN, "FILE ALREADY OPEN"},
    {ERR_FILE_EXISTS, "FILE ALREADY EXISTS"},
    {ERR_NETWORK_FS, "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM"},
    {ERR_DISK_FULL, "DISK IS FULL"},
    {ERR_DAMAGED, "DATA FILE IS DAMAGED"},
};
// "" for ERR_NONE and ERR_DATABASE.
constexpr const char* error_text(int code) {
    for (const ErrorText& e : ERROR_TEXTS)
        if (e.code == code) return e.text;
    return "";
}
// An argument a failure needs but did not get.
inline constexpr const char* NO_SUCH_KEY_TEXT = "NO SUCH KEY";

// Room on the disk that opening a file needs: the shared-memory index every
// open file keeps beside it (32 KB) and the start of its journal.
constexpr uint64_t ROOM_TO_OPEN = 64 * 1024;
// "DISK IS FULL: NEED 768 KB, 12 KB FREE" (without FREE when unknown).
std::string disk_full_text(uint64_t need, std::optional<uint64_t> free);

// application_id of every ORBWORKS data file ("ORBW").
constexpr int32_t ORB_APPLICATION_ID = 0x4F524257;

// ---------------------------------------------------------------- layouts
enum class FieldType : uint8_t { LONG, REAL, BYTE, STRING, DECIMAL };

// One field of a record struct. STRING and DECIMAL values are templates
// (Str<N>, Decimal<D,P>); the function pointers reach them.
struct FieldDef;
// The whole number in a number field of REC (LONG, REAL, BYTE, DECIMAL; 0 for a STRING).
int64_t whole_number(const void* rec, const FieldDef& f);

struct FieldDef {
    const char* name = "";
    FieldType kind = FieldType::LONG;
    int width = 0;      // STRING: characters; DECIMAL: digits before the point
    int places = 0;     // DECIMAL: digits after the point
    size_t offset = 0;  // in the record struct
    std::string_view (*get_text)(const void*) = nullptr;
    void (*set_text)(void*, std::string_view) = nullptr;
    void (*set_high)(void*) = nullptr;
    int64_t (*get_scaled)(const void*) = nullptr;
    void (*set_scaled)(void*, int64_t) = nullptr;
    int64_t max_scaled = 0;
};

template <class T>
struct FieldTraits;
template <>
struct FieldTraits<int32_t> { static constexpr FieldType kind = FieldType::LONG; };
template <>
struct FieldTraits<double> { static constexpr FieldType kind = FieldType::REAL; };
template <>
struct FieldTraits<uint8_t> { static constexpr FieldType kind = FieldType::BYTE; };
template <size_t N>
struct FieldTraits<Str<N>> { static constexpr FieldType kind = FieldType::STRING; };
template <int D, int P>
struct FieldTraits<Decimal<D, P>> { static constexpr FieldType kind = FieldType::DECIMAL; };

template <class T>
FieldDef make_field(const char* name, size_t offset) {
    FieldDef f;
    f.name = name;
    f.kind = FieldTraits<T>::kind;
    f.offset = offset;
    if constexpr (FieldTraits<T>::kind == FieldType::STRING) {
        f.width = static_cast<int>(T::width);
        f.get_text = [](const void* p) { return static_cast<const T*>(p)->view(); };
        f.set_text = [](void* p, std::string_view s) { static_cast<T*>(p)->assign(s); };
        f.set_high = [](void* p) { static_cast<T*>(p)->fill_high(); };
    } else if constexpr (FieldTraits<T>::kind == FieldType::DECIMAL) {
        f.width = T::digits;
        f.places = T::places;
        f.get_scaled = [](const void* p) { return static_cast<const T*>(p)->scaled(); };
        f.set_scaled = [](void* p, int64_t v) { static_cast<T*>(p)->set_scaled(v); };
        f.max_scaled = T::max_scaled();
    }
    return f;
}

// Whether a key allows equal values. UNIQUE_NONBLANK: unique among the
// records whose key value is not blank (any number may leave it blank).
enum class Uniq : uint8_t { DUPS, UNIQUE, UNIQUE_NONBLANK };

struct KeyDef {
    const char* name = "";
    std::vector<int> parts;   // field indices, most significant first
    Uniq uniq = Uniq::DUPS;
    bool nocase = true;       // text components compare without regard to (ASCII) case
};

struct Layout {
    const char* name = "";     // "CLIENTS"
    const char* disk = "";     // "CLIENTS.DAT"
    const char* prefix = "";   // "CLI"
    int version = 1;           // the layout version its files carry
    size_t size = 0;           // sizeof the record struct
    std::vector<FieldDef> fields;
    std::optional<FieldDef> memo;   // a STRING member of the struct, not part of any key
    std::vector<KeyDef> keys;

    // Checks the declaration (throws std::logic_error). Call once.
    void finish();

    int field_index(std::string_view name) const;   // -1 when absent
    // The field and key numbered as in the declaration (a key part names
    // its field this way).
    const FieldDef& field(int i) const { return fields[static_cast<size_t>(i)]; }
    const KeyDef& key(int i) const { return keys[static_cast<size_t>(i)]; }
    int key_index(std::string_view name) const;     // -1 when absent

    // Record operations on a struct of this layout.
    void clear(void* rec, int mode) const;          // -1 lowest, 0 blank/zero, +1 highest values
    bool equal(const void* a, const void* b) const; // every field and the memo
    // Compares A and B in the order of KEY (its first PARTS components, all
    // when -1), as the file's index orders them: <0, 0, >0.
    int compare_key(int key, const void* a, const void* b, int parts = -1) const;
};

// ---------------------------------------------------------------- session
class HoldRegistry;
class KeyedFile;
class StoreBackend;
struct StoreAccess;

enum class Access { Shared, Exclusive };

class KeyedSession {
public:
    KeyedSession(const std::filesystem::path& dir, Clock& clock);
    ~KeyedSession();
    KeyedSession(const KeyedSession&) = delete;
    KeyedSession& operator=(const KeyedSession&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    Clock& clock() { return clock_; }

    // While waiting for a held record, a hold older than this is broken.
    // 0: never.
    void set_hold_limit(int seconds) { hold_limit_ = seconds < 0 ? 0 : seconds; }
    int hold_limit() const { return hold_limit_; }

    // How long a put/delete waits for another station's hold on its record
    // to go before failing with ERR_HELD.
    void set_write_wait_ms(int ms) { write_wait_ms_ = ms < 0 ? 0 : ms; }
    int write_wait_ms() const { return write_wait_ms_; }

    int errorcode() const { return code_; }
    const std::string& error() const { return text_; }

    // ---- used by the keyed layer
    void ok() { code_ = 0; text_.clear(); }
    // The code with its text from ERROR_TEXTS.
    bool fail(int code) { return fail(code, error_text(code)); }
    bool fail(int code, std::string text) {
        code_ = code;
        text_ = std::move(text);
        return false;
    }
    // The holds of this directory (opened on first use); nullptr with the
    // session's error set when they cannot be opened.
    HoldRegistry* holds();
    // The same when they are open already (a station that has held nothing
    // yet may have none); never opens them.
    HoldRegistry* open_holds() const { return holds_.get(); }
    // Gives up this station's hold TOKEN on (DISK, RECNO). When the holds
    // cannot be written it is tried once more at once, and then again each
    // time the holds are next used, until it goes: no other station is left
    // waiting for a record this one has let go. False (the session's error
    // set) when it is still held.
    bool release_hold(const std::string& disk, int64_t recno, int64_t token);
    // The name of the network file system the directory is on, or "" (checked once).
    const std::string& network_fs();

    // ---- damaged files
    // A file in which any step met damage is damaged for the rest of the
    // run: its error is ERR_DAMAGED with the file's disk name in the text,
    // and every later write to it is refused with that error without
    // touching the file. Reads go on (what can still be read, is).
    bool damaged(std::string_view disk) const;
    const std::string& damage_text(std::string_view disk) const;   // "" when sound
    void mark_damaged(const std::string& disk, const std::string& text);

    // ---- what the station is told (the keyed layer shows nothing itself)
    // Called once per file, the first time damage is met in it, with the
    // file's disk name and the error text.
    std::function<void(const std::string& disk, const std::string& text)> on_damaged;
    // Called with STARTED true before a file is checked at open (after an
    // unclean shutdown; it takes a while on a big file), false after.
    std::function<void(const std::string& disk, bool started)> on_check;

    // Free bytes on the directory's file system, asked when an open or a
    // create fails for want of room. Tests put a probe of their own here.
    using FreeSpaceProbe = std::function<std::optional<uint64_t>(const std::filesystem::path&)>;
    void set_free_space_probe(FreeSpaceProbe probe) { free_space_ = std::move(probe); }
    std::optional<uint64_t> free_space();

private:
    friend struct StoreAccess;
    std::filesystem::path dir_;
    Clock& clock_;
    StoreBackend* backend_;   // the storage of the directory
    int hold_limit_ = 0;
    int write_wait_ms_ = 2000;
    int code_ = 0;
    std::string text_;
    std::unique_ptr<HoldRegistry> holds_;
    struct Unreleased {
        std::string disk;
        int64_t recno, token;
    };
    std::vector<Unreleased> unreleased_;   // holds whose release failed
    std::optional<std::string> netfs_;
    std::vector<std::pair<std::string, std::string>> damaged_;   // (disk name, error text)
    FreeSpaceProbe free_space_;
};

// ---------------------------------------------------------------- files
class KeyedFile {
public:
    static constexpr int RECORD_ORDER = -1;   // "key" of record-number order

    KeyedFile(KeyedSession& session, const Layout& layout, void* buffer);
    virtual ~KeyedFile();
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;

    const Layout& layout() const { return layout_; }
    const char* name() const { return layout_.name; }
    KeyedSession& session() { return session_; }
    // The record buffer, untyped (a struct of this layout).
    void* buffer() { return buf_; }
    const void* buffer() const { return buf_; }
    std::filesystem::path path() const;

    // Opening. Exclusive use fails while any other station has the file open
    // (and keeps others out). An exclusive open succeeds even when the keys
    // must be rebuilt (keys_ok() is then false), so that build_keys() can
    // follow; a shared open fails with ERR_REBUILD_KEYS instead.
    bool open(Access mode = Access::Shared);
    bool close();
    bool is_open() const;
    Access access() const { return mode_; }
    bool keys_ok() const { return keys_ok_; }

    // Creates the empty file with its keys; never replaces an existing file.
    // The file is left closed.
    bool create();
    // Rebuilds the keys from the declaration; pack() also compacts the file.
    // Both need exclusive use: a closed file is opened exclusively for the
    // operation and closed again, a shared one reopened exclusively and then
    // shared again.
    bool build_keys();
    bool pack();

    // Positioning in the order of KEY (or RECORD_ORDER).
    bool set(int key);                       // next: from the first; previous: from the last
    bool set_from(int key);                  // at the buffer's key value: next gets the first not below it,
                                             // previous the last not above it
    bool set_at(int key, int64_t recno);     // at that very record (buffer's key value + record number)
    bool set_recno(int64_t recno);           // record-number order, at that record number

    // A long pass of reads (a report over the whole file) shares one read
    // transaction, at about half the cost of a read on its own: between
    // begin_reads() and end_reads() the file reads as it was when the reads
    // began. Any write, close or rebuild of the file ends it first; keep a
    // pass short (end and begin again every thousand records or so) so that
    // other stations' changes are seen and the journal can be checkpointed.
    bool begin_reads();
    void end_reads();
    bool next();                             // the following record into the buffer; ERR_NOT_AVAILABLE at the end
    bool previous();
    bool eof();                              // true when no record follows (tested before reading)
    bool bof();                              // true when no record precedes
    bool skip(int count);                    // moves without reading; negative: back
    // A page of records in one read: up to MAX records from the position in
    // direction DIR (> 0 the following ones, < 0 the preceding ones), the
    // records MAX calls of next() (previous()) would read, in that order,
    // into RECS (room for MAX record structs of this layout, one after
    // another) and their record numbers into RECNOS. Returns how many were
    // read; the reading goes on after the last of them. The buffer and
    // recno() are left as they are, and no record is held (an armed hold()
    // waits for the next single read).
    //
    // WITHIN > 0 keeps the page to the records whose first WITHIN key
    // components have the values of the position (those given to set_from()
    // or set_at(), or of the record last read): the page ends before the
    // first record with other values. It needs a key with that many
    // components and a position with values (not set() alone).
    //
    // FIELDS, when given, are the fields (indices of the layout) to read
    // besides the key's components: only those are written into the records
    // of RECS, whose other fields and memo keep what they held. A page that
    // shows a few fields of long records is read much faster so. Each record
    // is still read where the file keeps it, not from its key alone, so that
    // damage in it is met as the reads one by one would meet it.
    //
    // The error is 0 when MAX were read, ERR_NOT_AVAILABLE when the file (or
    // the values) ended first, and otherwise the failure that stopped the
    // page: the records read before it are kept, and a damaged file is never
    // taken for its end. A page cut short by the end of the file leaves the
    // cursor past that end, as next() finding nothing would; one cut short
    // by the end of the values leaves it after the last record read.
    //
    // AHEAD says the caller asks for the next page (the same MAX and FIELDS)
    // next, inside the same pass of reads (begin_reads): a storage over a
    // network then reads that page while the caller uses this one.
    int read_page(int dir, int max, void* recs, int64_t* recnos, int within = 0,
                  const std::vector<int>* fields = nullptr, bool ahead = false);

    bool get(int key);                       // exact match of the buffer's key value (first in key order)
    bool get_recno(int64_t recno);
    // Many exact reads in one: RECS holds COUNT records of this layout, one
    // after another, each with the values of KEY to read by (the items of
    // an order's lines, their part numbers). Each becomes the record get()
    // reads with its values, or a blank record when there is none, and its
    // record number goes to RECNOS (0 for none). Returns how many were
    // found, or -1 with the error set (RECS then as they may be). On a
    // server this is one request, where COUNT get() calls are as many.
    //
    // Every record comes from the storage as it is now; none is held (an
    // armed hold() waits for the next single read): a record to be changed
    // is read on its own after hold(). The buffer, recno() and the cursor
    // are left as they are.
    int get_each(int key, int count, void* recs, int64_t* recnos);

    bool add();                              // the buffer as a new record
    bool put();                              // rewrites the record last read (or added)
    bool put_keeping_hold();                 // the same; this station's hold of it stays
    // Changes records RECNOS as they are stored, all in one transaction:
    // each is read inside it, CHANGE edits it (the record's bytes; false
    // leaves it as it is), and it is written. Records gone meanwhile are
    // passed over. Another station's hold on any of them is waited for as
    // put() waits. The number of records written, or -1 (error set, nothing
    // written). The buffer is not touched.
    int64_t change_each(const std::vector<int64_t>& recnos, const std::function<bool(void* rec)>& change);
    bool del();                              // deletes it

    // Reservations: a record added before its form is filled in, so that
    // two stations never get one number. add_reserved() adds the buffer as
    // add() does and, in the same transaction, marks the record as this
    // station's reservation (in a side table of the file: record number,
    // station slot, session). put() of the record (its form saved it) or
    // del() drops the mark with the same transaction. The station removes
    // its own reservations when it closes the file; those of a station that
    // died are removed by sweep_reservations(), which runs at open, before
    // every reservation, and wherever a list is filled. A reservation of a
    // station that is alive is never removed.
    bool add_reserved();
    // Numbers never given twice: after keep_numbers(KEY), every record
    // deleted (a reservation given up aside) leaves its number in KEY
    // behind in the file, in the deletion's transaction, and
    // highest_given(KEY) tells the highest so left (0 none, -1 with the
    // error set). A numbered file's next number is above both it and the
    // highest on file.
    void keep_numbers(int number_key) { kept_numbers_ = number_key; }
    int64_t highest_given(int number_key);
    bool reserved(int64_t recno);            // true while RECNO is a reservation (of any station)
    // Removes every reservation whose station has gone, rechecking each in
    // one write transaction; returns how many went (-1 with the error set).
    int64_t sweep_reservations();

    // One pass over the whole file for a mass update: every record, in
    // record-number order, is read into the buffer, EDIT changes the FIELDS
    // (field indices of the layout) there, and those fields are written
    // back; changes to any other field are not written. The pass commits
    // every BATCH records and a record's fields are written together, so a
    // record is never half rewritten; an interrupted pass leaves the records
    // of the committed batches rewritten and the rest as they were. A record
    // another station holds is left as it is and counted in HELD. False with
    // the error set when a batch could not be written (the batches before it
    // stay written).
    struct PassCount {
        int64_t rewritten = 0;
        int64_t held = 0;
    };
    //
    // A pass with a NAME keeps its progress in the file while it runs (a
    // side table, written in each batch's own transaction): when it was
    // started, how many records it has rewritten and of how many. The row
    // goes with the last batch, so a pass that was interrupted (the station
    // died, or a batch failed) leaves it behind for unfinished_pass() to
    // tell. A new pass of the same name starts over and replaces it.
    // AFTER_BATCH, when given, is called with the counts so far as each batch
    // has been committed.
    bool rewrite_each(const std::vector<int>& fields, const std::function<void(void*)>& edit,
                      PassCount* count = nullptr, int batch = 4096, std::string_view name = {},
                      const std::function<void(const PassCount&)>& after_batch = {});
    struct PassProgress {
        int64_t started_ms = 0;   // station clock when the pass began
        int64_t done = 0;         // records rewritten by its committed batches
        int64_t total = 0;        // records in the file when it began
    };
    // The progress of the pass NAME if one was left unfinished; nullopt when
    // none was (or on error, with the error set).
    std::optional<PassProgress> unfinished_pass(std::string_view name);

    // Quantities other stations also change (on hand, on order, a counter)
    // are changed in the stored record, never written back from a copy read
    // earlier: move() adds each change's DELTA to the field as it stands in
    // the file, in one transaction of the file, and in that same transaction
    // records the movement under its SOURCE in a side table of the file. A
    // source is moved once: a repeat of it changes nothing and answers
    // ALREADY. Work that spans two files (the lines' stock in INVNTORY.DAT,
    // the order's mark in ORDERS.DAT) is made safe so: the movements go in
    // first, the mark after them, and whoever finds the mark missing runs
    // the movements again; those already in are no-ops.
    //
    // A record another station holds is waited for as put() waits for it
    // (up to the session's write wait, then ERR_HELD with nothing changed):
    // the holder may put the record back from its copy, which would
    // otherwise undo the movement. This station's own hold does not stop it.
    struct MoveSource {
        std::string file;      // the source's file, "ORDERS"
        int64_t record = 0;    // its record there (an order's number)
        int64_t line = 0;      // the line within it (a line's record number), 0 for none
        std::string way;       // "OUT", "BACK", "RECEIVED"
    };
    // DELTA added to FIELD (a LONG or REAL field of the layout); with a
    // FLOOR the result is at least the floor (on order never below 0), and
    // what was added in truth is what the movement records.
    struct FieldMove {
        int field = 0;
        double delta = 0;
        std::optional<double> floor;
    };
    enum class Moved : uint8_t { DONE, ALREADY, FAILED };
    // The CHANGES to record RECNO under SOURCE. FAILED with the error set
    // (ERR_RECORD_NOT_FOUND when there is no such record): nothing changed.
    Moved move(int64_t recno, const std::vector<FieldMove>& changes, const MoveSource& source);
    // Several movements in one transaction (an invoice's lines): each of
    // ITEMS as move() would do it, all of them or none. The answer of each,
    // in order; empty (error set) when none was made.
    struct MoveItem {
        int64_t recno = 0;
        std::vector<FieldMove> changes;
        MoveSource source;
        // AGAIN: a quantity that follows a record as it changes (a
        // purchase-order line's quantity on order). What SOURCE moved before,
        // if anything, is taken back first in the same transaction, and
        // SOURCE then moves CHANGES anew (RECNO 0 with no CHANGES: it is only
        // taken back). DONE when anything was taken back or moved.
        bool again = false;
        // A movement recorded under SETTLES is forgotten in the same
        // transaction, its quantities left as they are (a line received:
        // what it had on order is settled by the receipt).
        std::optional<MoveSource> settles{};
    };
    std::vector<Moved> move_all(const std::vector<MoveItem>& items);
    // Whether SOURCE has moved: 1, 0, -1 (error set).
    int moved(const MoveSource& source);
    // Takes back what SOURCE moved, in one transaction, and forgets the
    // movement: DONE; ALREADY when nothing of SOURCE is there to take back
    // (never moved, or taken back already). The same source may move again
    // afterwards (an invoice turned back into a quotation and invoiced
    // again).
    Moved move_back(const MoveSource& source);
    // A counter: adds 1 to the LONG field FIELD of record RECNO in one
    // transaction and returns the new value, which no other call, of any
    // station, ever returns again. -1 with the error set on failure. A hold
    // of another station is waited for as by move().
    int64_t next_number(int64_t recno, int field);
    // The same, once for SOURCE: the first call counts up and records the
    // number under SOURCE; every later call (a retry after a crash, another
    // station finishing the same work) answers that number and counts
    // nothing. A number so given is never taken back: forget() gives the
    // source up, and the next call for it counts again.
    int64_t next_number(int64_t recno, int field, const MoveSource& source);
    // SOURCE recorded against record RECNO with nothing moved: a note that
    // work of two files has begun, found by sources() after a crash. DONE,
    // ALREADY when SOURCE is recorded already, FAILED.
    Moved note(int64_t recno, const MoveSource& source);
    // Forgets SOURCE without taking anything back: DONE, ALREADY when
    // nothing of it was recorded, FAILED.
    Moved forget(const MoveSource& source);
    // Every source recorded in the file with the way WAY, by record and
    // line; nullopt on error (error set).
    std::optional<std::vector<MoveSource>> sources(std::string_view way);

    // The next get/get_recno/next/previous also holds the record. If another
    // station holds it, waits up to SECONDS (negative: until it is free),
    // then ERR_HELD. A file holds one record at a time.
    void hold(double seconds);
    bool release();
    int64_t held_recno() const { return held_recno_; }

    int64_t recno() const { return cur_recno_; }    // record last read or added; 0 for none
    // True when a record other than the current one has the buffer's value
    // in KEY. A blank value never collides in a UNIQUE_NONBLANK key.
    bool duplicate(int key);
    bool duplicate(int key, int64_t except_recno);
    int64_t records();                                // -1 on error
    // Clears the buffer; it then holds a new record (recno() 0), which
    // duplicate() compares with every record on file.
    void clear(int mode = 0) {
        layout_.clear(buf_, mode);
        cur_recno_ = 0;
    }

    int errorcode() const { return session_.errorcode(); }
    const std::string& error() const { return session_.error(); }

    struct Impl;   // the open file: its storage and the cursor

private:
    KeyedSession& session_;
    const Layout& layout_;
    void* buf_;
    std::unique_ptr<Impl> impl_;
    Access mode_ = Access::Shared;
    bool keys_ok_ = true;
    int64_t cur_recno_ = 0;
    int64_t held_recno_ = 0;
    bool leave_number(int64_t recno);
    int kept_numbers_ = -1;       // keep_numbers()' key
    int64_t held_token_ = 0;
    bool hold_armed_ = false;
    double hold_secs_ = 0;

    bool ensure_open();
    bool open_store(Access mode, bool for_rebuild);
    bool rebuild(bool pack);
    bool with_exclusive(bool pack);
    bool step(int dir);
    bool acquire_hold(int64_t recno, double seconds);
    bool write(int kind);
    // STEP inside one write transaction of the file joined with the holds',
    // once no other station holds record R (waited for up to the write
    // wait); STEP returns false with the session's error set, and the
    // transaction is rolled back. RELEASE drops this station's own hold of R
    // with the commit.
    bool write_record(int64_t r, bool release, const std::function<bool()>& step);
    bool write_records(const std::vector<int64_t>& rs, bool release, const std::function<bool()>& step);
    int64_t count_up(int64_t recno, int field, const MoveSource* source);
    bool refuse_moves(const std::vector<FieldMove>& changes);   // true (error set) when CHANGES cannot move
    Moved undo(const MoveSource& source, bool take_back);
    bool fail_store();       // the storage's last failure as the session's error
    bool refuse_damaged();   // true (error set) when the file is damaged
    void drop_own_reservations();
};

template <class R>
class File : public KeyedFile {
public:
    File(KeyedSession& session, const Layout& layout) : File(session, layout, std::make_unique<R>()) {
        static_assert(std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R>,
                      "record structs are plain data");
    }
    R& rec;
    bool same(const R& a, const R& b) const { return layout().equal(&a, &b); }

private:
    // The buffer is held apart so that a file can be named, and be a member,
    // where its record struct is only declared.
    File(KeyedSession& session, const Layout& layout, std::unique_ptr<R> buffer)
        : KeyedFile(session, layout, buffer.get()), rec(*buffer), buffer_(std::move(buffer)) {}
    std::unique_ptr<R> buffer_;
};

// ---------------------------------------------------------------- bulk load
// Writes a new data file from a stream of records much faster than add():
// one transaction, no journal, keys built at the end. For generators and
// imports only; the file must not exist. Throws std::runtime_error.
class BulkLoad {
public:
    BulkLoad(const std::filesystem::path& dir, const Layout& layout);
    ~BulkLoad();
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;
    int64_t add(const void* rec);   // returns the record number
    void finish();                  // builds the keys and makes the file a normal data file
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The name of a network file system ("NFS", "SMB", ...) for a statfs f_type,
// or nullptr for a local one.
const char* network_fs_name(int64_t f_type);

// ---------------------------------------------------------------- checking on request
// The full check of one data file (the storage's whole check, seconds on a
// big file): nothing is written to it. DETAIL is the storage's first finding
// in a damaged file, the reason for one that is not ours.
struct FileCheck {
    enum Verdict { OK, DAMAGED, MISSING, NOT_OURS, UNREADABLE } verdict = OK;
    std::string detail;
};
FileCheck check_file(const std::filesystem::path& dir, const Layout& layout);

}  // namespace orb
