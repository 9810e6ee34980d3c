// run_sub_menu: the menus below the main menu, and a list called for
// maintenance.
#include "shell/engines/sub_menu.hpp"

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/base/text.hpp"
#include "shell/engines/dialogs.hpp"

namespace orb {

// Shows a column of items in a window and runs the chosen one, over and over until Esc or
// Ctrl-Esc. run_sub_menu lays out items and hint from the definition, then waits in one key loop;
// an item's procedure is called from inside that loop, and the menu is reopened when it returns. A
// list called for maintenance goes through call_with, with Request::Done in force.
void call_for_maintenance(Station& st, void (*list)(Station&)) {
    call_with(st, Request::Done, list);
}

void run_sub_menu(Station& st, const SubMenuDef& def) {
    Screen s(st.con, def.window, def.help);
    int width = 0;
    for (const SubMenuItem& it : def.items) width = std::max(width, static_cast<int>(utf8_length(it.text)));
    width += 2;   // a blank either side inside the highlight
    // Columns count from 1: in a window of 40 with a longest text of 20, width is 22 and the items
    // start at column 10, leaving 9 on either side.
    const int col = 1 + (def.window.cols - width) / 2;
    std::vector<MenuItem> items;
    for (size_t i = 0; i < def.items.size(); ++i)
        items.push_back({def.first_row + def.row_step * static_cast<int>(i), col,
                         " " + fit(def.items[i].text, width - 1)});
    if (!def.hint.empty()) {
        const int row = def.first_row + def.row_step * static_cast<int>(def.items.size());
        // centred inside the frame, never over it
        const int inside = def.window.cols - 2;
        const std::string hint = shorten_words(def.hint, inside);
        s.text(row, 2 + (inside - static_cast<int>(utf8_length(hint))) / 2, hint);
    }
    int choice = 1;
    const int menu = s.menu(std::move(items), &choice);
    if (!def.ctrl_enter_runs) s.alert(K_CTRL_ENTER);
    s.open();
    for (;;) {
        int k = s.accept();
        if (k == K_ESC || k == K_CTRL_ESC) return;
        if (k == K_CTRL_ENTER && !def.ctrl_enter_runs) {   // the values taken, back on the menu
            s.update();
            s.select(menu);
            continue;
        }
        if (s.field() != menu || (k != K_ENTER && k != K_CTRL_ENTER)) continue;
        const int c = s.choice(menu);
        // No item is chosen; without this test a choice of 0 would index the items at -1.
        if (c < 1) continue;
        const SubMenuItem& it = def.items[static_cast<size_t>(c - 1)];
        if (it.run) it.run(st);
        s.reopen();
        s.select(menu);
    }
}

}  // namespace orb
