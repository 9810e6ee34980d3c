// What must hold for any byte stream the terminal sends the key decoder,
// shared by the fuzz target (fuzz/key_decoder_fuzz.cpp) and the bounded
// random run of the suite (tests/console_random_input_test.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/key_decoder.hpp"
#include "runtime/console/keys.hpp"
#include "support/input_bytes.hpp"

namespace orb::testing {

// A key code the screens know: a character, a wide character, a named key,
// F1-F11 or Alt with a letter. Nothing else may come out of the decoder.
inline bool is_known_key(int k) {
    if (k >= 32 && k <= 126) return true;
    if (k >= 160 && k <= 254) return true;
    if (is_wide_char_key(k)) return true;
    if (k >= K_F(1) && k <= K_F(11)) return true;
    if (k >= K_ALT('A') && k <= K_ALT('Z')) return true;
    for (int named : {K_ESC, K_ENTER, K_BACKSPACE, K_TAB, K_SHIFT_TAB, K_HOME, K_UP, K_PGUP, K_LEFT, K_RIGHT,
                      K_END, K_DOWN, K_PGDN, K_INS, K_DEL, K_CTRL_ESC, K_CTRL_ENTER, K_CTRL_PGUP, K_CTRL_PGDN,
                      K_CTRL_LEFT, K_CTRL_RIGHT})
        if (k == named) return true;
    return false;
}

// The sequences and markers the decoder knows, for random inputs.
inline const std::vector<std::string_view>& key_decoder_words() {
    static const std::vector<std::string_view> w = {
        "\x1b", "\x1b[", "\x1bO", "\x1b[200~", "\x1b[201~", "\x1b[1;5", "\x1b[27;5;", "~", ";", ":", "u",
        "A", "P", "Z", "1", "5", "24", "57399", "\r\n", "\xc3", "\xa9", "\xe2\x82\xac", "\xf0\x9f\x98", "\x80",
        "\x13", "\x11", "\x7f", "\x1b[?1;2c", "\x1b[13;2u", "999999999"};
    return w;
}

struct DecodedRun {
    std::vector<int> keys;
    std::string failure;   // "" when the decoder behaved
};

// Ends what the decoder holds by letting time pass, as the console does when
// no more bytes come; it must let go of everything within a few waits.
inline void let_time_pass(KeyDecoder& d, int64_t& now, DecodedRun& run) {
    for (int i = 0; i < 4 && d.holding(); ++i) {
        now = d.due_ms() + 1;
        d.flush_if_due(now);
    }
    while (d.has_key()) run.keys.push_back(d.next_key());
    if (d.holding() && run.failure.empty()) run.failure = "still holding bytes after the waits were over";
}

// Feeds STREAM in reads of the sizes SIZES gives (cycled); GAP_MS between
// reads, with the console's flush when a wait is due.
inline DecodedRun decode_stream(std::string_view stream, const std::vector<size_t>& sizes, int64_t gap_ms) {
    KeyDecoder d;
    DecodedRun run;
    int64_t now = 0;
    for (size_t pos = 0, i = 0; pos < stream.size(); ++i) {
        const size_t n = std::min(sizes.empty() ? stream.size() : sizes[i % sizes.size()], stream.size() - pos);
        d.feed(stream.substr(pos, n), now);
        pos += n;
        now += gap_ms;
        if (gap_ms > 0) d.flush_if_due(now);
        while (d.has_key()) run.keys.push_back(d.next_key());
    }
    let_time_pass(d, now, run);
    return run;
}

// A control sequence longer than the decoder waits for when it arrives in
// pieces (it drops such a runaway); whole, it is read as one sequence.
inline bool has_runaway_sequence(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '\x1b' || s[i + 1] != '[') continue;
        size_t j = i + 2;
        while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x3F) ++j;
        if (j - i > 60) return true;
    }
    return false;
}

inline std::string describe_keys(const std::vector<int>& keys) {
    std::string out;
    for (int k : keys) out += std::to_string(k) + " ";
    return out;
}

// DATA: a byte that chooses the sizes of the reads, then the stream itself.
// Returns "" when every property holds, otherwise what broke.
inline std::string check_key_decoder(std::string_view data) {
    InputBytes in(data);
    const uint8_t shape = in.byte();
    const std::string_view stream = in.rest();
    std::vector<size_t> sizes;
    for (int i = 0, x = shape; i < 8; ++i, x = (x * 37 + 11) & 0xFF) sizes.push_back(1 + static_cast<size_t>(x % 9));

    const DecodedRun whole = decode_stream(stream, {}, 0);
    const DecodedRun pieces = decode_stream(stream, sizes, 0);
    const DecodedRun slow = decode_stream(stream, sizes, 1 + shape % 3 * 30);   // waits run out between reads
    for (const DecodedRun* r : {&whole, &pieces, &slow}) {
        if (!r->failure.empty()) return r->failure;
        for (int k : r->keys)
            if (!is_known_key(k)) return "a key code no screen knows: " + std::to_string(k);
        // every key uses at least one byte of its own
        if (r->keys.size() > stream.size())
            return std::to_string(r->keys.size()) + " keys from " + std::to_string(stream.size()) + " bytes";
    }
    // Reads that follow each other with no time between them are one stream:
    // where the stream is cut must not change the keys.
    if (whole.keys != pieces.keys && !has_runaway_sequence(stream))
        return "the keys depend on where the reads were cut: whole " + describe_keys(whole.keys) + "| in pieces " +
               describe_keys(pieces.keys);
    return {};
}

}  // namespace orb::testing
