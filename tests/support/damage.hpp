// Damage done to a data file behind the program's back, the way a failing
// disk or a stray program does it: random bytes over one page of a table.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace orb::testing {

// The leaf pages of TABLE in FILE, in page order (through SQLite's dbstat
// table); empty when this SQLite has none.
inline std::vector<int64_t> table_leaf_pages(const std::filesystem::path& file, const std::string& table,
                                            int64_t* page_size) {
    std::vector<int64_t> pages;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return pages;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name=?1 AND pagetype='leaf' ORDER BY pageno", -1,
                           &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(s, 0));
    }
    sqlite3_finalize(s);
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        *page_size = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return pages;
}

// Writes COUNT random bytes (from SEED: the same every run) from the start of
// the table's leaf page number WHICH (0 the first). False (with a test
// failure) when the file has no such page.
inline bool damage_table_page(const std::filesystem::path& file, const std::string& table, size_t which,
                              size_t count = 3000, uint32_t seed = 20261222) {
    int64_t page_size = 0;
    const std::vector<int64_t> pages = table_leaf_pages(file, table, &page_size);
    if (pages.size() <= which || page_size <= 0) {
        ADD_FAILURE() << file << " has " << pages.size() << " leaf pages of " << table;
        return false;
    }
    std::mt19937 rng(seed);
    std::string junk(count, '\0');
    for (char& c : junk) c = static_cast<char>(rng() & 0xFF);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((pages[which] - 1) * page_size);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    return static_cast<bool>(f);
}

}  // namespace orb::testing
