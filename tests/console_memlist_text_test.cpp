// Memory lists and the text functions.
#include <gtest/gtest.h>

#include <string>

#include "runtime/base/clock.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/base/memlist.hpp"
#include "runtime/base/text.hpp"

namespace orb {
namespace {

// Checks MemList, a list with a current entry, and then the text, clock and code page functions.
// Entries are numbered from 1, and 0 as the current number means there is none. Adding or getting
// an entry makes it the current one, and put and del then work on it without being given a number,
// so their result depends on the call before.
struct Row {
    int recno;
    std::string name;
};

std::string names(const MemList<Row>& l) {
    std::string s;
    for (size_t i = 1; i <= l.count(); ++i) s += l.at(i)->name;
    return s;
}

TEST(MemList, AddAtPositionAndAtTheEnd) {
    MemList<Row> l;
    l.add({1, "b"});
    l.add({2, "d"});
    // Goes in before the entry that has this number, making "abd"; c at 3 then makes "abcd".
    l.add({3, "a"}, 1);
    EXPECT_EQ(l.current(), 1u);
    l.add({4, "c"}, 3);
    l.add({5, "e"}, 99);   // past the end: appended
    EXPECT_EQ(names(l), "abcde");
    EXPECT_EQ(l.count(), 5u);
    EXPECT_EQ(l.current(), 5u);
}

TEST(MemList, GetPutAndDeleteTheCurrentEntry) {
    MemList<Row> l;
    for (const char* n : {"a", "b", "c"}) l.add({0, n});
    Row r;
    ASSERT_TRUE(l.get(2, r));
    EXPECT_EQ(r.name, "b");
    // r is a copy, so the list changes only with the put, which writes to entry 2 because the get
    // made it current.
    r.name = "B";
    ASSERT_TRUE(l.put(r));
    EXPECT_EQ(names(l), "aBc");
    ASSERT_TRUE(l.del());
    EXPECT_EQ(names(l), "ac");
    EXPECT_EQ(l.current(), 2u);   // the entry after takes the number
    ASSERT_TRUE(l.get(2, r));
    ASSERT_TRUE(l.del());          // deleting the last entry
    // No entry follows the deleted one, so the current number steps back to the new last entry.
    EXPECT_EQ(l.current(), 1u);
    EXPECT_EQ(names(l), "a");
}

TEST(MemList, OutOfRangeIsRefusedAndFreeEmpties) {
    MemList<Row> l;
    Row r{7, "untouched"};
    EXPECT_FALSE(l.get(1, r));
    EXPECT_FALSE(l.put(r));
    EXPECT_FALSE(l.del());
    l.add({1, "x"});
    EXPECT_FALSE(l.get(0, r));
    EXPECT_FALSE(l.get(2, r));
    // A refused get leaves the caller's row as it was.
    EXPECT_EQ(r.name, "untouched");
    EXPECT_EQ(l.at(2), nullptr);
    l.free();
    EXPECT_EQ(l.count(), 0u);
    EXPECT_EQ(l.current(), 0u);
    EXPECT_FALSE(l.del());
    l.add({2, "y"});
    l.clear();   // as free(), the room kept
    EXPECT_EQ(l.count(), 0u);
    EXPECT_EQ(l.current(), 0u);
    EXPECT_EQ(l.at(1), nullptr);
    EXPECT_FALSE(l.get(1, r));
}

TEST(Text, ClipCenterChrSub) {
    EXPECT_EQ(clip("abc   "), "abc");
    EXPECT_EQ(clip("  a b "), "  a b");
    EXPECT_EQ(clip("   "), "");
    EXPECT_EQ(center("abc", 9), "   abc   ");
    // An odd blank left over goes to the right.
    EXPECT_EQ(center("  abc  ", 8), "  abc   ");
    EXPECT_EQ(center("abcdef", 4), "abcd");
    EXPECT_EQ(center("\xc3\xa9", 3), " \xc3\xa9 ");   // width in characters
    EXPECT_EQ(chr(65), "A");
    EXPECT_EQ(chr(233), "\xc3\xa9");
    EXPECT_EQ(chr(300), "");
    EXPECT_EQ(sub("ORBWORKS", 4, 4), "WORK");
    EXPECT_EQ(sub("ORBWORKS", 7, 10), "KS");
    EXPECT_EQ(sub("ORBWORKS", 9, 1), "");
    // Positions 0 and 1 are asked for, and just position 1 exists, so one letter comes back.
    EXPECT_EQ(sub("ORBWORKS", 0, 2), "O");     // positions before 1 do not exist
    EXPECT_EQ(sub("\xc3\xa9t\xc3\xa9", 2, 2), "t\xc3\xa9");
}

TEST(Text, ConcatenationStopsAt255Characters) {
    std::string a(200, 'a'), b(100, 'b');
    std::string r = concat({a, b});
    EXPECT_EQ(r.size(), 255u);
    // All 200 a's and the first 55 b's are kept; the ten characters from offset 195 straddle the
    // join.
    EXPECT_EQ(r.substr(195, 10), "aaaaabbbbb");
    EXPECT_EQ(concat({"ab", "", "cd"}), "abcd");
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(utf8_length(concat({wide})), 255u);   // characters, not bytes
}

TEST(Text, TodayComesFromTheClock) {
    FixedClock c(date_from_ymd(2027, 1, 15));
    EXPECT_EQ(today(c), date_from_ymd(2027, 1, 15));
    c.set_today(date_from_ymd(2027, 1, 16));
    // The date is asked of the clock on each call, not kept from the first.
    EXPECT_EQ(today(c), date_from_ymd(2027, 1, 16));
}

TEST(Text, Utf8HelpersKeepInvalidBytes) {
    EXPECT_EQ(utf8_decode("a\xff" "b"), (std::u32string{U'a', 0xFF, U'b'}));
    EXPECT_EQ(utf8_decode("\xc0\xaf"), (std::u32string{0xC0, 0xAF}));   // an overlong form is not a character
    // The euro sign takes 3 bytes after the a, 4 in all. A limit of 3 would split it, so the whole
    // character goes.
    EXPECT_EQ(utf8_cut_bytes("a\xe2\x82\xac", 3), "a");
    EXPECT_EQ(utf8_cut_bytes("a\xe2\x82\xac", 4), "a\xe2\x82\xac");
    EXPECT_EQ(fit("abc", 5), "abc  ");
    EXPECT_EQ(fit("abcdef", 3), "abc");
}

// A message for a line that cannot wrap is shortened by whole words.
TEST(Text, ShortenWordsNeverCutsAWord) {
    struct Case { const char* text; int width; const char* shown; };
    // The three dots count towards the width. "DATA FILE HAS LAYOUT" is 20 wide, 23 with dots;
    // adding VERSION makes 31, too much for 30. At 36 the text up to 99 takes 34, and the comma
    // before the dots is dropped. A first word too long for the line is the one case that is cut:
    // 17 letters and the dots fill 20.
    const Case cases[] = {
        {"CREATES DUPLICATE KEY", 30, "CREATES DUPLICATE KEY"},
        {"EXACTLY THIRTY CHARACTERS LONG", 30, "EXACTLY THIRTY CHARACTERS LONG"},
        {"FITS WITH TRAILING BLANKS      ", 25, "FITS WITH TRAILING BLANKS"},
        {"DATA FILE HAS LAYOUT VERSION 99, THIS PROGRAM READS 1", 30, "DATA FILE HAS LAYOUT..."},
        {"DATA FILE HAS LAYOUT VERSION 99, THIS PROGRAM READS 1", 36, "DATA FILE HAS LAYOUT VERSION 99..."},
        {"ONE VERYLONGWORDTHATISLONGERTHANTHELINE", 20, "ONE..."},
        {"VERYLONGWORDTHATISLONGERTHANTHELINE", 20, "VERYLONGWORDTHATI..."},
        {"CAF\xC3\x89 FERM\xC3\x89 POUR TRAVAUX", 12, "CAF\xC3\x89..."},
        {"ANY TEXT", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string got = shorten_words(c.text, c.width);
        EXPECT_EQ(got, c.shown) << c.text << " in " << c.width;
        EXPECT_LE(utf8_length(got), static_cast<size_t>(std::max(c.width, 0)));
    }
}

TEST(Text, Cp437GlyphsRoundTrip) {
    EXPECT_EQ(cp437_glyph(0xC4), U'─');
    EXPECT_EQ(cp437_glyph(0xCD), U'═');
    EXPECT_EQ(cp437_glyph(0xFB), U'√');
    EXPECT_EQ(cp437_glyph('A'), U'A');
    // The round trip also shows that no two of these 255 bytes share a glyph; byte 0 is left out.
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(cp437_byte(cp437_glyph(static_cast<uint8_t>(b))), b) << b;
    // A character without a place in the code page becomes a question mark.
    EXPECT_EQ(cp437_byte(U'€'), '?');
}

}  // namespace
}  // namespace orb
