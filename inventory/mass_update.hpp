// The mass price update: every item's three class prices set from its cost
// and the company's default margins.
//
// Names alike, which is which:
//   MASS_UPDATE  every item's class prices set from its cost (here)
//   TAX_UPDATE   every client's tax rate set to the company's (settings/tax_update.cpp)
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace orb {

struct Station;

// After a warning that Esc (or Ctrl-Esc) cancels, sets INV:CLASS1..3 of every
// item, in record-number order, to INV:COST x (1 + COM:C1MARGIN..C3MARGIN /
// 100), unrounded, while a progress window is shown. The margins are those of
// the company record as it is on file when the update starts. Nothing else
// changes; GLO:REQUEST is left as it was. An item another station holds at
// that moment keeps its prices, and the user is told.
void MASS_UPDATE(Station& st);

// The pass is recorded in INVNTORY.DAT while it runs: an update that did
// not finish (the station died, or a batch could not be written) is told at
// the next start with how far it got, and running it again completes it.
constexpr const char* kPriceUpdatePass = "MASS_UPDATE";
constexpr int kPriceUpdateBatch = 32768;

// MASS_UPDATE after its warning: the pass and its progress window, in
// batches of BATCH items. AFTER_BATCH (for tests) is called as each batch
// has been committed, with the items updated so far.
void reprice_all_items(Station& st, int batch = kPriceUpdateBatch,
                       const std::function<void(int64_t)>& after_batch = {});

// The notice of an unfinished price update ("" when the last one finished).
std::string unfinished_price_update(Station& st);

}  // namespace orb
