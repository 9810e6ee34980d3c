// Copying a company from one data directory to another (orb --copy FROM
// TO), whatever keeps either: the files of a directory or a server.
#pragma once
#include <cstdio>
#include <filesystem>

namespace orb {

// Copies the twelve data files of FROM into TO: every record under its own
// record number (a reservation left behind by a station is no record and
// stays behind), the highest record number and the highest numbers each key
// gave (neither is given again there), and the movements. FROM
// and TO are used exclusively while it runs (no station may have either
// open); a file of TO that has records refuses the copy before anything is
// written, and missing files of TO are created. Each file's copy is one
// transaction, and afterwards every record of TO is read back and compared
// with FROM's. One line per file on OUT ("CLIENTS.DAT   1234 records"), or
// what stopped it. Returns 0 when every file arrived whole, 1 otherwise;
// WROTE (when given) says whether anything was written to TO, which a copy
// refused before it began never has.
int copy_data_files(const std::filesystem::path& from, const std::filesystem::path& to, std::FILE* out,
                    bool* wrote = nullptr);

}  // namespace orb
