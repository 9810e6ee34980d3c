#include "runtime/storage/pg.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cmath>
#include <mutex>

namespace orb::pg {

int64_t Result::changed() const {
    if (!r_) return 0;
    const char* n = PQcmdTuples(r_);
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

int64_t Result::int64(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }

double Result::real(int row, int col) const { return std::strtod(PQgetvalue(r_, row, col), nullptr); }

std::string Result::sqlstate() const {
    if (!r_) return "";
    const char* s = PQresultErrorField(r_, PG_DIAG_SQLSTATE);
    return s ? s : "";
}

std::string Result::message() const {
    if (!r_) return "";
    const char* m = PQresultErrorField(r_, PG_DIAG_MESSAGE_PRIMARY);
    return m ? m : PQresultErrorMessage(r_);
}

Params& Params::add(double v) {
    // Seventeen digits give the double back exactly.
    char buf[40];
    if (std::isnan(v)) return add("NaN");
    if (std::isinf(v)) return add(v > 0 ? "Infinity" : "-Infinity");
    std::snprintf(buf, sizeof buf, "%.17g", v);
    v_.emplace_back(buf);
    return *this;
}

std::vector<const char*> Params::pointers() const {
    std::vector<const char*> out;
    out.reserve(v_.size());
    for (const std::string& s : v_) out.push_back(s.c_str());
    return out;
}

// libpq tells of warnings and of a session the server ends on standard
// error by default, which is the station's screen. They are taken here: a
// session the server ends (a FATAL word while no statement runs) is a
// connection cut from then on, though the connection may not look closed
// yet.
void Conn::on_notice(void* self, const PGresult* r) {
    const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
        static_cast<Conn*>(self)->ended_ = true;
}

bool conninfo_keywords(const std::string& conninfo, std::map<std::string, std::string>& set, std::string& why) {
    set.clear();
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
    if (!opts) {
        why = err ? err : "not a connection string";
        if (err) PQfreemem(err);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        return false;
    }
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val) set.emplace(o->keyword, o->val);
    PQconninfoFree(opts);
    return true;
}

namespace {

// The last failed connect of each connection string, while it is the answer.
struct FailedConnect {
    int64_t at_ms;
    std::string message;
};

struct ConnectNotes {
    std::mutex m;
    std::unordered_map<std::string, FailedConnect> failed;
    int64_t attempts = 0;
    int64_t (*clock)() = nullptr;
};

ConnectNotes& notes() {
    static ConnectNotes n;
    return n;
}

int64_t now_ms(const ConnectNotes& n) {
    if (n.clock) return n.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Libpq's environment, which gives a keyword when no connection string does.
bool set_by_environment(const std::string& keyword) {
    PQconninfoOption* opts = PQconndefaults();
    if (!opts) return false;
    bool set = false;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (keyword == o->keyword && o->envvar && o->val && std::getenv(o->envvar)) set = true;
    PQconninfoFree(opts);
    return set;
}

}  // namespace

namespace connect_notes {
int64_t attempts() {
    ConnectNotes& n = notes();
    std::lock_guard<std::mutex> lock(n.m);
    return n.attempts;
}
void set_clock(int64_t (*clock)()) {
    ConnectNotes& n = notes();
    std::lock_guard<std::mutex> lock(n.m);
    n.clock = clock;
}
}  // namespace connect_notes

bool Conn::open(const std::string& conninfo, const Defaults& defaults) {
    close();
    failed_.clear();
    ConnectNotes& n = notes();
    {
        std::lock_guard<std::mutex> lock(n.m);
        auto it = n.failed.find(conninfo);
        if (it != n.failed.end()) {
            const int64_t since = now_ms(n) - it->second.at_ms;
            if (since >= 0 && since < connect_notes::kQuietMs) {
                failed_ = it->second.message;
                return false;
            }
            n.failed.erase(it);
        }
        ++n.attempts;
    }
    // The string goes to libpq as it is, as the database name that libpq
    // expands (keyword=value pairs or a URI alike), after the defaults it
    // leaves open: were it read otherwise than here, what it sets would
    // still win over them.
    std::map<std::string, std::string> set;
    std::string why;
    conninfo_keywords(conninfo, set, why);
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : defaults) {
        if (set.count(k) || set_by_environment(k)) continue;
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back("dbname");
    values.push_back(conninfo.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    c_ = PQconnectdbParams(keys.data(), values.data(), 1);
    bool ok = c_ != nullptr;
    if (ok) {
        PQsetNoticeReceiver(c_, on_notice, this);
        ok = PQstatus(c_) == CONNECTION_OK;
    }
    std::lock_guard<std::mutex> lock(n.m);
    if (ok) {
        n.failed.erase(conninfo);
    } else {
        if (!c_) failed_ = "out of memory";
        n.failed[conninfo] = FailedConnect{now_ms(n), error()};
    }
    return ok;
}

void Conn::close() {
    if (c_) PQfinish(c_);
    c_ = nullptr;
    ended_ = false;
    sent_ = false;
    prepared_.clear();
}

Result Conn::exec(const std::string& sql) {
    drop_sent();
    return Result(c_ ? PQexec(c_, sql.c_str()) : nullptr);
}

Result Conn::exec(const std::string& sql, const Params& p) {
    if (!c_) return Result();
    drop_sent();
    const std::vector<const char*> v = p.pointers();
    return Result(PQexecParams(c_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
}

std::string Conn::prepared(const std::string& sql, Result& failed) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        std::string name = "s" + std::to_string(prepared_.size() + 1);
        Result r(PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr));
        if (!r.ok()) {
            failed = std::move(r);
            return "";
        }
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    return it->second;
}

Result Conn::run(const std::string& sql, const Params& p) {
    if (!c_) return Result();
    drop_sent();
    Result failed;
    const std::string name = prepared(sql, failed);
    if (name.empty()) return failed;
    const std::vector<const char*> v = p.pointers();
    return Result(PQexecPrepared(c_, name.c_str(), static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0));
}

bool Conn::send(const std::string& sql, const Params& p) {
    if (!c_) return false;
    drop_sent();
    Result failed;
    const std::string name = prepared(sql, failed);
    if (name.empty()) return false;
    const std::vector<const char*> v = p.pointers();
    sent_ = PQsendQueryPrepared(c_, name.c_str(), static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0) == 1;
    return sent_;
}

Result Conn::take_sent() {
    if (!c_ || !sent_) return Result();
    sent_ = false;
    // The statement's result, then the null that ends it.
    PGresult* last = nullptr;
    while (PGresult* r = PQgetResult(c_)) {
        if (last) PQclear(last);
        last = r;
    }
    return Result(last);
}

bool Conn::in_transaction() const {
    if (!c_) return false;
    const PGTransactionStatusType s = PQtransactionStatus(c_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

std::string Conn::error() const {
    if (!c_) return failed_.empty() ? "no connection" : failed_;
    // libpq's messages may run over lines ("...failed: ...\n\tIs the server
    // running...?"): one line, for the bottom line of the screen.
    std::string m;
    for (const char* p = PQerrorMessage(c_); *p; ++p) {
        if (*p == '\n' || *p == '\t') {
            if (!m.empty() && m.back() != ' ') m += ' ';
        } else {
            m += *p;
        }
    }
    while (!m.empty() && m.back() == ' ') m.pop_back();
    return m;
}

std::string Conn::quote_id(std::string_view name) {
    std::string s = "\"";
    for (char ch : name) {
        if (ch == '"') s += '"';
        s += ch;
    }
    return s + "\"";
}

}  // namespace orb::pg
