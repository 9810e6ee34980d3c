// The sales reports: the selection windows, the one reading loop over the
// ORDERS headers that all six reports share, and each report's bands.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   SLS_RPT_MNU   the sales reports menu, from REPORT_MENU (here)
//   INV_ALL       the invoices of a date range, every salesperson (here)
//   INV_BY_SALES  the invoices of a date range of one salesperson (here)
//   INV_BY_CUST   the invoices of a date range of one client (here)
//   QUOTE_ALL     the quotations of a date range, every salesperson (here)
//   QUOTE_BY_SLS  the quotations of a date range of one salesperson (here)
//   TAX_RPT       the taxable, non-taxable and tax of the invoices of a date range (here)
//   SUM_I_ALL, SUM_I_SALES, SUM_I_CUST, SUM_Q_ALL, SUM_Q_SALES
//                 the selection windows (here)
//   VIEW_SALESP   the salesperson list a salesperson is chosen from (settings/salespeople.cpp)
//   PICK_CLIENT   the client list a client is chosen from (parties/clients.cpp)
#include "output/reports/sales_reports.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "parties/clients.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/base/money.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "settings/salespeople.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/sub_menu.hpp"

namespace orb {

namespace {

// ---------------------------------------------------------------- the selection

constexpr const char* kInvoices = "INVOICE  ";
constexpr const char* kQuotations = "QUOTATION";
constexpr const char* kBegin = "[ENTER] to Begin Printing";
constexpr const char* kSelectionHelp = "SALESSEL";

// What a selection window asks besides the date range.
enum class Choice { DatesOnly, Salesperson, Client };

struct SelectionWindow {
    const char* type;      // into ORD:TYPE
    Choice choice;
    int rows, cols;
    const char* title;     // on row 2
    int name_row;          // Salesperson / Client: the label and its entry
    int name_label_col, name_col;
    int date_row;
    int from_label_col, from_col;   // "From :" / "From Date   :" and its entry
    int to_label_col, to_col;
    int pause_row;
};

constexpr SelectionWindow kDatesOnly{.type = kInvoices, .choice = Choice::DatesOnly, .rows = 9, .cols = 41,
                                     .title = "Enter Date Range to Base Report On", .name_row = 0,
                                     .name_label_col = 0, .name_col = 0, .date_row = 5, .from_label_col = 5,
                                     .from_col = 12, .to_label_col = 25, .to_col = 30, .pause_row = 8};
constexpr SelectionWindow kBySalesperson{.type = kInvoices, .choice = Choice::Salesperson, .rows = 11, .cols = 53,
                                         .title = "Enter Salesperson and Date Range to Report From",
                                         .name_row = 5, .name_label_col = 4, .name_col = 18, .date_row = 7,
                                         .from_label_col = 4, .from_col = 18, .to_label_col = 31, .to_col = 42,
                                         .pause_row = 10};
constexpr SelectionWindow kByClient{.type = kInvoices, .choice = Choice::Client, .rows = 11, .cols = 55,
                                    .title = "Enter Client Name and Date Range to Base Report On", .name_row = 5,
                                    .name_label_col = 6, .name_col = 20, .date_row = 7, .from_label_col = 6,
                                    .from_col = 20, .to_label_col = 33, .to_col = 44, .pause_row = 10};

SelectionWindow of_type(SelectionWindow w, const char* type) {
    w.type = type;
    return w;
}

// The name typed into the window, looked up in the list it is chosen from;
// false when the list was left without a choice.
bool choose_name(Station& st, Choice choice, Str<32>& name) {
    if (choice == Choice::Salesperson) {
        st.SALESPER.clear();
        st.SAL.SALESPERSON = name.view();
        if (!choose_through_list(st, st.SALESPER, SALESPER_KEYS::SALES_KEY, VIEW_SALESP)) return false;
        name = st.SAL.SALESPERSON.view();
        return true;
    }
    st.CLIENTS.clear();
    st.CLI.CLIENT = name.view();
    if (!choose_through_list(st, st.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, PICK_CLIENT)) return false;
    name = st.CLI.CLIENT.view();
    return true;
}

void run_selection(Station& st, const SelectionWindow& w) {
    Glo& g = st.GLO;
    st.ORD.TYPE = w.type;
    g.FROM_DATE = date_from_ymd(1980, 1, 1);
    Str<32>* name = w.choice == Choice::Salesperson ? &g.SALESPERSON
                    : w.choice == Choice::Client    ? &g.CLIENT_NAME
                                                    : nullptr;
    if (name) name->clear();

    Screen s(st.con, {.row = 1 + (kRows - w.rows) / 2, .col = 1 + (kCols - w.cols) / 2, .rows = w.rows,
                      .cols = w.cols, .frame = Frame::Double},
             kSelectionHelp);
    s.text(2, 1 + (w.cols - static_cast<int>(std::string_view(w.title).size())) / 2, w.title);
    s.hidden();
    int name_field = 0;
    if (name) {
        s.text(w.name_row, w.name_label_col, w.choice == Choice::Salesperson ? "Salesperson :" : "Client Name :");
        name_field = s.entry(w.name_row, w.name_col, Picture::text(32), name);
    }
    const bool short_labels = w.choice == Choice::DatesOnly;
    s.text(w.date_row, w.from_label_col, short_labels ? "From :" : "From Date   :");
    const int from_field = s.entry(w.date_row, w.from_col, Picture::date(), &g.FROM_DATE);
    s.text(w.date_row, w.to_label_col, short_labels ? "To :" : "To Date  :");
    const int to_field = s.entry(w.date_row, w.to_col, Picture::date(), &g.TO_DATE);
    const int go_on = s.pause(w.pause_row, 1 + (w.cols - static_cast<int>(std::string_view(kBegin).size())) / 2,
                              kBegin);

    run_entry_dialog(st, s, {.pause = go_on, .completed = [&](int n, int key) {
        if (n == name_field) {
            if (!choose_name(st, w.choice, *name)) {
                s.select(name_field);   // back to the start of the window
                return false;
            }
            s.display();
            return true;
        }
        if (n == from_field) {
            // A Ctrl-Enter pass takes the dates as they stand.
            if (key != K_CTRL_ENTER) g.TO_DATE = today(*st.clock);
            s.display();
            return true;
        }
        if (n == to_field && g.FROM_DATE > g.TO_DATE) {
            st.con.beep();
            s.select(to_field);
            return false;
        }
        return true;
    }});
}

// ---------------------------------------------------------------- the figures

// What an order adds to a report, in cents.
struct Figures {
    int64_t total = 0, cost = 0, taxable = 0, tax = 0;

    int64_t profit() const { return total - cost; }
    int64_t non_taxable() const { return total - taxable; }
    void add(const Figures& f) {
        total += f.total;
        cost += f.cost;
        taxable += f.taxable;
        tax += f.tax;
    }
};

Figures figures_of(const OrdersRec& o) {
    return {.total = cents(o.SUBTOTAL), .cost = cents(o.COST), .taxable = cents(o.TAXABLE), .tax = cents(o.TAX)};
}

// Money: two decimals, thousands grouped, a minus sign.
Picture money(int width) { return Picture::number(width, 2).with_commas().with_sign(); }

// An amount of cents worked out when the band is printed, WIDTH wide.
BandLine& amount_at(BandLine& l, int col, int width, std::function<int64_t()> amount) {
    return l.at(col, width, [pic = money(width), amount = std::move(amount)] { return pic.format_scaled(amount()); });
}

// The margin: profit over sales, in percent to a tenth (half a tenth away
// from zero), 6 wide and "%"; blank over sales of 0.
std::string margin_text(const Figures& f) {
    if (f.total == 0) return {};
    const __int128 scaled = static_cast<__int128>(f.profit()) * 2000 / f.total;   // twentieths of a percent
    const __int128 tenths = (scaled + (scaled < 0 ? -1 : 1)) / 2;
    static const Picture percent = Picture::number(6, 1).with_sign();
    return percent.format_scaled(static_cast<int64_t>(tenths)) + "%";
}

BandLine& margin_at(BandLine& l, int col, const Figures* f) {
    return l.at(col, 7, [f] { return margin_text(*f); });
}

// ---------------------------------------------------------------- the bands

// The page footer: a line feed and a form feed.
const Band& page_footer() {
    static const Band footer = band({blank()}, kFormFeed);
    return footer;
}

BandLine range_line(Station& st) {
    return line().at(26, "FROM : ").at(33, Picture::date(), &st.GLO.FROM_DATE).at(41, "  TO : ")
        .at(48, Picture::date(), &st.GLO.TO_DATE);
}

BandLine page_line() { return line().at(69, "PAGE : ").page(76, 3); }

// "For: " and the chosen name, centred in 37 columns.
BandLine for_line(const Str<32>* name) {
    return line().at(23, 37, [name] { return center("For: " + name->str(), 37); });
}

constexpr const char* kDateClientHeading = "  DATE :   CLIENT NAME & REFERENCE:";
constexpr const char* kTotalsHeading = "| ORDER TOTAL |  ORDER COST |  $$$ PROFIT  | MARGIN |";

// The header of the invoice and quotation totals: TITLE at TITLE_COL, then
// FOR (who the report is for).
Band totals_header(Station& st, const char* title, int title_col, BandLine for_who) {
    return band({
        blank(),
        line().at(title_col, title),
        std::move(for_who),
        range_line(st),
        page_line(),
        blank(),
        line().at(1, kDateClientHeading),
        line().at(2, rule('-', 78)),
        line().at(27, kTotalsHeading),
        line().at(27, rule('-', 53)),
        blank(),
    });
}

// The order's date and its client and reference.
BandLine date_client_line(Station& st) {
    OrdersRec& o = st.ORD;
    return line().at(2, Picture::date(), &o.DATE).at(12, 66, [&o] {
        return clip(o.CLIENT.view()) + ", " + clip(o.ORDERREF.view());
    });
}

// The totals band of the invoice and quotation totals: the sums at COLS.
Band totals_band(const Figures* sums, const int (&cols)[3]) {
    BandLine l = line().at(1, " REPORT TOTALS :");
    amount_at(l, cols[0], 13, [sums] { return sums->total; });
    amount_at(l, cols[1], 13, [sums] { return sums->cost; });
    amount_at(l, cols[2], 13, [sums] { return sums->profit(); });
    margin_at(l, 71, sums);
    return band({blank(), l, blank()});
}

// The amounts of an order's block: total, cost, profit at COLS, the margin.
BandLine amounts_line(const Figures* order, const int (&cols)[3], BandLine l = line()) {
    amount_at(l, cols[0], 12, [order] { return order->total; });
    amount_at(l, cols[1], 12, [order] { return order->cost; });
    amount_at(l, cols[2], 12, [order] { return order->profit(); });
    margin_at(l, 71, order);
    return l;
}

// ---------------------------------------------------------------- the reading loop

// What a report reads and which of the orders it prints.
struct SalesReading {
    void (*select)(Station&);     // the selection window
    int key;                      // ORD:TYPE_DATE; ORD:TYPE_KEY for one client
    Choice match;                 // every order, or those of GLO:SALESPERSON or GLO:CLIENT_NAME
    const std::vector<int>* fields;   // what is printed of an order besides the key
    bool phone;                   // the client's CLIENTS record is read for each order
};

// The one loop of the six reports: the selection window, then the orders of
// ORD:TYPE in the order of the key from the first one that can be in the
// range -- the from-date (and for one client, that client) -- up to the
// first that cannot: one of another type (or client), or dated after the
// to-date. Each order in the range that matches is put into ORDER, printed
// as DETAIL and added to SUMS; at the end the TOTALS band.
void print_sales(Station& st, const SalesReading& r, const PageLayout& layout, const Band& detail,
                 const Band& totals, Figures& order, Figures& sums) {
    r.select(st);
    const Glo& g = st.GLO;
    if (g.FROM_DATE > g.TO_DATE) {
        st.con.beep();   // left holding a range that ends before it starts
        return;
    }
    const Str<9> type = st.ORD.TYPE;

    ReportBuild rb(st);
    if (!rb.start(layout)) return;
    order = {};
    sums = {};
    OrdersRec& o = st.ORD;
    st.ORDERS.clear();
    o.TYPE = type;
    o.DATE = g.FROM_DATE;
    int within = 1;   // the type
    if (r.match == Choice::Client) {
        o.CLIENT = g.CLIENT_NAME;
        within = 2;   // the type and the client (small and capital letters alike)
    }
    bool past_range = false;
    const bool done = rb.each_from(
        st.ORDERS, r.key, within,
        [&] {
            if (o.DATE > g.TO_DATE) {
                past_range = true;
                return false;
            }
            if (o.DATE < g.FROM_DATE) return true;
            if (r.match == Choice::Salesperson && !(o.SALESPERSON == g.SALESPERSON)) return true;
            if (r.match == Choice::Client && !(o.CLIENT == g.CLIENT_NAME)) return true;
            if (r.phone) {
                st.CLIENTS.clear();
                st.CLI.CLIENT = o.CLIENT;
                if (!st.CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) {
                    if (st.CLIENTS.errorcode() != ERR_RECORD_NOT_FOUND) return rb.read_failed(st.CLIENTS);
                    st.CLIENTS.clear();   // no such client: no telephone
                }
            }
            order = figures_of(o);
            if (!rb.print(detail)) return false;
            sums.add(order);
            return true;
        },
        r.fields, r.phone ? std::initializer_list<KeyedFile*>{&st.CLIENTS} : std::initializer_list<KeyedFile*>{});
    if (!done && !(past_range && rb.building())) return;
    if (rb.print(totals)) rb.finish();
}

const std::vector<int> kTotalsFields = {ORDERS_FIELDS::CLIENT, ORDERS_FIELDS::ORDERREF, ORDERS_FIELDS::SUBTOTAL,
                                        ORDERS_FIELDS::COST};
const std::vector<int> kSalespersonFields = {ORDERS_FIELDS::CLIENT, ORDERS_FIELDS::ORDERREF,
                                             ORDERS_FIELDS::SALESPERSON, ORDERS_FIELDS::SUBTOTAL,
                                             ORDERS_FIELDS::COST};
const std::vector<int> kClientFields = {ORDERS_FIELDS::ORDERREF, ORDERS_FIELDS::SUBTOTAL, ORDERS_FIELDS::COST};
const std::vector<int> kTaxFields = {ORDERS_FIELDS::CLIENT, ORDERS_FIELDS::ORDERREF, ORDERS_FIELDS::SUBTOTAL,
                                     ORDERS_FIELDS::TAXABLE, ORDERS_FIELDS::TAX};

constexpr int kTotalsCols[3] = {28, 42, 56};
constexpr int kTotalsSumCols[3] = {27, 41, 55};

// The four invoice and quotation totals, HEADER their page header; a
// quotation's block shows the client's day telephone.
void totals_report(Station& st, const SalesReading& r, const Band& header) {
    Figures order, sums;
    BandLine amounts = r.phone ? line().at(12, Picture::phone(), &st.CLI.DAYPHONE) : line();
    const Band detail = band({date_client_line(st), amounts_line(&order, kTotalsCols, amounts), blank()});
    print_sales(st, r, {.header = &header, .footer = &page_footer(), .body = 47}, detail, totals_band(&sums, kTotalsSumCols), order, sums);
}

}  // namespace

// ---------------------------------------------------------------- the windows

void SUM_I_ALL(Station& st) { run_selection(st, of_type(kDatesOnly, kInvoices)); }
void SUM_Q_ALL(Station& st) { run_selection(st, of_type(kDatesOnly, kQuotations)); }
void SUM_I_SALES(Station& st) { run_selection(st, of_type(kBySalesperson, kInvoices)); }
void SUM_Q_SALES(Station& st) { run_selection(st, of_type(kBySalesperson, kQuotations)); }
void SUM_I_CUST(Station& st) { run_selection(st, of_type(kByClient, kInvoices)); }

// ---------------------------------------------------------------- the reports

void INV_ALL(Station& st) {
    const Band header = totals_header(st, "INVOICE TOTALS", 33, line().at(31, "FOR ALL SALESPEOPLE"));
    totals_report(st, {SUM_I_ALL, ORDERS_KEYS::TYPE_DATE, Choice::DatesOnly, &kTotalsFields, false}, header);
}

void INV_BY_SALES(Station& st) {
    const Band header = totals_header(st, "INVOICE TOTALS", 34, for_line(&st.GLO.SALESPERSON));
    totals_report(st, {SUM_I_SALES, ORDERS_KEYS::TYPE_DATE, Choice::Salesperson, &kSalespersonFields, false},
                  header);
}

void QUOTE_ALL(Station& st) {
    const Band header = totals_header(st, "QUOTATION TOTALS", 33, line().at(31, "FOR ALL SALESPEOPLE"));
    totals_report(st, {SUM_Q_ALL, ORDERS_KEYS::TYPE_DATE, Choice::DatesOnly, &kTotalsFields, true}, header);
}

void QUOTE_BY_SLS(Station& st) {
    const Band header = totals_header(st, "QUOTATION TOTALS", 33, for_line(&st.GLO.SALESPERSON));
    totals_report(st, {SUM_Q_SALES, ORDERS_KEYS::TYPE_DATE, Choice::Salesperson, &kSalespersonFields, true},
                  header);
}

void INV_BY_CUST(Station& st) {
    const Band header = band({
        blank(),
        line().at(34, "INVOICE TOTALS"),
        for_line(&st.GLO.CLIENT_NAME),
        range_line(st),
        page_line(),
        line().at(1, " DATE     INVOICE REFERENCE"),
        line().at(2, rule('-', 78)),
        line().at(29, "| ORDER TOTAL | ORDER COST |  $$ PROFIT  | MARGIN |"),
        line().at(29, rule('-', 51)),
        blank(),
    });
    Figures order, sums;
    OrdersRec& o = st.ORD;
    constexpr int kClientCols[3] = {30, 44, 58};
    constexpr int kClientSumCols[3] = {29, 43, 57};
    const Band detail = band({
        line().at(2, Picture::date(), &o.DATE).at(11, Picture::text(28), &o.ORDERREF),
        amounts_line(&order, kClientCols),
        blank(),
    });
    print_sales(st, {SUM_I_CUST, ORDERS_KEYS::TYPE_KEY, Choice::Client, &kClientFields, false},
                {.header = &header, .footer = &page_footer(), .body = 48}, detail, totals_band(&sums, kClientSumCols),
                order, sums);
}

void TAX_RPT(Station& st) {
    const Band header = band({
        blank(),
        line().at(33, "SALES TAX REPORT"),
        range_line(st),
        page_line(),
        blank(),
        line().at(1, kDateClientHeading),
        line().at(2, rule('-', 78)),
        line().at(20, "| ORDER TOTAL |    TAXABLE   |  NON-TAXABLE |     TAX      |"),
        line().at(20, rule('-', 60)),
        blank(),
    });
    Figures order, sums;
    BandLine amounts = line();
    amount_at(amounts, 21, 12, [&order] { return order.total; });
    amount_at(amounts, 36, 12, [&order] { return order.taxable; });
    amount_at(amounts, 51, 12, [&order] { return order.non_taxable(); });
    amount_at(amounts, 66, 12, [&order] { return order.tax; });
    const Band detail = band({date_client_line(st), amounts, blank()});
    BandLine sum_line = line().at(1, " REPORT TOTALS :");
    amount_at(sum_line, 20, 13, [&sums] { return sums.total; });
    amount_at(sum_line, 35, 13, [&sums] { return sums.taxable; });
    amount_at(sum_line, 50, 13, [&sums] { return sums.non_taxable(); });
    amount_at(sum_line, 65, 13, [&sums] { return sums.tax; });
    print_sales(st, {SUM_I_ALL, ORDERS_KEYS::TYPE_DATE, Choice::DatesOnly, &kTaxFields, false},
                {.header = &header, .footer = &page_footer(), .body = 48}, detail,
                band({blank(), sum_line, blank()}), order, sums);
}

// ---------------------------------------------------------------- the menu

void SLS_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 6, .col = 19, .rows = 15, .cols = 44, .frame = Frame::Double,
                   .title = " SALES REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "SALESRPT",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: print   Esc: back   F1: help",
        .items = {
            {"Total Invoices For All Salespeople", "INV_ALL", INV_ALL},
            {"Total Invoices By Salesperson", "INV_BY_SALES", INV_BY_SALES},
            {"Total Invoices By Client Name", "INV_BY_CUST", INV_BY_CUST},
            {"Total Quotations For All Salespeople", "QUOTE_ALL", QUOTE_ALL},
            {"Total Quotations By Salesperson", "QUOTE_BY_SLS", QUOTE_BY_SLS},
            {"Invoice Sales Tax Report", "TAX_RPT", TAX_RPT},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
