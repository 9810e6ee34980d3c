// The reports menu of the main menu.
#pragma once

namespace orb {

struct Station;

// "Reports": the six report submenus, each coming back here with its item
// still highlighted; Esc or Ctrl-Esc goes back to the main menu. A family
// whose reports are not installed yet says so in a one-line notice.
void REPORT_MENU(Station& st);

}  // namespace orb
