// Record codecs: a record struct's fields as statement parameters, and a
// result row loaded into a record struct.
#include "runtime/storage/keyed_sqlite_store.hpp"

#include "runtime/storage/sql_text.hpp"

#include <limits>

namespace orb::keyed_detail {

namespace {

using namespace sql_text;


// Reads a decimal text ("-12.50", "3", "0.0500000000"); more places than
// the field has are cut. Returns false for anything else.
bool parse_scaled(std::string_view t, int places, int64_t& out) {
    // The result is the value times 10^places: with two places "-12.50" gives whole 12 and frac
    // 50, so -1250, and "3" gives 300.
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return false;
    int64_t whole = 0, frac = 0;
    int got = 0, wd = 0;
    bool point = false, digit = false;
    for (char c : t) {
        if (c == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digit = true;
        if (point) {
            // Extra digits are still checked but dropped without rounding, so "0.129" with two
            // places gives 12.
            if (got < places) { frac = frac * 10 + (c - '0'); ++got; }
        } else {
            // Eighteen digits always fit in int64_t, so whole can't overflow here; leading zeros
            // count towards the limit.
            if (++wd > 18) return false;
            whole = whole * 10 + (c - '0');
        }
    }
    // Rejects a lone "." while ".5" and "5." pass.
    if (!digit) return false;
    // Pads short fractions: "1.5" with two places turns frac from 5 into 50.
    while (got < places) { frac *= 10; ++got; }
    int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    // frac is always below scale, so taking one off the limit leaves room to add it without
    // overflow.
    if (whole > std::numeric_limits<int64_t>::max() / scale - 1) return false;
    out = (neg ? -1 : 1) * (whole * scale + frac);
    return true;
}

void load_value(sql::Stmt& s, int col, const FieldDef& f, void* rec) {
    void* p = at(rec, f);
    switch (f.kind) {
        case FieldType::LONG: {
            int64_t v = s.int64(col);
            // Out-of-range integers are clamped, not wrapped: 3000000000 loads as 2147483647.
            if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
            if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
            int32_t w = static_cast<int32_t>(v);
            // Copying bytes avoids needing the field to be aligned within the record.
            std::memcpy(p, &w, sizeof w);
            break;
        }
        case FieldType::BYTE: {
            int64_t v = s.int64(col);
            *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            break;
        }
        case FieldType::REAL: { double v = s.real(col); std::memcpy(p, &v, sizeof v); break; }
        case FieldType::STRING: f.set_text(p, s.text(col)); break;
        case FieldType::DECIMAL: {
            int64_t v = 0;
            // Text that doesn't parse, such as an empty string or one with an exponent, loads as
            // zero and no error is reported.
            if (!parse_scaled(s.text(col), f.places, v)) v = 0;
            f.set_scaled(p, v);
            break;
        }
    }
}

}  // namespace

void bind_value(sql::Stmt& s, int param, const FieldDef& f, const void* rec) {
    const void* p = at(rec, f);
    switch (f.kind) {
        case FieldType::LONG: { int32_t v; std::memcpy(&v, p, sizeof v); s.bind(param, static_cast<int64_t>(v)); break; }
        case FieldType::BYTE: s.bind(param, static_cast<int64_t>(*static_cast<const uint8_t*>(p))); break;
        case FieldType::REAL: { double v; std::memcpy(&v, p, sizeof v); s.bind(param, v); break; }
        case FieldType::STRING: s.bind_static(param, f.get_text(p)); break;
        // Decimals are stored as text, which load_value turns back into a scaled integer through
        // parse_scaled.
        case FieldType::DECIMAL: s.bind(param, scaled_text(f.get_scaled(p), f.places)); break;
    }
}

// Fields then memo, from parameter FIRST; returns the next parameter.
int bind_record(sql::Stmt& s, int first, const Layout& L, const void* rec) {
    // The statement's parameters must follow the layout's field order, with the memo last;
    // load_record relies on the same order for its columns.
    int p = first;
    for (const FieldDef& f : L.fields) bind_value(s, p++, f, rec);
    if (L.memo) bind_value(s, p++, *L.memo, rec);
    return p;
}

// Column 0 is the record number; returns it.
int64_t load_record(sql::Stmt& s, const Layout& L, void* rec) {
    int c = 1;
    for (const FieldDef& f : L.fields) load_value(s, c++, f, rec);
    if (L.memo) load_value(s, c++, *L.memo, rec);
    return s.int64(0);
}

int64_t load_fields(sql::Stmt& s, const Layout& L, const std::vector<int>& fields, void* rec) {
    // Column 1 goes to the field indexed by fields[0], column 2 to fields[1] and so on, so the
    // statement must select them in the list's order. Other fields and the memo in rec are left as
    // they were.
    int c = 1;
    for (int f : fields) load_value(s, c++, L.fields[static_cast<size_t>(f)], rec);
    return s.int64(0);
}

}  // namespace orb::keyed_detail
