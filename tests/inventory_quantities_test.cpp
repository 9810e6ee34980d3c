// INVENTORY and UPD_QUANT: the stock-taking list and its quantities form.
#include "inventory/quantities.hpp"
#include "support/screens.hpp"
#include "runtime/base/text.hpp"
#include "shell/main/orb.hpp"
#include "data/records/layouts/invntory.hpp"

namespace orb {
namespace {

// Plays scripted keys against the stock list and its quantities form, and checks both the screen
// and the stored records. A test first stores its items, then queues keys and checks on t; these
// take effect only inside run, when the script reaches them, so the queue must be complete before
// that call. Scripts enter at the list, at the form through the form helper, or at the main menu.
// List rows begin at screen row 6, while the form's positions are written as 12 plus a column in
// its window. What a script leaves behind is read from the station's buffers and by record number.
struct Quantities : testing::ScreenTest {
    // The returned record number is what stored and form take to find the item again. The fixed
    // class price and comment are there to be read back after an edit, as proof that other fields
    // stay as they were.
    int64_t add_item(Station& s, const std::string& part, const std::string& group, const std::string& desc,
                     double on_hand, double on_order = 0, double min_qty = 0) {
        return testing::put_record(s.INVNTORY, [&](auto& r) {
            r.PARTNUM = part;
            r.GROUPNAME = group;
            r.PRODDESC = desc;
            r.COST = 4;
            r.CLASS1 = 6;
            r.ON_HAND = on_hand;
            r.ON_ORDER = on_order;
            r.MIN_QTY = min_qty;
            r.COMMENTS = "kept";
        });
    }
    int64_t add_item(const std::string& part, const std::string& group, const std::string& desc, double on_hand,
                     double on_order = 0, double min_qty = 0) {
        return add_item(*st, part, group, desc, on_hand, on_order, min_qty);
    }
    InvntoryRec stored(Station& s, int64_t rn) { return testing::stored_record(s.INVNTORY, rn); }
    InvntoryRec stored(int64_t rn) { return stored(*st, rn); }
    // The form's fields, from the screen (the window starts at column 12).
    std::string form_field(int row) const { return trimmed(t.text(row, 12 + 25, 10)); }
    // Row 5 lies between the description and the first quantity. Prompts and error messages share
    // it, so an empty result means that neither is showing.
    std::string form_notice() const { return trimmed(t.text(5, 12 + 13, 30)); }
    // A field of nothing but spaces becomes an empty string, which is how the tests recognise a
    // blank field or an unused list row.
    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        return s;
    }
    // The highlighted row (1..16) of the list, drawn white on black; 0 none.
    int highlighted_row_of_list() const {
        // A second lit row turns found into -1, and it stays there because -1 is nonzero.
        // Expecting row 2 therefore also demands that no other row is lit. Screen row 7 is r = 1
        // and gives 2.
        int found = 0;
        for (int r = 0; r < 16; ++r)
            if (t.cell(6 + r, 3).bg == 7) found = found ? -1 : r + 1;
        return found;
    }
    void form(int16_t request, int64_t rn) {
        // The form works on the record in the buffer, so it has to be read before run. A failed
        // assertion returns from this helper alone: the form does not open, but the calling test
        // goes on to its own checks.
        if (rn) ASSERT_TRUE(st->INVNTORY.get_recno(rn));
        else st->INVNTORY.clear();
        st->GLO.REQUEST = Request{request};
        run(UPD_QUANT);
    }
};

TEST_F(Quantities, TheListShowsItsHeadingsLegendAndItemsInPartNumberOrder) {
    // Stored in reverse, so that a list in order of entry would fail the row checks below.
    add_item("W-200", "WIDGETS", "Large widget", 12, 3, 2.5);
    add_item("A-100", "ANCHORS", "A very long anchor description text", -4);
    t.then([&] {
         EXPECT_EQ(at(2, 3, 18), "Find Part Number :");
         const std::string heads4 = t.row_text(4), heads5 = t.row_text(5);
         for (const char* h : {"Part", "Group", "Product", "On", "Min"})
             EXPECT_NE(heads4.find(h), std::string::npos) << h;
         for (const char* h : {"Number", "Name", "Description", "Hand", "Order", "Qty"})
             EXPECT_NE(heads5.find(h), std::string::npos) << h;
         EXPECT_NE(t.row_text(24).find("[ENTER] To Edit Quantities"), std::string::npos);
         EXPECT_EQ(trimmed(t.text(6, 3, 16)), "A-100");
         EXPECT_EQ(trimmed(t.text(6, 20, 13)), "ANCHORS");
         EXPECT_EQ(trimmed(t.text(6, 34, 17)), "A very long ancho") << "cut to its column";
         EXPECT_EQ(trimmed(t.text(6, 53, 8)), "-4.00");
         EXPECT_EQ(trimmed(t.text(7, 3, 16)), "W-200");
         EXPECT_EQ(trimmed(t.text(7, 53, 8)), "12.00");
         EXPECT_EQ(trimmed(t.text(7, 62, 8)), "3.00");
         EXPECT_EQ(trimmed(t.text(7, 71, 8)), "2.50");
         EXPECT_EQ(trimmed(t.text(8, 3, 16)), "") << "two items, two rows";
     })
        .keys({K_ESC, K_ESC});
    // The run lasts until the list is closed, so the script has to end with the keys that close
    // it, here two Escs.
    run(INVENTORY);
}

TEST_F(Quantities, TheLocatorFindsThePartNumber) {
    add_item("A-100", "ANCHORS", "Anchor", 1);
    add_item("M-500", "MASTS", "Mast", 1);
    add_item("W-200", "WIDGETS", "Widget", 1);
    st->GLO.REQUEST = Request::Choose;
    // One lowercase letter is enough to reach M-500, so the search takes a beginning of the part
    // number and ignores case.
    t.type("m")
        .then([&] { EXPECT_EQ(trimmed(t.text(6, 3, 16)), "M-500") << "the page starts at the item found"; })
        .key(K_ENTER);   // choosing mode: Enter hands the found item back
    run(INVENTORY);
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    // The chosen item comes back in the station's record buffer, so nothing may clear or reread
    // INVNTORY between the run and this check.
    EXPECT_EQ(st->INV.PARTNUM.view(), "M-500");
}

TEST_F(Quantities, EnterEditsTheThreeQuantitiesOfTheHighlightedItemAndStoresThemAsTyped) {
    add_item("A-100", "ANCHORS", "Anchor", 1);
    const int64_t w = add_item("W-200", "WIDGETS", "Widget", 12, 3, 1);
    t.key(K_DOWN).key(K_ENTER)
        .then([&] {
            EXPECT_EQ(trimmed(t.text(2, 12 + 17, 20)), "W-200");
            EXPECT_EQ(trimmed(t.text(3, 12 + 17, 25)), "WIDGETS");
            EXPECT_EQ(trimmed(t.text(4, 12 + 17, 35)), "Widget");
            EXPECT_EQ(at(6, 12 + 4, 20), "Quantity On Hand   :");
            EXPECT_EQ(at(7, 12 + 4, 20), "Quantity On Order  :");
            EXPECT_EQ(at(8, 12 + 4, 20), "Minimum Quantity   :");
            EXPECT_EQ(form_field(6), "12.00");
            EXPECT_EQ(form_notice(), "") << "no message line";
        })
        // a minimum above the quantity on hand is no error: nothing is checked
        .type("-2").key(K_ENTER).type("7.25").key(K_ENTER).type("20.5").key(K_CTRL_ENTER)
        .then([&] {
            // The edited item is second in the list, hence screen row 7. The highlight must still
            // be there after the form closes.
            EXPECT_EQ(trimmed(t.text(7, 53, 8)), "-2.00") << "the list shows the changed item";
            EXPECT_EQ(highlighted_row_of_list(), 2);
        })
        .keys({K_ESC, K_ESC});
    run(INVENTORY);
    const InvntoryRec r = stored(w);
    EXPECT_EQ(r.ON_HAND, -2);
    EXPECT_EQ(r.ON_ORDER, 7.25);
    EXPECT_EQ(r.MIN_QTY, 20.5);
    EXPECT_EQ(r.CLASS1, 6) << "nothing but the quantities changes";
    EXPECT_EQ(r.COMMENTS, "kept");
    // Silence shows that neither the negative count of -2 nor a minimum of 20.5 above it was
    // refused.
    EXPECT_EQ(t.beeps(), 0);
}

TEST_F(Quantities, EscFromTheFormWritesNothing) {
    const int64_t w = add_item("W-200", "WIDGETS", "Widget", 12, 3, 1);
    // Enter has already taken 99 into the field when Esc comes, so this covers a finished entry
    // and not just a half-typed one.
    t.type("99").key(K_ENTER).keys({K_ESC, K_ESC});
    form(2, w);
    // A completed save ends with Done instead, which lets a caller tell the two ways out apart.
    EXPECT_EQ(st->GLO.REQUEST, Request::Change);
    EXPECT_EQ(stored(w).ON_HAND, 12);
}

TEST_F(Quantities, WhatDoesNotFitTheFieldIsRefusedWithTheBell) {
    const int64_t w = add_item("W-200", "WIDGETS", "Widget", 12);
    // six digits before the point and two after fit; a seventh, a third
    // decimal and a letter are refused, each with the bell
    t.type("1234567.891x").key(K_CTRL_ENTER);
    form(2, w);
    // Traced by key: 123456 goes in, 7 rings, the point and 89 go in, 1 rings, x rings. That
    // leaves 123456.89 and three beeps, since a refused key does not end the entry.
    EXPECT_EQ(stored(w).ON_HAND, 123456.89);
    EXPECT_EQ(t.beeps(), 3);
}

TEST_F(Quantities, DelDeletesTheHighlightedItemAfterConfirmation) {
    add_item("A-100", "ANCHORS", "Anchor", 1);
    add_item("W-200", "WIDGETS", "Widget", 1);
    t.key(K_DEL)
        .then([&] {
            // Del opens the same form as an edit does, so the item's part number is looked for in
            // the form's own place.
            EXPECT_EQ(trimmed(t.text(2, 12 + 17, 20)), "A-100");
            EXPECT_EQ(form_notice(), "Press Enter to Delete") << "the user is asked before the item goes";
        })
        .key(K_ESC)   // not confirmed: the item stays
        .then([&] {
            EXPECT_EQ(st->INVNTORY.records(), 2);
            EXPECT_FALSE(t.shows("Press Enter to Delete"));
        })
        .key(K_DEL).key(K_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(6, 3, 16)), "W-200"); })
        .keys({K_ESC, K_ESC});
    run(INVENTORY);
    EXPECT_EQ(st->INVNTORY.records(), 1);
}

TEST_F(Quantities, InsAddsAnItemWithABlankPartNumberAndASecondOneIsRefused) {
    add_item("A-100", "ANCHORS", "Anchor", 1);
    // Only quantities are typed in the form, so an added item keeps a blank part number. Part
    // numbers are unique, which is why the second add below collides with the first.
    t.key(K_INS).type("5").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(6, 3, 16)), "") << "the blank part number sorts first"; })
        .key(K_INS).type("6").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(form_notice(), "CREATES DUPLICATE KEY"); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC});
    run(INVENTORY);
    EXPECT_EQ(st->INVNTORY.records(), 2);
    // Clearing the buffer makes the part number blank, so the keyed read looks for the added item.
    // Finding 5 and not 6 shows that the refused add did not overwrite the first.
    st->INVNTORY.clear();
    ASSERT_TRUE(st->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM));
    EXPECT_EQ(st->INV.ON_HAND, 5);
}

TEST_F(Quantities, AnEmptyFileOpensTheFormInAddModeAndAbandoningItClosesTheList) {
    t.then([&] { EXPECT_TRUE(t.shows("Quantity On Hand   :")); })
        .key(K_ESC);
    run(INVENTORY);
    EXPECT_FALSE(t.shows("Find Part Number :")) << "no list after the abandoned add";
    EXPECT_EQ(st->INVNTORY.records(), 0);

    // The file is still empty, so the second run opens the add form again and the typed 3 goes
    // straight into the quantity on hand without Ins.
    t.type("3").key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(6, 53, 8)), "3.00") << "the list, with the item added"; })
        .keys({K_ESC, K_ESC});
    run(INVENTORY);
    EXPECT_EQ(st->INVNTORY.records(), 1);
}

TEST_F(Quantities, ASaleByAnotherStationWhileTheFormIsOpenIsReportedWithTheStoredValues) {
    const int64_t w = add_item("W-200", "WIDGETS", "Widget", 12, 3, 1);
    // A second station on the same directory shares the data but has buffers of its own, so its
    // write reaches the first station only through the file.
    testing::TestStation other(dir.path());
    ASSERT_TRUE(other->INVNTORY.open(Access::Shared));
    t.type("40").key(K_ENTER)
        .then([&] {   // the other station invoices 5 of them
            // This happens after the form has read 12 and before it saves. The other station reads
            // the record afresh and stores 12 - 5 = 7, so the form's save finds a record that
            // differs from the one it read.
            ASSERT_TRUE(other->INVNTORY.get_recno(w));
            other->INV.ON_HAND -= 5;
            ASSERT_TRUE(other->INVNTORY.put()) << other->error();
        })
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(form_notice(), "CHANGED BY ANOTHER STATION");
            EXPECT_EQ(form_field(6), "7.00") << "the stored value, not the one typed";
            EXPECT_EQ(stored(w).ON_HAND, 7) << "nothing written";
            EXPECT_EQ(t.beeps(), 1);
        })
        .type("8").key(K_CTRL_ENTER);   // the count again, on the fresh record: written
    form(2, w);
    EXPECT_EQ(st->GLO.REQUEST, Request::Done);
    // Read through the other station, so the 8 must have reached the shared file and not just the
    // first station's buffer.
    const InvntoryRec r = stored(*other, w);
    EXPECT_EQ(r.ON_HAND, 8);
    EXPECT_EQ(r.ON_ORDER, 3);
}

TEST_F(Quantities, TheMainMenuEntryOpensTheListAndF1ShowsItsHelp) {
    add_item("A-100", "ANCHORS", "Anchor", 1);
    t.key(K_ENTER);   // the opening screen
    // Seven steps down from the first entry reach the eighth, so adding or moving a menu entry
    // above it means changing this count.
    for (int i = 0; i < 7; ++i) t.key(K_DOWN);
    t.key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Find Part Number :")) << t.screen_text(); })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Stock quantities")) << t.screen_text(); })
        .key(K_ESC)
        .key(K_ENTER)
        .then([&] { EXPECT_TRUE(t.shows("Quantity On Hand   :")); })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("Correcting an item's quantities")) << t.screen_text(); })
        .keys({K_ESC, K_ESC})   // the help, then the form
        .keys({K_ESC, K_ESC})   // the list
        .then([&] { EXPECT_TRUE(t.shows("THE COMPLETE ORBWORKS")); })
        .key(K_CTRL_ESC);
    // Starting at the main program also tests the way through the menu. Each screen opened has to
    // be closed in turn before the last key can end the run from the menu.
    run(ORB);
}

}  // namespace
}  // namespace orb
