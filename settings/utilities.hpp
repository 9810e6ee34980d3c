// The utilities menu and the mass update of the clients' tax rate.
#pragma once

namespace orb {

struct Station;

// The "Utilities" entry of the main menu: company information, salespeople,
// packing the order files, the mass price update, the information window and
// the mass tax update. Esc or Ctrl-Esc returns to the main menu.
void MENU_UTILS(Station& st);

// Sets every client's CLI:TAXPCT to the company's default COM:TAXPCT, after
// a warning that Esc cancels (nothing is changed then). Runs with the other
// stations out of the system, as the warning asks: it takes no holds.
void TAX_UPDATE(Station& st);

}  // namespace orb
