// An invoice of 50 lines on a large company: its save, beside the same
// writes done by plain SQL statements, and its printing to a disk file.
//
//   BM_SaveInvoice            save_order on a quotation of 50 stock-kept
//                             lines that the detail form has made an invoice
//                             with a deposit: the number taken, the stock of
//                             every line taken out, the deposit recorded, the
//                             order written and marked.
//   BM_SaveInvoice_DirectSql  the same changes through the sqlite3 C API on
//                             the same files, in the transactions the save
//                             makes them in: the order's lines read, the
//                             counter moved on, the 50 ON_HAND updates in
//                             one, the payment inserted, the order updated. The
//                             floor under BM_SaveInvoice (it keeps no record
//                             of what was done, takes no holds and reads no
//                             record back).
//   BM_PrintInvoice_ToDisk    PRINT_ORDER of such an invoice as the detail
//                             form leaves it: the report built, the routing
//                             window, "Disk", the file name, the copy, and
//                             Esc, which empties the report file.
//   BM_PrintInvoice_ToPdf     the same invoice printed on a PDF port
//                             (ORB_LPT1=pdf:DIR): the report built, the
//                             routing window, "Printer", one copy, LPT1, the
//                             readiness check, the pages drawn and the PDF
//                             file written and named.
//
// Every iteration works on a new quotation, made (with its 50 lines) while
// the timing is paused. The data directory is the large company of
// bench/demo_dirs.hpp (1,000,000 orders, about 5,000,000 lines, 100,000
// items; ORB_BENCH_ORDERS for a smaller one); the quotations, invoices and
// payments the runs make stay in it, numbered after the highest order there.
#include <benchmark/benchmark.h>

#include "direct_db.hpp"
#include "report_bench.hpp"
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/station/station.hpp"
#include "demo_dirs.hpp"
#include "orders/invoicing.hpp"
#include "orders/order_details.hpp"
#include "orders/order_documents.hpp"
#include "orders/order_type.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "shell/engines/open_files.hpp"

namespace {

constexpr int kLines = 50;
constexpr double kDeposit = 100.00;

std::filesystem::path bench_dir() { return orb::bench::large_company(); }

using Db = orb::bench::DirectDb;

struct Item {
    std::string part, desc;
    double price = 0, cost = 0;
};

// A station on the large company, the first 50 items that keep stock and
// its first client; it makes the quotations.
class Company {
public:
    Company() : Company(std::make_unique<orb::HeadlessTerminal>()) {}
    explicit Company(std::unique_ptr<orb::HeadlessTerminal> term)
        : term_(term.get()), st(bench_dir(), std::move(term), orb::system_clock()) {
        orb::G_OPENFILES(st);
        st.GLO.REPORTFILE = "RP39997.TMP";
        st.INVNTORY.set(orb::INVNTORY_KEYS::BY_PARTNUM);
        while (items_.size() < kLines && st.INVNTORY.next())
            if (st.INV.STOCK_ADJUST.view() == "YES")
                items_.push_back({st.INV.PARTNUM.str(), st.INV.PRODDESC.str(), st.INV.CLASS1, st.INV.COST});
        if (items_.size() < kLines) throw std::runtime_error("fewer than 50 items keep stock");
        st.CLIENTS.set(orb::CLIENTS_KEYS::CLIENT_KEY);
        if (!st.CLIENTS.next()) throw std::runtime_error("no client");
        client_ = st.CLI.CLIENT.str();
        client_no_ = st.CLI.CLIENT_NO;
        // New orders follow the highest number on file.
        Db orders(st.dir / "ORDERS.DAT");
        next_order_ = static_cast<int32_t>(orders.run(orders.prepare("SELECT max(ORDER_NUM) FROM ORDERS"))) + 1;
    }

    orb::HeadlessTerminal& term() { return *term_; }

    // A new quotation of 50 lines, its header in the ORDERS buffer and its
    // record number returned; then made an invoice with a deposit in the
    // buffer alone, as the detail form leaves it.
    int64_t new_invoice_in_buffer() {
        const int32_t order = next_order_++;
        double subtotal = 0;
        for (int i = 0; i < kLines; ++i) {
            const Item& it = items_[static_cast<size_t>(i)];
            st.ITEM_ORD.clear();
            st.ITE.ORDER_NUM = order;
            st.ITE.PART_NUM = it.part.c_str();
            st.ITE.PRODDESC = it.desc.c_str();
            st.ITE.QTY = 1 + i % 3;
            st.ITE.ORDERPRICE = it.price;
            st.ITE.UNITCOST = it.cost;
            if (!st.ITEM_ORD.add()) throw std::runtime_error(st.error());
            subtotal += st.ITE.QTY * it.price;
        }
        st.ORDERS.clear();
        st.ORD.ORDER_NUM = order;
        st.ORD.TYPE = orb::kQuotation;
        st.ORD.CLIENT = client_.c_str();
        st.ORD.CLIENT_NO = client_no_;
        st.ORD.DATE = st.clock->today();
        st.ORD.PRICECLASS = 1;
        st.ORD.ORDERREF = "FIFTY LINES";
        st.ORD.SUBTOTAL = std::round(subtotal * 100) / 100;
        st.ORD.TAXPCT = 0;
        st.ORD.TOTAL = st.ORD.SUBTOTAL;
        if (!st.ORDERS.add()) throw std::runtime_error(st.error());
        const int64_t recno = st.ORDERS.recno();
        // The detail form: INVOICE chosen (a provisional number), the deposit.
        st.ORD.TYPE = orb::kInvoice;
        st.ORD.INVOICE_NUM = st.COM.INVOICE_NUM + 1;
        st.GLO.DEPOSIT = kDeposit;
        orb::order_total(st);
        orb::order_balance(st);
        return recno;
    }

private:
    orb::HeadlessTerminal* term_;

public:
    orb::Station st;

private:
    std::vector<Item> items_;
    std::string client_;
    int32_t client_no_ = 0;
    int32_t next_order_ = 0;
};

Company& company() {
    static Company c;
    return c;
}

void BM_SaveInvoice(benchmark::State& state) {
    Company& c = company();
    orb::Station& st = c.st;
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t recno = c.new_invoice_in_buffer();
        const orb::OrdersRec edits = st.ORD;
        state.ResumeTiming();
        const bool ok = orb::save_order(st, recno, [&](orb::OrdersRec& o) {
            orb::take_details(edits, o);
            orb::take_invoice_state(edits, o);
        });
        if (!ok || st.ORD.INV_ADJUSTED.view() != "Y") {
            state.SkipWithError(("the invoice was not saved: " + st.error()).c_str());
            break;
        }
        ++saved;
    }
    state.counters["invoices"] = saved;
}
BENCHMARK(BM_SaveInvoice)->Unit(benchmark::kMillisecond);

void BM_SaveInvoice_DirectSql(benchmark::State& state) {
    Company& c = company();
    orb::Station& st = c.st;
    const std::filesystem::path& dir = st.dir;
    Db lines(dir / "ITEM_ORD.DAT"), items(dir / "INVNTORY.DAT"), counter(dir / "COMPANY.DAT"),
        payments(dir / "PAYMENTS.DAT"), orders(dir / "ORDERS.DAT");
    sqlite3_stmt* read_lines =
        lines.prepare("SELECT PART_NUM, QTY FROM ITEM_ORD WHERE ORDER_NUM=?1 ORDER BY ORDER_NUM, rk");
    sqlite3_stmt* take_out =
        items.prepare("UPDATE INVNTORY SET ON_HAND = ON_HAND - ?1 WHERE PARTNUM=?2 AND STOCK_ADJUST='YES'");
    sqlite3_stmt* next_number =
        counter.prepare("UPDATE COMPANY SET INVOICE_NUM = INVOICE_NUM + 1 WHERE recno=1 RETURNING INVOICE_NUM");
    sqlite3_stmt* add_payment = payments.prepare(
        "INSERT INTO PAYMENTS(recno, rk, ORDER_NUM, INVOICE_NUM, CLIENT, CLIENT_NO, DATE, REFERENCE, PAYMENT) "
        "SELECT n, n, ?1, ?2, ?3, ?4, ?5, 'DEPOSIT', ?6 FROM (SELECT coalesce(max(recno), 0) + 1 AS n FROM PAYMENTS)");
    sqlite3_stmt* mark_order = orders.prepare(
        "UPDATE ORDERS SET TYPE=?1, INVOICE_NUM=?2, INV_ADJUSTED='Y', DATE=?3, TOTAL=?4, PAYMENTS=?5, BALANCE=?6, "
        "OPEN=?7 WHERE recno=?8");
    int saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t recno = c.new_invoice_in_buffer();
        const orb::OrdersRec o = st.ORD;
        state.ResumeTiming();

        struct Line {
            std::string part;
            int64_t qty;
        };
        std::vector<Line> order_lines;
        sqlite3_bind_int64(read_lines, 1, o.ORDER_NUM);
        while (sqlite3_step(read_lines) == SQLITE_ROW)
            order_lines.push_back({reinterpret_cast<const char*>(sqlite3_column_text(read_lines, 0)),
                                   sqlite3_column_int64(read_lines, 1)});
        sqlite3_reset(read_lines);

        counter.begin();
        const int64_t number = counter.run(next_number);
        counter.commit();
        items.begin();
        for (const Line& l : order_lines) {
            sqlite3_bind_double(take_out, 1, static_cast<double>(l.qty));
            sqlite3_bind_text(take_out, 2, l.part.c_str(), -1, SQLITE_TRANSIENT);
            items.run(take_out);
        }
        items.commit();
        payments.begin();
        sqlite3_bind_int64(add_payment, 1, o.ORDER_NUM);
        sqlite3_bind_int64(add_payment, 2, number);
        sqlite3_bind_text(add_payment, 3, o.CLIENT.str().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(add_payment, 4, o.CLIENT_NO);
        sqlite3_bind_int64(add_payment, 5, o.DATE);
        sqlite3_bind_double(add_payment, 6, o.PAYMENTS);
        payments.run(add_payment);
        payments.commit();
        orders.begin();
        sqlite3_bind_text(mark_order, 1, o.TYPE.str().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(mark_order, 2, number);
        sqlite3_bind_int64(mark_order, 3, o.DATE);
        sqlite3_bind_double(mark_order, 4, o.TOTAL);
        sqlite3_bind_double(mark_order, 5, o.PAYMENTS);
        sqlite3_bind_double(mark_order, 6, o.BALANCE);
        sqlite3_bind_text(mark_order, 7, o.OPEN.str().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(mark_order, 8, recno);
        orders.run(mark_order);
        orders.commit();
        if (order_lines.size() != kLines) {
            state.SkipWithError("the quotation's lines were not found");
            break;
        }
        ++saved;
    }
    state.counters["invoices"] = saved;
}
BENCHMARK(BM_SaveInvoice_DirectSql)->Unit(benchmark::kMillisecond);

void BM_PrintInvoice_ToDisk(benchmark::State& state) {
    Company& c = company();
    orb::Station& st = c.st;
    orb::HeadlessTerminal& t = c.term();
    const std::filesystem::path out = st.dir / "INVBENCH.TXT";
    std::filesystem::remove(out);
    for (auto _ : state) {
        state.PauseTiming();
        c.new_invoice_in_buffer();
        // The routing's keys. A then() step first: the build's polling of the
        // keyboard must not take them as keys typed while it runs.
        t.then([] {})
            .key('D')   // Disk
            .key(orb::K_ENTER)
            .type("INVBENCH.TXT")
            .key(orb::K_ENTER)
            .key(orb::K_ENTER)   // "Press ENTER to continue"
            .key(orb::K_ESC);    // done: the report file is emptied
        state.ResumeTiming();
        orb::PRINT_ORDER(st);
        if (t.keys_left() != 0 || !std::filesystem::exists(out)) {
            state.SkipWithError("the invoice did not reach the disk file");
            break;
        }
    }
    state.counters["bytes"] = std::filesystem::exists(out) ? static_cast<double>(std::filesystem::file_size(out)) : 0;
    state.counters["pages"] = st.GLO.PAGES;
    std::filesystem::remove(out);
    std::filesystem::remove(st.dir / st.GLO.REPORTFILE.str());
}
BENCHMARK(BM_PrintInvoice_ToDisk)->Unit(benchmark::kMillisecond);

void BM_PrintInvoice_ToPdf(benchmark::State& state) {
    Company& c = company();
    orb::Station& st = c.st;
    orb::bench::print_to_pdf(state, st, c.term(), [&] { c.new_invoice_in_buffer(); }, [&] { orb::PRINT_ORDER(st); });
    std::filesystem::remove(st.dir / st.GLO.REPORTFILE.str());
}
BENCHMARK(BM_PrintInvoice_ToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
