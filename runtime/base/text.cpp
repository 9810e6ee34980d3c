// The text functions: UTF-8 decoding and encoding, the PC character set,
// and cutting, fitting and centring texts to a width.
#include "runtime/base/text.hpp"

#include <unordered_map>

#include "runtime/base/clock.hpp"

namespace orb {

// Decodes UTF-8 text into characters, encodes it back, and cuts, pads, centres or compares texts
// by character count. The loops that walk a text step through utf8_next, which needs i inside the
// text and moves it on by at least one byte, so they always end. A sequence that fails a check
// gives up its first byte alone as a character, and decoding starts afresh at the next byte.
// fit_into and concat copy the original bytes, while sub and shorten_words decode and encode
// again, which turns a stray byte E9 into the pair C3 A9.
char32_t utf8_next(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; return c; }
    size_t len = 0;
    char32_t cp = 0;
    // The lead byte gives the length and the top bits, and each following byte adds six more: C3
    // A9 starts as 3, then (3 << 6) | 0x29 makes E9.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else { ++i; return c; }
    if (i + len > s.size()) { ++i; return c; }
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed here, so the byte that broke the sequence is still read
        // as a character of its own.
        if ((cc & 0xC0) != 0x80) { ++i; return c; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const char32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 would decode to 0, below the 0x80 minimum for two bytes, so it is read as the two
    // characters C0 and 80.
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return c; }
    i += len;
    return cp;
}

std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    // A character takes at least one byte, so the byte count is room enough.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(utf8_next(s, i));
    return out;
}

// Writes the shortest form for the value, one to four bytes; U+20AC goes out as E2 82 AC.
void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) utf8_append(out, c);
    return out;
}

size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) utf8_next(s, i);
    return n;
}

// The result is a view into s, so it lives no longer than the text behind it. With a limit of 2,
// "aé" (three bytes) gives "a", since é would end at byte 3.
std::string_view utf8_cut_bytes(std::string_view s, size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    size_t i = 0, last = 0;
    while (i < s.size()) {
        size_t j = i;
        utf8_next(s, j);
        if (j > max_bytes) break;
        last = i = j;
    }
    return s.substr(0, last);
}

namespace {
const char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

char32_t cp437_glyph(uint8_t byte) { return kCp437[byte]; }

// The reverse table is built on the first call and kept. Control codes below 0x20 are not among
// its keys and come back as '?'.
uint8_t cp437_byte(char32_t glyph) {
    static const std::unordered_map<char32_t, uint8_t> rev = [] {
        std::unordered_map<char32_t, uint8_t> m;
        // Byte 0 is left out because its entry is a blank as well, and a blank has to go back to
        // 0x20.
        for (int b = 255; b >= 1; --b) m[kCp437[b]] = static_cast<uint8_t>(b);
        m[U' '] = 0x20;
        return m;
    }();
    if (glyph < 0x80 && glyph >= 0x20) return static_cast<uint8_t>(glyph);
    auto it = rev.find(glyph);
    return it == rev.end() ? static_cast<uint8_t>('?') : it->second;
}

// Only blanks are removed; a trailing tab or line end stays.
std::string clip(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string shorten_words(std::string_view s, int width) {
    if (width <= 0) return {};
    std::u32string u = utf8_decode(s);
    while (!u.empty() && u.back() == U' ') u.pop_back();
    const size_t w = static_cast<size_t>(width);
    if (u.size() <= w) return utf8_encode(u);
    // With three characters or fewer there is no room for a letter and the dots, so the text is
    // simply cut.
    if (w <= 3) return utf8_encode(u.substr(0, w));
    const size_t room = w - 3;
    // "Order not found" at width 12 has room 9; the blank at index 9 gives "Order not...", exactly
    // 12 wide.
    size_t cut = u.rfind(U' ', room);   // a blank at room still leaves the word before it whole
    while (cut != std::u32string::npos && cut > 0 && u[cut - 1] == U' ') --cut;
    // No usable blank means the first word is too long, or the text starts with blanks:
    // "Unbelievable" at width 8 becomes "Unbel...".
    if (cut == std::u32string::npos || cut == 0) cut = room;
    std::u32string out = u.substr(0, cut);
    while (!out.empty() && (out.back() == U',' || out.back() == U':' || out.back() == U';')) out.pop_back();
    return utf8_encode(out) + "...";
}

std::string fit(std::string_view s, int width) {
    std::string out;
    fit_into(out, s, width);
    return out;
}

void fit_into(std::string& out, std::string_view s, int width) {
    out.clear();
    if (width <= 0) return;
    // Plain ASCII (what nearly every field holds): characters are bytes.
    const size_t w = static_cast<size_t>(width);
    // Looking at the first width bytes is enough: if they are all ASCII they are also the first
    // width characters, whatever follows them.
    const size_t take = s.size() < w ? s.size() : w;
    size_t ascii = 0;
    while (ascii < take && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    if (ascii == take) {
        out.append(s.data(), take);
        out.append(w - take, ' ');
        return;
    }
    size_t i = 0;
    int n = 0;
    // Counts characters while copying their bytes, so the result can be longer than width in
    // bytes: "é" at width 3 is é and two blanks, four bytes.
    while (i < s.size() && n < width) {
        size_t j = i;
        utf8_next(s, j);
        out.append(s.substr(i, j - i));
        i = j;
        ++n;
    }
    out.append(static_cast<size_t>(width - n), ' ');
}

// Blanks on both sides are dropped before measuring. An odd remainder goes to the right: "abc" at
// width 6 gets one blank before it and two after.
std::string center(std::string_view s, int width) {
    std::string c = clip(s);
    size_t i = 0;
    while (i < c.size() && c[i] == ' ') ++i;
    c.erase(0, i);
    int len = static_cast<int>(utf8_length(c));
    // This also takes a zero or negative width, for which fit returns an empty text, so left below
    // is never negative.
    if (len >= width) return fit(c, width);
    int left = (width - len) / 2;
    return fit(std::string(static_cast<size_t>(left), ' ') + c, width);
}

// Codes from 128 up become two bytes of UTF-8; a code outside 0..255 gives an empty text, while 0
// gives a text holding one zero byte.
std::string chr(int code) {
    std::string out;
    if (code < 0 || code > 255) return out;
    utf8_append(out, static_cast<char32_t>(code));
    return out;
}

std::string sub(std::string_view s, int start, int len) {
    if (len <= 0) return {};
    std::u32string u = utf8_decode(s);
    int64_t from = start < 1 ? 1 : start;
    // Computed from the unclamped start, so positions before the text use up part of len: start -1
    // with len 4 ends at 2 and yields the first two characters. The 64-bit sum cannot overflow.
    int64_t to = static_cast<int64_t>(start) + len - 1;   // inclusive
    if (to > static_cast<int64_t>(u.size())) to = static_cast<int64_t>(u.size());
    if (from > to) return {};
    return utf8_encode(std::u32string_view(u).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
}

// The limit counts characters across all the parts together, and a character is copied whole or
// not at all.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    size_t chars = 0;
    for (std::string_view p : parts) {
        for (size_t i = 0; i < p.size() && chars < kMaxConcat; ++chars) {
            size_t j = i;
            utf8_next(p, j);
            out.append(p.substr(i, j - i));
            i = j;
        }
        if (chars >= kMaxConcat) break;
    }
    return out;
}

int32_t today(Clock& clock) { return clock.today(); }

// Compares byte by byte and folds only a to z, so é and É differ. Trailing blanks count too, as
// texts of unequal length are never equal.
bool same_text_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace orb
