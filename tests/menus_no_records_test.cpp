// NO_RECORDS: the notice that stands in for a screen with nothing to show.
#include "support/screens.hpp"
#include "shell/engines/dialogs.hpp"

namespace orb {
namespace {

using NoRecords = testing::ScreenTest;

// Shows the notice for an empty screen and checks which keys close it, and that the screen beneath
// and the caller's request come back unchanged. The queued checks take place while run executes
// the notice.
TEST_F(NoRecords, ShowsItsTwoLinesAndOnlyEscClosesIt) {
    // Copied before the window opens, to compare once it has closed.
    Grid before = st->con.grid();
    st->GLO.REQUEST = Request::Choose;
    t.then([&] {
         auto [r, c] = t.find("YOU HAVE NO RECORDS TO DISPLAY!");
         EXPECT_GT(r, 0);
         auto [r2, c2] = t.find("[ESC]TO EXIT THIS SCREEN");
         EXPECT_GT(r2, r) << "the way out is told below the notice";
         EXPECT_EQ(t.cursor().visible(), false);
     })
        .keys({K_ENTER, K_CTRL_ENTER, 'x', K_DEL, K_INS})
        .then([&] {
            // Five keys, five beeps: each is refused and the notice stays.
            EXPECT_EQ(t.beeps(), 5);
            EXPECT_TRUE(t.shows("YOU HAVE NO RECORDS TO DISPLAY!"));
        })
        .key(K_ESC);
    run(NO_RECORDS);
    EXPECT_EQ(st->con.grid().cells, before.cells) << "what was under the window is back";
    EXPECT_EQ(st->GLO.REQUEST, Request::Choose);
}

TEST_F(NoRecords, CtrlEscClosesItTooAndF1ShowsItsHelp) {
    t.key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Help: Nothing to show")); })
        .key(K_ESC)
        .then([&] {
            EXPECT_FALSE(t.shows("Help: Nothing to show"));
            EXPECT_TRUE(t.shows("YOU HAVE NO RECORDS TO DISPLAY!")) << "Esc closed the help, not the notice";
        })
        .key(K_CTRL_ESC);
    run(NO_RECORDS);
    // Neither F1 nor the two ways out count as refused keys.
    EXPECT_EQ(t.beeps(), 0);
}

}  // namespace
}  // namespace orb
