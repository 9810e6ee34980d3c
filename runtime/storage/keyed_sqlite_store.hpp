// The SQLite storage of the keyed files: each data file is one SQLite
// database in the data directory under its disk name, its records a table
// with an index for every key (keyed_sqlite.hpp), beside it a sidecar
// ("CLIENTS.DAT.lck") whose flock keeps exclusive use exclusive, and the
// holds in ORBHOLDS.DB (holds.cpp). The modules of the implementation
// (keyed_open.cpp, keyed_cursor.cpp, keyed_write.cpp, keyed_pass.cpp, keyed_moves.cpp,
// keyed_codec.cpp, keyed_errors.cpp) share this; private to them.
#pragma once
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/storage/keyed_sqlite.hpp"
#include "runtime/storage/sqlite.hpp"
#include "runtime/storage/store.hpp"

namespace orb {

namespace keyed_detail {

constexpr int kBusyMs = 5000;
constexpr uint64_t kRoomToOpen = ROOM_TO_OPEN;
constexpr uint64_t kPageSize = 4096;

inline const void* at(const void* rec, const FieldDef& f) { return static_cast<const char*>(rec) + f.offset; }
inline void* at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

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
// Damage as SQLite reports it.
bool is_damage(int ext);
// The text of a full disk for the connection's last failure, or "".
std::string full_disk_text(KeyedSession& session, sql::Db& db, uint64_t need);

// ---- opening (keyed_open.cpp)
enum class Header { OURS, FOREIGN, UNREADABLE };
Header read_header(const std::filesystem::path& path);
std::string check_verdict(std::string_view v);
FileCheck sqlite_check_file(const std::filesystem::path& dir, const Layout& layout);

// ---- reservations (keyed_write.cpp)
bool table_exists(sqlite3* db, const char* name);

}  // namespace keyed_detail

// The SQLite holds of a data directory (holds.cpp).
std::unique_ptr<HoldRegistry> open_sqlite_holds(const std::filesystem::path& dir, int& code, std::string& text);

// The SQLite storage.
StoreBackend& sqlite_store_backend();

// The reads of a key's order, in the order of StoreRead, then the exact
// read and the test for a duplicate.
enum Q { Q_FIRST, Q_LAST, Q_GT, Q_GE, Q_LT, Q_LE, Q_GE_VALUE, Q_LE_VALUE, Q_EQ, Q_DUP, Q_COUNT_ };
constexpr size_t Q_STEPS = Q_EQ;   // the reads from a position: Q_FIRST .. Q_LE_VALUE

// One data file as an SQLite database: the connection and its statements.
class SqliteStore final : public FileStore {
public:
    SqliteStore(KeyedSession& session, const Layout& L);
    ~SqliteStore() override { close(); }

    bool open(Access mode, bool for_rebuild, bool& keys_ok, const std::function<void()>& checking) override;
    void close() override;
    bool is_open() const override { return db.is_open(); }
    bool create() override;
    bool rebuild_keys() override;
    bool compact() override;

    int read(const StoreSeek& seek, int limit, void* recs, size_t stride, int64_t* recnos,
             const std::vector<int>* fields, bool& ok) override;
    int64_t version() override;
    int find(int key, const void* rec, void* into, int64_t& recno) override;
    int find_each(int key, int n, void* recs, size_t stride, int64_t* recnos) override;
    int fetch(int64_t recno, void* into) override;
    int duplicate(int key, const void* rec, int64_t except) override;
    int64_t count() override;
    int begin_reads() override;
    void end_reads() override { stop_reads(); }

    bool begin_write() override;
    bool commit() override;
    void rollback() override;
    bool insert(const void* rec, int64_t& recno) override;
    int update(int64_t recno, const void* rec) override;
    int remove(int64_t recno) override;

    bool ready_marks() override;
    int64_t given(int key) override;
    bool give(int key, int64_t number) override;
    bool mark(int64_t recno, int64_t slot, int64_t session) override;
    bool unmark(int64_t recno) override;
    int marked(int64_t recno) override;
    bool marks(std::vector<StoreMark>& out) override;
    bool drop_marked(int64_t session) override;

    int read_after(int64_t after, int limit, void* recs, size_t stride, int64_t* recnos) override;
    int any_after(int64_t after) override;
    bool prepare_fields(const std::vector<int>& fields) override;
    bool update_fields(const void* rec, int64_t recno) override;
    bool save_pass(std::string_view name, const KeyedFile::PassProgress* p) override;
    int load_pass(std::string_view name, KeyedFile::PassProgress& out) override;

    int move(int64_t recno, const std::vector<KeyedFile::FieldMove>& changes,
             const KeyedFile::MoveSource& source) override;
    int moved(const KeyedFile::MoveSource& source, int64_t& recno) override;
    int move_back(const KeyedFile::MoveSource& source) override;
    int increment(int64_t recno, int field, int64_t& value) override;
    // Whether record RECNO is in the table: 1, 0, -1.
    int record_there(int64_t recno);
    // Whether the movements' side table is there (made when CREATE): 1, 0, -1.
    int moves_table(bool create);
    // The movements' statements, prepared once while the file is open.
    sql::Stmt* moves_sql(const std::string& text);
    bool moves_ready_ = false;
    std::unordered_map<std::string, sql::Stmt> moves_stmts_;
    int number(int64_t recno, int field, const KeyedFile::MoveSource& source, int64_t& value) override;
    int forget(const KeyedFile::MoveSource& source) override;
    int sources(std::string_view way, std::vector<KeyedFile::MoveSource>& out) override;
    bool insert_at(int64_t recno, const void* rec) override;
    int64_t highest_recno() override;
    bool give_recnos(int64_t high) override;
    bool move_rows(std::vector<StoreMoveRow>& out) override;
    bool add_move_rows(const std::vector<StoreMoveRow>& rows) override;

private:
    KeyedSession& session_;
    const Layout& layout_;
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
    sql::Stmt insert_, update_, remove_, by_recno, next_recno, count_, data_version, begin, commit_, rollback_;
    sql::Stmt pass_read;     // read_after: the next batch in record-number order
    sql::Stmt pass_update;   // update_fields: the fields of pass_fields
    std::vector<int> pass_fields;
    sql::Stmt begin_read, end_read;
    bool reading = false;   // a read transaction of begin_reads() is open
    // The side table of reservation marks is known to exist.
    bool has_resv = false;
    sql::Stmt resv_mark, resv_drop, resv_list, resv_one;
    bool has_given = false;
    sql::Stmt given_one, give_one;

    sql::Stmt& fields_stmt(int key, int within, Q q, const std::vector<int>& fields);
    // The statements over the keys' indexes, and the pass's write (a rebuild
    // drops the indexes).
    void drop_key_stmts();
    sql::Stmt* prep(sql::Stmt& s, const std::string& text) {
        if (!s.ok()) s = sql::Stmt(db.get(), text);
        return s.ok() ? &s : nullptr;
    }
    bool run(sql::Stmt& s, const char* text) {
        if (!prep(s, text)) return false;
        int rc = s.step();
        s.reset();
        return rc == SQLITE_DONE;
    }
    void stop_reads() {
        if (!reading) return;
        reading = false;
        run(end_read, "COMMIT");
    }
    bool has_marks_table();
    // The connection's last failure as the fault (DUPLICATE, ACCESS DENIED,
    // DAMAGED, DISK FULL or the database's message after WHAT).
    bool fail_db(const char* what = nullptr);
};

}  // namespace orb
