// Start-up after a station died: each file it left is checked before use, and
// line 25 says which while the check runs (seconds on a big company).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/engines/open_files.hpp"
#include "runtime/console/keys.hpp"
#include "shell/main/main_scr.hpp"
#include "runtime/storage/pg.hpp"
#include "runtime/storage/pg_store.hpp"
#include "support/child_station.hpp"
#include "support/station.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using testing::TempDir;

// A headless terminal that keeps line 25 of every frame it was shown.
class Line25Recorder : public HeadlessTerminal {
public:
    void present(const Grid& grid, CursorPos cursor, bool full) override {
        HeadlessTerminal::present(grid, cursor, full);
        frames.push_back(row_text(25));
    }
    std::vector<std::string> frames;
    bool showed(const std::string& line) const {
        for (const std::string& f : frames)
            if (f == line) return true;
        return false;
    }
};

std::string centered(const std::string& text) {
    std::string line(80, ' ');
    line.replace((80 - text.size()) / 2, text.size(), text);
    return line;
}

// Writes to COMPANY.DAT and ORDERS.DAT in a child that is then killed before
// it can close them: their journals stay behind, as a crashed station's do.
void write_and_die(const std::filesystem::path& dir) {
    const int status = testing::in_child_process([&] {
        FixedClock clock(date_from_ymd(2026, 12, 22));
        DataFiles d(dir, clock);
        bool ok = d.COMPANY.get_recno(1);
        d.COM.COMPANY = "LEFT BEHIND";
        ok = ok && d.COMPANY.put();
        d.ORDERS.clear();
        d.ORD.ORDER_NUM = 7;
        ok = ok && d.ORDERS.add();
        if (ok) raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not write: " << status;
}

TEST(StartCheck, LineTwentyFiveNamesEachFileWhileItIsChecked) {
    TempDir dir;
    {
        testing::TestStation first(dir.path());
        G_OPENFILES(*first);   // twelve files and the company record
    }
    write_and_die(dir.path());

    auto term = std::make_unique<Line25Recorder>();
    Line25Recorder& t = *term;
    Station st(dir.path(), std::move(term), std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)));
    t.then([&] { EXPECT_TRUE(t.shows("Press ENTER to continue")) << t.screen_text(); }).key(K_ENTER);
    MAIN_SCR(st);

    EXPECT_TRUE(t.showed(centered("CHECKING FILE: COMPANY.DAT")));
    EXPECT_TRUE(t.showed(centered("CHECKING FILE: ORDERS.DAT")));
    for (const char* clean : {"CLIENTS.DAT", "ITEM_ORD.DAT", "PAYMENTS.DAT"})
        EXPECT_FALSE(t.showed(centered(std::string("CHECKING FILE: ") + clean))) << clean << " needed no check";
    EXPECT_EQ(t.row_text(25).find("CHECKING"), std::string::npos) << t.row_text(25);
    EXPECT_EQ(t.keys_left(), 0u);
    // The dead station's writes were recovered, not lost.
    ASSERT_TRUE(st.COMPANY.get_recno(1));
    EXPECT_TRUE(st.COM.COMPANY == "LEFT BEHIND");
}

// A station starting while its server cannot be reached: the start stops at
// the first file with the server's words, after one try to reach it (the
// company record read before the files are opened tries first; the open of
// the same file after it is told at once), and Esc ends the program.
TEST(StartCheck, AServerThatCannotBeReachedStopsTheStartAfterOneTry) {
    TempDir dir, nowhere;
    std::ofstream(dir / SERVER_SETTINGS_FILE) << "host=" << nowhere.path().string() << " user=orb dbname=orb\n";
    auto term = std::make_unique<Line25Recorder>();
    Line25Recorder& t = *term;
    Station st(dir.path(), std::move(term), std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)));
    std::string shown;
    t.then([&] { shown = t.screen_text(); }).key(K_ESC);
    const int64_t before = pg::connect_notes::attempts();
    EXPECT_THROW(MAIN_SCR(st), ProgramExit);
    EXPECT_EQ(pg::connect_notes::attempts() - before, 1);
    EXPECT_NE(shown.find("Cannot Share COMPANY.DAT - Error: SERVER: connection to server on socket"),
              std::string::npos)
        << shown;
    EXPECT_EQ(t.keys_left(), 0u);
}

}  // namespace
}  // namespace orb
