// The windows that many screens share, declared once.
#pragma once
#include <string>

#include "runtime/console/console.hpp"
#include "runtime/console/palette.hpp"

namespace orb {

// The whole screen inside a double frame: the usual window of a form or a list.
inline WindowSpec full_screen(std::string title = {}) {
    return {.row = 1, .col = 1, .rows = kRows, .cols = kCols, .frame = Frame::Double, .title = std::move(title)};
}

// The whole screen without a frame, in the given colours.
inline WindowSpec bare_screen(int fg = kPlainFg, int bg = kPlainBg) {
    return {.row = 1, .col = 1, .rows = kRows, .cols = kCols, .frame = Frame::None, .fg = fg, .bg = bg};
}

// A double-framed white-on-red box centred across the screen, its top on ROW:
// the warnings and the messages that stop the user.
inline WindowSpec alert_box(int row, int rows, int cols, std::string title = {}) {
    return {.row = row, .col = 1 + (kCols - cols) / 2, .rows = rows, .cols = cols, .frame = Frame::Double,
            .title = std::move(title), .fg = kAlertFg, .bg = kAlertBg};
}

}  // namespace orb
