// Key legends laid out on a row, and joining lists of screen texts.
#include "shell/engines/legend.hpp"

#include "runtime/console/palette.hpp"

namespace orb {

std::vector<TextAt> legend(int row, std::initializer_list<LegendKey> keys) {
    std::vector<TextAt> out;
    for (const LegendKey& k : keys) {
        // A text_col of 0 or less means the column is worked out: "[ENTER]" at 14 has 7
        // characters, so its text starts at 14 + 7 + 1 = 22.
        const int text_col = k.text_col > 0 ? k.text_col : k.col + static_cast<int>(k.key.size()) + 1;
        out.push_back({row, k.col, k.key, kKeyFg});
        out.push_back({row, text_col, k.text});
    }
    return out;
}

void legend(Screen& s, int row, std::initializer_list<LegendKey> keys) {
    for (const TextAt& t : legend(row, keys)) {
        // A negative fg means no colour of its own; text with one also needs a background, taken
        // from the window.
        if (t.fg < 0) s.text(t.row, t.col, t.text);
        else s.text(t.row, t.col, t.text, t.fg, s.window().bg);
    }
}

std::vector<TextAt> joined(std::vector<TextAt> first, std::initializer_list<std::vector<TextAt>> rest) {
    // Elements of an initializer_list are const, so the texts are copied.
    for (const std::vector<TextAt>& more : rest) first.insert(first.end(), more.begin(), more.end());
    return first;
}

}  // namespace orb
