// run_mass_pass: chosen fields of every record of a file rewritten, batch by
// batch, and the stop message when a batch failed or records were held.
#include "shell/engines/mass_pass.hpp"

#include <string>

#include "shell/engines/stop_message.hpp"
#include "data/station/station.hpp"

namespace orb {

void run_mass_pass(Station& st, KeyedFile& file, const std::vector<int>& fields,
                   const std::function<void(void*)>& edit, int batch, const char* pass,
                   const std::function<void(int64_t)>& after_batch) {
    KeyedFile::PassCount done;
    const bool ok = file.rewrite_each(fields, edit, &done, batch, pass, [&](const KeyedFile::PassCount& so_far) {
        if (after_batch) after_batch(so_far.rewritten);
    });
    const std::string changing = std::string(" Changing ") + file.name();
    if (!ok) {
        stop_message(st, "Error: " + st.error() + changing);
    } else if (done.held > 0) {
        stop_message(st, "Error: RECORD IS ALREADY HELD" + changing);
    }
}

}  // namespace orb
