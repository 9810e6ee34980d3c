// The reports menu of the main menu.
//
// Names alike, which is which:
//   REPORT_MENU  the reports menu of the main menu (here)
//   CLI_RPT_MNU  the client reports menu, from REPORT_MENU (output/reports/client_reports.cpp)
//   VEN_RPT_MNU  the vendor reports menu, from REPORT_MENU (output/reports/vendor_reports.cpp)
#pragma once

namespace orb {

struct Station;

// "Reports": the six report submenus, each coming back here with its item
// still highlighted; Esc or Ctrl-Esc goes back to the main menu. A family
// whose reports are not installed yet says so in a one-line notice.
void REPORT_MENU(Station& st);

}  // namespace orb
