// NO_RECORDS: "nothing to show" in a window of its own.
#include "orders/no_records.hpp"

#include "data/station.hpp"
#include "runtime/keys.hpp"
#include "runtime/palette.hpp"
#include "runtime/screen.hpp"

namespace orb {

void NO_RECORDS(Station& st) {
    Screen s(st.con, {.row = 9, .col = 22, .rows = 7, .cols = 37, .frame = Frame::Double,
                      .title = {}, .fg = kAlertFg, .bg = kAlertBg},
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
