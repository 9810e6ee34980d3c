// Pictures: values to texts, and what entry accepts and refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/base/dates.hpp"
#include "runtime/base/pictures.hpp"
#include "runtime/base/text.hpp"

namespace orb {
namespace {

// Checks a Picture in both directions: a stored value to a text of fixed width, and typed text
// back into a variable. The format functions and show() give what a field displays, edit_text()
// gives the text editing starts from, allows() judges what is typed, and store() reads the
// finished text and writes it through a Binding to whatever type the variable has. The fixed
// kToday is the day that two-digit years are read against, so the results do not depend on when
// the tests run.
const int32_t kToday = date_from_ymd(2026, 12, 22);

struct NumberCase {
    Picture pic;
    int64_t scaled;   // at the picture's decimals
    const char* shown;
};

TEST(Pictures, NumbersToTexts) {
    // The width counts every column, the sign, point, commas and $ among them. A number that does
    // not fit fills the field with # and is not cut: 100000 at two decimals is 1000.00, seven
    // characters for six columns. Where only the 0 before the point is too much, that 0 is
    // dropped.
    const std::vector<NumberCase> cases = {
        {Picture::number(5), 42, "   42"},
        {Picture::number(5), 0, "    0"},
        {Picture::number(5), 99999, "99999"},
        {Picture::number(5), 100000, "#####"},                 // too large for the width
        {Picture::number(5), -42, "  -42"},                    // a stored negative still shows its sign
        {Picture::number(6, 2), 725, "  7.25"},
        {Picture::number(6, 2), 5, "  0.05"},
        {Picture::number(6, 2), -725, " -7.25"},
        {Picture::number(6, 2), 99999, "999.99"},
        {Picture::number(6, 2), 100000, "######"},
        {Picture::number(11, 10), 500000000, ".0500000000"},   // no room for the 0 before the point: it goes
        {Picture::number(11, 10), -500000000, "###########"},  // "-.0500000000" is one too wide
        {Picture::number(12, 10), 500000000, "0.0500000000"},
        {Picture::money(12), 123450, "   $1,234.50"},
        {Picture::money(12), -123450, "  -$1,234.50"},
        {Picture::money(12), 0, "       $0.00"},
        {Picture::money(12), 99999999999, "############"},
        {Picture::number(10).with_commas(), 1234567, " 1,234,567"},
        {Picture::number(8, 2).with_currency(), 536, "   $5.36"},
        {Picture::number(5).blank_if_zero(), 0, "     "},
        {Picture::number(5).blank_if_zero(), 7, "    7"},
        {Picture::number(7).zero_padded(), 42, "0000042"},
        {Picture::number(1), 3, "3"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(c.pic.format_scaled(c.scaled), c.shown) << c.shown;
}

TEST(Pictures, RealsRoundHalfAwayFromZeroAsWritten) {
    EXPECT_EQ(Picture::number(8, 2).format_real(5.3625), "    5.36");
    EXPECT_EQ(Picture::number(8, 2).format_real(107.25), "  107.25");
    EXPECT_EQ(Picture::number(8, 2).format_real(1.005), "    1.01");   // 1.00499999... in binary
    // The rounding goes by the decimal digits as written: 2.675 is held as 2.67499... in binary
    // and still gives 2.68. A negative goes away from zero too, and 2.5 gives 3 where rounding
    // half to even would give 2.
    EXPECT_EQ(Picture::number(8, 2).format_real(2.675), "    2.68");
    EXPECT_EQ(Picture::number(8, 2).format_real(-2.675), "   -2.68");
    EXPECT_EQ(Picture::number(8, 0).format_real(2.5), "       3");
}

TEST(Pictures, DatesPhonesAndTexts) {
    Picture d = Picture::date();
    EXPECT_EQ(d.format_date(date_from_ymd(2027, 1, 15)), "01/15/27");
    EXPECT_EQ(d.format_date(date_from_ymd(1980, 12, 31)), "12/31/80");
    // Day 0 stands for no date and shows as eight blanks; a phone of 0 is blank in the same way.
    EXPECT_EQ(d.format_date(0), "        ");
    Picture p = Picture::phone();
    EXPECT_EQ(p.format_phone(5551234567), "(555) 123-4567");
    EXPECT_EQ(p.format_phone(1234567), "(   ) 123-4567");
    EXPECT_EQ(p.format_phone(0), "              ");
    EXPECT_EQ(p.format_phone(123456789012), "##############");
    EXPECT_EQ(Picture::text(5).format_text("ab"), "ab   ");
    EXPECT_EQ(Picture::text(5).format_text("abcdefgh"), "abcde");
    EXPECT_EQ(Picture::text(4).format_text("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9 ");   // counted in characters
    EXPECT_EQ(Picture::text(4).upper_case().format_text("abc"), "ABC ");
}

struct EditCase {
    Picture pic;
    const char* edit;
    bool allowed;
};

TEST(Pictures, WhatEntryAllows) {
    // Unfinished texts such as "", "-" and "0" have to pass, or nothing could be typed key by key.
    // number(6, 2) keeps three columns for the point and the decimals, so 999.99 fits and 1000 has
    // a digit too many. number(11, 10) has no column for a whole digit: a single 0 before the
    // point is accepted, since it is dropped when shown, but 1, 05 and 00.05 are refused.
    const std::vector<EditCase> cases = {
        {Picture::text(3), "abc", true},
        {Picture::text(3), "abcd", false},
        {Picture::number(5), "99999", true},
        {Picture::number(5), "123456", false},
        {Picture::number(5), "-1", false},           // no sign in the picture
        {Picture::number(5).with_sign(), "-9999", true},
        {Picture::number(5).with_sign(), "-99999", false},   // the minus takes a column
        {Picture::number(5).with_sign(), "1-", false},
        {Picture::number(5), "1.5", false},          // no decimals
        {Picture::number(6, 2), "999.99", true},
        {Picture::number(6, 2), "1000", false},
        {Picture::number(6, 2), "9.999", false},
        {Picture::number(6, 2), "1.2.3", false},
        {Picture::number(6, 2), ".5", true},
        {Picture::number(6, 2), "a", false},
        {Picture::number(6, 2), "", true},
        {Picture::money(12), "123456.78", true},     // "-$123,456.78" fills the 12 columns
        // 11 wide with 10 decimals: no room for a whole digit, only for a fraction
        {Picture::number(11, 10), ".0500000000", true},
        {Picture::number(11, 10), "0", true},        // the first key of "0.05"
        {Picture::number(11, 10), "0.05", true},
        {Picture::number(11, 10), "0.0500000000", true},
        {Picture::number(11, 10), "", true},
        {Picture::number(11, 10), "1", false},
        {Picture::number(11, 10), "1.05", false},
        {Picture::number(11, 10), "00.05", false},
        {Picture::number(11, 10), "05", false},
        {Picture::number(11, 10), ".05000000001", false},   // eleven places
        {Picture::number(11, 10).with_sign(), "-", true},
        {Picture::number(11, 10).with_sign(), "-0.05", false},   // "-.0500000000" is one too wide
        {Picture::number(11, 10).with_sign(), "-.05", false},
        {Picture::number(12, 10).with_sign(), "-0.05", true},
        {Picture::number(12, 10), "1.05", true},
        {Picture::number(12, 10), "10", false},
        {Picture::money(12), "1234567", false},
        {Picture::date(), "01/15/27", true},
        {Picture::date(), "1/5/2027", true},
        {Picture::date(), "011527", true},
        {Picture::date(), "01152027", true},
        {Picture::date(), "011/5/27", false},
        {Picture::date(), "01/15/27/", false},
        {Picture::date(), "//", false},
        {Picture::date(), "01/1x", false},
        {Picture::phone(), "5551234567", true},
        {Picture::phone(), "55512345678", false},
        {Picture::phone(), "555-1234", false},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(c.pic.allows(utf8_decode(c.edit)), c.allowed) << c.edit;
}

// Twelve columns less the point, two decimals, the minus and the $ leave 7, which hold six digits
// and one comma; a seventh digit would need a second comma and nine columns.
TEST(Pictures, MoneyCapacityFollowsTheWidth) {
    // "-$1,234,567.89" needs 14 columns; 12 hold "-$123,456.78".
    EXPECT_EQ(Picture::money(12).max_whole_digits(), 6);
    EXPECT_EQ(Picture::number(5).max_whole_digits(), 5);
    EXPECT_EQ(Picture::number(6, 2).max_whole_digits(), 3);
    EXPECT_EQ(Picture::number(6, 2).with_sign().max_whole_digits(), 2);
}

struct DateCase {
    const char* typed;
    int32_t day;   // -1: refused
};

TEST(Pictures, DatesReadInTheWindowAroundToday) {
    // A two-digit year falls in the hundred years from 1976 to 2075, so each has just one meaning;
    // a year of four digits is taken as typed. Digits without slashes are read as month, day and a
    // year of two or four digits: 011527 is January 15, 2027, while the four digits of 1527 are
    // refused. Empty text is day 0, no date, and not a refusal.
    const std::vector<DateCase> cases = {
        {"01/15/27", date_from_ymd(2027, 1, 15)},
        {"12/31/80", date_from_ymd(1980, 12, 31)},
        {"12/31/75", date_from_ymd(2075, 12, 31)},   // 49 years ahead: the window's top
        {"01/01/76", date_from_ymd(1976, 1, 1)},     // 50 years back: its bottom
        {"1/5/2027", date_from_ymd(2027, 1, 5)},
        {"011527", date_from_ymd(2027, 1, 15)},
        {"02292028", date_from_ymd(2028, 2, 29)},
        {"", 0},
        {"02/29/27", -1},    // 2027 is no leap year
        {"02/30/28", -1},
        {"13/01/27", -1},
        {"00/10/27", -1},
        {"04/31/27", -1},
        {"1527", -1},
        {"01/15", -1},
    };
    for (const DateCase& c : cases) EXPECT_EQ(Picture::read_date(utf8_decode(c.typed), kToday), c.day) << c.typed;
}

TEST(Pictures, StoreIntoEveryKindOfVariable) {
    Str<10> s;
    Decimal<7, 2> dec;
    Decimal<10, 0> phone;
    int32_t i32 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    double real = 0;
    Binding bs(&s), bd(&dec), bp(&phone), bi(&i32), b16(&i16), b8(&u8), br(&real);

    EXPECT_TRUE(Picture::text(10).store(utf8_decode("hello"), bs, kToday));
    EXPECT_EQ(s, "hello");
    EXPECT_TRUE(Picture::number(10, 2).with_sign().store(utf8_decode("-12.5"), bd, kToday));
    EXPECT_EQ(dec.scaled(), -1250);
    EXPECT_TRUE(Picture::phone().store(utf8_decode("5551234567"), bp, kToday));
    EXPECT_EQ(phone.scaled(), 5551234567);
    EXPECT_TRUE(Picture::date().store(utf8_decode("01/15/27"), bi, kToday));
    EXPECT_EQ(i32, date_from_ymd(2027, 1, 15));
    EXPECT_FALSE(Picture::date().store(utf8_decode("02/30/27"), bi, kToday));
    EXPECT_EQ(i32, date_from_ymd(2027, 1, 15));   // a refused date leaves the variable alone
    // 40000 fits the picture's six digits but not an int16_t; store() still returns true and keeps
    // the nearest value, as it does when 300 becomes 255 below.
    EXPECT_TRUE(Picture::number(6).store(utf8_decode("40000"), b16, kToday));
    EXPECT_EQ(i16, 32767);                        // kept inside the variable's range
    EXPECT_TRUE(Picture::number(3).store(utf8_decode("300"), b8, kToday));
    EXPECT_EQ(u8, 255);
    EXPECT_TRUE(Picture::number(8, 2).store(utf8_decode("7.25"), br, kToday));
    EXPECT_DOUBLE_EQ(real, 7.25);
    // Empty text in a number field is a valid entry of 0: it replaces the 7.25 just stored.
    EXPECT_TRUE(Picture::number(8, 2).store(utf8_decode(""), br, kToday));
    EXPECT_DOUBLE_EQ(real, 0);
}

TEST(Pictures, EditTextOfAValue) {
    double real = 1234.5;
    Decimal<10, 0> phone = Decimal<10, 0>::from_scaled(5551234567);
    int32_t day = date_from_ymd(2027, 1, 15), none = 0;
    Str<8> s("abc");
    // The edit text has no padding, $ or commas but keeps the picture's decimals, so 1234.5 starts
    // as 1234.50; a phone comes as its bare digits.
    EXPECT_EQ(utf8_encode(Picture::money(12).edit_text(Binding(&real))), "1234.50");
    EXPECT_EQ(utf8_encode(Picture::phone().edit_text(Binding(&phone))), "5551234567");
    EXPECT_EQ(utf8_encode(Picture::date().edit_text(Binding(&day))), "01/15/27");
    EXPECT_EQ(utf8_encode(Picture::date().edit_text(Binding(&none))), "");
    EXPECT_EQ(utf8_encode(Picture::text(8).edit_text(Binding(&s))), "abc");
    // a text variable longer than its field is cut to the field
    Str<20> long_text("abcdefghij");
    EXPECT_EQ(utf8_encode(Picture::text(4).edit_text(Binding(&long_text))), "abcd");
}

struct FractionCase {
    Picture pic;
    const char* typed;
    int64_t stored;   // scaled by 10^10; -1: refused, the variable left alone
};

TEST(Pictures, AFractionInAFieldWithNoRoomForAWholeDigitIsEditedAsShown) {
    Decimal<1, 10> factor = Decimal<1, 10>::from_scaled(500000000);   // 0.05
    Binding b(&factor);
    const Picture narrow = Picture::number(11, 10), wide = Picture::number(12, 10);
    EXPECT_EQ(narrow.show(b), ".0500000000");
    EXPECT_EQ(utf8_encode(narrow.edit_text(b)), ".0500000000");   // as shown: it may be left as it is
    EXPECT_EQ(utf8_encode(wide.edit_text(b)), "0.0500000000");
    // Leaving a field unchanged sends its own edit text through store(), so that text has to be
    // accepted and give the same value back.
    EXPECT_TRUE(narrow.store(narrow.edit_text(b), b, kToday));
    EXPECT_EQ(factor.scaled(), 500000000);
    Decimal<1, 10> zero;
    EXPECT_EQ(utf8_encode(narrow.edit_text(Binding(&zero))), ".0000000000");

    // Too many decimals are refused, not rounded: 0.00000000001 has eleven places where ten are
    // kept.
    const std::vector<FractionCase> cases = {
        {narrow, ".05", 500000000},
        {narrow, "0.05", 500000000},
        {narrow, "0.0333333333", 333333333},
        {narrow, ".9999999999", 9999999999},
        {narrow, "0", 0},
        {narrow, "1.05", -1},
        {narrow, "0.00000000001", -1},
        {wide, "1.5", 15000000000},
    };
    for (const FractionCase& c : cases) {
        // 1234 is a value no case stores, so a refusal shows as the variable still holding it.
        Decimal<1, 10> v = Decimal<1, 10>::from_scaled(1234);
        Binding bv(&v);
        EXPECT_EQ(c.pic.store(utf8_decode(c.typed), bv, kToday), c.stored >= 0) << c.typed;
        EXPECT_EQ(v.scaled(), c.stored >= 0 ? c.stored : 1234) << c.typed;
    }
}

TEST(Pictures, TextCutsAtTheVariableCapacityOnACharacterBoundary) {
    Str<3> s;
    Binding b(&s);
    // The variable holds three bytes. The first character takes two and the second would need
    // bytes three and four, so it is dropped whole instead of leaving half of it.
    b.set_text("\xc3\xa9\xc3\xa9");   // two characters, four bytes
    EXPECT_EQ(s.str(), "\xc3\xa9");
}

TEST(Pictures, PhoneHeldAsText) {
    // A short number puts the '-' before every digit; it is no minus.
    struct Case { const char* typed; const char* held; };
    // A text variable keeps the phone as it is shown, with the digits set from the right: 1234
    // fills the last four places and 517 the last three, with blanks for the rest. edit_text()
    // picks the digits out again, so what was typed comes back.
    for (const Case& c : {Case{"5551234567", "(555) 123-4567"}, Case{"1234", "(   )    -1234"},
                          Case{"517", "(   )    - 517"}}) {
        Str<14> t;
        Binding b(&t);
        EXPECT_TRUE(Picture::phone().store(utf8_decode(c.typed), b, kToday));
        EXPECT_EQ(t, c.held);
        EXPECT_EQ(Picture::phone().show(b), c.held);
        EXPECT_EQ(utf8_encode(Picture::phone().edit_text(b)), c.typed);
    }
}

}  // namespace
}  // namespace orb
