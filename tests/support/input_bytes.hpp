// Reading a fuzzer's bytes as the parts of one test input, and making such
// inputs from a seeded generator for the bounded random runs of the suite.
// Needs nothing of the program.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace orb::testing {

// The bytes of one input taken from the front: a byte, a number, a piece.
// Past the end every byte reads as 0, so any input is a whole input.
class InputBytes {
public:
    explicit InputBytes(std::string_view data) : data_(data) {}
    uint8_t byte() { return pos_ < data_.size() ? static_cast<uint8_t>(data_[pos_++]) : 0; }
    // N bytes (up to 8) as a little-endian number.
    uint64_t number(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    std::string_view take(size_t n) {
        n = std::min(n, data_.size() - pos_);
        std::string_view s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    std::string_view rest() { return take(data_.size() - pos_); }
    bool empty() const { return pos_ >= data_.size(); }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

// A random input of up to MAX_LEN bytes: some header bytes, then pieces that
// are either one of WORDS (the sequences and markers the reader knows, so
// that random input reaches past its first checks) or random bytes.
inline std::string random_input(std::mt19937_64& rng, const std::vector<std::string_view>& words, size_t max_len) {
    std::string out;
    const size_t len = std::uniform_int_distribution<size_t>(0, max_len)(rng);
    while (out.size() < len) {
        const unsigned pick = static_cast<unsigned>(rng() % 8);
        if (pick < 4 && !words.empty()) {
            out += words[rng() % words.size()];
        } else if (pick < 6) {
            out.push_back(static_cast<char>(rng() % 256));
        } else {
            out.push_back(static_cast<char>(0x20 + rng() % 0x5f));   // printable ASCII
        }
    }
    return out;
}

}  // namespace orb::testing
