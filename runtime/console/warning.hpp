// The warning screens in front of the operations that change many records at
// once (mass updates, packing): their lines, then any key goes on and Esc or
// Ctrl-Esc cancels. F1 shows the screen's help.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "runtime/console/console.hpp"

namespace orb {
struct WarningLine {
    int row = 0, col = 0;   // in the window; col 0: centered in the window's width
    std::string text;
};

// Where one line of a warning goes: row and column as in WarningLine.
struct WarningAt {
    int row = 0, col = 0;
};

// LINES followed by the lines every such warning ends with: the four lines
// telling network users to leave first, then the prompt, at the places given
// in that order (each screen keeps its own layout).
std::vector<WarningLine> with_network_notice(std::vector<WarningLine> lines, const std::array<WarningAt, 5>& at);

// True when the user goes on.
bool warning_accepted(Console& con, const WindowSpec& window, const std::string& help,
                      const std::vector<WarningLine>& lines);

}  // namespace orb
