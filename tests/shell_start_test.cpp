// Start-up and the main menu, on a headless station with scripted keys.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "runtime/console/keys.hpp"
#include "shell/main/main_menu.hpp"
#include "shell/main/orb.hpp"
#include "output/routing/report_file.hpp"
#include "support/child_station.hpp"
#include "support/station.hpp"

namespace orb {
namespace {

using testing::TempDir;
using testing::TestStation;

// Where the main menu shows entry n (1..11).
std::pair<int, int> entry_pos(int n) {
    // Entries 1 to 6 stand in the left column and 7 to 11 in the right one, two rows apart: entry
    // 3 is at row 7 + 2 * 2 = 11, column 15, and entry 8 at row 7 + 2 * 1 = 9, column 49.
    return n <= 6 ? std::make_pair(7 + 2 * (n - 1), 15) : std::make_pair(7 + 2 * (n - 7), 49);
}

// The order of the members matters: st is built in the directory of dir, and t refers to the
// terminal st owns. They are destroyed in reverse, so the station goes before its directory.
struct Start : ::testing::Test {
    TempDir dir;
    TestStation st{dir.path()};
    HeadlessTerminal& t = *st.term;
    Start() {
        // Copied before a test body runs, because the F1 tests look for topics of this file while
        // the program runs in dir.
        std::filesystem::copy_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP",
                                   dir / "ORBHELP.HLP");
    }
    // The title alone does not prove that the menu has the keyboard: the pause prompt must be gone
    // too, and the About window shows the same prompt while it waits.
    bool on_menu() const { return t.shows("THE COMPLETE ORBWORKS") && !t.shows("Press ENTER to continue"); }
    // The entry the menu highlights, 0 if none.
    int highlighted() const {
        // Goes to -1 as soon as a second entry is highlighted and stays there: with entries 2 and
        // 5 lit it runs 0, 2, -1. A menu with two highlights therefore fails each comparison with
        // an entry number.
        int found = 0;
        for (int n = 1; n <= 11; ++n) {
            auto [r, c] = entry_pos(n);
            if (t.cell(r, c).bg == 7) found = found ? -1 : n;
        }
        return found;
    }
    // Runs the program with the script (see run_script).
    void run() {
        // The script has to lead out of the program by itself, with Ctrl-Esc on the menu or Enter
        // on the Exit entry.
        testing::run_script(t, [&] { ORB(*st); }, "the program ended before the script");
    }
};

TEST_F(Start, OpeningScreenThenTheMenuAtTheirPlaces) {
    // The steps are only queued here and nothing happens before run(). Each then() sees the screen
    // as the keys queued before it have left it.
    t.then([&] {
         EXPECT_TRUE(t.shows("ORBWORKS Ver. 5.6"));
         EXPECT_EQ(t.find("ORBWORKS Ver. 5.6").first, 1);
         EXPECT_EQ(t.text(24, 23, 35), "      Press ENTER to continue      ");
         EXPECT_EQ(t.text(1, 1, 1), "╔");
         EXPECT_EQ(t.text(25, 80, 1), "╝");
     })
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(t.find("THE COMPLETE ORBWORKS").first, 1);
            EXPECT_TRUE(t.shows("F1-HELP"));
            EXPECT_TRUE(t.shows("Ver 5.6"));
            EXPECT_EQ(t.text(2, 3, 8), "12/22/26");
            // In the order of the entry numbers, down the left column first and then down the
            // right, so names[n - 1] belongs at entry_pos(n).
            const char* names[] = {"Order Entry", "Client/Vendor Data", "Invoice Records", "About ORB",
                                   "Product Listing", "Accounts Receivable", "Reports", "Inventory",
                                   "Purchase Orders", "Exit- DOS", "Utilities"};
            for (int n = 1; n <= 11; ++n) {
                auto [r, c] = entry_pos(n);
                EXPECT_EQ(t.text(r, c, static_cast<int>(std::string(names[n - 1]).size())), names[n - 1]) << n;
            }
            EXPECT_EQ(highlighted(), 1);
        })
        .key(K_CTRL_ESC);
    run();
}

TEST_F(Start, AnEmptyDirectoryGetsItsTwelveFiles) {
    t.key(K_ENTER).key(K_CTRL_ESC);
    run();
    for (const char* n : {"COMPANY.DAT", "CLIENTS.DAT", "INVNTORY.DAT", "ORDERS.DAT", "ITEM_ORD.DAT", "PURC_ORD.DAT",
                          "ITEM_PO.DAT", "PAYMETHD.DAT", "TERMS.DAT", "VENDORS.DAT", "SALESPER.DAT", "PAYMENTS.DAT"})
        EXPECT_TRUE(std::filesystem::exists(dir / n)) << n;
    // ORB has returned by now, but the station in st lives on and must still hold its files open.
    for (KeyedFile* f : st->all()) EXPECT_TRUE(f->is_open()) << f->name();
}

TEST_F(Start, OnlyEnterOrCtrlEnterLeaveThePauseField) {
    // A marker value set beforehand, so that a write by the pause field shows: the eight refused
    // keys must leave it and Ctrl-Enter must turn it into Request::Done.
    st->GLO.REQUEST = Request{7};
    t.keys({'x', ' ', K_TAB, K_DOWN, K_UP, K_F(2), K_INS, K_ALT('C')})
        .then([&] {
            EXPECT_EQ(t.beeps(), 8);
            EXPECT_TRUE(t.shows("Press ENTER to continue"));
            EXPECT_EQ(st->GLO.REQUEST, Request{7});
        })
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(st->GLO.REQUEST, Request::Done);
        })
        .key(K_CTRL_ESC);
    run();
}

TEST_F(Start, EscOrCtrlEscOnThePauseFieldGoOnWithoutTouchingRequest) {
    // Each key needs a station of its own, as ORB runs to its end in each round. On the pause
    // Ctrl-Esc goes on to the menu, just as Esc does; the second Ctrl-Esc, on the menu, ends the
    // program.
    for (int key : {K_ESC, K_CTRL_ESC}) {
        TempDir d;
        TestStation s(d.path());
        s->GLO.REQUEST = Request{7};
        s.term->key(key).then([&] { EXPECT_TRUE(s.term->shows("THE COMPLETE ORBWORKS")); }).key(K_CTRL_ESC);
        ORB(*s);
        EXPECT_EQ(s->GLO.REQUEST, Request{7});
        EXPECT_EQ(s.term->beeps(), 0);
    }
}

TEST_F(Start, EscOnTheMenuKeepsTheProgramRunning) {
    // Down moves the highlight to entry 2 first. A menu that Esc closed and opened anew would show
    // entry 1 again.
    t.key(K_ENTER)
        .keys({K_DOWN, K_ESC, K_ESC, K_ESC})
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(highlighted(), 2);
        })
        .key(K_CTRL_ESC);
    run();
}

TEST_F(Start, TheHighlightMovesInTheOrderOfTheEntries) {
    t.key(K_ENTER);
    // n is captured by value because the step runs later, inside run(), when the loop and its
    // variable are gone.
    for (int n = 2; n <= 11; ++n) t.key(K_DOWN).then([&, n] { EXPECT_EQ(highlighted(), n); });
    t.key(K_DOWN).then([&] { EXPECT_EQ(highlighted(), 1); });    // past the last: the first
    t.key(K_UP).then([&] { EXPECT_EQ(highlighted(), 11); });
    // Left goes to the entry before in number, not across the screen: from 11 it goes to 10,
    // although entry 5 stands on the same row in the left column.
    t.key(K_LEFT).then([&] { EXPECT_EQ(highlighted(), 10); });
    t.key(K_HOME).then([&] { EXPECT_EQ(highlighted(), 1); });
    t.key(K_END).then([&] { EXPECT_EQ(highlighted(), 11); });
    t.key(K_CTRL_ESC);
    run();
}

TEST_F(Start, ExitDosEndsTheProgram) {
    // A marker again: leaving by the Exit entry must not write the request.
    st->GLO.REQUEST = Request::Delete;
    t.key(K_ESC);   // leaves the opening screen without touching the request
    // Nine Downs lead from entry 1 to entry 10, the Exit entry. No Ctrl-Esc follows the Enter, so
    // the entry itself has to end the program.
    for (int i = 0; i < 9; ++i) t.key(K_DOWN);
    t.key(K_ENTER);
    run();
    EXPECT_EQ(st->GLO.REQUEST, Request::Delete);
}

TEST_F(Start, CtrlEnterPutsTheCursorBackOnTheMenuAndRunsNothing) {
    t.key(K_ENTER)
        .keys({K_DOWN, K_CTRL_ENTER})
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_FALSE(t.shows("not available"));
            EXPECT_EQ(highlighted(), 2);
        })
        .key(K_CTRL_ESC);
    run();
}

// Every entry of the main menu but Exit runs a procedure of its own.
TEST_F(Start, EveryEntryOfTheMainMenuHasItsProcedure) {
    const auto& entries = main_menu_entries();
    for (int i = 1; i <= static_cast<int>(entries.size()); ++i) {
        const MainMenuEntry& e = entries[static_cast<size_t>(i - 1)];
        // kExitEntry counts from 1 like the entry numbers, while the vector counts from 0; hence
        // the i - 1 above.
        if (i != kExitEntry) {
            EXPECT_TRUE(e.run) << e.text;
        }
    }
}

TEST_F(Start, AboutOrbWaitsForEnterAndSetsRequest) {
    // The marker is set after the opening pause has been left, since that pause can write the
    // request itself. The three Downs lead to entry 4, which must still be highlighted when the
    // window closes.
    t.key(K_ENTER)
        .keys({K_DOWN, K_DOWN, K_DOWN})
        .then([&] { st->GLO.REQUEST = Request{9}; })
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("About ORBWORKS"));
            EXPECT_EQ(t.find("About ORBWORKS").first, 1);
            EXPECT_EQ(t.text(15, 6, 1), "╚");    // the window ends on row 15
            EXPECT_EQ(t.text(14, 23, 35), "      Press ENTER to continue      ");
        })
        .key('x')
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(st->GLO.REQUEST, Request{9});
        })
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(st->GLO.REQUEST, Request::Done);
            EXPECT_TRUE(on_menu());
            EXPECT_FALSE(t.shows("About ORBWORKS"));
            EXPECT_EQ(highlighted(), 4);
            // Enter has just overwritten the marker, so it is set again for the second visit,
            // which Esc closes.
            st->GLO.REQUEST = Request{9};
        })
        .key(K_ENTER)
        .key(K_ESC)   // Esc closes it too, and leaves the request alone
        .then([&] { EXPECT_EQ(st->GLO.REQUEST, Request{9}); })
        .key(K_CTRL_ESC);
    run();
}

TEST_F(Start, F1OnTheMenuShowsMainHelp) {
    // A copy of the screen taken just before the help opens. It lives outside the steps because
    // one step fills it and a later one compares it, cell by cell.
    Grid menu;
    t.key(K_ENTER)
        .then([&] { menu = st->con.grid(); })
        .key(K_F(1))
        .then([&] {
            EXPECT_TRUE(t.shows("Help: The main menu"));
            EXPECT_TRUE(t.shows("The main menu is where every part of ORBWORKS"));
        })
        .key(K_ESC)
        .then([&] { EXPECT_EQ(st->con.grid().cells, menu.cells); })
        .key(K_CTRL_ESC);
    run();
}

TEST_F(Start, F1OnTheOpeningScreenShowsItsHelp) {
    t.key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Help: The opening screen")); })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(t.shows("Press ENTER to continue")); })
        .key(K_ENTER)
        .key(K_CTRL_ESC);
    run();
}

TEST_F(Start, TheReportFileNameIsClaimedForTheRunAndGivenBackAtTheEnd) {
    std::string name;
    // The name is fetched during the run and kept in a local, as it is needed again after the end
    // to see that the file has gone.
    t.then([&] {
         name = st->GLO.REPORTFILE.str();
         EXPECT_TRUE(std::filesystem::exists(dir / name));
     })
        .key(K_ENTER)
        .key(K_CTRL_ESC);
    run();
    // RP3 followed by a number from 1000 to 9999, so the first of the four digits cannot be 0.
    EXPECT_TRUE(std::regex_match(name, std::regex("RP3[1-9][0-9]{3}\\.TMP"))) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / name));
    EXPECT_EQ(st->GLO.HELPFILE, "ORBHELP.HLP");
}

// ---------------------------------------------------------------- the name claim

std::function<int()> draws(std::vector<int> v) {
    // The list and the position are shared, so copies of the returned function go on from one
    // another instead of each starting anew. After the last number it begins again with the first;
    // the list must not be empty, as the remainder is taken by its size.
    auto seq = std::make_shared<std::vector<int>>(std::move(v));
    auto i = std::make_shared<size_t>(0);
    return [seq, i] { return (*seq)[(*i)++ % seq->size()]; };
}

// A report file of a station that is running: the file, with the lock its
// station keeps on it.
class LiveReportFile {
public:
    // The inner block closes the stream, so the text is in the file before the lock is taken.
    LiveReportFile(const std::filesystem::path& p, const std::string& text) {
        { std::ofstream(p) << text; }
        // An flock lock belongs to this opening of the file. Another open of the same file
        // conflicts with it even within one process, which lets a test play several stations.
        fd_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes a lock held elsewhere a failure at once instead of a wait. ADD_FAILURE is
        // used because gtest's ASSERT macros return from the function, which a constructor does
        // not allow.
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot lock " << p;
    }
    ~LiveReportFile() {
        // Closing the descriptor gives up the lock and leaves the file, as the end of a station's
        // process would.
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is set to -1, or its destructor would close the descriptor and drop the lock the
    // new object relies on.
    LiveReportFile(LiveReportFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    LiveReportFile(const LiveReportFile&) = delete;
    LiveReportFile& operator=(const LiveReportFile&) = delete;

private:
    int fd_ = -1;
};

TEST(ReportFileName, NamesInUseAreSkippedAndTwoStationsNeverShareOne) {
    TempDir dir;
    LiveReportFile running(dir / "RP31234.TMP", "another station's report");
    // 1234 is drawn twice and refused twice, being locked; 5678 is the first free number.
    ReportFileClaim a = ReportFileClaim::claim(dir.path(), draws({1234, 1234, 5678}));
    EXPECT_EQ(a.name(), "RP35678.TMP");
    // the second station draws the same numbers
    ReportFileClaim b = ReportFileClaim::claim(dir.path(), draws({1234, 5678, 5678, 4321}));
    EXPECT_EQ(b.name(), "RP34321.TMP");
    EXPECT_TRUE(std::filesystem::exists(dir / "RP35678.TMP"));
    EXPECT_TRUE(std::filesystem::exists(dir / "RP34321.TMP"));
    b.release();
    EXPECT_FALSE(std::filesystem::exists(dir / "RP34321.TMP"));
    EXPECT_EQ(testing::read_file(dir / "RP31234.TMP"), "another station's report");
}

TEST(ReportFileName, StationsDrawingTheSameNumbersAtOnceGetDifferentNames) {
    TempDir dir;
    constexpr int kStations = 8;
    std::vector<std::string> names(kStations);
    // Sized before the threads start, so each thread writes to its own slot and no vector moves
    // its elements. The claims stay alive until the names are compared, so no name is given back
    // and taken again meanwhile.
    std::vector<ReportFileClaim> claims(kStations);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStations; ++i)
        threads.emplace_back([&, i] {
            claims[static_cast<size_t>(i)] =
                ReportFileClaim::claim(dir.path(), draws({1111, 2222, 3333, 4444, 5555, 6666, 7777, 8888}));
            names[static_cast<size_t>(i)] = claims[static_cast<size_t>(i)].name();
        });
    for (auto& t : threads) t.join();
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kStations));
}

TEST(ReportFileName, DrawsOutsideTheRangeAreNotUsed) {
    TempDir dir;
    // 999, 10000 and 0 are passed over; 1000, the lowest number allowed, is taken.
    ReportFileClaim a = ReportFileClaim::claim(dir.path(), draws({999, 10000, 0, 1000}));
    EXPECT_EQ(a.name(), "RP31000.TMP");
}

TEST(ReportFileName, AFileThatIsNoLongerOursIsNeverRemoved) {
    TempDir dir;
    // Held by a pointer so that reset() can end this claim in mid-test, while the other station's
    // file stands under the same name.
    auto a = std::make_unique<ReportFileClaim>(ReportFileClaim::claim(dir.path(), draws({2222})));
    // the report file was deleted during the run and another station took the name
    std::filesystem::remove(dir / "RP32222.TMP");
    ReportFileClaim other = ReportFileClaim::claim(dir.path(), draws({2222}));
    a.reset();
    EXPECT_TRUE(std::filesystem::exists(dir / "RP32222.TMP"));
}

TEST(ReportFileName, EveryNameTakenIsAnErrorNotAnEndlessLoop) {
    TempDir dir;
    // Every name but one in use by a running station: one descriptor each.
    struct rlimit lim {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    // Raises the soft limit when the hard limit allows it. The 8999 locked files need a descriptor
    // each, and the rest of the 10000 are for the test program itself.
    if (lim.rlim_cur < 10000 && lim.rlim_max >= 10000) {
        lim.rlim_cur = 10000;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    }
    if (lim.rlim_cur < 10000) GTEST_SKIP() << "this test needs 10000 open files; the limit is " << lim.rlim_max;
    std::vector<LiveReportFile> running;
    running.reserve(9000);
    for (int n = 1000; n <= 9999; ++n)
        if (n != 7777) running.emplace_back(dir / ("RP3" + std::to_string(n) + ".TMP"), "");
    // random draws keep missing the one free name: the sweep finds it
    ReportFileClaim last = ReportFileClaim::claim(dir.path(), draws({1000}));
    EXPECT_EQ(last.name(), "RP37777.TMP");
    // last still holds 7777, so no name is left of the 9000 and the claim has to throw.
    EXPECT_THROW(ReportFileClaim::claim(dir.path(), draws({1000})), std::runtime_error);
}

// A station that dies leaves its report file; the next station to start
// removes it, and any other file whose station has gone, but never the file
// of a station that is running, nor a file that only looks like one.
TEST(ReportFileName, FilesOfStationsThatDiedAreRemovedByTheNextStart) {
    TempDir dir;
    const int status = testing::in_child_process([&] {
        // SIGKILL lets no destructor run, so the file stays, while the kernel drops the lock with
        // the process. That is the state a dead station leaves.
        ReportFileClaim c = ReportFileClaim::claim(dir.path(), draws({4444}));
        raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(dir / "RP34444.TMP")) << "the killed station's file is left";
    { std::ofstream(dir / "RP35555.TMP") << "an older unclean exit"; }
    LiveReportFile running(dir / "RP36666.TMP", "a running station's report");
    ReportFileClaim here = ReportFileClaim::claim(dir.path(), draws({7777}));
    // Near misses of the name pattern: three digits, a further ending, lower case, letters for
    // digits.
    for (const char* other : {"RP3555.TMP", "RP35555.TMP.BAK", "rp38888.tmp", "RP3ABCD.TMP"})
        std::ofstream(dir / other) << "not a report file";

    ReportFileClaim next = ReportFileClaim::claim(dir.path(), draws({8888}));
    EXPECT_EQ(next.name(), "RP38888.TMP");
    EXPECT_FALSE(std::filesystem::exists(dir / "RP34444.TMP"));
    EXPECT_FALSE(std::filesystem::exists(dir / "RP35555.TMP"));
    EXPECT_EQ(testing::read_file(dir / "RP36666.TMP"), "a running station's report");
    EXPECT_TRUE(std::filesystem::exists(dir / "RP37777.TMP"));
    for (const char* other : {"RP3555.TMP", "RP35555.TMP.BAK", "rp38888.tmp", "RP3ABCD.TMP"})
        EXPECT_TRUE(std::filesystem::exists(dir / other)) << other;
}

// Every name left behind by unclean exits: the program still starts.
TEST(ReportFileName, AllNamesLeftBehindByDeadStationsDoNotStopTheStart) {
    TempDir dir;
    // The streams close at once and nobody holds a lock, so each of the 9000 files counts as left
    // by a dead station.
    for (int n = 1000; n <= 9999; ++n) std::ofstream(dir / ("RP3" + std::to_string(n) + ".TMP"));
    ReportFileClaim c = ReportFileClaim::claim(dir.path(), draws({1234}));
    EXPECT_EQ(c.name(), "RP31234.TMP");
    size_t left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left += e.path().extension() == ".TMP";
    // The one file left is that of c itself: 1234 was cleared with the others and then claimed.
    EXPECT_EQ(left, 1u);
}

TEST(ReportFileName, ADirectoryThatTakesNoFileIsAnError) {
    // A file that cannot be created must not pass for a name in use; the draws would give 1234
    // again and again.
    EXPECT_THROW(ReportFileClaim::claim("/nonexistent-orb-dir", draws({1234})), std::runtime_error);
}

}  // namespace
}  // namespace orb
