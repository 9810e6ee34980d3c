// The SQLite form of a layout: the schema of its files and the query text
// behind every step of the keyed-file layer. Only the SQLite storage
// (keyed_sqlite_store.hpp and the modules around it) and the tests that read
// its query plans include this; the keyed files above the storage (keyed.hpp,
// store.hpp, keyed_file*.cpp) know nothing of it.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "runtime/storage/keyed.hpp"

namespace orb {

// The reads of a key's order from a position: the first or last records, or
// those after (gt, ge) or before (lt, le) a position, LIMIT the last
// parameter. A position by value alone, whatever the record number, reads
// with ge_value and le_value, which compare the key's components only.
struct StepSql {
    std::string first, last, gt, ge, lt, le, ge_value, le_value;
};

// The queries of one key's order.
struct KeySql : StepSql {
    std::string index_name;                 // "CLI:CLIENT_KEY"
    std::vector<std::string> cols;          // column expressions of the order, rk last unless unique
    std::string eq, dup;
    // The same reads among the records whose first P components have the
    // position's values: within[P - 1] for P = 1 .. the key's parts. Those
    // components are compared for equality (parameters first), the rest as
    // a row value, so that the index seeks on every component. Where nothing
    // is left to compare (all of a unique key's components), gt and lt are
    // empty: no other record has the values.
    std::vector<StepSql> within;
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

// QUERY, one of the reads of LAYOUT (which select the record number and
// every column), selecting the record number and the columns of FIELDS
// (field indices of the layout, in that order) alone.
std::string select_only(const Layout& layout, const std::string& query, const std::vector<int>& fields);

// The SQL of a layout, derived on first use and kept for the run: layouts
// are declared once (data/records/layouts.cpp) and live as long as the program, so
// the layout's address names it.
const LayoutSql& sqlite_layout(const Layout& layout);

// The query text behind each cursor step of KEY.
inline const KeySql& key_sql(const Layout& layout, int key) {
    return sqlite_layout(layout).key_sql.at(static_cast<size_t>(key));
}

}  // namespace orb
