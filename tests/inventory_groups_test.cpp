// The lists of the inventory by group: the order, the sale price by the
// order's price class, and choosing.
#include <gtest/gtest.h>

#include "support/forms.hpp"
#include "inventory/groups.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// Runs the pick and view screens of the inventory groups over three stored items and reads the
// results off a headless terminal. Keys and checks are queued on t first and play out once drive
// opens the screen, so a check inside then sees what the keys before it produced. SetUp stores the
// items out of order; by group and then part they stand as B2, Z9, A1 on rows 5 to 7. The outcome
// comes back in a->GLO.REQUEST and a->INV.
struct Groups : DeskTest {

    void put(const char* part, const char* group, double cost, double c1, double c2, double c3) {
        testing::put_record(a->INVNTORY, [&](auto& r) {
            r.PARTNUM = part;
            r.GROUPNAME = group;
            r.COST = cost;
            r.CLASS1 = c1;
            r.CLASS2 = c2;
            r.CLASS3 = c3;
        });
    }
    void SetUp() override {
        put("Z9", "BOLTS", 1, 2, 3, 4);
        put("A1", "TOOLS", 5, 9, 8, 7);
        put("B2", "BOLTS", 1.5, 2.5, 2.25, 2.1);
    }
};

// Price column: window column 69, ten wide; the first row is line 5.
std::string price(const HeadlessTerminal& t, int row) { return trimmed(t.text(row, 69, 10)); }

TEST_F(Groups, PickGroupShowsThePriceOfTheOrdersClass) {
    struct Case {
        uint8_t cls;
        const char* first;  // BOLTS B2
        const char* last;   // TOOLS A1
    } cases[] = {{0, "1.50", "5.00"}, {1, "2.50", "9.00"}, {2, "2.25", "8.00"}, {3, "2.10", "7.00"},
                 {7, "2.10", "7.00"}};   // above 2 prices as class 3, like the order lines
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cls));
        // Set in the order's record in memory; no order is stored. For B2 class 0 shows the cost,
        // 1.50, and class 2 shows CLASS2, 2.25.
        a->ORD.PRICECLASS = c.cls;
        a->INVNTORY.clear();
        a->GLO.REQUEST = Request::Choose;
        t.then([&] {
             EXPECT_TRUE(t.shows("Group Selection Screen"));
             EXPECT_EQ(price(t, 5), c.first);
             EXPECT_EQ(price(t, 7), c.last);
         })
            .key(K_CTRL_ESC);
        drive(a, PICK_GROUP);
        EXPECT_EQ(a->GLO.REQUEST, Request::Choose);   // left without a choice
    }
}

TEST_F(Groups, ViewGroupListsByGroupThenPartAndChangesNothing) {
    const int64_t before = a->INVNTORY.records();
    a->GLO.REQUEST = Request::Done;
    t.then([&] {
         // The group takes 12 columns and a space, so the part number starts at the 14th character
         // of each line.
         EXPECT_EQ(list_rows(t, 5, 3, 30, 16),
                   (std::vector<std::string>{"BOLTS        B2", "BOLTS        Z9", "TOOLS        A1"}));
         EXPECT_EQ(price(t, 5), "2.50");   // class 1
         EXPECT_EQ(t.find("Find Group :"), std::make_pair(2, 3));
         EXPECT_TRUE(t.shows("Then Press [ESC] To Access Detail By Part Number"));
     })
        .key(K_INS).key(K_DEL).key(K_ENTER)
        .then([&] { EXPECT_EQ(a->INVNTORY.records(), before); })
        .type("TO")   // the locator on the group
        .then([&] { EXPECT_EQ(highlighted_row(t, 5, 3, 16), 1); EXPECT_EQ(trimmed(t.text(5, 3, 12)), "TOOLS"); })
        .key(K_CTRL_ESC);
    drive(a, VIEW_GROUP);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
}

TEST_F(Groups, EnterInChoosingModeReturnsTheHighlightedItem) {
    a->ORD.PRICECLASS = 1;
    a->INVNTORY.clear();
    a->GLO.REQUEST = Request::Choose;
    // One step down from B2, the first line, is Z9 in the same group. Enter leaves that record in
    // a->INV and turns Choose into Done.
    t.key(K_DOWN).key(K_ENTER);
    drive(a, PICK_GROUP);
    EXPECT_EQ(a->GLO.REQUEST, Request::Done);
    EXPECT_EQ(a->INV.PARTNUM, "Z9");
}

}  // namespace
}  // namespace orb
