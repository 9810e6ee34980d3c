// A mass update of a whole data file (the price update, the clients' tax
// rate update): one pass whose progress the file keeps batch by batch.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace orb {

struct Station;
class KeyedFile;

// Rewrites FIELDS of every record of FILE, in record-number order, as EDIT
// sets them, in batches of BATCH records, recorded under the name PASS so
// that a pass cut short is told by unfinished_pass(). A failed batch, or
// records another station held and that kept their values, end in a stop
// message ("Error: ... Changing CLIENTS"). AFTER_BATCH (for tests) is called
// as each batch has been committed, with the records rewritten so far.
void run_mass_pass(Station& st, KeyedFile& file, const std::vector<int>& fields,
                   const std::function<void(void*)>& edit, int batch, const char* pass,
                   const std::function<void(int64_t)>& after_batch);

}  // namespace orb
