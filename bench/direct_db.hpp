// The plain-SQL side of the benchmarks that set a procedure beside the same
// work done by direct SQL statements: one connection set up as the keyed
// files set up theirs, on the SQLite files of a data directory or on the
// PostgreSQL server of one kept there.
#pragma once
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/storage/pg_store.hpp"

namespace orb::bench {

// One connection of the plain-SQL side, set up as the keyed files set up
// theirs (WAL, synchronous NORMAL, a busy wait).
class DirectDb {
public:
    explicit DirectDb(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        begin_ = prepare("BEGIN IMMEDIATE");
        commit_ = prepare("COMMIT");
    }
    ~DirectDb() {
        for (sqlite3_stmt* s : stmts_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    DirectDb(const DirectDb&) = delete;
    DirectDb& operator=(const DirectDb&) = delete;

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        stmts_.push_back(s);
        return s;
    }
    // Runs S to its end; the first column of its first row, when it has one.
    int64_t run(sqlite3_stmt* s) {
        int64_t first = 0;
        int rc;
        bool row = false;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (!row) first = sqlite3_column_int64(s, 0), row = true;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        return first;
    }
    void begin() { run(begin_); }
    void commit() { run(commit_); }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    std::vector<sqlite3_stmt*> stmts_;
};

// The floor under a list benchmark: SQL run on FILE (read only) once an
// iteration. BIND gives the query its parameters before each run, ROW sees
// each row, DONE is told how many rows the run gave.
inline void direct_rows(benchmark::State& state, const std::filesystem::path& file, const char* sql,
                        const std::function<void(sqlite3_stmt*)>& bind,
                        const std::function<void(sqlite3_stmt*)>& row = {},
                        const std::function<void(int)>& done = {}) {
    if (is_server_directory(file.parent_path())) {
        state.SkipWithError("a floor of SQLite files: the data directory is kept on a server");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    for (auto _ : state) {
        if (bind) bind(q);
        int n = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(q, 1));
            if (row) row(q);
            ++n;
        }
        sqlite3_reset(q);
        if (done) done(n);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// The floor on a server: SQL (no parameters) on its own connection to the
// server of the data directory DIR, its rows streamed one by one (libpq's
// single-row mode) once an iteration; ROW sees each row (a result of one
// row) and gives what it read of it. The rows of the last run as a counter.
inline void server_stream(benchmark::State& state, const std::filesystem::path& dir, const char* sql,
                          const std::function<size_t(const PGresult*)>& row) {
    std::string conninfo, why;
    if (!server_conninfo(dir, conninfo, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(conninfo.c_str()), PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c.get()));
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        if (!PQsendQueryParams(c.get(), sql, 0, nullptr, nullptr, nullptr, nullptr, 0) ||
            !PQsetSingleRowMode(c.get())) {
            state.SkipWithError(PQerrorMessage(c.get()));
            break;
        }
        rows = 0;
        size_t read = 0;
        std::string fault;
        while (PGresult* r = PQgetResult(c.get())) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_SINGLE_TUPLE) {
                read += row(r);
                ++rows;
            } else if (st != PGRES_TUPLES_OK) {
                fault = PQresultErrorMessage(r);
            }
            PQclear(r);
        }
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace orb::bench
