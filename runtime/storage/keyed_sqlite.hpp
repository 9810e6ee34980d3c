// The SQLite form of a layout: the schema of its files and the query text
// behind every step of the keyed-file layer. Only the SQLite implementation
// of the keyed files (runtime/storage/keyed_*.cpp) and the tests that read
// its query plans include this; the keyed-file interface (keyed.hpp) knows
// nothing of it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "runtime/storage/keyed.hpp"

namespace orb {

// The queries of one key's order.
struct KeySql {
    std::string index_name;                 // "CLI:CLIENT_KEY"
    std::vector<std::string> cols;          // column expressions of the order, rk last unless unique
    std::string first, last, gt, ge, lt, le, eq, dup;
};

struct LayoutSql {
    std::string table;                  // quoted table name
    std::string create_table;           // CREATE TABLE statement as stored in sqlite_schema
    std::vector<std::pair<std::string, std::string>> indexes;  // (name, CREATE INDEX sql)
    std::string select_cols;            // recno, fields..., memo
    std::string insert, update, remove, by_recno, next_recno, count;
    std::string rec_first, rec_last, rec_gt, rec_ge, rec_lt, rec_le;  // record-number order
    std::vector<KeySql> key_sql;
    std::vector<bool> field_nocase;     // column collation of each field
};

// The SQL of a layout, derived on first use and kept for the run: layouts
// are declared once (data/records/layouts.cpp) and live as long as the program, so
// the layout's address names it.
const LayoutSql& sqlite_layout(const Layout& layout);

// The query text behind each cursor step of KEY.
inline const KeySql& key_sql(const Layout& layout, int key) {
    return sqlite_layout(layout).key_sql.at(static_cast<size_t>(key));
}

}  // namespace orb
