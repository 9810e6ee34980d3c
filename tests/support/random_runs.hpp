// The bounded random runs of the suite: a property check of a reader (the
// same one its fuzz target in fuzz/ uses) over inputs from a fixed seed.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/input_bytes.hpp"

namespace orb::testing {

// The input as a C string literal, to paste into a test or a fuzzer's file.
inline std::string as_literal(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out.push_back(ch);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x\"\"", c);
            out += b;
        }
    }
    return out + "\"";
}

// CHECK on each of SEEDS, then on COUNT random inputs of up to MAX_LEN bytes
// made from WORDS. Stops at the first input that breaks a property and says
// which input it was and what broke.
inline void run_random_inputs(const std::function<std::string(std::string_view)>& check,
                              const std::vector<std::string>& seeds, const std::vector<std::string_view>& words,
                              size_t max_len, int count, uint64_t seed) {
    for (const std::string& s : seeds) {
        const std::string why = check(s);
        ASSERT_EQ(why, "") << "input " << as_literal(s);
    }
    std::mt19937_64 rng(seed);
    for (int i = 0; i < count; ++i) {
        std::string input = random_input(rng, words, max_len);
        // every other input grows from a seed, so that it starts out well formed
        if (i % 2 && !seeds.empty()) {
            const std::string& base = seeds[rng() % seeds.size()];
            const size_t at = base.empty() ? 0 : rng() % base.size();
            input = base.substr(0, at) + input + base.substr(std::min(base.size(), at + rng() % 16));
        }
        const std::string why = check(input);
        ASSERT_EQ(why, "") << "random input " << i << " of seed " << seed << ": " << as_literal(input);
    }
}

}  // namespace orb::testing
