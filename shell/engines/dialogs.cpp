// The dialog kit: the waits and small windows that screens share.
//
// Names alike, which is which:
//   NO_RECORDS  the notice in place of a screen with nothing to show (here)
//   NO_PRODUCT  the warning that an order line's item is short (orders/line_items.cpp)
#include "shell/engines/dialogs.hpp"

#include <algorithm>

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"

namespace orb {

bool wait_at_pause(Station& st, Screen& s) {
    // The pause field itself takes Enter and Ctrl-Enter and sounds the bell at
    // the keys it does not take; accept hands back only the four that end it.
    for (;;) {
        const int k = s.accept();
        if (k == K_ENTER || k == K_CTRL_ENTER) {
            st.GLO.REQUEST = Request::Done;
            return true;
        }
        if (k == K_ESC || k == K_CTRL_ESC) return false;
    }
}

int wait_for_one_of(Screen& s, std::initializer_list<int> keys) {
    for (;;) {
        // A screen without fields hands back every key but F1, which it shows itself.
        const int k = s.accept();
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) return k;
        s.beep();
    }
}

int run_menu_dialog(Screen& s, const MenuDialog& d) {
    std::vector<MenuItem> items;
    for (const MenuChoice& c : d.choices) items.push_back({c.row, c.col, c.text});
    int choice = 1;
    const int menu = s.menu(std::move(items), &choice);
    // the description follows the highlight
    s.before_key = [&] {
        const int c = s.choice(menu);
        const bool known = c >= 1 && c <= static_cast<int>(d.choices.size());
        s.show(d.description_row, d.description_col,
               fit(known ? d.choices[static_cast<size_t>(c - 1)].description : "", d.description_width));
    };
    // it draws with what lives here: never called once the dialog is over
    struct Forget {
        Screen& s;
        ~Forget() { s.before_key = nullptr; }
    } forget{s};
    s.open();
    for (;;) {
        const int k = s.accept();
        if (k == K_ESC || k == K_CTRL_ESC) return 0;
        if (k != K_ENTER && k != K_CTRL_ENTER) continue;
        const int c = s.choice(menu);
        if (d.picked && d.picked(c)) return c;
        s.select(menu);
    }
}

bool run_entry_dialog(Station& st, Screen& s, const EntryDialog& d) {
    bool from_first = false;   // a Ctrl-Enter pass over every field from the first
    for (;;) {
        const int k = s.accept();
        const int n = s.field();
        if (k == K_CTRL_ESC) return false;
        if (k == K_ESC) {
            if (st.con.last_key() == K_ESC) return false;   // Esc on the first field
            s.select(n + 1);   // a hidden first field passed going back
            continue;
        }
        if (d.select_all_from_first && k == K_CTRL_ENTER && !from_first) {
            from_first = true;
            s.display();
            s.select(1);
            s.select_all();
            continue;
        }
        if (k != K_CTRL_ENTER) from_first = false;
        if (n == d.pause) {
            if (k != K_ENTER && k != K_CTRL_ENTER) continue;
            st.GLO.REQUEST = Request::Done;
            return true;
        }
        if (d.completed && !d.completed(n, k)) from_first = false;
    }
}

void NO_RECORDS(Station& st) {
    Screen s(st.con, alert_box(9, 7, 37), "NORECORDS");
    s.text(3, 4, "YOU HAVE NO RECORDS TO DISPLAY!");
    s.text(5, 7, "[ESC]TO EXIT THIS SCREEN");
    wait_for_one_of(s, {K_ESC, K_CTRL_ESC});
}

}  // namespace orb
