// The full check of every data file of a directory, on request
// (orb --check DIR): one line per file on OUT.
#pragma once
#include <cstdio>
#include <filesystem>

namespace orb {

// Checks the twelve data files of DIR (PRAGMA integrity_check; seconds on a
// big file) and prints one line per file: "ok", "DAMAGED: " with SQLite's
// first message, "missing" or "NOT OURS: " with the reason. Writes nothing
// to the files. Returns 0 when every file there is sound (a missing file is
// created at the next start), 1 when any is damaged, not ours or unreadable.
int check_data_files(const std::filesystem::path& dir, std::FILE* out);

}  // namespace orb
