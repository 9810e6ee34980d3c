// Printer bytes made into pages for PDF files: what each byte prints, where
// a page ends, and the names the files get.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "runtime/printing/pdf_output.hpp"
#include "runtime/printing/printed_pages.hpp"

namespace orb::testing {
namespace {

// Checks the steps from printer bytes to PDF pages and file names. Bytes go into a PageSplitter
// through feed(), which hands finished pages to a callback; end_copy() closes the page still open,
// so it has to come before the last page is judged. split() wraps that sequence and returns the
// pages as lines, while tests with another callback or a break inside a command drive the splitter
// themselves. The name tests cover how a report line and a time become a file name.
TEST(PdfGlyphs, CodePage437BytesPrintAsTheirCharacters) {
    struct Case { uint8_t byte; char32_t glyph; const char* what; };
    const Case cases[] = {
        {0xB3, U'│', "single vertical"},
        {0xC4, U'─', "single horizontal"},
        {0xC9, U'╔', "double down and right"},
        {0xDB, U'█', "full block"},
        {0x80, U'Ç', "C cedilla"},
        {0xE1, U'ß', "sharp s"},
        {0x20, U' ', "blank"},
        {0x41, U'A', "ASCII"},
        {0x7F, U'⌂', "house"},
        {0xFB, U'√', "check mark"},
        {0xFF, U'\u00A0', "no-break space"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed_glyph(c.byte), c.glyph) << c.what;
    // control bytes print nothing, whatever glyph the PC shows for them
    for (int b = 0; b < 0x20; ++b) EXPECT_EQ(printed_glyph(static_cast<uint8_t>(b)), 0u) << b;
}

TEST(PdfGlyphs, TheFontHasAGlyphForEveryPrintableByte) {
    const PdfFont& f = pdf_font();
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.missing, "") << f.family << " (" << f.file << ") lacks these bytes";
    EXPECT_FALSE(f.file.empty());
}

// The pages a splitter emits for BYTES, each as its lines.
std::vector<std::vector<std::string>> split(const std::string& bytes, bool copy_break_after = false) {
    std::vector<std::vector<std::string>> pages;
    PageSplitter s([&](const PrintedPage& p) {
        // Only the first p.used rows belong to the page. A page without rows is {} in the expected
        // tables, which differs from {""}, a page with one blank line.
        std::vector<std::string> lines(p.lines.begin(), p.lines.begin() + p.used);
        pages.push_back(lines);
        return true;
    });
    EXPECT_TRUE(s.feed(bytes));
    // Feeds the same bytes again after end_copy(), so state left over from the first copy would
    // show in the second.
    if (copy_break_after) {
        EXPECT_TRUE(s.end_copy());
        EXPECT_TRUE(s.feed(bytes));
    }
    EXPECT_TRUE(s.end_copy());
    // pages() counts the pages the callback accepted, so it has to agree with what was collected
    // here.
    EXPECT_EQ(s.pages(), static_cast<int>(pages.size()));
    return pages;
}

std::string lines(int n, const std::string& prefix = "L") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
    return s;
}

using Pages = std::vector<std::vector<std::string>>;

TEST(PdfPages, FormFeedsAndCarriageReturnsMakeThePages) {
    struct Case { const char* what; std::string bytes; Pages pages; };
    // Traced for the lone carriage returns: two stay at the first column, the line feed leaves row
    // one blank, A goes on row two, the form feed emits both rows, and the last carriage return
    // opens no page. Strings with a zero byte are built with a length, since a plain literal would
    // end there. Literals are split after some hex escapes because a following B, C, E or F would
    // count as a further hex digit.
    const std::vector<Case> cases = {
        {"one line", "HELLO\r\n", {{"HELLO"}}},
        {"the report's lone carriage returns start no page", "\r\r\nA\r\n\f\r", {{"", "A"}}},
        {"a form feed ends the page", "A\r\n\fB\r\n\f", {{"A"}, {"B"}}},
        {"two form feeds give an empty page", "A\r\n\f\fB\r\n", {{"A"}, {}, {"B"}}},
        {"a form feed before anything adds no page", "\fA\r\n", {{"A"}}},
        {"blank lines keep their rows", "A\r\n\r\n\r\nB\r\n", {{"A", "", "", "B"}}},
        {"the end of the job ends a page without form feed", "A\r\nB", {{"A", "B"}}},
        {"a line feed alone goes down a line at the first column", "AB\nC\n", {{"AB", "C"}}},
        {"a carriage return strikes over from the first column", "ABCD\r  XY\r\n", {{"ABXY"}}},
        {"a blank does not wipe out what is under it", "ABC\r   \r\n", {{"ABC"}}},
        {"a backspace strikes over one column", "AB\b_C\r\n", {{"A_C"}}},
        {"tabs go to multiples of 8", "A\tB\tC\r\n", {{"A       B       C"}}},
        {"the cancel block prints its words only", "A\r\n\n((Cancelled))\r\n\x12\f", {{"A", "", "((Cancelled))"}}},
        {"control bytes print nothing", std::string("A\x00\x07\x0E\x0F\x12\x14" "B\r\n", 10), {{"AB"}}},
        {"ESC commands and their parameters print nothing",
         "\x1b@\x1b" "E" "BOLD\x1b" "F \x1b-\x01UL\x1b-0 \x1bW\x01WIDE\x1b" "C\x42 X\r\n", {{"BOLD UL WIDE X"}}},
        {"ESC C 0 n takes one byte more", std::string("\x1b" "C\x00\x0b" "A\r\n", 6), {{"A"}}},
        {"bit-image data is skipped", std::string("\x1bK\x03\x00" "ABC" "D\r\n", 8), {{"D"}}},
        {"high bytes are characters", "\xC9\xCD\xBB\r\n\xC8\xCD\xBC\r\n", {{"\xC9\xCD\xBB", "\xC8\xCD\xBC"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.bytes), c.pages) << c.what;
}

TEST(PdfPages, A67thLineStartsTheNextSheetAsOnPaper) {
    // 66 lines fill the sheet; the report's own form feed right after them
    // adds no empty page
    Pages full = split(lines(66) + "\f\r");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].size(), 66u);
    EXPECT_EQ(full[0].back(), "L66");

    // a 67th line goes on the next sheet, and the form feed ends that one
    Pages over = split(lines(67) + "\f" + lines(2, "N"));
    ASSERT_EQ(over.size(), 3u);
    EXPECT_EQ(over[0].size(), 66u);
    EXPECT_EQ(over[0][0], "L1");
    EXPECT_EQ(over[1], (std::vector<std::string>{"L67"}));
    EXPECT_EQ(over[2], (std::vector<std::string>{"N1", "N2"}));

    // 140 lines without a form feed: three sheets, nothing lost
    Pages run = split(lines(140));
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[1][0], "L67");
    // 140 lines less two full sheets of 66 leave 8.
    EXPECT_EQ(run[2].size(), 8u);
    EXPECT_EQ(run[2].back(), "L140");
}

TEST(PdfPages, EachCopyStartsOnASheetOfItsOwn) {
    // a report whose last page has no form feed: the copy still ends it
    Pages two = split("A\r\n\fB\r\n", true);
    EXPECT_EQ(two, (Pages{{"A"}, {"B"}, {"A"}, {"B"}}));
    // one that ends with a form feed and a carriage return adds no page
    EXPECT_EQ(split("A\r\n\f\r", true), (Pages{{"A"}, {"A"}}));
    // a copy break in the middle of an ESC sequence does not eat the next copy's bytes
    std::vector<std::vector<std::string>> pages;
    PageSplitter s([&](const PrintedPage& p) {
        pages.emplace_back(p.lines.begin(), p.lines.begin() + p.used);
        return true;
    });
    // The W still waits for its parameter byte when the copy ends. If that wait outlived
    // end_copy(), the B would be taken as the parameter and missing from the second page.
    EXPECT_TRUE(s.feed("A\r\n\x1bW"));
    EXPECT_TRUE(s.end_copy());
    EXPECT_TRUE(s.feed("B\r\n"));
    EXPECT_TRUE(s.end_copy());
    EXPECT_EQ(pages, (Pages{{"A"}, {"B"}}));
}

TEST(PdfPages, LongLinesAreKeptAndTheWidthCounted) {
    const std::string wide(120, 'W');
    size_t width = 0;
    std::string kept;
    PageSplitter s([&](const PrintedPage& p) {
        width = p.width();
        // Row 0 is the short line and row 1 the wide one; width() follows the longest row, 120 and
        // not 5.
        kept = p.lines[1];
        return true;
    });
    EXPECT_TRUE(s.feed("short\r\n" + wide + "\r\n"));
    EXPECT_TRUE(s.end_copy());
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(kept, wide);
    // past the longest line a page keeps, the rest of a line is cut
    PageSplitter cut([&](const PrintedPage& p) {
        width = p.width();
        return true;
    });
    EXPECT_TRUE(cut.feed(std::string(2000, 'X') + "\r\n"));
    EXPECT_TRUE(cut.end_copy());
    EXPECT_EQ(width, static_cast<size_t>(kMaxPrintedColumns));
}

TEST(PdfPages, AFailedPageStopsTheJob) {
    int calls = 0;
    PageSplitter s([&](const PrintedPage&) { return ++calls < 2; });
    EXPECT_TRUE(s.feed("A\r\n\f"));
    // Page A was the first call and was accepted; page B is the second and is refused, so feed()
    // returns false and C does not reach the callback. After that feed() and end_copy() keep
    // failing without another call, which leaves calls at 2 and pages() at 1.
    EXPECT_FALSE(s.feed("B\r\n\fC\r\n\f"));
    EXPECT_FALSE(s.feed("D\r\n\f"));
    EXPECT_FALSE(s.end_copy());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.pages(), 1);
}

// ---------------------------------------------------------------- names

TEST(PdfNames, TheFirstWordsOfALineNameTheFile) {
    struct Case { std::string line, title; };
    // Runs of other bytes become one '-' between words, and single letters one blank apart join
    // into a word. A title has at most 40 characters and stops at a whole word where it can:
    // INVENTORY-BELOW-MINIMUM-QUANTITY-SORTED is 39, and -BY would make it 42. One word of 60 is
    // cut at 40.
    const std::vector<Case> cases = {
        {"                                   CLIENT LIST", "CLIENT-LIST"},
        {" * * * * * PACKING LIST * * * * *", "PACKING-LIST"},
        {"           B I L L I N G   S T A T E M E N T", "BILLING-STATEMENT"},
        {"P.O. NUMBER: 2   DATE:01/15/26", "P-O-NUMBER-2-DATE-01-15-26"},
        {"Sales/Returns ../../etc/passwd", "Sales-Returns-etc-passwd"},
        {"Caf\x82 \x84" "cht & Co \xC9\xCD\xBB", "Caf-cht-Co"},   // no byte that is not ASCII
        {std::string("A\x01" "B\tC\x1b" "D", 7), "A-B-C-D"},
        {"INVENTORY BELOW MINIMUM QUANTITY - SORTED BY GROUP NAME", "INVENTORY-BELOW-MINIMUM-QUANTITY-SORTED"},
        {std::string(60, 'X'), std::string(40, 'X')},
        {"  ------  ====  ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string t = file_title(c.line);
        EXPECT_EQ(t, c.title) << c.line;
        EXPECT_LE(t.size(), 40u);
        // With no '/' or '.' in the set, a title cannot point to another directory; the * lets the
        // empty title through.
        EXPECT_TRUE(std::regex_match(t, std::regex("[A-Za-z0-9-]*"))) << t;
    }
}

TEST(PdfNames, NamesCarryTheTimeAndANumberFromTheSecondTry) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 1;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    // -1 lets mktime work out daylight saving for this date, so the local hour stays 9.
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    EXPECT_EQ(pdf_file_name("CLIENT-LIST", when, 1), "CLIENT-LIST_20261201-090507.pdf");
    EXPECT_EQ(pdf_file_name("CLIENT-LIST", when, 2), "CLIENT-LIST_20261201-090507-2.pdf");
    // An empty title, which file_title() gives for a line without letters or digits, becomes
    // REPORT.
    EXPECT_EQ(pdf_file_name("", when, 1), "REPORT_20261201-090507.pdf");
}

}  // namespace
}  // namespace orb::testing
