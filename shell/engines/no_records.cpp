// NO_RECORDS: "nothing to show" in a window of its own.
#include "shell/engines/no_records.hpp"

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/console/windows.hpp"

namespace orb {

void NO_RECORDS(Station& st) {
    Screen s(st.con, alert_box(9, 7, 37),
             "NORECORDS");
    s.text(3, 4, "YOU HAVE NO RECORDS TO DISPLAY!");
    s.text(5, 7, "[ESC]TO EXIT THIS SCREEN");
    s.open();
    for (;;) {
        // A screen without fields hands every key back (F1 it shows itself).
        int k = s.accept();
        if (k == K_ESC || k == K_CTRL_ESC) return;
        s.beep();
    }
}

}  // namespace orb
