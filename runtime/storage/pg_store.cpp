// The PostgreSQL storage (pg_store.hpp): the settings of a server directory,
// the connection and schema, and each data file as a table of the server.
#include "runtime/storage/pg_store.hpp"

#include "runtime/storage/sql_text.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

#include "runtime/storage/pg.hpp"
#include "runtime/storage/pg_layout.hpp"

namespace orb {

// ---------------------------------------------------------------- settings
bool is_server_directory(const std::filesystem::path& dir) {
    // The error_code form of is_regular_file does not throw: a directory that is missing or cannot
    // be looked into simply answers false, the same as one without the settings file.
    std::error_code ec;
    return std::filesystem::is_regular_file(dir / SERVER_SETTINGS_FILE, ec);
}

// CONNINFO is written on success alone and WHY on failure alone, so a caller may look at WHY only
// after false. Just the first line of the file counts; whatever stands below it is not read.
bool server_conninfo(const std::filesystem::path& dir, std::string& conninfo, std::string& why) {
    std::ifstream in(dir / SERVER_SETTINGS_FILE);
    if (!in) {
        why = std::string("CANNOT READ ") + SERVER_SETTINGS_FILE;
        return false;
    }
    std::string line;
    // The result of getline is not tested: an empty file leaves LINE empty, which the check for an
    // empty line below turns into the refusal.
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Together with the loop above this trims both ends: "  host=db \r", as a file with DOS line
    // ends gives it, becomes "host=db". A line of blanks alone becomes empty.
    size_t start = line.find_first_not_of(" \t");
    line = start == std::string::npos ? "" : line.substr(start);
    if (line.empty()) {
        why = std::string(SERVER_SETTINGS_FILE) + " NAMES NO SERVER";
        return false;
    }
    // The keywords are taken apart to test the line and to look for a password. What goes back to
    // the caller is the trimmed line itself, not something put together again from the map.
    std::map<std::string, std::string> set;
    std::string err;
    if (!pg::conninfo_keywords(line, set, err)) {
        why = std::string(SERVER_SETTINGS_FILE) + ": " + err;
        return false;
    }
    // An entry that is there but empty ("password=") passes; a password with text in it refuses
    // the whole file.
    const auto password = set.find("password");
    if (password != set.end() && !password->second.empty()) {
        why = std::string(SERVER_SETTINGS_FILE) + " MUST NOT HOLD A PASSWORD (USE ~/.pgpass)";
        return false;
    }
    conninfo = line;
    return true;
}

namespace pg_detail {

// The FNV-1a hash of the name, with the top bit cleared so that the key is never negative. Every
// station must get the same number for the same file, because the open and write locks are taken
// by it: a changed formula would let stations with the old and the new one work past each other.
// The cast to unsigned char keeps bytes above 127 from being sign-extended. Two names that hash
// alike would share their locks.
int32_t file_lock_key(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

// Leaves either a connection with its session settings made, or a closed one with CODE and TEXT
// saying why. Opening, reconnecting, asking after a lost commit and checking a file all come
// through here, so a setting added here reaches each of them.
bool connect_dir(pg::Conn& conn, const std::filesystem::path& dir, int& code, std::string& text) {
    std::string info;
    if (!server_conninfo(dir, info, text)) {
        code = ERR_DATABASE;
        return false;
    }
    // The station says who it is in the server's list of sessions: every
    // connection of one station process has the name orbworks-PID, unless
    // the settings name it otherwise. A server that does not answer is
    // given up after ten seconds, unless the settings say how long.
    const pg::Conn::Defaults defaults = {{"application_name", "orbworks-" + std::to_string(getpid())},
                                         {"connect_timeout", "10"}};
    if (!conn.open(info, defaults)) {
        code = ERR_DATABASE;
        text = "SERVER: " + conn.error();
        conn.close();
        return false;
    }
    // These settings belong to the session and are gone with it, so they are made anew on each
    // connection. With the lock_timeout a wait for another station's lock, the advisory write lock
    // included, fails after five seconds and does not hang. The SELECT stands last so that its
    // single row is the result tested below.
    pg::Result r = conn.exec(
        "SET search_path = orb; SET lock_timeout = '5s'; SET client_min_messages = warning;"
        " SELECT current_setting('server_encoding')");
    if (!r.ok() || r.rows() != 1) {
        code = ERR_DATABASE;
        text = "SERVER: " + conn.error();
        conn.close();
        return false;
    }
    // In a database of this encoding the server stores and returns the bytes of a text as they
    // were sent, with no conversion or check. Under another encoding, bytes above 127 could be
    // refused or changed on the way.
    if (r.text(0, 0) != "SQL_ASCII") {
        code = ERR_DATABASE;
        text = "SERVER: THE DATABASE MUST HAVE THE ENCODING SQL_ASCII, NOT " + std::string(r.text(0, 0));
        conn.close();
        return false;
    }
    return true;
}

// The table looked for is the last one the script makes. As the script commits as a whole, finding
// it means the others are there too. A table added to the script therefore also needs a change to
// this test, or a database that has orb_holds already will not get it.
bool ensure_schema(pg::Conn& conn, std::string& text) {
    pg::Result have = conn.exec("SELECT to_regclass('orb.orb_holds') IS NOT NULL");
    if (have.ok() && have.rows() == 1 && have.text(0, 0) == "t") return true;
    // The advisory lock lets one station at a time make the schema and goes with the transaction.
    // A second station that waited for it finds everything made, and IF NOT EXISTS turns its
    // statements into nothing.
    const std::string script =
        "BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kLockSchema) +
        ", 0);"
        " CREATE SCHEMA IF NOT EXISTS orb;"
        " CREATE TABLE IF NOT EXISTS orb.orb_files(name text PRIMARY KEY, version integer NOT NULL,"
        "  keys text NOT NULL);"
        " CREATE TABLE IF NOT EXISTS orb.orb_seq(file text PRIMARY KEY, high bigint NOT NULL);"
        " CREATE TABLE IF NOT EXISTS orb.orb_reserved(file text NOT NULL, recno bigint NOT NULL,"
        "  slot bigint NOT NULL, session bigint NOT NULL, PRIMARY KEY(file, recno));"
        " CREATE TABLE IF NOT EXISTS orb.orb_numbers(file text NOT NULL, key integer NOT NULL,"
        "  high bigint NOT NULL, PRIMARY KEY(file, key));"
        " CREATE TABLE IF NOT EXISTS orb.orb_moves(file text NOT NULL, source text NOT NULL,"
        "  record bigint NOT NULL, line bigint NOT NULL, way text NOT NULL, field text NOT NULL,"
        "  recno bigint NOT NULL, delta double precision NOT NULL,"
        "  PRIMARY KEY(file, source, record, line, way, field));"
        " CREATE TABLE IF NOT EXISTS orb.orb_pass(file text NOT NULL, name text NOT NULL,"
        "  started bigint NOT NULL, done bigint NOT NULL, total bigint NOT NULL, PRIMARY KEY(file, name));"
        " CREATE TABLE IF NOT EXISTS orb.orb_stations(slot integer PRIMARY KEY, session bigint NOT NULL,"
        "  pid bigint NOT NULL, host text NOT NULL, started bigint NOT NULL);"
        " CREATE TABLE IF NOT EXISTS orb.orb_holds(file text NOT NULL, recno bigint NOT NULL,"
        "  slot integer NOT NULL, session bigint NOT NULL, pid bigint NOT NULL, host text NOT NULL,"
        "  since bigint NOT NULL, token bigint NOT NULL, PRIMARY KEY(file, recno));"
        " COMMIT;";
    pg::Result r = conn.exec(script);
    if (!r.ok()) {
        // The reason is copied before the ROLLBACK, which is a statement of its own on the same
        // connection. The ROLLBACK ends the failed transaction, so that the connection can be used
        // again.
        text = conn.error();
        conn.exec("ROLLBACK");
        return false;
    }
    return true;
}

}  // namespace pg_detail

using namespace pg_detail;
using pg::kCutText;

namespace {

using namespace sql_text;



// A numeric's text ("-12.50", "3"), more places than the field has cut.
int64_t parse_scaled(std::string_view t, int places) {
    // With two places "-12.50" gives -1250, "3" gives 300 and "1.239" gives 123: further digits
    // are dropped, not rounded. Text with another character in it, such as "NaN", gives 0.
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.remove_prefix(1);
    }
    int64_t whole = 0, frac = 0;
    int got = 0;
    bool point = false;
    for (char c : t) {
        if (c == '.') {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return 0;
        if (point) {
            if (got < places) { frac = frac * 10 + (c - '0'); ++got; }
        } else {
            if (whole > std::numeric_limits<int64_t>::max() / 100) return 0;
            whole = whole * 10 + (c - '0');
        }
    }
    // Fills up the places the text did not have: "12.5" with two places has read the fraction 5
    // and makes it 50.
    while (got < places) { frac *= 10; ++got; }
    int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    // The sign is put on at the end, not on the whole part, so that "-0.50" keeps it and gives -50
    // although its whole part is 0.
    return (neg ? -1 : 1) * (whole * scale + frac);
}

const void* at(const void* rec, const FieldDef& f) { return static_cast<const char*>(rec) + f.offset; }
void* at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

// Only A to Z change; other bytes, those above 127 included, stay as they are, whatever the locale
// of the program. The result is compared with lower(text) on the server, so both sides must fold
// alike.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// One field of REC as a parameter; FOLD for a component compared as lower().
void add_value(pg::Params& p, const FieldDef& f, const void* rec, bool fold = false) {
    // Numbers are copied out with memcpy because a field may lie at any offset of the record, not
    // just at one aligned for its type. FOLD matters to a STRING alone; a DECIMAL goes as decimal
    // text, so it does not pass through binary floating point.
    const void* v = at(rec, f);
    switch (f.kind) {
        case FieldType::LONG: { int32_t x; std::memcpy(&x, v, sizeof x); p.add(static_cast<int64_t>(x)); break; }
        case FieldType::BYTE: p.add(static_cast<int64_t>(*static_cast<const uint8_t*>(v))); break;
        case FieldType::REAL: { double x; std::memcpy(&x, v, sizeof x); p.add(x); break; }
        case FieldType::STRING: p.add(fold ? ascii_lower(f.get_text(v)) : std::string(f.get_text(v))); break;
        case FieldType::DECIMAL: p.add(scaled_text(f.get_scaled(v), f.places)); break;
    }
}

// One field of REC as an element of an array's text ("{...}"), the text
// a parameter of it has, quoted.
void add_element(std::string& array, const FieldDef& f, const void* rec, bool fold) {
    // The text is taken from a parameter made by add_value(), so that a value in an array is
    // written exactly as the same value sent alone.
    pg::Params one;
    add_value(one, f, rec, fold);
    array += '"';
    // Inside the quotes a comma, a brace or the word NULL is plain text to the server; just the
    // quote and the backslash need a backslash before them. The value a"b becomes "a\"b".
    for (const char* c = one.pointers()[0]; *c; ++c) {
        if (*c == '"' || *c == '\\') array += '\\';
        array += *c;
    }
    array += '"';
}

// The order of the fields, the memo last, is the order of the parameters in the insert and update
// texts. load_record() reads the columns back in the same order, so the three must change
// together.
void add_record(pg::Params& p, const Layout& L, const void* rec) {
    for (const FieldDef& f : L.fields) add_value(p, f, rec);
    if (L.memo) add_value(p, *L.memo, rec);
}

void load_value(const pg::Result& r, int row, int col, const FieldDef& f, void* rec) {
    void* p = at(rec, f);
    switch (f.kind) {
        case FieldType::LONG: {
            // A value too large for the field is held at its limit and does not wrap round:
            // 3000000000 loads as 2147483647.
            int64_t v = r.int64(row, col);
            if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
            if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
            const int32_t w = static_cast<int32_t>(v);
            std::memcpy(p, &w, sizeof w);
            break;
        }
        case FieldType::BYTE: {
            // Held to the range of a byte in the same way: 300 loads as 255 and -5 as 0.
            const int64_t v = r.int64(row, col);
            *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            break;
        }
        case FieldType::REAL: { const double v = r.real(row, col); std::memcpy(p, &v, sizeof v); break; }
        case FieldType::STRING: f.set_text(p, r.text(row, col)); break;
        case FieldType::DECIMAL: f.set_scaled(p, parse_scaled(r.text(row, col), f.places)); break;
    }
}

// Column 0 is the record number, which is returned; the fields follow from column 1 and the memo,
// when the layout has one, comes last.
int64_t load_record(const pg::Result& r, int row, const Layout& L, void* rec) {
    int c = 1;
    for (const FieldDef& f : L.fields) load_value(r, row, c++, f, rec);
    if (L.memo) load_value(r, row, c++, *L.memo, rec);
    return r.int64(row, 0);
}

// For a statement made by pg_select_only(): the columns after the record number stand in the order
// of FIELDS. The other fields of REC are left as they were.
int64_t load_fields(const pg::Result& r, int row, const Layout& L, const std::vector<int>& fields, void* rec) {
    int c = 1;
    for (int f : fields) load_value(r, row, c++, L.fields[static_cast<size_t>(f)], rec);
    return r.int64(row, 0);
}

// DELTA as the field's column takes it: whole numbers for a LONG.
void add_delta(pg::Params& p, const FieldDef& f, double delta) {
    // llround takes halves away from zero: 2.5 goes as 3 and -2.5 as -3.
    if (f.kind == FieldType::REAL) p.add(delta);
    else p.add(static_cast<int64_t>(std::llround(delta)));
}

// The two integers of an advisory lock: CLS says what the lock is for, KEY which file. That keeps
// the lock for having a file open apart from the lock for writing it, though both use the same
// key.
std::string lock_args(int cls, int32_t key) { return std::to_string(cls) + ", " + std::to_string(key); }

// ---------------------------------------------------------------- one file
class PgStore final : public FileStore {
public:
    // Nothing is connected here; open() or create() does that. The session and the layout are kept
    // as references and must outlive the store. The name is put between quotes as it stands, so a
    // layout's name must hold no single quote.
    PgStore(KeyedSession& s, const Layout& L)
        : session_(s), L_(L), Q_(pg_layout(L)), file_(std::string("'") + L.name + "'"), key_(file_lock_key(L.name)) {}
    ~PgStore() override { close(); }

    // The lock comes first, so that the checks after it look at a file no other station has to
    // itself. Each failure on the way closes the connection, which gives the lock up too; open_ is
    // set as the last step, when the lock, the layout and the channel are all in order.
    bool open(Access mode, bool for_rebuild, bool& keys_ok, const std::function<void()>&) override {
        close();
        mode_ = mode;
        if (!connect()) return false;
        // Every station that has the file open holds its lock shared;
        // exclusive use holds it alone.
        pg::Result lk = db_.exec(std::string("SELECT ") +
                                 (mode == Access::Exclusive ? "pg_try_advisory_lock(" : "pg_try_advisory_lock_shared(") +
                                 lock_args(kLockOpen, key_) + ")");
        // The order in these returns matters: fail_db() looks at the connection to name the fault,
        // so it runs before close(). Where the fault is known without the connection, as in the
        // next line, close() goes first.
        if (!lk.ok()) return fail_db(lk, "open"), close(), false;
        if (lk.text(0, 0) != "t") return close(), fail(ERR_SHARING_VIOLATION);
        // to_regclass gives NULL for a name that does not exist, where naming the table in a query
        // would be an error. So a missing schema or table is an answer here and not a failure.
        pg::Result r = db_.exec(
            "SELECT to_regclass('orb.orb_files') IS NOT NULL, to_regclass($1) IS NOT NULL", pg::Params().add(Q_.table));
        if (!r.ok()) return fail_db(r, "open"), close(), false;
        const bool schema = r.text(0, 0) == "t", table = r.text(0, 1) == "t";
        if (!schema) return close(), fail(table ? ERR_NOT_OURS : ERR_FILE_NOT_FOUND);
        // Four single values, so there is exactly one row whatever is missing: the registered
        // version, the registered keys, the columns in their order and the index names. What was
        // not found is NULL. The index of the primary key is left out because it is not among the
        // layout's own indexes.
        r = db_.exec(
            "SELECT (SELECT version FROM orb.orb_files WHERE name=$1), (SELECT keys FROM orb.orb_files WHERE name=$1),"
            " (SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute WHERE attrelid=to_regclass($2)"
            "  AND attnum > 0 AND NOT attisdropped),"
            " (SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE schemaname='orb'"
            "  AND tablename=$1 AND indexname <> $3)",
            pg::Params().add(L_.name).add(Q_.table).add(std::string(L_.name) + "_pkey"));
        if (!r.ok()) return fail_db(r, "open"), close(), false;
        // The side table exists but has no row for this file: a table of that name was made by
        // something else, or there is no such file.
        if (r.null(0, 0)) return close(), fail(table ? ERR_NOT_OURS : ERR_FILE_NOT_FOUND);
        if (!table) return close(), fail(ERR_FILE_NOT_FOUND);
        if (r.int64(0, 0) != L_.version) {
            const std::string ver(r.text(0, 0));
            close();
            return fail(ERR_LAYOUT_VERSION, std::string(error_text(ERR_LAYOUT_VERSION)) + " " + ver +
                                                ", THIS PROGRAM USES " + std::to_string(L_.version));
        }
        if (r.text(0, 2) != Q_.column_names) return close(), fail(ERR_NOT_OURS, "DATA FILE DOES NOT MATCH ITS LAYOUT");
        // The layout's index names are sorted, as the query sorts those it found, so that the
        // order in which the indexes were made does not count.
        std::vector<std::string> want;
        for (const auto& ix : Q_.indexes) want.push_back(ix.first);
        std::sort(want.begin(), want.end());
        std::string want_names;
        for (const auto& w : want) want_names += (want_names.empty() ? "" : ",") + w;
        // Both halves are needed. The declared text shows an index whose definition changed under
        // the same name; the list of names shows one that is missing or was added on the server.
        keys_ok = r.text(0, 1) == Q_.keys_declared && r.text(0, 3) == want_names;
        // Just an ordinary shared opening is refused. One for a rebuild, or with exclusive use,
        // goes on with keys_ok false, and the caller has to act on it.
        if (!keys_ok && mode == Access::Shared && !for_rebuild) return close(), fail(ERR_REBUILD_KEYS);
        // From here on the commits of other stations reach this connection and version() can count
        // them. The call stands before open_ is set, so a file that is open is one that hears of
        // changes.
        pg::Result li = db_.exec("LISTEN " + Q_.channel);
        if (!li.ok()) return fail_db(li, "open"), close(), false;
        open_ = true;
        return true;
    }
    void close() override {
        // The server drops a connection's locks only once it has seen the
        // connection go, a moment after: given up here, the file is free for
        // exclusive use the moment close() returns.
        if (open_ && db_.alive()) {
            // The ROLLBACK must come first: in a transaction that has failed the server refuses
            // any other statement, and the unlocking would be lost.
            if (db_.in_transaction()) db_.exec("ROLLBACK");
            db_.exec("SELECT pg_advisory_unlock_all()");
        }
        db_.close();
        open_ = false;
        reading_ = false;
        writing_ = false;
        pass_sql_.clear();
    }
    bool is_open() const override { return open_; }

    // Works on the open connection if there is one, else on one made for the purpose and closed
    // again, so the store is left open or closed as it was found.
    bool create() override {
        pg::Conn& c = db_;
        const bool was_open = c.is_open();
        if (!was_open && !connect()) return false;
        std::string text;
        if (!ensure_schema(c, text)) {
            if (!was_open) close();
            return fail(ERR_DATABASE, "create: " + text);
        }
        // The same lock as in ensure_schema(), held to the end of the transaction. Between the
        // test for an existing file and the making of it no other station can make the same one.
        std::string script = "BEGIN; SELECT pg_advisory_xact_lock(" + lock_args(kLockSchema, 0) + ");";
        pg::Result r = c.exec(script);
        bool ok = r.ok();
        if (ok) {
            r = c.exec("SELECT EXISTS(SELECT 1 FROM orb.orb_files WHERE name=$1), to_regclass($2) IS NOT NULL",
                       pg::Params().add(L_.name).add(Q_.table));
            ok = r.ok();
        }
        // A registered name is a file of this program that exists already; a table without a
        // registration belongs to something else and is not touched.
        if (ok && (r.text(0, 0) == "t" || r.text(0, 1) == "t")) {
            const bool ours = r.text(0, 0) == "t";
            c.exec("ROLLBACK");
            if (!was_open) close();
            return fail(ours ? ERR_FILE_EXISTS : ERR_NOT_OURS);
        }
        if (ok) {
            // The server makes tables and indexes within a transaction like any other change. The
            // table, its indexes and its registration appear together at the COMMIT, or not at
            // all.
            std::string make = Q_.create_table + ";";
            for (const auto& ix : Q_.indexes) make += ix.second + ";";
            r = c.exec(make);
            ok = r.ok();
        }
        if (ok) {
            r = c.exec("INSERT INTO orb.orb_files(name, version, keys) VALUES($1, $2, $3)",
                       pg::Params().add(L_.name).add(L_.version).add(Q_.keys_declared));
            ok = r.ok();
        }
        if (ok) {
            r = c.exec("COMMIT");
            ok = r.ok();
        }
        if (!ok) {
            fail_db(r, "create");
            c.exec("ROLLBACK");
        }
        if (!was_open) close();
        return ok;
    }
    // Dropping, making and registering the indexes is one transaction under the file's write lock,
    // so a failure at any step leaves the old indexes and the old registration in place.
    bool rebuild_keys() override {
        stop_reads();
        pg::Result r = db_.exec("BEGIN; SELECT pg_advisory_xact_lock(" + lock_args(kLockWrite, key_) + ");");
        if (!r.ok()) return fail_db(r, "rebuild"), rollback(), false;
        r = db_.exec("SELECT indexname FROM pg_indexes WHERE schemaname='orb' AND tablename=$1 AND indexname <> $2",
                     pg::Params().add(L_.name).add(std::string(L_.name) + "_pkey"));
        if (!r.ok()) return fail_db(r, "rebuild"), rollback(), false;
        std::string script;
        // What is dropped is what the server has, not what the layout names. An index left from an
        // earlier layout goes too, and one that is missing does no harm.
        for (int i = 0; i < r.rows(); ++i) script += "DROP INDEX orb." + pg::Conn::quote_id(r.text(i, 0)) + ";";
        for (const auto& ix : Q_.indexes) script += ix.second + ";";
        if (!script.empty()) {
            r = db_.exec(script);
            if (!r.ok()) return fail_db(r, "rebuild"), rollback(), false;
        }
        // The registered text is brought level with the indexes just made. Without it the next
        // open() would find them different and ask for a rebuild again.
        r = db_.exec("UPDATE orb.orb_files SET keys=$2 WHERE name=$1", pg::Params().add(L_.name).add(Q_.keys_declared));
        if (!r.ok()) return fail_db(r, "rebuild"), rollback(), false;
        r = db_.exec("COMMIT");
        return r.ok() || (fail_db(r, "rebuild"), rollback(), false);
    }
    bool compact() override {
        // VACUUM cannot run inside a transaction, so a pass of reads still going must be ended
        // first.
        stop_reads();
        pg::Result r = db_.exec("VACUUM (FULL, ANALYZE) " + Q_.table);
        return r.ok() || fail_db(r, "pack");
    }

    // ---- reads
    int read(const StoreSeek& seek, int limit, void* recs, size_t stride, int64_t* recnos,
             const std::vector<int>* fields, bool& ok) override {
        // Returning 0 has two meanings, told apart by OK: true when there are no more records,
        // false when the read failed and the fault is set.
        ok = true;
        std::string text;
        pg::Params p;
        if (!read_statement(seek, limit, fields, text, p)) return 0;   // no other record has every value
        // The page sent for while the one before it was being used, when
        // it is the one asked for.
        const bool sent = db_.has_sent() && sent_text_ == text && sent_params_ == p;
        pg::Result r = sent ? db_.take_sent() : run(text, p);
        if (!r.ok()) return ok = fail_db(r), 0;
        char* out = static_cast<char*>(recs);
        const int n = r.rows();
        for (int i = 0; i < n; ++i) {
            char* rec = out + static_cast<size_t>(i) * stride;
            recnos[i] = fields ? load_fields(r, i, L_, *fields, rec) : load_record(r, i, L_, rec);
        }
        // A page is sent for ahead only from a full page, since one that came back short has
        // reached the end: with a limit of 50, 30 records send for nothing. Outside a pass of
        // reads nothing is sent ahead, because the records could change before they are used.
        if (seek.ahead && reading_ && n == limit)
            send_next(seek, limit, fields, out + static_cast<size_t>(n - 1) * stride, recnos[n - 1]);
        return n;
    }
    // A count to be compared with an earlier one: a different number means another station has
    // committed. It asks the server nothing and does not wait, taking just what has arrived
    // already. The server delivers notifications between transactions, so the number does not move
    // for them during a write or a pass of reads.
    int64_t version() override {
        PGconn* c = db_.get();
        if (!c || PQconsumeInput(c) == 0) return -2;
        while (PGnotify* n = PQnotifies(c)) {
            // The connection hears its own commits as well; those are told by the process number
            // and not counted.
            if (n->be_pid != PQbackendPID(c)) ++version_;
            PQfreemem(n);
        }
        // A connection found cut (reading the notifications reads the
        // server's word of it): what other stations commit is heard no more,
        // and what was read ahead is not served.
        return db_.alive() ? version_ : -2;
    }
    // Returns 1, 0 for no such record or -1 on failure; RECNO is set with 1 alone. INTO may be
    // null when just the number is wanted.
    int find(int key, const void* rec, void* into, int64_t& recno) override {
        const PgKeySql& ks = Q_.key_sql[static_cast<size_t>(key)];
        pg::Params p;
        add_key(p, key, rec);
        pg::Result r = run(ks.eq, p);
        if (!r.ok()) return fail_db(r), -1;
        if (r.rows() == 0) return 0;
        if (into) {
            L_.clear(into, 0);
            recno = load_record(r, 0, L_, into);
        } else {
            recno = r.int64(0, 0);
        }
        return 1;
    }
    // One statement for N values. RECS holds the values to look for on entry and the records found
    // on return, at the same places. A value without a record keeps its bytes and gets the number
    // 0.
    int find_each(int key, int n, void* recs, size_t stride, int64_t* recnos) override {
        if (n <= 0) return 0;
        const PgKeySql& ks = Q_.key_sql[static_cast<size_t>(key)];
        const KeyDef& k = L_.keys[static_cast<size_t>(key)];
        char* out = static_cast<char*>(recs);
        // The values of each component, an array of them.
        pg::Params p;
        // Each parameter is one component for all the values, not one value with all its
        // components. For a key of two components and three values, $1 is an array of the three
        // first components and $2 one of the three second ones.
        for (size_t j = 0; j < k.parts.size(); ++j) {
            const FieldDef& f = L_.fields[static_cast<size_t>(k.parts[j])];
            std::string values = "{";
            for (int i = 0; i < n; ++i) {
                if (i > 0) values += ',';
                add_element(values, f, out + static_cast<size_t>(i) * stride, ks.folded[j]);
            }
            p.add(values + "}");
        }
        pg::Result r = run(ks.each, p);
        if (!r.ok()) return fail_db(r), -1;
        // Set after the failure check, so a failed call leaves RECNOS alone; after a good one a 0
        // means not found.
        for (int i = 0; i < n; ++i) recnos[i] = 0;
        const int place = r.cols() - 1;
        for (int row = 0; row < r.rows(); ++row) {
            // The server counts places from 1 and the arrays here from 0: a row with place 3 fills
            // RECS and RECNOS at 2. Rows may be missing for some values, so the row's own position
            // says nothing about whose record it is.
            const int64_t i = r.int64(row, place) - 1;
            if (i < 0 || i >= n) continue;
            char* rec = out + static_cast<size_t>(i) * stride;
            L_.clear(rec, 0);
            recnos[i] = load_record(r, row, L_, rec);
        }
        return r.rows();
    }
    // INTO is not cleared first, unlike in find(): the fields and the memo are written over what
    // it holds, and it stays untouched when there is no such record.
    int fetch(int64_t recno, void* into) override {
        pg::Result r = run(Q_.by_recno, pg::Params().add(recno));
        if (!r.ok()) return fail_db(r), -1;
        if (r.rows() == 0) return 0;
        load_record(r, 0, L_, into);
        return 1;
    }
    // EXCEPT goes after the key's components as the last parameter. The answer is 1 when a row
    // came back, 0 when none did and -1 on failure.
    int duplicate(int key, const void* rec, int64_t except) override {
        pg::Params p;
        add_key(p, key, rec);
        p.add(except);
        pg::Result r = run(Q_.key_sql[static_cast<size_t>(key)].dup, p);
        if (!r.ok()) return fail_db(r), -1;
        return r.rows() > 0 ? 1 : 0;
    }
    int64_t count() override {
        pg::Result r = run(Q_.count, pg::Params());
        if (!r.ok()) return fail_db(r), -1;
        return r.int64(0, 0);
    }
    // Begins one snapshot, so that all the reads until end_reads() see the file as it was at one
    // moment, whatever others commit meanwhile. It returns 0 when a pass is already running, 1
    // when reads may go on and -1 on failure.
    int begin_reads() override {
        if (reading_) return 0;
        // Inside a write the reads use the write's own transaction. reading_ stays false, so
        // end_reads() will not commit that transaction by mistake.
        if (db_.in_transaction()) return 1;
        pg::Result r = run_text("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        if (!r.ok()) return fail_db(r), -1;
        reading_ = true;
        return 1;
    }
    void end_reads() override { stop_reads(); }

    // ---- writes
    bool begin_write() override {
        // A pass of reads holds a read-only transaction open, in which no write could run. It has
        // to end before the BEGIN below.
        stop_reads();
        inserted_high_ = 0;
        // The work whose holds went with a cut connection writes nothing more:
        // its next write is refused, and it stops there. (Whether they went
        // is asked of the server as the write commits; a loss known already
        // refuses it here.)
        if (HoldRegistry* h = session_.open_holds(); h && h->lost_holds_known()) return refuse_lost_holds(*h);
        // One writer of the file at a time, as in an SQLite file.
        // The transaction's number, to ask the server whether it committed
        // should the connection be cut while it commits.
        pg::Result r = run_text("BEGIN; SELECT pg_advisory_xact_lock(" + lock_args(kLockWrite, key_) + "), txid_current()");
        if (!r.ok() || r.rows() != 1) {
            fail_db(r);
            // The BEGIN may have worked and the lock after it timed out, so there can be a failed
            // transaction to end.
            rollback();
            return false;
        }
        writing_ = true;
        // Column 0 is the lock call, which has no value of use; column 1 is the transaction's
        // number, kept for committed().
        xid_ = r.int64(0, 1);
        return true;
    }
    bool commit() override {
        // Holds that went with a cut connection while the write was under
        // way: another station may have taken the records since and worked
        // on them without seeing this write, so it is not committed. Asked
        // at the last moment, so that no cut before the commit goes unseen.
        if (HoldRegistry* h = session_.open_holds(); writing_ && h && h->lost_holds()) {
            rollback();
            return refuse_lost_holds(*h);
        }
        // The numbers of the records added under their own numbers, counted
        // as given once for the whole write: raising orb_seq with each of
        // them would leave a version of its row per record in the one
        // transaction, which every later raise steps over.
        if (inserted_high_ > 0 && !give_recnos(inserted_high_)) return false;
        inserted_high_ = 0;
        // A NOTIFY inside a transaction goes out when it commits, so the others hear of nothing
        // that was undone. It also guards the result: a COMMIT of a failed transaction is answered
        // as a rollback without an error, but here the NOTIFY before it is refused first and r is
        // not ok.
        pg::Result r = db_.exec("NOTIFY " + Q_.channel + "; COMMIT");
        if (r.ok()) {
            writing_ = false;
            return true;
        }
        if (db_.alive() || !writing_) return fail_db(r);
        // Cut while committing: the server either committed it or not, and
        // says which once it is reached again.
        writing_ = false;
        // The only case where a broken connection can still mean success. 1 is reported as a good
        // commit; 0 and -1 both fail, with words that tell the user whether the work is known to
        // be lost.
        const int done = committed(xid_);
        if (done == 1) return true;
        return fail(ERR_DATABASE, std::string(kCutText) + (done == 0 ? ": NOTHING WAS SAVED"
                                                                     : ": WHETHER IT WAS SAVED IS NOT KNOWN"));
    }
    // May be called at any time, after a failure too: without a transaction it just clears the
    // state. It ends a pass of reads as well, since that is a transaction on the same connection.
    void rollback() override {
        inserted_high_ = 0;
        if (db_.is_open() && db_.in_transaction()) db_.exec("ROLLBACK");
        reading_ = false;
        writing_ = false;
    }
    bool insert(const void* rec, int64_t& recno) override {
        pg::Params p;
        add_record(p, L_, rec);
        pg::Result r = run(Q_.insert, p);
        // The insert statement returns the number given to the record as its one row; anything
        // else counts as a failure.
        if (!r.ok() || r.rows() != 1) return fail_db(r);
        recno = r.int64(0, 0);
        return true;
    }
    int update(int64_t recno, const void* rec) override {
        // The parameters are the fields in layout order and then the record number, one place
        // after the last field or the memo. No row changed means no such record, which is 0 and
        // not a fault.
        pg::Params p;
        add_record(p, L_, rec);
        p.add(recno);
        pg::Result r = run(Q_.update, p);
        if (!r.ok()) return fail_db(r), -1;
        return r.changed() == 0 ? 0 : 1;
    }
    int remove(int64_t recno) override {
        pg::Result r = run(Q_.remove, pg::Params().add(recno));
        if (!r.ok()) return fail_db(r), -1;
        return r.changed() == 0 ? 0 : 1;
    }

    // ---- reservation marks and numbers given
    bool ready_marks() override { return true; }
    // A record can have one mark, by the table's primary key. Marking one that is marked already,
    // by whatever session, fails as a duplicate key; it does not replace the mark.
    bool mark(int64_t recno, int64_t slot, int64_t session) override {
        pg::Result r = run("INSERT INTO orb.orb_reserved(file, recno, slot, session) VALUES(" + file_ + ", $1, $2, $3)",
                               pg::Params().add(recno).add(slot).add(session));
        return r.ok() || fail_db(r);
    }
    bool unmark(int64_t recno) override {
        pg::Result r = run("DELETE FROM orb.orb_reserved WHERE file=" + file_ + " AND recno=$1", pg::Params().add(recno));
        return r.ok() || fail_db(r);
    }
    int marked(int64_t recno) override {
        pg::Result r = run("SELECT 1 FROM orb.orb_reserved WHERE file=" + file_ + " AND recno=$1", pg::Params().add(recno));
        if (!r.ok()) return fail_db(r), -1;
        return r.rows() > 0 ? 1 : 0;
    }
    bool marks(std::vector<StoreMark>& out) override {
        out.clear();
        pg::Result r = run("SELECT recno, slot, session FROM orb.orb_reserved WHERE file=" + file_ + " ORDER BY recno",
                               pg::Params());
        if (!r.ok()) return fail_db(r);
        for (int i = 0; i < r.rows(); ++i) out.push_back({r.int64(i, 0), r.int64(i, 1), r.int64(i, 2)});
        return true;
    }
    // The marks and the records they stand for go in one statement, so neither can go without the
    // other. If the session has marked records 12 and 15 of this file, both marks are deleted,
    // their numbers come back as d, and rows 12 and 15 of the table go with them.
    bool drop_marked(int64_t session) override {
        pg::Result r = run("WITH d AS (DELETE FROM orb.orb_reserved WHERE file=" + file_ +
                                   " AND session=$1 RETURNING recno) DELETE FROM " + Q_.table +
                                   " WHERE recno IN (SELECT recno FROM d)",
                               pg::Params().add(session));
        return r.ok() || fail_db(r);
    }
    // A key for which no number was given yet answers 0, and -1 means failure.
    int64_t given(int key) override {
        pg::Result r = run("SELECT high FROM orb.orb_numbers WHERE file=" + file_ + " AND key=$1", pg::Params().add(key));
        if (!r.ok()) return fail_db(r), -1;
        return r.rows() == 0 ? 0 : r.int64(0, 0);
    }
    // The number kept can only rise: after 57, giving 40 leaves 57. Two stations may thus report
    // their numbers in any order.
    bool give(int key, int64_t number) override {
        pg::Result r = run("INSERT INTO orb.orb_numbers(file, key, high) VALUES(" + file_ +
                                   ", $1, $2) ON CONFLICT(file, key) DO UPDATE SET high=greatest(orb_numbers.high, excluded.high)",
                               pg::Params().add(key).add(number));
        return r.ok() || fail_db(r);
    }

    // ---- passes
    int read_after(int64_t after, int limit, void* recs, size_t stride, int64_t* recnos) override {
        // Starts behind AFTER, so a caller goes through the whole file by passing the number of
        // the last record it got. A return of 0 is the end and -1 a failure.
        pg::Result r = run(Q_.rec_gt, pg::Params().add(after).add(static_cast<int64_t>(limit)));
        if (!r.ok()) return fail_db(r), -1;
        for (int i = 0; i < r.rows(); ++i)
            recnos[i] = load_record(r, i, L_, static_cast<char*>(recs) + static_cast<size_t>(i) * stride);
        return r.rows();
    }
    int any_after(int64_t after) override {
        pg::Result r = run("SELECT 1 FROM " + Q_.table + " WHERE recno > $1 LIMIT 1", pg::Params().add(after));
        if (!r.ok()) return fail_db(r), -1;
        return r.rows() > 0 ? 1 : 0;
    }
    // Makes the one statement a pass runs for many records. For the fields A and B it sets them
    // from $1 and $2 and finds the record by $3. FIELDS must not be empty.
    bool prepare_fields(const std::vector<int>& fields) override {
        std::string text = "UPDATE " + Q_.table + " SET ";
        for (size_t i = 0; i < fields.size(); ++i)
            text += (i ? ", " : "") + pg::Conn::quote_id(L_.fields[static_cast<size_t>(fields[i])].name) + "=?";
        pass_sql_ = numbered(text + " WHERE recno=?");
        pass_fields_ = fields;
        return true;
    }
    // Needs prepare_fields() first: its list gives the order of the parameters. close() clears the
    // statement, so it must be prepared again after the file was opened anew. A record that has
    // gone meanwhile is not a fault.
    bool update_fields(const void* rec, int64_t recno) override {
        pg::Params p;
        for (int f : pass_fields_) add_value(p, L_.fields[static_cast<size_t>(f)], rec);
        p.add(recno);
        pg::Result r = run(pass_sql_, p);
        return r.ok() || fail_db(r);
    }
    // A null P means the pass is over and its row is deleted. Otherwise the row is made or written
    // over, so one pass name has at most one row for the file.
    bool save_pass(std::string_view name, const KeyedFile::PassProgress* p) override {
        pg::Result r = !p ? run("DELETE FROM orb.orb_pass WHERE file=" + file_ + " AND name=$1", pg::Params().add(name))
                          : run("INSERT INTO orb.orb_pass(file, name, started, done, total) VALUES(" + file_ +
                                        ", $1, $2, $3, $4) ON CONFLICT(file, name) DO UPDATE SET started=excluded.started,"
                                        " done=excluded.done, total=excluded.total",
                                    pg::Params().add(name).add(p->started_ms).add(p->done).add(p->total));
        return r.ok() || fail_db(r);
    }
    int load_pass(std::string_view name, KeyedFile::PassProgress& out) override {
        pg::Result r = run("SELECT started, done, total FROM orb.orb_pass WHERE file=" + file_ + " AND name=$1",
                               pg::Params().add(name));
        if (!r.ok()) return fail_db(r), -1;
        if (r.rows() == 0) return 0;
        out = KeyedFile::PassProgress{r.int64(0, 0), r.int64(0, 1), r.int64(0, 2)};
        return 1;
    }

    // ---- movements
    int move(int64_t recno, const std::vector<KeyedFile::FieldMove>& changes,
             const KeyedFile::MoveSource& source) override {
        // The row in orb_moves is written before the amount is changed, and its primary key is
        // source, record, line, way and field. A movement sent a second time therefore meets its
        // own row, changes nothing and is reported as 0. A return of -1 can leave earlier fields
        // changed within the transaction, so the caller must roll back.
        const std::string add_row = "INSERT INTO orb.orb_moves(file, source, record, line, way, field, recno, delta)"
                                    " VALUES(" + file_ + ", $1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING";
        const auto record_row = [&](std::string_view field, double delta) {
            pg::Params p;
            add_source(p, source);
            p.add(field).add(recno).add(delta);
            pg::Result r = run(add_row, p);
            if (!r.ok()) return (fail_db(r), -1);
            return r.changed() > 0 ? 1 : 0;
        };
        // A movement without amounts is still noted, under an empty field name, so that moved()
        // finds it. As no UPDATE will show whether the record exists, that is asked first.
        if (changes.empty()) {
            const int there = record_there(recno);
            if (there <= 0) return there < 0 ? -1 : (fail(ERR_RECORD_NOT_FOUND), -1);
            return record_row("", 0.0);
        }
        for (size_t i = 0; i < changes.size(); ++i) {
            const KeyedFile::FieldMove& c = changes[i];
            const FieldDef& f = L_.fields[static_cast<size_t>(c.field)];
            const std::string col = pg::Conn::quote_id(f.name);
            // The floor is applied by the server too; what was added in truth
            // is recorded, so that taking it back is exact.
            double applied = c.delta;
            std::string set = col + " + $1";
            if (c.floor) {
                // The old value is needed to know how much of the change the floor lets through.
                // The write lock keeps other stations' writes out between this read and the
                // UPDATE.
                pg::Result old = run("SELECT " + col + " FROM " + Q_.table + " WHERE recno=$1", pg::Params().add(recno));
                if (!old.ok()) return fail_db(old), -1;
                if (old.rows() == 0) return fail(ERR_RECORD_NOT_FOUND), -1;
                const double before = old.real(0, 0);
                set = "greatest(" + set + ", $2)";
                // With 3 in the field, a change of -5 and a floor of 0, the server stores 0 and -3
                // is recorded; move_back() subtracts -3 and is at 3 again. With 10 in the field
                // the floor is not reached and the whole -5 is recorded.
                if (before + c.delta < *c.floor) applied = *c.floor - before;
            }
            const int recorded = record_row(f.name, applied);
            if (recorded < 0) return -1;
            // A conflict on the first field means that the whole movement was made before. On a
            // later field, after the first was new, it means the list names a field twice; fields
            // before it are changed by then, so this is a fault.
            if (recorded == 0) {
                if (i == 0) return 0;   // moved already
                return fail(ERR_DATABASE, "move: a field twice"), -1;
            }
            pg::Params p;
            add_delta(p, f, c.delta);
            // The floor takes $2 when there is one, which moves the record number to $3.
            if (c.floor) add_delta(p, f, *c.floor);
            p.add(recno);
            const std::string at_rec = c.floor ? " WHERE recno=$3" : " WHERE recno=$2";
            pg::Result up = run("UPDATE " + Q_.table + " SET " + col + " = " + set + at_rec, p);
            if (!up.ok()) return fail_db(up), -1;
            // Without a floor this is where a missing record is noticed. Its row in orb_moves is
            // written by then and must go with the rollback.
            if (up.changed() == 0) return fail(ERR_RECORD_NOT_FOUND), -1;
        }
        return 1;
    }
    int moved(const KeyedFile::MoveSource& source, int64_t& recno) override {
        pg::Params p;
        add_source(p, source);
        pg::Result r = run("SELECT recno" + moves_of() + " LIMIT 1", p);
        if (!r.ok()) return fail_db(r), -1;
        if (r.rows() == 0) return 0;
        recno = r.int64(0, 0);
        return 1;
    }
    // Undoes what move() recorded, amount by amount, and then deletes the rows. A second call
    // finds none and returns 0, so nothing is taken back twice.
    int move_back(const KeyedFile::MoveSource& source) override {
        pg::Params p;
        add_source(p, source);
        pg::Result q = run("SELECT field, recno, delta" + moves_of(), p);
        if (!q.ok()) return fail_db(q), -1;
        if (q.rows() == 0) return 0;
        for (int i = 0; i < q.rows(); ++i) {
            const std::string_view name = q.text(i, 0);
            const FieldDef* f = nullptr;
            for (const FieldDef& d : L_.fields)
                if (name == d.name) f = &d;
            if (!f) continue;   // a note, or a field the layout no longer has
            const std::string col = pg::Conn::quote_id(f->name);
            pg::Params u;
            add_delta(u, *f, q.real(i, 2));
            // The record number comes from the row itself, so the caller need not know which
            // record was moved. If that record is gone, the UPDATE changes nothing and the work
            // goes on.
            u.add(q.int64(i, 1));
            pg::Result up = run("UPDATE " + Q_.table + " SET " + col + " = " + col + " - $1 WHERE recno=$2", u);
            if (!up.ok()) return fail_db(up), -1;
        }
        pg::Result d = run("DELETE" + moves_of(), p);
        return d.ok() ? 1 : (fail_db(d), -1);
    }
    // Adding and reading back are one statement, so two callers cannot be given the same value.
    // VALUE is set with a return of 1 alone; 0 means no such record.
    int increment(int64_t recno, int field, int64_t& value) override {
        const std::string col = pg::Conn::quote_id(L_.fields[static_cast<size_t>(field)].name);
        pg::Result r = run("UPDATE " + Q_.table + " SET " + col + " = " + col + " + 1 WHERE recno=$1 RETURNING " + col,
                               pg::Params().add(recno));
        if (!r.ok()) return fail_db(r), -1;
        if (r.rows() == 0) return 0;
        value = std::llround(r.real(0, 0));
        return 1;
    }
    // Gives a source one number and remembers it as the delta of its row. If the counter is at 41,
    // the first call makes it 42, records 42 and returns 1; a repeated call returns 0 with the
    // same 42, and the counter stays.
    int number(int64_t recno, int field, const KeyedFile::MoveSource& source, int64_t& value) override {
        pg::Params p;
        add_source(p, source);
        pg::Result q = run("SELECT delta" + moves_of() + " LIMIT 1", p);
        if (!q.ok()) return fail_db(q), -1;
        if (q.rows() > 0) {
            value = std::llround(q.real(0, 0));
            return 0;
        }
        const int r = increment(recno, field, value);
        if (r <= 0) return r < 0 ? -1 : (fail(ERR_RECORD_NOT_FOUND), -1);
        // P already holds the four parts of the source as $1 to $4; field, record and value follow
        // as $5 to $7, in the order of the INSERT below.
        p.add(L_.fields[static_cast<size_t>(field)].name).add(recno).add(static_cast<double>(value));
        pg::Result a = run("INSERT INTO orb.orb_moves(file, source, record, line, way, field, recno, delta) VALUES(" +
                                   file_ + ", $1, $2, $3, $4, $5, $6, $7)",
                               p);
        return a.ok() ? 1 : (fail_db(a), -1);
    }
    // Deletes the rows of a source without changing any amount, unlike move_back(). The same
    // source can then be moved or numbered again.
    int forget(const KeyedFile::MoveSource& source) override {
        pg::Params p;
        add_source(p, source);
        pg::Result r = run("DELETE" + moves_of(), p);
        if (!r.ok()) return fail_db(r), -1;
        return r.changed() > 0 ? 1 : 0;
    }
    // DISTINCT because a movement of several fields has a row for each. The return is 0 on success
    // and not a count; -1 is a failure.
    int sources(std::string_view way, std::vector<KeyedFile::MoveSource>& out) override {
        out.clear();
        pg::Result r = run("SELECT DISTINCT source, record, line FROM orb.orb_moves WHERE file=" + file_ +
                                   " AND way=$1 ORDER BY record, line, source",
                               pg::Params().add(way));
        if (!r.ok()) return fail_db(r), -1;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({std::string(r.text(i, 0)), r.int64(i, 1), r.int64(i, 2), std::string(way)});
        return 0;
    }

    // ---- copying
    bool insert_at(int64_t recno, const void* rec) override {
        // The record number comes first here, where update() has it last; the fields follow from
        // $2.
        pg::Params p;
        p.add(recno);
        add_record(p, L_, rec);
        pg::Result r = run(Q_.insert_at, p);
        if (!r.ok()) return fail_db(r);
        if (recno > inserted_high_) inserted_high_ = recno;   // given, at the commit
        return true;
    }
    // The highest record in the table is not enough: a number may have been given to a record that
    // was removed since. If the table ends at 90 and orb_seq says 95, the answer is 95. An empty
    // file with nothing given answers 0.
    int64_t highest_recno() override {
        pg::Result r = run("SELECT greatest(coalesce((SELECT max(recno) FROM " + Q_.table +
                                   "), 0), coalesce((SELECT high FROM orb.orb_seq WHERE file=" + file_ + "), 0))",
                               pg::Params());
        if (!r.ok()) return fail_db(r), -1;
        return r.int64(0, 0);
    }
    // Raises the kept number and does not lower it, so a smaller HIGH leaves it as it is.
    bool give_recnos(int64_t high) override {
        pg::Result r = run("INSERT INTO orb.orb_seq(file, high) VALUES(" + file_ +
                                   ", $1) ON CONFLICT(file) DO UPDATE SET high=greatest(orb_seq.high, excluded.high)",
                               pg::Params().add(high));
        return r.ok() || fail_db(r);
    }
    bool move_rows(std::vector<StoreMoveRow>& out) override {
        out.clear();
        pg::Result r = run("SELECT source, record, line, way, field, recno, delta FROM orb.orb_moves WHERE file=" +
                                   file_ + " ORDER BY source, record, line, way, field",
                               pg::Params());
        if (!r.ok()) return fail_db(r);
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({{std::string(r.text(i, 0)), r.int64(i, 1), r.int64(i, 2), std::string(r.text(i, 3))},
                           std::string(r.text(i, 4)), r.int64(i, 5), r.real(i, 6)});
        return true;
    }
    // Unlike move(), this has no ON CONFLICT: a row that is there already makes the copy fail, and
    // the amounts in the records are not touched.
    bool add_move_rows(const std::vector<StoreMoveRow>& rows) override {
        for (const StoreMoveRow& m : rows) {
            pg::Params p;
            add_source(p, m.source);
            p.add(std::string_view(m.field)).add(m.recno).add(m.delta);
            pg::Result r = run("INSERT INTO orb.orb_moves(file, source, record, line, way, field, recno, delta)"
                                   " VALUES(" + file_ + ", $1, $2, $3, $4, $5, $6, $7)",
                                   p);
            if (!r.ok()) return fail_db(r);
        }
        return true;
    }

private:
    // ---- reads
    // The statement and parameters of read(SEEK, LIMIT, FIELDS); false when
    // there is none (no other record can have every value).
    bool read_statement(const StoreSeek& seek, int limit, const std::vector<int>* fields, std::string& text,
                        pg::Params& p) const {
        // The value of the read is the index into both lists of texts below, so their order must
        // be that of StoreRead.
        const auto qi = static_cast<size_t>(seek.read);
        const std::string* base;
        if (seek.key == KeyedFile::RECORD_ORDER) {
            // In record order the number is the whole position, so the two reads by value are the
            // same as the plain ones and use their texts.
            const std::string* texts[] = {&Q_.rec_first, &Q_.rec_last, &Q_.rec_gt, &Q_.rec_ge, &Q_.rec_lt, &Q_.rec_le,
                                          &Q_.rec_ge, &Q_.rec_le};
            base = texts[qi];
        } else {
            const PgKeySql& ks = Q_.key_sql[static_cast<size_t>(seek.key)];
            // With WITHIN 0 the texts of the whole order are used; with 2 those kept to the first
            // two components, which stand at within[1].
            const PgStepSql& st = seek.within == 0 ? ks : ks.within[static_cast<size_t>(seek.within - 1)];
            const std::string* texts[] = {&st.first, &st.last, &st.gt, &st.ge, &st.lt, &st.le, &st.ge_value, &st.le_value};
            base = texts[qi];
            if (base->empty()) return false;
        }
        text = fields ? pg_select_only(L_, *base, *fields) : *base;
        const bool from_position = seek.read != StoreRead::FIRST && seek.read != StoreRead::LAST;
        if (seek.key == KeyedFile::RECORD_ORDER) {
            if (from_position) p.add(seek.recno);
        } else {
            const KeyDef& k = L_.keys[static_cast<size_t>(seek.key)];
            const PgKeySql& ks = Q_.key_sql[static_cast<size_t>(seek.key)];
            const auto kept = static_cast<size_t>(seek.within);
            // The components kept to are needed by each read, the first and last included. For a
            // key of A, B and C that is not unique, kept to one component, FIRST takes A and the
            // limit; GT takes A, B, C, the record number and the limit; GE_VALUE takes A, B, C and
            // the limit.
            for (size_t i = 0; i < kept; ++i)
                add_value(p, L_.fields[static_cast<size_t>(k.parts[i])], seek.rec, ks.folded[i]);
            if (from_position) {
                for (size_t i = kept; i < k.parts.size(); ++i)
                    add_value(p, L_.fields[static_cast<size_t>(k.parts[i])], seek.rec, ks.folded[i]);
                // The record number settles the place among records with equal values. A unique
                // key has no such records, and the reads by value start at the value itself
                // whatever the record.
                if (k.uniq != Uniq::UNIQUE && seek.read != StoreRead::GE_VALUE && seek.read != StoreRead::LE_VALUE)
                    p.add(seek.recno);
            }
        }
        p.add(static_cast<int64_t>(limit));
        return true;
    }
    // Inside a pass of reads (one snapshot of the file), a whole page whose
    // reader will ask for the page after it next (StoreSeek::ahead): that
    // page, on from LAST (record LAST_RECNO) the same way, is sent for at
    // once, so that the server reads it while this one is used. Any other
    // statement first drops it, and so does a read that asks for another.
    void send_next(const StoreSeek& seek, int limit, const std::vector<int>* fields, const void* last,
                   int64_t last_recno) {
        StoreSeek next = seek;
        // Whatever the first page began with, the next one goes on strictly behind its last
        // record, so that record is not read twice. A first page read with GE is followed by GT,
        // one read with LAST by LT.
        const bool forward = seek.read == StoreRead::FIRST || seek.read == StoreRead::GT ||
                             seek.read == StoreRead::GE || seek.read == StoreRead::GE_VALUE;
        next.read = forward ? StoreRead::GT : StoreRead::LT;
        next.rec = last;
        next.recno = last_recno;
        // Cleared first, so that when no statement can be made nothing of an earlier page is left
        // for read() to compare with.
        sent_text_.clear();
        sent_params_.clear();
        if (read_statement(next, limit, fields, sent_text_, sent_params_)) db_.send(sent_text_, sent_params_);
    }
    // ---- a connection cut
    // A statement of the open file. When the connection turns out to have
    // been cut (the network dropped, the server restarted, the session
    // ended by the server's administrator) with nothing under way on it, it
    // is opened again and the statement runs on the new one: outside a
    // transaction only reads and the beginnings of transactions run, so
    // nothing is done twice. Under way (a write, a pass of reads) the server
    // has rolled back what was not committed, and the statement fails; so
    // does every use of a file whose exclusive use ended with the
    // connection, until it is opened again.
    pg::Result run(const std::string& sql, const pg::Params& p = pg::Params()) {
        return on_connection([&] { return db_.run(sql, p); });
    }
    // The same for statements that are not prepared (several in one text).
    pg::Result run_text(const std::string& sql) {
        return on_connection([&] { return db_.exec(sql); });
    }
    template <class Statement>
    pg::Result on_connection(const Statement& statement) {
        // A reason kept from an earlier statement must not be reported for this one.
        cut_.reset();
        // An empty result is not ok, so the caller goes to fail_db(), which finds the reason
        // reconnect() left in cut_.
        if (open_ && !db_.alive() && !reconnect()) return pg::Result();
        // Worked out before the statement runs, because the statement itself may be a BEGIN and
        // the state after it would say something else.
        const bool idle = !writing_ && !reading_ && !db_.in_transaction();
        pg::Result r = statement();
        // One more try and no loop: if the new connection is cut as well, the failure goes to the
        // caller.
        if (!r.ok() && open_ && !db_.alive() && idle && reconnect()) r = statement();
        return r;
    }
    // The connection again, with the file's shared lock and its channel;
    // false with the reason kept for fail_db().
    bool reconnect() {
        if (writing_ || reading_)
            return cut(std::string(kCutText) + (writing_ ? ": NOTHING WAS SAVED" : ": THE READING STOPPED"));
        // Exclusive use is not taken again silently. While the connection was gone its lock was
        // free, and another station could have opened the file and changed it.
        if (mode_ == Access::Exclusive)
            return cut(std::string(kCutText) + ": EXCLUSIVE USE OF THE FILE ENDED (OPEN IT AGAIN)");
        db_.close();
        int code = 0;
        std::string text;
        if (!connect_dir(db_, session_.dir(), code, text)) return cut(std::string(kCutText) + ": " + text, code);
        pg::Result lk = db_.exec("SELECT pg_try_advisory_lock_shared(" + lock_args(kLockOpen, key_) + ")");
        // The lock first, then the channel. Without the lock LISTEN is not tried, and the empty
        // result leads into the branch below, where the lock's answer tells a refusal from a
        // failure.
        pg::Result li = lk.ok() && lk.text(0, 0) == "t" ? db_.exec("LISTEN " + Q_.channel) : pg::Result();
        if (!li.ok()) {
            const bool refused = lk.ok() && lk.text(0, 0) != "t";
            // With the connection closed again but the file still counted as open, the next
            // statement will try to reconnect once more.
            db_.close();
            return cut(std::string(kCutText) + (refused ? ": ANOTHER STATION HAS THE FILE TO ITSELF NOW" : ""),
                       refused ? ERR_SHARING_VIOLATION : ERR_DATABASE);
        }
        // What other stations committed meanwhile was never heard of:
        // records read ahead are not served again.
        ++version_;
        return true;
    }
    // Returns false in all cases, so that a caller can keep the reason and return in one step.
    bool cut(std::string text, int code = ERR_DATABASE) {
        cut_ = StoreFault{code, std::move(text)};
        return false;
    }
    // A write of work whose holds were lost, refused (and the loss told).
    bool refuse_lost_holds(HoldRegistry& h) {
        h.lost_holds_told();
        return fail(ERR_HELD, std::string(kCutText) + ": THE RECORD IS HELD NO MORE");
    }

    // Whether transaction XID committed, asked on a connection of its own:
    // 1 yes, 0 no, -1 cannot tell.
    int committed(int64_t xid) {
        // A new connection, because the one that sent the COMMIT is the one that was cut. It takes
        // no lock on the file.
        pg::Conn c;
        int code = 0;
        std::string text;
        if (xid <= 0 || !connect_dir(c, session_.dir(), code, text)) return -1;
        // A transaction still in progress is one whose session is still
        // ending: it commits or not within moments.
        for (int i = 0; i < 200; ++i) {
            pg::Result r = c.exec("SELECT txid_status($1)", pg::Params().add(xid));
            // The server answers NULL for a transaction too old for it to know of; that is unknown
            // and not a no.
            if (!r.ok() || r.rows() != 1 || r.null(0, 0)) return -1;
            if (r.text(0, 0) == "committed") return 1;
            if (r.text(0, 0) == "aborted") return 0;
            // Still in progress: 200 rounds with 10 ms between them, so about two seconds, and
            // then the answer is unknown.
            usleep(10000);
        }
        return -1;
    }

    bool connect() {
        int code = 0;
        std::string text;
        if (!connect_dir(db_, session_.dir(), code, text)) return fail(code, text);
        // Counting starts anew with a file opened anew. reconnect() does the opposite and adds
        // one, since there the readers of an open file hold an earlier number to compare with.
        version_ = 0;
        return true;
    }
    // Ends the pass by a plain COMMIT, which has nothing to save in a read-only transaction. It
    // goes directly to the connection and not through run(), so a cut connection is not opened
    // again merely to end a pass.
    void stop_reads() {
        if (!reading_) return;
        reading_ = false;
        db_.exec("COMMIT");
    }
    // The components in the key's order, folded where the index compares them as lower(text). A
    // value sent unfolded to such a component would miss its records.
    void add_key(pg::Params& p, int key, const void* rec) const {
        const PgKeySql& ks = Q_.key_sql[static_cast<size_t>(key)];
        const KeyDef& k = L_.keys[static_cast<size_t>(key)];
        for (size_t i = 0; i < k.parts.size(); ++i)
            add_value(p, L_.fields[static_cast<size_t>(k.parts[i])], rec, ks.folded[i]);
    }
    // Fills $1 to $4 in the order moves_of() and the INSERTs into orb_moves expect. Whatever else
    // a statement needs is added after these.
    static void add_source(pg::Params& p, const KeyedFile::MoveSource& s) {
        p.add(std::string_view(s.file)).add(s.record).add(s.line).add(std::string_view(s.way));
    }
    std::string moves_of() const {
        return " FROM orb.orb_moves WHERE file=" + file_ + " AND source=$1 AND record=$2 AND line=$3 AND way=$4";
    }
    int record_there(int64_t recno) {
        pg::Result r = run("SELECT 1 FROM " + Q_.table + " WHERE recno=$1", pg::Params().add(recno));
        if (!r.ok()) return fail_db(r), -1;
        return r.rows() > 0 ? 1 : 0;
    }
    // The server's failure as the fault.
    bool fail_db(const pg::Result& r, const char* what = nullptr) {
        // A reason kept by reconnect() goes before all else: the statement did not run then, and
        // the result holds no error of the server. The function returns false in every case, so
        // callers can return it directly.
        if (cut_) {
            fault_ = *cut_;
            cut_.reset();
            return false;
        }
        // These are the server's standard codes: 23505 a unique index violated, 42501 no
        // privilege, 53100 disk full, XX001 and XX002 damaged data or a damaged index. They are
        // tested before the state of the connection, so a known cause is not hidden behind a
        // general one.
        const std::string state = r.sqlstate();
        if (state == "23505") return fail(ERR_DUPLICATE_KEY);
        if (state == "42501") return fail(ERR_ACCESS_DENIED);
        if (state == "53100") return fail(ERR_DISK_FULL, std::string(error_text(ERR_DISK_FULL)) + " ON THE SERVER");
        if (state == "XX001" || state == "XX002") return fail(ERR_DAMAGED, r.message());
        if (!db_.alive() && db_.is_open()) {
            // Cut under way: the server rolled back what was not committed.
            return fail(ERR_DATABASE, std::string(kCutText) + (writing_   ? ": NOTHING WAS SAVED"
                                                               : reading_ ? ": THE READING STOPPED"
                                                               : !open_   ? ": THE FILE WAS NOT OPENED"
                                                                          : ""));
        }
        // Without a code the failure did not come from the server as an answer, so the
        // connection's own error text is used.
        std::string msg = state.empty() ? db_.error() : r.message();
        if (!db_.alive()) msg = "SERVER: " + msg;
        return fail(ERR_DATABASE, what ? std::string(what) + ": " + msg : msg);
    }

    KeyedSession& session_;
    const Layout& L_;
    const PgLayout& Q_;
    const std::string file_;   // the file's name as a literal of the side tables
    const int32_t key_;
    pg::Conn db_;
    // Set at the end of open() and cleared by close(). run() reconnects for an open file alone, so
    // a failure during opening is reported and not tried again.
    bool open_ = false;
    // Kept from open() because it decides whether reconnect() may take the lock again.
    Access mode_ = Access::Shared;
    // True just for a transaction that begin_reads() started itself, which is why stop_reads() may
    // commit it.
    bool reading_ = false;
    // The page sent for ahead (send_next), to know it when it is asked for.
    std::string sent_text_;
    pg::Params sent_params_;
    bool writing_ = false;   // from begin_write() to its commit or rollback
    int64_t xid_ = 0;        // the write's transaction
    std::optional<StoreFault> cut_;   // why run() could not run a statement
    // One more for each commit heard from another station and for each reconnection; what matters
    // is that it differs, not its size.
    int64_t version_ = 0;
    int64_t inserted_high_ = 0;   // the highest number insert_at added in this write
    std::string pass_sql_;
    std::vector<int> pass_fields_;
};

// ---------------------------------------------------------------- the storage
class PgBackend final : public StoreBackend {
public:
    std::unique_ptr<FileStore> file(KeyedSession& session, const Layout& layout) override {
        return std::make_unique<PgStore>(session, layout);
    }
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& dir, int& code, std::string& text) override {
        return open_pg_holds(dir, code, text);
    }
    // Looks at the file over a connection of its own and takes no lock, so it can run while
    // stations have the file open. A server that cannot be asked gives UNREADABLE, which says
    // nothing about the file itself.
    FileCheck check(const std::filesystem::path& dir, const Layout& layout) override {
        pg::Conn c;
        int code = 0;
        std::string text;
        if (!connect_dir(c, dir, code, text)) return {FileCheck::UNREADABLE, text};
        const PgLayout& Q = pg_layout(layout);
        pg::Result r = c.exec("SELECT to_regclass('orb.orb_files') IS NOT NULL, to_regclass($1) IS NOT NULL",
                              pg::Params().add(Q.table));
        if (!r.ok()) return {FileCheck::UNREADABLE, c.error()};
        // The table is tested before the registration: without a table the file is missing, while
        // a table without its registration, in either of the next two tests, belongs to something
        // else.
        if (r.text(0, 1) != "t") return {FileCheck::MISSING, ""};
        if (r.text(0, 0) != "t") return {FileCheck::NOT_OURS, error_text(ERR_NOT_OURS)};
        r = c.exec("SELECT version FROM orb.orb_files WHERE name=$1", pg::Params().add(layout.name));
        if (!r.ok()) return {FileCheck::UNREADABLE, c.error()};
        if (r.rows() == 0) return {FileCheck::NOT_OURS, error_text(ERR_NOT_OURS)};
        if (r.int64(0, 0) != layout.version)
            return {FileCheck::NOT_OURS, "layout version " + std::string(r.text(0, 0)) + ", this program uses " +
                                             std::to_string(layout.version)};
        // Every row and every index entry read once: what the server finds
        // damaged on the way is reported.
        std::string all = "SELECT count(*) FROM (SELECT " + Q.select_cols + " FROM " + Q.table + ") t";
        r = c.exec(all);
        if (!r.ok()) {
            // Just the two codes for corruption count as damage. Another failure, such as a
            // missing privilege or a lost connection, makes the file unreadable for now.
            const std::string s = r.sqlstate();
            if (s == "XX001" || s == "XX002") return {FileCheck::DAMAGED, r.message()};
            return {FileCheck::UNREADABLE, r.message()};
        }
        return {};
    }
};

}  // namespace

StoreBackend& pg_store_backend() {
    // Made at the first call and kept until the program ends, so the reference stays good. The
    // backend has no state of its own; each file() makes a separate store with its own connection.
    static PgBackend backend;
    return backend;
}

}  // namespace orb
