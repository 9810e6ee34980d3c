// The SQLite implementation of the keyed files, inside: the state of an open
// file (KeyedFile::Impl) and what the modules of the implementation share
// (keyed_open.cpp, keyed_cursor.cpp, keyed_write.cpp, keyed_pass.cpp,
// keyed_codec.cpp, keyed_errors.cpp). Private to them.
#pragma once
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/keyed_sqlite.hpp"
#include "runtime/storage/sqlite.hpp"

namespace orb {

namespace keyed_detail {

constexpr int kBusyMs = 5000;
constexpr int kBatchMax = 64;
constexpr int64_t kHoldRetryMs = 50;
constexpr uint64_t kRoomToOpen = ROOM_TO_OPEN;
constexpr uint64_t kPageSize = 4096;

inline const void* at(const void* rec, const FieldDef& f) { return static_cast<const char*>(rec) + f.offset; }
inline void* at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

inline int64_t now_ms_of(Clock& c) { return c.now_ms(); }

// ---- record codecs (keyed_codec.cpp)
// One field of REC as parameter PARAM.
void bind_value(sql::Stmt& s, int param, const FieldDef& f, const void* rec);
// Fields then memo, from parameter FIRST; returns the next parameter.
int bind_record(sql::Stmt& s, int first, const Layout& L, const void* rec);
// Column 0 is the record number; returns it.
int64_t load_record(sql::Stmt& s, const Layout& L, void* rec);
// The same for a row of the record number and FIELDS (field indices) alone.
int64_t load_fields(sql::Stmt& s, const Layout& L, const std::vector<int>& fields, void* rec);

// ---- errors (keyed_errors.cpp)
// "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM (NFS): ..."
std::string network_fs_text(const std::string& fs);
// Damage as SQLite reports it.
bool is_damage(int ext);
bool fail_damaged(KeyedSession& session, const Layout& L, const std::string& why);
// The text of a full disk for the connection's last failure, or "".
std::string full_disk_text(KeyedSession& session, sql::Db& db, uint64_t need);
// The error of the connection's last failed step, as the session's error.
bool fail_sqlite(KeyedSession& session, const Layout& L, sql::Db& db, const char* what);

// ---- opening (keyed_open.cpp)
enum class Header { OURS, FOREIGN, UNREADABLE };
Header read_header(const std::filesystem::path& path);
std::string check_verdict(std::string_view v);

// ---- reservations (keyed_write.cpp)
bool table_exists(sqlite3* db, const char* name);

}  // namespace keyed_detail

// ---------------------------------------------------------------- file state
enum Q { Q_FIRST, Q_LAST, Q_GT, Q_GE, Q_LT, Q_LE, Q_GE_VALUE, Q_LE_VALUE, Q_EQ, Q_DUP, Q_COUNT_ };
constexpr size_t Q_STEPS = Q_EQ;   // the reads from a position: Q_FIRST .. Q_LE_VALUE

struct KeyedFile::Impl {
    explicit Impl(const Layout& L) : queries(sqlite_layout(L)), slot_words((L.size + 7) / 8) {
        key_stmts.resize(L.keys.size());
        within_stmts.resize(L.keys.size());
        for (size_t k = 0; k < L.keys.size(); ++k) within_stmts[k].resize(L.keys[k].parts.size());
        pos_rec.assign(slot_words, 0);
    }
    const LayoutSql& queries;   // the schema and query texts of the layout
    sql::Db db;
    int lck_fd = -1;
    std::vector<std::array<sql::Stmt, Q_COUNT_>> key_stmts;
    // The reads kept to the values of a key's first components:
    // within_stmts[key][parts - 1][Q_FIRST .. Q_LE_VALUE].
    std::vector<std::vector<std::array<sql::Stmt, Q_STEPS>>> within_stmts;
    std::array<sql::Stmt, Q_STEPS> rec_stmts;
    // Page reads of a few fields: a statement for every read, key, kept
    // components and fields met, made on first use.
    struct FieldsStmt {
        int key;
        int within;
        Q q;
        std::vector<int> fields;
        sql::Stmt stmt;
    };
    std::vector<FieldsStmt> fields_stmts;
    std::vector<int> page_fields;   // the fields of the page being read
    sql::Stmt insert, update, remove, by_recno, next_recno, count, data_version, begin, commit, rollback;
    sql::Stmt pass_read;   // rewrite_each: the next batch in record-number order
    sql::Stmt begin_read, end_read;
    bool reading = false;  // a read transaction of begin_reads() is open
    // Reservations (see their section below): the side table is known to exist,
    // and the session of this station's reservations in the file, if any.
    bool has_resv = false;
    int64_t resv_session = 0;
    sql::Stmt resv_mark, resv_drop, resv_list, resv_one;

    // Cursor: the key, and where reading goes on from.
    enum class Pos { BOTH, BEGIN, END, INCL, EXCL };
    int seq_key = RECORD_ORDER;
    Pos pos = Pos::BOTH;
    size_t slot_words;
    std::vector<uint64_t> pos_rec;   // the key value of the position (a whole record)
    int64_t pos_lo = 0, pos_hi = 0;  // record numbers bound for next / previous

    // Records read ahead in the direction of reading.
    std::vector<uint64_t> batch;
    std::vector<int64_t> batch_recno;
    int batch_n = 0, batch_i = 0, batch_dir = 0, next_fill = 1;
    int64_t batch_ver = -1;

    void drop_batch() { batch_n = batch_i = batch_dir = 0; next_fill = 1; }
    void* slot(int i) { return batch.data() + static_cast<size_t>(i) * slot_words; }

    // The statements over the keys' indexes (a rebuild drops the indexes).
    void drop_key_stmts() {
        for (auto& a : key_stmts)
            for (auto& s : a) s = sql::Stmt();
        for (auto& by_parts : within_stmts)
            for (auto& a : by_parts)
                for (auto& s : a) s = sql::Stmt();
        fields_stmts.clear();
    }
    void close_all() {
        stop_reads();
        drop_key_stmts();
        for (auto& s : rec_stmts) s = sql::Stmt();
        for (sql::Stmt* s : {&insert, &update, &remove, &by_recno, &next_recno, &count, &data_version, &begin,
                             &commit, &rollback, &pass_read, &begin_read, &end_read, &resv_mark, &resv_drop,
                             &resv_list, &resv_one})
            *s = sql::Stmt();
        db.close();
        if (lck_fd >= 0) {
            ::close(lck_fd);
            lck_fd = -1;
        }
        drop_batch();
        has_resv = false;
    }
    sql::Stmt* prep(sql::Stmt& s, const std::string& text) {
        if (!s.ok()) s = sql::Stmt(db.get(), text);
        return s.ok() ? &s : nullptr;
    }
    int64_t version() {
        if (!prep(data_version, "PRAGMA data_version")) return -2;
        sql::Use u(data_version);
        return data_version.step() == SQLITE_ROW ? data_version.int64(0) : -2;
    }
    bool run(sql::Stmt& s, const char* text) {
        if (!prep(s, text)) return false;
        int rc = s.step();
        s.reset();
        return rc == SQLITE_DONE;
    }
    void abort() {
        if (db.is_open() && !sqlite3_get_autocommit(db.get())) run(rollback, "ROLLBACK");
    }
    void stop_reads() {
        if (!reading) return;
        reading = false;
        run(end_read, "COMMIT");
    }
    // Every write starts here: a pass of reads sharing a read transaction
    // ends first.
    bool begin_write() {
        stop_reads();
        return run(begin, "BEGIN IMMEDIATE");
    }
};

// A write transaction of an open file and, once begin_holds() has joined
// it, the holds' transaction with it: whatever is not committed when it goes
// out of scope is rolled back, the holds first (the reverse of the lock
// order: the data file first, then the holds).
class WriteTxn {
public:
    explicit WriteTxn(KeyedFile::Impl& m) : m_(m) {}
    ~WriteTxn() { rollback(); }
    WriteTxn(const WriteTxn&) = delete;
    WriteTxn& operator=(const WriteTxn&) = delete;

    // Ends a pass of reads and begins the write.
    bool begin() { return file_ = m_.begin_write(); }
    // The caller began it itself (a script of its own).
    void began() { file_ = true; }
    bool begin_holds(HoldRegistry& h) {
        if (!h.begin()) return false;
        holds_ = &h;
        return true;
    }
    // Commits the file's transaction; when that fails it stays open, to be
    // rolled back.
    bool commit() {
        if (!m_.run(m_.commit, "COMMIT")) return false;
        file_ = false;
        return true;
    }
    void committed() { file_ = false; }
    // Commits the holds' transaction; what a failed commit leaves is the
    // caller's.
    bool commit_holds() {
        HoldRegistry* h = holds_;
        holds_ = nullptr;
        return h->commit();
    }
    void rollback() {
        if (holds_) holds_->rollback();
        holds_ = nullptr;
        if (file_) m_.abort();
        file_ = false;
    }

private:
    KeyedFile::Impl& m_;
    HoldRegistry* holds_ = nullptr;
    bool file_ = false;
};

// Closes an open that did not get through: the file's connection and its
// sidecar go unless keep() was called.
class CloseUnlessKept {
public:
    explicit CloseUnlessKept(KeyedFile::Impl& m) : m_(m) {}
    ~CloseUnlessKept() {
        if (!kept_) m_.close_all();
    }
    CloseUnlessKept(const CloseUnlessKept&) = delete;
    CloseUnlessKept& operator=(const CloseUnlessKept&) = delete;
    void keep() { kept_ = true; }
    void close_now() {
        m_.close_all();
        kept_ = true;
    }

private:
    KeyedFile::Impl& m_;
    bool kept_ = false;
};

}  // namespace orb
