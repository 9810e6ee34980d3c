#include "runtime/warning.hpp"

#include "runtime/keys.hpp"
#include "runtime/screen.hpp"

namespace orb {

bool warning_accepted(Console& con, const WindowSpec& window, const std::string& help,
                      const std::vector<WarningLine>& lines) {
    Screen s(con, window, help);
    for (const WarningLine& l : lines) {
        const int col = l.col > 0 ? l.col : 1 + (window.cols - static_cast<int>(l.text.size())) / 2;
        s.text(l.row, col, l.text);
    }
    s.open();
    // A screen without fields hands back every key but F1, which shows the help.
    const int k = s.accept();
    return k != K_ESC && k != K_CTRL_ESC;
}

}  // namespace orb
