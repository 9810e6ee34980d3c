// The data directories the program-level benchmarks run on, built once with
// the demo generator and kept for later runs (ORB_BENCH_DIR names another
// place for the one a benchmark uses).
//
// With ORB_BENCH_SERVER set (a libpq connection string in key=value form;
// a dbname in it is replaced), the same companies are measured on that
// PostgreSQL server: each company gets a database of its own there,
// orb_bench_NAME, made through the server's database "postgres" the first
// time and filled once by copying the company's files into it; a database
// that holds a whole copy says so in its comment and is kept for later
// runs. The benchmarks then get a data directory /tmp/orb-bench-NAME-server
// that holds only ORBSERVER.CFG, leading to that database.
#pragma once
#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/records/copy_files.hpp"
#include "data/records/demo.hpp"
#include "runtime/storage/pg_store.hpp"

namespace orb::bench {

// The connection string of the server to measure on; empty for none.
inline std::string bench_server() {
    const char* e = std::getenv("ORB_BENCH_SERVER");
    return e ? e : "";
}

// The database of the company NAME on the server: orb_bench_ and NAME in
// lower case, anything but letters and digits as "_".
inline std::string server_database(const std::string& name) {
    std::string db = "orb_bench_";
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        db += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
    }
    return db;
}

// The comment of a database that holds a whole copy of its company.
inline constexpr const char* kFilledMark = "orb bench: a whole copy of the demo company";

// One connection to the server's database "postgres", for making databases.
inline std::unique_ptr<PGconn, void (*)(PGconn*)> server_admin(const std::string& conninfo) {
    const char* keys[] = {"dbname", "dbname", nullptr};
    const char* values[] = {conninfo.c_str(), "postgres", nullptr};
    std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdbParams(keys, values, 1), PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("ORB_BENCH_SERVER: cannot connect to the database postgres: " +
                                 std::string(PQerrorMessage(c.get())));
    return c;
}

// A statement without parameters on C, which must succeed.
inline void server_command(PGconn* c, const std::string& sql) {
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c, sql.c_str()), PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
}

// The data directory of the company NAME on the server CONNINFO: its
// database made and filled from FILES (the company's own data directory)
// unless an earlier run did.
inline std::filesystem::path server_copy(const std::string& name, const std::filesystem::path& files,
                                         const std::string& conninfo) {
    const std::string db = server_database(name);
    const std::filesystem::path d = std::filesystem::path("/tmp/orb-bench-" + name + "-server");
    std::filesystem::create_directories(d);
    std::ofstream(d / SERVER_SETTINGS_FILE) << conninfo << " dbname=" << db << "\n";

    auto admin = server_admin(conninfo);
    const char* param[] = {db.c_str()};
    std::unique_ptr<PGresult, void (*)(PGresult*)> found(
        PQexecParams(admin.get(), "SELECT coalesce(shobj_description(oid, 'pg_database'), '') FROM pg_database "
                                  "WHERE datname = $1",
                     1, nullptr, param, nullptr, nullptr, 0),
        PQclear);
    if (PQresultStatus(found.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("ORB_BENCH_SERVER: " + std::string(PQresultErrorMessage(found.get())));
    if (PQntuples(found.get()) == 1 && std::string(PQgetvalue(found.get(), 0, 0)) == kFilledMark) return d;

    // None yet, or one left half filled by a run that was stopped.
    char* quoted = PQescapeIdentifier(admin.get(), db.c_str(), db.size());
    const std::string id = quoted;
    PQfreemem(quoted);
    if (PQntuples(found.get()) == 1) server_command(admin.get(), "DROP DATABASE " + id);
    server_command(admin.get(), "CREATE DATABASE " + id +
                                    " ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    std::fprintf(stderr, "copying %s to the database %s on the server (once) ...\n", files.c_str(), db.c_str());
    if (copy_data_files(files, d, stderr) != 0)
        throw std::runtime_error("ORB_BENCH_SERVER: the copy of " + files.string() + " to " + db + " failed");
    server_command(admin.get(), "COMMENT ON DATABASE " + id + " IS '" + kFilledMark + "'");
    return d;
}

// /tmp/orb-bench-NAME (or ORB_BENCH_DIR), filled with a company of SCALE the
// first time; with ORB_BENCH_SERVER, the same company on that server.
inline std::filesystem::path demo_dir(const std::string& name, const DemoScale& scale) {
    std::filesystem::path d = std::getenv("ORB_BENCH_DIR") ? std::filesystem::path(std::getenv("ORB_BENCH_DIR"))
                                                           : std::filesystem::path("/tmp/orb-bench-" + name);
    if (!std::filesystem::exists(d / "PAYMENTS.DAT")) {
        std::filesystem::remove_all(d);
        generate_demo(d, scale);
    }
    const std::string server = bench_server();
    return server.empty() ? d : server_copy(name, d, server);
}

// A whole number from the environment variable NAME, else FALLBACK.
inline int env_int(const char* name, int fallback) {
    const char* e = std::getenv(name);
    return e ? std::atoi(e) : fallback;
}

// The large company: ORB_BENCH_ORDERS orders (default 1,000,000) with about
// five lines each, one client for every 20 orders and up to 100,000 items
// (about a minute to build at the default size).
inline std::filesystem::path large_company() {
    static const std::filesystem::path dir = [] {
        const int orders = env_int("ORB_BENCH_ORDERS", 1000000);
        DemoScale s;
        s.orders = orders;
        s.clients = orders / 20 + 10;
        s.items = 100000 < orders ? 100000 : orders / 2 + 10;
        s.purchase_orders = orders / 100 + 5;
        return demo_dir("company-" + std::to_string(orders), s);
    }();
    return dir;
}

// The large company with fewer invoices left open, for the receivables
// reports: ORB_BENCH_ORDERS orders (default 1,000,000), three in four of
// them invoices, of which 13 in 100 are not paid in full: about 100,000
// open invoices at the default size, 50,000 clients.
inline std::filesystem::path receivables_company() {
    static const std::filesystem::path dir = [] {
        const int orders = env_int("ORB_BENCH_ORDERS", 1000000);
        DemoScale s;
        s.orders = orders;
        s.clients = orders / 20 + 10;
        s.items = 100000 < orders ? 100000 : orders / 2 + 10;
        s.purchase_orders = orders / 100 + 5;
        s.unpaid_percent = 13;
        return demo_dir("ar-statements-" + std::to_string(orders), s);
    }();
    return dir;
}

// The purchasing company: 100,000 items and ORB_BENCH_POS purchase orders
// (default 10,000) of 20 lines each, with a small order book.
inline std::filesystem::path purchasing_company() {
    static const std::filesystem::path dir = [] {
        const int pos = env_int("ORB_BENCH_POS", 10000);
        DemoScale s;
        s.items = 100000;
        s.purchase_orders = pos;
        s.lines_per_purchase_order = 20;
        s.orders = 2000;
        s.clients = 200;
        return demo_dir("purchasing-" + std::to_string(pos), s);
    }();
    return dir;
}

// Many clients and little else: ORB_BENCH_CLIENTS clients (default DEFAULT).
inline std::filesystem::path many_clients(int fallback) {
    static const std::filesystem::path dir = [fallback] {
        const int clients = env_int("ORB_BENCH_CLIENTS", fallback);
        DemoScale s;
        s.clients = clients;
        s.vendors = 20;
        s.items = 200;
        s.orders = 200;
        s.purchase_orders = 10;
        return demo_dir("clients-" + std::to_string(clients), s);
    }();
    return dir;
}

}  // namespace orb::bench
