// Pictures: how a value is shown in a field and what may be typed into it.
//
//   Picture::text(32)              text, cut at 32 characters
//   Picture::number(5)             whole number, 5 wide
//   Picture::number(6, 2)          6 wide with 2 decimals ("  7.25")
//   Picture::money(12)             2 decimals, "$", thousands, minus ("  -$1,234.50")
//   Picture::date()                mm/dd/yy; two-digit years in the window of runtime/base/dates.hpp
//   Picture::phone()               (###) ###-####, digits only
//
// Modifiers: .with_sign() (a minus may be typed), .with_currency(),
// .with_commas(), .blank_if_zero(), .zero_padded(), .upper_case().
//
// Numbers are right-aligned; a value too large for the width shows as '#'s.
// While a field is edited it holds a plain edit text (digits, '.', '-', '/');
// allows() says whether a text may stand in the field while typing, store()
// turns a finished edit text into the value (refusing an impossible date).
//
// A Binding is a reference to the variable a field shows: Str<N>,
// std::string, Decimal<D,P>, int64_t, int32_t, int16_t, uint8_t or double.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/base/value_types.hpp"

namespace orb {

class Binding {
public:
    // What the bound variable holds: nothing (no variable), a text or a number.
    enum class Holds { None, Text, Number };
    Binding() = default;
    template <size_t N>
    Binding(Str<N>* p)
        : holds_(Holds::Text), ptr_(p), text_cap_(N),
          get_text_([](const void* v) { return static_cast<const Str<N>*>(v)->view(); }),
          set_text_([](void* v, std::string_view s) { static_cast<Str<N>*>(v)->assign(s); }) {}
    Binding(std::string* p)
        : holds_(Holds::Text), ptr_(p), text_cap_(0),
          get_text_([](const void* v) { return std::string_view(*static_cast<const std::string*>(v)); }),
          set_text_([](void* v, std::string_view s) { static_cast<std::string*>(v)->assign(s); }) {}
    template <int D, int P>
    Binding(Decimal<D, P>* p)
        : holds_(Holds::Number), ptr_(p), places_(P),
          get_num_([](const void* v) { return static_cast<const Decimal<D, P>*>(v)->scaled(); }),
          set_num_([](void* v, int64_t s) { static_cast<Decimal<D, P>*>(v)->set_scaled(s); }) {}
    Binding(int64_t* p) : Binding(p, 0) {}
    Binding(int32_t* p) : Binding(p, 0) {}
    Binding(int16_t* p) : Binding(p, 0) {}
    Binding(uint8_t* p) : Binding(p, 0) {}
    Binding(double* p) : holds_(Holds::Number), ptr_(p), real_(true) {}

    Holds holds() const { return holds_; }
    bool bound() const { return holds_ != Holds::None; }
    const void* address() const { return ptr_; }
    // Bytes a text variable holds (0: no limit).
    size_t text_capacity() const { return text_cap_; }

    std::string text() const;               // a number reads as its digits
    // The text of a text variable as it is held ("" for a number).
    std::string_view text_view() const { return holds_ == Holds::Text ? get_text_(ptr_) : std::string_view(); }
    void set_text(std::string_view s);      // cut to the capacity at a character boundary
    // The value scaled by 10^places, rounded half away from zero.
    int64_t scaled(int places) const;
    void set_scaled(int64_t v, int places);

private:
    template <class T>
    Binding(T* p, int)
        : holds_(Holds::Number), ptr_(p), places_(0),
          get_num_([](const void* v) { return static_cast<int64_t>(*static_cast<const T*>(v)); }),
          set_num_([](void* v, int64_t s) { *static_cast<T*>(v) = clamp_int<T>(s); }) {}
    template <class T>
    static T clamp_int(int64_t s);

    Holds holds_ = Holds::None;
    void* ptr_ = nullptr;
    size_t text_cap_ = 0;
    int places_ = 0;
    bool real_ = false;
    std::string_view (*get_text_)(const void*) = nullptr;
    void (*set_text_)(void*, std::string_view) = nullptr;
    int64_t (*get_num_)(const void*) = nullptr;
    void (*set_num_)(void*, int64_t) = nullptr;
};

template <class T>
T Binding::clamp_int(int64_t s) {
    constexpr int64_t lo = static_cast<int64_t>(std::numeric_limits<T>::min());
    constexpr int64_t hi = static_cast<int64_t>(std::numeric_limits<T>::max());
    return static_cast<T>(s < lo ? lo : s > hi ? hi : s);
}

class Picture {
public:
    // How a value is shown and typed: one style for each of the makers below.
    enum class Style { Text, Number, Date, Phone };

    static Picture text(int width);
    static Picture number(int width, int decimals = 0);
    static Picture money(int width);
    static Picture date();
    static Picture phone();

    Picture& with_sign() { sign_ = true; return *this; }
    Picture& with_currency() { currency_ = true; return *this; }
    Picture& with_commas() { commas_ = true; return *this; }
    Picture& blank_if_zero() { blank_zero_ = true; return *this; }
    Picture& zero_padded() { zero_pad_ = true; return *this; }
    Picture& upper_case() { upper_ = true; return *this; }

    Style style() const { return style_; }
    int width() const { return width_; }
    int decimals() const { return decimals_; }
    bool is_signed() const { return sign_; }
    bool upper() const { return upper_; }
    // Most digits before the point that a typed number may have.
    int max_whole_digits() const;

    // ---- values to texts (always exactly width() characters) ----
    std::string format_scaled(int64_t scaled) const;   // scaled by 10^decimals()
    std::string format_real(double v) const;
    std::string format_date(int32_t day) const;
    std::string format_phone(int64_t digits) const;
    std::string format_text(std::string_view s) const;
    std::string show(const Binding& b) const;
    // The same into OUT, whose room serves again (a list shows many rows).
    void show(const Binding& b, std::string& out) const;

    // ---- entry ----
    // The edit text of the variable's value, as the user starts editing.
    std::u32string edit_text(const Binding& b) const;
    // Whether the edit text may stand in the field while it is typed.
    bool allows(std::u32string_view edit) const;
    // Stores a finished edit text into the variable; false (nothing stored)
    // when it is not a value of the picture (an impossible date).
    bool store(std::u32string_view edit, Binding& b, int32_t today) const;
    // The day number a finished date edit text means: 0 for blank, -1 refused.
    static int32_t read_date(std::u32string_view edit, int32_t today);

private:
    void text_into(std::string& out, std::string_view s) const;

    Style style_ = Style::Text;
    int width_ = 0;
    int decimals_ = 0;
    bool sign_ = false, currency_ = false, commas_ = false, blank_zero_ = false, zero_pad_ = false, upper_ = false;
};

}  // namespace orb
