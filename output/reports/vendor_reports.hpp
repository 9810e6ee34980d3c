// The vendor reports and their menu.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   CLI_RPT_MNU   the client reports menu, from REPORT_MENU (output/reports/client_reports.cpp)
//   VEN_RPT_MNU   the vendor reports menu, from REPORT_MENU (here)
//   PRINT_VENDOR  the vendor list by name, a block a vendor (here)
//   PRT_VEN_COM   the vendor list by name with the comment lines (here)
//   LABELS        the notice before mailing labels are printed (output/reports/client_reports.cpp)
//   CLIENT_LAB    the clients' mailing labels (output/reports/client_reports.cpp)
//   VENDOR_LAB    the vendors' mailing labels (here)
#pragma once

namespace orb {

struct Station;

// The vendor reports menu: the three reports below; Esc or Ctrl-Esc goes back.
void VEN_RPT_MNU(Station& st);

// The vendor list by name (VEN:VEN_KEY): a 10-line block per vendor, five
// to a page of 59 lines.
void PRINT_VENDOR(Station& st);
// The vendor list by name with each vendor's comment lines.
void PRT_VEN_COM(Station& st);
// Mailing labels of every vendor in ZIP order (VEN:ZIP_KEY), after LABELS.
void VENDOR_LAB(Station& st);

}  // namespace orb
