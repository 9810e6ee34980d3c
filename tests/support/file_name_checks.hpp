// What must hold for any file name typed as the disk destination of a
// report, shared by the fuzz target (fuzz/file_name_fuzz.cpp) and the bounded
// random run of the suite (tests/route_file_random_names_test.cpp).
//
// FILEVALID's promise: error 0 (the name is good), 3 (nothing to expand:
// the full form is then empty) or 45 (a rule broken). A full form is an
// absolute, normal path; under error 0 its last part is a DOS name: 1 to 8
// characters, an extension of at most 3, no blank, control character, byte
// past 127 or character DOS refuses, so never "." or "..". A name with no
// directory in it stays in the data directory. The full form of a full form
// is itself.
#pragma once
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/station/station.hpp"
#include "output/routing/route_file.hpp"

namespace orb::testing {

inline std::string check_file_name(Station& st, std::string_view typed) {
    namespace fs = std::filesystem;
    const std::string name(typed);
    const std::string full = FILEVALID(st, name);
    const int error = st.errorcode();
    const std::string shown = '"' + name + "\" -> \"" + full + "\" (" + std::to_string(error) + ")";
    if (error != 0 && error != 3 && error != 45) return "an error no caller knows: " + shown;
    if ((error == 3) != full.empty()) return "an empty full form goes with error 3 alone: " + shown;
    if (full.empty()) return {};
    const fs::path p(full);
    if (!p.is_absolute() || p.lexically_normal().string() != full) return "a full form that is not absolute and normal: " + shown;
    // a full form of nothing but '/'s ("//" is a root of its own to the path
    // rules) names no file and is refused; any other has no doubled '/'
    const bool root_alone = full.find_first_not_of('/') == std::string::npos;
    if (full.find("//") != std::string::npos && (error == 0 || !root_alone)) return "a doubled '/': " + shown;
    for (const fs::path& part : p)
        if (part == "." || part == "..") return "a '.' or '..' part in a full form: " + shown;
    const std::string last = full.substr(full.rfind('/') + 1);
    if (error == 0) {
        if (last.empty() || last == "." || last == "..") return "a name that is no file taken: " + shown;
        const size_t dot = last.find('.');
        const bool plain = dot == std::string::npos ? last.size() <= 8
                                                    : dot >= 1 && dot <= 8 && last.size() - dot - 1 <= 3 &&
                                                          last.find('.', dot + 1) == std::string::npos;
        if (!plain)
            return "a name past 8.3 taken: " + shown;
        for (char ch : last) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c < 33 || c > 127 || (ch != '.' && std::strchr("\"*+,/:;<=>?[\\]|", ch)))
                return "a character DOS refuses taken: " + shown;
        }
    }
    // a bare name (no '/', not a dot name) is a file of the data directory
    std::string bare = name.substr(0, 79);
    while (!bare.empty() && bare.back() == ' ') bare.pop_back();
    if (bare.find('/') == std::string::npos && bare != "." && bare != ".." && bare.find('\0') == std::string::npos) {
        const fs::path dir = fs::absolute(st.dir).lexically_normal();
        if (p.parent_path() != dir || last != bare) return "a bare name left the data directory: " + shown;
    }
    // the full form is its own full form, under the same verdict
    if (full.size() <= 79) {
        const std::string again = FILEVALID(st, full);
        if (again != full || st.errorcode() != error)
            return "the full form expands again to \"" + again + "\" (" + std::to_string(st.errorcode()) + "): " + shown;
    }
    return {};
}

inline const std::vector<std::string_view>& file_name_words() {
    static const std::vector<std::string_view> w = {"/", "..", ".", "./", "../", "//", "REPORT", ".TXT", "~",
                                                    " ", "\t", "*", "\\", "CLIENTS.DAT", "/tmp/", "\xc3\x89",
                                                    std::string_view("\0", 1)};
    return w;
}

}  // namespace orb::testing
