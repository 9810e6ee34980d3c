// MAIN_MENU: the main menu and the table of its entries.
//
// Names alike, which is which:
//   MAIN_MENU  the main menu (here)
//   MAIN_SCR   the opening screen, shown once by MAIN_MENU (shell/main/main_scr.cpp)
#include "shell/main/main_menu.hpp"

#include <string>

#include "data/station/station.hpp"
#include "inventory/quantities.hpp"
#include "inventory/items.hpp"
#include "orders/order_entry.hpp"
#include "orders/past_invoices.hpp"
#include "output/reports/report_menu.hpp"
#include "parties/cli_ven_menu.hpp"
#include "purchasing/purchase_orders.hpp"
#include "receivables/open_invoices.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "settings/utilities.hpp"
#include "shell/engines/about_orb.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/main/main_scr.hpp"
#include "shell/engines/version.hpp"

namespace orb {

const std::array<MainMenuEntry, 11>& main_menu_entries() {
    // Each entry and its procedure; Exit has none (the menu ends).
    static const std::array<MainMenuEntry, 11> entries = {{
        {"Order Entry", "ORDER_ENTRY", ORDER_ENTRY},
        {"Client/Vendor Data", "VIEW_CLI_VEN", VIEW_CLI_VEN},
        {"Invoice Records", "PAST_INVOICE", PAST_INVOICE},
        {"About ORB", "ABOUT_ORB", ABOUT_ORB},
        {"Product Listing", "VIEW_INV", VIEW_INV},
        {"Accounts Receivable", "AR_OPEN", AR_OPEN},
        {"Reports", "REPORT_MENU", REPORT_MENU},
        {"Inventory", "INVENTORY", INVENTORY},
        {"Purchase Orders", "PO_ENTRY", PO_ENTRY},
        {"Exit- DOS", "", nullptr},
        {"Utilities", "MENU_UTILS", MENU_UTILS},
    }};
    return entries;
}


namespace {
// Where the entries stand: two columns, in the order of the table.
constexpr int kLeftCol = 14, kRightCol = 48, kFirstRow = 7, kRowStep = 2, kLeftCount = 6, kItemWidth = 22;
}  // namespace

void MAIN_MENU(Station& st) {
    // The menu screen: the title lines, the entries in two columns, today's date.
    Screen s(st.con, full_screen("THE COMPLETE ORBWORKS"),
             "MAINHELP");
    s.text(2, 37, std::string("Ver ") + program_version());
    s.text(2, 71, "F1-HELP");
    std::string rule = "╟";
    for (int i = 0; i < 78; ++i) rule += "─";
    s.text(3, 1, rule + "╢");
    s.text(23, 8, "Arrows: choose   Enter: select   F1: help   Ctrl-Esc or Ctrl-Q: exit");
    std::vector<MenuItem> items;
    const auto& entries = main_menu_entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        int n = static_cast<int>(i);
        bool left = n < kLeftCount;
        int row = kFirstRow + kRowStep * (left ? n : n - kLeftCount);
        items.push_back({row, left ? kLeftCol : kRightCol, " " + fit(entries[i].text, kItemWidth - 1)});
    }
    int choice = 1;
    const int menu = s.menu(std::move(items), &choice);
    s.alert(K_CTRL_ENTER);
    // today's date, row 2 from column 3, kept right across midnight
    s.before_key = [&] { s.show(2, 3, format_date(st.clock->today())); };
    s.open();

    // The selection, and the opening screen once per run.
    Str<32> selection;
    selection.clear();
    MAIN_SCR(st);

    // Until Exit or Ctrl-Esc: the chosen entry's procedure, or its notice, then
    // the menu again.
    for (;;) {
        int k = s.accept();
        if (k == K_CTRL_ESC) return;
        if (k == K_CTRL_ENTER) {
            s.update();
            s.select(menu);
            continue;
        }
        if (k == K_ESC) {   // Esc never leaves the program: back onto the menu
            s.select(menu);
            continue;
        }
        if (s.field() != menu || k != K_ENTER) continue;
        int c = s.choice(menu);
        if (c < 1) continue;
        const MainMenuEntry& e = entries[static_cast<size_t>(c - 1)];
        selection = e.text;
        if (c == kExitEntry) return;
        if (e.run) e.run(st);
        s.reopen();   // shown again, the highlight where it was
        s.select(menu);
    }
}

}  // namespace orb
