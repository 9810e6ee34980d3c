// The PostgreSQL form of a layout: its table, its keys' indexes and the query
// text behind every step, derived once per layout and kept for the run.
#include "runtime/storage/pg_layout.hpp"

#include "runtime/storage/sql_text.hpp"

#include <map>
#include <mutex>

#include "runtime/storage/pg.hpp"

namespace orb {

namespace {

using namespace sql_text;



// The column definition of one field. NOT NULL with a default keeps NULL out of the keys, so the
// row comparisons derive() builds on these columns come out true or false and never unknown.
// COLLATE "C" orders text by its bytes, whatever locale the database was created with.
std::string column_decl(const FieldDef& f) {
    std::string s = pg::Conn::quote_id(f.name);
    switch (f.kind) {
        case FieldType::LONG:
        case FieldType::BYTE: return s + " bigint NOT NULL DEFAULT 0";
        case FieldType::REAL: return s + " double precision NOT NULL DEFAULT 0";
        case FieldType::STRING: return s + " text COLLATE \"C\" NOT NULL DEFAULT ''";
        case FieldType::DECIMAL:
            // The precision counts the digits on both sides of the point: width 7 with places 2
            // gives numeric(9,2), seven digits before the point and two after.
            return s + " numeric(" + std::to_string(f.width + f.places) + "," + std::to_string(f.places) +
                   ") NOT NULL DEFAULT 0";
    }
    return s;
}

// The type of an array of FIELD's values.
std::string array_type(const FieldDef& f) {
    // Element types go with those of column_decl, so that equality in the each query compares like
    // with like. numeric[] carries no scale: a value of 1.005 is not rounded on its way to a
    // two-place column, it just finds no match.
    switch (f.kind) {
        case FieldType::LONG:
        case FieldType::BYTE: return "bigint[]";
        case FieldType::REAL: return "double precision[]";
        case FieldType::STRING: return "text[]";
        case FieldType::DECIMAL: return "numeric[]";
    }
    return "text[]";
}

// Fragments are put together with ? marks, and numbered() runs once over each finished statement.
// Parameters are therefore bound in the order their marks stand in the text, and a fragment such
// as an equality can be reused at another position.
PgLayout derive(const Layout& L) {
    PgLayout out;
    out.name = L.name;
    out.table = "orb." + pg::Conn::quote_id(L.name);
    // Quoted as an identifier, since the colon could not stand in a bare one.
    out.channel = pg::Conn::quote_id(std::string("orb:") + L.name);
    std::vector<std::string> cols{"recno bigint PRIMARY KEY"};
    std::vector<std::string> names;
    for (const FieldDef& f : L.fields) {
        cols.push_back(column_decl(f));
        names.push_back(pg::Conn::quote_id(f.name));
        out.column_names += std::string(out.column_names.empty() ? "recno," : ",") + f.name;
    }
    if (L.memo) {
        cols.push_back(column_decl(*L.memo));
        names.push_back(pg::Conn::quote_id(L.memo->name));
        out.column_names += std::string(",") + L.memo->name;
    }
    if (out.column_names.empty()) out.column_names = "recno";
    out.create_table = "CREATE TABLE " + out.table + "(" + join(cols, ", ") + ")";
    // Results carry recno at column 0, then the fields in layout order, then the memo. insert and
    // update take their values in that same order, update with the record number after them.
    out.select_cols = "recno, " + join(names, ", ");
    const std::string from = " FROM " + out.table;
    const std::string sel = "SELECT " + out.select_cols + from;
    const std::string file = "'" + std::string(L.name) + "'";   // our own layout's name

    // Record numbers are never given twice, also after the last record went.
    out.insert = numbered("WITH n AS (SELECT greatest(coalesce((SELECT max(recno)" + from +
                          "), 0), coalesce((SELECT high FROM orb.orb_seq WHERE file=" + file +
                          "), 0)) + 1 AS r), s AS (INSERT INTO orb.orb_seq(file, high) SELECT " + file +
                          ", r FROM n ON CONFLICT(file) DO UPDATE SET high=excluded.high) INSERT INTO " +
                          out.table + "(recno, " + join(names, ", ") + ") VALUES((SELECT r FROM n), " +
                          placeholders(names.size()) + ") RETURNING recno");
    // Takes the record number as its first parameter and leaves orb_seq alone; insert therefore
    // looks at max(recno) as well as at high. With high 7 and a record 20 put in here, insert
    // gives 21.
    out.insert_at = numbered("INSERT INTO " + out.table + "(recno, " + join(names, ", ") + ") VALUES(?, " +
                             placeholders(names.size()) + ")");
    out.update = numbered("UPDATE " + out.table + " SET " + join(names, ", ", "=?") + " WHERE recno=?");
    out.remove = numbered("DELETE FROM " + out.table + " WHERE recno=?");
    out.by_recno = numbered(sel + " WHERE recno=?");
    out.count = "SELECT count(*)" + from;
    out.rec_first = numbered(sel + " ORDER BY recno LIMIT ?");
    out.rec_last = numbered(sel + " ORDER BY recno DESC LIMIT ?");
    out.rec_gt = numbered(sel + " WHERE recno > ? ORDER BY recno LIMIT ?");
    out.rec_ge = numbered(sel + " WHERE recno >= ? ORDER BY recno LIMIT ?");
    // Backward steps sort descending, so that LIMIT keeps the records nearest the starting point
    // and not the first ones of the file.
    out.rec_lt = numbered(sel + " WHERE recno < ? ORDER BY recno DESC LIMIT ?");
    out.rec_le = numbered(sel + " WHERE recno <= ? ORDER BY recno DESC LIMIT ?");

    for (const KeyDef& k : L.keys) {
        PgKeySql ks;
        ks.index_name = std::string(L.prefix) + ":" + k.name;
        for (int p : k.parts) {
            const FieldDef& f = L.fields[static_cast<size_t>(p)];
            const std::string col = pg::Conn::quote_id(f.name);
            // Only the column side is lowered in the text. A parameter is compared as it comes, so
            // folded marks the parts whose value has to arrive in lower case to match.
            const bool fold = f.kind == FieldType::STRING && k.nocase;
            ks.cols.push_back(fold ? "lower(" + col + ")" : col);
            ks.folded.push_back(fold);
        }
        // Duplicates need a tie-breaker: with recno last, each record has a place of its own in
        // the key order, and a step with > from one of two equal keys reaches the other.
        if (k.uniq != Uniq::UNIQUE) ks.cols.push_back("recno");
        const std::string tuple = "(" + join(ks.cols, ", ") + ")";
        const std::string tup_params = "(" + placeholders(ks.cols.size()) + ")";
        const std::string asc = " ORDER BY " + join(ks.cols, ", ");
        const std::string desc = " ORDER BY " + join(ks.cols, ", ", " DESC");
        ks.first = numbered(sel + asc + " LIMIT ?");
        ks.last = numbered(sel + desc + " LIMIT ?");
        ks.gt = numbered(sel + " WHERE " + tuple + " > " + tup_params + asc + " LIMIT ?");
        ks.ge = numbered(sel + " WHERE " + tuple + " >= " + tup_params + asc + " LIMIT ?");
        ks.lt = numbered(sel + " WHERE " + tuple + " < " + tup_params + desc + " LIMIT ?");
        ks.le = numbered(sel + " WHERE " + tuple + " <= " + tup_params + desc + " LIMIT ?");
        const std::vector<std::string> parts(ks.cols.begin(), ks.cols.begin() + static_cast<long>(k.parts.size()));
        // Compares the key parts without recno, so a search by value meets all its duplicates. If
        // records 3 and 9 share the value, ge_value starts at 3 and le_value, running backwards,
        // at 9.
        ks.ge_value = numbered(sel + " WHERE (" + join(parts, ", ") + ") >= (" + placeholders(parts.size()) + ")" + asc +
                               " LIMIT ?");
        ks.le_value = numbered(sel + " WHERE (" + join(parts, ", ") + ") <= (" + placeholders(parts.size()) + ")" + desc +
                               " LIMIT ?");
        std::vector<std::string> eqs;
        for (size_t j = 0; j < k.parts.size(); ++j) eqs.push_back(ks.cols[j] + "=?");
        ks.eq = numbered(sel + " WHERE " + join(eqs, " AND ") + asc + " LIMIT 1");
        // Looks for another record with the same key values; the last parameter is the number of
        // the record to leave out.
        ks.dup = numbered("SELECT recno" + from + " WHERE " + join(eqs, " AND ") + " AND recno<>? LIMIT 1");
        // The exact read of each value as eq reads one, beside the values.
        std::vector<std::string> arrays, values, same;
        for (size_t j = 0; j < k.parts.size(); ++j) {
            const std::string v = "v" + std::to_string(j + 1);
            arrays.push_back("$" + std::to_string(j + 1) + "::" + array_type(L.fields[static_cast<size_t>(k.parts[j])]));
            values.push_back(v);
            same.push_back(ks.cols[j] + " = v." + v);
        }
        // One array per key part goes in, and place, counted from 1, comes back as the last
        // column. A value without a match yields no row, so results must be matched to values by
        // place and not by row number.
        ks.each = "SELECT t.*, v.place FROM unnest(" + join(arrays, ", ") + ") WITH ORDINALITY AS v(" +
                  join(values, ", ") + ", place) CROSS JOIN LATERAL (" + sel + " WHERE " + join(same, " AND ") + asc +
                  " LIMIT 1) t ORDER BY v.place";
        // Steps that stay inside the records sharing the first p parts. For a non-unique key on A,
        // B and p = 1, gt reads A=$1 AND (B, recno) > ($2, $3), with the limit as $4.
        for (size_t p = 1; p <= k.parts.size(); ++p) {
            const std::string kept = " WHERE " + join({eqs.begin(), eqs.begin() + static_cast<long>(p)}, " AND ");
            PgStepSql& w = ks.within.emplace_back();
            w.first = numbered(sel + kept + asc + " LIMIT ?");
            w.last = numbered(sel + kept + desc + " LIMIT ?");
            auto after_pos = [&](size_t end, const char* op, const std::string& order) {
                const std::vector<std::string> rest(ks.cols.begin() + static_cast<long>(p),
                                                    ks.cols.begin() + static_cast<long>(end));
                // Nothing is left to compare once the fixed parts cover all columns up to END.
                if (rest.empty()) return std::string();
                return numbered(sel + kept + " AND (" + join(rest, ", ") + ") " + op + " (" + placeholders(rest.size()) +
                                ")" + order + " LIMIT ?");
            };
            w.gt = after_pos(ks.cols.size(), ">", asc);
            w.ge = after_pos(ks.cols.size(), ">=", asc);
            w.lt = after_pos(ks.cols.size(), "<", desc);
            w.le = after_pos(ks.cols.size(), "<=", desc);
            w.ge_value = after_pos(k.parts.size(), ">=", asc);
            w.le_value = after_pos(k.parts.size(), "<=", desc);
            // With every column fixed, "at or after" is the whole group, so first and last stand
            // in, and these take no position parameters. gt and lt stay empty then: a unique key
            // with all parts given has no further record in its group.
            if (w.ge.empty()) w.ge = w.first;
            if (w.le.empty()) w.le = w.last;
            if (w.ge_value.empty()) w.ge_value = w.first;
            if (w.le_value.empty()) w.le_value = w.last;
        }
        const std::string idx = std::string(k.uniq == Uniq::UNIQUE ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                                pg::Conn::quote_id(ks.index_name) + " ON " + out.table + tuple;
        out.indexes.emplace_back(ks.index_name, idx);
        // The main index of such a key is not unique, as it ends in recno. A second, partial index
        // enforces uniqueness on the first part alone and skips blank values, so any number of
        // records may leave it blank.
        if (k.uniq == Uniq::UNIQUE_NONBLANK) {
            const std::string col = ks.cols[0];
            const FieldDef& f = L.fields[static_cast<size_t>(k.parts[0])];
            const std::string name = ks.index_name + ":UNIQUE";
            out.indexes.emplace_back(name, "CREATE UNIQUE INDEX " + pg::Conn::quote_id(name) + " ON " + out.table +
                                               "(" + col + ") WHERE " + pg::Conn::quote_id(f.name) + " <> ''");
        }
        out.key_sql.push_back(std::move(ks));
    }
    for (const auto& ix : out.indexes) out.keys_declared += ix.second + ";";
    return out;
}

}  // namespace

// Turns each ? outside quotes into $1, $2 and so on: "a=? AND b=?" becomes "a=$1 AND b=$2". A
// doubled quote inside a name flips the state twice and so leaves it unchanged.
std::string numbered(const std::string& text) {
    std::string out;
    int n = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"' || c == '\'') quoted = !quoted;
        if (c == '?' && !quoted) out += "$" + std::to_string(++n);
        else out += c;
    }
    return out;
}

// Swaps the column list of a query for recno and the chosen FIELDS, in the order given. The old
// list is cut off by length without a comparison, so QUERY must begin with this layout's SELECT
// and select_cols, as the record and key steps do; count and each do not. A field number out of
// range throws.
std::string pg_select_only(const Layout& layout, const std::string& query, const std::vector<int>& fields) {
    const std::string every = "SELECT " + pg_layout(layout).select_cols;
    std::string s = "SELECT recno";
    for (int f : fields) s += ", " + pg::Conn::quote_id(layout.fields.at(static_cast<size_t>(f)).name);
    return s + query.substr(every.size());
}

// Entries are found by the layout's address, so a layout must stay in place and unchanged once it
// was asked for. The lock is held through derive(), so two threads cannot derive the same one
// twice. Entries are not removed or replaced, which keeps the returned reference good after the
// lock is let go.
const PgLayout& pg_layout(const Layout& layout) {
    static std::mutex lock;
    static std::map<const Layout*, std::unique_ptr<const PgLayout>> made;
    std::lock_guard<std::mutex> hold(lock);
    auto& slot = made[&layout];
    if (!slot) slot = std::make_unique<const PgLayout>(derive(layout));
    return *slot;
}

}  // namespace orb
