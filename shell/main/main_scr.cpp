// MAIN_SCR, the opening screen.
//
// Names alike, which is which:
//   MAIN_MENU  the main menu (shell/main/main_menu.cpp)
//   MAIN_SCR   the opening screen, shown once by MAIN_MENU (here)
#include "shell/main/main_scr.hpp"

#include "orders/invoicing.hpp"
#include "purchasing/on_order.hpp"
#include "receivables/invoice_balance.hpp"
#include "purchasing/receiving.hpp"

#include <string>

#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "runtime/console/help.hpp"
#include "inventory/mass_update.hpp"
#include "settings/tax_update.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/version.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {

void MAIN_SCR(Station& st) {
    // The opening screen: the title, what the system does, the keys of every screen.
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

    // The company record, so that G_OPENFILES knows whether the files are
    // shared. A failed read is of no concern here.
    st.COMPANY.open(Access::Shared);
    st.COMPANY.get_recno(1);
    std::string company = st.COM.COMPANY.str();

    // Close the files, in this order. ITEM_PO is closed as well (last), so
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

    // Open them all, with their own messages on line 25.
    G_OPENFILES(st);

    // Invoicing that a station stopped part-way through (its stock, deposit
    // or number not all written) is finished before anyone works on, and so
    // are a purchase order's transfer into stock and the quantities on order
    // of lines being written (after the transfers: a line received orders
    // nothing), and the paid sums of invoices whose payment was being posted.
    const int finished = finish_invoicing(st) + finish_receiving(st) + finish_ordering(st) + finish_payments(st);

    // Draw the screen again over whatever the opening wrote; the pause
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
    if (finished > 0)
        centered(22, std::to_string(finished) + (finished == 1 ? " order" : " orders") +
                         " left unfinished by a stopped station now completed.");
    s.pause(24, 23, kPressEnter);
    s.reopen();

    // Wait for Enter.
    wait_at_pause(st, s);
}

}  // namespace orb
