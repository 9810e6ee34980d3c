// The SQLite form of a layout: its schema and query texts, derived once per
// layout and kept for the run.
#include <map>

#include "runtime/storage/sql_text.hpp"
#include <memory>
#include <mutex>

#include "runtime/storage/keyed_sqlite.hpp"
#include "runtime/storage/sqlite.hpp"

namespace orb {

namespace {

using namespace sql_text;

// Two places give "0.00"; zero or fewer give a bare "0" with no point.
std::string decimal_zero(int places) {
    std::string s = "0";
    if (places > 0) s += "." + std::string(static_cast<size_t>(places), '0');
    return s;
}

// The collation applies to text alone, so nocase changes nothing for the other kinds. Every column
// is NOT NULL with a default, so no reader has to tell NULL from zero or blank.
std::string column_decl(const FieldDef& f, bool nocase) {
    std::string s = sql::quote_id(f.name);
    switch (f.kind) {
        case FieldType::LONG:
        case FieldType::BYTE: s += " INTEGER NOT NULL DEFAULT 0"; break;
        case FieldType::REAL: s += " REAL NOT NULL DEFAULT 0"; break;
        case FieldType::STRING: s += " TEXT NOT NULL DEFAULT ''"; if (nocase) s += " COLLATE NOCASE"; break;
        // Exact and readable: the canonical decimal text, "0.0500000000".
        case FieldType::DECIMAL: s += " TEXT NOT NULL DEFAULT '" + decimal_zero(f.places) + "'"; break;
    }
    return s;
}



// The order of the steps matters: the collations must be settled before a column is declared, and
// CREATE TABLE can be put together only after the keys have been walked, because that walk finds
// the generated columns. The query texts come last, built from the key columns found on the way.
LayoutSql derive(const Layout& L) {
    LayoutSql out;
    // A text column collates without regard to case when a case-insensitive
    // key uses it; a key of the other kind reads it through a generated
    // column of its own collation, so that index and query always agree.
    out.field_nocase.assign(L.fields.size(), false);
    // One case-insensitive key is enough to make the column NOCASE. If a case-sensitive key uses
    // the same field, the column stays NOCASE and that key gets the generated one.
    for (const KeyDef& k : L.keys)
        for (int p : k.parts)
            if (L.fields[static_cast<size_t>(p)].kind == FieldType::STRING && k.nocase)
                out.field_nocase[static_cast<size_t>(p)] = true;

    out.table = sql::quote_id(L.name);
    // AUTOINCREMENT makes SQLite keep the sqlite_sequence counter that next_recno reads. rk holds
    // the same number as recno, as an ordinary column that the key indexes can name as their last
    // component.
    std::vector<std::string> cols{"recno INTEGER PRIMARY KEY AUTOINCREMENT", "rk INTEGER NOT NULL"};
    std::vector<std::string> names;
    for (size_t i = 0; i < L.fields.size(); ++i) {
        cols.push_back(column_decl(L.fields[i], out.field_nocase[i]));
        names.push_back(sql::quote_id(L.fields[i].name));
    }
    if (L.memo) {
        cols.push_back(column_decl(*L.memo, false));
        names.push_back(sql::quote_id(L.memo->name));
    }
    // Generated columns for text components whose key collates otherwise.
    std::vector<std::string> generated;
    // Gives the column a key component is read through: the field itself when it is not text or
    // already collates as the key does, else a generated column, declared here as a side effect.
    auto expr_for = [&](int p, bool nocase) -> std::string {
        const FieldDef& f = L.fields[static_cast<size_t>(p)];
        if (f.kind != FieldType::STRING || out.field_nocase[static_cast<size_t>(p)] == nocase) return sql::quote_id(f.name);
        std::string g = std::string(f.name) + (nocase ? ":NOCASE" : ":BINARY");
        std::string decl = sql::quote_id(g) + " TEXT COLLATE " + (nocase ? "NOCASE" : "BINARY") +
                           " GENERATED ALWAYS AS (" + sql::quote_id(f.name) + ") VIRTUAL";
        // Two keys of the same kind may share a field; declaring its generated column twice would
        // make CREATE TABLE fail.
        bool seen = false;
        for (auto& d : generated) seen = seen || d == decl;
        if (!seen) generated.push_back(decl);
        return sql::quote_id(g);
    };
    out.key_sql.clear();
    for (const KeyDef& k : L.keys) {
        KeySql ks;
        ks.index_name = std::string(L.prefix) + ":" + k.name;
        // The components come first, in key order, with rk after them at most. The slices by
        // k.parts.size() below rely on this.
        for (int p : k.parts) ks.cols.push_back(expr_for(p, k.nocase));
        // A unique key needs no record number to order equal values, and a
        // UNIQUE index must hold the key columns alone.
        if (k.uniq != Uniq::UNIQUE) ks.cols.push_back("rk");
        out.key_sql.push_back(std::move(ks));
    }
    // Generated columns are declared but stay out of names, since SQLite refuses to have a value
    // written to them.
    for (auto& g : generated) cols.push_back(g);
    out.create_table = "CREATE TABLE " + out.table + "(" + join(cols, ", ") + ")";

    // The record number is column 0, then the fields in layout order, then the memo. The codecs
    // read by position, so this order must match theirs.
    out.select_cols = "recno, " + join(names, ", ");
    std::string from = " FROM " + out.table;
    // The two extra placeholders are recno and rk: three fields and a memo make six parameters,
    // the record starting at the third.
    out.insert = "INSERT INTO " + out.table + "(recno, rk, " + join(names, ", ") + ") VALUES(" +
                 placeholders(names.size() + 2) + ")";
    // The record number is the last parameter, after all the columns. rk is not written, so a
    // record keeps its place among equal key values.
    out.update = "UPDATE " + out.table + " SET " + join(names, ", ", "=?") + " WHERE recno=?";
    out.remove = "DELETE FROM " + out.table + " WHERE recno=?";
    out.by_recno = "SELECT " + out.select_cols + from + " WHERE recno=?";
    // Record numbers are never reused, also after the last record was deleted.
    out.next_recno = "SELECT max(coalesce((SELECT max(recno)" + from +
                     "),0), coalesce((SELECT seq FROM sqlite_sequence WHERE name='" + L.name + "'),0)) + 1";
    out.count = "SELECT count(*)" + from;
    std::string sel = "SELECT " + out.select_cols + from;
    out.rec_first = sel + " ORDER BY recno LIMIT ?";
    out.rec_last = sel + " ORDER BY recno DESC LIMIT ?";
    out.rec_gt = sel + " WHERE recno > ? ORDER BY recno LIMIT ?";
    out.rec_ge = sel + " WHERE recno >= ? ORDER BY recno LIMIT ?";
    // Reading backwards puts the nearest record first, so LIMIT cuts off the far end: below 10
    // with a limit of 2, records 7, 8 and 9 give 9, then 8.
    out.rec_lt = sel + " WHERE recno < ? ORDER BY recno DESC LIMIT ?";
    out.rec_le = sel + " WHERE recno <= ? ORDER BY recno DESC LIMIT ?";

    out.indexes.clear();
    for (size_t i = 0; i < L.keys.size(); ++i) {
        const KeyDef& k = L.keys[i];
        KeySql& ks = out.key_sql[i];
        // Row values compare from left to right. For a key of one part, (A, rk) > (5, 12) goes on
        // with A = 5 at rk 13 and only then reaches A = 6, so no duplicate is skipped or repeated.
        std::string tuple = "(" + join(ks.cols, ", ") + ")";
        std::string tup_params = "(" + placeholders(ks.cols.size()) + ")";
        std::string asc = " ORDER BY " + join(ks.cols, ", ");
        // Every column is reversed, rk too, so that the same index can be walked backwards without
        // a sort.
        std::string desc = " ORDER BY " + join(ks.cols, ", ", " DESC");
        ks.first = sel + asc + " LIMIT ?";
        ks.last = sel + desc + " LIMIT ?";
        ks.gt = sel + " WHERE " + tuple + " > " + tup_params + asc + " LIMIT ?";
        ks.ge = sel + " WHERE " + tuple + " >= " + tup_params + asc + " LIMIT ?";
        ks.lt = sel + " WHERE " + tuple + " < " + tup_params + desc + " LIMIT ?";
        ks.le = sel + " WHERE " + tuple + " <= " + tup_params + desc + " LIMIT ?";
        // The key's components without rk; for a unique key this is the whole of cols.
        const std::vector<std::string> parts(ks.cols.begin(), ks.cols.begin() + static_cast<long>(k.parts.size()));
        const std::string vtuple = "(" + join(parts, ", ") + ")";
        const std::string vparams = "(" + placeholders(parts.size()) + ")";
        // From the value 5 this starts at the first record holding 5, where ge with (5, 12) would
        // start at rk 12.
        ks.ge_value = sel + " WHERE " + vtuple + " >= " + vparams + asc + " LIMIT ?";
        ks.le_value = sel + " WHERE " + vtuple + " <= " + vparams + desc + " LIMIT ?";
        std::vector<std::string> eqs;
        for (size_t j = 0; j < k.parts.size(); ++j) eqs.push_back(ks.cols[j] + "=?");
        // Among duplicates the order leaves rk to decide, so the one with the lowest number is
        // returned.
        ks.eq = sel + " WHERE " + join(eqs, " AND ") + asc + " LIMIT 1";
        // For a key of A and B with duplicates, p = 1 gives A=? AND (B, rk) > (?, ?), and p = 2
        // gives A=? AND B=? AND (rk) > (?).
        for (size_t p = 1; p <= k.parts.size(); ++p) {
            const std::string kept = " WHERE " + join({eqs.begin(), eqs.begin() + static_cast<long>(p)}, " AND ");
            StepSql& w = ks.within.emplace_back();
            w.first = sel + kept + asc + " LIMIT ?";
            w.last = sel + kept + desc + " LIMIT ?";
            // The rest of the position, with and without the record number.
            auto after_pos = [&](size_t end, const char* op, const std::string& order) {
                const std::vector<std::string> rest(ks.cols.begin() + static_cast<long>(p),
                                                    ks.cols.begin() + static_cast<long>(end));
                // Empty when all the columns up to end are already held equal, as in the reads by
                // value once p reaches the last component.
                if (rest.empty()) return std::string();
                return sel + kept + " AND (" + join(rest, ", ") + ") " + op + " (" + placeholders(rest.size()) +
                       ")" + order + " LIMIT ?";
            };
            w.gt = after_pos(ks.cols.size(), ">", asc);
            w.ge = after_pos(ks.cols.size(), ">=", asc);
            w.lt = after_pos(ks.cols.size(), "<", desc);
            w.le = after_pos(ks.cols.size(), "<=", desc);
            w.ge_value = after_pos(k.parts.size(), ">=", asc);
            w.le_value = after_pos(k.parts.size(), "<=", desc);
            // Nothing left to compare: the values themselves.
            if (w.ge.empty()) w.ge = w.first;
            // With every column held equal, each record kept is itself at the position, so "at or
            // before" is the plain read from the end. gt and lt get no such fallback.
            if (w.le.empty()) w.le = w.last;
            if (w.ge_value.empty()) w.ge_value = w.first;
            if (w.le_value.empty()) w.le_value = w.last;
        }
        // The last parameter is the record to leave out, so that a record being rewritten does not
        // count as its own duplicate.
        ks.dup = "SELECT recno" + from + " WHERE " + join(eqs, " AND ") + " AND recno<>? LIMIT 1";
        std::string idx = std::string(k.uniq == Uniq::UNIQUE ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                          sql::quote_id(ks.index_name) + " ON " + out.table + tuple;
        out.indexes.emplace_back(ks.index_name, idx);
        // The key's main index stays non-unique and serves the ordered reads. This second, partial
        // index refuses a repeated value in the first component but leaves blank ones out, so they
        // may repeat.
        if (k.uniq == Uniq::UNIQUE_NONBLANK) {
            std::string col = ks.cols[0];
            out.indexes.emplace_back(ks.index_name + ":UNIQUE", "CREATE UNIQUE INDEX " +
                                                              sql::quote_id(ks.index_name + ":UNIQUE") + " ON " +
                                                              out.table + "(" + col + ") WHERE " + col + " <> ''");
        }
    }
    return out;
}

}  // namespace

// Swaps the column list by cutting the known prefix off by length, so the query must be one that
// starts with the full select list. The empty gt and lt of a unique key are too short, and substr
// throws on them. A field index outside the layout's fields throws as well.
std::string select_only(const Layout& layout, const std::string& query, const std::vector<int>& fields) {
    const std::string every = "SELECT " + sqlite_layout(layout).select_cols;
    std::string s = "SELECT recno";
    for (int f : fields) s += ", " + sql::quote_id(layout.fields.at(static_cast<size_t>(f)).name);
    return s + query.substr(every.size());
}

// The lock is held while deriving, so two threads cannot derive the same layout twice; derive must
// therefore not call back into this function. Entries are never removed, which keeps the returned
// reference valid. If derive throws, the slot stays null and the next call tries again.
const LayoutSql& sqlite_layout(const Layout& layout) {
    static std::mutex lock;
    static std::map<const Layout*, std::unique_ptr<const LayoutSql>> made;
    std::lock_guard<std::mutex> hold(lock);
    auto& slot = made[&layout];
    if (!slot) slot = std::make_unique<const LayoutSql>(derive(layout));
    return *slot;
}

}  // namespace orb
