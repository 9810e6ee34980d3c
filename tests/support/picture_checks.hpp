// What must hold for any picture and any value or typed text, shared by the
// fuzz target (fuzz/pictures_fuzz.cpp) and the bounded random run of the
// suite (tests/console_random_input_test.cpp): a value shows in exactly the
// picture's width and reads back as itself, and what a field lets the user
// type is stored, shown without '#'s and edited again as the same value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/dates.hpp"
#include "runtime/base/pictures.hpp"
#include "runtime/base/text.hpp"
#include "runtime/base/value_types.hpp"
#include "support/input_bytes.hpp"

namespace orb::testing {

inline std::string u8(std::u32string_view s) { return '"' + utf8_encode(s) + '"'; }

// The picture an input's first bytes describe.
inline Picture picture_from(InputBytes& in) {
    const uint8_t style = in.byte(), mods = in.byte(), width = in.byte(), decimals = in.byte();
    // A number has room for its places, their point, and the sign and the
    // currency sign it may show: the program declares no narrower one.
    const int places = decimals % 5;
    const int room = (places ? places + 1 : 1) + (mods & 1) + (mods & 2 ? 1 : 0);
    Picture p;
    switch (style % 5) {
        case 0: p = Picture::text(1 + width % 40); break;
        case 1: p = Picture::number(room + width % 20, places); break;
        case 2: p = Picture::money(5 + width % 20); break;
        case 3: p = Picture::date(); break;
        default: p = Picture::phone(); break;
    }
    if (mods & 1) p.with_sign();
    if (mods & 2) p.with_currency();
    if (mods & 4) p.with_commas();
    if (mods & 8) p.blank_if_zero();
    if (mods & 16) p.zero_padded();
    if (mods & 32) p.upper_case();
    return p;
}

// The number a shown text says, scaled by 10^places (blanks, '$' and ','
// skipped); false when it is no number.
inline bool read_shown(std::string_view shown, int places, int64_t& out) {
    bool neg = false, point = false, any = false;
    int frac = 0;
    int64_t v = 0;
    for (char c : shown) {
        if (c == ' ' || c == '$' || c == ',') continue;
        if (c == '-' && !any && !neg) { neg = true; continue; }
        if (c == '.' && !point) { point = true; continue; }
        if (c < '0' || c > '9') return false;
        any = true;
        if (point) ++frac;
        v = v * 10 + (c - '0');
    }
    if (!any || frac > places) return false;
    for (; frac < places; ++frac) v *= 10;
    out = neg ? -v : v;
    return true;
}

// A value of one of the variables a number field binds: DECIMAL(18-P,P).
template <int P>
std::string check_number_places(const Picture& p, int64_t value, std::u32string_view typed, int32_t today) {
    using Dec = Decimal<18 - P, P>;
    // 1. any value shows in the width, as itself or as '#'s
    const std::string shown = p.format_scaled(value);
    if (shown.size() != static_cast<size_t>(p.width())) return "\"" + shown + "\" is not " + std::to_string(p.width()) + " wide";
    const bool hashes = shown.find_first_not_of('#') == std::string::npos;
    const bool blank = shown.find_first_not_of(' ') == std::string::npos;
    int64_t back = 0;
    if (!hashes && !blank && value > -Dec::max_scaled() && value < Dec::max_scaled()) {
        if (!read_shown(shown, P, back) || back != value)
            return std::to_string(value) + " shows as \"" + shown + "\"";
    }
    // 2. a value that could have been typed edits and stores as itself. A
    // signed field keeps a column for the minus: a positive value that fills
    // it shows, but is more than can be typed (and than its variable holds).
    Dec d = Dec::from_scaled(value);
    const bool typeable = p.is_signed() ? p.format_scaled(value < 0 ? value : -value).find('#') == std::string::npos
                                        : value >= 0;
    if (!hashes && d.scaled() == value && typeable) {
        Binding b(&d);
        const std::u32string edit = p.edit_text(b);
        Dec again;
        Binding b2(&again);
        if (!p.allows(edit)) return std::to_string(value) + " (shown \"" + shown + "\") edits as " + u8(edit) + ", which the field refuses";
        if (!p.store(edit, b2, today) || again.scaled() != value)
            return "the edit text " + u8(edit) + " of " + std::to_string(value) + " stores as " + std::to_string(again.scaled());
    }
    // 3. a text the field lets stand is a value that shows, and edits as itself
    if (p.allows(typed)) {
        Dec t;
        Binding bt(&t);
        if (!p.store(typed, bt, today)) return u8(typed) + " is allowed but not stored";
        const std::string s = p.show(bt);
        if (s.find('#') != std::string::npos) return u8(typed) + " is allowed but shows as \"" + s + "\"";
        if (p.format_scaled(0).find_first_not_of(' ') != std::string::npos || t.scaled() != 0) {
            if (!read_shown(s, P, back) || back != t.scaled())
                return u8(typed) + " stores " + std::to_string(t.scaled()) + " but shows as \"" + s + "\"";
        }
        Dec t2;
        Binding bt2(&t2);
        const std::u32string edit = p.edit_text(bt);
        if (!p.allows(edit) || !p.store(edit, bt2, today) || t2.scaled() != t.scaled())
            return u8(typed) + " stores " + std::to_string(t.scaled()) + ", edited again as " + u8(edit) + " it stores " +
                   std::to_string(t2.scaled());
    } else {
        Dec untouched = Dec::from_scaled(7);
        Binding bu(&untouched);
        if (p.store(typed, bu, today) || untouched.scaled() != 7) return u8(typed) + " is refused but stored";
    }
    return {};
}

inline std::string check_number(const Picture& p, int64_t value, std::u32string_view typed, int32_t today) {
    switch (p.decimals()) {
        case 0: return check_number_places<0>(p, value, typed, today);
        case 1: return check_number_places<1>(p, value, typed, today);
        case 2: return check_number_places<2>(p, value, typed, today);
        case 3: return check_number_places<3>(p, value, typed, today);
        default: return check_number_places<4>(p, value, typed, today);
    }
}

inline std::string check_date(const Picture& p, int64_t value, std::u32string_view typed, int32_t today) {
    // a day of the hundred years that two-digit years reach reads back as itself
    const Ymd now = ymd_from_date(today);
    const int32_t first = date_from_ymd(now.year - 50, 1, 1), last = date_from_ymd(now.year + 49, 12, 31);
    const int32_t day = first + static_cast<int32_t>(static_cast<uint64_t>(value) % static_cast<uint64_t>(last - first + 1));
    int32_t d = day;
    Binding b(&d);
    const std::string shown = p.show(b);
    if (utf8_length(shown) != 8) return "day " + std::to_string(day) + " shows as \"" + shown + "\"";
    const std::u32string edit = p.edit_text(b);
    int32_t again = 0;
    Binding b2(&again);
    if (!p.allows(edit) || !p.store(edit, b2, today) || again != day)
        return "day " + std::to_string(day) + " edits as " + u8(edit) + " and stores as " + std::to_string(again);
    // a typed date is refused, blank, or a real day
    int32_t t = 12345;
    Binding bt(&t);
    const bool stored = p.store(typed, bt, today);
    if (!stored && t != 12345) return u8(typed) + " is refused but changed the date";
    if (stored && t != 0) {
        const Ymd y = ymd_from_date(t);
        if (!valid_ymd(y.year, y.month, y.day) || date_from_ymd(y.year, y.month, y.day) != t)
            return u8(typed) + " stores day " + std::to_string(t) + ", which is no date";
    }
    return {};
}

inline std::string check_phone(const Picture& p, int64_t value, std::u32string_view typed, int32_t today) {
    const int64_t digits = static_cast<int64_t>(static_cast<uint64_t>(value) % 10000000000ULL);
    for (int as_text = 0; as_text < 2; ++as_text) {
        int64_t n = digits;
        std::string s = as_text ? p.format_phone(digits) : std::string();
        Binding b = as_text ? Binding(&s) : Binding(&n);
        const std::string shown = p.show(b);
        if (shown.size() != 14) return "phone " + std::to_string(digits) + " shows as \"" + shown + "\"";
        int64_t again = 0;
        std::string again_text;
        Binding b2 = as_text ? Binding(&again_text) : Binding(&again);
        const std::u32string edit = p.edit_text(b);
        if (!p.allows(edit) || !p.store(edit, b2, today) || p.show(b2) != shown || p.edit_text(b2) != edit)
            return "phone " + std::to_string(digits) + " shown \"" + shown + "\" edits as " + u8(edit) + " and shows again as \"" +
                   p.show(b2) + "\"";
        int64_t t = 0;
        std::string t_text;
        Binding bt = as_text ? Binding(&t_text) : Binding(&t);
        if (p.store(typed, bt, today)) {
            if (p.show(bt).size() != 14) return u8(typed) + " shows as \"" + p.show(bt) + "\"";
            if (p.show(bt).find('#') != std::string::npos) return u8(typed) + " is allowed but shows as " + p.show(bt);
        }
    }
    return {};
}

inline std::string check_text(const Picture& p, std::string_view bytes, std::u32string_view typed, int32_t today) {
    // any text, even with bytes that are no UTF-8, fills the width exactly
    const std::string shown = p.format_text(bytes);
    if (utf8_length(shown) != static_cast<size_t>(p.width()))
        return "a text of " + std::to_string(utf8_length(bytes)) + " characters shows " + std::to_string(utf8_length(shown)) +
               " wide in a field of " + std::to_string(p.width());
    if (p.upper())
        for (char c : shown)
            if (c >= 'a' && c <= 'z') return "a lower-case letter in an upper-case field: \"" + shown + "\"";
    Str<20> held;
    std::string free;
    for (Binding b : {Binding(&held), Binding(&free)}) {
        if (!p.allows(typed)) {
            if (p.store(typed, b, today)) return u8(typed) + " is refused but stored";
            continue;
        }
        if (!p.store(typed, b, today)) return u8(typed) + " is allowed but not stored";
        const std::string text(b.text_view());
        if (b.text_capacity() && text.size() > b.text_capacity()) return "a text longer than its variable";
        if (utf8_decode(text).size() > typed.size()) return u8(typed) + " stored as the longer \"" + text + "\"";
        const std::u32string edit = p.edit_text(b);
        if (!p.allows(edit)) return "the stored \"" + text + "\" edits as " + u8(edit) + ", which the field refuses";
    }
    return {};
}

// DATA: the picture, a value, then what is typed into the field (each byte
// one key: digits, point, minus, slash, blank, a letter, and past those the
// byte as a character). "" when every property holds.
inline std::string check_picture(std::string_view data) {
    InputBytes in(data);
    const Picture p = picture_from(in);
    const int64_t value = static_cast<int64_t>(in.number(8)) >> (in.byte() % 64);
    const int32_t today = date_from_ymd(2026, 12, 22);
    const std::string_view rest = in.rest();
    static constexpr std::u32string_view kTyped = U"0123456789.-/ a";
    std::u32string typed;
    for (char ch : rest) {
        const unsigned char c = static_cast<unsigned char>(ch);
        typed.push_back(c < 0xC0 ? kTyped[c % kTyped.size()] : c < 0xF0 ? char32_t(c) : char32_t(0x20AC));
    }
    switch (p.style()) {
        case Picture::Style::Text: return check_text(p, rest, utf8_decode(rest), today);
        case Picture::Style::Number: return check_number(p, value, typed, today);
        case Picture::Style::Date: return check_date(p, value, typed, today);
        case Picture::Style::Phone: return check_phone(p, value, typed, today);
    }
    return {};
}

// Pieces of inputs for the random run: picture headers that are common in
// the program, digits, points and signs.
inline const std::vector<std::string_view>& picture_words() {
    static const std::vector<std::string_view> w = {"\x01\x00\x05\x02", "\x02\x00\x0b\x02", "\x01\x01\x07\x02",
                                                    "\x01\x05\x03\x04", "\x03", "\x04", "0", "9", "\x0a", "\x0b",
                                                    "\x0c", "\xc3\xa9", "\xff\xff\xff\xff"};
    return w;
}

}  // namespace orb::testing
