// Mass updates in the SQLite storage: batches in record-number order, the
// writes of some fields of a record, and the progress of a named pass in
// the side table orb_pass.
#include "runtime/storage/keyed_sqlite_store.hpp"

namespace orb {

using namespace keyed_detail;

namespace {
// Reads records in batches by record number, rewrites chosen fields of a record and keeps the
// progress of named passes in a table of the same database. prepare_fields has to succeed before
// update_fields, which runs the statement and field list it left behind. No method here begins or
// commits a transaction, so whether a batch and its progress land together is up to the caller.
constexpr const char* kPassCreate =
    "CREATE TABLE IF NOT EXISTS orb_pass(name TEXT PRIMARY KEY, started INTEGER NOT NULL,"
    " done INTEGER NOT NULL, total INTEGER NOT NULL) WITHOUT ROWID";
}  // namespace

// Returns the number of records loaded, 0 when none follow, or -1 on failure. The caller provides
// room for limit records, stride bytes apart, and as many record numbers.
int SqliteStore::read_after(int64_t after, int limit, void* recs, size_t stride, int64_t* recnos) {
    sql::Stmt* s = prep(pass_read, queries.rec_gt);
    if (!s) return fail_db(), -1;
    sql::Use u(*s);
    s->bind(1, after);
    s->bind(2, static_cast<int64_t>(limit));
    int n = 0, rc;
    while ((rc = s->step()) == SQLITE_ROW) {
        recnos[n] = load_record(*s, layout_, static_cast<char*>(recs) + static_cast<size_t>(n) * stride);
        ++n;
    }
    if (rc != SQLITE_DONE) return fail_db(), -1;
    return n;
}

int SqliteStore::any_after(int64_t after) {
    sql::Stmt more(db.get(), "SELECT 1 FROM " + queries.table + " WHERE recno > ?1 LIMIT 1");
    // Starts as an error so that a failed prepare takes the same -1 path as a failed step.
    int rc = SQLITE_ERROR;
    if (more.ok()) {
        more.bind(1, after);
        rc = more.step();
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    return rc == SQLITE_ROW ? 1 : 0;
}

// Only the fields the pass changes are written: an index none of whose
// columns is among them is left alone, which is most of the work saved.
bool SqliteStore::prepare_fields(const std::vector<int>& fields) {
    // The order of the fields counts too, because update_fields binds values in the order of
    // pass_fields.
    if (pass_update.ok() && pass_fields == fields) return true;
    std::string text = "UPDATE " + queries.table + " SET ";
    // Two fields A and B give SET A=?, B=? WHERE recno=?, so the record number is bound third.
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i ? ", " : "") + sql::quote_id(layout_.fields[static_cast<size_t>(fields[i])].name) + "=?";
    text += " WHERE recno=?";
    pass_update = sql::Stmt(db.get(), text);
    pass_fields = fields;
    return pass_update.ok() || fail_db();
}

bool SqliteStore::update_fields(const void* rec, int64_t recno) {
    int rc;
    {
        sql::Use u(pass_update);
        int p = 1;
        for (int f : pass_fields) bind_value(pass_update, p++, layout_.fields[static_cast<size_t>(f)], rec);
        pass_update.bind(p, recno);
        rc = pass_update.step();
    }
    // An update that matches no row also ends in SQLITE_DONE, so true does not prove the record
    // exists.
    return rc == SQLITE_DONE || fail_db();
}

bool SqliteStore::save_pass(std::string_view name, const KeyedFile::PassProgress* p) {
    // Created before a delete as well, which could not be prepared without the table.
    if (db.exec(kPassCreate) != SQLITE_OK) return fail_db();
    sql::Stmt q(db.get(), !p ? "DELETE FROM orb_pass WHERE name=?1"
                             : "INSERT OR REPLACE INTO orb_pass(name, started, done, total) VALUES(?1,?2,?3,?4)");
    if (!q.ok()) return fail_db();
    q.bind(1, name);
    if (p) {
        q.bind(2, p->started_ms);
        q.bind(3, p->done);
        q.bind(4, p->total);
    }
    return q.step() == SQLITE_DONE || fail_db();
}

int SqliteStore::load_pass(std::string_view name, KeyedFile::PassProgress& out) {
    // Without the table no progress was saved, which is 0 and not an error; out is written only
    // when 1 is returned.
    if (!table_exists(db.get(), "orb_pass")) return 0;
    sql::Stmt q(db.get(), "SELECT started, done, total FROM orb_pass WHERE name=?1");
    if (!q.ok()) return fail_db(), -1;
    q.bind(1, name);
    int rc = q.step();
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return fail_db(), -1;
    out = KeyedFile::PassProgress{q.int64(0), q.int64(1), q.int64(2)};
    return 1;
}

}  // namespace orb
