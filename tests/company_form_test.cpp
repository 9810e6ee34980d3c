// UPD_COMPANY: the company record on one screen.
#include "support/screens.hpp"
#include "settings/company.hpp"
#include "data/records/layouts/company.hpp"

namespace orb {
namespace {

// Fields in screen order, from the first data field: 11 Enters from the
// company name reach the class 1 margin.
constexpr int kToMargin1 = 11;
// Past the three margins (11 to 13) and the label of the first factor (14).
constexpr int kToFactor3 = 15;
constexpr int kToInvoiceNum = 21;

// Record 1 must exist before this constructor runs, since set() reads it and writes it back
// instead of adding one. As in a script for any screen test, keys queued on t take effect in the
// next run().
struct CompanyForm : testing::ScreenTest {
    CompanyForm() {
        set(*st, [](CompanyRec& c) {
            c.COMPANY = "Harbor Supply";
            c.ADD1 = "1 Dock Road";
            c.ADD2 = "Unit 4";
            c.CITY = "Portsmouth";
            c.STATE = "NH";
            c.ZIP = "03801";
            c.PHONE = "(603) 555-0100";
            c.TAXPCT = 7.25;
            c.COM1 = "Thank you for your business";
            c.C1MARGIN = 25;
            c.C2MARGIN = 40;
            c.C3MARGIN = 55.5;
            c.TIMEFIN3 = "12 MO";
            // Factors are stored with ten decimal places: 500000000 / 10^10 is 0.05. FIN4 is not
            // set here and is expected to show as zero.
            c.FIN3.set_scaled(500000000);   // 0.05
            c.TIMEFIN4 = "24 MO";
            c.FIN5.set_scaled(333333333);   // 0.0333333333
            c.PRINTER = "IBM";
            c.INVOICE_NUM = 1041;
        });
    }
    // A void function, because the ASSERT macros cannot be used in a constructor or in a function
    // that returns a value. It reads the record afresh before the change, so fields the change
    // does not touch keep what the file holds.
    static void set(Station& s, const std::function<void(CompanyRec&)>& change) {
        ASSERT_TRUE(s.COMPANY.get_recno(1)) << s.error();
        change(s.COM);
        ASSERT_TRUE(s.COMPANY.put()) << s.error();
    }
    // Reads through a second station, so the answer comes from the file and not from what st has
    // in memory. The record is returned by value because that station is gone when the function
    // ends.
    CompanyRec stored() {
        testing::TestStation other(dir.path());
        EXPECT_TRUE(other->COMPANY.open(Access::Shared));
        EXPECT_TRUE(other->COMPANY.get_recno(1));
        return other->COM;
    }
    void enters(int n) {
        for (int i = 0; i < n; ++i) t.key(K_ENTER);
    }
};

TEST_F(CompanyForm, EveryFieldAtItsPlaceWithTheStoredValue) {
    // Changed in memory only, with no put(). The form must read record 1 again when it opens, or
    // this text would show in place of "Harbor Supply".
    st->COM.COMPANY = "whatever this station read long ago";
    struct At { int row, col; const char* text; };
    // Numbers are given with their padding, margins in 7 cells and factors as a point and ten
    // digits without a leading zero.
    const At fields[] = {
        {2, 34, "Harbor Supply"}, {3, 34, "1 Dock Road"}, {4, 34, "Unit 4"},
        {5, 34, "Portsmouth"}, {5, 63, "NH"}, {6, 34, "03801"}, {7, 34, "(603) 555-0100"},
        {7, 71, "  7.25"}, {11, 11, "Thank you for your business"},
        {17, 36, "  25.00"}, {17, 54, "  40.00"}, {17, 72, "  55.50"},
        {19, 5, "12 MO"}, {19, 29, ".0500000000"}, {19, 41, "24 MO"}, {19, 47, ".0000000000"}, {19, 66, ".0333333333"},
        {21, 25, "IBM"}, {23, 25, "     1041"},
    };
    const At labels[] = {
        {2, 20, "COMPANY NAME"}, {7, 50, "DEFAULT SALES TAX %:"}, {17, 7, "PRICE CLASS 1 DEFAULT MARGIN"},
        {17, 46, "CLASS 2"}, {17, 64, "CLASS 3"}, {19, 11, "FINANCING FACTOR"}, {21, 6, "PRINTER EMULATION"},
        {21, 32, "(Use IBM For Line Drawing Capability)"}, {23, 7, "CURRENT INVOICE #"},
        {10, 11, "Enter Comments Unique To Your Company To Be Printed On Invoices."},
        {15, 11, "(These comments will automatically center when printed.)"},
    };
    t.then([&] {
         for (const At& f : fields)
             EXPECT_EQ(t.text(f.row, f.col, static_cast<int>(std::string(f.text).size())), f.text)
                 << f.row << "," << f.col;
         for (const At& l : labels)
             EXPECT_EQ(t.text(l.row, l.col, static_cast<int>(std::string(l.text).size())), l.text) << l.text;
         EXPECT_TRUE(t.row_text(24).find("Record will be Changed") != std::string::npos) << t.screen_text();
     })
        .key(K_ESC);
    run(UPD_COMPANY);
}

TEST_F(CompanyForm, AMarginOutsideZeroTo99999BeepsAndKeepsTheCursor) {
    // A margin field is 7 cells wide, so the cursor may stand anywhere from its first column to
    // six further on.
    auto on_margin = [&](int col) {
        EXPECT_EQ(t.cursor().row, 17);
        EXPECT_GE(t.cursor().col, col);
        EXPECT_LE(t.cursor().col, col + 6);
    };
    enters(kToMargin1);
    // 1000 is over the limit of 999.99, so Enter rings once and stays at column 36. The 999.99
    // typed next replaces it and moves on to class 2 without another bell.
    t.type("1000")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            on_margin(36);
        })
        .type("999.99")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            on_margin(54);
        })
        .type("1000.01")
        .key(K_CTRL_ENTER)   // saving checks it too
        .then([&] {
            EXPECT_EQ(t.beeps(), 2);
            on_margin(54);
        })
        .key(K_CTRL_ESC);
    run(UPD_COMPANY);
    CompanyRec c = stored();
    // The 999.99 had passed its own check, but nothing reaches the file until the whole form is
    // saved, so the cancel leaves 25.
    EXPECT_EQ(c.C1MARGIN, 25) << "nothing written";
    EXPECT_EQ(c.C2MARGIN, 40);

    // A value stored by another tool stops the save on its field as well.
    set(*st, [](CompanyRec& rec) { rec.C3MARGIN = 1500; });
    // Saving from the first field checks margins the cursor has not visited, and moves it to the
    // class 3 field at column 72. The bell count carries on from the first run, hence 3.
    t.key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), 3);
            on_margin(72);
        })
        .key(K_CTRL_ESC);
    run(UPD_COMPANY);
    EXPECT_EQ(stored().C3MARGIN, 1500);
}

TEST_F(CompanyForm, MarginsOfZeroAnd99999AreSavedAndShownWhenOpenedAgain) {
    // Starts from a value other than Change, so that the check after the save shows the form has
    // set it.
    st->GLO.REQUEST = Request::Done;
    enters(kToMargin1);
    t.type("999.99").key(K_ENTER).type("0").key(K_ENTER).type("12.5").key(K_CTRL_ENTER);
    run(UPD_COMPANY);
    EXPECT_EQ(st->GLO.REQUEST, Request::Change) << "a save leaves 2";
    CompanyRec c = stored();
    EXPECT_DOUBLE_EQ(c.C1MARGIN, 999.99);
    EXPECT_EQ(c.C2MARGIN, 0);
    EXPECT_DOUBLE_EQ(c.C3MARGIN, 12.5);
    EXPECT_TRUE(c.COMPANY == "Harbor Supply") << "the other fields as they were";
    EXPECT_EQ(c.INVOICE_NUM, 1041);

    t.then([&] {
         EXPECT_EQ(t.text(17, 36, 7), " 999.99");
         EXPECT_EQ(t.text(17, 54, 7), "   0.00");
         EXPECT_EQ(t.text(17, 72, 7), "  12.50");
     })
        .key(K_ESC);
    run(UPD_COMPANY);
    EXPECT_EQ(st->GLO.REQUEST, Request::Change) << "Esc leaves the request as it was";
}

TEST_F(CompanyForm, TextFinancingPrinterAndInvoiceNumberAreSaved) {
    t.type("Harbor Supply Co").key(K_ENTER);
    // The Enter after the name was the first step, so 19 more make 20, which is the printer, one
    // before the invoice number. Typing on arrival replaces a field's text, so the name is not
    // appended to the old one.
    enters(kToInvoiceNum - 2);   // to the printer
    t.key(' ')                   // IBM -> EPSON
        .key(K_ENTER)
        .type("2000")
        .key(K_ENTER);           // past the last field: saved
    run(UPD_COMPANY);
    CompanyRec c = stored();
    EXPECT_TRUE(c.COMPANY == "Harbor Supply Co");
    EXPECT_TRUE(c.PRINTER == "EPSON");
    EXPECT_EQ(c.INVOICE_NUM, 2000);
    EXPECT_EQ(c.FIN3.scaled(), 500000000) << "factors kept to ten places";
    EXPECT_EQ(st->COMPANY.records(), 1);
}

TEST_F(CompanyForm, FinancingFactorsAreLeftWithEnterTypedAndSavedToTenPlaces) {
    auto on_label = [&](int col) {   // the 5-wide label text of the next factor
        EXPECT_EQ(t.cursor().row, 19);
        EXPECT_GE(t.cursor().col, col);
        EXPECT_LE(t.cursor().col, col + 4);
    };
    enters(kToFactor3);
    t.then([&] {
         EXPECT_EQ(t.text(19, 29, 11), ".0500000000");
         EXPECT_EQ(t.cursor().row, 19);
     })
        .key(K_ENTER)   // the stored 0.05 left as it is
        .then([&] {
            EXPECT_EQ(t.beeps(), 0);
            on_label(41);
        })
        .key(K_ENTER)
        .type("0.05")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(t.beeps(), 0);
            EXPECT_EQ(t.text(19, 47, 11), ".0500000000");
            on_label(60);
        })
        .key(K_ENTER)
        .type("1")   // no room for a whole digit
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(t.text(19, 66, 11), ".0333333333");
        })
        .type(".125")
        .key(K_CTRL_ENTER);
    run(UPD_COMPANY);
    CompanyRec c = stored();
    EXPECT_EQ(c.FIN3.scaled(), 500000000);
    EXPECT_EQ(c.FIN4.scaled(), 500000000) << "0.05 typed is 0.0500000000";
    EXPECT_EQ(c.FIN5.scaled(), 1250000000);

    t.then([&] {
         EXPECT_EQ(t.text(19, 47, 11), ".0500000000");
         EXPECT_EQ(t.text(19, 66, 11), ".1250000000");
     })
        .key(K_CTRL_ESC);
    run(UPD_COMPANY);
}

TEST_F(CompanyForm, WhateverTheRequestItChangesRecordOneAndNothingElse) {
    // Each pass writes a different name, so a save that did not happen would be noticed. The last
    // one leaves "Tax 5", which the cancel loop below relies on.
    for (int16_t request : std::initializer_list<int16_t>{0, 1, 3, 4, 5}) {
        st->GLO.REQUEST = Request{request};
        t.type("Tax " + std::to_string(request)).key(K_CTRL_ENTER);
        run(UPD_COMPANY);
        EXPECT_EQ(st->GLO.REQUEST, Request::Change) << request;
        EXPECT_EQ(st->COMPANY.records(), 1) << request;
        EXPECT_TRUE(stored().COMPANY == "Tax " + std::to_string(request)) << request;
    }
    // and a cancel gives each request back untouched
    for (int16_t request : std::initializer_list<int16_t>{0, 1, 3, 4, 5}) {
        st->GLO.REQUEST = Request{request};
        t.type("Never saved").key(K_CTRL_ESC);
        run(UPD_COMPANY);
        EXPECT_EQ(st->GLO.REQUEST, Request{request});
        EXPECT_TRUE(stored().COMPANY == "Tax 5");
    }
}

TEST_F(CompanyForm, ASaveAfterAnotherStationSavedShowsItsValuesAndWritesNothing) {
    testing::TestStation other(dir.path());
    ASSERT_TRUE(other->COMPANY.open(Access::Shared));
    t.type("Mine").key(K_ENTER)
        .then([&] { set(*other, [](CompanyRec& c) { c.COMPANY = "Theirs"; c.TAXPCT = 6; }); })
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_NE(t.row_text(24).find("CHANGED BY ANOTHER STATION"), std::string::npos) << t.screen_text();
            EXPECT_EQ(t.text(2, 34, 6), "Theirs");
            EXPECT_EQ(t.text(7, 71, 6), "  6.00");
            EXPECT_TRUE(stored().COMPANY == "Theirs");
        })
        .type("Mine again")
        .key(K_CTRL_ENTER);
    run(UPD_COMPANY);
    CompanyRec c = stored();
    EXPECT_TRUE(c.COMPANY == "Mine again");
    EXPECT_EQ(c.TAXPCT, 6) << "the other station's tax is kept";
    EXPECT_EQ(st->GLO.REQUEST, Request::Change);
}

}  // namespace
}  // namespace orb
