// The mass price update: every item's three class prices set from its cost
// and the company's default margins.
#pragma once

namespace orb {

struct Station;

// After a warning that Esc (or Ctrl-Esc) cancels, sets INV:CLASS1..3 of every
// item, in record-number order, to INV:COST x (1 + COM:C1MARGIN..C3MARGIN /
// 100), unrounded, while a progress window is shown. The margins are those of
// the company record as it is on file when the update starts. Nothing else
// changes; GLO:REQUEST is left as it was. An item another station holds at
// that moment keeps its prices, and the user is told.
void MASS_UPDATE(Station& st);

}  // namespace orb
