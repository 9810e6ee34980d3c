// The reads of the SQLite storage: the reads of an order from a position
// (one statement for every key, read and kept components), exact reads,
// duplicates, the count and passes of reads sharing one read transaction.
#include "runtime/storage/keyed_sqlite_store.hpp"

namespace orb {

using namespace keyed_detail;

namespace {
const std::string& step_text(const StepSql& t, Q q) {
    const std::string* texts[] = {&t.first, &t.last, &t.gt, &t.ge, &t.lt, &t.le, &t.ge_value, &t.le_value};
    return *texts[q];
}
}  // namespace

// The statement of a page of FIELDS alone (the key's and the caller's), made
// on first use.
sql::Stmt& SqliteStore::fields_stmt(int key, int within, Q q, const std::vector<int>& fields) {
    for (FieldsStmt& f : fields_stmts)
        if (f.key == key && f.within == within && f.q == q && f.fields == fields) return f.stmt;
    return fields_stmts.emplace_back(FieldsStmt{key, within, q, fields, sql::Stmt()}).stmt;
}

int64_t SqliteStore::version() {
    if (!prep(data_version, "PRAGMA data_version")) return -2;
    sql::Use u(data_version);
    return data_version.step() == SQLITE_ROW ? data_version.int64(0) : -2;
}

int SqliteStore::read(const StoreSeek& seek, int limit, void* recs, size_t stride, int64_t* recnos,
                      const std::vector<int>* fields, bool& ok) {
    ok = true;
    const Q q = static_cast<Q>(seek.read);
    const size_t qi = static_cast<size_t>(q);
    const int key = seek.key;
    const int within = seek.within;
    const std::string* text;
    sql::Stmt* slot;
    if (key == KeyedFile::RECORD_ORDER) {
        const LayoutSql& r = queries;
        const std::string* texts[] = {&r.rec_first, &r.rec_last, &r.rec_gt, &r.rec_ge, &r.rec_lt, &r.rec_le};
        text = texts[qi];
        slot = &rec_stmts[qi];
    } else {
        const KeySql& ks = queries.key_sql[static_cast<size_t>(key)];
        if (within == 0) {
            text = &step_text(ks, q);
            slot = &key_stmts[static_cast<size_t>(key)][qi];
        } else {
            const size_t w = static_cast<size_t>(within - 1);
            text = &step_text(ks.within[w], q);
            if (text->empty()) return 0;   // no other record has every value
            slot = &within_stmts[static_cast<size_t>(key)][w][qi];
        }
    }
    sql::Stmt* s;
    if (fields) {
        sql::Stmt& f = fields_stmt(key, within, q, *fields);
        s = f.ok() ? &f : prep(f, select_only(layout_, *text, *fields));
    } else {
        s = prep(*slot, *text);
    }
    if (!s) {
        ok = fail_db();
        return 0;
    }
    const Layout& L = layout_;
    const void* rec = seek.rec;
    const bool from_position = q != Q_FIRST && q != Q_LAST;
    const int64_t rk = seek.recno;
    int p = 1;
    if (key == KeyedFile::RECORD_ORDER) {
        if (from_position) s->bind(p++, rk);
    } else {
        // The kept components by equality, then the rest of the position.
        const KeyDef& k = L.keys[static_cast<size_t>(key)];
        const size_t kept = static_cast<size_t>(within);
        for (size_t i = 0; i < kept; ++i) bind_value(*s, p++, L.fields[static_cast<size_t>(k.parts[i])], rec);
        if (from_position) {
            for (size_t i = kept; i < k.parts.size(); ++i)
                bind_value(*s, p++, L.fields[static_cast<size_t>(k.parts[i])], rec);
            if (k.uniq != Uniq::UNIQUE && q != Q_GE_VALUE && q != Q_LE_VALUE) s->bind(p++, rk);
        }
    }
    s->bind(p, static_cast<int64_t>(limit));
    // Each row into the next of RECS with its record number in RECNOS:
    // every field and the memo, or with FIELDS those alone.
    sql::Use u(*s);
    int n = 0, rc;
    char* out = static_cast<char*>(recs);
    while ((rc = s->step()) == SQLITE_ROW) {
        char* r = out + static_cast<size_t>(n) * stride;
        recnos[n] = fields ? load_fields(*s, L, *fields, r) : load_record(*s, L, r);
        ++n;
    }
    if (rc != SQLITE_DONE) ok = fail_db();
    return n;
}

int SqliteStore::begin_reads() {
    if (reading) return 0;
    if (!sqlite3_get_autocommit(db.get())) return 1;   // inside a write: nothing to share
    if (!run(begin_read, "BEGIN")) return fail_db(), -1;
    reading = true;
    return 1;
}

int SqliteStore::fetch(int64_t recno, void* into) {
    sql::Stmt* s = prep(by_recno, queries.by_recno);
    if (!s) return fail_db(), -1;
    sql::Use u(*s);
    s->bind(1, recno);
    int rc = s->step();
    if (rc == SQLITE_ROW) {
        load_record(*s, layout_, into);
        return 1;
    }
    return rc == SQLITE_DONE ? 0 : (fail_db(), -1);
}

int SqliteStore::find(int key, const void* rec, void* into, int64_t& recno) {
    const KeySql& ks = queries.key_sql[static_cast<size_t>(key)];
    sql::Stmt* s = prep(key_stmts[static_cast<size_t>(key)][Q_EQ], ks.eq);
    if (!s) return fail_db(), -1;
    sql::Use u(*s);
    int p = 1;
    for (int f : layout_.keys[static_cast<size_t>(key)].parts) bind_value(*s, p++, layout_.fields[static_cast<size_t>(f)], rec);
    int rc = s->step();
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return fail_db(), -1;
    if (into) {
        layout_.clear(into, 0);
        recno = load_record(*s, layout_, into);
    } else {
        recno = s->int64(0);
    }
    return 1;
}

// The reads one by one, in one read transaction unless one is open already
// (a pass of reads, or a write).
int SqliteStore::find_each(int key, int n, void* recs, size_t stride, int64_t* recnos) {
    const bool own = n > 1 && !reading && sqlite3_get_autocommit(db.get());
    if (own && !run(begin_read, "BEGIN")) return fail_db(), -1;
    const int found = FileStore::find_each(key, n, recs, stride, recnos);
    if (own) run(end_read, "COMMIT");
    return found;
}

int SqliteStore::duplicate(int key, const void* rec, int64_t except) {
    sql::Stmt* s = prep(key_stmts[static_cast<size_t>(key)][Q_DUP], queries.key_sql[static_cast<size_t>(key)].dup);
    if (!s) return fail_db(), -1;
    sql::Use u(*s);
    int p = 1;
    for (int f : layout_.keys[static_cast<size_t>(key)].parts) bind_value(*s, p++, layout_.fields[static_cast<size_t>(f)], rec);
    s->bind(p, except);
    int rc = s->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail_db(), -1;
    return rc == SQLITE_ROW ? 1 : 0;
}

int64_t SqliteStore::count() {
    sql::Stmt* s = prep(count_, queries.count);
    if (!s) return fail_db(), -1;
    sql::Use u(*s);
    if (s->step() != SQLITE_ROW) return fail_db(), -1;
    return s->int64(0);
}

}  // namespace orb
