// MAIN_MENU, the main menu, and the table of its entries.
//
// Names alike, which is which:
//   MAIN_MENU  the main menu (here)
//   MAIN_SCR   the opening screen, shown once by MAIN_MENU (shell/main/main_scr.cpp)
#pragma once
#include <array>

namespace orb {

struct Station;

// The main menu: opens its screen, calls MAIN_SCR once, then runs the entry
// procedures until "Exit- DOS" or Ctrl-Esc.
void MAIN_MENU(Station& st);

// The main menu's entries, in their order on the screen and of the
// highlight. `run` is the entry's procedure; an entry without one shows a
// one-line "not available yet" notice. Later parts of the program plug their
// procedure in here (shell/main/main_menu.cpp).
struct MainMenuEntry {
    const char* text;        // as shown
    const char* procedure;   // the procedure's name, for the notice
    void (*run)(Station&);
};
constexpr int kExitEntry = 10;    // "Exit- DOS"
const std::array<MainMenuEntry, 11>& main_menu_entries();

}  // namespace orb
