// MENU_UTILS: the utilities menu and what its entries call.
#include "support/screens.hpp"
#include "settings/utilities.hpp"
#include "data/records/layouts/salesper.hpp"

namespace orb {
namespace {

// Drives the utilities menu on a headless terminal and checks what each entry opens and how the
// menu looks on return. Each test first queues keys on t, with checks between them in then()
// blocks, and nothing is played until run(MENU_UTILS) at its end. The checks therefore see the
// screen as it stands at that point of the script. Scripts end with the key that leaves the menu,
// so that run() returns and the state left in st can be examined.
const char* const kItems[] = {"Update Company Information", "Update Salespeople Names", "Pack Order Data Files",
                              "Mass Update Inventory Prices", "More About ORB...", "Mass Update Client Tax Rate"};
constexpr int kItemCol = 27;
// Items are counted from 1 and stand on every second row: item 4 is on row 5 + 2 * 4 = 13.
int item_row(int n) { return 5 + 2 * n; }   // items 1..6 on rows 7, 9, ... 17

struct UtilitiesMenu : testing::ScreenTest {
    // The item the menu highlights (0 if none, -1 if several).
    int highlighted() const {
        // A second highlighted row turns found into -1, and since -1 also counts as true, a third
        // keeps it there instead of replacing it with its own number.
        int found = 0;
        for (int n = 1; n <= 6; ++n)
            if (t.cell(item_row(n), kItemCol).bg == 15) found = found ? -1 : n;
        return found;
    }
    bool on_menu() const { return t.shows(" UTILITIES ") && t.shows("Update Company Information"); }
};

TEST_F(UtilitiesMenu, SixItemsInTheirOrderTheFirstHighlighted) {
    t.then([&] {
         // The item numbers start at 1 and the array at 0, hence n - 1. Thirty cells hold the
         // longest text, which has 28 characters.
         for (int n = 1; n <= 6; ++n) EXPECT_EQ(at(item_row(n), kItemCol, 30), kItems[n - 1]) << n;
         EXPECT_EQ(highlighted(), 1);
     })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(highlighted(), 2); })
        .key(K_UP)
        .key(K_UP)
        .then([&] { EXPECT_EQ(highlighted(), 6) << "up from the first wraps to the last"; })
        .key(K_ESC);
    run(MENU_UTILS);
}

TEST_F(UtilitiesMenu, EscAndCtrlEscReturnWithoutTouchingTheRequest) {
    for (int key : {K_ESC, K_CTRL_ESC}) {
        // Set again for each key, so the second pass can't succeed on what the first one left.
        st->GLO.REQUEST = Request{7};
        t.key(K_DOWN).key(key);
        run(MENU_UTILS);
        EXPECT_EQ(st->GLO.REQUEST, Request{7});
    }
}

TEST_F(UtilitiesMenu, TheMassPriceUpdateCancelledComesBackWithTheHighlightWhereItWas) {
    st->GLO.REQUEST = Request{7};
    // Three steps down from item 1 reach item 4, the number expected again after the cancel.
    t.keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER})
        .then([&] { EXPECT_TRUE(t.shows("THIS PROCEDURE IS NOT REVERSABLE !")); })
        .key(K_ESC)
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_FALSE(t.shows("REVERSABLE"));
            EXPECT_EQ(highlighted(), 4);
            EXPECT_EQ(st->GLO.REQUEST, Request{7}) << "the menu sets no request before its calls";
        })
        .key(K_ESC);
    run(MENU_UTILS);
}

TEST_F(UtilitiesMenu, MoreAboutOrbOpensTheInformationWindowAndComesBack) {
    // A marker to be overwritten: the same value survives a cancelled price update, but here
    // Request::Done has to replace it.
    st->GLO.REQUEST = Request{7};
    // a letter goes to the next item starting with it: Mass..., then More...
    t.keys({'M', 'M'})
        .then([&] { EXPECT_EQ(highlighted(), 5); })
        .key(K_CTRL_ENTER)   // takes the highlighted item like Enter
        .then([&] { EXPECT_TRUE(t.shows("About ORBWORKS")); })
        .key(K_ENTER)
        .then([&] {
            EXPECT_FALSE(t.shows("About ORBWORKS"));
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(highlighted(), 5);
            EXPECT_EQ(st->GLO.REQUEST, Request::Done) << "left as the information window set it";
        })
        .key(K_ESC);
    run(MENU_UTILS);
}

// The frame of the window whose top row shows TITLE: every row inside it has
// its two frame cells, and a blank cell inside each, so that no text is
// written over the frame or runs up against it.
void expect_text_inside_frame(const HeadlessTerminal& t, const std::string& title) {
    // Rows and columns count from 1, so a top of 0 means the title was not found. The ASSERTs end
    // only this helper, not the test that called it.
    const auto [top, title_col] = t.find(title);
    ASSERT_GT(top, 0) << title;
    // Both walks start at the title and stop at the nearest corner or at the screen's edge, column
    // 1 or 80. The two checks after them tell a corner from an edge.
    int left = title_col, right = title_col;
    while (left > 1 && t.text(top, left, 1) != "╔") --left;
    while (right < 80 && t.text(top, right, 1) != "╗") ++right;
    ASSERT_EQ(t.text(top, left, 1), "╔") << title;
    ASSERT_EQ(t.text(top, right, 1), "╗") << title;
    // Follows the left border down to its corner. Without one the loop ends with bottom at 26,
    // which the check against 25 catches.
    int bottom = top + 1;
    while (bottom <= 25 && t.text(bottom, left, 1) != "╚") ++bottom;
    ASSERT_LE(bottom, 25) << title;
    // Only the rows strictly between the two borders: with top 5 and bottom 19, rows 6 to 18.
    for (int r = top + 1; r < bottom; ++r) {
        EXPECT_EQ(t.text(r, left, 1), "║") << title << ", row " << r << ": " << t.row_text(r);
        EXPECT_EQ(t.text(r, right, 1), "║") << title << ", row " << r << ": " << t.row_text(r);
        EXPECT_EQ(t.text(r, left + 1, 1), " ") << title << ", row " << r << ": " << t.row_text(r);
        EXPECT_EQ(t.text(r, right - 1, 1), " ") << title << ", row " << r << ": " << t.row_text(r);
    }
}

TEST_F(UtilitiesMenu, TheMenuAndTheAboutWindowKeepTheirTextsInsideTheirFrames) {
    // The frame has to be measured inside then(), while its window is on the screen; after run()
    // the menu has already been left.
    t.then([&] {
         expect_text_inside_frame(t, " UTILITIES ");
         EXPECT_TRUE(t.shows("Enter: select   Esc: main menu   F1: help")) << "the key line whole";
     })
        .keys({'M', 'M', K_ENTER})
        .then([&] {
            expect_text_inside_frame(t, "About ORBWORKS");
            for (const char* words : {"Order processing", "reports.", "Several stations",
                                      "for help."})
                EXPECT_TRUE(t.shows(words)) << words;
        })
        .key(K_ENTER)
        .key(K_ESC);
    run(MENU_UTILS);
}

TEST_F(UtilitiesMenu, TheFirstItemIsTheCompanyForm) {
    t.key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("COMPANY INFORMATION"));
            EXPECT_TRUE(t.shows("Record will be Changed"));
        })
        .key(K_ESC)
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(highlighted(), 1);
        })
        .key(K_ESC);
    run(MENU_UTILS);
}

TEST_F(UtilitiesMenu, SalespeopleAreMaintainedEvenWhenAChoosingRequestWasLeft) {
    st->SALESPER.clear();
    st->SAL.SALESPERSON = "Dana";
    ASSERT_TRUE(st->SALESPER.add());
    // With this request left in place, Enter on a name could be taken as a pick. The test expects
    // the change form instead, and the same request back once the menu returns.
    st->GLO.REQUEST = Request::Choose;
    t.keys({K_DOWN, K_ENTER})
        .then([&] { EXPECT_TRUE(t.shows("Dana")); })
        .key(K_ENTER)   // not a pick: the name opens for change
        .then([&] {
            EXPECT_TRUE(t.shows("Salesperson Form"));
            EXPECT_TRUE(t.shows("Record will be Changed"));
        })
        .type("Dana Reyes")
        .key(K_CTRL_ENTER)
        .keys({K_ESC, K_ESC})
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(highlighted(), 2);
            EXPECT_EQ(st->GLO.REQUEST, Request::Choose) << "the request is given back";
        })
        .key(K_ESC);
    run(MENU_UTILS);
    // Reads the record from the file again, so the comparison is with what was saved and not with
    // what the form left in SAL.
    ASSERT_TRUE(st->SALESPER.get_recno(1));
    EXPECT_TRUE(st->SAL.SALESPERSON == "Dana Reyes");
}

TEST_F(UtilitiesMenu, PackingCancelledOnItsWarningLeavesTheFilesOpen) {
    t.keys({K_DOWN, K_DOWN, K_ENTER})
        .then([&] { EXPECT_TRUE(t.shows("PRESS ANY KEY TO CONTINUE OR [ESC] TO CANCEL!")); })
        .key(K_ESC)
        .then([&] {
            EXPECT_TRUE(on_menu());
            EXPECT_EQ(highlighted(), 3);
        })
        .key(K_ESC);
    run(MENU_UTILS);
    // Checked after the menu has ended, for every file in st, so one left closed by the cancelled
    // packing is reported by name.
    for (KeyedFile* f : st->all()) EXPECT_TRUE(f->is_open()) << f->name();
}

TEST_F(UtilitiesMenu, TheLastItemIsTheMassTaxUpdate) {
    add_client(1, "ACME", 3);
    // End goes straight to item 6, and the cancel must bring the highlight back there, not to the
    // first item.
    t.keys({K_END, K_ENTER})
        .then([&] { EXPECT_TRUE(t.shows("THIS PROCEDURE IS NOT REVERSABLE !")); })
        .key(K_ESC)
        .then([&] { EXPECT_EQ(highlighted(), 6); })
        .key(K_ESC);
    run(MENU_UTILS);
}

TEST_F(UtilitiesMenu, F1ShowsTheMenusHelp) {
    // The first Esc closes only the help and the menu must still be there; the second one leaves
    // it.
    t.key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Help: The utilities menu")); })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(on_menu()); })
        .key(K_ESC);
    run(MENU_UTILS);
}

}  // namespace
}  // namespace orb
