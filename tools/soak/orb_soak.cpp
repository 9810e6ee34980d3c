// orb_soak: stations that are killed while they work, and the books checked
// afterwards.
//
//     orb_soak [--stations N] [--seconds S] [--kills K] [--ops M] [--seed X]
//             [--tolerate-unrestated] [--server CONNINFO [--cuts C] [--keep-database]] DIR
//
// A demo company is made in DIR/data (DIR must be missing or empty). N
// station processes work on it at once through the real procedures:
// quotations with lines saved as invoices, turned back and deleted;
// payments posted and removed through the payment form; purchase orders
// with lines added through the line form, received whole or a line at a
// time; clients and items added, changed and deleted through their lists
// and forms; the mass price update; client and inventory reports. Every
// station begins as a real station's start does, completing what stopped
// stations left. After each operation it has completed a station appends
// one line to its log (DIR/logs/<n>.log, n its number in the round) naming
// what it wrote; a removal is also said before it begins, for a station
// killed in its middle may have done it.
//
// The driver kills a station now and then (SIGKILL mostly, sometimes SIGTERM
// or SIGHUP), about K times over S seconds, and starts a new one in its
// place; after S seconds (or M logged operations) it asks every station to
// stop (SIGUSR1: the operation in hand is finished, then the station exits 0).
// Then a fresh station starts on the directory and the files are checked
// with plain SQL: every file sound, numbers unique, stock and payments in
// step with their movements and records, everything logged still there, and
// nothing left of a dead station. The exit status is 1 when anything is
// wrong (each finding is printed), 2 on bad arguments.
//
// With --server the company is kept on a PostgreSQL server instead:
// CONNINFO (a libpq connection string, its dbname left out) reaches the
// server, on which the round makes a database of its own through the
// database postgres, names it in DIR/data/ORBSERVER.CFG and drops it at the
// end (--keep-database keeps it). Besides the kills, the driver cuts a
// running station's connections about C times (pg_terminate_backend on every
// session of the station's process, which the stations name orbworks-PID),
// telling the station first (SIGUSR2): an operation that fails while its
// connections are cut is logged as cut and the station goes on with the
// next. The checks are the same, as plain SQL on the tables of the schema
// orb; the files' soundness is the server's amcheck on every index (said and
// left out when the extension cannot be made) and every row read.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "data/records/demo.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/payments.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "orders/invoicing.hpp"
#include "orders/order_type.hpp"
#include "purchasing/on_order.hpp"
#include "receivables/invoice_balance.hpp"
#include "purchasing/purchase_orders.hpp"
#include "purchasing/receiving.hpp"
#include "inventory/items.hpp"
#include "inventory/mass_update.hpp"
#include "parties/clients.hpp"
#include "output/reports/client_reports.hpp"
#include "output/reports/inventory_reports.hpp"
#include "output/routing/report_build.hpp"
#include "output/routing/report_file.hpp"
#include "receivables/payments.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "runtime/storage/pg.hpp"
#include "runtime/storage/pg_store.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/update_form.hpp"
#include "shell/engines/open_files.hpp"

namespace fs = std::filesystem;
using namespace orb;

namespace {

int64_t cents(double v) { return std::llround(v * 100.0); }

std::string typed_money(int64_t c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(c / 100), static_cast<long long>(c % 100));
    return buf;
}

// ================================================================ plain SQL
// The connection string of the round's database when the company is on a
// server ("" when it is in files).
std::string g_server;

// The server's text of a query written for a data file's SQLite database:
// the files' tables and fields (upper case) quoted as the server names them,
// the side tables those of FILE alone.
std::string server_sql(const std::string& q, const std::string& file) {
    static const std::set<std::string> words = {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "GROUP", "BY",
                                                "HAVING", "COUNT", "MAX", "MIN", "SUM", "AS", "IN", "IS",
                                                "NULL", "ORDER", "LIMIT", "DISTINCT", "ASC", "DESC"};
    std::string out;
    for (size_t i = 0; i < q.size();) {
        const char c = q[i];
        if (c == '\'') {
            const size_t end = q.find('\'', i + 1);
            const size_t stop = end == std::string::npos ? q.size() : end + 1;
            out.append(q, i, stop - i);
            i = stop;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < q.size() && (std::isalnum(static_cast<unsigned char>(q[j])) || q[j] == '_')) ++j;
            const std::string w = q.substr(i, j - i);
            const bool upper = std::none_of(w.begin(), w.end(), [](char x) { return std::islower(static_cast<unsigned char>(x)); });
            if (w == "orb_moves" || w == "orb_reserved")
                out += "(SELECT * FROM orb." + w + " WHERE file='" + file + "') AS " + w;
            else if (upper && !words.count(w))
                out += pg::Conn::quote_id(w);
            else
                out += w;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

struct Sql {
    sqlite3* db = nullptr;
    std::unique_ptr<pg::Conn> server;   // on a server: the round's database
    std::string file;                   // and the file's name there
    explicit Sql(const fs::path& path) {
        if (!g_server.empty()) {
            server = std::make_unique<pg::Conn>();
            file = path.stem().string();
            if (!server->open(g_server) || !server->exec("SET search_path = orb").ok())
                std::fprintf(stderr, "orb_soak: cannot reach the server: %s\n", server->error().c_str());
            return;
        }
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
        if (db) sqlite3_busy_timeout(db, 10000);
    }
    ~Sql() { sqlite3_close(db); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    // Every row of Q, each column as text ("" for NULL); ERR says why when
    // the query could not run.
    std::vector<std::vector<std::string>> rows(const std::string& q, std::string* err = nullptr) const {
        std::vector<std::vector<std::string>> out;
        if (server) return server_rows(server_sql(q, file), err);
        sqlite3_stmt* s = nullptr;
        if (!db || sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            if (err) *err = db ? sqlite3_errmsg(db) : "cannot open";
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* t = sqlite3_column_text(s, i);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE && err) *err = sqlite3_errmsg(db);
        sqlite3_finalize(s);
        return out;
    }
    // On a server: every row of Q as it is.
    std::vector<std::vector<std::string>> server_rows(const std::string& q, std::string* err = nullptr) const {
        std::vector<std::vector<std::string>> out;
        pg::Result r = server->exec(q);
        if (!r.ok()) {
            if (err) *err = server->error();
            else std::fprintf(stderr, "orb_soak: %s: %s\n", q.c_str(), server->error().c_str());
            return out;
        }
        for (int i = 0; i < r.rows(); ++i) {
            std::vector<std::string> row;
            for (int j = 0; j < r.cols(); ++j) row.emplace_back(r.null(i, j) ? "" : std::string(r.text(i, j)));
            out.push_back(std::move(row));
        }
        return out;
    }
    bool has_table(const std::string& name) const {
        if (server) return name == "orb_moves" || name == "orb_reserved";
        return !rows("SELECT 1 FROM sqlite_schema WHERE type='table' AND name='" + name + "'").empty();
    }
};

double num(const std::string& s) { return s.empty() ? 0 : std::strtod(s.c_str(), nullptr); }
int64_t inum(const std::string& s) { return s.empty() ? 0 : std::strtoll(s.c_str(), nullptr, 10); }

// What the files hold before any station starts: each item's stock, the
// highest order number, and which purchase-order lines were received already.
struct Start {
    std::map<int64_t, std::pair<double, double>> stock;   // item recno: on hand, on order
    int64_t last_order = 0;
    std::set<int64_t> received_lines;                     // ITEM_PO recnos "T"
    std::map<std::string, double> open_ordered;           // part: what open lines order
};

Start read_start(const fs::path& data) {
    Start s;
    Sql inv(data / "INVNTORY.DAT");
    for (const auto& r : inv.rows("SELECT recno, ON_HAND, ON_ORDER FROM INVNTORY"))
        s.stock[inum(r[0])] = {num(r[1]), num(r[2])};
    Sql ord(data / "ORDERS.DAT");
    for (const auto& r : ord.rows("SELECT MAX(ORDER_NUM) FROM ORDERS")) s.last_order = inum(r[0]);
    Sql itp(data / "ITEM_PO.DAT");
    for (const auto& r : itp.rows("SELECT recno, INV_STATUS, PART_NUM, QTY FROM ITEM_PO")) {
        if (r[1] == "T")
            s.received_lines.insert(inum(r[0]));
        else
            s.open_ordered[r[2]] += num(r[3]);
    }
    return s;
}

// ================================================================ a station
volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }
// Counts the driver's word that it cuts the station's connections to the
// server: once before the cut and once after it, so that an operation that
// went through between the two does not say the cut is over.
volatile sig_atomic_t g_cut = 0;
void on_cut(int) { g_cut = g_cut + 1; }

// One station process: opens the files as a station's start does, completes
// what stopped stations left, and works until it is asked to stop.
class Worker {
public:
    // ID: the station's number in the round, which its names carry (process
    // ids come round again in a long soak).
    Worker(const fs::path& data, const fs::path& log, int id, uint64_t seed) : rng_(seed), id_(std::to_string(id)) {
        log_ = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        auto term = std::make_unique<HeadlessTerminal>();
        t_ = term.get();
        st_ = std::make_unique<Station>(data, std::move(term), system_clock());
        Station& st = *st_;
        // The report file of the run, as the program claims it.
        report_ = ReportFileClaim::claim(data);
        st.GLO.REPORTFILE = report_.name();
        st.COMPANY.get_recno(1);   // says whether COMPANY.DAT is shared
        st.COMPANY.close();
        G_OPENFILES(st);
        const int finished = finish_invoicing(st) + finish_receiving(st) + finish_ordering(st) + finish_payments(st);
        note("START " + std::to_string(finished));
        survey();
    }
    ~Worker() {
        if (log_ >= 0) ::close(log_);
    }

    // Operations until asked to stop; false (said on standard error) when
    // one went wrong.
    bool run() {
        while (!g_stop) {
            // Every operation scripts exactly the keys its screens take.
            if (t_->keys_left() != 0) return failed("keys", "the last operation left keys unread");
            const int pick = static_cast<int>(rng_() % 100);
            // Cut off the server in the middle of an operation: the user is
            // told, and goes on with the next (what was under way is as a
            // killed station leaves it, for a start to complete).
            const sig_atomic_t cuts_before = g_cut;
            bool ok = true;
            try {
                ok = pick_work(pick);
            } catch (const CutShort& c) {
                cut_short(c);
            } catch (const ScriptEnded&) {
                // A message outside the forms the operations expect asked
                // for a key: only a cut explains it.
                if (!cut_now()) throw;
                cut_short({"operation", t_->screen_text()});
            } catch (const ProgramExit&) {
                // The message's Esc ended the program as a user's would.
                if (!cut_now()) throw;
                cut_short({"operation", "the program was ended:\n" + t_->screen_text()});
            }
            if (!ok) return false;
            // Through without a word of a cut: any cut told before is over.
            if (!cut_seen_ && g_cut == cuts_before) cuts_over_ = g_cut;
            cut_seen_ = false;
        }
        return true;
    }

private:
    bool pick_work(int pick) {
        bool ok;
        if (pick < 22) ok = invoice();
            else if (pick < 40) ok = pay();
            else if (pick < 47) ok = unpay();
            else if (pick < 60) ok = purchase_order();
            else if (pick < 66) ok = receive();
            else if (pick < 71) ok = receive_line();
            else if (pick < 75) ok = unmake(false);
            else if (pick < 78) ok = unmake(true);
            else if (pick < 87) ok = client_work();
            else if (pick < 98) ok = item_work();
            else if (pick < 99) ok = report();
            else ok = reprice();
        return ok;
    }

    // The parts, clients, invoices and open orders to work on.
    void survey() {
        Station& st = *st_;
        auto each = [](KeyedFile& f, const std::function<void()>& take) {
            f.clear();
            f.set(KeyedFile::RECORD_ORDER);
            while (f.next()) take();
        };
        // Clients and items of other stations' own come and go, and so do
        // the blank clients a list reserves for its form: not these.
        each(st.INVNTORY, [&] {
            if (st.INV.GROUPNAME != "SOAK") parts_.push_back(st.INV.PARTNUM.str());
        });
        each(st.CLIENTS, [&] {
            if (!st.CLI.CLIENT.blank() && st.CLI.CLIENT.view().rfind("SOAK-", 0) != 0)
                clients_.push_back(st.CLIENTS.recno());
        });
        each(st.ORDERS, [&] {
            if (is_invoice(st.ORD) && st.ORD.INV_ADJUSTED == "Y" && st.ORD.BALANCE > 0.005)
                invoices_.push_back(st.ORD.ORDER_NUM);
        });
        each(st.PURC_ORD, [&] {
            if (st.PUR.OPEN != "TRAN") open_pos_.push_back(st.PUR.PO_NUM);
        });
    }

    // One line of the log, in one write.
    void note(const std::string& line) {
        const std::string l = line + "\n";
        if (log_ < 0 || ::write(log_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) {
            std::fprintf(stderr, "station %d: cannot write its log\n", static_cast<int>(getpid()));
            std::_Exit(4);
        }
    }
    bool failed(const std::string& what, const std::string& why) {
        // Cut off the server: the operation is given up (see run()). A
        // station says so also after the cut, when its work's holds went
        // with it and the work's next write is refused.
        if (cut_now() || why.find(kCutText) != std::string::npos || (t_ && t_->shows(kCutText)))
            throw CutShort{what, why};
        std::fprintf(stderr, "station %d: %s: %s\n", static_cast<int>(getpid()), what.c_str(), why.c_str());
        return false;
    }
    static constexpr const char* kCutText = "THE CONNECTION TO THE SERVER WAS CUT";
    // An operation given up because the station was cut off the server.
    struct CutShort {
        std::string what, why;
    };
    void cut_short(const CutShort& c) {
        // What the station was told, for the round's record.
        const std::string said = c.why.find(kCutText) != std::string::npos ? c.why : t_->screen_text();
        const size_t at = said.find(kCutText);
        const std::string told = at == std::string::npos ? c.why : said.substr(at, said.find('\n', at) - at);
        std::fprintf(stderr, "station %s cut in %s: %s\n", id_.c_str(), c.what.c_str(), told.c_str());
        note("CUT " + c.what.substr(0, c.what.find(' ')));
        t_->drop_keys();
        cut_seen_ = true;
    }
    bool cut_seen_ = false;
    sig_atomic_t cuts_over_ = 0;   // the cuts told that are over
    bool cut_now() const { return g_cut != cuts_over_; }
    template <class T>
    const T& any(const std::vector<T>& v) {
        return v[rng_() % v.size()];
    }
    int between(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<uint64_t>(hi - lo + 1)); }

    // A quotation with one to four lines, made an invoice by the order
    // screen's save (with a deposit now and then).
    bool invoice() {
        Station& st = *st_;
        if (clients_.empty() || parts_.empty()) return true;
        if (!st.CLIENTS.get_recno(any(clients_))) return failed("client", st.CLIENTS.error());
        const ClientsRec client = st.CLI;
        const int64_t number = reserve_number(st.ORDERS, ORDERS_KEYS::ORDER_KEY);
        if (number == 0) return failed("order number", st.ORDERS.error());
        const auto order = static_cast<int32_t>(number);
        st.ORD.TYPE = kQuotation;
        st.ORD.CLIENT = client.CLIENT.str();
        st.ORD.CLIENT_NO = client.CLIENT_NO;
        st.ORD.DATE = st.clock->today();
        st.ORD.PRICECLASS = client.PRICECLASS;
        st.ORD.ORDERREF = "SOAK";
        if (!st.ORDERS.put()) return failed("quotation", st.ORDERS.error());
        note("QUOTE " + std::to_string(order));
        int64_t total = 0;
        for (int n = between(1, 4); n > 0; --n) {
            st.ITEM_ORD.clear();
            st.ITE.ORDER_NUM = order;
            st.ITE.PART_NUM = any(parts_);
            st.ITE.QTY = between(1, 5);
            st.ITE.ORDERPRICE = between(100, 5000) / 100.0;
            st.ITE.DATE = st.clock->today();
            if (!st.ITEM_ORD.add()) return failed("quotation line", st.ITEM_ORD.error());
            total += st.ITE.QTY * cents(st.ITE.ORDERPRICE);
            note("QLINE " + std::to_string(order) + " " + std::to_string(st.ITEM_ORD.recno()));
        }
        const int64_t deposit = rng_() % 3 == 0 ? total / 4 : 0;
        auto make_invoice = [&](OrdersRec& o) {
            o.TYPE = kInvoice;
            o.OPEN = "OPEN";
            o.TOTAL = static_cast<double>(total) / 100.0;
            o.PAYMENTS = static_cast<double>(deposit) / 100.0;
            o.BALANCE = static_cast<double>(total - deposit) / 100.0;
        };
        st.ORDERS.clear();
        st.ORD.ORDER_NUM = order;
        if (!st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) return failed("quotation read", st.ORDERS.error());
        const int64_t recno = st.ORDERS.recno();
        make_invoice(st.ORD);
        if (!save_order(st, recno, make_invoice)) return failed("invoice save", std::to_string(order));
        st.ORDERS.clear();
        st.ORD.ORDER_NUM = order;
        if (!st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) return failed("invoice read", st.ORDERS.error());
        if (st.ORD.INV_ADJUSTED != "Y") return failed("invoice", std::to_string(order) + " not adjusted");
        note("INVOICE " + std::to_string(order) + " " + std::to_string(st.ORD.INVOICE_NUM) + " " +
             std::to_string(deposit));
        if (total > deposit) invoices_.push_back(order);
        made_.push_back(order);
        return true;
    }

    // A procedure run with the keys scripted for it. A stop message asks
    // for a key the script does not have: "held" when the message says
    // another station held a record (no fault: NOTE is logged), a failure
    // otherwise.
    enum class Ran { Done, Held, Failed };
    Ran attempt(const std::function<void()>& run, const std::string& what, const std::string& held_note) {
        try {
            run();
            return Ran::Done;
        } catch (const ScriptEnded&) {
            // Another station held the record, or changed it since the
            // form read it: the user is told, and nothing is written.
            if (t_->shows("HELD") || t_->shows(kChangedElsewhere)) {
                note(held_note);
                return Ran::Held;
            }
            failed(what, "a message asked for a key:\n" + t_->screen_text());
            return Ran::Failed;
        }
    }

    // One of the invoices this station made turned back into a quotation
    // (its stock back, its payments gone) or deleted with its lines (their
    // stock back, the payments stay). Said before, as a station killed in
    // its middle leaves it for the next start to complete.
    bool unmake(bool deleting) {
        Station& st = *st_;
        if (made_.empty()) return true;
        const size_t at = rng_() % made_.size();
        const int32_t order = made_[at];
        made_.erase(made_.begin() + static_cast<std::ptrdiff_t>(at));
        std::erase(invoices_, order);
        if (!read_order(order)) return failed("invoice read", st.ORDERS.error());
        const std::string o = std::to_string(order);
        const std::string done = deleting ? "DELINV " : "UNINVOICE ";
        const std::string what = (deleting ? "deleting " : "turning back ") + o;
        note((deleting ? "DELINVING " : "UNINVOICING ") + o);
        bool ok = false;
        const Ran r = attempt([&] { ok = deleting ? delete_invoice(st) : invoice_to_quotation(st); }, what,
                              "HELD " + done + o);
        if (r != Ran::Done) return r == Ran::Held;
        if (!ok) return failed(what, st.ORDERS.error());
        note(done + o);
        return true;
    }

    // Clients of this station's own: added through the client list (the
    // list reserves the number), renamed and deleted through the form.
    bool client_work() {
        Station& st = *st_;
        const std::string me = "SOAK-" + id_ + "-";
        if (my_clients_.empty() || rng_() % 3 == 0) {
            const std::string name = me + "C" + std::to_string(++named_);
            t_->key(K_INS).key(K_ENTER).type(name).key(K_ENTER);
            for (int f = 0; f < 10; ++f) t_->key(K_ENTER);   // addresses and phones left blank
            t_->type("2").key(K_ENTER).key(K_CTRL_ENTER).keys({K_ESC, K_ESC});   // a price class is needed
            const Ran ran = attempt([&] { VIEW_CLI(st); }, "client add", "HELD CLIENT");
            if (ran != Ran::Done) return ran == Ran::Held;
            st.CLIENTS.clear();
            st.CLI.CLIENT = name;
            if (!st.CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) return failed("client add", name + ": " + st.CLIENTS.error());
            note("CLIENT " + std::to_string(st.CLIENTS.recno()) + " " + std::to_string(st.CLI.CLIENT_NO) + " " + name);
            my_clients_.push_back(st.CLIENTS.recno());
            return true;
        }
        const size_t at = rng_() % my_clients_.size();
        const int64_t recno = my_clients_[at];
        if (!st.CLIENTS.get_recno(recno)) return failed("client read", st.CLIENTS.error());
        const std::string r = std::to_string(recno);
        if (rng_() % 2 == 0) {
            const std::string name = me + "R" + std::to_string(++named_);
            t_->key(K_ENTER).type(name).key(K_CTRL_ENTER);
            // Said before: a station cut off the server after the name was
            // written, or killed then, may not get as far as saying it done.
            note("CLIENTNAMING " + r + " " + name);
            Request got = Request::Change;
            const Ran ran = attempt([&] { got = call_with(st, Request::Change, UPD_CLI); }, "client change", "HELD CLIENT " + r);
            if (ran != Ran::Done) return ran == Ran::Held;
            if (got != Request::Done) return failed("client change", "not written:\n" + t_->screen_text());
            note("CLIENTNAME " + r + " " + name);
            return true;
        }
        note("CLIENTDELING " + r);
        t_->key(K_ENTER);
        Request got = Request::Delete;
        const Ran ran = attempt([&] { got = call_with(st, Request::Delete, UPD_CLI); }, "client delete", "HELD CLIENT " + r);
        if (ran != Ran::Done) return ran == Ran::Held;
        if (got != Request::Done) return failed("client delete", "not deleted:\n" + t_->screen_text());
        note("CLIENTDEL " + r);
        my_clients_.erase(my_clients_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }

    // Items: one of this station's own added or deleted through the item
    // form, or the description of any item changed there while other
    // stations move its stock.
    bool item_work() {
        Station& st = *st_;
        const std::string me = "S" + id_ + "-";
        const int roll = static_cast<int>(rng_() % 4);
        if (roll == 0 || (roll == 1 && my_items_.empty())) {
            const std::string part = me + std::to_string(++named_);
            st.INVNTORY.clear();
            // The vendor is chosen from its list, which the save opens.
            t_->type(part).key(K_ENTER).type("SOAK").key(K_ENTER).type("SOAK ITEM").key(K_CTRL_ENTER).key(K_ENTER);
            Request got = Request::Add;
            const Ran ran = attempt([&] { got = call_with(st, Request::Add, UPD_INV); }, "item add", "HELD ITEM");
            if (ran != Ran::Done) return ran == Ran::Held;
            if (got != Request::Done) return failed("item add", "not written:\n" + t_->screen_text());
            note("ITEM " + std::to_string(st.INVNTORY.recno()) + " " + part);
            my_items_.push_back(st.INVNTORY.recno());
            return true;
        }
        if (roll == 1) {
            const size_t at = rng_() % my_items_.size();
            const int64_t recno = my_items_[at];
            if (!st.INVNTORY.get_recno(recno))
                return failed("own item read", "record " + std::to_string(recno) + ": " + st.INVNTORY.error());
            const std::string r = std::to_string(recno);
            note("ITEMDELING " + r);
            t_->key(K_ENTER);
            Request got = Request::Delete;
            const Ran ran = attempt([&] { got = call_with(st, Request::Delete, UPD_INV); }, "item delete", "HELD ITEM " + r);
            if (ran != Ran::Done) return ran == Ran::Held;
            if (got != Request::Done) return failed("item delete", "not deleted:\n" + t_->screen_text());
            note("ITEMDEL " + r);
            my_items_.erase(my_items_.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        }
        if (parts_.empty()) return true;
        st.INVNTORY.clear();
        st.INV.PARTNUM = any(parts_);
        if (!st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM))
            return failed("item read", "part " + st.INV.PARTNUM.str() + ": " + st.INVNTORY.error());
        const std::string r = std::to_string(st.INVNTORY.recno());
        const std::string desc = "SOAK " + id_ + " " + std::to_string(++named_);
        // The save passes the vendor list, which stands at the item's vendor.
        t_->key(K_ENTER).key(K_ENTER).type(desc).key(K_CTRL_ENTER).key(K_ENTER);
        Request got = Request::Change;
        const Ran ran = attempt([&] { got = call_with(st, Request::Change, UPD_INV); }, "item change", "HELD ITEM " + r);
        if (ran != Ran::Done) return ran == Ran::Held;
        if (got != Request::Done) return failed("item change", "not written:\n" + t_->screen_text());
        note("ITEMDESC " + r + " " + id_ + " " + std::to_string(named_));
        return true;
    }

    // A report built into the station's report file (the routing step only
    // looks at the file): a station killed meanwhile leaves it behind.
    bool report() {
        Station& st = *st_;
        uintmax_t bytes = 0;
        RouteOverride measured([&](Station& s, const std::string& name) {
            std::error_code ec;
            bytes = fs::file_size(s.dir / name, ec);
        });
        const bool clients = rng_() % 2 == 0;
        if (attempt([&] { clients ? PRINT_CLIENT(st) : PRINT_INVNTY(st); }, "report", "HELD REPORT") == Ran::Failed)
            return false;
        if (bytes == 0) return failed("report", "an empty report file");
        note(std::string("REPORT ") + (clients ? "PRINT_CLIENT " : "PRINT_INVNTY ") + std::to_string(st.GLO.PAGES));
        return true;
    }

    // The mass price update, now and then.
    bool reprice() {
        Station& st = *st_;
        note("REPRICING");
        if (attempt([&] { reprice_all_items(st); }, "price update", "HELD REPRICE") == Ran::Failed) return false;
        if (!t_->shows("HELD")) note("REPRICE");
        return true;
    }

    // The payment form on the invoice ORDERS holds, its keys scripted.
    bool form(Request request, const std::function<void(HeadlessTerminal&)>& keys, const char* what) {
        keys(*t_);
        Request got = request;
        try {
            got = call_with(*st_, request, ADD_PAYMENT);
        } catch (const ScriptEnded&) {
            return failed(what, "the form wanted more keys:\n" + t_->screen_text());
        }
        if (got != Request::Done) return failed(what, "not written:\n" + t_->screen_text());
        return true;
    }

    bool read_order(int32_t order) {
        st_->ORDERS.clear();
        st_->ORD.ORDER_NUM = order;
        return st_->ORDERS.get(ORDERS_KEYS::ORDER_KEY);
    }

    // A payment of part (now and then all) of what an invoice still owes.
    bool pay() {
        Station& st = *st_;
        if (invoices_.empty()) return true;
        const size_t at = rng_() % invoices_.size();
        const int32_t order = invoices_[at];
        if (!read_order(order) && st.ORDERS.errorcode() != ERR_RECORD_NOT_FOUND)
            return failed("invoice read", st.ORDERS.error());
        const bool gone = st.ORDERS.errorcode() == ERR_RECORD_NOT_FOUND;   // deleted by another station
        const int64_t balance = gone || !is_invoice(st.ORD) ? 0 : cents(st.ORD.BALANCE);
        if (balance <= 0) {
            invoices_.erase(invoices_.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        }
        const int64_t amount = rng_() % 4 == 0 ? balance : std::min<int64_t>(balance, between(100, 5000));
        const std::string ref = "S" + id_ + "-" + std::to_string(++posted_);
        st.PAYMENTS.clear();
        st.PMT.ORDER_NUM = order;
        t_->key(K_ENTER).type(ref).key(K_ENTER).type(typed_money(amount)).key(K_ENTER);
        Request got = Request::Add;
        try {
            got = call_with(st, Request::Add, ADD_PAYMENT);
        } catch (const ScriptEnded&) {
            // The form refuses more than is due, and other stations may
            // have paid since the balance was read; and a payment to an
            // invoice turned back meanwhile: that is no fault.
            if (t_->shows(kNotAnInvoice) || amount > still_due(order)) {
                note("REFUSED " + std::to_string(order) + " " + std::to_string(amount));
                return true;
            }
            return failed("payment", "the form wanted more keys:\n" + t_->screen_text());
        }
        if (got != Request::Done) {
            // Turned back or deleted by another station while the form was open.
            if (!read_order(order) || !is_invoice(st.ORD)) {
                note("REFUSED " + std::to_string(order) + " " + std::to_string(amount));
                return true;
            }
            return failed("payment", "not written:\n" + t_->screen_text());
        }
        const int64_t recno = st.PAYMENTS.recno();
        note("PAY " + std::to_string(order) + " " + std::to_string(recno) + " " + std::to_string(amount));
        mine_.emplace_back(order, recno);
        return true;
    }

    // What order ORDER still owes by its payment records (its stored
    // balance may not have caught up with them).
    int64_t still_due(int32_t order) {
        Station& st = *st_;
        if (!read_order(order)) return 0;
        int64_t due = cents(st.ORD.TOTAL);
        st.PAYMENTS.clear();
        st.PMT.ORDER_NUM = order;
        st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
        while (st.PAYMENTS.next() && st.PMT.ORDER_NUM == order) due -= cents(st.PMT.PAYMENT);
        return due;
    }

    // One of the payments this station posted, removed.
    bool unpay() {
        Station& st = *st_;
        if (mine_.empty()) return true;
        const size_t at = rng_() % mine_.size();
        const auto [order, recno] = mine_[at];
        mine_.erase(mine_.begin() + static_cast<std::ptrdiff_t>(at));
        // Its invoice deleted (its payments stay, and are left alone) or
        // turned back (its payments went with it) by another station.
        if (!read_order(order)) {
            if (st.ORDERS.errorcode() == ERR_RECORD_NOT_FOUND) return true;
            return failed("invoice read", st.ORDERS.error());
        }
        if (!st.PAYMENTS.get_recno(recno)) {
            if (st.PAYMENTS.errorcode() == ERR_RECORD_NOT_FOUND && !is_invoice(st.ORD)) return true;
            return failed("payment read", st.PAYMENTS.error());
        }
        if (!is_invoice(st.ORD)) return true;
        // Said before: a station killed in the middle may have removed it.
        note("UNPAYING " + std::to_string(order) + " " + std::to_string(recno));
        if (!form(Request::Delete, [](HeadlessTerminal& t) { t.key(K_ENTER); }, "payment removal")) return false;
        note("UNPAY " + std::to_string(order) + " " + std::to_string(recno));
        if (std::find(invoices_.begin(), invoices_.end(), order) == invoices_.end()) invoices_.push_back(order);
        return true;
    }

    bool read_po(int32_t po) {
        st_->PURC_ORD.clear();
        st_->PUR.PO_NUM = po;
        return st_->PURC_ORD.get(PURC_ORD_KEYS::PO_KEY);
    }

    // A purchase order with one to three lines, each through the line form.
    bool purchase_order() {
        Station& st = *st_;
        if (parts_.empty()) return true;
        const int64_t number = reserve_number(st.PURC_ORD, PURC_ORD_KEYS::PO_KEY);
        if (number == 0) return failed("purchase order number", st.PURC_ORD.error());
        const auto po = static_cast<int32_t>(number);
        st.PUR.DATE = st.clock->today();
        st.PUR.ORDERREF = "SOAK " + std::to_string(po);   // references are unique
        st.PUR.OPEN = "OPEN";
        if (!st.PURC_ORD.put()) return failed("purchase order", st.PURC_ORD.error());
        note("PO " + std::to_string(po));
        for (int n = between(1, 3); n > 0; --n) {
            if (!read_po(po)) return failed("purchase order read", st.PURC_ORD.error());
            const std::string part = any(parts_);
            const int qty = between(1, 20);
            st.ITEM_PO.clear();
            st.ITP.PO_NUM = po;
            t_->type(part).key(K_ENTER).key(K_ENTER).type(std::to_string(qty)).key(K_ENTER).key(K_ENTER);
            Request got = Request::Add;
            bool ended = false;
            try {
                got = call_with(st, Request::Add, UPDATE_ITP);
            } catch (const ScriptEnded&) {
                ended = true;
            }
            // Another station received the order meanwhile (a station's start
            // takes every open order to receive): the line is refused.
            if (got != Request::Done && t_->keys_left() == 0 && read_po(po) && st.PUR.OPEN == "TRAN") {
                note("REFUSED POLINE " + std::to_string(po));
                return true;
            }
            if (ended) return failed("purchase order line", "the form wanted more keys:\n" + t_->screen_text());
            if (got != Request::Done) return failed("purchase order line", "not written:\n" + t_->screen_text());
            note("POLINE " + std::to_string(po) + " " + std::to_string(st.ITEM_PO.recno()));
        }
        open_pos_.push_back(po);
        return true;
    }

    // One line of an open purchase order received into stock.
    bool receive_line() {
        Station& st = *st_;
        if (open_pos_.empty()) return true;
        const int32_t po = any(open_pos_);
        std::vector<int64_t> lines;
        st.ITEM_PO.clear();
        st.ITP.PO_NUM = po;
        st.ITEM_PO.set_from(ITEM_PO_KEYS::ITP_PO_KEY);
        while (st.ITEM_PO.next() && st.ITP.PO_NUM == po)
            if (st.ITP.INV_STATUS != "T") lines.push_back(st.ITEM_PO.recno());
        if (lines.empty()) return true;
        const int64_t line = any(lines);
        if (!st.ITEM_PO.get_recno(line)) {
            if (st.ITEM_PO.errorcode() == ERR_RECORD_NOT_FOUND) return true;
            return failed("purchase-order line read", st.ITEM_PO.error());
        }
        const std::string l = std::to_string(po) + " " + std::to_string(line);
        const Ran r = attempt([&] { ADJ_INV_PO(st); }, "line receipt", "HELD RECVLINE " + l);
        if (r == Ran::Failed) return false;
        if (r == Ran::Held) return true;
        if (!st.ITEM_PO.get_recno(line)) return failed("purchase-order line read", st.ITEM_PO.error());
        if (st.ITP.INV_STATUS != "T") return failed("line receipt", "line " + l + " not received");
        note("RECVLINE " + l);
        return true;
    }

    // A whole purchase order received into stock and closed.
    bool receive() {
        Station& st = *st_;
        if (open_pos_.empty()) return true;
        const size_t at = rng_() % open_pos_.size();
        const int32_t po = open_pos_[at];
        open_pos_.erase(open_pos_.begin() + static_cast<std::ptrdiff_t>(at));
        if (!read_po(po)) return failed("purchase order read", st.PURC_ORD.error());
        if (st.PUR.OPEN == "TRAN") return true;
        PO_TRANS_ALL(st);
        if (!read_po(po)) return failed("purchase order read", st.PURC_ORD.error());
        if (st.PUR.OPEN != "TRAN") return failed("receipt", "order " + std::to_string(po) + " not closed");
        note("RECV " + std::to_string(po));
        return true;
    }

    std::mt19937_64 rng_;
    std::string id_;
    ReportFileClaim report_;
    int log_ = -1;
    HeadlessTerminal* t_ = nullptr;
    std::unique_ptr<Station> st_;
    std::vector<std::string> parts_;
    std::vector<int64_t> clients_;
    std::vector<int32_t> invoices_;   // adjusted invoices that owe something
    std::vector<int32_t> open_pos_;
    std::vector<std::pair<int32_t, int64_t>> mine_;   // payments posted: order, record number
    std::vector<int32_t> made_;                        // invoices this station made, still invoices
    std::vector<int64_t> my_clients_, my_items_;       // record numbers of this station's own
    int posted_ = 0, named_ = 0;
};

// The exit status of a station cut off the server before it could work.
constexpr int kCutAtStart = 5;

// The body of a station process: its exit status.
int station_main(const fs::path& data, const fs::path& log, int id, uint64_t seed) {
    struct sigaction sa{};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);
    sa.sa_handler = on_cut;
    sigaction(SIGUSR2, &sa, nullptr);
    bool started = false;
    try {
        Worker w(data, log, id, seed);
        started = true;
        return w.run() ? 0 : 3;
    } catch (const std::exception& e) {
        // Cut off the server while it started: the user is told the files
        // could not be opened, and starts again. The stop message need not
        // say so: a company record that could not be read leaves the start
        // taking COMPANY.DAT for unshared, which the other stations refuse.
        if (g_cut && (!started || std::string(e.what()).find("CUT") != std::string::npos)) return kCutAtStart;
        std::fprintf(stderr, "station %d: %s\n", static_cast<int>(getpid()), e.what());
    } catch (const ProgramExit& e) {
        if (g_cut) return kCutAtStart;
        std::fprintf(stderr, "station %d: the program was ended (%d)\n", static_cast<int>(getpid()), e.status);
    }
    return 3;
}

// ================================================================ the driver
// The lines said before an operation begins (or at a start): not operations.
bool said_before(const std::string& op) {
    return op == "START" || op == "CUT" || (op.size() > 3 && op.compare(op.size() - 3, 3, "ING") == 0);
}

struct Options {
    int stations = 4;
    int seconds = 60;
    int kills = 30;
    long ops = 0;   // 0: no limit
    bool tolerate_unrestated = false;
    uint64_t seed = 0;
    fs::path dir;
    std::string server;   // the server's connection string, "" for files
    int cuts = -1;        // connection cuts over the round (-1: as many as kills)
    bool keep_database = false;
};

struct Findings {
    std::vector<std::string> all;
    void add(const std::string& s) {
        if (all.size() < 200) std::printf("VIOLATION: %s\n", s.c_str());
        all.push_back(s);
    }
};

class Driver {
public:
    explicit Driver(const Options& o) : o_(o), rng_(o.seed), data_(o.dir / "data"), logs_(o.dir / "logs") {}

    ~Driver() { drop_database(); }

    int run() {
        fs::create_directories(logs_);
        if (!o_.server.empty() && !make_database()) return 1;
        DemoScale scale;
        scale.seed = o_.seed ? o_.seed : 19890101;
        generate_demo(data_, scale);
        start_ = read_start(data_);

        for (int i = 0; i < o_.stations; ++i) spawn();

        const auto t0 = std::chrono::steady_clock::now();
        const auto end = t0 + std::chrono::seconds(o_.seconds);
        const double gap_ms = o_.kills > 0 ? 1000.0 * o_.seconds / o_.kills : 1e12;
        auto next_kill = t0 + std::chrono::milliseconds(static_cast<int64_t>(gap_ms * uniform(0.2, 1.8)));
        const int cuts = o_.server.empty() ? 0 : o_.cuts < 0 ? o_.kills : o_.cuts;
        const double cut_gap_ms = cuts > 0 ? 1000.0 * o_.seconds / cuts : 1e12;
        auto next_cut = t0 + std::chrono::milliseconds(static_cast<int64_t>(cut_gap_ms * uniform(0.2, 1.8)));
        while (std::chrono::steady_clock::now() < end) {
            if (!reap_unexpected()) {
                findings_.add("too many stations ended by themselves: the round is cut short");
                break;
            }
            if (o_.ops > 0 && count_ops() >= o_.ops) break;
            if (std::chrono::steady_clock::now() >= next_kill && !live_.empty()) {
                kill_one();
                spawn();
                next_kill = std::chrono::steady_clock::now() +
                            std::chrono::milliseconds(static_cast<int64_t>(gap_ms * uniform(0.2, 1.8)));
            }
            if (std::chrono::steady_clock::now() >= next_cut && !live_.empty()) {
                cut_one();
                next_cut = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int64_t>(cut_gap_ms * uniform(0.2, 1.8)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop_all();
        check();
        summary();
        return findings_.all.empty() ? 0 : 1;
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    void spawn() {
        const uint64_t seed = rng_();
        std::fflush(nullptr);
        const pid_t p = fork();
        if (p < 0) {
            findings_.add(std::string("fork failed: ") + std::strerror(errno));
            return;
        }
        if (p == 0) {
            // A station dies of these as the program does, whatever the
            // driver was started with (nohup ignores SIGHUP).
            std::signal(SIGHUP, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            const int id = started_ + 1;
            const fs::path log = logs_ / (std::to_string(id) + ".log");
            std::_Exit(station_main(data_, log, id, seed));
        }
        live_.insert(p);
        ++started_;
    }

    // A station that ended by itself before it was asked: a fault. It is
    // replaced, unless so many ended that the round is not worth going on.
    bool reap_unexpected() {
        int status = 0;
        pid_t p;
        while ((p = waitpid(-1, &status, WNOHANG)) > 0) {
            live_.erase(p);
            if (!g_server.empty() && WIFEXITED(status) && WEXITSTATUS(status) == kCutAtStart) {
                ++cut_at_start_;
                spawn();
                continue;
            }
            findings_.add("station " + std::to_string(p) + " ended by itself: " + told(status));
            if (++ended_ > 20) return false;
            spawn();
        }
        return true;
    }

    void kill_one() {
        auto it = live_.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(rng_() % live_.size()));
        const pid_t p = *it;
        const int roll = static_cast<int>(rng_() % 10);
        const int sig = roll == 0 ? SIGTERM : roll == 1 ? SIGHUP : SIGKILL;
        ::kill(p, sig);
        int status = 0;
        // A station that outlives its signal for 30 s is a finding, and killed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        pid_t got = 0;
        while ((got = waitpid(p, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (got == 0) {
            findings_.add("station " + std::to_string(p) + " lived on 30 s after " + strsignal(sig) + ": killed");
            ::kill(p, SIGKILL);
            while (waitpid(p, &status, 0) < 0 && errno == EINTR) {}
            live_.erase(p);
            return;
        }
        live_.erase(p);
        ++kills_[sig];
        // A station that had ended already was not killed by this.
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == sig))
            findings_.add("station " + std::to_string(p) + " was to be killed but had ended: " + told(status));
    }

    // ------------------------------------------------------------ the server
    // The round's own database on the server, made through its database
    // postgres, and the data directory naming it.
    bool make_database() {
        name_ = "orbsoak_" + std::to_string(getpid()) + "_" + std::to_string(time(nullptr));
        pg::Conn admin;
        if (!admin.open(o_.server + " dbname=postgres")) {
            std::fprintf(stderr, "orb_soak: cannot reach the server: %s\n", admin.error().c_str());
            return false;
        }
        pg::Result r = admin.exec("CREATE DATABASE " + pg::Conn::quote_id(name_) +
                                  " TEMPLATE template0 ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'");
        if (!r.ok()) {
            std::fprintf(stderr, "orb_soak: cannot make the database %s: %s\n", name_.c_str(), admin.error().c_str());
            return false;
        }
        made_ = true;
        g_server = o_.server + " dbname=" + name_;
        fs::create_directories(data_);
        std::ofstream(data_ / SERVER_SETTINGS_FILE) << g_server << "\n";
        std::printf("soak: on the server, database %s\n", name_.c_str());
        std::fflush(stdout);
        return true;
    }
    void drop_database() {
        if (!made_) return;
        made_ = false;
        if (o_.keep_database) {
            std::printf("soak: the database %s is kept\n", name_.c_str());
            return;
        }
        pg::Conn admin;
        if (!admin.open(o_.server + " dbname=postgres") ||
            !admin.exec("DROP DATABASE IF EXISTS " + pg::Conn::quote_id(name_) + " WITH (FORCE)").ok())
            std::fprintf(stderr, "orb_soak: the database %s could not be dropped: %s\n", name_.c_str(),
                         admin.error().c_str());
    }

    // Every connection of a running station ends on the server, as when
    // its network drops, while the process runs on; it is told first.
    void cut_one() {
        auto it = live_.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(rng_() % live_.size()));
        const pid_t p = *it;
        if (!cutter_.alive() && !cutter_.open(g_server)) {
            findings_.add("the driver cannot reach the server: " + cutter_.error());
            return;
        }
        ::kill(p, SIGUSR2);
        // (The sessions chosen first, and only then ended: a condition beside
        // pg_terminate_backend() in one WHERE may be weighed after it.)
        pg::Result r = cutter_.exec(
            "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)), coalesce(array_agg(pid), '{}')"
            " FROM pg_stat_activity WHERE application_name=$1 AND pid <> pg_backend_pid()",
            pg::Params().add("orbworks-" + std::to_string(p)));
        // The sessions end a moment after they are told to.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (r.ok() && std::chrono::steady_clock::now() < until) {
            pg::Result left = cutter_.exec("SELECT count(*) FROM pg_stat_activity WHERE pid = ANY($1::int[])",
                                           pg::Params().add(r.text(0, 1)));
            if (!left.ok() || left.int64(0, 0) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(p, SIGUSR2);
        if (!r.ok()) {
            findings_.add("cutting station " + std::to_string(p) + ": " + cutter_.error());
            return;
        }
        ++cuts_;
        backends_cut_ += r.int64(0, 0);
    }

    void stop_all() {
        for (const pid_t p : live_) ::kill(p, SIGUSR1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!live_.empty()) {
            int status = 0;
            const pid_t p = waitpid(-1, &status, WNOHANG);
            if (p > 0) {
                live_.erase(p);
                ++stopped_;
                if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                    findings_.add("station " + std::to_string(p) + " asked to stop ended with " + told(status));
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                for (const pid_t q : live_) {
                    findings_.add("station " + std::to_string(q) + " did not stop within 60 s: killed");
                    ::kill(q, SIGKILL);
                    while (waitpid(q, &status, 0) < 0 && errno == EINTR) {}
                }
                live_.clear();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static std::string told(int status) {
        if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
        return "wait status " + std::to_string(status);
    }

    // Every line the stations logged, its words handed to TAKE, in the order
    // each station wrote them; read from the files as it goes, for a long
    // soak logs millions.
    void each_logged(const std::function<void(const std::vector<std::string>&)>& take) const {
        std::vector<std::string> w;
        for (const auto& e : fs::directory_iterator(logs_)) {
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream words(line);
                w.clear();
                for (std::string x; words >> x;) w.push_back(x);
                if (!w.empty()) take(w);
            }
        }
    }
    long count_ops() const {
        long n = 0;
        each_logged([&](const std::vector<std::string>& w) { n += !said_before(w[0]); });
        return n;
    }

    // What the logs say of orders, clients and items that stations turned
    // back, deleted or changed: "maybe" for work said before it began and
    // not said done (the station was killed in its middle, or a record was
    // held), "done" for work said done.
    struct Said {
        std::set<int64_t> back_maybe, back_done, deleted_maybe, deleted_done;
        std::map<int64_t, std::string> client_name;   // client recno: its name as last logged
        std::map<int64_t, std::set<std::string>> client_name_maybe;   // names it was being given
        std::set<int64_t> client_gone_maybe, client_gone;
        std::map<int64_t, std::string> item_part;
        std::set<int64_t> item_gone_maybe, item_gone;
        bool repriced = false;
    };
    Said said() const {
        Said a;
        each_logged([&](const std::vector<std::string>& w) {
            const std::string& op = w[0];
            const int64_t x = w.size() >= 2 ? inum(w[1]) : 0;
            if (op == "UNINVOICING") a.back_maybe.insert(x);
            else if (op == "UNINVOICE") a.back_done.insert(x);
            else if (op == "DELINVING") a.deleted_maybe.insert(x);
            else if (op == "DELINV") a.deleted_done.insert(x);
            else if (op == "CLIENT" && w.size() >= 4) a.client_name[x] = w[3];
            else if (op == "CLIENTNAME" && w.size() >= 3) a.client_name[x] = w[2];
            else if (op == "CLIENTNAMING" && w.size() >= 3) a.client_name_maybe[x].insert(w[2]);
            else if (op == "CLIENTDELING") a.client_gone_maybe.insert(x);
            else if (op == "CLIENTDEL") a.client_gone.insert(x);
            else if (op == "ITEM" && w.size() >= 3) a.item_part[x] = w[2];
            else if (op == "ITEMDELING") a.item_gone_maybe.insert(x);
            else if (op == "ITEMDEL") a.item_gone.insert(x);
            else if (op == "REPRICE") a.repriced = true;
        });
        return a;
    }

    // ------------------------------------------------------------ the books afterwards
    // Every station process has ended: once the server has seen all their
    // connections go (a moment after each process went), a start finds the
    // slots of the killed ones free, as it would at a shop the next day.
    void wait_stations_gone_from_server() {
        if (g_server.empty()) return;
        pg::Conn c;
        if (!c.open(g_server)) return findings_.add("cannot reach the server: " + c.error());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            pg::Result r = c.exec(
                "SELECT coalesce(string_agg(application_name, ', '), '') FROM pg_stat_activity"
                " WHERE datname=current_database() AND application_name LIKE 'orbworks-%' AND pid <> pg_backend_pid()");
            if (!r.ok()) return findings_.add("the server's sessions: " + c.error());
            const std::string left(r.text(0, 0));
            if (left.empty()) return;
            if (std::chrono::steady_clock::now() >= until)
                return findings_.add("20 s after every station ended the server still serves " + left);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void check() {
        wait_stations_gone_from_server();
        // A fresh station's start, then closed: what it completes and sweeps
        // is part of what a next start is for.
        const pid_t p = fork();
        if (p == 0) {
            try {
                Station st(data_, std::make_unique<HeadlessTerminal>(), system_clock());
                // Its claim removes the report files of dead stations, as
                // every start does; its own goes as it ends.
                ReportFileClaim report = ReportFileClaim::claim(data_);
                st.COMPANY.get_recno(1);
                st.COMPANY.close();
                G_OPENFILES(st);
                const int n = finish_invoicing(st) + finish_receiving(st) + finish_ordering(st) + finish_payments(st);
                std::printf("final start: %d orders completed\n", n);
                std::fflush(stdout);
                report.release();
                std::_Exit(0);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "final station: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "final station: ended\n");
            }
            std::_Exit(3);
        }
        int status = 0;
        while (waitpid(p, &status, 0) < 0 && errno == EINTR) {}
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) findings_.add("the final station's start: " + told(status));

        said_ = said();
        check_files();
        check_numbers();
        check_stock();
        check_payments();
        check_logged();
        check_turned_back();
        check_parties_and_items();
        check_prices();
        check_leftovers();
    }

    void check_files() {
        if (!g_server.empty()) return check_server_files();
        for (const auto& e : fs::directory_iterator(data_)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".DAT" && ext != ".DB") continue;
            Sql db(e.path());
            std::string err;
            const auto r = db.rows("PRAGMA integrity_check", &err);
            if (!err.empty() || r.empty() || r[0][0] != "ok")
                findings_.add(e.path().filename().string() + " integrity: " + (err.empty() ? r.empty() ? "?" : r[0][0] : err));
        }
    }

    // On a server: every index of the files checked by the server's amcheck
    // (when the extension can be made here), every row of every table read.
    void check_server_files() {
        pg::Conn c;
        if (!c.open(g_server)) return findings_.add("cannot reach the server: " + c.error());
        if (!c.exec("CREATE EXTENSION IF NOT EXISTS amcheck").ok()) {
            std::printf("soak: no amcheck on the server (%s): the indexes are not checked\n", c.error().c_str());
        } else {
            pg::Result ix = c.exec(
                "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid=i.indexrelid JOIN pg_namespace n"
                " ON n.oid=c.relnamespace JOIN pg_am a ON a.oid=c.relam WHERE n.nspname='orb' AND a.amname='btree'"
                " ORDER BY 1");
            if (!ix.ok()) findings_.add("the indexes: " + c.error());
            for (int i = 0; i < ix.rows(); ++i) {
                const std::string name(ix.text(i, 0));
                if (!c.exec("SELECT bt_index_check($1::regclass, true)", pg::Params().add("orb." + pg::Conn::quote_id(name))).ok())
                    findings_.add("index " + name + ": " + c.error());
                ++indexes_checked_;
            }
        }
        pg::Result t = c.exec("SELECT tablename FROM pg_tables WHERE schemaname='orb' ORDER BY 1");
        if (!t.ok()) findings_.add("the tables: " + c.error());
        for (int i = 0; i < t.rows(); ++i) {
            const std::string name(t.text(i, 0));
            if (!c.exec("SELECT count(*) FROM (SELECT * FROM orb." + pg::Conn::quote_id(name) + ") t").ok())
                findings_.add("table " + name + ": " + c.error());
        }
    }

    void check_numbers() {
        Sql ord(data_ / "ORDERS.DAT");
        for (const auto& r : ord.rows("SELECT INVOICE_NUM, COUNT(*) FROM ORDERS WHERE INVOICE_NUM<>0 GROUP BY 1 HAVING COUNT(*)>1"))
            findings_.add("invoice number " + r[0] + " on " + r[1] + " orders");
        for (const auto& r : ord.rows("SELECT ORDER_NUM, COUNT(*) FROM ORDERS GROUP BY 1 HAVING COUNT(*)>1"))
            findings_.add("order number " + r[0] + " on " + r[1] + " orders");
        for (const auto& r : ord.rows("SELECT ORDER_NUM, TYPE, INVOICE_NUM, INV_ADJUSTED FROM ORDERS WHERE ORDER_NUM>" +
                                      std::to_string(start_.last_order) +
                                      " AND ((TYPE='INVOICE') <> (INV_ADJUSTED='Y') OR (INVOICE_NUM<>0) <> (TYPE='INVOICE'))"))
            findings_.add("order " + r[0] + " is a " + r[1] + " numbered " + r[2] + " adjusted '" + r[3] + "'");
        Sql pur(data_ / "PURC_ORD.DAT");
        for (const auto& r : pur.rows("SELECT PO_NUM, COUNT(*) FROM PURC_ORD GROUP BY 1 HAVING COUNT(*)>1"))
            findings_.add("purchase order number " + r[0] + " on " + r[1] + " orders");
    }

    void check_stock() {
        Sql inv(data_ / "INVNTORY.DAT");
        std::map<std::string, std::tuple<int64_t, std::string, double, double>> items;   // part: recno, keeps, on hand, on order
        for (const auto& r : inv.rows("SELECT recno, PARTNUM, STOCK_ADJUST, ON_HAND, ON_ORDER FROM INVNTORY"))
            items[r[1]] = {inum(r[0]), r[2], num(r[3]), num(r[4])};
        // Movements by item and field, and by source.
        std::map<std::pair<int64_t, std::string>, double> moved;
        std::map<std::tuple<std::string, int64_t, int64_t, std::string>, std::vector<std::pair<int64_t, double>>> by_source;
        if (inv.has_table("orb_moves")) {
            for (const auto& r : inv.rows("SELECT source, record, line, way, field, recno, delta FROM orb_moves")) {
                moved[{inum(r[5]), r[4]}] += num(r[6]);
                if (r[4] == "ON_HAND") by_source[{r[0], inum(r[1]), inum(r[2]), r[3]}].emplace_back(inum(r[5]), num(r[6]));
            }
        }
        for (const auto& [part, it] : items) {
            const auto& [recno, keeps, on_hand, on_order] = it;
            const auto s = start_.stock.find(recno);
            if (s == start_.stock.end()) continue;
            const double want = s->second.first + moved[{recno, "ON_HAND"}];
            if (std::fabs(on_hand - want) > 1e-6)
                findings_.add("item " + part + " on hand " + std::to_string(on_hand) + ", its start and movements say " +
                              std::to_string(want));
        }
        // One OUT per stock-kept line of an adjusted invoice made here, none for the rest.
        Sql ord(data_ / "ORDERS.DAT");
        std::map<int64_t, bool> adjusted;
        for (const auto& r : ord.rows("SELECT ORDER_NUM, TYPE, INV_ADJUSTED FROM ORDERS WHERE ORDER_NUM>" +
                                      std::to_string(start_.last_order)))
            adjusted[inum(r[0])] = r[1] == "INVOICE" && r[2] == "Y";
        Sql ite(data_ / "ITEM_ORD.DAT");
        std::set<std::tuple<std::string, int64_t, int64_t, std::string>> expected;
        for (const auto& r : ite.rows("SELECT recno, ORDER_NUM, PART_NUM, QTY FROM ITEM_ORD WHERE ORDER_NUM>" +
                                      std::to_string(start_.last_order))) {
            const int64_t line = inum(r[0]), order = inum(r[1]);
            const auto key = std::make_tuple(std::string("ORDERS"), order, line, std::string("OUT"));
            const auto it = items.find(r[2]);
            const bool kept = it != items.end() && std::get<1>(it->second) == "YES";
            const auto m = by_source.find(key);
            const size_t n = m == by_source.end() ? 0 : m->second.size();
            if (adjusted[order] && kept) {
                expected.insert(key);
                if (n != 1)
                    findings_.add("line " + r[0] + " of invoice " + r[1] + ": " + std::to_string(n) + " OUT movements");
                else if (m->second[0].first != std::get<0>(it->second) || std::fabs(m->second[0].second + num(r[3])) > 1e-6)
                    findings_.add("line " + r[0] + " of invoice " + r[1] + ": OUT of " + std::to_string(m->second[0].second) +
                                  " on item record " + std::to_string(m->second[0].first) + " for " + r[3] + " of " + r[2]);
            } else if (n != 0) {
                findings_.add("line " + r[0] + " of order " + r[1] + " (not an adjusted invoice or no stock kept): " +
                              std::to_string(n) + " OUT movements");
            }
        }
        // One RECEIVED per line received here.
        Sql itp(data_ / "ITEM_PO.DAT");
        std::map<std::string, double> open_ordered;
        for (const auto& r : itp.rows("SELECT recno, PO_NUM, INV_STATUS, PART_NUM, QTY FROM ITEM_PO")) {
            const int64_t line = inum(r[0]);
            if (r[2] != "T") open_ordered[r[3]] += num(r[4]);
            if (start_.received_lines.count(line)) continue;
            const auto key = std::make_tuple(std::string("ITEM_PO"), inum(r[1]), line, std::string("RECEIVED"));
            const auto it = items.find(r[3]);
            const bool kept = it != items.end() && std::get<1>(it->second) == "YES";
            const auto m = by_source.find(key);
            const size_t n = m == by_source.end() ? 0 : m->second.size();
            const size_t want = r[2] == "T" && kept ? 1 : 0;
            if (n != want)
                findings_.add("purchase-order line " + r[0] + " of order " + r[1] + " status '" + r[2] + "': " +
                              std::to_string(n) + " RECEIVED movements");
            else if (n == 1 && std::fabs(m->second[0].second - num(r[4])) > 1e-6)
                findings_.add("purchase-order line " + r[0] + ": RECEIVED " + std::to_string(m->second[0].second) +
                              " for " + r[4]);
            if (n) expected.insert(key);
        }
        for (const auto& [key, rows] : by_source) {
            const auto& [file, record, line, way] = key;
            if ((way == "OUT" && record > start_.last_order) || way == "RECEIVED")
                if (!expected.count(key))
                    findings_.add("a " + way + " movement of " + file + " " + std::to_string(record) + " line " +
                                  std::to_string(line) + " that no line accounts for");
        }
        // On order of an item that keeps stock: what it was besides the open
        // lines, and what they order now (an item that keeps none orders
        // nothing).
        for (const auto& [part, it] : items) {
            if (std::get<1>(it) != "YES") continue;
            const auto s = start_.stock.find(std::get<0>(it));
            if (s == start_.stock.end()) continue;
            const double base = s->second.second - start_.open_ordered[part];
            const double want = std::max(0.0, base + open_ordered[part]);
            if (std::fabs(std::get<3>(it) - want) > 1e-6)
                findings_.add("item " + part + " on order " + std::to_string(std::get<3>(it)) + ", its open lines say " +
                              std::to_string(want));
        }
    }

    // Each invoice says what its payment records add up to. A station
    // killed between writing a payment (or removing one) and restating its
    // invoice leaves the invoice behind until its payments are next written
    // or its payment screen opened; with --tolerate-unrestated an invoice
    // whose stored figure is its records' sum less exactly some of those
    // unfinished postings (and plus some unfinished removals) is counted
    // apart, not as a violation.
    void check_payments() {
        Sql pmt(data_ / "PAYMENTS.DAT");
        std::map<int64_t, int64_t> paid;
        std::map<int64_t, std::vector<int64_t>> pending;   // by order: cents an unfinished operation may have moved
        std::set<int64_t> logged_pay, logged_unpay;
        std::map<int64_t, std::pair<int64_t, int64_t>> posted;   // payment recno: order, cents
        std::set<int64_t> unpaying;
        each_logged([&](const std::vector<std::string>& w) {
            if (w[0] == "PAY" && w.size() >= 4) {
                logged_pay.insert(inum(w[2]));
                posted[inum(w[2])] = {inum(w[1]), inum(w[3])};
            }
            if (w[0] == "UNPAY" && w.size() >= 3) logged_unpay.insert(inum(w[2]));
            if (w[0] == "UNPAYING" && w.size() >= 3) unpaying.insert(inum(w[2]));
        });
        for (const auto& r : pmt.rows("SELECT recno, ORDER_NUM, PAYMENT, REFERENCE FROM PAYMENTS")) {
            const int64_t order = inum(r[1]), c = cents(num(r[2]));
            paid[order] += c;
            if (!logged_pay.count(inum(r[0])) && r[3].rfind("S", 0) == 0 && r[3].find('-') != std::string::npos)
                pending[order].push_back(c);   // posted by a station killed before it said so
        }
        for (const int64_t recno : unpaying)
            if (!logged_unpay.count(recno) && posted.count(recno))
                pending[posted[recno].first].push_back(-posted[recno].second);   // removed, maybe
        Sql ord(data_ / "ORDERS.DAT");
        std::set<int64_t> invoices;
        for (const auto& r : ord.rows("SELECT ORDER_NUM, TOTAL, PAYMENTS, BALANCE FROM ORDERS WHERE TYPE='INVOICE'")) {
            const int64_t order = inum(r[0]);
            invoices.insert(order);
            const int64_t total = cents(num(r[1])), payments = cents(num(r[2])), balance = cents(num(r[3]));
            if (payments != paid[order]) {
                const std::string what = "invoice " + r[0] + " says paid " + typed_money(payments) +
                                         ", its payments add up to " + typed_money(paid[order]);
                if (o_.tolerate_unrestated && unfinished_explains(pending[order], paid[order] - payments)) {
                    std::printf("unrestated: %s (an unfinished payment)\n", what.c_str());
                    ++unrestated_;
                } else {
                    findings_.add(what);
                }
            }
            if (balance != total - payments)
                findings_.add("invoice " + r[0] + " balance " + typed_money(balance) + " of total " + typed_money(total) +
                              " paid " + typed_money(payments));
        }
        std::set<int64_t> on_file;
        for (const auto& r : ord.rows("SELECT ORDER_NUM FROM ORDERS")) on_file.insert(inum(r[0]));
        for (const auto& [order, sum] : paid)
            if (order > start_.last_order && sum != 0 && !invoices.count(order) &&
                !(said_.deleted_maybe.count(order) && !on_file.count(order)))   // a deleted invoice's payments stay
                findings_.add("payments of " + typed_money(sum) + " to order " + std::to_string(order) + ", not an invoice");
    }
    // Whether some of the amounts AMOUNTS add up to exactly DIFF.
    static bool unfinished_explains(const std::vector<int64_t>& amounts, int64_t diff) {
        if (amounts.empty() || amounts.size() > 16) return false;
        for (uint32_t pick = 1; pick < (1u << amounts.size()); ++pick) {
            int64_t sum = 0;
            for (size_t i = 0; i < amounts.size(); ++i)
                if (pick & (1u << i)) sum += amounts[i];
            if (sum == diff) return true;
        }
        return false;
    }

    void check_logged() {
        Sql ord(data_ / "ORDERS.DAT"), ite(data_ / "ITEM_ORD.DAT"), pmt(data_ / "PAYMENTS.DAT"),
            pur(data_ / "PURC_ORD.DAT"), itp(data_ / "ITEM_PO.DAT");
        std::set<int64_t> removed;
        each_logged([&](const std::vector<std::string>& w) {
            if ((w[0] == "UNPAY" || w[0] == "UNPAYING") && w.size() >= 3) removed.insert(inum(w[2]));
        });
        each_logged([&](const std::vector<std::string>& w) {
            const std::string& op = w[0];
            ++ops_[op];
            auto one = [&](const Sql& db, const std::string& q) { return db.rows(q); };
            const int64_t order = w.size() >= 2 ? inum(w[1]) : 0;
            const bool order_op = op == "QUOTE" || op == "QLINE" || op == "INVOICE" || op == "PAY";
            // An order deleted, or turned back (its payments gone with it),
            // is checked by check_turned_back.
            if (order_op && (said_.deleted_maybe.count(order) || said_.back_maybe.count(order))) {
                const auto r = one(ord, "SELECT TYPE FROM ORDERS WHERE ORDER_NUM=" + w[1]);
                if (r.empty() && said_.deleted_maybe.count(order)) return;
                if (!r.empty() && r[0][0] != "INVOICE" && said_.back_maybe.count(order) && op != "QUOTE" && op != "QLINE")
                    return;
            }
            if (op == "QUOTE" && w.size() >= 2) {
                if (one(ord, "SELECT 1 FROM ORDERS WHERE ORDER_NUM=" + w[1]).empty())
                    findings_.add("logged order " + w[1] + " is not on file");
            } else if (op == "QLINE" && w.size() >= 3) {
                if (one(ite, "SELECT 1 FROM ITEM_ORD WHERE recno=" + w[2] + " AND ORDER_NUM=" + w[1]).empty())
                    findings_.add("logged line " + w[2] + " of order " + w[1] + " is not on file");
            } else if (op == "INVOICE" && w.size() >= 3) {
                const auto r = one(ord, "SELECT INVOICE_NUM, INV_ADJUSTED, TYPE FROM ORDERS WHERE ORDER_NUM=" + w[1]);
                if (r.empty() || r[0][0] != w[2] || r[0][1] != "Y" || r[0][2] != "INVOICE")
                    findings_.add("logged invoice " + w[2] + " (order " + w[1] + ") is " +
                                  (r.empty() ? "gone" : r[0][2] + " " + r[0][0] + " adjusted '" + r[0][1] + "'"));
            } else if (op == "PAY" && w.size() >= 4) {
                if (removed.count(inum(w[2]))) return;
                const auto r = one(pmt, "SELECT ORDER_NUM, PAYMENT FROM PAYMENTS WHERE recno=" + w[2]);
                if (r.empty() || r[0][0] != w[1] || cents(num(r[0][1])) != inum(w[3]))
                    findings_.add("logged payment " + w[2] + " of " + typed_money(inum(w[3])) + " to order " + w[1] +
                                  " is " + (r.empty() ? "gone" : "to " + r[0][0] + " of " + r[0][1]));
            } else if (op == "UNPAY" && w.size() >= 3) {
                if (!one(pmt, "SELECT 1 FROM PAYMENTS WHERE recno=" + w[2]).empty())
                    findings_.add("removed payment " + w[2] + " is still on file");
            } else if (op == "PO" && w.size() >= 2) {
                if (one(pur, "SELECT 1 FROM PURC_ORD WHERE PO_NUM=" + w[1]).empty())
                    findings_.add("logged purchase order " + w[1] + " is not on file");
            } else if (op == "POLINE" && w.size() >= 3) {
                if (one(itp, "SELECT 1 FROM ITEM_PO WHERE recno=" + w[2] + " AND PO_NUM=" + w[1]).empty())
                    findings_.add("logged line " + w[2] + " of purchase order " + w[1] + " is not on file");
            } else if (op == "RECV" && w.size() >= 2) {
                const auto r = one(pur, "SELECT OPEN FROM PURC_ORD WHERE PO_NUM=" + w[1]);
                if (r.empty() || r[0][0] != "TRAN") findings_.add("received purchase order " + w[1] + " is not closed");
                for (const auto& l : one(itp, "SELECT recno, INV_STATUS FROM ITEM_PO WHERE PO_NUM=" + w[1]))
                    if (l[1] != "T") findings_.add("line " + l[0] + " of received purchase order " + w[1] + " is '" + l[1] + "'");
            }
        });
    }

    // Invoices turned back are quotations with nothing paid, owed or taken
    // from stock (the stock is checked with the rest); deleted ones are gone
    // with all their lines, or there whole when the deletion never began.
    void check_turned_back() {
        Sql ord(data_ / "ORDERS.DAT"), ite(data_ / "ITEM_ORD.DAT"), pmt(data_ / "PAYMENTS.DAT");
        for (const int64_t order : said_.back_maybe) {
            const std::string o = std::to_string(order);
            const auto r = ord.rows("SELECT TYPE, INVOICE_NUM, INV_ADJUSTED, PAYMENTS, BALANCE FROM ORDERS WHERE ORDER_NUM=" + o);
            if (r.empty()) {
                if (!said_.deleted_maybe.count(order)) findings_.add("order " + o + " turned back is gone");
                continue;
            }
            if (r[0][0] == "INVOICE") {
                if (said_.back_done.count(order)) findings_.add("order " + o + " turned back is still an invoice");
                continue;
            }
            if (r[0][1] != "0" || !r[0][2].empty() || cents(num(r[0][3])) != 0 || cents(num(r[0][4])) != 0)
                findings_.add("quotation " + o + " turned back has number " + r[0][1] + " adjusted '" + r[0][2] +
                              "' paid " + r[0][3] + " owing " + r[0][4]);
            if (!pmt.rows("SELECT 1 FROM PAYMENTS WHERE ORDER_NUM=" + o).empty())
                findings_.add("quotation " + o + " turned back still has payments");
        }
        std::map<int64_t, long> logged_lines;
        each_logged([&](const std::vector<std::string>& w) {
            if (w[0] == "QLINE" && w.size() >= 3) ++logged_lines[inum(w[1])];
        });
        for (const int64_t order : said_.deleted_maybe) {
            const std::string o = std::to_string(order);
            const bool there = !ord.rows("SELECT 1 FROM ORDERS WHERE ORDER_NUM=" + o).empty();
            const auto lines = ite.rows("SELECT COUNT(*) FROM ITEM_ORD WHERE ORDER_NUM=" + o);
            const long n = lines.empty() ? 0 : static_cast<long>(inum(lines[0][0]));
            if (there && said_.deleted_done.count(order)) findings_.add("deleted invoice " + o + " is still on file");
            if (!there && n != 0) findings_.add("deleted invoice " + o + " left " + std::to_string(n) + " lines");
            if (there && n != logged_lines[order])
                findings_.add("invoice " + o + " whose deletion never began has " + std::to_string(n) + " of its " +
                              std::to_string(logged_lines[order]) + " lines");
        }
    }

    // Clients and items the stations added are there as last named, those
    // deleted gone; numbers and part numbers never repeat.
    void check_parties_and_items() {
        Sql cli(data_ / "CLIENTS.DAT"), inv(data_ / "INVNTORY.DAT");
        for (const auto& r : cli.rows("SELECT CLIENT_NO, COUNT(*) FROM CLIENTS GROUP BY 1 HAVING COUNT(*)>1"))
            findings_.add("client number " + r[0] + " on " + r[1] + " clients");
        const std::string parts_twice =
            g_server.empty() ? "SELECT PARTNUM, COUNT(*) FROM INVNTORY GROUP BY 1 COLLATE NOCASE HAVING COUNT(*)>1"
                             : "SELECT min(PARTNUM), COUNT(*) FROM INVNTORY GROUP BY lower(PARTNUM) HAVING COUNT(*)>1";
        for (const auto& r : inv.rows(parts_twice))
            findings_.add("part number " + r[0] + " on " + r[1] + " items");
        for (const auto& [recno, name] : said_.client_name) {
            const std::string rn = std::to_string(recno);
            const auto r = cli.rows("SELECT CLIENT FROM CLIENTS WHERE recno=" + rn);
            if (said_.client_gone.count(recno)) {
                if (!r.empty()) findings_.add("deleted client " + rn + " (" + r[0][0] + ") is still on file");
            } else if (r.empty()) {
                if (!said_.client_gone_maybe.count(recno)) findings_.add("client " + rn + " " + name + " is gone");
            } else if (r[0][0] != name && !said_.client_name_maybe[recno].count(r[0][0])) {
                findings_.add("client " + rn + " is named " + r[0][0] + ", last written as " + name);
            }
        }
        for (const auto& [recno, part] : said_.item_part) {
            const std::string rn = std::to_string(recno);
            const auto r = inv.rows("SELECT PARTNUM FROM INVNTORY WHERE recno=" + rn);
            if (said_.item_gone.count(recno)) {
                if (!r.empty()) findings_.add("deleted item " + rn + " (" + r[0][0] + ") is still on file");
            } else if (r.empty()) {
                if (!said_.item_gone_maybe.count(recno)) findings_.add("item " + rn + " " + part + " is gone");
            } else if (r[0][0] != part) {
                findings_.add("item " + rn + " has part number " + r[0][0] + ", written as " + part);
            }
        }
    }

    // Once a price update has run to its end, every item the round began
    // with is priced from its cost and the margins: no station changes
    // either, and a later update, even one cut short, writes the same.
    void check_prices() {
        if (!said_.repriced) return;
        Sql com(data_ / "COMPANY.DAT"), inv(data_ / "INVNTORY.DAT");
        const auto m = com.rows("SELECT C1MARGIN, C2MARGIN, C3MARGIN FROM COMPANY WHERE recno=1");
        if (m.empty()) return findings_.add("COMPANY.DAT: no company record");
        const double m1 = num(m[0][0]), m2 = num(m[0][1]), m3 = num(m[0][2]);
        for (const auto& r : inv.rows("SELECT recno, PARTNUM, COST, CLASS1, CLASS2, CLASS3 FROM INVNTORY")) {
            if (!start_.stock.count(inum(r[0]))) continue;
            const double cost = num(r[2]);
            const double want[3] = {cost * (1 + m1 / 100), cost * (1 + m2 / 100), cost * (1 + m3 / 100)};
            for (int c = 0; c < 3; ++c)
                if (std::fabs(num(r[static_cast<size_t>(3 + c)]) - want[c]) > 0.006) {
                    findings_.add("item " + r[1] + " class " + std::to_string(c + 1) + " price " + r[static_cast<size_t>(3 + c)] +
                                  " after the price update; its cost and margin make " + std::to_string(want[c]));
                    break;
                }
        }
    }

    void check_leftovers() {
        if (!g_server.empty()) {
            // The side tables of every file are shared on a server.
            Sql db(data_ / "ORBHOLDS.DB");
            for (const auto& r : db.server_rows("SELECT file, recno, slot FROM orb.orb_reserved"))
                findings_.add(r[0] + ": reservation of record " + r[1] + " by station slot " + r[2] + " left");
            for (const auto& r : db.server_rows("SELECT source, record, line, way FROM orb.orb_moves WHERE file='COMPANY'"))
                findings_.add("COMPANY: note " + r[3] + " of " + r[0] + " " + r[1] + " line " + r[2] + " left");
            // Who has the slot's lock, if anybody: a hold whose slot nobody
            // has is swept by the next start.
            for (const auto& r : db.server_rows(
                     "SELECT h.file, h.recno, h.pid, h.slot, h.session, coalesce(("
                     "SELECT string_agg(format('session %s (%s, %s, waiting on %s: %s)', a.pid, a.application_name,"
                     " a.state, coalesce(a.wait_event, '-'), left(a.query, 80)), '; ')"
                     " FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid"
                     " WHERE l.locktype='advisory' AND l.granted AND l.classid=" + std::to_string(pg_detail::kLockStation) +
                     "::oid AND l.objid=h.slot::oid AND l.objsubid=2), 'nobody'),"
                     " EXISTS(SELECT 1 FROM orb.orb_stations s WHERE s.slot=h.slot AND s.session=h.session)"
                     " FROM orb.orb_holds h"))
                findings_.add("hold of " + r[0] + " record " + r[1] + " by process " + r[2] + " left (slot " + r[3] +
                              ", session " + r[4] + (r[6] == "t" ? ", registered" : ", not registered") +
                              "; the slot's lock had by " + r[5] + ")");
        }
        for (const auto& e : fs::directory_iterator(data_)) {
            const std::string file = e.path().filename().string();
            if (file.rfind("RP3", 0) == 0 && e.path().extension() == ".TMP")
                findings_.add("report file " + file + " left");
            if (e.path().extension() != ".DAT") continue;
            Sql db(e.path());
            const std::string name = e.path().filename().string();
            if (db.has_table("orb_reserved"))
                for (const auto& r : db.rows("SELECT recno, slot, session FROM orb_reserved"))
                    findings_.add(name + ": reservation of record " + r[0] + " by station slot " + r[1] + " left");
            if (name == "COMPANY.DAT" && db.has_table("orb_moves"))
                for (const auto& r : db.rows("SELECT source, record, line, way FROM orb_moves"))
                    findings_.add("COMPANY.DAT: note " + r[3] + " of " + r[0] + " " + r[1] + " line " + r[2] + " left");
        }
        Sql holds(data_ / "ORBHOLDS.DB");
        if (holds.has_table("holds"))
            for (const auto& r : holds.rows("SELECT file, recno, pid FROM holds"))
                findings_.add("hold of " + r[0] + " record " + r[1] + " by process " + r[2] + " left");
    }

    void summary() {
        long ops = 0;
        for (const auto& [op, n] : ops_)
            if (!said_before(op)) ops += n;
        std::printf("soak: %d stations, %d s; %d station processes started, %ld operations logged", o_.stations,
                    o_.seconds, started_, ops);
        for (const auto& [op, n] : ops_) std::printf(" %s=%ld", op.c_str(), n);
        std::printf("\nsoak: killed %d (SIGKILL %d, SIGTERM %d, SIGHUP %d), stopped cleanly %d; %zu violations, %d invoices unrestated\n",
                    kills_[SIGKILL] + kills_[SIGTERM] + kills_[SIGHUP], kills_[SIGKILL], kills_[SIGTERM], kills_[SIGHUP],
                    stopped_, findings_.all.size(), unrestated_);
        if (!g_server.empty())
            std::printf("soak: on the server: %d connection cuts (%ld sessions ended), %ld operations cut short, %d stations"
                        " cut while they started, %d indexes checked\n",
                        cuts_, static_cast<long>(backends_cut_), ops_.count("CUT") ? ops_.at("CUT") : 0L, cut_at_start_,
                        indexes_checked_);
        std::fflush(stdout);
    }

    Options o_;
    std::mt19937_64 rng_;
    fs::path data_, logs_;
    Start start_;
    std::set<pid_t> live_;
    int started_ = 0, stopped_ = 0, ended_ = 0, unrestated_ = 0;
    std::map<int, int> kills_;
    std::map<std::string, long> ops_;
    Said said_;
    Findings findings_;
    std::string name_;   // the round's database on the server
    bool made_ = false;
    pg::Conn cutter_;
    int cuts_ = 0, indexes_checked_ = 0, cut_at_start_ = 0;
    int64_t backends_cut_ = 0;
};

int usage() {
    std::fprintf(stderr,
                 "usage: orb_soak [--stations N] [--seconds S] [--kills K] [--ops M] [--seed X] [--tolerate-unrestated]\n"
                 "                [--server CONNINFO [--cuts C] [--keep-database]] DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--stations" && (v = value())) o.stations = std::atoi(v);
        else if (a == "--seconds" && (v = value())) o.seconds = std::atoi(v);
        else if (a == "--kills" && (v = value())) o.kills = std::atoi(v);
        else if (a == "--ops" && (v = value())) o.ops = std::atol(v);
        else if (a == "--seed" && (v = value())) o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--tolerate-unrestated") o.tolerate_unrestated = true;
        else if (a == "--server" && (v = value())) o.server = v;
        else if (a == "--cuts" && (v = value())) o.cuts = std::atoi(v);
        else if (a == "--keep-database") o.keep_database = true;
        else if (!a.empty() && a[0] != '-' && o.dir.empty()) o.dir = a;
        else return usage();
    }
    if (o.dir.empty() || o.stations < 1 || o.seconds < 1 || o.kills < 0) return usage();
    if (o.server.empty() && (o.cuts >= 0 || o.keep_database)) return usage();
    std::error_code ec;
    if (fs::exists(o.dir) && !fs::is_empty(o.dir, ec)) {
        std::fprintf(stderr, "orb_soak: %s is not empty\n", o.dir.c_str());
        return 2;
    }
    // The stations' handlers, which a station has from its fork on: a word
    // from the driver that comes before the station has set them up is not
    // the end of it.
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_stop;
    sigaction(SIGUSR1, &sa, nullptr);
    sa.sa_handler = on_cut;
    sigaction(SIGUSR2, &sa, nullptr);
    std::printf("soak: seed %llu, in %s\n", static_cast<unsigned long long>(o.seed), o.dir.c_str());
    std::fflush(stdout);
    try {
        return Driver(o).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orb_soak: %s\n", e.what());
        return 1;
    }
}
