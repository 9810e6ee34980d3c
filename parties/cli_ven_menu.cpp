// VIEW_CLI_VEN: the menu of the client and vendor lists.
#include "data/station.hpp"
#include "parties/parties.hpp"
#include "parties/vendors.hpp"
#include "shell/sub_menu.hpp"

namespace orb {

namespace {

// The lists are browsed and maintained from here, never in choosing mode,
// whatever request the previous function left behind.
template <void (*List)(Station&)>
void for_maintenance(Station& st) {
    const int16_t saved = st.GLO.REQUEST;
    st.GLO.REQUEST = 0;
    List(st);
    st.GLO.REQUEST = saved;
}

}  // namespace

void VIEW_CLI_VEN(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 7, .col = 24, .rows = 11, .cols = 34, .frame = Frame::Double,
                   .title = " CLIENT / VENDOR DATA ", .fg = 15, .bg = 1},
        .help = "CLI_VENM",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: select   Esc: back",
        .items = {
            {"VIEW CLIENT  BY NAME", "VIEW_CLI", nullptr},
            {"VIEW VENDORS BY NAME", "VIEW_VENDORS", for_maintenance<VIEW_VENDORS>},
            {"VIEW VENDORS BY NUMBER", "VIEW_VEN_NUM", for_maintenance<VIEW_VEN_NUM>},
        },
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
