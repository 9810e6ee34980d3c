// What every data file's declaration is made with. Each file is declared
// once, in data/records/layouts/<file>.hpp, as a list of fields, its memo
// and its keys, and only the code that uses a file includes it. The lists
// make the record struct (members named after the
// fields: CLI:CLIENT_NO is ClientsRec::CLIENT_NO), the field and key numbers
// (CLIENTS_FIELDS::CLIENT_NO, CLIENTS_KEYS::CLIENT_KEY) and the Layout that
// the keyed layer derives everything else from.
//
// Field types: LONG, REAL, BYTE, STRING<n>, DECIMAL<d,p>; dates are LONG day
// numbers. Keys: K(name, uniqueness, case, components...); CASE keys compare
// text exactly, NOCASE keys without regard to (ASCII) letter case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/storage/keyed.hpp"
#include "runtime/base/value_types.hpp"

namespace orb {

namespace field_types {
using LONG = int32_t;
using REAL = double;
using BYTE = uint8_t;
template <size_t N>
using STRING = Str<N>;
template <int D, int P>
using DECIMAL = Decimal<D, P>;
}  // namespace field_types

// ----------------------------------------------------------------- generated
#define ORB_GEN_MEMBER(name, ...) field_types::__VA_ARGS__ name{};
#define ORB_GEN_MEMO_MEMBER(name, size) Str<size> name{};
#define ORB_GEN_ENUM(name, ...) name,

#define ORB_GEN_RECORD(Rec, FILE, disk, pre, ver)                                 \
    struct Rec {                                                                  \
        ORB_##FILE##_FIELDS(ORB_GEN_MEMBER) ORB_##FILE##_MEMO(ORB_GEN_MEMO_MEMBER) \
    };                                                                            \
    namespace FILE##_FIELDS {                                                     \
    enum : int { ORB_##FILE##_FIELDS(ORB_GEN_ENUM) FIELD_COUNT_ };                \
    }                                                                             \
    namespace FILE##_KEYS {                                                       \
    enum : int { ORB_##FILE##_KEYS(ORB_GEN_ENUM) KEY_COUNT_ };                    \
    }                                                                             \
    template <>                                                                   \
    const Layout& layout_of<Rec>();

template <class R>
const Layout& layout_of();

// The record structs, for the code that only names them.
struct CompanyRec;
struct ClientsRec;
struct InvntoryRec;
struct OrdersRec;
struct ItemOrdRec;
struct PurcOrdRec;
struct ItemPoRec;
struct PaymethdRec;
struct TermsRec;
struct VendorsRec;
struct SalesperRec;
struct PaymentsRec;

// The layouts in the order the files are opened.
const std::vector<const Layout*>& all_layouts();

}  // namespace orb
