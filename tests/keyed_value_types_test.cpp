// Day numbers, the two-digit-year window, fixed-width text and exact decimals.
#include <gtest/gtest.h>

#include "runtime/base/dates.hpp"
#include "runtime/base/value_types.hpp"

namespace orb {
namespace {

// Subtracting two day numbers gives the days between them, so each pair straddles a boundary. From
// 28 February to 1 March is 2 days when the 29th exists and 1 when it does not.
TEST(Dates, DayNumbersAreConsecutiveAcrossMonthsYearsAndLeapDays) {
    EXPECT_EQ(date_from_ymd(1800, 1, 1), 1);
    EXPECT_EQ(date_from_ymd(2024, 3, 1) - date_from_ymd(2024, 2, 28), 2);  // leap year
    EXPECT_EQ(date_from_ymd(2023, 3, 1) - date_from_ymd(2023, 2, 28), 1);
    EXPECT_EQ(date_from_ymd(2000, 3, 1) - date_from_ymd(2000, 2, 28), 2);  // 400-year rule
    EXPECT_EQ(date_from_ymd(2100, 3, 1) - date_from_ymd(2100, 2, 28), 1);  // 100-year rule
    EXPECT_EQ(date_from_ymd(2027, 1, 1) - date_from_ymd(2026, 12, 31), 1);
    // The round trip walks day by day from December 1999 through February 2001, which takes in 29
    // February 2000 and two year ends. ASSERT stops at the first bad day.
    for (int32_t d = date_from_ymd(1999, 12, 1); d < date_from_ymd(2001, 3, 1); ++d) {
        Ymd v = ymd_from_date(d);
        ASSERT_EQ(date_from_ymd(v.year, v.month, v.day), d);
    }
}

TEST(Dates, FormatIsMonthDayTwoDigitYearAndZeroIsBlank) {
    EXPECT_EQ(format_date(date_from_ymd(2026, 12, 22)), "12/22/26");
    EXPECT_EQ(format_date(date_from_ymd(2001, 2, 3)), "02/03/01");
    // Day 0 gives eight blanks, as wide as a printed date, so columns stay lined up.
    EXPECT_EQ(format_date(0), "        ");
}

struct ParseCase {
    const char* text;
    int y, m, d;  // y == 0: refused
};

TEST(Dates, ParseWindowsTwoDigitYearsAroundTodayAndRefusesImpossibleDates) {
    const int32_t today = date_from_ymd(2026, 12, 22);
    // With today in 2026 the window runs from 1976 to 2075: "76" is read as 1976, fifty years
    // back, and "75" as 2075, forty-nine years ahead. A four-digit year is taken as written, and a
    // three-digit one is refused.
    const ParseCase cases[] = {
        {"01/15/27", 2027, 1, 15}, {"12/31/80", 1980, 12, 31}, {"06/30/76", 1976, 6, 30},
        {"06/30/75", 2075, 6, 30}, {"1/2/03", 2003, 1, 2},     {"02/29/24", 2024, 2, 29},
        {"03/04/1999", 1999, 3, 4},
        {"02/29/23", 0, 0, 0},     {"13/01/26", 0, 0, 0},      {"00/10/26", 0, 0, 0},
        {"04/31/26", 0, 0, 0},     {"12/00/26", 0, 0, 0},      {"12/22", 0, 0, 0},
        {"ab/cd/ef", 0, 0, 0},     {"", 0, 0, 0},              {"1/2/345", 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto got = parse_date(c.text, today);
        if (c.y == 0) {
            EXPECT_FALSE(got.has_value()) << c.text;
        } else {
            // This must be an ASSERT: the next line dereferences the optional, which is undefined
            // when it is empty.
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, date_from_ymd(c.y, c.m, c.d)) << c.text;
        }
    }
}

TEST(Str, CutsToWidthAndIgnoresTrailingBlanks) {
    Str<9> type("INVOICE");
    EXPECT_TRUE(type == "INVOICE  ");
    // The text here has ten characters, so its last blank is cut before the comparison.
    EXPECT_TRUE(type == Str<9>("INVOICE   "));
    EXPECT_EQ(type.padded(), "INVOICE  ");
    EXPECT_FALSE(type == "INVOICES");
    Str<4> open("OPENING");
    EXPECT_EQ(open.str(), "OPEN");
    Str<5> lead("  A  ");
    EXPECT_EQ(lead.str(), "  A");  // leading blanks are the user's and stay
}

TEST(Str, NeverCutsACharacterInTwoAndTakesAViewOfItself) {
    // The width counts bytes. CAF takes three and the É two more, five in all, so the whole letter
    // is dropped and three bytes remain.
    Str<4> cafe("CAF\xC3\x89S");   // "CAFÉS": the É would be cut after its first byte
    EXPECT_EQ(cafe.str(), "CAF");
    Str<5> fits("CAF\xC3\x89");
    EXPECT_EQ(fits.str(), "CAF\xC3\x89");
    Str<12> name("+RP31234.TMP");
    // The view points into the bytes being overwritten, so the assignment has to cope with a
    // source that overlaps its target.
    name = name.view().substr(1);   // the report file's "+" taken off in place
    EXPECT_EQ(name.str(), "RP31234.TMP");
}

TEST(Decimal, IsExactAndRoundTripsThroughText) {
    using Fin = Decimal<1, 10>;
    Fin f;
    ASSERT_TRUE(Fin::parse("0.05", f));
    // Ten decimals make the stored integer 0.05 times 10 to the 10th, which is 500000000.
    EXPECT_EQ(f.scaled(), 500000000);
    EXPECT_EQ(f.text(), "0.0500000000");
    Fin back;
    ASSERT_TRUE(Fin::parse(f.text(), back));
    EXPECT_EQ(back, f);
    using Phone = Decimal<11, 0>;
    Phone p;
    ASSERT_TRUE(Phone::parse("80055512121", p));
    EXPECT_EQ(p.text(), "80055512121");
    EXPECT_FALSE(Phone::parse("555-1212", p));
    Decimal<4, 1> size;
    // The extra parentheses keep the macro from splitting its argument at the comma in Decimal<4,
    // 1>.
    ASSERT_TRUE((Decimal<4, 1>::parse("-12.3", size)));
    EXPECT_EQ(size.scaled(), -123);
    EXPECT_EQ(size.text(), "-12.3");
    // 99999.9 with one decimal scales to 999999, a digit more than four whole digits and one
    // decimal can hold. The result 99999 stands for 9999.9.
    EXPECT_EQ((Decimal<4, 1>::from_double(99999.9).scaled()), 99999);  // cut at d digits
}

}  // namespace
}  // namespace orb
