// Everything a layout declaration gives every storage: the check of the
// declaration, clear(), whole-record comparison and key order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "runtime/storage/keyed.hpp"

namespace orb {

namespace {

// Reads and writes raw record bytes through the field definitions, where offset says where a field
// lies and kind says how its bytes are read. finish() has to accept a layout before compare_key()
// is used, because the comparison indexes fields by the key's components without checking them
// again. equal() and compare_key() share compare_field(), and clear() fills a record with values
// that sit at the ends of that same order.
const void* at(const void* rec, const FieldDef& f) { return static_cast<const char*>(rec) + f.offset; }
void* at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

// Folds A to Z only ('A', 65, becomes 97); other bytes, accented letters included, stay as they
// are whatever the locale.
int ascii_fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Bytes compare as unsigned, so those from 128 up sort after ASCII. When one text begins the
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

template <class T>
int cmp(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

// The fraction is cut off towards zero, not rounded: a REAL of -2.7 gives -2. Text gives 0.
int64_t whole_number(const void* rec, const FieldDef& f) {
    const char* at = static_cast<const char*>(rec) + f.offset;
    switch (f.kind) {
        case FieldType::LONG: {
            int32_t v;
            // Copied out rather than read through a cast pointer, since a field's offset need not
            // suit the alignment of its type.
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        case FieldType::REAL: {
            double v;
            std::memcpy(&v, at, sizeof v);
            return static_cast<int64_t>(v);
        }
        case FieldType::BYTE: return static_cast<uint8_t>(*at);
        case FieldType::DECIMAL: {
            // p becomes 10 to the power of places: with 2 places a scaled 1234 is divided by 100
            // and gives 12.
            int64_t p = 1;
            for (int i = 0; i < f.places; ++i) p *= 10;
            return f.get_scaled(at) / p;
        }
        case FieldType::STRING: break;
    }
    return 0;
}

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

// Throws std::logic_error at the first rule broken, naming the layout. Each component's range is
// tested before fields is indexed with it.
void Layout::finish() {
    auto bad = [&](const std::string& why) { throw std::logic_error(std::string("layout ") + name + ": " + why); };
    if (memo && memo->kind != FieldType::STRING) bad("the memo must be text");
    for (const KeyDef& k : keys) {
        if (k.parts.empty()) bad(std::string("key without components: ") + k.name);
        for (int p : k.parts) {
            if (p < 0 || static_cast<size_t>(p) >= fields.size()) bad(std::string("bad component in ") + k.name);
            if (fields[static_cast<size_t>(p)].kind == FieldType::DECIMAL) bad("DECIMAL fields cannot be key components");
        }
        // The count is tested first, so parts[0] is read only when it is the single component.
        if (k.uniq == Uniq::UNIQUE_NONBLANK && (k.parts.size() != 1 || fields[static_cast<size_t>(k.parts[0])].kind != FieldType::STRING))
            bad("a key unique among non-blank values has one text component");
    }
}

// A negative mode writes the lowest values, zero the blank ones and a positive mode the highest,
// so that a record can serve as a bound below or above the others in key order.
void Layout::clear(void* rec, int mode) const {
    auto one = [&](const FieldDef& f) {
        void* p = at(rec, f);
        switch (f.kind) {
            case FieldType::LONG: {
                int32_t v = mode < 0 ? std::numeric_limits<int32_t>::min()
                                     : (mode > 0 ? std::numeric_limits<int32_t>::max() : 0);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case FieldType::REAL: {
                // lowest() and not min(), which for a double is the smallest positive value.
                double v = mode < 0 ? std::numeric_limits<double>::lowest()
                                    : (mode > 0 ? std::numeric_limits<double>::max() : 0.0);
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case FieldType::BYTE: {
                // A byte has no negative values, so lowest and blank are both 0.
                uint8_t v = mode > 0 ? 255 : 0;
                std::memcpy(p, &v, sizeof v);
                break;
            }
            case FieldType::STRING:
                // Empty text sorts before all other text, so it serves both as blank and as
                // lowest.
                if (mode > 0) f.set_high(p);
                else f.set_text(p, {});
                break;
            case FieldType::DECIMAL:
                f.set_scaled(p, mode < 0 ? -f.max_scaled : (mode > 0 ? f.max_scaled : 0));
                break;
        }
    };
    for (const FieldDef& f : fields) one(f);
    // The memo is kept apart from fields, so a loop over fields alone would leave it uncleared.
    if (memo) one(*memo);
}

namespace {
// Both records are read with the same definition, so scaled decimals have equal places and compare
// directly as integers. nocase affects text only.
int compare_field(const FieldDef& f, const void* a, const void* b, bool nocase) {
    const void* x = at(a, f);
    const void* y = at(b, f);
    switch (f.kind) {
        case FieldType::LONG: {
            int32_t u, v;
            std::memcpy(&u, x, sizeof u);
            std::memcpy(&v, y, sizeof v);
            return cmp(u, v);
        }
        case FieldType::REAL: {
            double u, v;
            std::memcpy(&u, x, sizeof u);
            std::memcpy(&v, y, sizeof v);
            return cmp(u, v);
        }
        case FieldType::BYTE: return cmp(*static_cast<const uint8_t*>(x), *static_cast<const uint8_t*>(y));
        case FieldType::STRING: return compare_text(f.get_text(x), f.get_text(y), nocase);
        case FieldType::DECIMAL: return cmp(f.get_scaled(x), f.get_scaled(y));
    }
    return 0;
}
}  // namespace

// Text is compared with case, even where a key over the field ignores it.
bool Layout::equal(const void* a, const void* b) const {
    for (const FieldDef& f : fields) {
        if (f.kind == FieldType::REAL) {
            // Bitwise, so that a stored value compares equal to itself even when NaN.
            if (std::memcmp(at(a, f), at(b, f), sizeof(double)) != 0) {
                double u, v;
                std::memcpy(&u, at(a, f), sizeof u);
                std::memcpy(&v, at(b, f), sizeof v);
                // Differing bytes may still be the same number: 0.0 and -0.0 count as equal here,
                // while two NaNs of different bits do not.
                if (u != v) return false;
            }
        } else if (compare_field(f, a, b, false) != 0) {
            return false;
        }
    }
    return !memo || compare_field(*memo, a, b, false) == 0;
}

// A negative parts compares the whole key, a larger one than the key has is cut to its length, and
// 0 makes any two records equal. For a key of name and number, parts = 1 compares names only. A
// key index out of range throws from at().
int Layout::compare_key(int key, const void* a, const void* b, int parts) const {
    const KeyDef& k = keys.at(static_cast<size_t>(key));
    size_t n = parts < 0 ? k.parts.size() : std::min(k.parts.size(), static_cast<size_t>(parts));
    for (size_t i = 0; i < n; ++i) {
        int c = compare_field(fields[static_cast<size_t>(k.parts[i])], a, b, k.nocase);
        // The first component that differs decides; later ones only break ties.
        if (c) return c;
    }
    return 0;
}

}  // namespace orb
