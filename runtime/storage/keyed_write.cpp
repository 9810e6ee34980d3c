// The writes of the SQLite storage: transactions, add/put/del of a record,
// the reservation marks in the side table orb_reserved (record number,
// holds slot and session of the station), and the highest number reserved
// by each key in orb_numbers (key number, highest). Old files get the
// tables when they are first opened, or first given a number.
#include "runtime/storage/keyed_sqlite_store.hpp"

namespace orb {

using namespace keyed_detail;

namespace keyed_detail {
// The answer is false also when the query cannot be prepared or run, not only when the table is
// absent.
bool table_exists(sqlite3* db, const char* name) {
    sql::Stmt q(db, "SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?1");
    if (!q.ok()) return false;
    q.bind(1, std::string_view(name));
    return q.step() == SQLITE_ROW;
}
}  // namespace keyed_detail

namespace {
constexpr const char* kResvTable = "orb_reserved";
// recno is the primary key, so a record can carry one mark at a time and a second insert for it
// fails.
constexpr const char* kResvCreate =
    "CREATE TABLE IF NOT EXISTS orb_reserved(recno INTEGER PRIMARY KEY, slot INTEGER NOT NULL,"
    " session INTEGER NOT NULL)";
constexpr const char* kGivenTable = "orb_numbers";
// One row for each key number, holding the highest number given so far.
constexpr const char* kGivenCreate =
    "CREATE TABLE IF NOT EXISTS orb_numbers(key INTEGER PRIMARY KEY, high INTEGER NOT NULL)";
}  // namespace

// ---------------------------------------------------------------- transactions
bool SqliteStore::begin_write() {
    // SQLite does not nest transactions: with the read transaction of begin_reads() still open,
    // the BEGIN would fail.
    stop_reads();
    // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
    // halfway through the changes.
    return run(begin, "BEGIN IMMEDIATE") || fail_db();
}

// A COMMIT refused because the database is busy leaves the transaction open, to be tried again or
// ended with rollback().
bool SqliteStore::commit() { return run(commit_, "COMMIT") || fail_db(); }

void SqliteStore::rollback() {
    // SQLite undoes a transaction by itself after some errors, such as a full disk. Autocommit is
    // then on again, and a ROLLBACK would only fail.
    if (db.is_open() && !sqlite3_get_autocommit(db.get())) run(rollback_, "ROLLBACK");
    // The movements' table may have been made by the transaction just undone
    // (the file's first movement): it is looked for again by the next one.
    moves_ready_ = false;
    // The numbers table may have been made by the undone transaction as well, so given() and
    // give() must look again.
    has_given = false;
}

// ---------------------------------------------------------------- records
bool SqliteStore::insert(const void* rec, int64_t& recno) {
    // The number is read first and then used, so both steps belong in one write transaction;
    // otherwise another station could take the same number in between. With 7 the highest record
    // and the counter at 9, because 8 and 9 were deleted, the new record gets 10. A new table
    // starts at 1.
    sql::Stmt* nr = prep(next_recno, queries.next_recno);
    sql::Stmt* ins = prep(insert_, queries.insert);
    if (!nr || !ins) return fail_db();
    int64_t r = 0;
    {
        sql::Use u(*nr);
        if (nr->step() != SQLITE_ROW) return fail_db();
        r = nr->int64(0);
    }
    int rc;
    {
        sql::Use u(*ins);
        // recno and rk get the same number, which is what lets rk order equal key values by record
        // number.
        ins->bind(1, r);
        ins->bind(2, r);
        bind_record(*ins, 3, layout_, rec);
        rc = ins->step();
    }
    if (rc != SQLITE_DONE) return fail_db();
    // Set only after the insert has succeeded; on failure the caller's variable keeps its value.
    recno = r;
    return true;
}

// Keeps the caller's number instead of taking the next one. A number already in the table fails on
// the primary key, and one above the AUTOINCREMENT counter raises it, so later inserts go on from
// there.
bool SqliteStore::insert_at(int64_t recno, const void* rec) {
    sql::Stmt* ins = prep(insert_, queries.insert);
    if (!ins) return fail_db();
    int rc;
    {
        sql::Use u(*ins);
        ins->bind(1, recno);
        ins->bind(2, recno);
        bind_record(*ins, 3, layout_, rec);
        rc = ins->step();
    }
    return rc == SQLITE_DONE || fail_db();
}

// One less than the next number, so deleted records count too: this may be above any record still
// in the table. A table never used gives 0, a failure -1.
int64_t SqliteStore::highest_recno() {
    sql::Stmt* nr = prep(next_recno, queries.next_recno);
    if (!nr) return fail_db(), -1;
    sql::Use u(*nr);
    if (nr->step() != SQLITE_ROW) return fail_db(), -1;
    return nr->int64(0) - 1;
}

// Raises the counter and never lowers it: at 9, a high of 5 changes nothing and 20 makes the next
// record 21. SQLite adds the table's counter row only at its first insert, hence the second
// statement for a table that has none yet.
bool SqliteStore::give_recnos(int64_t high) {
    // The table's AUTOINCREMENT counter, which next_recno reads.
    sql::Stmt up(db.get(), "UPDATE sqlite_sequence SET seq=max(seq, ?1) WHERE name=?2");
    sql::Stmt add(db.get(), "INSERT INTO sqlite_sequence(name, seq) SELECT ?2, ?1"
                            " WHERE NOT EXISTS(SELECT 1 FROM sqlite_sequence WHERE name=?2)");
    if (!up.ok() || !add.ok()) return fail_db();
    for (sql::Stmt* s : {&up, &add}) {
        s->bind(1, high);
        s->bind(2, std::string_view(layout_.name));
        if (s->step() != SQLITE_DONE) return fail_db();
    }
    return true;
}

int SqliteStore::update(int64_t recno, const void* rec) {
    sql::Stmt* s = prep(update_, queries.update);
    if (!s) return fail_db(), -1;
    int rc;
    {
        sql::Use u(*s);
        // bind_record returns the parameter after the memo, which is the record number of the
        // WHERE clause.
        int p = bind_record(*s, 1, layout_, rec);
        s->bind(p, recno);
        rc = s->step();
    }
    if (rc != SQLITE_DONE) return fail_db(), -1;
    // SQLite counts a matched row even when its values stay the same, so 0 means that there is no
    // such record.
    return db.changes() == 0 ? 0 : 1;
}

// Returns 1, 0 for no such record, or -1. A reservation mark on the record is not touched here;
// unmark() drops it.
int SqliteStore::remove(int64_t recno) {
    sql::Stmt* s = prep(remove_, queries.remove);
    if (!s) return fail_db(), -1;
    int rc;
    {
        sql::Use u(*s);
        s->bind(1, recno);
        rc = s->step();
    }
    if (rc != SQLITE_DONE) return fail_db(), -1;
    return db.changes() == 0 ? 0 : 1;
}

// ---------------------------------------------------------------- reservation marks
bool SqliteStore::has_marks_table() { return has_resv || (has_resv = table_exists(db.get(), kResvTable)); }

// Runs a transaction of its own, so it must be called outside a write transaction, where its BEGIN
// would fail. If another station makes the table after the check, IF NOT EXISTS lets this one
// succeed all the same.
bool SqliteStore::ready_marks() {
    if (has_resv) return true;
    if (table_exists(db.get(), kResvTable)) return has_resv = true;
    stop_reads();
    if (db.exec(std::string("BEGIN IMMEDIATE; ") + kResvCreate + "; COMMIT;") != SQLITE_OK) {
        // The fault is taken before the rollback, whose own statement would replace the
        // connection's last error.
        fail_db("reservations");
        rollback();
        return false;
    }
    return has_resv = true;
}

bool SqliteStore::mark(int64_t recno, int64_t slot, int64_t session) {
    sql::Stmt* mk = nullptr;
    if (has_resv || db.exec(kResvCreate) == SQLITE_OK) {
        has_resv = true;
        mk = prep(resv_mark, "INSERT INTO orb_reserved(recno, slot, session) VALUES(?,?,?)");
    }
    // Starts as an error, so that a statement that was never prepared takes the same way out as a
    // failed insert.
    int mrc = SQLITE_ERROR;
    if (mk) {
        sql::Use u(*mk);
        mk->bind(1, recno);
        mk->bind(2, slot);
        mk->bind(3, session);
        mrc = mk->step();
    }
    return mrc == SQLITE_DONE || fail_db();
}

// Inside a write transaction: drops the mark of RECNO, if the file has
// marks at all.
bool SqliteStore::unmark(int64_t recno) {
    // Without the table no record can have a mark. Deleting no row is a success too, so a record
    // without a mark needs no check beforehand.
    if (!has_marks_table()) return true;
    sql::Stmt* d = prep(resv_drop, "DELETE FROM orb_reserved WHERE recno=?");
    if (!d) return fail_db();
    sql::Use u(*d);
    d->bind(1, recno);
    return d->step() == SQLITE_DONE || fail_db();
}

int SqliteStore::marked(int64_t recno) {
    if (!has_marks_table()) return 0;
    sql::Stmt* q = prep(resv_one, "SELECT 1 FROM orb_reserved WHERE recno=?");
    if (!q) return fail_db(), -1;
    sql::Use u(*q);
    q->bind(1, recno);
    int rc = q->step();
    // Anything but a row or the end is a failure, and must not pass for "not marked".
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    return rc == SQLITE_ROW ? 1 : 0;
}

bool SqliteStore::marks(std::vector<StoreMark>& out) {
    // Cleared before the first return, so a file without marks gives an empty list. After a
    // failure partway the list holds the rows read until then.
    out.clear();
    if (!has_marks_table()) return true;
    sql::Stmt* q = prep(resv_list, "SELECT recno, slot, session FROM orb_reserved");
    if (!q) return fail_db();
    sql::Use u(*q);
    int rc;
    while ((rc = q->step()) == SQLITE_ROW) out.push_back({q->int64(0), q->int64(1), q->int64(2)});
    return rc == SQLITE_DONE || fail_db();
}

// ---------------------------------------------------------------- numbers given
int64_t SqliteStore::given(int key) {
    // Reading never makes the table: a file that has given no number answers 0, as does a key
    // without a row. Only a table that was found is remembered.
    if (!has_given && !(has_given = table_exists(db.get(), kGivenTable))) return 0;
    sql::Stmt* q = prep(given_one, "SELECT high FROM orb_numbers WHERE key=?");
    if (!q) return fail_db(), -1;
    sql::Use u(*q);
    q->bind(1, static_cast<int64_t>(key));
    const int rc = q->step();
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return fail_db(), -1;
    return q->int64(0);
}

bool SqliteStore::give(int key, int64_t number) {
    // Made inside the caller's transaction, which may be undone: looked for
    // again until given() finds it.
    if (!has_given && db.exec(kGivenCreate) != SQLITE_OK) return fail_db();
    // The higher number stays: giving 5 after 8 leaves 8, so numbers that arrive out of order
    // cannot bring an old one back.
    sql::Stmt* s = prep(give_one,
                        "INSERT INTO orb_numbers(key, high) VALUES(?1, ?2)"
                        " ON CONFLICT(key) DO UPDATE SET high=MAX(high, excluded.high)");
    if (!s) return fail_db();
    sql::Use u(*s);
    s->bind(1, static_cast<int64_t>(key));
    s->bind(2, number);
    return s->step() == SQLITE_DONE || fail_db();
}

bool SqliteStore::drop_marked(int64_t session) {
    // The records must go before the marks, since the subquery finds them through the marks. Both
    // deletes belong in one transaction of the caller, or a failure of the second would leave
    // marks for records already gone. The marks table must exist, as neither statement can be
    // prepared without it.
    sql::Stmt recs(db.get(), "DELETE FROM " + queries.table +
                                 " WHERE recno IN (SELECT recno FROM orb_reserved WHERE session=?1)");
    sql::Stmt marks(db.get(), "DELETE FROM orb_reserved WHERE session=?1");
    bool ok = recs.ok() && marks.ok();
    if (ok) {
        recs.bind(1, session);
        marks.bind(1, session);
        ok = recs.step() == SQLITE_DONE && marks.step() == SQLITE_DONE;
    }
    return ok;
}

}  // namespace orb
