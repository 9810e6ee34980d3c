// The expected report files of tests/golden, and where a report first
// differs from one.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tempdir.hpp"

namespace orb::testing {

// The bytes of tests/golden/NAME.
inline std::string golden(const std::string& name) {
    const auto p = std::filesystem::path(ORB_SOURCE_DIR) / "tests" / "golden" / name;
    EXPECT_TRUE(std::filesystem::exists(p)) << p;
    return read_file(p);
}

// Where two byte strings first differ, for a readable failure.
inline std::string first_difference(const std::string& got, const std::string& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "same";
    size_t line = 1 + static_cast<size_t>(std::count(want.begin(), want.begin() + static_cast<long>(i), '\n'));
    auto near = [i](const std::string& s) {
        std::string out;
        for (size_t k = i; k < s.size() && k < i + 40; ++k)
            out += s[k] == '\r' ? std::string("\\r") : s[k] == '\n' ? std::string("\\n") : s[k] == '\f' ? std::string("\\f") : std::string(1, s[k]);
        return out;
    };
    return "byte " + std::to_string(i) + " (line " + std::to_string(line) + "): got \"" + near(got) +
           "\", expected \"" + near(want) + "\"";
}

}  // namespace orb::testing
