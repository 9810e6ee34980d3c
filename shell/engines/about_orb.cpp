// ABOUT_ORB: the information window.
//
// Names alike, which is which:
//   ORB        the program's entry procedure (shell/main/orb.cpp)
//   ABOUT_ORB  the information window (here)
#include "shell/engines/about_orb.hpp"

#include <string>

#include "data/station/station.hpp"
#include "runtime/console/help.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/version.hpp"

namespace orb {

void ABOUT_ORB(Station& st) {
    Screen s(st.con, {.row = 1, .col = 6, .rows = 15, .cols = 70, .frame = Frame::Double,
                      .title = "About ORBWORKS", .fg = kPanelFg, .bg = kPanelBg},
             "ABOUTHELP");
    const std::string ver = std::string("ORBWORKS  Version ") + program_version();
    s.text(3, 1 + (70 - static_cast<int>(ver.size())) / 2, ver);
    // the text in lines that keep clear of the frame on both sides
    constexpr int kTextCol = 5, kTextWidth = 70 - 2 * (kTextCol - 1);
    int row = 5;
    for (const char* paragraph :
         {"Order processing and sales administration for a small business: quotations and invoices with "
          "their line items, clients, vendors, inventory with three price classes, purchase orders, "
          "receiving, payments against open invoices, and some forty reports.",
          "Several stations may share one data directory; each keeps its own report file. Press F1 on any "
          "screen for help."}) {
        for (const std::string& l : wrap_text(paragraph, kTextWidth)) s.text(row++, kTextCol, l);
        ++row;
    }
    s.pause(14, 18, kPressEnter);
    wait_at_pause(st, s);
}

}  // namespace orb
