// The stop message and the error notice in the white-on-red alert window.
#include "shell/engines/stop_message.hpp"

#include <string>
#include <vector>

#include "data/station/station.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/help.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/windows.hpp"

namespace orb {

// Draws the framed alert window and builds two notices on it that differ in the keys that close
// them. alert_window wraps the text, sizes the frame to the lines and returns the window; both
// callers keep it in a local while they wait, so it lives until they are done. stop_message can
// also end in a thrown ProgramExit, which unwinds through its callers.
Window alert_window(Station& st, const std::string& title, const std::string& text,
                    const std::string& keys) {
    constexpr int kWidth = 72, kMaxLines = 17;
    std::vector<std::string> lines = wrap_text(text, kWidth);
    if (lines.size() > static_cast<size_t>(kMaxLines)) {
        lines.resize(kMaxLines);
        std::string& last = lines.back();
        // Words are dropped until at most 68 characters are left, so that the four of the ending
        // still fit in 72.
        while (utf8_length(last) + 4 > static_cast<size_t>(kWidth)) {
            const size_t blank = last.rfind(' ');
            last = blank == std::string::npos ? std::string(utf8_cut_bytes(last, kWidth - 4)) : last.substr(0, blank);
        }
        last += " ...";
    }
    const int n = static_cast<int>(lines.size());
    // The window grows both ways around row 10: one line gives top 10 and 6 rows, 17 lines give
    // top 2 and 22 rows, ending on row 23.
    const int top = 10 - (n - 1) / 2;
    Window w = st.con.open_window(WindowSpec{.row = top, .col = 3, .rows = n + 5, .cols = 76,
                                             .frame = Frame::Double, .title = title,
                                             .fg = kAlertFg, .bg = kAlertBg});
    for (int i = 0; i < n; ++i) st.con.show_centered(top + 2 + i, lines[static_cast<size_t>(i)]);
    st.con.show_centered(top + 3 + n, keys);
    st.con.hide_cursor();
    return w;
}

void stop_message(Station& st, const std::string& text) {
    Window w = alert_window(st, "", text, "Press Esc to quit program, Enter to continue");
    for (;;) {
        int k = st.con.wait_key();
        if (k == K_ESC) throw ProgramExit{1};
        if (k == K_ENTER) return;
        if (k == K_RESIZE) continue;
        st.con.beep();
    }
}

void error_notice(Station& st, const std::string& text) {
    Window w = alert_window(st, "", text, "Press any key to continue...");
    int k;
    do k = st.con.wait_key(); while (k == K_RESIZE);
}

}  // namespace orb
