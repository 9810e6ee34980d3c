// MENU_UTILS, the utilities menu.
#pragma once

namespace orb {

struct Station;

// The "Utilities" entry of the main menu: company information, salespeople,
// packing the order files, the mass price update, the information window and
// the mass tax update. Esc or Ctrl-Esc returns to the main menu.
void MENU_UTILS(Station& st);

}  // namespace orb
