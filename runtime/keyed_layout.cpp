// Everything derived from a layout declaration: the schema and query texts,
// clear(), whole-record comparison and key order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/keyed.hpp"
#include "runtime/sqlite.hpp"

namespace orb {

namespace {

// Turns a layout's fields, keys and memo into what is needed to store, read and order its records.
// Layout::finish() checks the declaration and builds the SQLite texts, so it has to run before
// those are used. The clearing and comparing methods work straight on a record's memory and reach
// each field through at() and its offset. The two halves meet in the ordering: text compares here
// by the byte or ASCII case-blind rule that the BINARY and NOCASE collations apply in the SQL.
const void* at(const void* rec, const FieldDef& f) { return static_cast<const char*>(rec) + f.offset; }
void* at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

// Two places give "0.00"; zero places give "0" without a point.
std::string decimal_zero(int places) {
    std::string s = "0";
    if (places > 0) s += "." + std::string(static_cast<size_t>(places), '0');
    return s;
}

std::string column_decl(const FieldDef& f, bool nocase) {
    std::string s = sql::quote_id(f.name);
    switch (f.kind) {
        case FieldKind::LONG:
        case FieldKind::BYTE: s += " INTEGER NOT NULL DEFAULT 0"; break;
        case FieldKind::REAL: s += " REAL NOT NULL DEFAULT 0"; break;
        case FieldKind::STRING: s += " TEXT NOT NULL DEFAULT ''"; if (nocase) s += " COLLATE NOCASE"; break;
        // Exact and readable: the canonical decimal text, "0.0500000000".
        case FieldKind::DECIMAL: s += " TEXT NOT NULL DEFAULT '" + decimal_zero(f.places) + "'"; break;
    }
    return s;
}

// Folds the ASCII letters alone, as SQLite's NOCASE does; a locale-aware fold could order other
// bytes differently from the index.
int ascii_fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Bytes compare as unsigned, so 0x80 and above sort after ASCII. When one text is the start of the
// other, the shorter comes first: "AB" before "ABC".
int compare_text(std::string_view a, std::string_view b, bool nocase) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (nocase) { x = ascii_fold(static_cast<unsigned char>(x)); y = ascii_fold(static_cast<unsigned char>(y)); }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Uses < alone, so a NaN gives 0 against any number, which is why equal() treats REAL fields
// separately.
template <class T>
int cmp(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The suffix follows every element: a and b with ", " and " DESC" give "a DESC, b DESC".
std::string join(const std::vector<std::string>& v, const char* sep, const char* suffix = "") {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += sep;
        s += v[i];
        s += suffix;
    }
    return s;
}

std::string placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

}  // namespace

int Layout::field_index(std::string_view n) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (n == fields[i].name) return static_cast<int>(i);
    return -1;
}

int Layout::key_index(std::string_view n) const {
    for (size_t i = 0; i < keys.size(); ++i)
        if (n == keys[i].name) return static_cast<int>(i);
    return -1;
}

// The checks come before any SQL text is built, and a failed one throws std::logic_error. Lists
// are emptied or replaced before they are filled, so a second call does not add to the first.
void Layout::finish() {
    auto bad = [&](const std::string& why) { throw std::logic_error(std::string("layout ") + name + ": " + why); };
    if (memo && memo->kind != FieldKind::STRING) bad("the memo must be text");
    // A text column collates without regard to case when a case-insensitive
    // key uses it; a key of the other kind reads it through a generated
    // column of its own collation, so that index and query always agree.
    field_nocase.assign(fields.size(), false);
    std::vector<bool> used(fields.size(), false);
    // This pass has to cover all keys before the columns are declared: one case-insensitive key,
    // even the last, decides the collation of the field's own column.
    for (const KeyDef& k : keys) {
        if (k.parts.empty()) bad(std::string("key without components: ") + k.name);
        for (int p : k.parts) {
            if (p < 0 || static_cast<size_t>(p) >= fields.size()) bad(std::string("bad component in ") + k.name);
            // The column is TEXT, where "10.00" sorts before "9.00", so an index on it would
            // disagree with the numeric order of compare_field().
            if (fields[p].kind == FieldKind::DECIMAL) bad("DECIMAL fields cannot be key components");
            if (fields[p].kind == FieldKind::STRING && k.nocase) field_nocase[p] = true;
            used[p] = true;
        }
        // The partial index built for such a key covers its first column alone and tests it
        // against ''.
        if (k.uniq == Uniq::UNIQUE_NONBLANK && (k.parts.size() != 1 || fields[k.parts[0]].kind != FieldKind::STRING))
            bad("a key unique among non-blank values has one text component");
    }
    (void)used;

    table = sql::quote_id(name);
    std::vector<std::string> cols{"recno INTEGER PRIMARY KEY AUTOINCREMENT", "rk INTEGER NOT NULL"};
    std::vector<std::string> names;
    for (size_t i = 0; i < fields.size(); ++i) {
        cols.push_back(column_decl(fields[i], field_nocase[i]));
        names.push_back(sql::quote_id(fields[i].name));
    }
    if (memo) {
        cols.push_back(column_decl(*memo, false));
        names.push_back(sql::quote_id(memo->name));
    }
    // Generated columns for text components whose key collates otherwise.
    std::vector<std::string> generated;
    auto expr_for = [&](int p, bool nocase) -> std::string {
        const FieldDef& f = fields[p];
        // A NAME field in one case-insensitive and one case-sensitive key is declared NOCASE: the
        // first key uses NAME itself, the second the generated column NAME:BINARY.
        if (f.kind != FieldKind::STRING || field_nocase[p] == nocase) return sql::quote_id(f.name);
        std::string g = std::string(f.name) + (nocase ? ":NOCASE" : ":BINARY");
        std::string decl = sql::quote_id(g) + " TEXT COLLATE " + (nocase ? "NOCASE" : "BINARY") +
                           " GENERATED ALWAYS AS (" + sql::quote_id(f.name) + ") VIRTUAL";
        // Two keys may ask for the same generated column, and SQLite rejects a table that declares
        // a column twice.
        bool seen = false;
        for (auto& d : generated) seen = seen || d == decl;
        if (!seen) generated.push_back(decl);
        return sql::quote_id(g);
    };
    key_sql.clear();
    for (const KeyDef& k : keys) {
        KeySql ks;
        ks.index_name = std::string(prefix) + ":" + k.name;
        // ks.cols[j] belongs to k.parts[j], and rk can only follow them; the equality texts below
        // count on this.
        for (int p : k.parts) ks.cols.push_back(expr_for(p, k.nocase));
        // A unique key needs no record number to order equal values, and a
        // UNIQUE index must hold the key columns alone.
        if (k.uniq != Uniq::UNIQUE) ks.cols.push_back("rk");
        key_sql.push_back(std::move(ks));
    }
    // Generated columns stay out of names, because SQLite computes them and refuses a value
    // written to them.
    for (auto& g : generated) cols.push_back(g);
    create_table = "CREATE TABLE " + table + "(" + join(cols, ", ") + ")";

    // Column 0 of a result is recno, then come the fields in declaration order, then the memo;
    // code that reads a row has to follow this order.
    select_cols = "recno, " + join(names, ", ");
    std::string from = " FROM " + table;
    insert = "INSERT INTO " + table + "(recno, rk, " + join(names, ", ") + ") VALUES(" +
             placeholders(names.size() + 2) + ")";
    // The values are bound first and recno last; rk is left as it was inserted.
    update = "UPDATE " + table + " SET " + join(names, ", ", "=?") + " WHERE recno=?";
    remove = "DELETE FROM " + table + " WHERE recno=?";
    by_recno = "SELECT " + select_cols + from + " WHERE recno=?";
    // Record numbers are never reused, also after the last record was deleted.
    next_recno = "SELECT max(coalesce((SELECT max(recno)" + from +
                 "),0), coalesce((SELECT seq FROM sqlite_sequence WHERE name='" + name + "'),0)) + 1";
    count = "SELECT count(*)" + from;
    std::string sel = "SELECT " + select_cols + from;
    rec_first = sel + " ORDER BY recno LIMIT ?";
    rec_last = sel + " ORDER BY recno DESC LIMIT ?";
    rec_gt = sel + " WHERE recno > ? ORDER BY recno LIMIT ?";
    rec_ge = sel + " WHERE recno >= ? ORDER BY recno LIMIT ?";
    // Descending order puts the nearest lower record first, so LIMIT cuts off the far end.
    rec_lt = sel + " WHERE recno < ? ORDER BY recno DESC LIMIT ?";
    rec_le = sel + " WHERE recno <= ? ORDER BY recno DESC LIMIT ?";

    indexes.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyDef& k = keys[i];
        KeySql& ks = key_sql[i];
        // Row values compare column by column from the left, in the order of the index. With
        // (NAME, rk), reading on after ('Smith', 7) gives ('Smith', 9) before ('Smyth', 1), so
        // equal keys are stepped through one by one as long as their rk differ.
        std::string tuple = "(" + join(ks.cols, ", ") + ")";
        std::string tup_params = "(" + placeholders(ks.cols.size()) + ")";
        std::string asc = " ORDER BY " + join(ks.cols, ", ");
        // DESC has to stand on every column; once at the end it would reverse the last one only.
        std::string desc = " ORDER BY " + join(ks.cols, ", ", " DESC");
        ks.first = sel + asc + " LIMIT ?";
        ks.last = sel + desc + " LIMIT ?";
        ks.gt = sel + " WHERE " + tuple + " > " + tup_params + asc + " LIMIT ?";
        ks.ge = sel + " WHERE " + tuple + " >= " + tup_params + asc + " LIMIT ?";
        ks.lt = sel + " WHERE " + tuple + " < " + tup_params + desc + " LIMIT ?";
        ks.le = sel + " WHERE " + tuple + " <= " + tup_params + desc + " LIMIT ?";
        // rk is left out, so eq matches the key values alone and, among several matches, returns
        // the one with the lowest rk.
        std::vector<std::string> eqs;
        for (size_t j = 0; j < k.parts.size(); ++j) eqs.push_back(ks.cols[j] + "=?");
        ks.eq = sel + " WHERE " + join(eqs, " AND ") + asc + " LIMIT 1";
        // Binds the key values, then the recno of the record to leave out. That number must not be
        // null, since recno<>NULL is true for no row.
        ks.dup = "SELECT recno" + from + " WHERE " + join(eqs, " AND ") + " AND recno<>? LIMIT 1";
        std::string idx = std::string(k.uniq == Uniq::UNIQUE ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                          sql::quote_id(ks.index_name) + " ON " + table + tuple;
        indexes.emplace_back(ks.index_name, idx);
        // This key gets two indexes: the plain one above, with rk, gives the order, and this
        // partial one rejects a repeated value while many records may still hold ''.
        if (k.uniq == Uniq::UNIQUE_NONBLANK) {
            std::string col = ks.cols[0];
            indexes.emplace_back(ks.index_name + ":UNIQUE", "CREATE UNIQUE INDEX " +
                                                              sql::quote_id(ks.index_name + ":UNIQUE") + " ON " +
                                                              table + "(" + col + ") WHERE " + col + " <> ''");
        }
    }
}

// Mode 0 empties the fields, a negative mode sets each to the low end of its kind and a positive
// one to the high end. For a LONG that is 0, -2147483648 or 2147483647.
void Layout::clear(void* rec, int mode) const {
    auto one = [&](const FieldDef& f) {
        void* p = at(rec, f);
        switch (f.kind) {
            case FieldKind::LONG: {
                int32_t v = mode < 0 ? std::numeric_limits<int32_t>::min()
                                     : (mode > 0 ? std::numeric_limits<int32_t>::max() : 0);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case FieldKind::REAL: {
                // lowest() is needed here, as min() of a double is the smallest positive normal
                // number.
                double v = mode < 0 ? std::numeric_limits<double>::lowest()
                                    : (mode > 0 ? std::numeric_limits<double>::max() : 0.0);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case FieldKind::BYTE: {
                uint8_t v = mode > 0 ? 255 : 0;
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case FieldKind::STRING:
                if (mode > 0) f.set_high(p);
                else f.set_text(p, {});
                break;
            case FieldKind::DECIMAL:
                f.set_scaled(p, mode < 0 ? -f.max_scaled : (mode > 0 ? f.max_scaled : 0));
                break;
        }
    };
    for (const FieldDef& f : fields) one(f);
    if (memo) one(*memo);
}

namespace {
// Negative, zero or positive as a sorts before, with or after b. Decimals compare by their scaled
// integers, which works because both sides share the field's number of places.
int compare_field(const FieldDef& f, const void* a, const void* b, bool nocase) {
    const void* x = at(a, f);
    const void* y = at(b, f);
    switch (f.kind) {
        case FieldKind::LONG: {
            int32_t u, v;
            std::memcpy(&u, x, sizeof u);
            std::memcpy(&v, y, sizeof v);
            return cmp(u, v);
        }
        case FieldKind::REAL: {
            double u, v;
            std::memcpy(&u, x, sizeof u);
            std::memcpy(&v, y, sizeof v);
            return cmp(u, v);
        }
        case FieldKind::BYTE: return cmp(*static_cast<const uint8_t*>(x), *static_cast<const uint8_t*>(y));
        case FieldKind::STRING: return compare_text(f.get_text(x), f.get_text(y), nocase);
        case FieldKind::DECIMAL: return cmp(f.get_scaled(x), f.get_scaled(y));
    }
    return 0;
}
}  // namespace

// Text compares with its case here, whatever the keys say: "Smith" and "SMITH" can be one key
// value but are different records.
bool Layout::equal(const void* a, const void* b) const {
    for (const FieldDef& f : fields) {
        if (f.kind == FieldKind::REAL) {
            // Bitwise, so that a stored value compares equal to itself even when NaN.
            if (std::memcmp(at(a, f), at(b, f), sizeof(double)) != 0) {
                double u, v;
                std::memcpy(&u, at(a, f), sizeof u);
                std::memcpy(&v, at(b, f), sizeof v);
                // Different bits can still be equal numbers: 0.0 and -0.0 pass as the same.
                if (u != v) return false;
            }
        } else if (compare_field(f, a, b, false) != 0) {
            return false;
        }
    }
    return !memo || compare_field(*memo, a, b, false) == 0;
}

// A negative parts compares the whole key, a smaller number only its leading components, and a
// number too large is capped. rk takes no part, so duplicates compare as 0. A key number out of
// range throws std::out_of_range, a negative one too, because the cast makes it huge.
int Layout::compare_key(int key, const void* a, const void* b, int parts) const {
    const KeyDef& k = keys.at(static_cast<size_t>(key));
    size_t n = parts < 0 ? k.parts.size() : std::min(k.parts.size(), static_cast<size_t>(parts));
    for (size_t i = 0; i < n; ++i) {
        int c = compare_field(fields[k.parts[i]], a, b, k.nocase);
        if (c) return c;
    }
    return 0;
}

}  // namespace orb
