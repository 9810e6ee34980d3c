// MAIN_SCR, the opening screen, and ABOUT_ORB, the information window.
#include <string>

#include "data/open_files.hpp"
#include "data/station.hpp"
#include "runtime/help.hpp"
#include "inventory/mass_update.hpp"
#include "settings/utilities.hpp"
#include "runtime/keys.hpp"
#include "runtime/palette.hpp"
#include "runtime/screen.hpp"
#include "runtime/windows.hpp"
#include "shell/orb.hpp"
#include "shell/version.hpp"

namespace orb {

namespace {
constexpr const char* kPressEnter = "      Press ENTER to continue      ";

// Waits at the screen's pause field: true when left with Enter or
// Ctrl-Enter, false with Esc or Ctrl-Esc. Other keys sound the bell (the
// pause field does that).
bool wait_at_pause(Screen& s) {
    for (;;) {
        int k = s.accept();
        if (k == K_ENTER || k == K_CTRL_ENTER) return true;
        if (k == K_ESC || k == K_CTRL_ESC) return false;
    }
}
}  // namespace

void MAIN_SCR(Station& st) {
    // 1. The opening screen.
    const std::string title = std::string("ORBWORKS Ver. ") + program_version();
    Screen s(st.con, full_screen(title),
             "OPENHELP");
    auto centered = [&](int row, const std::string& text) {
        s.text(row, 1 + (80 - static_cast<int>(text.size())) / 2, text);
    };
    centered(4, "O R B W O R K S");
    centered(6, "Order processing and sales administration");
    centered(8, "Quotations and invoices  -  Clients and vendors  -  Inventory");
    centered(9, "Purchase orders  -  Receivables  -  Reports");
    s.text(14, 13, "Keys on every screen");
    s.text(15, 13, "F1          help on the screen");
    s.text(16, 13, "Enter       complete the field      Esc    back a field");
    s.text(17, 13, "Ctrl-Enter  take all fields (also Ctrl-S, F12 or Alt-Enter)");
    s.text(18, 13, "Ctrl-Esc    leave the screen at once (also Ctrl-Q)");
    s.open();

    // 2. The company record, so that G_OPENFILES knows whether the files are
    // shared. A failed read is of no concern here.
    st.COMPANY.open(Access::Shared);
    st.COMPANY.get_recno(1);
    std::string company = st.COM.COMPANY.str();

    // 3. Close the files, in this order. ITEM_PO is closed as well (last), so
    // that every one of the twelve is opened afresh below.
    st.COMPANY.close();
    st.PURC_ORD.close();
    st.PAYMENTS.close();
    st.SALESPER.close();
    st.VENDORS.close();
    st.TERMS.close();
    st.PAYMETHD.close();
    st.ITEM_ORD.close();
    st.ORDERS.close();
    st.INVNTORY.close();
    st.CLIENTS.close();
    st.ITEM_PO.close();

    // 4. Open them all, with their own messages on line 25.
    G_OPENFILES(st);

    // 5. Draw the screen again over whatever the opening wrote; the pause
    // field shows from now on, when there is something to continue to.
    if (!company.empty()) centered(11, company.substr(0, 70));
    // A price update cut short (the station that ran it died) is told, with
    // how far it got, until it is run to its end.
    if (const std::string unfinished = unfinished_price_update(st); !unfinished.empty()) {
        centered(20, unfinished);
        centered(21, "Run Mass Update Inventory Prices again to complete it.");
    }
    // The same for the clients' tax rates.
    if (const std::string unfinished = unfinished_tax_update(st); !unfinished.empty()) {
        centered(18, unfinished);
        centered(19, "Run Mass Update Client Tax Rate again to complete it.");
    }
    s.pause(24, 23, kPressEnter);
    s.reopen();

    // 6. Wait for Enter.
    if (wait_at_pause(s)) st.GLO.REQUEST = Request::Done;
}

void ABOUT_ORB(Station& st) {
    Screen s(st.con, {.row = 1, .col = 6, .rows = 15, .cols = 70, .frame = Frame::Double,
                      .title = "About ORBWORKS", .fg = kPanelFg, .bg = kPanelBg},
             "ABOUTHELP");
    const std::string ver = std::string("ORBWORKS  Version ") + program_version();
    s.text(3, 1 + (70 - static_cast<int>(ver.size())) / 2, ver);
    // the text in lines that keep clear of the frame on both sides
    constexpr int kTextCol = 5, kTextWidth = 70 - 2 * (kTextCol - 1);
    int row = 5;
    for (const char* paragraph :
         {"Order processing and sales administration for a small business: quotations and invoices with "
          "their line items, clients, vendors, inventory with three price classes, purchase orders, "
          "receiving, payments against open invoices, and some forty reports.",
          "Several stations may share one data directory; each keeps its own report file. Press F1 on any "
          "screen for help."}) {
        for (const std::string& l : wrap_text(paragraph, kTextWidth)) s.text(row++, kTextCol, l);
        ++row;
    }
    s.pause(14, 18, kPressEnter);
    if (wait_at_pause(s)) st.GLO.REQUEST = Request::Done;
}

}  // namespace orb
