// MENU_UTILS: the housekeeping functions of the system.
#include "settings/utilities.hpp"

#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "inventory/mass_update.hpp"
#include "settings/company.hpp"
#include "settings/salespeople.hpp"
#include "settings/tax_update.hpp"
#include "shell/engines/about_orb.hpp"
#include "shell/engines/sub_menu.hpp"
#include "runtime/console/palette.hpp"

namespace orb {

void MENU_UTILS(Station& st) {
    // The menu calls each procedure as it is, without setting GLO:REQUEST;
    // only the salesperson list is kept out of choosing mode, so that it
    // always maintains the names.
    static const SubMenuDef menu{
        .window = {.row = 5, .col = 18, .rows = 17, .cols = 46, .frame = Frame::Double,   // the key line fits inside
                   .title = " UTILITIES ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "MUHELP",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: select   Esc: main menu   F1: help",
        .items = {
            {"Update Company Information", "UPD_COMPANY", UPD_COMPANY},
            {"Update Salespeople Names", "VIEW_SALESP", for_maintenance<VIEW_SALESP>},
            {"Pack Order Data Files", "PACKDATA", PACKDATA},
            {"Mass Update Inventory Prices", "MASS_UPDATE", MASS_UPDATE},
            {"More About ORB...", "ABOUT_ORB", ABOUT_ORB},
            {"Mass Update Client Tax Rate", "TAX_UPDATE", TAX_UPDATE},
        },
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
