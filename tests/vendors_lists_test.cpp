// The vendor lists: by name, by number, and for choosing, with the vendor
// form they call.
#include "support/screens.hpp"
#include "parties/cli_ven_menu.hpp"
#include "parties/vendors.hpp"
#include "shell/engines/browse_list.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/terms.hpp"

namespace orb {
namespace {

// Where a list shows its rows: the first row's screen row, the name's column,
// the number of rows; a highlighted row is shown black on white.
struct ListGeometry {
    int first_row, name_col, rows;
};
// The by-name list fills screen rows 5 to 20 (5 + 16 - 1); the choosing list below fills rows 9 to
// 16.
constexpr ListGeometry kByName{5, 4, 16};
constexpr ListGeometry kPick{9, 12, 8};

// Fixture for the vendor lists and their form. A test queues keys and checks on t, and run plays
// them against the procedure, so the helpers that read the screen belong inside then blocks, while
// stored reads the file and also serves after the run. Text from at has its trailing blanks
// removed but keeps the leading ones, which is why names compare directly and a right-aligned
// number compares as "     3".
struct VendorLists : testing::ScreenTest {
    // Rows count from 1: row 3 of the by-name list is screen row 7 (5 + 3 - 1).
    std::string name_at(const ListGeometry& g, int r) const { return at(g.first_row + r - 1, g.name_col, 32); }
    // Gives the row whose name cell has background 7, 0 when there is none and -1 when there are
    // two or more, so a highlight left behind on an old row is caught too.
    int highlighted(const ListGeometry& g) const {
        int found = 0;
        for (int r = 1; r <= g.rows; ++r)
            if (t.cell(g.first_row + r - 1, g.name_col).bg == 7) found = found ? -1 : r;
        return found;
    }
    std::string highlighted_name(const ListGeometry& g) const {
        // Both 0 and -1 give an empty name, so a comparison with a real vendor fails in either
        // case.
        int r = highlighted(g);
        return r > 0 ? name_at(g, r) : "";
    }
    // Blank rows are skipped, so the result gives the order of the names but not the rows they
    // stand on.
    std::vector<std::string> names(const ListGeometry& g) const {
        std::vector<std::string> v;
        for (int r = 1; r <= g.rows; ++r)
            if (!name_at(g, r).empty()) v.push_back(name_at(g, r));
        return v;
    }
    bool on_form() const { return t.shows("VENDOR NUMBER:"); }
    // The vendor number on the form, as shown or as being edited.
    std::string number_on_form() const {
        std::string s = at(4, 33, 6);
        // When the field is blank the search gives npos; taking the smaller of that and the size
        // makes substr return an empty string instead of throwing. With "     3" the offset is 5
        // and the result "3".
        return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    }
    // Vendor number NUM as stored, or nullopt when there is none.
    std::optional<VendorsRec> stored(int32_t num) {
        // The lookup uses the station's own VENDORS record, so each call replaces what st->VEN
        // held; the caller gets a copy. Any failed read, not just a missing number, comes back as
        // nullopt.
        st->VENDORS.clear();
        st->VEN.VENDOR_NUM = num;
        if (!st->VENDORS.get(VENDORS_KEYS::VEN_NUM_KEY)) return std::nullopt;
        return st->VEN;
    }
};

TEST_F(VendorLists, ByNameInNameOrderWithPhonesHeadingsAndLegend) {
    add_vendor(1, "Zeta Tools");
    st->VEN.DAYPHONE.set_scaled(6035550142);
    // Adding the vendor leaves it as the current record, so this put rewrites Zeta Tools with its
    // telephone.
    ASSERT_TRUE(st->VENDORS.put());
    add_vendor(2, "acme fasteners");
    add_vendor(3, "Bolt Co");
    t.then([&] {
         // The order ignores case: by plain character codes the lower-case "acme fasteners" would
         // come last.
         EXPECT_EQ(names(kByName), (std::vector<std::string>{"acme fasteners", "Bolt Co", "Zeta Tools"}));
         // Zeta Tools is the third name, so its telephone is on row 7.
         EXPECT_EQ(t.text(7, 46, 14), "(603) 555-0142");
         EXPECT_EQ(highlighted(kByName), 1);
         EXPECT_EQ(t.text(2, 3, 13), "Find Vendor :");
         EXPECT_EQ(t.text(4, 4, 11), "Vendor Name");
         EXPECT_EQ(t.text(4, 46, 12), "Phone Number");
         for (const char* s : {"[ENTER]", "to Change", "[INS]", "to Add", "[DEL]", "to Delete"})
             EXPECT_NE(t.row_text(22).find(s), std::string::npos) << s;
     })
        .key(K_DOWN)
        .key(K_DOWN)
        .key(K_DOWN)   // the last record: nothing more
        .then([&] { EXPECT_EQ(highlighted_name(kByName), "Zeta Tools"); })
        .type("bo")
        .then([&] { EXPECT_EQ(highlighted_name(kByName), "Bolt Co"); })
        .keys({K_ESC, K_ESC});
    run(VIEW_VENDORS);
}

TEST_F(VendorLists, InsOnAnEmptyListAddsVendorNumberOne) {
    // Ins opens the form with the number already reserved, Enter passes the number, and Ctrl-Enter
    // saves from the name field without visiting the rest.
    t.key(K_INS)
        .then([&] {
            EXPECT_TRUE(on_form());
            EXPECT_NE(t.row_text(2).find("Record will be Added"), std::string::npos);
            EXPECT_EQ(number_on_form(), "1");
            EXPECT_EQ(st->VENDORS.records(), 1) << "the number is reserved at once";
        })
        .key(K_ENTER)
        .type("Harbor Freight")
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_FALSE(on_form());
            EXPECT_EQ(highlighted_name(kByName), "Harbor Freight");
        })
        .keys({K_ESC, K_ESC});
    run(VIEW_VENDORS);
    auto v = stored(1);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->VENDOR == "Harbor Freight");
    // Still one record: the save filled the reserved one instead of adding a second.
    EXPECT_EQ(st->VENDORS.records(), 1);
}

TEST_F(VendorLists, CancellingANewVendorDeletesItsReservationAndTheNumberComesBack) {
    add_vendor(1, "Acme");
    add_vendor(2, "Bolt Co");
    // Filled inside a then block, because the list is not on the screen until run plays the
    // script.
    std::vector<std::string> before;
    t.then([&] { before = names(kByName); })
        .key(K_INS)
        .then([&] { EXPECT_EQ(number_on_form(), "3"); })
        .key(K_ENTER)
        .type("Crane")   // typed, never saved
        .keys({K_ESC, K_ESC})   // back to the number, then the form is left
        .then([&] {
            EXPECT_FALSE(on_form());
            EXPECT_EQ(names(kByName), before);
            EXPECT_EQ(st->VENDORS.records(), 2);
        })
        .key(K_INS)
        .then([&] { EXPECT_EQ(number_on_form(), "3") << "the same number again"; })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC});
    run(VIEW_VENDORS);
    // Both ways out have been taken by now, Esc from the first form and Ctrl-Esc from the second,
    // and neither may leave a record behind.
    EXPECT_EQ(st->VENDORS.records(), 2);
    EXPECT_FALSE(stored(3));
}

TEST_F(VendorLists, ANumberAnotherVendorHasIsRefused) {
    add_vendor(1, "Acme");
    add_vendor(2, "Bolt Co");
    // Down and Enter open Bolt Co, number 2. Typing 1 clashes with Acme and is refused once on
    // leaving the field and again on saving; 7 is free and goes through.
    t.key(K_DOWN)
        .key(K_ENTER)
        .then([&] { EXPECT_NE(t.row_text(2).find("Record will be Changed"), std::string::npos); })
        .type("1")        // the cursor starts on the number
        .key(K_ENTER)
        .then([&] {
            EXPECT_NE(t.row_text(2).find("CREATES DUPLICATE ENTRY"), std::string::npos) << t.screen_text();
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(t.cursor().row, 4) << "the cursor stays on the number";
        })
        .key(K_CTRL_ENTER)   // saving checks it again
        .then([&] {
            EXPECT_TRUE(on_form());
            // The count of beeps runs on through the script, so 2 means one more since the last
            // check.
            EXPECT_EQ(t.beeps(), 2);
        })
        .type("7")
        .key(K_CTRL_ENTER)
        .keys({K_ESC, K_ESC});
    run(VIEW_VENDORS);
    EXPECT_TRUE(stored(1) && stored(1)->VENDOR == "Acme");
    ASSERT_TRUE(stored(7));
    EXPECT_TRUE(stored(7)->VENDOR == "Bolt Co");
    // Number 2 is gone, so the change renumbered Bolt Co's record and did not leave a copy under
    // the old number.
    EXPECT_FALSE(stored(2));
}

TEST_F(VendorLists, DelAsksOnTheFormAndEnterDeletes) {
    add_vendor(1, "Acme");
    add_vendor(2, "Bolt Co");
    // Del opens the form on Bolt Co and waits. The x only beeps, Enter deletes, and the second
    // Del, on Acme, is called off with Esc.
    t.key(K_DOWN)
        .key(K_DEL)
        .then([&] {
            EXPECT_NE(t.row_text(2).find("Press Enter to Delete"), std::string::npos);
            EXPECT_EQ(t.text(5, 33, 7), "Bolt Co");
        })
        .key('x')   // only Enter confirms
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(names(kByName), std::vector<std::string>{"Acme"}); })
        .key(K_DEL)
        .key(K_ESC)   // and Esc keeps it
        .then([&] { EXPECT_EQ(names(kByName), std::vector<std::string>{"Acme"}); })
        .keys({K_ESC, K_ESC});
    run(VIEW_VENDORS);
    EXPECT_EQ(st->VENDORS.records(), 1);
}

TEST_F(VendorLists, TheFormShowsEveryFieldAtItsPlaceAndSavesThem) {
    add_vendor(4, "Acme");
    // The first Enter opens the form and the next two pass the number and name unchanged. From
    // there each Enter moves one field on, so the typed values must follow the form's order; the
    // bare Enter after the extension skips the evening telephone.
    t.key(K_ENTER)
        .then([&] {
            struct At { int row, col; const char* text; };
            const At labels[] = {{4, 18, "VENDOR NUMBER:"}, {5, 18, "VENDOR NAME:"}, {6, 18, "ADDRESS #1:"},
                                 {7, 18, "ADDRESS #2:"}, {8, 18, "CITY:"}, {8, 55, "STATE:"},
                                 {9, 18, "ZIP CODE:"}, {10, 18, "CONTACT NAME:"}, {11, 18, "DAY PHONE:"},
                                 {11, 50, "EXT:"}, {12, 18, "EVE PHONE:"}, {13, 18, "FAX PHONE:"},
                                 {14, 18, "ACCT NUMBER:"}, {15, 18, "TERMS:"}, {17, 6, "COMMENTS:"}};
            // Each label is read at exactly its own length, so a label shifted by one column
            // fails.
            for (const At& l : labels)
                EXPECT_EQ(t.text(l.row, l.col, static_cast<int>(std::string(l.text).size())), l.text) << l.text;
            EXPECT_EQ(number_on_form(), "4");
            EXPECT_EQ(t.text(5, 33, 4), "Acme");
        })
        .key(K_ENTER)
        .key(K_ENTER)
        .type("12 Mill St").key(K_ENTER)
        .type("Suite 9").key(K_ENTER)
        .type("Dover").key(K_ENTER)
        .type("NH").key(K_ENTER)
        .type("03820").key(K_ENTER)
        .type("Pat Lee").key(K_ENTER)
        .type("60x3555")   // a telephone takes digits only: the x beeps
        .then([&] { EXPECT_EQ(t.beeps(), 1); })
        .type("0199").key(K_ENTER)
        .type("214").key(K_ENTER)
        .key(K_ENTER)
        .type("6035550100").key(K_ENTER)
        .type("A-7781").key(K_ENTER)
        .type("NET 30").key(K_ENTER)
        .type("Ships Tuesdays")
        .key(K_CTRL_ENTER)
        .keys({K_ESC, K_ESC});
    run(VIEW_VENDORS);
    auto v = stored(4);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->ADD1 == "12 Mill St");
    EXPECT_TRUE(v->ADD2 == "Suite 9");
    EXPECT_TRUE(v->CITY == "Dover");
    EXPECT_TRUE(v->STATE == "NH");
    EXPECT_TRUE(v->ZIP == "03820");
    EXPECT_TRUE(v->CONTACT == "Pat Lee");
    // The typed "60x3555" loses its x and leaves 603555; "0199" completes it to 6035550199.
    EXPECT_EQ(v->DAYPHONE.scaled(), 6035550199);
    EXPECT_TRUE(v->EXTENSION == "214");
    // A telephone passed over without typing is stored as zero.
    EXPECT_EQ(v->EVEPHONE.scaled(), 0);
    EXPECT_EQ(v->FAXPHONE.scaled(), 6035550100);
    EXPECT_TRUE(v->ACCTNUM == "A-7781");
    EXPECT_TRUE(v->TERMS == "NET 30");
    EXPECT_TRUE(v->COMMENTS == "Ships Tuesdays");
}

// ---------------------------------------------------------------- by number

TEST_F(VendorLists, ByNumberTheLocatorTakesDigitsAndGoesToThatNumberOrTheNextHigher) {
    // Added out of order, so the list itself has to sort them as 3, 10, 15, 120.
    for (int32_t n : {120, 3, 15, 10}) add_vendor(n, "Vendor " + std::to_string(n));
    // Reads the number on the list's top row, six columns wide and right-aligned, with its leading
    // blanks kept.
    auto first_number = [&] { return at(5, 3, 6); };
    // The locator is followed as it grows and shrinks: 12 goes to 15, the refused letter changes
    // nothing, Backspace leaves 1 and goes to 3, and three zeros make 1000, beyond 120.
    t.then([&] {
         EXPECT_EQ(t.text(2, 3, 19), "Find Vendor Number:");
         EXPECT_EQ(t.text(4, 4, 19), "Number  Vendor Name");
         EXPECT_EQ(t.text(4, 54, 12), "Vendor Phone");
         EXPECT_EQ(first_number(), "     3");
         EXPECT_EQ(at(5, 12, 32), "Vendor 3");
     })
        .type("12")
        .then([&] {
            EXPECT_EQ(at(2, 23, 6), "12");
            EXPECT_EQ(first_number(), "    15") << "no vendor 12: the next number";
            EXPECT_EQ(t.cell(5, 12).bg, 7) << "highlighted";
        })
        .key('a')   // digits only
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(at(2, 23, 6), "12");
        })
        .key(K_BACKSPACE)
        .then([&] { EXPECT_EQ(first_number(), "     3") << "1: the first vendor numbered 1 or more"; })
        .type("000")   // 1000: past the last number, the last vendor
        .then([&] { EXPECT_NE(t.screen_text().find("Vendor 120"), std::string::npos); })
        .keys({K_ESC, K_ESC});
    run(VIEW_VEN_NUM);
}

TEST_F(VendorLists, ByNumberInsReservesTheNextNumber) {
    add_vendor(41, "Acme");
    // The reserved number is one above the highest on file, 41 + 1, not the lowest free one.
    t.key(K_INS)
        .then([&] { EXPECT_EQ(number_on_form(), "42"); })
        .key(K_ENTER)
        .type("Bolt Co")
        .key(K_CTRL_ENTER)
        .then([&] {
            // Back on the list, the new vendor is on the second row and highlighted, so the list
            // stands on what was just saved.
            EXPECT_EQ(at(6, 3, 6), "    42");
            EXPECT_EQ(t.cell(6, 12).bg, 7);
        })
        .keys({K_ESC, K_ESC});
    run(VIEW_VEN_NUM);
    EXPECT_TRUE(stored(42) && stored(42)->VENDOR == "Bolt Co");
}

// ---------------------------------------------------------------- choosing

struct PickVendors : VendorLists {
    PickVendors() {
        // Twelve vendors, numbered by letter: A is 1, H is 8 and L is 12. The tests below count on
        // these numbers.
        for (char c = 'A'; c <= 'L'; ++c) add_vendor(c - 'A' + 1, std::string("Vendor ") + c);
    }
    // As the item form asks: the item's vendor name into VEN:VENDOR.
    bool choose(const std::string& typed) {
        // The record is cleared first, so that only the typed name goes into the search. The
        // vendor picked comes back in st->VEN, where the tests read it after the run; the return
        // value says whether one was picked.
        st->VENDORS.clear();
        st->VEN.VENDOR = typed;
        return choose_through_list(*st, st->VENDORS, VENDORS_KEYS::VEN_KEY, PICK_VENDORS);
    }
};

TEST_F(PickVendors, OpensAtTheItemsVendorAndEnterPicksIt) {
    // A request other than choosing is set beforehand, so that a list that failed to restore it
    // would be noticed at the end.
    st->GLO.REQUEST = Request::Change;
    bool chosen = false;
    t.then([&] {
         EXPECT_EQ(highlighted_name(kPick), "Vendor H");
         EXPECT_EQ(names(kPick).size(), 5u) << "H to L: the list opens at the vendor";
         EXPECT_NE(t.screen_text().find("[INS]"), std::string::npos);
         EXPECT_NE(t.row_text(18).find("to Add New"), std::string::npos);
         EXPECT_NE(t.row_text(18).find("[CTRL]-[ENTER]"), std::string::npos);
         EXPECT_NE(t.row_text(18).find("to View Detail"), std::string::npos);
     })
        .key(K_DOWN)
        .key(K_ENTER);
    // The result is carried out through the captured variable, since choose has to be called while
    // run is playing the keys.
    run([&](Station&) { chosen = choose("Vendor H"); });
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(st->VEN.VENDOR == "Vendor I");
    // One row down from Vendor H (8) is Vendor I (9).
    EXPECT_EQ(st->VEN.VENDOR_NUM, 9);
    EXPECT_EQ(st->GLO.REQUEST, Request::Change) << "the caller's request is given back";
}

TEST_F(PickVendors, ANameWithoutAnExactMatchOpensAtTheNearestAndEscChoosesNothing) {
    // Starts as true, so that the false expected at the end can only come from choose.
    bool chosen = true;
    // Without regard to case, "vendor hz" falls after Vendor H and before Vendor I, so the list
    // opens at the next name, I.
    t.then([&] { EXPECT_EQ(highlighted_name(kPick), "Vendor I"); }).keys({K_ESC, K_ESC});
    run([&](Station&) { chosen = choose("vendor hz"); });
    EXPECT_FALSE(chosen);
}

TEST_F(PickVendors, CtrlEnterOpensTheVendorForChangeAndTheListStaysForChoosing) {
    bool chosen = false;
    // In this list Enter picks and Ctrl-Enter opens the form. The two Enters pass number and name
    // to reach the address; after the save the list is back on Vendor C and a plain Enter picks
    // it.
    t.key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_NE(t.row_text(2).find("Record will be Changed"), std::string::npos);
            EXPECT_EQ(t.text(5, 33, 8), "Vendor C");
        })
        .keys({K_ENTER, K_ENTER})
        .type("1 Main St")
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_FALSE(on_form());
            EXPECT_EQ(highlighted_name(kPick), "Vendor C");
        })
        .key(K_ENTER);
    run([&](Station&) { chosen = choose("Vendor C"); });
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(st->VEN.VENDOR == "Vendor C");
    EXPECT_TRUE(st->VEN.ADD1 == "1 Main St") << "the chosen record is the saved one";
}

TEST_F(PickVendors, InsAddsAVendorThatCanThenBePicked) {
    bool chosen = false;
    // The list opens at Vendor H, but after the save it stands on the new "Vendor Hb", so Enter
    // picks that one. Its number 13 follows the twelve vendors already there.
    t.key(K_INS)
        .then([&] { EXPECT_EQ(number_on_form(), "13"); })
        .key(K_ENTER)
        .type("Vendor Hb")
        .key(K_CTRL_ENTER)
        .then([&] { EXPECT_EQ(highlighted_name(kPick), "Vendor Hb"); })
        .key(K_ENTER);
    run([&](Station&) { chosen = choose("Vendor H"); });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(st->VEN.VENDOR_NUM, 13);
    EXPECT_TRUE(st->VEN.VENDOR == "Vendor Hb");
}

// ---------------------------------------------------------------- from the menu

TEST_F(VendorLists, TheMenuOpensBothListsForMaintenanceWhateverRequestWasLeft) {
    add_vendor(5, "Acme");
    // With this request still in force, Enter on a list would pick the vendor instead of opening
    // it for change.
    st->GLO.REQUEST = Request::Choose;   // left by an earlier choosing list
    // Ctrl-Esc leaves the form and the two Escs leave the list. The menu keeps its place on the
    // first list's line, so a single Down reaches the second; the last Esc leaves the menu.
    t.key(K_DOWN)
        .key(K_ENTER)   // VIEW VENDORS BY NAME
        .then([&] { EXPECT_TRUE(t.shows("Find Vendor :")); })
        .key(K_ENTER)   // changes: the list is not choosing
        .then([&] { EXPECT_NE(t.row_text(2).find("Record will be Changed"), std::string::npos); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC})
        .key(K_DOWN)
        .key(K_ENTER)   // VIEW VENDORS BY NUMBER
        .then([&] { EXPECT_TRUE(t.shows("Find Vendor Number:")); })
        .key(K_ENTER)
        .then([&] { EXPECT_NE(t.row_text(2).find("Record will be Changed"), std::string::npos); })
        .key(K_CTRL_ESC)
        .keys({K_ESC, K_ESC})
        .then([&] { EXPECT_TRUE(t.shows("VIEW VENDORS BY NUMBER")); })
        .key(K_ESC);
    run(VIEW_CLI_VEN);
    EXPECT_EQ(st->GLO.REQUEST, Request::Choose) << "given back to whoever left it";
}

}  // namespace
}  // namespace orb
