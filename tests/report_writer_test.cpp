// The banded report writer (pages, bands, devices, bytes, errors) and the
// steps every report procedure builds its file with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "support/screens.hpp"
#include "output/reports/client_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/printing/report.hpp"
#include "runtime/base/text.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using namespace orb::testing;

ino_t inode_of(const std::filesystem::path& p) {
    struct stat sb {};
    EXPECT_EQ(::stat(p.c_str(), &sb), 0) << p;
    return sb.st_ino;
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// ---------------------------------------------------------------- pages

struct Pages : ::testing::Test {
    TempDir dir;
    std::filesystem::path file = dir / "OUT.TMP";
    int n = 0;   // the number the detail bands print
    // Header 2 lines with the page number, footer 1 line and a form feed,
    // detail bands of 2 lines.
    Band header = band({line().at(3, "HEAD").at(10, "P").page(12), blank()});
    Band footer = band({line().at(3, "FOOT")}, kFormFeed);
    Band two = band({line().at(1, Picture::number(3), &n), line().at(2, "x")});

    std::string run(int body, int bands) {
        Report r({.header = &header, .footer = &footer, .body = body});
        EXPECT_TRUE(r.open(file.string()));
        for (n = 1; n <= bands; ++n) EXPECT_TRUE(r.print(two));
        EXPECT_TRUE(r.close()) << r.error();
        return read_file(file);
    }
};

TEST_F(Pages, ABandThatExactlyFillsTheBodyStaysOnItsPageAndTheNextBreaksToANewOne) {
    // Body 4: two bands fill page 1 exactly; the third starts page 2, whose
    // body is filled with empty lines before the last footer.
    const std::string head1 = "  HEAD   P 1\r\n\r\n", head2 = "  HEAD   P 2\r\n\r\n", foot = "  FOOT\r\n\f";
    EXPECT_EQ(run(4, 3), head1 + "  1\r\n x\r\n" + "  2\r\n x\r\n" + foot +   //
                             head2 + "  3\r\n x\r\n" + "\r\n\r\n" + foot);
}

TEST_F(Pages, ABandThatDoesNotFitWhatIsLeftGoesWholeToTheNextPage) {
    // Body 5: after two bands one line is left, too little for the third.
    const std::string s = run(5, 3);
    EXPECT_EQ(s, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n  2\r\n x\r\n\r\n  FOOT\r\n\f"
                 "  HEAD   P 2\r\n\r\n  3\r\n x\r\n\r\n\r\n\r\n  FOOT\r\n\f");
}

TEST_F(Pages, ABodyOfNoLinesIsOneStreamWithOneHeaderAndOneFooter) {
    std::string expected = "  HEAD   P 1\r\n\r\n";
    for (int i = 1; i <= 40; ++i) expected += (i < 10 ? "  " : " ") + std::to_string(i) + "\r\n x\r\n";
    EXPECT_EQ(run(0, 40), expected + "  FOOT\r\n\f");
}

TEST_F(Pages, ABandTallerThanTheBodyRunsPastItOnAPageOfItsOwn) {
    Band tall = band({line().at(1, "a"), line().at(1, "b"), line().at(1, "c")});
    Report r({.header = &header, .footer = &footer, .body = 2});
    ASSERT_TRUE(r.open(file.string()));
    n = 7;
    ASSERT_TRUE(r.print(two));
    ASSERT_TRUE(r.print(tall));
    ASSERT_TRUE(r.print(two));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(file), "  HEAD   P 1\r\n\r\n  7\r\n x\r\n  FOOT\r\n\f"
                               "  HEAD   P 2\r\n\r\na\r\nb\r\nc\r\n  FOOT\r\n\f"
                               "  HEAD   P 3\r\n\r\n  7\r\n x\r\n  FOOT\r\n\f");
}

TEST_F(Pages, CountersFollowThePagesAndLinesAndReachBoundVariables) {
    int16_t page = -1, lines = -1;
    Report r({.header = &header, .footer = &footer, .body = 4});
    r.bind_counters(&page, &lines);
    ASSERT_TRUE(r.open(file.string()));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(r.page(), 0);
    n = 1;
    ASSERT_TRUE(r.print(two));
    EXPECT_EQ(r.page(), 1);
    EXPECT_EQ(r.line(), 4);   // header 2 + band 2
    EXPECT_EQ(r.body_used(), 2);
    ASSERT_TRUE(r.print(two));
    ASSERT_TRUE(r.print(two));
    EXPECT_EQ(r.page(), 2);
    EXPECT_EQ(r.line(), 4);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(lines, 4);
    ASSERT_TRUE(r.close());
}

TEST_F(Pages, TheHeaderComesBeforeTheFirstBandAndNothingIsPrintedForAnUnusedReport) {
    {
        Report r({.header = &header, .footer = &footer, .body = 4});
        ASSERT_TRUE(r.open(file.string()));
        ASSERT_TRUE(r.close());
    }
    EXPECT_EQ(read_file(file), "");
    // A band of no lines (a lone carriage return) still starts the page.
    Report r({.header = &header, .footer = &footer, .body = 2});
    ASSERT_TRUE(r.open(file.string()));
    ASSERT_TRUE(r.print(band({}, kCarriageReturn)));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(file), "  HEAD   P 1\r\n\r\n\r\r\n\r\n  FOOT\r\n\f");
}

// Statements printed one after another: the line counter started again
// after each, the page ended there and then. Steps: 'b' a two-line band,
// 'r' restart_lines(), 'p' break_page(); the report is closed after them.
struct RestartCase {
    const char* steps;
    int pages;
    const char* bytes;
};
const RestartCase kRestarts[] = {
    // the lines before the restart do not count: three bands on a body of 4
    {"brbb", 1, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n  2\r\n x\r\n  3\r\n x\r\n  FOOT\r\n\f"},
    // ... and the next break comes after a whole body more
    {"brbbb", 2, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n  2\r\n x\r\n  3\r\n x\r\n  FOOT\r\n\f"
                 "  HEAD   P 2\r\n\r\n  4\r\n x\r\n\r\n\r\n  FOOT\r\n\f"},
    // a break just after a restart is not filled and counts the page
    {"brpb", 2, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n  FOOT\r\n\f"
                "  HEAD   P 2\r\n\r\n  2\r\n x\r\n\r\n\r\n  FOOT\r\n\f"},
    // nor is the last page when the report closes just after a restart
    {"bbr", 1, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n  2\r\n x\r\n  FOOT\r\n\f"},
    // lines printed after a restart are filled up to the body as always
    {"brb", 1, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n  2\r\n x\r\n\r\n\r\n  FOOT\r\n\f"},
    // a break without a restart fills the page first
    {"bpb", 2, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n\r\n\r\n  FOOT\r\n\f"
               "  HEAD   P 2\r\n\r\n  2\r\n x\r\n\r\n\r\n  FOOT\r\n\f"},
    // a break before anything was printed starts the first page
    {"pb", 1, "  HEAD   P 1\r\n\r\n  1\r\n x\r\n\r\n\r\n  FOOT\r\n\f"},
};

TEST_F(Pages, TheLineCounterStartedAgainDelaysTheNextBreakAndLeavesThePageUnfilled) {
    for (const RestartCase& c : kRestarts) {
        SCOPED_TRACE(c.steps);
        int16_t page = -1, lines = -1;
        Report r({.header = &header, .footer = &footer, .body = 4});
        r.bind_counters(&page, &lines);
        ASSERT_TRUE(r.open(file.string()));
        n = 0;
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'b') {
                ++n;
                ASSERT_TRUE(r.print(two));
            } else if (*s == 'r') {
                r.restart_lines();
                EXPECT_EQ(r.body_used(), 0);
                EXPECT_EQ(lines, 0);
            } else {
                ASSERT_TRUE(r.break_page());
            }
        }
        ASSERT_TRUE(r.close()) << r.error();
        EXPECT_EQ(page, c.pages);
        EXPECT_EQ(read_file(file), c.bytes);
    }
}

// ---------------------------------------------------------------- bands

TEST(ReportBands, FieldsStandAtTheirColumnsInTheirWidthsAndTrailingBlanksAreDropped) {
    Str<10> name = "ABCDEFGHIJ";
    double price = -1234.5;
    int32_t day = date_from_ymd(2026, 3, 7);
    int32_t qty = 12;
    int64_t phone = 2175550134;
    const BandLine l = line()
                           .at(1, Picture::text(4), &name)                         // cut to 4
                           .at(6, Picture::number(11, 2).with_commas().with_sign(), &price)
                           .at(18, Picture::date(), &day)
                           .at(27, Picture::number(5), &qty)
                           .at(33, Picture::phone(), &phone)
                           .at(48, 8, [] { return std::string("worked"); })   // padded to 8: blanks dropped
                           .at(60, Picture::text(10), &name);
    EXPECT_EQ(l.render(1), "ABCD   -1,234.50 03/07/26    12 (217) 555-0134 worked      ABCDEFGHIJ");
}

TEST(ReportBands, ALaterItemWritesOverAnEarlierOneAndValuesAreReadWhenPrinted) {
    Str<10> v = "first";
    const BandLine l = line().at(1, "0123456789").at(4, Picture::text(3), &v).page(9, 2);
    EXPECT_EQ(l.render(7), "012fir67 7");
    v = "X";
    EXPECT_EQ(l.render(12), "012X  6712");
}

TEST(ReportBands, ATextIsCutOrPaddedToItsWidthInCharactersNotBytes) {
    struct Case {
        const char* value;
        int width;
        const char* line;   // the value from column 1, "|" after its width
    } cases[] = {
        {"ABCDé", 4, "ABCD|"},    // what is cut off may be any character
        {"ABCé", 4, "ABCé|"},     // a letter of two bytes takes one column
        {"éABCD", 4, "éABC|"},
        {"AB", 4, "AB  |"},
        {"", 3, "   |"},
    };
    for (const Case& c : cases) {
        Str<10> v = c.value;
        const BandLine l = line().at(1, Picture::text(c.width), &v).at(c.width + 1, "|");
        EXPECT_EQ(l.render(1), c.line) << c.value;
    }
    Str<10> v = "abc";
    EXPECT_EQ(line().at(1, Picture::text(4).upper_case(), &v).at(5, "|").render(1), "ABC |");
}

TEST(ReportBands, LinesPrintOnlyWhileTheirConditionHolds) {
    bool on = false;
    const Band b = band({line().at(1, "a"), line().at(1, "b").when([&] { return on; }), blank()});
    EXPECT_EQ(b.height(), 2);
    on = true;
    EXPECT_EQ(b.height(), 3);
}

TEST(ReportBands, MemoLinesAreSeventyCharacterSlicesUpToTheLastOneWithText) {
    std::string memo(70 * 4, ' ');
    memo.replace(70 * 4 - 5, 5, "last.");
    memo.replace(0, 5, "Café ");   // characters, not bytes, make the slices
    EXPECT_EQ(memo_line(memo, 1, 70), "Café " + std::string(65, ' '));
    EXPECT_EQ(clip(memo_line(memo, 4, 70)), std::string(65, ' ') + "last.");
    EXPECT_EQ(memo_line(memo, 5, 70), "");
    EXPECT_EQ(memo_last_line(memo, 7, 70), 4);
    EXPECT_EQ(memo_last_line(memo, 3, 70), 1);
    EXPECT_EQ(memo_last_line("", 7, 70), 0);
}

// ---------------------------------------------------------------- bytes

TEST(ReportBytes, TextIsWrittenInTheIbmPcCharacterSet) {
    struct Case {
        const char* utf8;
        std::string bytes;
    } cases[] = {
        {"╒═╤╕", "\xD5\xCD\xD1\xB8"},
        {"│ ─ │", "\xB3 \xC4 \xB3"},
        {"╘═╧╛", "\xD4\xCD\xCF\xBE"},
        {"┌──┐└──┘", "\xDA\xC4\xC4\xBF\xC0\xC4\xC4\xD9"},
        {"ORDERED √", "ORDERED \xFB"},     // the check mark, code 251
        {"Rosé Señor", "Ros\x82 Se\xA4or"},
        {"Ros\xE9", "Ros\x82"},              // a Latin-1 byte is the letter it stands for
        {"10 €", "10 ?"},                    // not in the set
        {"a\tb\x01", "a?b?"},                // control characters cannot break a line
        // ... wherever they stand in a long line, among plain runs
        {"0123456789\x01" "abcdefgh\x7F" "ijklmnop√", "0123456789?abcdefgh\x7F" "ijklmnop\xFB"},
        {"ABCDEFGHIJKLMNOP\rQ", "ABCDEFGHIJKLMNOP?Q"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_cp437(c.utf8), c.bytes) << c.utf8;

    TempDir dir;
    Report r;
    ASSERT_TRUE(r.open((dir / "BOX.TMP").string()));
    Str<20> value = "√ é";
    ASSERT_TRUE(r.print(band({line().at(1, "╔══╗").at(6, Picture::text(5), &value)})));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(dir / "BOX.TMP"), "\xC9\xCD\xCD\xBB \xFB \x82\r\n");
}

TEST(ReportBytes, EachLineIsLaidOutAfreshWhateverTheLineBeforeHeld) {
    // A short line after a long one, a character outside ASCII met after a
    // line's first texts were placed, then plain lines again.
    TempDir dir;
    Report r;
    ASSERT_TRUE(r.open((dir / "SEQ.TMP").string()));
    Str<10> v = "é√x";
    const Band b = band({
        line().at(1, "LONG LINE OF TEXT"),
        line().at(3, "ab"),
        line().at(1, "0123456789").at(4, Picture::text(3), &v),
        blank(),
        line().at(2, 4, [] { return std::string("zz"); }),
    });
    ASSERT_TRUE(r.print(b));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(dir / "SEQ.TMP"), "LONG LINE OF TEXT\r\n  ab\r\n012\x82\xFBx6789\r\n\r\n zz\r\n");
}

// ---------------------------------------------------------------- devices

TEST(ReportDevices, PlusAppendsAndAnyOtherNameEmptiesTheSameFile) {
    TempDir dir;
    const std::filesystem::path p = dir / "RP31234.TMP";
    write_file(p, "old contents\r\n");
    const ino_t ino = inode_of(p);
    const Band one = band({line().at(1, "one")});

    Report r;
    ASSERT_TRUE(r.open("+RP31234.TMP", dir.path()));
    ASSERT_TRUE(r.print(one));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(p), "old contents\r\none\r\n");

    ASSERT_TRUE(r.open("RP31234.TMP", dir.path()));
    ASSERT_TRUE(r.print(one));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(p), "one\r\n");
    EXPECT_EQ(inode_of(p), ino) << "emptied in place, never removed and created again";

    // A name that another descriptor holds open sees the emptying too.
    std::ifstream held(p, std::ios::binary);
    ASSERT_TRUE(r.open("RP31234.TMP", dir.path()));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(std::filesystem::file_size(p), 0u);
    EXPECT_EQ(inode_of(p), ino);

    // "+" on a file that is not there yet makes it.
    ASSERT_TRUE(r.open("+NEW.TMP", dir.path()));
    ASSERT_TRUE(r.print(one));
    ASSERT_TRUE(r.close());
    EXPECT_EQ(read_file(dir / "NEW.TMP"), "one\r\n");
}

TEST(ReportDevices, WriteErrorsAreReportedAndStopTheReport) {
    const Band one = band({line().at(1, "one")});
    // /dev/full takes the open and refuses every write.
    {
        Report r;
        ASSERT_TRUE(r.open("/dev/full"));
        r.print(one);   // kept until the file is written
        EXPECT_FALSE(r.close());
        EXPECT_EQ(r.error(), "No space left on device");
    }
    // A long report fails while it prints, and prints nothing after that.
    {
        Report r;
        ASSERT_TRUE(r.open("/dev/full"));
        const Band big = band({line().at(1, std::string(200, 'x'))});
        bool failed = false;
        for (int i = 0; i < 2000 && !failed; ++i) failed = !r.print(big);
        EXPECT_TRUE(failed);
        EXPECT_FALSE(r.print(one));
        EXPECT_FALSE(r.close());
        EXPECT_EQ(r.error(), "No space left on device");
    }
    // A file that cannot be made.
    TempDir dir;
    Report r;
    EXPECT_FALSE(r.open("NODIR/OUT.TMP", dir.path()));
    EXPECT_EQ(r.error(), "No such file or directory");
    EXPECT_FALSE(r.print(one));
}

// ---------------------------------------------------------------- the build steps

struct Building : ScreenTest {
    std::filesystem::path file() const { return dir / "RP31234.TMP"; }
    int routed = 0;
    std::string routed_name, routed_bytes;
    std::function<void()> at_routing;
    RouteOverride route{[this](Station& s, const std::string& name) {
        ++routed;
        routed_name = name;
        routed_bytes = read_file(s.dir / name);
        if (at_routing) at_routing();
    }};

    Building() {
        st->GLO.REPORTFILE = "RP31234.TMP";
        write_file(file(), "");
    }
    void clients(int n) {
        for (int i = 1; i <= n; ++i) add_client(i, "CLIENT " + std::to_string(i));
    }
};

TEST_F(Building, TheProgressWindowShowsWhileTheReportIsBuiltAndIsGoneWhenItIsRouted) {
    clients(1);
    const int depth = st->con.window_depth();
    at_routing = [&] {
        // The terminal still shows what was last drawn there: the window.
        EXPECT_EQ(t.text(12, 32, 20), "Building report ....");
        EXPECT_EQ(t.text(14, 31, 21), "(Press ESC to Cancel)");
        EXPECT_EQ(t.text(10, 22, 1), "╔");
        EXPECT_EQ(t.text(15, 59, 1), "╝");
        // The console itself has closed it before routing.
        EXPECT_EQ(st->con.window_depth(), depth);
        EXPECT_EQ(st->con.text(12, 32, 19), std::string(19, ' '));
        EXPECT_EQ(st->GLO.REPORTFILE, "RP31234.TMP");
    };
    run(PRINT_CLIENT);
    EXPECT_EQ(routed, 1);
    EXPECT_EQ(routed_name, "RP31234.TMP");
}

TEST_F(Building, TheRealReportAppendsToTheResetBandUnderThePlusName) {
    // Whatever the file held before is gone: the reset band emptied it.
    write_file(file(), "a report of before\r\n");
    const ino_t ino = inode_of(file());
    run([&](Station& s) {
        const Band b = band({line().at(1, "DETAIL")});
        ReportBuild rb(s);
        ASSERT_TRUE(rb.start({.body = 0}));
        EXPECT_EQ(s.GLO.REPORTFILE, "+RP31234.TMP");
        EXPECT_EQ(read_file(file()), "\r");
        ASSERT_TRUE(rb.print(b));
        rb.finish();
    });
    EXPECT_EQ(routed_bytes, "\rDETAIL\r\n\r");
    EXPECT_EQ(routed_name, "RP31234.TMP");
    EXPECT_EQ(st->GLO.REPORTFILE, "RP31234.TMP");
    EXPECT_EQ(inode_of(file()), ino);
}

TEST_F(Building, ANameThatAlreadyBeginsWithPlusKeepsIt) {
    st->GLO.REPORTFILE = "+RP31234.TMP";
    write_file(file(), "kept\r\n");
    run([&](Station& s) {
        ReportBuild rb(s);
        ASSERT_TRUE(rb.start({}));
        rb.finish();
    });
    EXPECT_EQ(routed_name, "+RP31234.TMP");
    EXPECT_EQ(read_file(file()), "kept\r\n\r\r");
}

TEST_F(Building, EscOrCtrlEscWhileBuildingCancelsWithoutRouting) {
    clients(3);
    for (int key : {K_ESC, K_CTRL_ESC}) {
        st->GLO.PAGES = 9;
        t.key(key);   // waiting when the first client has been printed
        run(PRINT_CLIENT);
        EXPECT_EQ(routed, 0);
        EXPECT_EQ(st->GLO.PAGES, 0);
        EXPECT_EQ(st->GLO.REPORTFILE, "RP31234.TMP");
        EXPECT_EQ(st->con.window_depth(), 0);
        // The partial file stays: the first client and no other.
        const std::string partial = read_file(file());
        EXPECT_NE(partial.find("CLIENT 1"), std::string::npos);
        EXPECT_EQ(partial.find("CLIENT 2"), std::string::npos);
    }
}

TEST_F(Building, OtherKeysWhileBuildingAreReadAndIgnored) {
    clients(2);
    t.keys({'x', K_ENTER, K_F(1)});
    run(PRINT_CLIENT);
    EXPECT_EQ(routed, 1);
    EXPECT_NE(routed_bytes.find("CLIENT 2"), std::string::npos);
}

TEST_F(Building, PagesIsTheLastPageCounterOfTheReport) {
    int32_t pages_at_routing = -1;
    at_routing = [&] { pages_at_routing = st->GLO.PAGES; };
    st->GLO.PAGES = 9;
    run(PRINT_CLIENT);
    EXPECT_EQ(pages_at_routing, 1) << "an empty list: its header, the closing band and its footer";
    clients(6);   // five blocks of 10 lines fill a page of the client list
    run(PRINT_CLIENT);
    EXPECT_EQ(pages_at_routing, 2);
    EXPECT_EQ(st->GLO.PAGES, 2);
    EXPECT_EQ(st->GLO.PAGE, 2);
}

TEST_F(Building, AFileThatCannotBeWrittenStopsTheBuildWithAMessageAndNoRouting) {
    st->GLO.REPORTFILE = "/dev/full";
    t.then([&] { EXPECT_TRUE(t.shows("Error: No space left on device Writing /dev/full")) << t.screen_text(); })
        .key(K_ENTER);
    run(PRINT_CLIENT);
    EXPECT_EQ(routed, 0);
    EXPECT_EQ(st->GLO.REPORTFILE, "/dev/full");
    EXPECT_EQ(st->con.window_depth(), 0);
}

TEST_F(Building, EscOnTheWriteFailureGoesBackNotOutOfTheProgram) {
    st->GLO.REPORTFILE = "/dev/full";
    t.then([&] { EXPECT_TRUE(t.shows("Error: No space left on device Writing /dev/full")) << t.screen_text(); })
        .key(K_ESC);
    EXPECT_NO_THROW(run(PRINT_CLIENT));
    EXPECT_EQ(routed, 0);
    EXPECT_EQ(st->con.window_depth(), 0);
}

// Reading from a position: the records whose first key components have
// the position's values, page after page, with only the fields asked for.
TEST_F(Building, EachFromReadsTheRecordsWithThePositionsValues) {
    int no = 0;
    auto add = [&](const std::string& name, int count) {
        for (int i = 0; i < count; ++i)
            put_record(st->CLIENTS, [&](ClientsRec& c) {
                c.CLIENT_NO = ++no;
                c.CLIENT = name;
                c.ADD1 = "stored";
            });
    };
    add("ALPHA", 3);
    add("KEPT", 1100);   // more than two pages
    add("ZULU", 3);
    const std::vector<int> fields = {CLIENTS_FIELDS::CLIENT_NO};
    for (const int within : {1, 0}) {
        SCOPED_TRACE(within);
        std::vector<int32_t> read;
        bool add1_read = false;
        run([&](Station& s) {
            ReportBuild rb(s);
            ASSERT_TRUE(rb.start({}));
            s.CLIENTS.clear();
            s.CLI.CLIENT = "kept";   // the key compares without regard to case
            EXPECT_TRUE(rb.each_from(s.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, within, [&] {
                read.push_back(s.CLI.CLIENT_NO);
                add1_read = add1_read || !s.CLI.ADD1.blank();
                return true;
            }, &fields));
            rb.finish();
        });
        std::vector<int32_t> want;
        for (int i = 4; i <= (within ? 1103 : 1106); ++i) want.push_back(i);
        EXPECT_EQ(read, want);
        EXPECT_FALSE(add1_read) << "a field not asked for is left blank";
    }
    EXPECT_EQ(routed, 2);
}

TEST_F(Building, EachPageReadsEveryRecordFromTheFirstWhateverTheBufferHolds) {
    int no = 0;
    auto add = [&](const std::string& name, int count) {
        for (int i = 0; i < count; ++i)
            put_record(st->CLIENTS, [&](ClientsRec& c) {
                c.CLIENT_NO = ++no;
                c.CLIENT = name;
                c.ADD1 = "stored";
            });
    };
    add("ZULU", 3);
    add("KEPT", 1100);   // more than two pages
    add("ALPHA", 3);
    const std::vector<int> number = {CLIENTS_FIELDS::CLIENT_NO};
    struct Case {
        const std::vector<int>* fields;
        bool add1_read;   // a field the page was not asked for is left blank
    } cases[] = {{nullptr, true}, {&number, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields ? "fields" : "whole records");
        std::vector<int32_t> read;
        int add1_read = 0;
        run([&](Station& s) {
            ReportBuild rb(s);
            ASSERT_TRUE(rb.start({}));
            s.CLIENTS.clear();
            s.CLI.CLIENT = "KEPT";   // not where the reading starts
            EXPECT_TRUE(rb.each_page(s.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, [&] {
                read.push_back(s.CLI.CLIENT_NO);
                add1_read += s.CLI.ADD1 == "stored" ? 1 : 0;
                return true;
            }, c.fields));
            rb.finish();
        });
        std::vector<int32_t> want = {1104, 1105, 1106};   // ALPHA, KEPT, ZULU
        for (int i = 4; i <= 1103; ++i) want.push_back(i);
        for (int i = 1; i <= 3; ++i) want.push_back(i);
        EXPECT_EQ(read, want);
        EXPECT_EQ(add1_read, c.add1_read ? 1106 : 0);
    }
    EXPECT_EQ(routed, 2);
}

// A long reading never keeps another station from saving, and sees one state
// of both files for a thousand records at a time: another station's change
// shows from the next pass on.
TEST_F(Building, EachFromSharesItsPassesWithTheFilesReadAlongside) {
    constexpr int kClients = 1500;
    for (int i = 1; i <= kClients; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "CLIENT %04d", i);
        add_client(i, name);
    }
    const int64_t order = put_record(st->ORDERS, [](OrdersRec& o) {
        o.ORDER_NUM = 1;
        o.BALANCE = 10.00;
    });
    TestStation other(dir.path());
    ASSERT_TRUE(other->ORDERS.open(Access::Shared)) << other->error();
    ASSERT_TRUE(other->CLIENTS.open(Access::Shared)) << other->error();
    std::vector<double> balances;   // the order's balance as read at each client
    std::string add1_of_2, add1_of_1200;
    run([&](Station& s) {
        ReportBuild rb(s);
        ASSERT_TRUE(rb.start({}));
        s.CLIENTS.clear();
        EXPECT_TRUE(rb.each_from(
            s.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, 0,
            [&] {
                if (!s.ORDERS.get_recno(order)) return false;
                balances.push_back(s.ORD.BALANCE);
                if (s.CLI.CLIENT_NO == 1) {
                    // the other station's saves go through at once
                    EXPECT_TRUE(other->ORDERS.get_recno(order));
                    other->ORD.BALANCE = 20.00;
                    EXPECT_TRUE(other->ORDERS.put()) << other->error();
                    for (int no : {2, 1200}) {
                        other->CLI.CLIENT_NO = no;
                        EXPECT_TRUE(other->CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY));
                        other->CLI.ADD1 = "changed";
                        EXPECT_TRUE(other->CLIENTS.put()) << other->error();
                    }
                }
                if (s.CLI.CLIENT_NO == 2) add1_of_2 = s.CLI.ADD1.str();
                if (s.CLI.CLIENT_NO == 1200) add1_of_1200 = s.CLI.ADD1.str();
                return true;
            },
            nullptr, {&s.ORDERS}));
        rb.finish();
    });
    ASSERT_EQ(balances.size(), static_cast<size_t>(kClients));
    EXPECT_EQ(balances[1], 10.00) << "the pass reads the order file as it was when the pass began";
    EXPECT_EQ(balances[999], 10.00);
    EXPECT_EQ(balances[1000], 20.00) << "the next pass sees the change";
    EXPECT_EQ(add1_of_2, "");
    EXPECT_EQ(add1_of_1200, "changed");
}

// No override: the finished report goes to the destination window, whose
// Esc leaves the file empty.
struct RoutedForReal : ScreenTest {};

TEST_F(RoutedForReal, TheFinishedReportGoesToTheDestinationWindow) {
    st->GLO.REPORTFILE = "RP31234.TMP";
    add_client(1, "CLIENT 1");
    t.then([&] {
         EXPECT_TRUE(t.shows("Send report to:")) << t.screen_text();
         EXPECT_NE(read_file(dir / "RP31234.TMP").find("CLIENT 1"), std::string::npos);
     })
        .key(K_ESC);
    run(PRINT_CLIENT);
    EXPECT_EQ(read_file(dir / "RP31234.TMP"), "");
}

}  // namespace
}  // namespace orb
