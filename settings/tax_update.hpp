// TAX_UPDATE, the mass update of the clients' tax rate, and what start-up
// tells of an update that did not finish.
//
// Names alike, which is which:
//   MASS_UPDATE  every item's class prices set from its cost (inventory/mass_update.cpp)
//   TAX_UPDATE   every client's tax rate set to the company's (here)
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace orb {

struct Station;

// Sets every client's CLI:TAXPCT to the company's default COM:TAXPCT, after
// a warning that Esc cancels (nothing is changed then). Runs with the other
// stations out of the system, as the warning asks; a client another station
// holds all the same keeps its rate, and the user is told.
void TAX_UPDATE(Station& st);

// The pass is recorded in CLIENTS.DAT while it runs: an update that did not
// finish is told at the next start with how far it got, and running it again
// completes it.
constexpr const char* kTaxUpdatePass = "TAX_UPDATE";
constexpr int kTaxUpdateBatch = 32768;

// TAX_UPDATE after its warning, in batches of BATCH clients. AFTER_BATCH (for
// tests) is called as each batch has been committed, with the clients
// updated so far.
void update_all_tax_rates(Station& st, int batch = kTaxUpdateBatch,
                          const std::function<void(int64_t)>& after_batch = {});

// The notice of an unfinished tax rate update ("" when the last one finished).
std::string unfinished_tax_update(Station& st);

}  // namespace orb
