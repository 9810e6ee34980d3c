// Movements and counters in the SQLite storage: a field changed in the
// stored row by SQL arithmetic, and the movement recorded in the side table
// orb_moves of the same database, in the caller's write transaction. The
// table's key is the source (file, record, line, way) and the field, so no
// source is recorded twice; old files get the table with their first
// movement.
#include <cmath>

#include "runtime/storage/keyed_sqlite_store.hpp"

namespace orb {

using namespace keyed_detail;

namespace {
// Keeps one row per source and field with the amount really applied, so that a movement can be
// recognised when it comes again and reversed later. Methods first ask moves_table() whether the
// table is there, then take a prepared statement from moves_sql() and bind the source to its first
// four parameters. move() and number() write a row together with the change to the record, so they
// must run in the caller's write transaction, or a failure halfway would leave one without the
// other. move_back() reverses and deletes the rows, while forget() only deletes them.
constexpr const char* kMovesCreate =
    "CREATE TABLE IF NOT EXISTS orb_moves(source TEXT NOT NULL, record INTEGER NOT NULL,"
    " line INTEGER NOT NULL, way TEXT NOT NULL, field TEXT NOT NULL, recno INTEGER NOT NULL,"
    " delta REAL NOT NULL, PRIMARY KEY(source, record, line, way, field)) WITHOUT ROWID";
// Parameters 1 to 4 are those bind_source() fills; statements that need more number them from 5.
constexpr const char* kMovesOf = " FROM orb_moves WHERE source=?1 AND record=?2 AND line=?3 AND way=?4";

void bind_source(sql::Stmt& s, const KeyedFile::MoveSource& src) {
    s.bind(1, std::string_view(src.file));
    s.bind(2, src.record);
    s.bind(3, src.line);
    s.bind(4, std::string_view(src.way));
}

// DELTA as the field's column takes it: whole numbers for a LONG.
void bind_delta(sql::Stmt& s, int param, const FieldDef& f, double delta) {
    // llround() rounds halves away from zero, so 2.5 adds 3 to a LONG. The same rounding when
    // taking back subtracts 3 again.
    if (f.kind == FieldType::REAL) s.bind(param, delta);
    else s.bind(param, static_cast<int64_t>(std::llround(delta)));
}
}  // namespace

// Returns 1 when the table is there, 0 when it is not and was not asked for, -1 on failure.
// Callers that look up, take back or forget pass false, so they never add the table to an old
// file. Only its presence is remembered; its absence is looked up each time.
int SqliteStore::moves_table(bool create) {
    if (moves_ready_) return 1;
    if (create) {
        if (db.exec(kMovesCreate) != SQLITE_OK) return fail_db("movements"), -1;
    } else if (!table_exists(db.get(), "orb_moves")) {
        return 0;
    }
    moves_ready_ = true;
    return 1;
}

// Statements are kept by their text, so values must be bound and not written into it, or the cache
// would grow with every call. move() holds on to one statement while it asks for others, so adding
// an entry must not invalidate references to those already there. Callers test for null.
sql::Stmt* SqliteStore::moves_sql(const std::string& text) {
    sql::Stmt& s = moves_stmts_[text];
    return prep(s, text);
}

int SqliteStore::moved(const KeyedFile::MoveSource& source, int64_t& recno) {
    if (const int t = moves_table(false); t <= 0) return t;
    // One row is enough: move() writes all rows of a source with the same recno. Without a row,
    // recno is left as the caller set it.
    sql::Stmt* q_p = moves_sql(std::string("SELECT recno") + kMovesOf + " LIMIT 1");
    if (!q_p) return fail_db(), -1;
    sql::Stmt& q = *q_p;
    const sql::Use q_use(q);
    bind_source(q, source);
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    if (rc == SQLITE_ROW) recno = q.int64(0);
    return rc == SQLITE_ROW ? 1 : 0;
}

// Returns 1 when the changes were applied, 0 when the source was recorded already, -1 on failure.
// Field indexes are used unchecked, so refuse_moves() has to come first.
int SqliteStore::move(int64_t recno, const std::vector<KeyedFile::FieldMove>& changes,
                      const KeyedFile::MoveSource& source) {
    if (moves_table(true) < 0) return -1;
    // The source's rows go in first; the key of the table refuses a source
    // recorded already, and then nothing else is done. (All of a source's
    // rows go in in one transaction: its first row tells.)
    sql::Stmt* add_p = moves_sql("INSERT OR IGNORE INTO orb_moves(source, record, line, way, field, recno, delta)"
                                 " VALUES(?1,?2,?3,?4,?5,?6,?7)");
    if (!add_p) return fail_db(), -1;
    sql::Stmt& add = *add_p;
    const auto record_row = [&](std::string_view field, double delta) {
        const sql::Use u(add);
        bind_source(add, source);
        add.bind(5, field);
        add.bind(6, recno);
        add.bind(7, delta);
        if (add.step() != SQLITE_DONE) return (fail_db(), -1);
        // OR IGNORE makes a clash of keys a step that succeeds and changes no row, so the count
        // alone tells a new row from a source already recorded.
        return db.changes() > 0 ? 1 : 0;
    };
    if (changes.empty()) {
        // A note: the source alone, against a record that is there.
        const int there = record_there(recno);
        if (there <= 0) return there < 0 ? -1 : (fail(ERR_RECORD_NOT_FOUND), -1);
        return record_row(std::string_view(""), 0.0);
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        const KeyedFile::FieldMove& c = changes[i];
        const FieldDef& f = layout_.fields[static_cast<size_t>(c.field)];
        const std::string col = sql::quote_id(f.name);
        // The floor, when there is one, is applied by the database too; what
        // was added in truth is recorded, so that taking it back is exact.
        double applied = c.delta;
        // In the UPDATE, ?1 is the delta, ?2 the floor when there is one, and ?3 the record.
        std::string set = col + " + ?1";
        if (c.floor) {
            // The old value must be read before the update, as afterwards there is no telling how
            // much the floor held back.
            sql::Stmt* old_p = moves_sql("SELECT " + col + " FROM " + queries.table + " WHERE recno=?1");
            if (!old_p) return fail_db(), -1;
            sql::Stmt& old = *old_p;
            const sql::Use old_use(old);
            old.bind(1, recno);
            const int orc = old.step();
            if (orc == SQLITE_DONE) return fail(ERR_RECORD_NOT_FOUND), -1;
            if (orc != SQLITE_ROW) return fail_db(), -1;
            const double before = old.real(0);
            set = "max(" + set + ", ?2)";
            // With 5 in stock, a delta of -8 and a floor of 0, the field becomes max(5 - 8, 0) = 0
            // and -5 is recorded. Taking it back computes 0 - (-5) = 5, where the -8 asked for
            // would have given 8.
            if (before + c.delta < *c.floor) applied = *c.floor - before;
        }
        const int recorded = record_row(std::string_view(f.name), applied);
        if (recorded < 0) return -1;
        if (recorded == 0) {
            // Only the first row may answer quietly, since nothing has changed yet. At a later one
            // an earlier change has been applied, so a clash must fail to have the transaction
            // undone.
            if (i == 0) return 0;   // moved already
            return fail(ERR_DATABASE, "move: a field twice"), -1;
        }
        // The sum is done on the stored row, not on a value the caller read earlier, so a change
        // made by another station in between is not overwritten.
        sql::Stmt* up_p = moves_sql("UPDATE " + queries.table + " SET " + col + " = " + set + " WHERE recno=?3");
        if (!up_p) return fail_db(), -1;
        sql::Stmt& up = *up_p;
        const sql::Use up_use(up);
        bind_delta(up, 1, f, c.delta);
        if (c.floor) bind_delta(up, 2, f, *c.floor);
        up.bind(3, recno);
        if (up.step() != SQLITE_DONE) return fail_db(), -1;
        // No such record: the transaction, rows and all, is rolled back.
        if (db.changes() == 0) return fail(ERR_RECORD_NOT_FOUND), -1;
    }
    return 1;
}

// Returns 1 when rows were found and removed, 0 when the source is not recorded, -1 on failure.
// Afterwards the same source can be moved again.
int SqliteStore::move_back(const KeyedFile::MoveSource& source) {
    if (const int t = moves_table(false); t <= 0) return t;
    sql::Stmt* q_p = moves_sql(std::string("SELECT field, recno, delta") + kMovesOf);
    if (!q_p) return fail_db(), -1;
    sql::Stmt& q = *q_p;
    const sql::Use q_use(q);
    bind_source(q, source);
    int rc, n = 0;
    while ((rc = q.step()) == SQLITE_ROW) {
        const std::string_view name = q.text(0);
        const FieldDef* f = nullptr;
        for (const FieldDef& d : layout_.fields)
            if (name == d.name) f = &d;
        // Counted before the field is looked up, so that rows whose field has left the layout are
        // still deleted below and the result is still 1.
        ++n;
        if (!f) continue;   // a field the layout no longer has: nothing to take back
        const std::string col = sql::quote_id(f->name);
        sql::Stmt* up_p = moves_sql("UPDATE " + queries.table + " SET " + col + " = " + col + " - ?1 WHERE recno=?2");
        if (!up_p) return fail_db(), -1;
        sql::Stmt& up = *up_p;
        const sql::Use up_use(up);
        bind_delta(up, 1, *f, q.real(2));
        up.bind(2, q.int64(1));
        // The count of changed rows is not tested: a record deleted since has nothing to restore,
        // and its movement is still removed.
        if (up.step() != SQLITE_DONE) return fail_db(), -1;
    }
    if (rc != SQLITE_DONE) return fail_db(), -1;
    // Ends the read of the table before its rows are deleted.
    q.reset();
    if (n == 0) return 0;
    sql::Stmt* forget_p = moves_sql(std::string("DELETE") + kMovesOf);
    if (!forget_p) return fail_db(), -1;
    sql::Stmt& forget = *forget_p;
    const sql::Use forget_use(forget);
    bind_source(forget, source);
    return forget.step() == SQLITE_DONE ? 1 : (fail_db(), -1);
}

int SqliteStore::record_there(int64_t recno) {
    sql::Stmt* q_p = moves_sql("SELECT 1 FROM " + queries.table + " WHERE recno=?1");
    if (!q_p) return fail_db(), -1;
    sql::Stmt& q = *q_p;
    const sql::Use q_use(q);
    q.bind(1, recno);
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    return rc == SQLITE_ROW ? 1 : 0;
}

int SqliteStore::increment(int64_t recno, int field, int64_t& value) {
    const std::string col = sql::quote_id(layout_.fields[static_cast<size_t>(field)].name);
    // RETURNING hands back the new value from the very statement that wrote it, so no second read
    // can see another station's number.
    sql::Stmt* up_p = moves_sql("UPDATE " + queries.table + " SET " + col + " = " + col + " + 1 WHERE recno=?1 RETURNING " + col);
    if (!up_p) return fail_db(), -1;
    sql::Stmt& up = *up_p;
    const sql::Use up_use(up);
    up.bind(1, recno);
    int rc = up.step();
    // Done without a row means that the WHERE found no record.
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return fail_db(), -1;
    value = up.int64(0);
    // Steps on to the end, so that the statement completes and an error there is still reported.
    while ((rc = up.step()) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) return fail_db(), -1;
    return 1;
}

// Returns 1 for a new number, 0 for one given to this source before, -1 on failure. The number is
// kept in the delta column: a counter at 41 goes to 42 and 42 is recorded, and a second call for
// the source reads 42 back while the counter stays at 42. The lookup therefore has to come before
// increment().
int SqliteStore::number(int64_t recno, int field, const KeyedFile::MoveSource& source, int64_t& value) {
    if (moves_table(true) < 0) return -1;
    {
        sql::Stmt* q_p = moves_sql(std::string("SELECT delta") + kMovesOf + " LIMIT 1");
        if (!q_p) return fail_db(), -1;
        sql::Stmt& q = *q_p;
        const sql::Use q_use(q);
        bind_source(q, source);
        const int rc = q.step();
        if (rc == SQLITE_ROW) {
            value = std::llround(q.real(0));
            return 0;
        }
        if (rc != SQLITE_DONE) return fail_db(), -1;
    }
    const int r = increment(recno, field, value);
    // A missing record is 0 from increment(), but 0 from here means a number given before, so it
    // is turned into a failure.
    if (r <= 0) return r < 0 ? -1 : (fail(ERR_RECORD_NOT_FOUND), -1);
    // A plain INSERT, without OR IGNORE: the source was just found absent, so a clash is an error
    // and must not pass unseen.
    sql::Stmt* add_p = moves_sql("INSERT INTO orb_moves(source, record, line, way, field, recno, delta)"
                            " VALUES(?1,?2,?3,?4,?5,?6,?7)");
    if (!add_p) return fail_db(), -1;
    sql::Stmt& add = *add_p;
    const sql::Use add_use(add);
    bind_source(add, source);
    add.bind(5, std::string_view(layout_.fields[static_cast<size_t>(field)].name));
    add.bind(6, recno);
    add.bind(7, static_cast<double>(value));
    return add.step() == SQLITE_DONE ? 1 : (fail_db(), -1);
}

// The quantities stay as moved. Once forgotten, the source counts as new, and a move() for it
// would apply again.
int SqliteStore::forget(const KeyedFile::MoveSource& source) {
    if (const int t = moves_table(false); t <= 0) return t;
    sql::Stmt* q_p = moves_sql(std::string("DELETE") + kMovesOf);
    if (!q_p) return fail_db(), -1;
    sql::Stmt& q = *q_p;
    const sql::Use q_use(q);
    bind_source(q, source);
    if (q.step() != SQLITE_DONE) return fail_db(), -1;
    return db.changes() > 0 ? 1 : 0;
}

// Success is 0 whether or not sources were found, unlike the methods above; the list itself tells.
int SqliteStore::sources(std::string_view way, std::vector<KeyedFile::MoveSource>& out) {
    out.clear();
    if (const int t = moves_table(false); t <= 0) return t;
    // A movement of several fields has a row for each; DISTINCT lists its source once.
    sql::Stmt* q_p = moves_sql("SELECT DISTINCT source, record, line FROM orb_moves WHERE way=?1 ORDER BY record, line, source");
    if (!q_p) return fail_db(), -1;
    sql::Stmt& q = *q_p;
    const sql::Use q_use(q);
    q.bind(1, way);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        out.push_back({std::string(q.text(0)), q.int64(1), q.int64(2), std::string(way)});
    return rc == SQLITE_DONE ? 0 : (fail_db(), -1);
}

bool SqliteStore::move_rows(std::vector<StoreMoveRow>& out) {
    out.clear();
    const int t = moves_table(false);
    // No table is a success with no rows; only a negative result is a failure.
    if (t <= 0) return t == 0;
    sql::Stmt q(db.get(), "SELECT source, record, line, way, field, recno, delta FROM orb_moves"
                          " ORDER BY source, record, line, way, field");
    if (!q.ok()) return fail_db();
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        out.push_back({{std::string(q.text(0)), q.int64(1), q.int64(2), std::string(q.text(3))},
                       std::string(q.text(4)), q.int64(5), q.real(6)});
    return rc == SQLITE_DONE || fail_db();
}

// Writes rows in the form move_rows() gives them and leaves the records' fields alone, so the
// deltas must already be in the quantities. A row whose key is present fails the call.
bool SqliteStore::add_move_rows(const std::vector<StoreMoveRow>& rows) {
    // With no rows the table is not created either.
    if (rows.empty()) return true;
    if (moves_table(true) < 0) return false;
    sql::Stmt* add = moves_sql("INSERT INTO orb_moves(source, record, line, way, field, recno, delta)"
                               " VALUES(?1,?2,?3,?4,?5,?6,?7)");
    if (!add) return fail_db();
    for (const StoreMoveRow& r : rows) {
        const sql::Use u(*add);
        bind_source(*add, r.source);
        add->bind(5, std::string_view(r.field));
        add->bind(6, r.recno);
        add->bind(7, r.delta);
        if (add->step() != SQLITE_DONE) return fail_db();
    }
    return true;
}

}  // namespace orb
