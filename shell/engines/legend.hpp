// Key legends: the keys a screen offers and what each does, declared as pairs
// and laid out on a row here. A key's name is in the key colour at its column;
// its text follows one blank after the name, unless the pair gives the text's
// column (legends whose texts line up under each other).
//
//   .texts = joined({{2, 3, "Find Client :"}},
//                   legend(22, {{14, "[ENTER]", "to Change"}, {35, "[INS]", "to Add"}})),
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/console/screen.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

struct LegendKey {
    int col = 0;
    std::string key;
    std::string text;
    int text_col = 0;   // 0: one blank after the key's name
};

// The texts of a legend on ROW, each key's name before its text.
std::vector<TextAt> legend(int row, std::initializer_list<LegendKey> keys);
// The same legend declared on an open or unopened screen.
void legend(Screen& s, int row, std::initializer_list<LegendKey> keys);
// The texts of FIRST followed by those of each of REST, in order.
std::vector<TextAt> joined(std::vector<TextAt> first, std::initializer_list<std::vector<TextAt>> rest);

}  // namespace orb
