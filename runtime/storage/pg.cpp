#include "runtime/storage/pg.hpp"

#include <cstdio>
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

namespace {
// libpq tells of a session the server ended (and of warnings) on standard
// error by default, which is the station's screen: what matters of it comes
// back as the failure of the next statement.
void no_notices(void*, const char*) {}
}  // namespace

bool Conn::open(const std::string& conninfo) {
    close();
    c_ = PQconnectdb(conninfo.c_str());
    if (!c_) return false;
    PQsetNoticeProcessor(c_, no_notices, nullptr);
    if (PQstatus(c_) != CONNECTION_OK) return false;
    return true;
}

void Conn::close() {
    if (c_) PQfinish(c_);
    c_ = nullptr;
    prepared_.clear();
}

Result Conn::exec(const std::string& sql) { return Result(c_ ? PQexec(c_, sql.c_str()) : nullptr); }

Result Conn::exec(const std::string& sql, const Params& p) {
    if (!c_) return Result();
    const std::vector<const char*> v = p.pointers();
    return Result(PQexecParams(c_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
}

Result Conn::run(const std::string& sql, const Params& p) {
    if (!c_) return Result();
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        std::string name = "s" + std::to_string(prepared_.size() + 1);
        Result r(PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr));
        if (!r.ok()) return r;
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    const std::vector<const char*> v = p.pointers();
    return Result(PQexecPrepared(c_, it->second.c_str(), static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0));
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
