// check_data_files: orb --check DIR, the full check of every data file of a
// directory, one line per file.
#include "data/records/check_files.hpp"

#include <string>

#include "data/records/files.hpp"

namespace orb {

int check_data_files(const std::filesystem::path& dir, std::FILE* out) {
    FixedClock clock(0);
    DataFiles files(dir, clock);   // for the twelve layouts; nothing is opened
    int status = 0;
    bool damaged = false;
    for (KeyedFile* f : files.all()) {
        const FileCheck c = check_file(dir, f->layout());
        std::string line;
        switch (c.verdict) {
            case FileCheck::OK: line = "ok"; break;
            case FileCheck::MISSING: line = "missing (created empty at the next start)"; break;
            case FileCheck::DAMAGED: line = "DAMAGED: " + c.detail; damaged = true; status = 1; break;
            case FileCheck::NOT_OURS: line = "NOT OURS: " + c.detail; status = 1; break;
            case FileCheck::UNREADABLE: line = "CANNOT BE READ: " + c.detail; status = 1; break;
        }
        std::fprintf(out, "%-13s %s\n", f->layout().disk, line.c_str());
    }
    if (damaged)
        std::fprintf(out,
                     "\nA damaged file: stop every station, keep the damaged file, and restore the last\n"
                     "good copy, or recover what can be read with the sqlite3 tool (see the README,\n"
                     "\"When a data file is damaged\").\n");
    return status;
}

}  // namespace orb
