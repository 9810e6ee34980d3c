// The alerts a station shows about its data files: a file found damaged, a
// read that failed, and line 25 while a file left by a dead station is
// checked.
#include "data/station/file_alerts.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/windows.hpp"

namespace orb {

namespace {

// "DATA FILE IS DAMAGED: CLIENTS.DAT (database disk image is malformed)" on
// two lines: what and which, then SQLite's words.
std::pair<std::string, std::string> two_lines(const std::string& text) {
    const size_t open = text.find(" (");
    if (open == std::string::npos || text.back() != ')') return {text, ""};
    return {text.substr(0, open), text.substr(open + 2, text.size() - open - 3)};
}

void post(Station& st, std::pair<std::string, std::string> alert) {
    if (std::find(st.file_alerts.begin(), st.file_alerts.end(), alert) == st.file_alerts.end())
        st.file_alerts.push_back(std::move(alert));
}

}  // namespace

void watch_data_files(Station& st) {
    st.session.on_damaged = [&st](const std::string&, const std::string& text) { post(st, two_lines(text)); };
    // The notice covers line 25 while the check runs and gives it back after.
    auto notice = std::make_shared<Window>();
    st.session.on_check = [&st, notice](const std::string& disk, bool started) {
        if (!started) {
            notice->close();
            st.con.refresh();
            return;
        }
        *notice = st.con.open_window(WindowSpec{.row = 25, .col = 1, .rows = 1, .cols = 80,
                                                .frame = Frame::None, .fg = kPlainFg, .bg = kPlainBg});
        st.con.show_centered(25, "CHECKING FILE: " + disk);
        st.con.refresh();
    };
    st.con.set_before_key([&st] { show_file_alerts(st); });
}

void alert_read_error(Station& st, KeyedFile& file) {
    if (file.errorcode() == ERR_DAMAGED) post(st, two_lines(file.error()));
    else post(st, {"Error: " + file.error() + " Reading " + file.name(), ""});
}

void show_file_alerts(Station& st) {
    while (!st.file_alerts.empty()) {
        const auto [what, why] = st.file_alerts.front();
        st.file_alerts.erase(st.file_alerts.begin());
        Window w = st.con.open_window(alert_box(10, 7, 76));
        st.con.show_centered(12, what.substr(0, 72));
        st.con.show_centered(13, why.substr(0, 72));
        st.con.show_centered(15, "Press Enter to continue");
        st.con.hide_cursor();
        for (;;) {
            const int k = st.con.wait_key();
            if (k == K_ENTER) break;
            if (k != K_RESIZE) st.con.beep();
        }
    }
}

}  // namespace orb
