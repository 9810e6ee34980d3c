// ORB: the entry procedure of the program.
//
// Names alike, which is which:
//   ORB        the program's entry procedure (here)
//   ABOUT_ORB  the information window (shell/engines/about_orb.cpp)
#include "shell/main/orb.hpp"

#include "data/station/station.hpp"
#include "runtime/console/help.hpp"
#include "runtime/console/palette.hpp"
#include "output/routing/report_file.hpp"
#include "shell/main/main_menu.hpp"

namespace orb {

void ORB(Station& st) {
    // This station's report file name, claimed for the whole run.
    ReportFileClaim report = ReportFileClaim::claim(st.dir);
    st.GLO.REPORTFILE = report.name();
    // White on black, a clear screen.
    st.con.set_colors(kPlainFg, kPlainBg);
    st.con.clear_screen();
    // The help file of the run: in the data directory, else beside the program.
    st.GLO.HELPFILE = "ORBHELP.HLP";
    st.con.set_help_file(locate_help_file(st.GLO.HELPFILE, st.dir));
    // The colours the screens start from, then the main menu for the whole run.
    st.con.default_colors();
    MAIN_MENU(st);
}

}  // namespace orb
