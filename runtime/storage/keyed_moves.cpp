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
constexpr const char* kMovesCreate =
    "CREATE TABLE IF NOT EXISTS orb_moves(source TEXT NOT NULL, record INTEGER NOT NULL,"
    " line INTEGER NOT NULL, way TEXT NOT NULL, field TEXT NOT NULL, recno INTEGER NOT NULL,"
    " delta REAL NOT NULL, PRIMARY KEY(source, record, line, way, field)) WITHOUT ROWID";
constexpr const char* kMovesOf = " FROM orb_moves WHERE source=?1 AND record=?2 AND line=?3 AND way=?4";

void bind_source(sql::Stmt& s, const KeyedFile::MoveSource& src) {
    s.bind(1, std::string_view(src.file));
    s.bind(2, src.record);
    s.bind(3, src.line);
    s.bind(4, std::string_view(src.way));
}

// DELTA as the field's column takes it: whole numbers for a LONG.
void bind_delta(sql::Stmt& s, int param, const FieldDef& f, double delta) {
    if (f.kind == FieldType::REAL) s.bind(param, delta);
    else s.bind(param, static_cast<int64_t>(std::llround(delta)));
}
}  // namespace

int SqliteStore::moved(const KeyedFile::MoveSource& source, int64_t& recno) {
    if (!table_exists(db.get(), "orb_moves")) return 0;
    sql::Stmt q(db.get(), std::string("SELECT recno") + kMovesOf + " LIMIT 1");
    if (!q.ok()) return fail_db(), -1;
    bind_source(q, source);
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    if (rc == SQLITE_ROW) recno = q.int64(0);
    return rc == SQLITE_ROW ? 1 : 0;
}

int SqliteStore::move(int64_t recno, const std::vector<KeyedFile::FieldMove>& changes,
                      const KeyedFile::MoveSource& source) {
    if (db.exec(kMovesCreate) != SQLITE_OK) return fail_db("movements"), -1;
    int64_t seen = 0;
    const int already = moved(source, seen);
    if (already != 0) return already < 0 ? -1 : 0;
    sql::Stmt add(db.get(), "INSERT INTO orb_moves(source, record, line, way, field, recno, delta)"
                            " VALUES(?1,?2,?3,?4,?5,?6,?7)");
    if (!add.ok()) return fail_db(), -1;
    if (changes.empty()) {
        // A note: the source alone, against a record that is there.
        const int there = record_there(recno);
        if (there <= 0) return there < 0 ? -1 : (fail(ERR_RECORD_NOT_FOUND), -1);
        bind_source(add, source);
        add.bind(5, std::string_view(""));
        add.bind(6, recno);
        add.bind(7, 0.0);
        return add.step() == SQLITE_DONE ? 1 : (fail_db(), -1);
    }
    for (const KeyedFile::FieldMove& c : changes) {
        const FieldDef& f = layout_.fields[static_cast<size_t>(c.field)];
        const std::string col = sql::quote_id(f.name);
        sql::Stmt old(db.get(), "SELECT " + col + " FROM " + queries.table + " WHERE recno=?1");
        if (!old.ok()) return fail_db(), -1;
        old.bind(1, recno);
        const int orc = old.step();
        if (orc == SQLITE_DONE) return fail(ERR_RECORD_NOT_FOUND), -1;
        if (orc != SQLITE_ROW) return fail_db(), -1;
        const double before = old.real(0);
        // The floor, when there is one, is applied by the database too; what
        // was added in truth is recorded, so that taking it back is exact.
        double applied = c.delta;
        std::string set = col + " + ?1";
        if (c.floor) {
            set = "max(" + set + ", ?2)";
            if (before + c.delta < *c.floor) applied = *c.floor - before;
        }
        sql::Stmt up(db.get(), "UPDATE " + queries.table + " SET " + col + " = " + set + " WHERE recno=?3");
        if (!up.ok()) return fail_db(), -1;
        bind_delta(up, 1, f, c.delta);
        if (c.floor) bind_delta(up, 2, f, *c.floor);
        up.bind(3, recno);
        if (up.step() != SQLITE_DONE) return fail_db(), -1;
        sql::Use u(add);
        bind_source(add, source);
        add.bind(5, std::string_view(f.name));
        add.bind(6, recno);
        add.bind(7, applied);
        if (add.step() != SQLITE_DONE) return fail_db(), -1;
    }
    return 1;
}

int SqliteStore::move_back(const KeyedFile::MoveSource& source) {
    if (!table_exists(db.get(), "orb_moves")) return 0;
    sql::Stmt q(db.get(), std::string("SELECT field, recno, delta") + kMovesOf);
    if (!q.ok()) return fail_db(), -1;
    bind_source(q, source);
    int rc, n = 0;
    while ((rc = q.step()) == SQLITE_ROW) {
        const std::string_view name = q.text(0);
        const FieldDef* f = nullptr;
        for (const FieldDef& d : layout_.fields)
            if (name == d.name) f = &d;
        ++n;
        if (!f) continue;   // a field the layout no longer has: nothing to take back
        const std::string col = sql::quote_id(f->name);
        sql::Stmt up(db.get(), "UPDATE " + queries.table + " SET " + col + " = " + col + " - ?1 WHERE recno=?2");
        if (!up.ok()) return fail_db(), -1;
        bind_delta(up, 1, *f, q.real(2));
        up.bind(2, q.int64(1));
        if (up.step() != SQLITE_DONE) return fail_db(), -1;
    }
    if (rc != SQLITE_DONE) return fail_db(), -1;
    q = sql::Stmt();
    if (n == 0) return 0;
    sql::Stmt forget(db.get(), std::string("DELETE") + kMovesOf);
    if (!forget.ok()) return fail_db(), -1;
    bind_source(forget, source);
    return forget.step() == SQLITE_DONE ? 1 : (fail_db(), -1);
}

int SqliteStore::record_there(int64_t recno) {
    sql::Stmt q(db.get(), "SELECT 1 FROM " + queries.table + " WHERE recno=?1");
    if (!q.ok()) return fail_db(), -1;
    q.bind(1, recno);
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    return rc == SQLITE_ROW ? 1 : 0;
}

int SqliteStore::increment(int64_t recno, int field, int64_t& value) {
    const std::string col = sql::quote_id(layout_.fields[static_cast<size_t>(field)].name);
    sql::Stmt up(db.get(), "UPDATE " + queries.table + " SET " + col + " = " + col + " + 1 WHERE recno=?1 RETURNING " + col);
    if (!up.ok()) return fail_db(), -1;
    up.bind(1, recno);
    int rc = up.step();
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return fail_db(), -1;
    value = up.int64(0);
    while ((rc = up.step()) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) return fail_db(), -1;
    return 1;
}

int SqliteStore::number(int64_t recno, int field, const KeyedFile::MoveSource& source, int64_t& value) {
    if (db.exec(kMovesCreate) != SQLITE_OK) return fail_db("movements"), -1;
    {
        sql::Stmt q(db.get(), std::string("SELECT delta") + kMovesOf + " LIMIT 1");
        if (!q.ok()) return fail_db(), -1;
        bind_source(q, source);
        const int rc = q.step();
        if (rc == SQLITE_ROW) {
            value = std::llround(q.real(0));
            return 0;
        }
        if (rc != SQLITE_DONE) return fail_db(), -1;
    }
    const int r = increment(recno, field, value);
    if (r <= 0) return r < 0 ? -1 : (fail(ERR_RECORD_NOT_FOUND), -1);
    sql::Stmt add(db.get(), "INSERT INTO orb_moves(source, record, line, way, field, recno, delta)"
                            " VALUES(?1,?2,?3,?4,?5,?6,?7)");
    if (!add.ok()) return fail_db(), -1;
    bind_source(add, source);
    add.bind(5, std::string_view(layout_.fields[static_cast<size_t>(field)].name));
    add.bind(6, recno);
    add.bind(7, static_cast<double>(value));
    return add.step() == SQLITE_DONE ? 1 : (fail_db(), -1);
}

int SqliteStore::forget(const KeyedFile::MoveSource& source) {
    if (!table_exists(db.get(), "orb_moves")) return 0;
    sql::Stmt q(db.get(), std::string("DELETE") + kMovesOf);
    if (!q.ok()) return fail_db(), -1;
    bind_source(q, source);
    if (q.step() != SQLITE_DONE) return fail_db(), -1;
    return db.changes() > 0 ? 1 : 0;
}

int SqliteStore::sources(std::string_view way, std::vector<KeyedFile::MoveSource>& out) {
    out.clear();
    if (!table_exists(db.get(), "orb_moves")) return 0;
    sql::Stmt q(db.get(), "SELECT DISTINCT source, record, line FROM orb_moves WHERE way=?1 ORDER BY record, line, source");
    if (!q.ok()) return fail_db(), -1;
    q.bind(1, way);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        out.push_back({std::string(q.text(0)), q.int64(1), q.int64(2), std::string(way)});
    return rc == SQLITE_DONE ? 0 : (fail_db(), -1);
}

}  // namespace orb
