// The value types of record fields: fixed-width text and exact decimals.
// LONG is int32_t, REAL double, BYTE uint8_t; dates are LONG day numbers
// (see runtime/base/dates.hpp).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orb {

// STRING(n): text of at most N characters. A longer value is cut to N; trailing
// blanks are not kept, so two values that differ only in trailing blanks are
// equal, and padded() gives the blank-padded form of the record layout.
template <size_t N>
class Str {
public:
    static constexpr size_t width = N;
    Str() { v_[0] = 0; }
    Str(std::string_view s) { assign(s); }
    Str(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }
    Str& operator=(std::string_view s) { assign(s); return *this; }
    Str& operator=(const char* s) { assign(s ? std::string_view(s) : std::string_view()); return *this; }
    Str& operator=(const std::string& s) { assign(s); return *this; }

    // Cut at N bytes, never inside a character (a UTF-8 sequence cut short
    // goes whole); S may be a view of this very value.
    void assign(std::string_view s) {
        size_t n = s.size() < N ? s.size() : N;
        if (n < s.size())
            while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        while (n > 0 && s[n - 1] == ' ') --n;
        if (n) std::memmove(v_, s.data(), n);
        v_[n] = 0;
        len_ = static_cast<uint16_t>(n);
    }
    std::string_view view() const { return std::string_view(v_, len_); }
    std::string str() const { return std::string(v_, len_); }
    std::string padded() const { std::string s(v_, len_); s.resize(N, ' '); return s; }
    const char* c_str() const { return v_; }
    size_t size() const { return len_; }
    bool blank() const { return len_ == 0; }
    void clear() { v_[0] = 0; len_ = 0; }
    // The highest value of the field: every character 0xFF.
    void fill_high() { std::memset(v_, 0xFF, N); v_[N] = 0; len_ = N; }

    friend bool operator==(const Str& a, const Str& b) { return a.view() == b.view(); }
    friend bool operator==(const Str& a, std::string_view b) {
        while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
        return a.view() == b;
    }
    friend bool operator==(const Str& a, const char* b) { return a == std::string_view(b); }

private:
    char v_[N + 1];
    uint16_t len_ = 0;
};

// DECIMAL(d,p): an exact signed decimal with D digits before the point and P
// after it, held as an integer scaled by 10^P.
template <int D, int P>
class Decimal {
public:
    static constexpr int digits = D;
    static constexpr int places = P;
    static constexpr int64_t scale() { int64_t s = 1; for (int i = 0; i < P; ++i) s *= 10; return s; }
    static constexpr int64_t max_scaled() { int64_t m = 1; for (int i = 0; i < D + P; ++i) m *= 10; return m - 1; }

    Decimal() = default;
    static Decimal from_scaled(int64_t v) { Decimal d; d.v_ = clamp(v); return d; }
    static Decimal from_double(double x) {
        double s = x * static_cast<double>(scale());
        return from_scaled(static_cast<int64_t>(s < 0 ? s - 0.5 : s + 0.5));
    }
    int64_t scaled() const { return v_; }
    double to_double() const { return static_cast<double>(v_) / static_cast<double>(scale()); }
    void set_scaled(int64_t v) { v_ = clamp(v); }

    // Canonical text: optional '-', digits, and exactly P places ("0.0500000000").
    std::string text() const {
        int64_t a = v_ < 0 ? -v_ : v_;
        std::string whole = std::to_string(a / scale());
        std::string s = (v_ < 0 ? "-" : "") + whole;
        if (P > 0) {
            std::string frac = std::to_string(a % scale());
            s += "." + std::string(P - frac.size(), '0') + frac;
        }
        return s;
    }
    // Parses text(); returns false on anything else.
    static bool parse(std::string_view t, Decimal& out) {
        bool neg = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) { neg = t[0] == '-'; t.remove_prefix(1); }
        if (t.empty()) return false;
        int64_t whole = 0, frac = 0;
        int places = 0, wdigits = 0;
        bool point = false;
        for (char c : t) {
            if (c == '.') { if (point) return false; point = true; continue; }
            if (c < '0' || c > '9') return false;
            if (point) { if (places < P) { frac = frac * 10 + (c - '0'); ++places; } }
            else { if (++wdigits > 18) return false; whole = whole * 10 + (c - '0'); }
        }
        while (places < P) { frac *= 10; ++places; }
        out = from_scaled((neg ? -1 : 1) * (whole * scale() + frac));
        return true;
    }
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.v_ == b.v_; }
    friend auto operator<=>(const Decimal& a, const Decimal& b) { return a.v_ <=> b.v_; }

private:
    static int64_t clamp(int64_t v) {
        if (v > max_scaled()) return max_scaled();
        if (v < -max_scaled()) return -max_scaled();
        return v;
    }
    int64_t v_ = 0;
};

}  // namespace orb
