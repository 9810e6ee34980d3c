// The Layout of each data file, generated from its declaration in
// data/records/layouts/.
#include "data/records/all_layouts.hpp"

#include <type_traits>

namespace orb {

// K's case word is pasted onto ORB_CASE_, so NOCASE yields true: the last KeyDef member says that
// letter case is ignored.
#define ORB_CASE_NOCASE true
#define ORB_CASE_CASE false
// Fields are pushed in list order, so a field's index in L.fields equals its number in the FIELDS
// enum, which key components rely on.
#define ORB_GEN_FIELD(name, ...) L.fields.push_back(make_field<decltype(RecT::name)>(#name, offsetof(RecT, name)));
// The memo stays out of L.fields and has no field number, so no key can name it.
#define ORB_GEN_MEMO(name, size) L.memo = make_field<decltype(RecT::name)>(#name, offsetof(RecT, name));
// ZIP_KEY of CLIENTS becomes KeyDef{"ZIP_KEY", {ZIP}, Uniq::DUPS, true}, where ZIP is field number
// 7.
#define ORB_GEN_KEY(name, uniq, cs, ...) L.keys.push_back(KeyDef{#name, {__VA_ARGS__}, Uniq::uniq, ORB_CASE_##cs});

// offsetof needs a standard-layout record, hence the assertion. The using-directive stays inside
// the lambda because names such as DATE occur in several files' enums. finish() comes last, once
// fields, memo and keys are in. The static is built on the first call, so callers don't depend on
// initialization order between source files.
#define ORB_GEN_LAYOUT(Rec, FILE, disk_name, pre, ver)                                          \
    static_assert(std::is_standard_layout_v<Rec> && std::is_trivially_copyable_v<Rec>);         \
    template <>                                                                                 \
    const Layout& layout_of<Rec>() {                                                            \
        static const Layout layout = [] {                                                       \
            using RecT = Rec;                                                                   \
            using namespace FILE##_FIELDS;                                                      \
            Layout L;                                                                           \
            L.name = #FILE;                                                                     \
            L.disk = disk_name;                                                                 \
            L.prefix = #pre;                                                                    \
            L.version = ver;                                                                    \
            L.size = sizeof(Rec);                                                               \
            ORB_##FILE##_FIELDS(ORB_GEN_FIELD) ORB_##FILE##_MEMO(ORB_GEN_MEMO)                  \
                ORB_##FILE##_KEYS(ORB_GEN_KEY) L.finish();                                      \
            return L;                                                                           \
        }();                                                                                    \
        return layout;                                                                          \
    }

ORB_DATA_FILES(ORB_GEN_LAYOUT)

const std::vector<const Layout*>& all_layouts() {
#define ORB_GEN_PTR(Rec, ...) &layout_of<Rec>(),
    // The layouts are function statics, so these pointers stay valid; the first call builds every
    // layout.
    static const std::vector<const Layout*> v{ORB_DATA_FILES(ORB_GEN_PTR)};
    return v;
}

}  // namespace orb
