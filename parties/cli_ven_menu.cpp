// VIEW_CLI_VEN: the menu of the client and vendor lists.
//
// Names alike, which is which:
//   VIEW_CLI      the client list with the client form (parties/clients.cpp)
//   LIST_CLI      the client list of the new order form (orders/quotations.cpp)
//   PICK_CLIENT   a window of clients by name, for choosing (parties/clients.cpp)
//   PICK_CLI      the open invoices by client, for choosing (parties/clients.cpp)
//   PICK_CLI_FRM  the form asking a statement's client (parties/clients.cpp)
//   VIEW_CLI_VEN  the menu of the client and vendor lists (here)
#include "parties/cli_ven_menu.hpp"

#include "data/station/station.hpp"
#include "parties/clients.hpp"
#include "parties/vendors.hpp"
#include "shell/engines/sub_menu.hpp"
#include "runtime/console/palette.hpp"

namespace orb {

// The lists are called for maintenance, never for choosing.
void VIEW_CLI_VEN(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 7, .col = 24, .rows = 11, .cols = 34, .frame = Frame::Double,
                   .title = " CLIENT / VENDOR DATA ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "CLI_VENM",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: select   Esc: back",
        .items = {
            {"VIEW CLIENT  BY NAME", "VIEW_CLI", for_maintenance<VIEW_CLI>},
            {"VIEW VENDORS BY NAME", "VIEW_VENDORS", for_maintenance<VIEW_VENDORS>},
            {"VIEW VENDORS BY NUMBER", "VIEW_VEN_NUM", for_maintenance<VIEW_VEN_NUM>},
        },
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
