// The PostgreSQL storage of the keyed files, for stations on several
// machines. A data directory holds no data files then, only ORBSERVER.CFG,
// whose first line is a libpq connection string (never with a password:
// libpq finds that in ~/.pgpass or PGPASSWORD). The server's database keeps
// everything in the schema "orb":
//
//   - one table per layout, named as the layout ("CLIENTS"): recno, the
//     primary key, then a column per field and the memo; every key an index
//     whose text components are lower(column) when the key ignores case
//     (ASCII folding: the columns collate "C", so lower() folds A-Z alone
//     and the order is the bytes' order), the record number last unless the
//     key is unique;
//   - orb_files: each file's layout version and the declaration of its keys
//     (compared at every open: a difference, or an index missing, means the
//     keys must be rebuilt);
//   - orb_seq (the highest record number each file gave, so that none is
//     given twice), orb_reserved (reservation marks), orb_numbers (the
//     highest number reserved by a key), orb_moves (movements), orb_pass (the
//     progress of passes), each with the file's name as its first column;
//   - orb_stations and orb_holds: the holds (pg_holds.cpp).
//
// The database must have the encoding SQL_ASCII, so that a text is its
// bytes, as in the SQLite files (a key read from "the highest value" binds
// bytes 0xFF, which no other encoding takes).
//
// Locks are PostgreSQL advisory locks, which the server drops the moment a
// station's connection goes (a station killed, a machine switched off):
// every station holds a shared one per open file and exclusive use takes it
// exclusively; each write takes the file's transaction lock, so that writes
// of one file follow each other as they do in an SQLite file; each station
// holds the lock of its slot for as long as it runs, which tells the others
// it is alive.
//
// Records read ahead are good until the station hears of another station's
// commit to the file: every write's commit sends a notification on the
// file's channel, which every open file listens to.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/storage/store.hpp"

namespace orb {

namespace pg {
class Conn;
}

// The settings file of a data directory kept on a server.
inline constexpr const char* SERVER_SETTINGS_FILE = "ORBSERVER.CFG";

// Whether DIR is kept on a server (it holds ORBSERVER.CFG).
bool is_server_directory(const std::filesystem::path& dir);

// The connection string of DIR's server: true, or false with the reason in
// WHY (no file, an empty first line, a password in it).
bool server_conninfo(const std::filesystem::path& dir, std::string& conninfo, std::string& why);

// The PostgreSQL storage.
StoreBackend& pg_store_backend();

// The PostgreSQL holds of a server directory (pg_holds.cpp).
std::unique_ptr<HoldRegistry> open_pg_holds(const std::filesystem::path& dir, int& code, std::string& text);

namespace pg_detail {
// The advisory lock classes (the first of a lock's two keys).
constexpr int kLockSchema = ORB_APPLICATION_ID;        // making the schema and the files
constexpr int kLockWrite = ORB_APPLICATION_ID + 1;     // a file's writes, per transaction
constexpr int kLockOpen = ORB_APPLICATION_ID + 2;      // a file open (shared) or used exclusively
constexpr int kLockHolds = ORB_APPLICATION_ID + 3;     // the holds' writes, per transaction
constexpr int kLockStation = ORB_APPLICATION_ID + 4;   // a station's slot, for as long as it runs
// The second key of a file's locks: a number of its name.
int32_t file_lock_key(std::string_view name);
// Connects CONN to DIR's server and readies the session (the encoding
// checked, the schema the search path): true, or false with an error code
// and text.
bool connect_dir(pg::Conn& conn, const std::filesystem::path& dir, int& code, std::string& text);
// Makes the schema and its shared tables when missing (in a transaction of
// its own): true, or false with the text.
bool ensure_schema(pg::Conn& conn, std::string& text);
}  // namespace pg_detail

}  // namespace orb
