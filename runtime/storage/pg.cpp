#include "runtime/storage/pg.hpp"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cmath>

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

bool Conn::open(const std::string& conninfo) {
    close();
    c_ = PQconnectdb(conninfo.c_str());
    if (!c_) return false;
    PQsetNoticeReceiver(c_, on_notice, this);
    if (PQstatus(c_) != CONNECTION_OK) return false;
    return true;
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
    if (!c_) return "no connection";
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
