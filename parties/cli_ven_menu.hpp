// Client and vendor data: the menu of the client and vendor lists.
#pragma once

namespace orb {

struct Station;

// "Client/Vendor Data" on the main menu: the client list by name, the vendor
// list by name and the vendor list by number. Each list is called for
// maintenance (GLO:REQUEST 0 during the call, the caller's value put back
// afterwards). Esc or Ctrl-Esc returns to the main menu.
void VIEW_CLI_VEN(Station& st);

}  // namespace orb
