// The small dialogs that screens share, written once: the wait at a pause
// field, a window answered by one of a few keys, a line of choices with the
// description of the highlighted one, a small window of entries that ends at
// its pause field; and the notices made of them.
//
// Each runs a Screen its caller has declared (window, texts, fields) and
// opens it when it is not open yet. Keys behave as on every screen: F1 shows
// the screen's help topic (the bell when it has none), and a terminal that
// changed size is drawn anew while the wait goes on.
//
//   Screen s(st.con, alert_box(9, 7, 37), "NORECORDS");
//   s.text(3, 4, "YOU HAVE NO RECORDS TO DISPLAY!");
//   wait_for_one_of(s, {K_ESC, K_CTRL_ESC});
//
// Names alike, which is which:
//   NO_RECORDS  the notice in place of a screen with nothing to show (here)
//   NO_PRODUCT  the warning that an order line's item is short (orders/line_items.cpp)
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/console/screen.hpp"

namespace orb {

struct Station;

// The pause field of the opening screen and the information window.
inline constexpr const char* kPressEnter = "      Press ENTER to continue      ";

// ---------------------------------------------------------------- the pause wait

// Waits at the pause field of S, a screen whose only field is its pause
// field. Enter or Ctrl-Enter go on: GLO:REQUEST becomes 0 and the answer is
// true. Esc or Ctrl-Esc leave: GLO:REQUEST stays as it was, false. Any other
// key sounds the bell and the cursor stays on the pause field.
bool wait_at_pause(Station& st, Screen& s);

// ---------------------------------------------------------------- keyed choices

// A window answered by a key: S has texts and no fields. Waits until one of
// KEYS is pressed and returns it; any other key sounds the bell. A yes-no
// question is wait_for_one_of(s, {'Y', 'y', 'N', 'n'}).
int wait_for_one_of(Screen& s, std::initializer_list<int> keys);

// ---------------------------------------------------------------- a line of choices

// One choice of a menu dialog: the item as shown, and what it does, told on
// the dialog's description line while the item is highlighted.
struct MenuChoice {
    int row = 0, col = 0;
    std::string text{};
    std::string description{};
};

struct MenuDialog {
    std::vector<MenuChoice> choices{};
    int description_row = 0, description_col = 0, description_width = 0;
    // Enter or Ctrl-Enter on CHOICE (1-based): true ends the dialog with it;
    // false keeps it open, the highlight where it was.
    std::function<bool(int choice)> picked{};
};

// Adds the choices to S as its menu and runs it until a choice is taken
// (its number) or Esc or Ctrl-Esc leave (0). The arrows move the highlight, a
// letter moves it to the next choice starting with it, other keys sound the
// bell. S's before_key is the dialog's: it draws the description line.
int run_menu_dialog(Screen& s, const MenuDialog& d);

// ---------------------------------------------------------------- a small window of entries

struct EntryDialog {
    int pause = 0;  // the field that ends the dialog
    // A field other than the pause was completed with KEY: its checks.
    // False when it refused the value; it then puts the cursor where it goes
    // (as a rule back on the field).
    std::function<bool(int field, int key)> completed{};
    // Ctrl-Enter takes every field from the first one, not from the one it
    // was pressed in.
    bool select_all_from_first = false;
};

// Runs S, a small window of fields ending at its pause field. Passing the
// pause with Enter or Ctrl-Enter sets GLO:REQUEST to 0: true. Ctrl-Esc, or
// Esc on the first field, leaves with GLO:REQUEST unchanged: false. A hidden
// first field reached going back (Up) turns the cursor forward again.
bool run_entry_dialog(Station& st, Screen& s, const EntryDialog& d);

// ---------------------------------------------------------------- notices


// NO_RECORDS: the notice shown instead of a screen that has nothing to show
// (past invoices, open invoices, the client of a statement). A small framed
// window, "YOU HAVE NO RECORDS TO DISPLAY!" and "[ESC]TO EXIT THIS SCREEN",
// that waits for Esc (or Ctrl-Esc); other keys sound the bell, F1 shows the
// help topic "NORECORDS". Changes nothing, GLO:REQUEST included.
void NO_RECORDS(Station& st);

}  // namespace orb
