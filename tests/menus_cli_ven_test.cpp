// VIEW_CLI_VEN: the menu of the client and vendor lists.
#include "support/screens.hpp"
#include "parties/cli_ven_menu.hpp"

namespace orb {
namespace {

// Runs the client and vendor menu on scripted keys and checks its items, its highlight, the list
// behind the first item and its help. Checks queued on t take place while run executes the menu,
// and run also fails if keys are left over.
const char* const kItems[] = {"VIEW CLIENT  BY NAME", "VIEW VENDORS BY NAME", "VIEW VENDORS BY NUMBER"};
constexpr int kItemCol = 30;
int item_row(int n) { return 7 + 2 * n; }   // items 1..3 on rows 9, 11, 13

struct CliVenMenu : testing::ScreenTest {
    // Gives the number of the item whose first cell has background 15, 0 if none has it, and -1 if
    // more than one has.
    int highlighted() const {
        int found = 0;
        for (int n = 1; n <= 3; ++n)
            if (t.cell(item_row(n), kItemCol).bg == 15) found = found ? -1 : n;
        return found;
    }
};

TEST_F(CliVenMenu, ThreeItemsInTheirOrderAndEscOrCtrlEscLeave) {
    for (int key : {K_ESC, K_CTRL_ESC}) {
        st->GLO.REQUEST = Request{7};
        t.then([&] {
             for (int n = 1; n <= 3; ++n) EXPECT_EQ(at(item_row(n), kItemCol, 24), kItems[n - 1]) << n;
             EXPECT_EQ(highlighted(), 1);
         })
            .key(K_DOWN)
            .then([&] { EXPECT_EQ(highlighted(), 2); })
            .key(key);
        run(VIEW_CLI_VEN);
        EXPECT_EQ(st->GLO.REQUEST, Request{7});
    }
}

TEST_F(CliVenMenu, TheFirstItemIsTheClientListForMaintenance) {
    add_client(1, "Acme");
    // Choose must not reach the client list: Enter there opens the form instead of picking. The
    // value is back when the menu ends.
    st->GLO.REQUEST = Request::Choose;
    t.key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("Find Client :"));
            EXPECT_TRUE(t.shows("Acme"));
        })
        .key(K_ENTER)   // changes: the list is not choosing
        .then([&] { EXPECT_TRUE(t.shows("Record will be Changed")); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC})
        .then([&] {
            EXPECT_EQ(highlighted(), 1);
            EXPECT_FALSE(t.shows("Find Client :"));
        })
        .key(K_ESC);
    run(VIEW_CLI_VEN);
    EXPECT_EQ(st->GLO.REQUEST, Request::Choose);
}

TEST_F(CliVenMenu, F1ShowsItsHelp) {
    t.key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Help: Client and vendor data")); })
        .key(K_ESC)
        .then([&] { EXPECT_EQ(highlighted(), 1); })
        .key(K_ESC);
    run(VIEW_CLI_VEN);
}

}  // namespace
}  // namespace orb
