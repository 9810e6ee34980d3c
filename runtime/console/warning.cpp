// The warning screens in front of the operations that change many records,
// and the lines that ask the other stations to leave.
#include "runtime/console/warning.hpp"

#include "runtime/console/keys.hpp"
#include "runtime/console/screen.hpp"

namespace orb {

std::vector<WarningLine> with_network_notice(std::vector<WarningLine> lines, const std::array<WarningAt, 5>& at) {
    static const std::array<std::string_view, 5> kNotice = {
        "If you are operating ORB on a NETWORK, ALL users must",
        "first exit to the DOS prompt BEFORE attempting to",
        "continue. Assure this to be true BEFORE continuing!",
        "Failure to do so will produce a DOS error!",
        "PRESS ANY KEY TO CONTINUE OR [ESC] TO CANCEL!",
    };
    for (std::size_t i = 0; i < kNotice.size(); ++i) lines.push_back({at[i].row, at[i].col, std::string(kNotice[i])});
    return lines;
}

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
