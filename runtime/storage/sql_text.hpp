// Pieces of SQL text both storages build their statements from, and the
// text of a scaled number as both store it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orb::sql_text {

// V joined by SEP, SUFFIX after each.
inline std::string join(const std::vector<std::string>& v, const char* sep, const char* suffix = "") {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += sep;
        s += v[i];
        s += suffix;
    }
    return s;
}

// N question-mark parameters: "?,?,?".
inline std::string placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

// V, a number scaled by 10^PLACES, as text with PLACES decimals ("-12.50").
inline std::string scaled_text(int64_t v, int places) {
    uint64_t a = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    uint64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    std::string s = (v < 0 ? "-" : "") + std::to_string(a / scale);
    if (places > 0) {
        std::string frac = std::to_string(a % scale);
        s += "." + std::string(static_cast<size_t>(places) - frac.size(), '0') + frac;
    }
    return s;
}

}  // namespace orb::sql_text
