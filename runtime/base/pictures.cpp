// Binding (a field's variable read and written as text or as a scaled
// number) and Picture (a value shown, and an edit text checked and stored).
#include "runtime/base/pictures.hpp"

#include <cfloat>
#include <cmath>

#include "runtime/base/dates.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {
// Exact for n up to 18; 10^19 no longer fits in an int64_t. A negative n gives 1.
int64_t pow10(int n) {
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// v scaled by 10^from, rescaled to 10^to, rounding half away from zero.
int64_t rescale(int64_t v, int from, int to) {
    if (from == to) return v;
    if (to > from) {
        int64_t m = pow10(to - from);
        // A value too large to scale up is held at the largest number of its sign instead of
        // overflowing.
        const int64_t lim = INT64_MAX / m;
        if (v > lim) return INT64_MAX;
        if (v < -lim) return -INT64_MAX;
        return v * m;
    }
    int64_t d = pow10(from - to);
    int64_t q = v / d, r = v % d;
    // The remainder has the sign of v, so its size is compared and the step goes away from zero:
    // from 2 places to 1, 125 becomes 13 and -125 becomes -13.
    if (2 * (r < 0 ? -r : r) >= d) q += v < 0 ? -1 : 1;
    return q;
}

int64_t round_real(double v, int places) {
    double x = v * static_cast<double>(pow10(places));
    x *= 1.0 + 4 * DBL_EPSILON;   // 1.005 is 1.00499999...: it rounds as written
    // Written as a negated test so that NaN, which fails every comparison, is caught too and comes
    // out as INT64_MAX. llround has no defined result for values out of range.
    if (!(x < 9.2e18 && x > -9.2e18)) return x < 0 ? -INT64_MAX : INT64_MAX;
    return std::llround(x);
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Changes ASCII letters only. The bytes of a longer UTF-8 character lie outside a..z, so such
// characters stay whole.
void upper_in_place(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// The digits of a phone number as a number. A phone held as text is read by
// its digits alone: the '-' of "(   )    -1234" is no minus.
int64_t phone_digits(const Binding& b) {
    if (b.holds() != Binding::Holds::Text) return b.scaled(0);
    int64_t v = 0;
    int n = 0;
    // Digits after the eighteenth are ignored, which keeps v within an int64_t.
    for (char c : b.text_view())
        if (c >= '0' && c <= '9' && n++ < 18) v = v * 10 + (c - '0');
    return v;
}

std::string upper_ascii(std::string s) {
    upper_in_place(s);
    return s;
}
}  // namespace

// ---------------------------------------------------------------- Binding

std::string Binding::text() const {
    switch (holds_) {
        case Holds::Text: return std::string(get_text_(ptr_));
        case Holds::Number: {
            if (real_) {
                char buf[64];
                // Ten significant digits hide the binary tail of a real: 0.1 + 0.2 reads "0.3".
                std::snprintf(buf, sizeof buf, "%.10g", *static_cast<const double*>(ptr_));
                return buf;
            }
            int64_t v = get_num_(ptr_);
            if (places_ == 0) return std::to_string(v);
            // The sign is taken off first and written separately, as -50 at two places has a whole
            // part of 0 that would lose it. The fraction is padded on the left: 1205 gives
            // "12.05", not "12.5".
            int64_t a = v < 0 ? -v : v, s = pow10(places_);
            std::string frac = std::to_string(a % s);
            return (v < 0 ? "-" : "") + std::to_string(a / s) + "." + std::string(static_cast<size_t>(places_) - frac.size(), '0') + frac;
        }
        case Holds::None: break;
    }
    return {};
}

void Binding::set_text(std::string_view s) {
    if (holds_ == Holds::Text) {
        // A cap of 0 means no limit.
        set_text_(ptr_, text_cap_ ? utf8_cut_bytes(s, text_cap_) : s);
    } else if (holds_ == Holds::Number) {
        // digits of a text: used when a phone or number is typed into a field bound to text
        Decimal<18, 0> d;
        // A text that doesn't parse leaves the number as it was.
        if (Decimal<18, 0>::parse(s, d)) set_scaled(d.scaled(), 0);
    }
}

int64_t Binding::scaled(int places) const {
    if (holds_ == Holds::Number) {
        if (real_) return round_real(*static_cast<const double*>(ptr_), places);
        return rescale(get_num_(ptr_), places_, places);
    }
    if (holds_ == Holds::Text) {
        // a number held as text ("12.50", or a phone "(555) 123-4567")
        std::string t(get_text_(ptr_)), digits;
        bool neg = false, point = false;
        int frac = 0;
        for (char c : t) {
            // A minus counts only before the first digit, so "-12" is negative and "555-1234" is
            // not.
            if (c == '-' && digits.empty()) neg = true;
            else if (c == '.') point = true;
            else if (c >= '0' && c <= '9') {
                // Digits beyond the asked places are dropped, not rounded: "12.567" at two places
                // gives 1256.
                if (point) { if (frac >= places) continue; ++frac; }
                if (digits.size() < 18) digits.push_back(c);
            }
        }
        int64_t v = digits.empty() ? 0 : std::stoll(digits);
        // frac is the number of places actually read, so "12.5" arrives as 125 with one place and
        // becomes 1250 at two.
        v = rescale(v, frac, places);
        return neg ? -v : v;
    }
    return 0;
}

void Binding::set_scaled(int64_t v, int places) {
    if (holds_ == Holds::Number) {
        if (real_) *static_cast<double*>(ptr_) = static_cast<double>(v) / static_cast<double>(pow10(places));
        else set_num_(ptr_, rescale(v, places, places_));
    } else if (holds_ == Holds::Text) {
        int64_t a = v < 0 ? -v : v, s = pow10(places);
        std::string t = (v < 0 ? "-" : "") + std::to_string(a / s);
        if (places > 0) {
            std::string frac = std::to_string(a % s);
            t += "." + std::string(static_cast<size_t>(places) - frac.size(), '0') + frac;
        }
        set_text_(ptr_, t);
    }
}

// ---------------------------------------------------------------- Picture

Picture Picture::text(int width) {
    Picture p;
    p.style_ = Style::Text;
    p.width_ = width;
    return p;
}

Picture Picture::number(int width, int decimals) {
    Picture p;
    p.style_ = Style::Number;
    p.width_ = width;
    p.decimals_ = decimals;
    return p;
}

Picture Picture::money(int width) { return number(width, 2).with_sign().with_currency().with_commas(); }

Picture Picture::date() {
    Picture p;
    p.style_ = Style::Date;
    p.width_ = 8;
    return p;
}

Picture Picture::phone() {
    Picture p;
    p.style_ = Style::Phone;
    p.width_ = 14;
    return p;
}

// Finds the room for whole digits by trial: it formats 9, 99, 999 and so on with all places
// filled, until the width overflows. This way sign, currency and commas are counted just as
// format_scaled writes them. Money in 8 columns gives 3, as "-$999.99" fits and "-$9,999.99"
// doesn't.
int Picture::max_whole_digits() const {
    int best = 0;
    // Whole digits and places together stay within 18, so the trial value fits in an int64_t.
    for (int d = 1; d <= 18 - decimals_; ++d) {
        int64_t v = (pow10(d) - 1) * pow10(decimals_) + (decimals_ ? pow10(decimals_) - 1 : 0);
        // A signed field must also have room for the minus, so the longer negative form is tried.
        if (sign_) v = -v;
        if (format_scaled(v).find('#') != std::string::npos) break;
        best = d;
    }
    return best;
}

std::string Picture::format_scaled(int64_t v) const {
    if (v == 0 && blank_zero_) return std::string(static_cast<size_t>(width_), ' ');
    const bool neg = v < 0;
    // Adding 1 before negating keeps the smallest int64_t from overflowing; its size fits only in
    // the unsigned type.
    const uint64_t a = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    const uint64_t s = static_cast<uint64_t>(pow10(decimals_));
    // The body made from its last digit back, in place (every list row shows
    // a few of these): the places, the point, the whole number, its
    // thousands grouped.
    char buf[64];
    char* const end = buf + sizeof buf;
    char* p = end;
    uint64_t frac = a % s, whole = a / s;
    // Runs once for each place, not until frac is 0, so leading zeros of the fraction are kept: 5
    // at two places writes "05".
    for (int i = 0; i < decimals_; ++i, frac /= 10) *--p = static_cast<char>('0' + frac % 10);
    if (decimals_ > 0) *--p = '.';
    int digits = 0;
    do {
        // The comma goes in just before the fourth, seventh and later digits from the right, so
        // none ever stands in front of the number. The loop runs at least once, giving 0 a digit.
        if (commas_ && digits > 0 && digits % 3 == 0) *--p = ',';
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole > 0);
    std::string_view body(p, static_cast<size_t>(end - p));
    const std::string_view prefix = neg ? (currency_ ? "-$" : "-") : (currency_ ? "$" : "");
    int len = static_cast<int>(prefix.size() + body.size());
    // whole has been used up by the loop above, so the whole part is worked out again. When it is
    // 0, the body starts with that single "0", the character removed here.
    if (len > width_ && decimals_ > 0 && a / s == 0) {
        // a fraction in a field just wide enough for its places: ".0500000000"
        body.remove_prefix(1);
        --len;
    }
    // A number that doesn't fit is never cut, as that would show a wrong amount. max_whole_digits
    // and allows look for the '#' to learn that a value is too wide.
    if (len > width_) return std::string(static_cast<size_t>(width_), '#');
    std::string out;
    out.reserve(static_cast<size_t>(width_));
    // Padding zeros go after the prefix and blanks before it: -5 in five columns is "-0005" or "
    // -5".
    if (zero_pad_) {
        out += prefix;
        out.append(static_cast<size_t>(width_ - len), '0');
    } else {
        out.append(static_cast<size_t>(width_ - len), ' ');
        out += prefix;
    }
    out += body;
    return out;
}

std::string Picture::format_real(double v) const { return format_scaled(round_real(v, decimals_)); }

std::string Picture::format_date(int32_t day) const {
    if (day <= 0) return std::string(static_cast<size_t>(width_), ' ');
    return fit(orb::format_date(day), width_);
}

std::string Picture::format_phone(int64_t d) const {
    if (d <= 0) return std::string(static_cast<size_t>(width_), ' ');
    // The mask has places for ten digits only.
    if (d > 9999999999) return std::string(static_cast<size_t>(width_), '#');
    // "(ddd) ddd-dddd", the digits from the right, blanks where there are none.
    char t[] = "(   )    -    ";
    static constexpr int kAt[10] = {13, 12, 11, 10, 8, 7, 6, 3, 2, 1};   // where each digit goes, the last first
    // Filling from the right leaves a missing area code blank: 5551234 shows as "(   ) 555-1234".
    for (int i = 0; i < 10 && d > 0; ++i, d /= 10) t[kAt[i]] = static_cast<char>('0' + d % 10);
    return fit(std::string_view(t, sizeof t - 1), width_);
}

std::string Picture::format_text(std::string_view s) const {
    std::string t;
    text_into(t, s);
    return t;
}

void Picture::text_into(std::string& out, std::string_view s) const {
    // Fitted and changed within the caller's string, so a caller that passes the same one again
    // can reuse its room.
    fit_into(out, s, width_);
    if (upper_) upper_in_place(out);
}

std::string Picture::show(const Binding& b) const {
    std::string out;
    show(b, out);
    return out;
}

void Picture::show(const Binding& b, std::string& out) const {
    switch (style_) {
        case Style::Text:
            // Bound text is shown straight from its view; only other bindings need a string made
            // first.
            if (b.holds() == Binding::Holds::Text) text_into(out, b.text_view());
            else text_into(out, b.text());
            return;
        case Style::Number: out = format_scaled(b.scaled(decimals_)); return;
        case Style::Date: out = format_date(static_cast<int32_t>(b.scaled(0))); return;
        case Style::Phone:
            if (b.holds() == Binding::Holds::Text) {
                bool any = false;
                // A text without a digit from 1 to 9, such as an empty mask or all zeros, counts
                // as no phone.
                for (char c : b.text_view()) any |= c >= '1' && c <= '9';
                out = any ? format_phone(phone_digits(b)) : std::string(static_cast<size_t>(width_), ' ');
                return;
            }
            out = format_phone(b.scaled(0));
            return;
    }
    out.clear();
}

std::u32string Picture::edit_text(const Binding& b) const {
    switch (style_) {
        case Style::Text: {
            std::u32string u = utf8_decode(b.text());
            // Cut after decoding, so the width counts characters and not UTF-8 bytes.
            if (u.size() > static_cast<size_t>(width_)) u.resize(static_cast<size_t>(width_));
            return u;
        }
        case Style::Number: {
            int64_t v = b.scaled(decimals_);
            // Edited without currency sign or commas, since allows() refuses both. The 40 columns
            // leave room for any value, and the padding they bring is stripped below.
            Picture plain = number(40, decimals_);
            std::string t = plain.format_scaled(v);
            size_t i = t.find_first_not_of(' ');
            t.erase(0, i == std::string::npos ? t.size() : i);
            // A field with no room for a digit before the point edits a
            // fraction as it shows it: ".0500000000", not "0.0500000000".
            const size_t zero = t[0] == '-' ? 1 : 0;
            if (t.size() > static_cast<size_t>(width_) && t.compare(zero, 2, "0.") == 0) t.erase(zero, 1);
            return utf8_decode(t);
        }
        case Style::Date: {
            int32_t d = static_cast<int32_t>(b.scaled(0));
            return d > 0 ? utf8_decode(orb::format_date(d)) : std::u32string();
        }
        case Style::Phone: {
            int64_t d = phone_digits(b);
            // The edit text is the bare digits; store() puts the punctuation back for a phone held
            // as text.
            return d > 0 ? utf8_decode(std::to_string(d)) : std::u32string();
        }
    }
    return {};
}

// Accepts texts that are still incomplete, such as "-" or "12/", so a true result doesn't mean the
// value can be stored: store() may still refuse a date.
bool Picture::allows(std::u32string_view e) const {
    switch (style_) {
        case Style::Text:
            return e.size() <= static_cast<size_t>(width_);
        case Style::Number: {
            size_t i = 0;
            if (i < e.size() && e[i] == U'-') {
                if (!sign_) return false;
                ++i;
            }
            const size_t first = i;
            int whole = 0, frac = 0;
            bool point = false;
            for (; i < e.size(); ++i) {
                char32_t c = e[i];
                if (c == U'.') {
                    if (point || decimals_ == 0) return false;
                    point = true;
                } else if (is_digit(c)) {
                    if (point) ++frac; else ++whole;
                } else {
                    return false;
                }
            }
            if (frac > decimals_) return false;
            // A lone 0 before the point ("0.05") is no whole digit.
            const bool lone_zero = whole == 1 && e[first] == U'0';
            // From here on only the count of whole digits matters, because max_whole_digits
            // already allowed for every place being filled.
            if (whole > 0 && !lone_zero) return whole <= max_whole_digits();
            if (whole + frac == 0) return true;   // a sign or a point so far
            // A fraction may stand wherever it shows within the width, also
            // where no whole digit fits (".0500000000" in 11 columns).
            int64_t scaled = 0;
            for (size_t k = first; k < e.size(); ++k)
                if (is_digit(e[k])) scaled = scaled * 10 + static_cast<int64_t>(e[k] - U'0');
            // Brings the digits typed to the picture's places: "0.05" with ten places is 5 with
            // frac 2, so it is multiplied by 10^8.
            scaled *= pow10(decimals_ - frac);
            // first is above 0 only when a minus was typed, and that minus needs its column too.
            return format_scaled(first > 0 ? -scaled : scaled).find('#') == std::string::npos;
        }
        case Style::Date: {
            // In the eight columns of date(), a four-digit year fits as "1/1/2024" or "12312024",
            // but not as "12/31/2024".
            if (e.size() > static_cast<size_t>(width_)) return false;
            int part = 0, digits = 0;
            for (char32_t c : e) {
                if (c == U'/' || c == U'-') {
                    // Each separator needs a digit before it, and there are at most two.
                    if (++part > 2 || digits == 0) return false;
                    digits = 0;
                } else if (is_digit(c)) {
                    ++digits;
                    // without separators up to mmddyyyy may be typed
                    int limit = part == 2 ? 4 : (part == 0 && e.find_first_of(U"/-") == std::u32string_view::npos ? 8 : 2);
                    if (digits > limit) return false;
                } else {
                    return false;
                }
            }
            return true;
        }
        case Style::Phone: {
            // Ten digits is also the most that format_phone can show.
            if (e.size() > 10) return false;
            for (char32_t c : e)
                if (!is_digit(c)) return false;
            return true;
        }
    }
    return false;
}

// Gives 0 for an empty text, meaning no date, and -1 for one that can't be read. Real dates start
// at 1, so the three results can't be confused.
int32_t Picture::read_date(std::u32string_view e, int32_t today) {
    std::string t = utf8_encode(e);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    if (t.empty()) return 0;
    if (t.find_first_of("/-") == std::string::npos) {
        // mmddyy or mmddyyyy typed without separators
        if (t.size() == 6 || t.size() == 8) t = t.substr(0, 2) + "/" + t.substr(2, 2) + "/" + t.substr(4);
        else return -1;
    }
    std::optional<int32_t> d = parse_date(t, today);
    return d ? *d : -1;
}

bool Picture::store(std::u32string_view e, Binding& b, int32_t today) const {
    // This check must come first: the loops below subtract '0' from each character untested, and
    // rely on its limit on digits. A refused text leaves the binding untouched.
    if (!allows(e)) return false;
    switch (style_) {
        case Style::Text: {
            std::string t = utf8_encode(e);
            b.set_text(upper_ ? upper_ascii(t) : t);
            return true;
        }
        case Style::Number: {
            std::string t = utf8_encode(e);
            bool neg = !t.empty() && t[0] == '-';
            if (neg) t.erase(0, 1);
            int64_t whole = 0, frac = 0;
            int places = 0;
            bool point = false;
            for (char c : t) {
                if (c == '.') { point = true; continue; }
                if (point) { frac = frac * 10 + (c - '0'); ++places; }
                else whole = whole * 10 + (c - '0');
            }
            // "12.5" with two places is 12 * 100 plus 5 rescaled from one place to two, 50, so
            // 1250. The sign is applied last, so "-0.50" keeps its minus.
            int64_t v = whole * pow10(decimals_) + rescale(frac, places, decimals_);
            b.set_scaled(neg ? -v : v, decimals_);
            return true;
        }
        case Style::Date: {
            int32_t d = read_date(e, today);
            // Only -1 is refused; an emptied field stores 0 and so clears the date.
            if (d < 0) return false;
            b.set_scaled(d, 0);
            return true;
        }
        case Style::Phone: {
            int64_t v = 0;
            for (char32_t c : e) v = v * 10 + static_cast<int64_t>(c - U'0');
            // A phone held as text is stored in its shown form, and as an empty text when no digit
            // above 0 was typed.
            if (b.holds() == Binding::Holds::Text) b.set_text(v ? format_phone(v) : std::string());
            else b.set_scaled(v, 0);
            return true;
        }
    }
    return false;
}

}  // namespace orb
