// The receivables reports: the unpaid orders and the billing statements,
// each its bands and its reading loop on ReportBuild, over the open orders
// of ORD:OPEN_KEY.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   AR_RPT_MNU    the receivables reports menu, from REPORT_MENU (here)
//   AR_UNPAID     every open order on one list, with the totals (here)
//   CLIENT_STMNT  the billing statement of one chosen client (here)
//   ALL_STMNT     the billing statements of every client with open orders (here)
//   PICK_CLI_FRM  the form asking a statement's client (parties/clients.cpp)
#include "output/reports/receivables_reports.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "parties/clients.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/palette.hpp"
#include "shell/engines/sub_menu.hpp"

namespace orb {

namespace {

// Money: two decimals, thousands grouped, a minus sign.
Picture money(int width) { return Picture::number(width, 2).with_commas().with_sign(); }

// A sum of cents, WIDTH wide.
BandLine& sum_at(BandLine& l, int col, int width, const int64_t* cents) {
    return l.at(col, width, [width, cents] { return money(width).format_scaled(*cents); });
}

// ---------------------------------------------------------------- reading

// The open orders: ORD:OPEN_KEY from its first "OPEN" record whose client
// is not below CLIENT (blank: from the first), up to the first record whose
// ORD:OPEN is not "OPEN". The key compares exactly, so an order marked
// "open" (typed by hand into the file) stands outside the range.
void from_first_open(Station& st, std::string_view client = {}) {
    st.ORDERS.clear();
    st.ORD.OPEN = "OPEN";
    st.ORD.CLIENT = client;
}
// The key's components that keep the position's values: ORD:OPEN alone, or
// ORD:OPEN and ORD:CLIENT for one client's orders.
constexpr int kOpen = 1, kOpenOfClient = 2;

// What the reports read of an order besides ORD:OPEN and ORD:CLIENT.
const std::vector<int> kUnpaidFields = {ORDERS_FIELDS::DATE, ORDERS_FIELDS::TOTAL, ORDERS_FIELDS::TERMS,
                                        ORDERS_FIELDS::BALANCE};
const std::vector<int> kStatementFields = {ORDERS_FIELDS::DATE,  ORDERS_FIELDS::INVOICE_NUM,
                                           ORDERS_FIELDS::TERMS, ORDERS_FIELDS::TOTAL,
                                           ORDERS_FIELDS::PAYMENTS, ORDERS_FIELDS::BALANCE};

// The CLIENTS record of a statement's client (CLI:CLIENT_KEY) into the
// buffer; without one the buffer is blank: a blank address and a credit
// limit of 0. False when CLIENTS could not be read (the build is over).
bool read_client(Station& st, ReportBuild& rb, std::string_view name) {
    st.CLIENTS.clear();
    st.CLI.CLIENT = name;
    if (st.CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) return true;
    const bool missing = st.CLIENTS.errorcode() == ERR_RECORD_NOT_FOUND;
    st.CLIENTS.clear();
    return missing || rb.read_failed(st.CLIENTS);
}

// The company's own record, as it is now; the buffer as it was when it
// cannot be read.
void read_company(Station& st) {
    const CompanyRec known = st.COM;
    if (!st.COMPANY.get_recno(1)) st.COM = known;
}

// ---------------------------------------------------------------- statement pieces

// The client block of a statement's head: "TO: " and the name at column 28,
// the address lines below it.
void add_client_lines(Band& b, Station& st, Str<32>* name) {
    ClientsRec& c = st.CLI;
    b.lines.push_back(line().at(24, "TO: ").at(28, Picture::text(32), name));
    b.lines.push_back(line().at(28, Picture::text(32), &c.ADD1));
    b.lines.push_back(line().at(28, Picture::text(32), &c.ADD2));
    b.lines.push_back(line().at(28, Picture::text(17), &c.CITY).at(46, Picture::text(3), &c.STATE)
                          .at(50, Picture::text(10), &c.ZIP));
}

// The order's line of a statement.
BandLine statement_line(Station& st) {
    OrdersRec& o = st.ORD;
    return line().at(2, Picture::date(), &o.DATE).at(12, Picture::number(7), &o.INVOICE_NUM)
        .at(22, Picture::text(13), &o.TERMS).at(37, money(12), &o.TOTAL).at(52, money(12), &o.PAYMENTS)
        .at(67, money(12), &o.BALANCE);
}

// The closing block of a statement: the total balance between rows of
// asterisks, then where to pay, the company's lines from column COL after
// labels as wide as COL - 1.
Band closing_block(Station& st, const int64_t* balance, int col) {
    CompanyRec& co = st.COM;
    const std::string pad(static_cast<size_t>(col - 31), ' ');
    BandLine total = line().at(44, "TOTAL BALANCE DUE :");
    sum_at(total, 66, 13, balance);
    return band({
        blank(),
        line().at(44, rule('*', 35)),
        total,
        line().at(44, rule('*', 35)),
        blank(),
        blank(),
        line().at(2, rule('-', 61)),
        line().at(1, " PLEASE REMIT PAYMENT TO    " + pad + ": ").at(col, Picture::text(32), &co.COMPANY),
        line().at(col, Picture::text(32), &co.ADD1),
        line().at(col, Picture::text(32), &co.ADD2),
        line().at(col, Picture::text(17), &co.CITY).at(col + 18, Picture::text(3), &co.STATE)
            .at(col + 22, Picture::text(10), &co.ZIP),
        blank(),
        line().at(1, " IF YOU HAVE QUESTIONS CALL " + pad + ": ").at(col, Picture::text(14), &co.PHONE),
        line().at(2, rule('-', 61)),
    });
}

BandLine credit_limit_line(Station& st, int page_width) {
    return line().at(1, " CREDIT LIMIT : ").at(17, money(12), &st.CLI.CREDITLIMIT)
        .at(69, "PAGE : ").page(76, page_width);
}

}  // namespace

// ---------------------------------------------------------------- the reports

void AR_UNPAID(Station& st) {
    OrdersRec& o = st.ORD;
    const Band header = band({
        blank(),
        line().at(35, "UNPAID ORDERS"),
        line().at(70, "PAGE : ").page(77, 3),
        blank(),
        line().at(1, "DATE     CLIENT NAME                      ORDER TOTAL TERMS        BALANCE DUE"),
        line().at(1, rule('-', 79)),
    });
    const Band footer = band({blank()}, kFormFeed);
    const Band order = band({
        line().at(1, Picture::date(), &o.DATE).at(10, Picture::text(32), &o.CLIENT).at(42, money(12), &o.TOTAL)
            .at(55, Picture::text(13), &o.TERMS).at(68, money(12), &o.BALANCE),
    });
    int64_t total = 0, balance = 0;   // cents
    BandLine sums = line().at(26, "REPORT TOTALS :");
    sum_at(sums, 41, 13, &total);
    sum_at(sums, 67, 13, &balance);
    const Band totals = band({blank(), line().at(41, rule('-', 13)).at(68, rule('-', 12)), sums, blank()});

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &footer, .body = 52})) return;
    from_first_open(st);
    const bool done = rb.each_from(st.ORDERS, ORDERS_KEYS::OPEN_KEY, kOpen, [&] {
        if (!rb.print(order)) return false;
        total += cents(o.TOTAL);
        balance += cents(o.BALANCE);
        return true;
    }, &kUnpaidFields);
    if (done && rb.print(totals)) rb.finish();
}

void CLIENT_STMNT(Station& st) {
    // The client: whatever the form returns, the name it leaves.
    PICK_CLI_FRM(st);
    Str<32> client = st.GLO.CLIENT_NAME;

    // The page header: the chosen client on every page.
    Band header = band({
        blank(),
        line().at(2, rule('=', 77)),
        line().at(24, "B I L L I N G      S T A T E M E N T"),
        blank(),
    });
    add_client_lines(header, st, &client);
    for (BandLine l : {line().at(2, rule('=', 77)), blank(), blank(), credit_limit_line(st, 3), blank(), blank(),
                       line().at(1, " | DATE  | INVOICE | PAYMENT TERMS |  INV. TOTAL | TOT PAYMENTS |  BALANCE DUE"),
                       line().at(2, rule('-', 77))})
        header.lines.push_back(l);
    const Band footer = band({blank(), blank()}, kFormFeed);
    const Band order = band({statement_line(st), blank()});
    int64_t balance = 0;   // cents
    const Band closing = closing_block(st, &balance, 31);

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &footer, .body = 41})) return;
    read_company(st);
    if (!read_client(st, rb, client.view())) return;
    // No client chosen: no orders. The client's open orders stand together
    // in the key, so the reading starts at them and ends after them.
    if (!client.blank()) {
        from_first_open(st, client.view());
        const bool done = rb.each_from(st.ORDERS, ORDERS_KEYS::OPEN_KEY, kOpenOfClient, [&] {
            if (!rb.print(order)) return false;
            balance += cents(st.ORD.BALANCE);
            return true;
        }, &kStatementFields);
        if (!done) return;
    }
    if (rb.print(closing)) rb.finish();
}

void ALL_STMNT(Station& st) {
    // The page bands are a carriage return each: the statements follow one
    // another without form feeds.
    const Band page_band = band({}, kCarriageReturn);
    Str<32> client;        // the client of the statement being printed
    int64_t balance = 0;   // its total balance, in cents
    Band head = band({
        line().at(2, rule('=', 78)),
        line().at(24, "B I L L I N G     S T A T E M E N T"),
        blank(),
    });
    add_client_lines(head, st, &client);
    for (BandLine l : {line().at(2, rule('=', 78)), blank(), credit_limit_line(st, 0), blank(),
                       line().at(1, " | DATE   |   INV# | TERMS        |    INV TOTAL |     PAYMENTS |  BALANCE DUE"),
                       line().at(2, rule('-', 77))})
        head.lines.push_back(l);
    const Band order = band({statement_line(st)});
    Band closing = closing_block(st, &balance, 33);
    closing.lines.push_back(blank());

    ReportBuild rb(st);
    if (!rb.start({.header = &page_band, .footer = &page_band, .body = 60})) return;
    read_company(st);
    // A statement ends with its closing block; its lines no longer count
    // towards the page, and the next statement starts on a page of its own.
    auto end_statement = [&](bool more) {
        if (!rb.print(closing)) return false;
        rb.report().restart_lines();
        return !more || rb.break_page();
    };
    bool any = false;
    from_first_open(st);
    const bool done = rb.each_from(
        st.ORDERS, ORDERS_KEYS::OPEN_KEY, kOpen,
        [&] {
            if (!any || !(st.ORD.CLIENT == client)) {
                if (any && !end_statement(true)) return false;
                any = true;
                client = st.ORD.CLIENT;
                balance = 0;
                if (!read_client(st, rb, client.view()) || !rb.print(head)) return false;
            }
            if (!rb.print(order)) return false;
            balance += cents(st.ORD.BALANCE);
            return true;
        },
        &kStatementFields, {&st.CLIENTS});
    if (!done || (any && !end_statement(false))) return;
    rb.finish();
}

// ---------------------------------------------------------------- the menu

void AR_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 7, .col = 19, .rows = 11, .cols = 44, .frame = Frame::Double,
                   .title = " RECEIVABLES REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "ARRPTHLP",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: print   Esc: back   F1: help",
        .items = {
            {"List All Unpaid Orders", "AR_UNPAID", AR_UNPAID},
            {"Monthly Statements - Select Client", "CLIENT_STMNT", CLIENT_STMNT},
            {"Monthly Statements - ALL Clients", "ALL_STMNT", ALL_STMNT},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
