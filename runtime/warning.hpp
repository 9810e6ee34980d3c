// The warning screens in front of the operations that change many records at
// once (mass updates, packing): their lines, then any key goes on and Esc or
// Ctrl-Esc cancels. F1 shows the screen's help.
#pragma once
#include <string>
#include <vector>

#include "runtime/console.hpp"

namespace orb {
struct WarningLine {
    int row = 0, col = 0;   // in the window; col 0: centered in the window's width
    std::string text;
};

// True when the user goes on.
bool warning_accepted(Console& con, const WindowSpec& window, const std::string& help,
                      const std::vector<WarningLine>& lines);

}  // namespace orb
