// Menus below the main menu (the client/vendor menu, the utilities menu):
// a framed window with one column of items, each calling a procedure and
// showing the menu again when it returns.
#pragma once
#include <string>
#include <vector>

#include "runtime/console/console.hpp"

namespace orb {

struct Station;

struct SubMenuItem {
    const char* text;        // as shown
    const char* procedure;   // the procedure's name
    void (*run)(Station&);   // the procedure
};

struct SubMenuDef {
    WindowSpec window;       // the frame; items are centered in it
    std::string help;        // F1
    int first_row = 3;       // window row of the first item
    int row_step = 2;        // rows from one item to the next
    std::string hint;        // a line of keys below the items ("" for none)
    std::vector<SubMenuItem> items;
    // Ctrl-Enter runs the highlighted item as Enter does (the utilities and
    // client/vendor menus); false: it only takes the window's values and the
    // cursor stays on the menu (the report menus).
    bool ctrl_enter_runs = true;
};

// Calls a list for browsing and maintenance, never in choosing mode,
// whatever request the previous function left behind: GLO:REQUEST is 0
// during the call and the caller's value again afterwards.
void call_for_maintenance(Station& st, void (*list)(Station&));
template <void (*List)(Station&)>
void for_maintenance(Station& st) {
    call_for_maintenance(st, List);
}

// Runs the menu until Esc (the menu is its first field) or Ctrl-Esc. Enter
// (and Ctrl-Enter, unless the menu says otherwise) calls the highlighted
// item's procedure; afterwards the menu
// is drawn again with the highlight where it was. GLO:REQUEST is neither
// set nor read here.
void run_sub_menu(Station& st, const SubMenuDef& def);

}  // namespace orb
