#include "shell/engines/dialogs.hpp"

#include <string>

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"

namespace orb {

bool wait_at_pause(Screen& s) {
    for (;;) {
        int k = s.accept();
        if (k == K_ENTER || k == K_CTRL_ENTER) return true;
        if (k == K_ESC || k == K_CTRL_ESC) return false;
    }
}

void not_available_notice(Station& st, const char* what) {
    std::string text = std::string(what) + " is not available yet.  Press any key.";
    int width = static_cast<int>(text.size()) + 4;
    Window w = st.con.open_window({.row = 20, .col = 1 + (80 - width) / 2, .rows = 3, .cols = width,
                                   .frame = Frame::Single, .title = {}, .fg = kAlertFg, .bg = kAlertBg});
    st.con.show(21, 3 + (80 - width) / 2, text);
    st.con.hide_cursor();
    st.con.wait_key();
}
}  // namespace orb
