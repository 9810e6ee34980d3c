// REPORT_MENU: the families of reports.
//
// Names alike, which is which:
//   REPORT_MENU  the reports menu of the main menu (here)
//   SLS_RPT_MNU  the sales reports menu, from REPORT_MENU (output/reports/sales_reports.cpp)
//   INV_RPT_MNU  the inventory reports menu, from REPORT_MENU (output/reports/inventory_reports.cpp)
//   CLI_RPT_MNU  the client reports menu, from REPORT_MENU (output/reports/client_reports.cpp)
//   VEN_RPT_MNU  the vendor reports menu, from REPORT_MENU (output/reports/vendor_reports.cpp)
//   AR_RPT_MNU   the receivables reports menu, from REPORT_MENU (output/reports/receivables_reports.cpp)
//   PUR_RPT_MNU  the purchasing reports menu, from REPORT_MENU (output/reports/purchasing_reports.cpp)
#include "output/reports/report_menu.hpp"

#include "data/station/station.hpp"
#include "output/reports/client_reports.hpp"
#include "output/reports/inventory_reports.hpp"
#include "output/reports/purchasing_reports.hpp"
#include "output/reports/receivables_reports.hpp"
#include "output/reports/sales_reports.hpp"
#include "output/reports/vendor_reports.hpp"
#include "shell/engines/sub_menu.hpp"
#include "runtime/console/palette.hpp"

namespace orb {

void REPORT_MENU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 5, .col = 21, .rows = 17, .cols = 40, .frame = Frame::Double,
                   .title = " REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "RMHELP",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: select   Esc: back   F1: help",
        .items = {
            {"Sales Reports", "SLS_RPT_MNU", SLS_RPT_MNU},
            {"Client Reports", "CLI_RPT_MNU", CLI_RPT_MNU},
            {"Vendor Reports", "VEN_RPT_MNU", VEN_RPT_MNU},
            {"Inventory Reports", "INV_RPT_MNU", INV_RPT_MNU},
            {"Accounts Receivable", "AR_RPT_MNU", AR_RPT_MNU},
            {"Purchase Orders", "PUR_RPT_MNU", PUR_RPT_MNU},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
