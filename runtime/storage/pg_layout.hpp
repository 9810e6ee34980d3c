// The PostgreSQL form of a layout (see pg_store.hpp): its table, indexes and
// the query text of every read. Private to the PostgreSQL storage and its
// tests.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "runtime/storage/keyed.hpp"

namespace orb {

// The reads of an order from a position, the limit the last parameter.
struct PgStepSql {
    std::string first, last, gt, ge, lt, le, ge_value, le_value;
};

struct PgKeySql : PgStepSql {
    std::string index_name;             // "CLI:CLIENT_KEY"
    std::vector<std::string> cols;      // the index's expressions, recno last unless unique
    std::vector<bool> folded;           // per component: compared as lower(text)
    std::string eq, dup;
    // The exact read of many values at once: the values of each component
    // an array ($1 .. $P, the first value of each array the first value to
    // read by), each value's first record in the key's order with the
    // value's place among them (from 1) as the last column, by that place.
    std::string each;
    std::vector<PgStepSql> within;      // kept to the first P components: within[P - 1]
};

struct PgLayout {
    std::string name;                   // CLIENTS
    std::string table;                  // orb."CLIENTS"
    std::string channel;                // the notification channel of its commits
    std::string create_table;
    std::vector<std::pair<std::string, std::string>> indexes;   // (name, CREATE INDEX)
    std::string keys_declared;          // every CREATE INDEX, as kept in orb_files
    std::string column_names;           // "recno,CLIENT,..." as the table must have them
    std::string select_cols;
    std::string insert, update, remove, by_recno, count;
    std::string insert_at;              // a record under a given number ($1), the fields after it
    std::string rec_first, rec_last, rec_gt, rec_ge, rec_lt, rec_le;
    std::vector<PgKeySql> key_sql;
};

const PgLayout& pg_layout(const Layout& layout);

// QUERY (one of the reads, selecting every column) selecting the record
// number and FIELDS alone.
std::string pg_select_only(const Layout& layout, const std::string& query, const std::vector<int>& fields);

// TEXT with each ? outside quotes as $1, $2, ...
std::string numbered(const std::string& text);

}  // namespace orb
