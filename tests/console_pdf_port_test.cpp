// The PDF port: a directory that takes every job as a PDF file of its own.
// The files are read back with poppler's tools (pdfinfo, pdftotext, run
// through run_process by support/pdf.hpp): pages, the text on its lines and
// columns, the names, and that a job that fails or is cancelled leaves
// nothing behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/printing/pdf_output.hpp"
#include "runtime/printing/printer_port.hpp"
#include "support/cups.hpp"
#include "support/pdf.hpp"
#include "support/tempdir.hpp"

namespace orb::testing {
namespace {

namespace fs = std::filesystem;
using Place = PortTarget::Place;

// Sends whole print jobs through a port and compares the directory and the PDF files in it with
// the bytes sent. A setting text becomes a PortTarget, open_port() turns that into a PortOutput,
// and the job is then write() calls with next_copy() between copies, closed by finish() or
// cancel(). The fixture's print() runs that sequence and returns the error as text; tests of
// overlapping, cancelled or failing jobs mostly hold the PortOutput themselves. Temporary
// directories keep the tests apart, so counting files is enough to see what a job left.
const std::regex kFileName("[A-Za-z0-9-]+_[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.pdf");

// A few pages of report bytes: a title, box characters, numbered lines.
std::string sample(int pages, const std::string& title = "SAMPLE REPORT") {
    std::string r = "\r\r\n" + std::string(30, ' ') + title + "\r\n\r\n";
    for (int p = 1; p <= pages; ++p) {
        r += "  \xC9\xCD\xCD\xCD\xBB  PAGE " + std::to_string(p) + "\r\n";
        for (int i = 1; i <= 20; ++i) r += "  \xB3 LINE " + std::to_string(i) + " OF PAGE " + std::to_string(p) + "\r\n";
        r += "\f";
    }
    // The closing carriage return opens no page, so sample(n) makes n pages. Text a test adds
    // after it lands on page n + 1, which is how jobs printed at once are told apart.
    return r + "\r";
}

class PdfPort : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = pdf_tools_missing(); !why.empty()) FAIL() << why;
    }
    // One job of BYTES to the target; the error, "" when it went through.
    std::string print(const PortTarget& t, const std::string& bytes, int copies = 1) {
        std::string err;
        std::unique_ptr<PortOutput> out = open_port(t, err);
        if (!out) return "open: " + err;
        for (int c = 1; c <= copies; ++c) {
            // next_copy() goes between copies, not before the first, and the whole report is
            // written again for each. An early return destroys the output without finish().
            if (c > 1 && !out->next_copy()) return "next copy: " + out->error();
            if (!out->write(bytes.data(), bytes.size())) return "write: " + out->error();
        }
        if (!out->finish()) return "finish: " + out->error();
        return {};
    }
    fs::path only_file() {
        std::vector<std::string> files = pdf_files(dir.path());
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; hence
        // the empty path when no file is there.
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : dir / files[0];
    }
    // dir has to stay above target: members are initialised in the order they are declared, and
    // target's setting is built from dir's path.
    TempDir dir;
    PortTarget target = parse_port_setting("pdf:" + dir.path().string());
};

TEST(PdfPortSetting, ADirectoryAndItsPaper) {
    struct Case { const char* value; Place place; const char* where; Paper paper; };
    // The pdf: prefix must be in lower case, while the paper's name may be in either. With the
    // paper taken off, pdf:;a4 has no directory left and is refused like pdf: alone.
    const Case cases[] = {
        {"pdf:/home/shop/invoices", Place::Pdf, "/home/shop/invoices", Paper::Letter},
        {"pdf:/home/shop/invoices;a4", Place::Pdf, "/home/shop/invoices", Paper::A4},
        {"pdf:/home/shop/invoices;A4", Place::Pdf, "/home/shop/invoices", Paper::A4},
        {"pdf:/home/shop/invoices;letter", Place::Pdf, "/home/shop/invoices", Paper::Letter},
        {"pdf:relative dir", Place::Pdf, "relative dir", Paper::Letter},
        {"pdf:/a;b", Place::Pdf, "/a;b", Paper::Letter},   // only a paper's name is taken off
        {"pdf:", Place::None, "", Paper::Letter},
        {"pdf:;a4", Place::None, "", Paper::Letter},
        {"PDF:/x", Place::None, "", Paper::Letter},
    };
    for (const Case& c : cases) {
        const PortTarget t = parse_port_setting(c.value);
        EXPECT_EQ(t.place, c.place) << c.value;
        EXPECT_EQ(t.where, c.where) << c.value;
        EXPECT_EQ(t.paper, c.paper) << c.value;
        if (c.place == Place::None) {
            EXPECT_NE(t.why.find(c.value), std::string::npos) << t.why;
        }
    }
}

TEST(PdfPortSetting, ReadyOnlyWhenTheDirectoryCanBeWrittenIn) {
    TempDir d;
    std::ofstream(d / "plain.txt") << "x";
    fs::create_directory(d / "locked");
    fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case { std::string dir; bool ready; };
    std::vector<Case> cases = {
        {d.path().string(), true},
        {(d / "missing").string(), false},
        {(d / "plain.txt").string(), false},   // a file, not a directory
    };
    // root writes in any directory: "locked" is only locked for others
    if (::access((d / "locked").c_str(), W_OK) != 0) cases.push_back({(d / "locked").string(), false});
    for (const Case& c : cases) {
        const uint8_t s = target_status(parse_port_setting("pdf:" + c.dir));
        EXPECT_EQ(lpt_ready(s), c.ready) << c.dir;
        if (!c.ready) {
            EXPECT_EQ(s, LPT_NOWHERE) << c.dir;
        }
    }
    // through the printer status service: the port's own setting
    ScopedEnv lpt3("ORB_LPT3", "pdf:" + (d / "missing").string());
    // port_status() counts ports from 0, so 2 is the ORB_LPT3 set above.
    EXPECT_FALSE(lpt_ready(port_status(2)));
    fs::permissions(d / "locked", fs::perms::owner_all);
}

TEST_F(PdfPort, AJobIsOneFileWithTheLinesWhereThePrinterPutsThem) {
    struct Case { const char* paper; double width, height; const char* size; };
    // Sizes are in points, 72 to the inch: Letter is 8.5 x 72 = 612 by 11 x 72 = 792, and A4 is
    // 210 / 25.4 x 72 = 595.276 by 297 / 25.4 x 72 = 841.89.
    const Case cases[] = {{"", 612, 792, "612 x 792"}, {";a4", 595.276, 841.89, "595.276 x 841.89"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir d;
        const std::string report = sample(2);
        ASSERT_EQ(print(parse_port_setting("pdf:" + d.path().string() + c.paper), report), "");
        std::vector<std::string> files = pdf_files(d.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(files[0], kFileName)) << files[0];
        EXPECT_EQ(files[0].substr(0, 14), "SAMPLE-REPORT_") << files[0];
        const fs::path pdf = d / files[0];
        EXPECT_EQ(pdf_page_count(pdf), 2);
        // The C locale keeps the decimal point in 595.276, whatever the user's own locale writes.
        RunOutput info = run_process({"pdfinfo", pdf.string()}, {.locale = "C"});
        EXPECT_NE(info.out.find(std::string(c.size) + " pts"), std::string::npos) << info.out;
        const std::vector<std::vector<std::string>> want = sheets_of(report);
        ASSERT_EQ(want.size(), 2u);
        for (int p = 1; p <= 2; ++p) {
            std::vector<std::string> off_grid;
            std::vector<std::string> got = pdf_sheet(pdf, p, c.width, c.height, off_grid);
            EXPECT_EQ(got, want[static_cast<size_t>(p - 1)]) << "page " << p;
            // front() is evaluated only when the check fails, and then the vector has an element.
            EXPECT_TRUE(off_grid.empty()) << off_grid.front();
        }
    }
}

TEST_F(PdfPort, CopiesArePagesOfTheOneFile) {
    ASSERT_EQ(print(target, sample(2), 3), "");
    const fs::path pdf = only_file();
    EXPECT_EQ(pdf_page_count(pdf), 6);
    for (int p : {1, 3, 5}) {
        std::vector<std::string> text = pdf_layout_lines(pdf, p);
        ASSERT_FALSE(text.empty());
        // The text comes without the blank first row and the 30 blanks before the title. Three
        // copies of two pages make six, so copies begin on pages 1, 3 and 5.
        EXPECT_EQ(text[0], "SAMPLE REPORT") << "page " << p << " starts a copy";
    }
    EXPECT_EQ(pdf_layout_lines(pdf, 6).back(), "│ LINE 20 OF PAGE 2");
}

TEST_F(PdfPort, JobsAtOnceNeverShareAName) {
    // five stations printing the same report in the same second
    std::vector<std::unique_ptr<PortOutput>> jobs;
    // All jobs are opened and written before the first is finished, so they overlap in one process
    // with the same title.
    for (int i = 0; i < 5; ++i) {
        std::string err;
        jobs.push_back(open_port(target, err));
        ASSERT_TRUE(jobs.back()) << err;
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        // sample(1) ends its page with a form feed, so the JOB line becomes the last line of page
        // 2 and marks whose file it is.
        const std::string bytes = sample(1) + "JOB " + std::to_string(i) + "\r\n";
        ASSERT_TRUE(jobs[i]->write(bytes.data(), bytes.size())) << jobs[i]->error();
    }
    for (auto& j : jobs) ASSERT_TRUE(j->finish()) << j->error();
    std::vector<std::string> files = pdf_files(dir.path());
    ASSERT_EQ(files.size(), 5u);
    std::set<std::string> seen;
    for (const std::string& f : files) {
        EXPECT_TRUE(std::regex_match(f, kFileName)) << f;
        std::vector<std::string> last = pdf_layout_lines(dir / f, 2);
        ASSERT_FALSE(last.empty()) << f;
        seen.insert(last.back());
    }
    EXPECT_EQ(seen.size(), 5u) << "every job is in a file of its own";
}

TEST_F(PdfPort, StationsPrintingAtOnceNeverOverwriteEachOther) {
    // stations in processes of their own, let go together
    constexpr int kStations = 6;
    // The pipe is the starting gate: children block in read() until the last write end is closed
    // and end of file reaches all of them at once. Each child therefore closes its own copy of
    // go[1] first; one left open would hold them for ever.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStations; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char c;
            while (::read(go[0], &c, 1) < 0 && errno == EINTR) {}
            // _exit() ends the child without returning into the test, so neither gtest nor the
            // fixture's clean-up runs a second time in it. The status is 0 only for an empty error
            // text.
            _exit(print(target, sample(1) + "STATION " + std::to_string(i) + "\r\n").empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);   // all of them go
    for (pid_t pid : children) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station's job failed";
    }
    std::vector<std::string> files = pdf_files(dir.path());
    ASSERT_EQ(files.size(), static_cast<size_t>(kStations));
    std::set<std::string> stations;
    for (const std::string& f : files) {
        EXPECT_TRUE(std::regex_match(f, kFileName)) << f;
        const std::vector<std::string> last = pdf_layout_lines(dir / f, 2);
        if (!last.empty()) stations.insert(last.back());
    }
    EXPECT_EQ(stations.size(), static_cast<size_t>(kStations)) << "every station's job is whole in a file of its own";
}

TEST_F(PdfPort, TheNameIsSafeWhateverTheTitleSays) {
    struct Case { std::string title, body, prefix; };
    const std::vector<Case> cases = {
        {"../../etc/passwd", "BODY", "etc-passwd_"},
        {"Sales/Returns: Q4 *", "BODY", "Sales-Returns-Q4_"},
        // a line without a letter or digit (the E is a printer command)
        // gives no name: the next line does
        {std::string("\x1b" "E\x01\x7f\xC9\xCD", 6), "BODY", "BODY_"},
        {"   ", "-- \xC4\xC4 --", "REPORT_"},   // nothing to name it by
    };
    for (const Case& c : cases) {
        TempDir d;
        ASSERT_EQ(print(parse_port_setting("pdf:" + d.path().string()), c.title + "\r\n" + c.body + "\r\n\f"), "") << c.title;
        std::vector<std::string> files = pdf_files(d.path());
        ASSERT_EQ(files.size(), 1u) << c.title << ": one file, and no directory made";
        EXPECT_TRUE(fs::is_regular_file(d / files[0]));
        EXPECT_TRUE(std::regex_match(files[0], kFileName)) << files[0];
        EXPECT_EQ(files[0].substr(0, c.prefix.size()), c.prefix) << files[0];
    }
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "etc"));
}

TEST_F(PdfPort, NothingIsInTheDirectoryUntilTheJobIsComplete) {
    std::string err;
    std::unique_ptr<PortOutput> out = open_port(target, err);
    ASSERT_TRUE(out) << err;
    const std::string bytes = sample(3);
    ASSERT_TRUE(out->write(bytes.data(), bytes.size()));
    // A file may be there under a passing name while the job is open, but none with .pdf in it; an
    // empty directory satisfies the loop too.
    for (const std::string& f : pdf_files(dir.path())) EXPECT_EQ(f.find(".pdf"), std::string::npos) << f;
    ASSERT_TRUE(out->finish()) << out->error();
    EXPECT_EQ(pdf_files(dir.path()).size(), 1u);
    EXPECT_EQ(pdf_page_count(only_file()), 3);
}

TEST_F(PdfPort, ACancelledJobLeavesNoFile) {
    std::string err;
    std::unique_ptr<PortOutput> out = open_port(target, err);
    ASSERT_TRUE(out) << err;
    const std::string bytes = sample(2);
    ASSERT_TRUE(out->write(bytes.data(), 300));
    const std::string notice = "\r\n\n((Cancelled))\r\n\x12\f";
    EXPECT_TRUE(out->cancel(notice));
    out.reset();
    EXPECT_TRUE(pdf_files(dir.path()).empty());
}

TEST_F(PdfPort, AFailedJobIsReportedAndLeavesNoFile) {
    struct Case { const char* what; std::function<void()> before_finish; std::function<void()> after; };
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    const Case cases[] = {
        {"the disk takes no more",
         [&] {
             // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process; with
             // the signal ignored, the write fails with an error the port can report.
             sigaction(SIGXFSZ, &ignore, &old);
             rlimit small = saved;
             // Only the soft limit goes down, so the process may raise it again afterwards.
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &saved);
             sigaction(SIGXFSZ, &old, nullptr);
         }},
        {"the directory went away", [&] { fs::rename(dir.path(), dir.path().string() + ".gone"); },
         [&] { fs::rename(dir.path().string() + ".gone", dir.path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        std::unique_ptr<PortOutput> out = open_port(target, err);
        ASSERT_TRUE(out) << err;
        // Forty pages, so the PDF outgrows the 4096 bytes.
        const std::string bytes = sample(40);
        c.before_finish();
        const bool done = out->write(bytes.data(), bytes.size()) && out->finish();
        const std::string error = out->error();
        // The output goes while the fault is still on, so its clean-up has to cope with that too.
        // The checks wait until after() has run, since is_empty() needs the directory back under
        // its name.
        out.reset();
        c.after();
        EXPECT_FALSE(done);
        EXPECT_NE(error.find(dir.path().filename().string() + ": "), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(dir.path())) << "not even a passing name is left";
    }
}

TEST_F(PdfPort, ALineLongerThanTheSheetIsCondensedNotCut) {
    const std::string wide = "BEGIN " + std::string(100, '=') + " END";   // 110 columns
    ASSERT_EQ(print(target, "SHORT LINE\r\n" + wide + "\r\n\f"), "");
    const fs::path pdf = only_file();
    std::vector<std::string> text = pdf_layout_lines(pdf, 1);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[1], wide);
    // the line's end stays inside the 8 inches of the page's text
    RunOutput r = run_process({"pdftotext", "-bbox", pdf.string(), "-"});
    const size_t at = r.out.find(">END<");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching back from END finds the xMax of that same word, because its box is written before
    // its text.
    const size_t x = r.out.rfind("xMax=\"", at);
    // The 6 skips xMax=" to reach the number. The text is 8 x 72 = 576 points wide with (612 -
    // 576) / 2 = 18 points to its left; 0.5 allows for rounding.
    EXPECT_LE(std::atof(r.out.c_str() + x + 6), 18 + 576 + 0.5);
}

}  // namespace
}  // namespace orb::testing
