// A thin RAII layer over libpq, used only inside the PostgreSQL storage
// (runtime/storage/pg_*). Nothing else in the system includes libpq-fe.h.
//
// Every query goes with its values as parameters in text form; statements
// run often are prepared once per connection under a name of their own.
#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orb::pg {

// What a station says of an operation its server connection was cut in.
inline constexpr const char* kCutText = "THE CONNECTION TO THE SERVER WAS CUT";

// The result of one query; empty when the connection failed before any.
class Result {
public:
    Result() = default;
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { if (r_) PQclear(r_); }
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&& o) noexcept {
        if (this != &o) {
            if (r_) PQclear(r_);
            r_ = o.r_;
            o.r_ = nullptr;
        }
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    // A command done or rows returned.
    bool ok() const {
        if (!r_) return false;
        const ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return r_ ? PQntuples(r_) : 0; }
    int cols() const { return r_ ? PQnfields(r_) : 0; }
    // Rows a command changed ("UPDATE 3": 3).
    int64_t changed() const;
    std::string_view text(int row, int col) const {
        return {PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col))};
    }
    bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
    int64_t int64(int row, int col) const;
    double real(int row, int col) const;
    // The five-character SQLSTATE of a failure ("" when none).
    std::string sqlstate() const;
    std::string message() const;

private:
    PGresult* r_ = nullptr;
};

// Parameters of a query, each in text form.
class Params {
public:
    Params& add(std::string v) { v_.push_back(std::move(v)); return *this; }
    Params& add(std::string_view v) { v_.emplace_back(v); return *this; }
    Params& add(const char* v) { v_.emplace_back(v); return *this; }
    Params& add(int64_t v) { v_.push_back(std::to_string(v)); return *this; }
    Params& add(int v) { return add(static_cast<int64_t>(v)); }
    Params& add(double v);
    size_t size() const { return v_.size(); }
    void clear() { v_.clear(); }
    bool operator==(const Params&) const = default;
    std::vector<const char*> pointers() const;

private:
    std::vector<std::string> v_;
};

// The keywords a connection string sets itself, as libpq reads it
// (keyword=value pairs or a postgresql:// URI, its query included): true, or
// false with libpq's reason in WHY.
bool conninfo_keywords(const std::string& conninfo, std::map<std::string, std::string>& set, std::string& why);

// A failed connect is the answer for its connection string for a while: the
// process's further connects with the string within kQuietMs of it fail at
// once with its message, without reaching for the server again, so that a
// station whose server cannot be reached hears so after one attempt rather
// than after one connect timeout per file. A connect after that tries again.
namespace connect_notes {
inline constexpr int64_t kQuietMs = 5000;
// The attempts this process made to reach a server.
int64_t attempts();
// The clock the notes are taken by, in milliseconds; nullptr for the
// steady clock again. For tests.
void set_clock(int64_t (*now_ms)());
}  // namespace connect_notes

// One connection to the server.
class Conn {
public:
    Conn() = default;
    ~Conn() { close(); }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    // Keywords given unless the connection string or libpq's environment
    // (PGCONNECT_TIMEOUT, ...) says otherwise.
    using Defaults = std::vector<std::pair<std::string, std::string>>;

    // Connects with CONNINFO (a libpq connection string: keyword=value pairs
    // or a URI) and those of DEFAULTS it leaves to libpq; false with the
    // server's or libpq's message in error(), or that of the string's last
    // failed connect a moment ago (connect_notes).
    bool open(const std::string& conninfo, const Defaults& defaults = {});
    void close();
    bool is_open() const { return c_ != nullptr; }
    PGconn* get() const { return c_; }
    // False once the connection broke, or the server said it ends the
    // session (which it tells before it closes the connection).
    bool alive() const { return c_ && !ended_ && PQstatus(c_) == CONNECTION_OK; }

    // One or more statements without parameters (setup, BEGIN; ...).
    Result exec(const std::string& sql);
    Result exec(const std::string& sql, const Params& p);
    // The same through a statement prepared on first use on this connection.
    Result run(const std::string& sql, const Params& p);
    // A statement sent as run() would run it, without waiting for its
    // result, which take_sent() takes: the server works on it meanwhile.
    // Every other statement on the connection first drops a result not
    // taken. False (nothing sent) when it could not be sent.
    bool send(const std::string& sql, const Params& p);
    bool has_sent() const { return sent_; }
    Result take_sent();
    // Inside a transaction: not idle.
    bool in_transaction() const;
    // The connection's last message (libpq's, or the server's).
    std::string error() const;
    int backend_pid() const { return c_ ? PQbackendPID(c_) : 0; }

    // A quoted identifier.
    static std::string quote_id(std::string_view name);

private:
    static void on_notice(void* self, const PGresult* r);
    // The statement named for SQL, prepared on first use; empty when it
    // could not be (its result in FAILED).
    std::string prepared(const std::string& sql, Result& failed);
    void drop_sent() {
        if (sent_) take_sent();
    }
    PGconn* c_ = nullptr;
    bool ended_ = false;
    bool sent_ = false;    // a statement sent whose result is not taken yet
    std::string failed_;   // why open() made no connection at all
    std::unordered_map<std::string, std::string> prepared_;   // sql -> statement name
};

}  // namespace orb::pg
