// Routing a finished report: FILEVALID's name rules, the destination, copies,
// printer-status and file-name windows on a headless station, printing to a
// file port, to a PDF port, and through a private spooler.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/cups.hpp"
#include "support/pdf.hpp"
#include "data/station/station.hpp"
#include "output/routing/route_file.hpp"
#include "runtime/console/keys.hpp"
#include "output/routing/report_file.hpp"
#include "support/station.hpp"

namespace orb::testing {
namespace {

namespace fs = std::filesystem;

// Twenty bytes: 3 of line ends, 13 for ((Cancelled)), 2 more of line end, then \x12 and a form
// feed. The two cancel tests compare against it byte for byte, so a change to the block in the
// program must be made here too.
const std::string kCancelBlock = std::string("\r\n\n((Cancelled))\r\n") + '\x12' + '\f';

// Drops blanks at both ends only, so text read from a fixed-width field can be compared with its
// bare value. A field of blanks alone comes back as "", which the message-row checks use to mean
// that nothing is shown.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// Printer bytes of every value, with line and page controls, over several
// 255-byte blocks.
std::string sample_report(size_t size = 1000) {
    std::string r;
    for (size_t i = 0; r.size() < size; ++i) {
        r += "LINE " + std::to_string(i) + " ";
        r.push_back(static_cast<char>(i % 256));
        r += (i % 9 == 8) ? "\r\n\f" : "\r\n";
    }
    // The loop stops at or past the size, so the last line is cut, perhaps in its middle. Tests
    // can then count on exact lengths: 1000 bytes are three full 255-byte blocks and one of 235.
    r.resize(size);
    return r;
}

// The inode tells a file emptied in place from one deleted and made again under the same name. A
// path that cannot be read gives 0.
ino_t inode_of(const fs::path& p) {
    struct stat sb {};
    return ::stat(p.c_str(), &sb) == 0 ? sb.st_ino : 0;
}

// Where the windows stand: centered on the 80 x 25 screen. Each maps a
// position inside the window (row 1, column 1 = its corner) to the screen.
struct At { int row, col; };
// The offsets are half of the space left over, rounded down: 7 rows of 25 leave 18, so 9 above; 47
// columns of 80 leave 33, so 16 to the left. dest(1, 1) is thus row 10, column 17 of the screen.
// If a window changes size, its offsets here change with it.
At dest(int r, int c) { return {9 + r, 16 + c}; }      // 7 x 47
At copies(int r, int c) { return {8 + r, 15 + c}; }    // 9 x 49
At not_ready(int r, int c) { return {8 + r, 21 + c}; } // 9 x 37
At file_name(int r, int c) { return {9 + r, 15 + c}; } // 6 x 49

// A station with its claimed report file holding a finished report.
struct RouteDesk {
    // The station is pointed at the claimed file before anything runs, so ROUTE_FILE and the
    // checks on report() look at the same file. The claim needs dir, which is why dir is declared
    // above it.
    RouteDesk() : claim(ReportFileClaim::claim(dir.path())) { ts->GLO.REPORTFILE = claim.name(); }
    Station& st() { return *ts; }
    HeadlessTerminal& t() { return *ts.term; }
    const fs::path& report() const { return claim.path(); }
    std::string name() { return ts->GLO.REPORTFILE.str(); }
    // Truncating and rewriting keeps the inode, so a test may take inode_of before or after this
    // call. The bytes go out in binary mode, with control characters untouched.
    void write_report(const std::string& bytes) {
        std::ofstream out(report(), std::ios::binary | std::ios::trunc);   // the claimed file itself
        out << bytes;
    }
    // The length counts screen cells and not bytes: a box corner is one cell, though it takes
    // three bytes in UTF-8.
    std::string at(At a, int len) { return t().text(a.row, a.col, len); }
    // Runs the procedure on the script (see run_script).
    void run(const std::function<void(Station&)>& proc) {
        // Keys and checks are queued on the terminal first and played only while proc runs. The
        // queued lambdas hold references to the test's locals, so those must live until this call
        // returns.
        testing::run_script(t(), [&] { proc(st()); });
    }
    void route() { run([this](Station& s) { ROUTE_FILE(s, name()); }); }

    // Members are built in this order and destroyed in reverse: the claim goes first, then the
    // station, and the directory they both live in goes last.
    TempDir dir;
    TestStation ts{dir.path()};
    ReportFileClaim claim;
};

// ---------------------------------------------------------------- FILEVALID

TEST(FileValid, NamesFollowTheEightDotThreeRules) {
    TempDir dir;
    TestStation ts(dir.path());
    const std::string d = dir.path().string();
    struct Case { std::string name; int error; std::string full; };
    // The expected codes are 0 for a good name, 45 for one that breaks a rule and 3 for a blank
    // one. The lengths sit on the limits: ABCDEFGH passes with eight characters and ABCDEFGHI
    // fails with nine. In the name padded with 80 blanks the star is character 86, past the 79
    // that count, and the blanks left at the end are dropped.
    std::vector<Case> cases = {
        {"REPORT.TXT", 0, d + "/REPORT.TXT"},
        {"A", 0, d + "/A"},
        {"ABCDEFGH.TXT", 0, d + "/ABCDEFGH.TXT"},
        {"sales.q4", 0, d + "/sales.q4"},
        {"NAME.", 0, d + "/NAME."},
        {"~$!#%&'(){}.@^_", 45, d + "/~$!#%&'(){}.@^_"},   // 15 characters: too long
        {"~$!#%&'(.@^_", 0, d + "/~$!#%&'(.@^_"},
        // relative and absolute forms: made absolute against the data directory
        {"./REPORT.TXT", 0, d + "/REPORT.TXT"},
        {"sub/../REPORT.TXT", 0, d + "/REPORT.TXT"},
        {"sub/REPORT.TXT", 0, d + "/sub/REPORT.TXT"},
        {"/tmp/REPORT.TXT", 0, "/tmp/REPORT.TXT"},
        {"/tmp//x/../REPORT.TXT", 0, "/tmp/REPORT.TXT"},
        {"A.TXT" + std::string(80, ' ') + "*", 0, d + "/A.TXT"},   // only the first 79 characters count
        // rules broken: the full form comes back all the same
        {"BAD*.TXT", 45, d + "/BAD*.TXT"},
        {"REPORT.TEXT", 45, d + "/REPORT.TEXT"},
        {".TXT", 45, d + "/.TXT"},
        {"ABCDEFGHI.TXT", 45, d + "/ABCDEFGHI.TXT"},
        {"A B.TXT", 45, d + "/A B.TXT"},
        {std::string("A\x01" "B.TXT"), 45, d + "/A\x01" "B.TXT"},
        {"CAF\xC3\x89.TXT", 45, d + "/CAF\xC3\x89.TXT"},
        {"REPORT.T\xC3\x89", 45, d + "/REPORT.T\xC3\x89"},
        {"A.B.TXT", 45, d + "/A.B.TXT"},
        {"sub/", 45, d + "/sub/"},
        {"..", 45, dir.path().parent_path().string() + "/"},
        // nothing to expand
        {"", 3, ""},
        {"    ", 3, ""},
    };
    // Each character is tried once in the name and once in the extension, since a check of one
    // part alone would let the other through. The slash, the dot and the blank are not in this
    // list because they have cases of their own in the table.
    for (char c : std::string("\"*+,:;<=>?[\\]|")) {
        cases.push_back({std::string("A") + c + "B.TXT", 45, d + "/A" + c + "B.TXT"});
        cases.push_back({std::string("AB.T") + c, 45, d + "/AB.T" + c});
    }
    for (const Case& c : cases) {
        // An old error is planted before each call. A good name must therefore bring the code back
        // to 0, and a bad one must replace 99 with its own code; without this a call that leaves
        // the code alone could pass.
        ts->session.fail(99, "left over");
        const std::string full = FILEVALID(*ts, c.name);
        EXPECT_EQ(ts->errorcode(), c.error) << '"' << c.name << '"';
        EXPECT_EQ(full, c.full) << '"' << c.name << '"';
    }
}

// ---------------------------------------------------------------- the destination window

TEST(RouteFile, DestinationWindowAndItsDescriptionLine) {
    RouteDesk d;
    d.write_report(sample_report());
    // Read anew at each call, so the same lambda follows the line as the highlight moves from
    // choice to choice.
    auto description = [&] { return trimmed(d.at(dest(4, 8), 39)); };
    d.t()
        .then([&] {
            EXPECT_EQ(d.at(dest(1, 1), 1), "╔");
            EXPECT_EQ(d.at(dest(7, 47), 1), "╝");
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            EXPECT_EQ(d.at(dest(3, 23), 6), "Screen");
            EXPECT_EQ(d.at(dest(3, 29), 1), ",");
            EXPECT_EQ(d.at(dest(3, 31), 7), "Printer");
            EXPECT_EQ(d.at(dest(3, 38), 1), ",");
            EXPECT_EQ(d.at(dest(3, 40), 4), "Disk");
            EXPECT_EQ(d.at(dest(5, 1), 3), "╟──");
            EXPECT_EQ(d.at(dest(5, 46), 2), "─╢");
            EXPECT_EQ(d.at(dest(6, 3), 2), "F1");
            EXPECT_EQ(d.at(dest(6, 6), 4), "Help");
            EXPECT_EQ(d.at(dest(6, 38), 3), "ESC");
            EXPECT_EQ(d.at(dest(6, 42), 4), "Quit");
            EXPECT_EQ(description(), "Send Report to Screen for Viewing");
            // The highlight is visible only as a background colour, so the cell itself is checked
            // and not its text.
            EXPECT_EQ(d.t().cell(dest(3, 23).row, dest(3, 23).col).bg, 7) << "the highlight starts on Screen";
        })
        .key(K_RIGHT)
        .then([&] { EXPECT_EQ(description(), "Print the Report on the Printer"); })
        .key(K_RIGHT)
        .then([&] { EXPECT_EQ(description(), "Print the report to a file"); })
        .key(K_ESC);
    // Nothing above has run yet: the queued keys and checks play during this call, and the last
    // Esc is what makes it return.
    d.route();
}

TEST(RouteFile, EscOnTheChoicesEmptiesTheReportFileAndKeepsItsName) {
    RouteDesk d;
    d.write_report(sample_report());
    // Taken before the run, because the comparison after it is what catches a report file that was
    // removed and created again.
    const ino_t ino = inode_of(d.report());
    d.t().key(K_ESC);
    d.route();
    ASSERT_TRUE(fs::exists(d.report()));
    EXPECT_EQ(fs::file_size(d.report()), 0u);
    EXPECT_EQ(inode_of(d.report()), ino) << "emptied in place: the station's claim on the name holds";
}

TEST(RouteFile, ScreenShowsTheReportAndComesBackToTheChoices) {
    RouteDesk d;
    d.write_report("FIRST LINE OF THE REPORT\r\nSECOND LINE\r\n\f");
    d.t()
        .key(K_ENTER)   // Screen
        .then([&] { EXPECT_TRUE(d.t().shows("FIRST LINE OF THE REPORT")) << d.t().screen_text(); })
        .key(K_ESC)     // leaves the viewer
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            // Viewing must leave the report whole, so that it can still be printed or copied
            // afterwards. It is emptied only when the second Esc leaves the choices.
            EXPECT_EQ(read_file(d.report()), "FIRST LINE OF THE REPORT\r\nSECOND LINE\r\n\f");
        })
        .key(K_ESC);
    d.route();
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

// ---------------------------------------------------------------- disk

TEST(RouteFile, DiskCopiesTheReportByteForByteAndKeepsIt) {
    RouteDesk d;
    // At 5000 bytes the report holds every byte value, among them NUL, \x1A and lone line ends, so
    // a copy made in text mode or cut at a NUL would differ.
    const std::string report = sample_report(5000);
    d.write_report(report);
    d.t()
        .key('D')   // the highlight to "Disk"
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.at(file_name(1, 1), 1), "╔");
            EXPECT_EQ(d.at(file_name(6, 49), 1), "╝");
            EXPECT_EQ(d.at(file_name(3, 4), 10), "File Name:");
            EXPECT_EQ(d.at(file_name(5, 3), 2), "F1");
            EXPECT_EQ(d.at(file_name(5, 6), 4), "Help");
            EXPECT_EQ(d.at(file_name(5, 14), 23), "Press ENTER to continue");
            EXPECT_EQ(d.at(file_name(5, 40), 3), "ESC");
            EXPECT_EQ(d.at(file_name(5, 44), 4), "Quit");
            // The name is typed from column 15 of the window's row 3, just past the label, which
            // takes columns 4 to 13.
            EXPECT_EQ(d.t().cursor().row, file_name(3, 15).row);
            EXPECT_EQ(d.t().cursor().col, file_name(3, 15).col);
        })
        .type("OUT.TXT")
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(trimmed(d.at(file_name(3, 15), 30)).substr(0, 1), "/") << "the full form is shown"; })
        .key(K_ENTER)   // the pause
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:") << "back on the choices";
            EXPECT_EQ(read_file(d.dir / "OUT.TXT"), report);
            // The disk copy must not use up the report: back on the choices it can be sent
            // elsewhere.
            EXPECT_EQ(read_file(d.report()), report);
        })
        .key(K_ESC);
    d.route();
    // Checked again after the run, since leaving the choices empties the report file and must not
    // touch the copy.
    EXPECT_EQ(read_file(d.dir / "OUT.TXT"), report);
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

TEST(RouteFile, DiskRefusesTheReportFileInAnyForm) {
    RouteDesk d;
    const std::string report = sample_report();
    d.write_report(report);
    fs::create_directory(d.dir / "sub");
    // Four spellings of one file: the bare name, two relative paths and the absolute path.
    // Comparing the typed text alone would catch only the first, and a copy of the report onto
    // itself could destroy it. The sub directory is made so that the third spelling has a real
    // path to go through.
    const std::vector<std::string> names = {d.name(), "./" + d.name(), "sub/../" + d.name(), d.report().string()};
    d.t().key(K_RIGHT).key(K_RIGHT).key(K_ENTER);
    // The counter is shared by reference and goes up when each check runs, not when it is queued.
    // The name is captured by value, as the loop has long ended by then.
    int beeps = 0;
    for (const std::string& n : names) {
        d.t().type(n).key(K_ENTER).then([&, n] {
            EXPECT_EQ(d.t().beeps(), ++beeps) << n;
            EXPECT_EQ(d.at(file_name(3, 4), 10), "File Name:") << n;
            EXPECT_EQ(d.t().cursor().row, file_name(3, 15).row) << "the cursor stays on the name: " << n;
        });
    }
    d.t()
        .key(K_ESC)   // leaves the name window
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            // The refused copies must not have touched the report, not even by opening it for
            // writing.
            EXPECT_EQ(read_file(d.report()), report);
        })
        .key(K_ESC);
    d.route();
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

TEST(RouteFile, DiskNeverReplacesAFileOfTheSystem) {
    RouteDesk d;
    const std::string report = sample_report();
    d.write_report(report);
    std::ofstream(d.dir / "CLIENTS.DAT") << "the clients";
    std::ofstream(d.dir / "RP34321.TMP") << "another station's report";
    fs::create_directory(d.dir / "sub");
    // LINK.TXT is a harmless name by itself, so it can be refused only by looking at the file the
    // link leads to.
    fs::create_symlink(d.dir / "CLIENTS.DAT", d.dir / "sub" / "LINK.TXT");
    // The list mixes files that are there with names that have no file behind them, a lower-case
    // form, a path through sub and a link. Each must ring the bell once, so the running count
    // shows which one got through.
    const std::vector<std::string> names = {"CLIENTS.DAT", "clients.dat", "ORDERS.DAT", "ORBHOLDS.DB",
                                            "RP34321.TMP", "sub/../PAYMENTS.DAT", "sub/LINK.TXT"};
    d.t().key('D').key(K_ENTER);
    int beeps = 0;
    for (const std::string& n : names)
        d.t().type(n).key(K_ENTER).then([&, n] { EXPECT_EQ(d.t().beeps(), ++beeps) << n; });
    // The first Esc leaves the name window, the second the choices.
    d.t().key(K_ESC).key(K_ESC);
    d.route();
    EXPECT_EQ(read_file(d.dir / "CLIENTS.DAT"), "the clients");
    EXPECT_EQ(read_file(d.dir / "RP34321.TMP"), "another station's report");
    // The name is refused even with no file to overwrite, and the refusal must not leave an empty
    // one behind.
    EXPECT_FALSE(fs::exists(d.dir / "ORDERS.DAT"));
}

// A name no report can be written under is refused on the name itself: the
// bell, the cursor stays on the name, and the row below it says why.
TEST(RouteFile, DiskSaysWhyANameIsRefused) {
    RouteDesk d;
    const std::string report = sample_report();
    d.write_report(report);
    fs::create_directory(d.dir / "sub");
    std::ofstream(d.dir / "CLIENTS.DAT") << "the clients";
    struct Case { std::string name, why; };
    // Pairs that look alike must get different reasons or the same one: sub is a well-formed name
    // that turns out to be a directory, while sub/ has no file name at all; a missing directory
    // and a plain file used as a directory both read as no such directory.
    const std::vector<Case> cases = {
        {"NODIR/OUT.TXT", "NO SUCH DIRECTORY"},
        {"CLIENTS.DAT/OUT.TXT", "NO SUCH DIRECTORY"},
        {"sub", "THE NAME IS A DIRECTORY, NOT A FILE"},
        {"/dev/full", "NOT A REGULAR FILE (A DEVICE OR PIPE)"},
        {"/dev/null", "NOT A REGULAR FILE (A DEVICE OR PIPE)"},
        {"bad*.txt", "INVALID FILE NAME: A CHARACTER NOT ALLOWED"},
        {"report.text", "INVALID FILE NAME: 8 CHARACTERS . 3 AT MOST"},
        {".TXT", "INVALID FILE NAME: NO NAME BEFORE THE DOT"},
        {"sub/", "INVALID FILE NAME: A DIRECTORY, NOT A FILE NAME"},
        {d.name(), "THAT IS THE REPORT FILE ITSELF"},
        {"./" + d.name(), "THAT IS THE REPORT FILE ITSELF"},
        {"CLIENTS.DAT", "A FILE OF THE SYSTEM: CHOOSE ANOTHER NAME"},
        {"   ", "TYPE THE NAME OF A FILE"},
    };
    // The 47 cells between the side borders of row 4. A longer message would be cut here and fail
    // the comparison.
    auto message_row = [&] { return trimmed(d.at(file_name(4, 2), 47)); };
    d.t().key('D').key(K_ENTER).then([&] { EXPECT_EQ(message_row(), ""); });
    int beeps = 0;
    for (const Case& c : cases) {
        d.t().type(c.name).key(K_ENTER).then([&, c] {
            EXPECT_EQ(d.t().beeps(), ++beeps) << c.name;
            EXPECT_EQ(message_row(), c.why) << c.name;
            EXPECT_EQ(d.t().cursor().row, file_name(3, 15).row) << "the cursor stays on the name: " << c.name;
            EXPECT_EQ(d.at(file_name(5, 2), 1), " ") << "the legend row keeps its frame and layout";
        });
    }
    d.t()
        .type("GOOD.TXT")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(message_row(), "") << "a name taken clears the reason";
            // The counter is read when this check plays, after the 13 refusals, so it expects 13
            // beeps: taking a good name adds none.
            EXPECT_EQ(d.t().beeps(), beeps);
        })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:"); })
        .key(K_ESC);
    d.route();
    EXPECT_EQ(read_file(d.dir / "GOOD.TXT"), report);
    EXPECT_EQ(read_file(d.dir / "CLIENTS.DAT"), "the clients");
    // A path into a missing directory must not cause that directory to be made.
    EXPECT_FALSE(fs::exists(d.dir / "NODIR"));
}

// A report that cannot go where it was sent (the disk file's directory gone
// by the time the copy is made, a printer port that is a file in a missing
// directory) is a notice that returns to the routing choices, whatever key
// closes it: Esc there never ends the program, and the report stays until
// the user leaves the choices.
TEST(RouteFile, AFailureOnTheWayOutGoesBackToTheChoices) {
    struct Case { const char* what; bool disk; int key; };
    const Case cases[] = {
        {"disk, Esc", true, K_ESC},  {"disk, Enter", true, K_ENTER},   {"disk, Ctrl-Esc", true, K_CTRL_ESC},
        {"printer, Esc", false, K_ESC}, {"printer, Enter", false, K_ENTER}, {"printer, other key", false, 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own desk, because leaving the choices empties the report and the
        // directory is taken away during the run.
        RouteDesk d;
        const std::string report = sample_report();
        d.write_report(report);
        const fs::path gone = d.dir / "gone";
        fs::create_directory(gone);
        ScopedEnv lpt1("ORB_LPT1", "file:" + (d.dir / "no-dir" / "printer.prn").string());
        std::string expected;
        if (c.disk) {
            expected = "Error: No such file or directory Copying to " + (gone / "OUT.TXT").string();
            // The directory is still there when the name is checked, so the name is accepted. The
            // failure then has to come from the copy itself, after the pause.
            d.t().key('D').key(K_ENTER).type("gone/OUT.TXT").key(K_ENTER);
            d.t().then([&] { fs::remove(gone); });   // taken away while the pause waits
            d.t().key(K_ENTER);
        } else {
            expected = "Error: printer.prn: No such file or directory Printing to LPT1";
            // Right moves to Printer; the four Enters then choose it, take the one copy offered,
            // take the port, and end the pause. The other printer tests use the same sequence.
            d.t().key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER);
        }
        d.t()
            .then([&] {
                // For the disk, 44 characters are exactly the text up to the path, which differs
                // from run to run. For the printer they reach into the word "directory".
                EXPECT_TRUE(d.t().shows(expected.substr(0, 44))) << d.t().screen_text();
                EXPECT_TRUE(d.t().shows("Press any key to continue...")) << d.t().screen_text();
                EXPECT_FALSE(d.t().shows("Press Esc to quit program")) << d.t().screen_text();
            })
            .key(c.key)
            .then([&] {
                EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:") << d.t().screen_text();
                EXPECT_EQ(read_file(d.report()), report);
            })
            .key(K_ENTER)   // the same choice again: the routing goes on
            .then([&] { EXPECT_FALSE(d.t().shows("Send report to:")) << "the next window is open"; })
            .key(K_ESC)     // leaves that window (the name or the copies)
            .key(K_ESC);    // and the choices
        // All six closing keys must bring ROUTE_FILE to a normal return; an exception here would
        // mean that the notice had ended more than itself.
        EXPECT_NO_THROW(d.route());
        EXPECT_EQ(fs::file_size(d.report()), 0u) << "Esc on the choices empties it, as ever";
        // The failed copy must not have made the directory again or left a partial file.
        EXPECT_FALSE(fs::exists(gone / "OUT.TXT"));
    }
}

TEST(GetFilename, RefusedNamesBeepAndTheFullFormComesBack) {
    RouteDesk d;
    const std::string dir = d.dir.path().string();
    auto field = [&] { return trimmed(d.at(file_name(3, 15), 30)); };
    // The part typed is 66 characters by itself, before the data directory is put in front of it.
    // Its file name is a good one, so only the length of the full form can be at fault.
    const std::string deep = std::string(60, 'd') + "/" + "X.TXT";   // a full form over 78 characters
    d.t()
        .type("bad*.txt")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.t().beeps(), 1);
            // The field shows 30 cells and a full form is often longer, so only its last 8
            // characters, the length of bad*.txt, are compared.
            const std::string f = field();
            EXPECT_EQ(f.substr(f.size() - 8), "bad*.txt") << "the end of the full form, by the cursor";
        })
        .type("report.text")
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(d.t().beeps(), 2); })
        .type(deep)
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(d.t().beeps(), 3); })
        .type("   ")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.t().beeps(), 4);
            EXPECT_EQ(field(), "") << "a name that cannot be expanded leaves the field empty";
        })
        .type("good.txt")
        .key(K_ENTER)
        .key('x')   // the pause takes only Enter
        .then([&] { EXPECT_EQ(d.t().beeps(), 5); })
        .key(K_ENTER);
    // Neither a name nor empty, so the test can tell a returned value from a call that never
    // finished.
    std::string got = "unset";
    // Set to something other than Done, so the check after the run proves that GET_FILENAME
    // changed it.
    d.st().GLO.REQUEST = Request::Change;
    d.run([&](Station& s) { got = GET_FILENAME(s); });
    // The name typed over the refused ones is the whole result, with nothing left of them, and its
    // lower case is kept.
    EXPECT_EQ(got, dir + "/good.txt");
    EXPECT_EQ(d.st().GLO.REQUEST, Request::Done);
}

TEST(GetFilename, EscAndCtrlEscReturnNothing) {
    struct Case { const char* what; std::vector<int> keys; };
    // Esc on the pause goes back one step, to the name, so a second Esc is needed to leave.
    // Ctrl-Esc leaves from the pause at once.
    const Case cases[] = {
        {"Esc on the name", {'a', K_ESC}},
        {"Esc on the pause, then on the name", {'a', K_ENTER, K_ESC, K_ESC}},
        {"Ctrl-Esc on the pause", {'a', K_ENTER, K_CTRL_ESC}},
    };
    for (const Case& c : cases) {
        RouteDesk d;
        for (int k : c.keys) d.t().key(k);
        std::string got = "unset";
        d.run([&](Station& s) { got = GET_FILENAME(s); });
        EXPECT_EQ(got, "") << c.what;
    }
}

// ---------------------------------------------------------------- copies

TEST(GetCpy, CopiesWindowRefusesZeroAndShowsThePages) {
    RouteDesk d;
    d.st().GLO.PAGES = 12;
    d.st().GLO.PORT = "LPT3";
    // The label starts at column 15 and its 17 characters end at 31, so the number takes columns
    // 32 to 34. Three copies of 12 pages give " 36", padded on the left.
    auto pages = [&] { return d.at(copies(6, 32), 3); };
    auto on_copies = [&] {
        EXPECT_EQ(d.t().cursor().row, copies(3, 20).row);
        EXPECT_EQ(d.t().cursor().col, copies(3, 20).col);
    };
    d.t()
        .then([&] {
            EXPECT_EQ(d.at(copies(1, 1), 1), "╔");
            EXPECT_EQ(d.at(copies(9, 49), 1), "╝");
            EXPECT_EQ(d.at(copies(3, 5), 14), "# of Copies? :");
            EXPECT_EQ(d.at(copies(3, 20), 1), "1");
            EXPECT_EQ(d.at(copies(3, 25), 8), "(1 to 9)");
            EXPECT_EQ(d.at(copies(4, 5), 14), "Printer Port :");
            EXPECT_EQ(d.at(copies(4, 25), 21), "(LPT1 LPT2 LPT3 LPT4)");
            // The list of ports opens at column 25 with its bracket, and each name is 5 columns
            // from the next: LPT1 at 26, LPT2 at 31, LPT3 at 36.
            EXPECT_EQ(d.t().cell(copies(4, 36).row, copies(4, 36).col).bg, 7) << "the port of the run is highlighted";
            EXPECT_EQ(d.t().cell(copies(4, 26).row, copies(4, 26).col).bg, 0);
            EXPECT_EQ(d.at(copies(6, 15), 21), "(Number of pages: 12)");
            EXPECT_EQ(d.at(copies(7, 1), 2), "╟─");
            EXPECT_EQ(d.at(copies(8, 3), 7), "F1 Help");
            EXPECT_EQ(d.at(copies(8, 14), 23), "Press ENTER to Continue");
            EXPECT_EQ(d.at(copies(8, 40), 8), "ESC Quit");
            on_copies();
        })
        .key('0')
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.t().beeps(), 1);
            on_copies();
        })
        .key(K_BACKSPACE)   // blank
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.t().beeps(), 2);
            on_copies();
        })
        .key('3')
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(pages(), " 36"); })
        .key(K_LEFT)   // LPT3 -> LPT2
        .key(K_ENTER)
        .key('x')      // the pause takes only Enter
        .then([&] { EXPECT_EQ(d.t().beeps(), 3); })
        .key(K_ENTER);
    // A value no accepted entry can give, as the field takes 1 to 9; it shows a call that never
    // stored its result.
    uint8_t got = 99;
    d.run([&](Station& s) { got = GET_CPY(s); });
    EXPECT_EQ(got, 3);
    // The port chosen in the window is left in GLO.PORT for the printing that follows; only the
    // number of copies is returned.
    EXPECT_EQ(d.st().GLO.PORT, "LPT2");
    EXPECT_EQ(d.st().GLO.REQUEST, Request::Done);
}

// The page count takes three digits; a larger one is shown whole.
TEST(GetCpy, ThePageCountIsShownWholeBeyondThreeDigits) {
    struct Case { int32_t pages; int copies; const char* shown; };
    // The number shown is pages times copies: 500 x 2 is the first product here to need a fourth
    // digit, and 2000000 x 9 gives eight. Below 100 the number is padded to three places, hence
    // the blank before 12.
    const Case cases[] = {
        {12, 1, "(Number of pages: 12)"},
        {999, 1, "(Number of pages:999)"},
        {500, 2, "(Number of pages:1000)"},
        {150, 9, "(Number of pages:1350)"},
        {2000000, 9, "(Number of pages:18000000)"},
    };
    for (const Case& c : cases) {
        RouteDesk d;
        d.st().GLO.PAGES = c.pages;
        d.t()
            .key(static_cast<int>('0' + c.copies))
            .key(K_ENTER)
            .then([&] {
                EXPECT_EQ(trimmed(d.at(copies(6, 2), 47)), c.shown) << c.pages << " x " << c.copies;
                // The longest line must still leave the right border standing.
                EXPECT_EQ(d.at(copies(6, 49), 1), "║");
            })
            .key(K_CTRL_ESC);
        d.run([](Station& s) { GET_CPY(s); });
    }
}

TEST(GetCpy, CtrlEnterChecksEveryFieldFromTheFirst) {
    RouteDesk d;
    // With 250 pages, the 4 copies typed later give 1000, just past three digits.
    d.st().GLO.PAGES = 250;
    d.t()
        .key('0')
        .key(K_CTRL_ENTER)
        .then([&] {
            // Ctrl-Enter tries to accept the whole window at once, so the zero must stop it and
            // bring the cursor back to the field at fault.
            EXPECT_EQ(d.t().beeps(), 1);
            EXPECT_EQ(d.t().cursor().col, copies(3, 20).col);
        })
        .key('4')
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(d.at(copies(6, 32), 5), "1000)") << "1000 pages shown whole"; })
        .key(K_RIGHT)   // LPT1 -> LPT2, then everything from the first field
        .key(K_CTRL_ENTER);
    uint8_t got = 99;
    d.run([&](Station& s) { got = GET_CPY(s); });
    // The second Ctrl-Enter finishes the window from the port field. No Enter for a pause follows
    // it in the script, unlike the plain Enter path.
    EXPECT_EQ(got, 4);
    EXPECT_EQ(d.st().GLO.PORT, "LPT2");
}

TEST(GetCpy, EscFromTheFirstFieldAndCtrlEscReturnZero) {
    struct Case { const char* what; std::vector<int> keys; };
    // Esc steps back from the port to the copies before it leaves, and the 5 already typed must
    // not be returned. Ctrl-Esc on the port leaves in one step.
    const Case cases[] = {
        {"Esc on the copies", {'5', K_ESC}},
        {"Esc on the port, then on the copies", {'5', K_ENTER, K_ESC, K_ESC}},
        {"Ctrl-Esc on the port", {'5', K_ENTER, K_CTRL_ESC}},
    };
    for (const Case& c : cases) {
        RouteDesk d;
        for (int k : c.keys) d.t().key(k);
        uint8_t got = 99;
        d.run([&](Station& s) { got = GET_CPY(s); });
        EXPECT_EQ(got, 0) << c.what;
    }
}

// ---------------------------------------------------------------- printing to a file port

class RouteToFilePort : public ::testing::Test {
protected:
    // The desk comes before out, which is built from its directory. The report is written in
    // SetUp, so each test starts with the same 1000 bytes.
    RouteDesk d;
    const std::string report = sample_report(1000);
    fs::path out = d.dir / "printer.prn";
    void SetUp() override { d.write_report(report); }
};

TEST_F(RouteToFilePort, EveryCopyGoesToThePortOfTheRun) {
    ScopedEnv lpt2("ORB_LPT2", "file:" + out.string());
    const ino_t ino = inode_of(d.report());
    d.t().key(K_RIGHT).key(K_ENTER);   // Printer
    // Three copies, then Right from LPT1 to LPT2, then one Enter for the port and one for the
    // pause.
    d.t().key('3').key(K_ENTER).key(K_RIGHT).key(K_ENTER).key(K_ENTER);
    d.route();
    // The copies follow one another in the same file, 3000 bytes in all, with nothing between
    // them. Opening the port for each copy with truncation would leave only the last.
    EXPECT_EQ(read_file(out), report + report + report);
    EXPECT_EQ(d.st().GLO.PORT, "LPT2");
    // A finished printing ends the routing by itself: the script holds no Esc for the choices, and
    // the report is emptied as if one had been pressed.
    EXPECT_EQ(fs::file_size(d.report()), 0u);
    EXPECT_EQ(inode_of(d.report()), ino);
}

TEST_F(RouteToFilePort, CtrlEscOnTheCopiesPrintsOneCopy) {
    ScopedEnv lpt1("ORB_LPT1", "file:" + out.string());
    // The 7 is typed but never confirmed with Enter, and the report goes out once. Plain Esc in
    // the same place prints nothing and returns to the choices.
    d.t().key(K_RIGHT).key(K_ENTER).key('7').key(K_CTRL_ESC);
    d.route();
    EXPECT_EQ(read_file(out), report);
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

TEST_F(RouteToFilePort, EscOnTheCopiesGoesBackToTheChoices) {
    ScopedEnv lpt1("ORB_LPT1", "file:" + out.string());
    d.t()
        .key(K_RIGHT)
        .key(K_ENTER)
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            EXPECT_EQ(trimmed(d.at(dest(4, 8), 39)), "Print the Report on the Printer") << "the highlight stays";
        })
        .key(K_ESC);
    d.route();
    // Opening the copies window must not open the port: a file port would otherwise leave an empty
    // file behind.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(RouteToFilePort, EscWhilePrintingSendsTheCancelBlockAfterWhatWasPrinted) {
    ScopedEnv lpt1("ORB_LPT1", "file:" + out.string());
    const ino_t ino = inode_of(d.report());
    d.t().key(K_RIGHT).key(K_ENTER).key('2').key(K_ENTER).key(K_ENTER).key(K_ENTER);
    // keys read between the blocks: two that do nothing, then Esc
    d.t().key('x').key('x').key(K_ESC);
    d.route();
    // the screen as the terminal last showed it: when Esc was read, while printing
    EXPECT_EQ(d.t().text(10, 22, 1), "╔");
    // This window has no mapping function, so plain screen positions are used: rows 10 to 15 and
    // columns 22 to 59, a centered 6 x 38.
    EXPECT_EQ(d.t().text(15, 59, 1), "╝");
    EXPECT_EQ(d.t().text(12, 33, 20), "Printing report ....");
    EXPECT_EQ(d.t().text(14, 31, 21), "(Press ESC to Cancel)");
    // One key is read ahead of each block: the first x lets block 1 go, the second x block 2, and
    // Esc stops block 3. That leaves 510 bytes of the 1000 and then the 20 of the cancel block.
    EXPECT_EQ(read_file(out), report.substr(0, 2 * 255) + kCancelBlock) << "the second copy never starts";
    EXPECT_EQ(kCancelBlock.size(), 20u);
    EXPECT_EQ(fs::file_size(d.report()), 0u);
    EXPECT_EQ(inode_of(d.report()), ino);
}

TEST_F(RouteToFilePort, NotReadyWindowRetriesAndCancels) {
    // The device path does not exist, so the printer is not ready however often Retry is chosen.
    ScopedEnv lpt1("ORB_LPT1", "device:" + (d.dir / "no-printer").string());
    auto description = [&] { return trimmed(d.at(not_ready(5, 6), 30)); };
    d.t()
        .key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.at(not_ready(1, 1), 1), "╔");
            EXPECT_EQ(d.at(not_ready(9, 37), 1), "╝");
            EXPECT_EQ(d.at(not_ready(2, 8), 24), "PRINTER (LPT1) NOT READY");
            EXPECT_EQ(d.at(not_ready(4, 5), 14), "Select Action:");
            EXPECT_EQ(d.at(not_ready(4, 20), 15), "Retry or Cancel");
            EXPECT_EQ(description(), "Attempt to print the report");
            EXPECT_EQ(d.at(not_ready(7, 1), 2), "╟─");
            EXPECT_EQ(d.at(not_ready(8, 3), 7), "F1 Help");
            EXPECT_EQ(d.at(not_ready(8, 26), 10), "ESC Cancel");
        })
        .key(K_ENTER)   // Retry: still not ready
        .then([&] {
            // A Retry that fails rings the bell and keeps the window, so the user can try again or
            // move to Cancel.
            EXPECT_EQ(d.t().beeps(), 1);
            EXPECT_EQ(d.at(not_ready(2, 8), 7), "PRINTER");
        })
        .key(K_RIGHT)
        .then([&] { EXPECT_EQ(description(), "Cancel the report and quit"); })
        .key(K_ENTER)   // Cancel
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            // Cancelling here returns to the choices with the report whole, unlike Esc during
            // printing, which ends the routing and empties it.
            EXPECT_EQ(read_file(d.report()), report);
        })
        .key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)   // Printer is still highlighted
        .key(K_ESC)     // Esc on the not-ready window cancels too
        .then([&] { EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:"); })
        .key(K_ESC);
    d.route();
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

TEST_F(RouteToFilePort, RetryPrintsAsSoonAsThePrinterIsReady) {
    ScopedEnv lpt1("ORB_LPT1", "device:" + (d.dir / "no-printer").string());
    d.t()
        .key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .then([&] {
            // A failed ASSERT leaves only this lambda, so the port would stay not ready and the
            // checks after the run would fail as well.
            ASSERT_TRUE(d.t().shows("NOT"));
            // The variable is changed in the middle of the run, so the test passes only if Retry
            // looks the port up again and does not reuse what it found the first time.
            setenv("ORB_LPT1", ("file:" + out.string()).c_str(), 1);   // the printer is switched on
        })
        .key(K_ENTER);
    d.route();
    EXPECT_EQ(read_file(out), report);
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

TEST_F(RouteToFilePort, APrinterFailureIsShownAndTheReportKept) {
    ScopedEnv lpt1("ORB_LPT1", "file:" + (d.dir / "no-dir" / "printer.prn").string());
    d.t()
        .key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .then([&] {
            // A file port in a missing directory passes the ready check and fails only on opening,
            // so an error notice comes up and not the not-ready window.
            EXPECT_TRUE(d.t().shows("Error: printer.prn: No such file or directory Printing to LPT1"))
                << d.t().screen_text();
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            EXPECT_EQ(read_file(d.report()), report);
        })
        .key(K_ESC);
    d.route();
}

// ---------------------------------------------------------------- printing to a PDF port

// Two pages: a title line, a page break, the second page with no form feed
// at its end.
const std::string kTwoPages = "\r\r\n   ROUTED REPORT\r\nFIRST PAGE\r\n\fSECOND PAGE\r\n";

// The port variable is an optional because it can be set only once the pdfs directory exists. It
// is declared last, so it is destroyed before the desk and its directory.
class RouteToPdfPort : public ::testing::Test {
protected:
    void SetUp() override {
        // Missing PDF tools are a failure here and not a skip. FAIL returns from SetUp, and the
        // test body is then not run.
        if (std::string why = pdf_tools_missing(); !why.empty()) FAIL() << why;
        fs::create_directory(pdfs);
        lpt1.emplace("ORB_LPT1", "pdf:" + pdfs.string());
    }
    RouteDesk d;
    fs::path pdfs = d.dir / "invoices";
    std::optional<ScopedEnv> lpt1;
};

TEST_F(RouteToPdfPort, CopiesAreOneFileWithEveryCopysPages) {
    d.write_report(kTwoPages);
    d.st().GLO.PAGES = 2;
    d.t().key(K_RIGHT).key(K_ENTER);                       // Printer
    d.t().key('2').key(K_ENTER).key(K_ENTER).key(K_ENTER);   // 2 copies, LPT1, the pause
    d.route();
    std::vector<std::string> files = pdf_files(pdfs);
    // Two copies make one file and not two, unlike a spooler queue, where each copy is a job.
    ASSERT_EQ(files.size(), 1u);
    // The file is named after the first line of text in the report, past its leading line ends and
    // blanks, with a dash for the space. What follows the underscore is not compared.
    EXPECT_EQ(files[0].substr(0, 14), "ROUTED-REPORT_") << files[0];
    const fs::path pdf = pdfs / files[0];
    // Two copies of two pages. The second page has no form feed at its end, so a copy simply
    // appended would run on below SECOND PAGE and give three pages.
    EXPECT_EQ(pdf_page_count(pdf), 4);
    const std::vector<std::string> first = {"ROUTED REPORT", "FIRST PAGE"}, second = {"SECOND PAGE"};
    EXPECT_EQ(pdf_layout_lines(pdf, 1), first);
    EXPECT_EQ(pdf_layout_lines(pdf, 2), second);
    EXPECT_EQ(pdf_layout_lines(pdf, 3), first) << "the second copy starts on a page of its own";
    EXPECT_EQ(pdf_layout_lines(pdf, 4), second);
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

TEST_F(RouteToPdfPort, AMissingOrUnusableDirectoryIsNotReady) {
    struct Case { const char* what; std::function<fs::path(const fs::path&)> make; };
    // Each entry builds its own unusable target inside the directory it is given and returns the
    // path for the port.
    const Case cases[] = {
        {"missing", [](const fs::path& dir) { return dir / "no-such-dir"; }},
        {"a file", [](const fs::path& dir) {
             std::ofstream(dir / "a-file") << "x";
             return dir / "a-file";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a desk of its own and not the fixture's, and the port set below takes the
        // place of the one from SetUp for the length of the case.
        RouteDesk desk;
        desk.write_report(kTwoPages);
        const fs::path where = c.make(desk.dir.path());
        ScopedEnv port("ORB_LPT1", "pdf:" + where.string());
        desk.t()
            .key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
            .then([&] { EXPECT_EQ(desk.at(not_ready(2, 8), 24), "PRINTER (LPT1) NOT READY") << desk.t().screen_text(); })
            .key(K_ENTER)   // Retry: still not ready
            .then([&] { EXPECT_EQ(desk.t().beeps(), 1); })
            .key(K_ESC)
            .then([&] {
                EXPECT_EQ(desk.at(dest(3, 6), 15), "Send report to:");
                EXPECT_EQ(read_file(desk.report()), kTwoPages);
            })
            .key(K_ESC);
        desk.route();
        // Neither the ready check nor the Retry may create the missing directory or replace the
        // file with one.
        EXPECT_FALSE(fs::is_directory(where)) << "nothing made in its place";
    }
}

TEST_F(RouteToPdfPort, EscWhilePrintingLeavesNoFile) {
    std::string report;
    // The 100 lines come to 890 bytes, four blocks, so there is still something to print when the
    // Esc is read ahead of the second block.
    for (int i = 0; i < 100; ++i) report += "LINE " + std::to_string(i) + "\r\n";
    d.write_report(report);
    d.t().key(K_RIGHT).key(K_ENTER).key('2').key(K_ENTER).key(K_ENTER).key(K_ENTER);
    d.t().key('x').key(K_ESC);   // read between the blocks of the first copy
    d.route();
    // A file port keeps what was printed and adds the cancel block; a PDF port must leave nothing,
    // neither a finished file nor a temporary one.
    EXPECT_TRUE(fs::is_empty(pdfs)) << "a cancelled job is thrown away";
    EXPECT_EQ(fs::file_size(d.report()), 0u);
}

// ---------------------------------------------------------------- printing through a spooler

class RouteToSpooler : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without the spooler skips these tests. Once it is found, a failed start or
        // queue is a failure: both calls return an empty string on success and the reason
        // otherwise.
        if (std::string why = PrivateCups::missing(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(cups.start(), "");
        ASSERT_EQ(cups.add_raw_queue("orbtest", printer.port()), "");
        d.write_report(report);
        lpt1.emplace("ORB_LPT1", "queue:orbtest");
    }
    // The printer is declared before the spooler that sends to it, so it is destroyed after it and
    // is there to take jobs for as long as the spooler lives.
    TestPrinter printer;
    PrivateCups cups;
    RouteDesk d;
    const std::string report = sample_report(3000);
    std::optional<ScopedEnv> lpt1;
};

TEST_F(RouteToSpooler, EveryCopyIsAJobOfTheReportsBytes) {
    d.t().key(K_RIGHT).key(K_ENTER).key('2').key(K_ENTER).key(K_ENTER).key(K_ENTER);
    d.route();
    EXPECT_EQ(fs::file_size(d.report()), 0u);
    // The spooler delivers on its own time, after ROUTE_FILE has returned, so the jobs have to be
    // waited for. The report file is empty by then: the bytes must have been handed over before
    // that.
    std::vector<std::string> jobs = printer.wait_jobs(2);
    ASSERT_EQ(jobs.size(), 2u) << cups.log();
    EXPECT_EQ(jobs[0], report);
    EXPECT_EQ(jobs[1], report);
    EXPECT_TRUE(cups.wait_queue_empty("orbtest")) << cups.log();
}

TEST_F(RouteToSpooler, EscWhilePrintingCompletesTheJobWithTheCancelBlock) {
    d.t().key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER);
    // Three keys without effect let three blocks go and the Esc stops the fourth, so the job holds
    // 765 bytes of the report and the 20 of the cancel block.
    d.t().key('x').key('x').key('x').key(K_ESC);
    d.route();
    EXPECT_EQ(fs::file_size(d.report()), 0u);
    std::vector<std::string> jobs = printer.wait_jobs(1);
    // The cancelled job is closed and printed, not withdrawn from the queue, so that the printer
    // gets the cancel block after the part it already has.
    ASSERT_EQ(jobs.size(), 1u) << cups.log();
    EXPECT_EQ(jobs[0], report.substr(0, 3 * 255) + kCancelBlock);
    EXPECT_TRUE(cups.wait_queue_empty("orbtest")) << cups.log();
}

TEST_F(RouteToSpooler, AStoppedQueueIsNotReady) {
    // The queue still exists but is stopped, so being ready has to mean more than that a queue of
    // this name is found.
    ASSERT_EQ(cups.tool("cupsdisable", {"orbtest"}).status, 0);
    d.t()
        .key(K_RIGHT).key(K_ENTER).key(K_ENTER).key(K_ENTER).key(K_ENTER)
        .then([&] { EXPECT_EQ(d.at(not_ready(2, 8), 24), "PRINTER (LPT1) NOT READY") << d.t().screen_text(); })
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(d.at(dest(3, 6), 15), "Send report to:");
            EXPECT_EQ(read_file(d.report()), report);
        })
        .key(K_ESC);
    d.route();
    RunOutput pending = cups.tool("lpstat", {"-o", "orbtest"});
    // A stopped queue could still take a job and hold it until it is started again, which would
    // print a report the user had cancelled. Both the queue and the printer are therefore checked
    // to be empty.
    EXPECT_EQ(pending.out, "") << "no job was sent";
    EXPECT_EQ(printer.jobs(), 0u);
}

}  // namespace
}  // namespace orb::testing
