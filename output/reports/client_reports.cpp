// The client reports: two client lists, mailing labels, the purchasing
// history of a client and the one-line client list. Each is its bands and
// its reading loop on ReportBuild.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   CLI_RPT_MNU   the client reports menu, from REPORT_MENU (here)
//   VEN_RPT_MNU   the vendor reports menu, from REPORT_MENU (output/reports/vendor_reports.cpp)
//   PRINT_CLIENT  the client list by name, a block a client (here)
//   PRT_CLI_COM   the client list by name with the comment lines (here)
//   PRT_CLI_HIST  the purchasing history of one client (here)
//   CLI_REP_1LN   the client list by number, two lines a client (here)
//   LABELS        the notice before mailing labels are printed (here)
//   CLIENT_LAB    the clients' mailing labels (here)
//   VENDOR_LAB    the vendors' mailing labels (output/reports/vendor_reports.cpp)
#include "output/reports/client_reports.hpp"

#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "parties/clients.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/sub_menu.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {

namespace {

constexpr int kCommentWidth = 70;
constexpr int kClientCommentLines = 7;

// The fields client_lines() shows.
const std::vector<int> kClientLineFields = {
    CLIENTS_FIELDS::CLIENT,    CLIENTS_FIELDS::ADD1,      CLIENTS_FIELDS::ADD2,     CLIENTS_FIELDS::CITY,
    CLIENTS_FIELDS::STATE,     CLIENTS_FIELDS::ZIP,       CLIENTS_FIELDS::ORDEREDBY, CLIENTS_FIELDS::DAYPHONE,
    CLIENTS_FIELDS::EXTENSION, CLIENTS_FIELDS::EVEPHONE,  CLIENTS_FIELDS::FAXPHONE, CLIENTS_FIELDS::PRICECLASS,
};

// Money in the history: two decimals, thousands grouped, a minus sign.
Picture money(int width) { return Picture::number(width, 2).with_commas().with_sign(); }

// Lines 1 to 8 of a client's block in both client lists: labels at column
// 18, values at column 32.
std::vector<BandLine> client_lines(Station& st) {
    ClientsRec& c = st.CLI;
    return {
        line().at(18, "CLIENT NAME : ").at(32, Picture::text(32), &c.CLIENT),
        line().at(18, "ADDRESS     : ").at(32, Picture::text(32), &c.ADD1),
        line().at(32, Picture::text(32), &c.ADD2),
        line().at(32, 22, [&c] { return list_city_line(c.CITY.view(), c.STATE.view()); })
            .at(54, Picture::text(10), &c.ZIP),
        line().at(18, "ORDERED BY  : ").at(32, Picture::text(32), &c.ORDEREDBY),
        line().at(18, "DAY PHONE   : ").at(32, Picture::phone(), &c.DAYPHONE)
            .at(49, "EXT. ").at(54, Picture::text(10), &c.EXTENSION),
        line().at(18, "EVE PHONE   : ").at(32, Picture::phone(), &c.EVEPHONE),
        line().at(18, "FAX PHONE   : ").at(32, Picture::phone(), &c.FAXPHONE)
            .at(49, "PRICE CLASS : ").at(63, Picture::number(1), &c.PRICECLASS),
    };
}

}  // namespace

// ---------------------------------------------------------------- shared pieces

std::string list_city_line(std::string_view city, std::string_view state) {
    return clip(city) + ", " + std::string(state);
}

std::string label_city_line(std::string_view city, std::string_view state, std::string_view zip) {
    return clip(city) + ", " + fit(state, 3) + "   " + std::string(zip);
}

Band label_band(LabelText t) {
    auto second_blank = [add2 = t.add2] { return clip(add2()).empty(); };
    return band({
        line().at(6, 32, t.contact),
        line().at(6, t.name_width, t.name),
        line().at(6, 32, t.add1),
        line().at(6, 36, [add2 = t.add2, city = t.city_line, second_blank] {
            return second_blank() ? city() : add2();
        }),
        line().at(6, 36, [city = t.city_line, second_blank] { return second_blank() ? std::string() : city(); }),
        blank(),
    });
}

void add_comment_lines(Band& b, int col, int lines, std::function<std::string_view()> memo) {
    b.lines.push_back(line().at(col, kCommentWidth, [memo] { return memo_line(memo(), 1, kCommentWidth); }));
    for (int n = 2; n <= lines; ++n)
        b.lines.push_back(line()
                              .at(col, kCommentWidth, [memo, n] { return memo_line(memo(), n, kCommentWidth); })
                              .when([memo, n, lines] { return n <= memo_last_line(memo(), lines, kCommentWidth); }));
}

void LABELS(Station& st) {
    Screen s(st.con, {.row = 8, .col = 16, .rows = 10, .cols = 50, .frame = Frame::Double,
                      .title = {}, .fg = kPanelFg, .bg = kPanelBg},
             "LABELS");
    s.text(2, 4, "Be sure your printer is loaded with standard");
    s.text(3, 4, "sized mailing labels and the printer head is");
    s.text(4, 4, "positioned on line #1 of the first label.");
    s.text(6, 4, "Labels will be in ZIPCODE order with all");
    s.text(7, 4, "blank lines suppressed.");
    s.text(9, 9, " Press Any Key To Begin Printing ");
    wait_for_one_of(s, {K_ENTER, K_CTRL_ENTER, K_ESC, K_CTRL_ESC});
}

// ---------------------------------------------------------------- the reports

void PRINT_CLIENT(Station& st) {
    int32_t day = 0;   // today, for the page headers
    const Band header = band({blank(), blank(), line().at(36, "CLIENT LIST"), dated_page_line(&day),
                              blank(), blank()});
    const Band footer = band({blank(), blank(), blank()}, kFormFeed);
    Band block;
    block.lines = client_lines(st);
    block.lines.push_back(line().at(4, rule('-', 73)));
    block.lines.push_back(blank());

    print_each_record(st, {.header = &header, .footer = &footer, .body = 50},
                      st.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, block, &day, &kClientLineFields);
}

void PRT_CLI_COM(Station& st) {
    int32_t day = 0;   // today, for the page headers
    const Band header = band({blank(), line().at(29, "CLIENT LIST WITH COMMENTS"), dated_page_line(&day),
                              blank()});
    const Band footer = band({blank(), blank()}, kFormFeed);
    Band block;
    block.lines = client_lines(st);
    block.lines.push_back(line().at(1, "     COMMENTS:"));
    add_comment_lines(block, 6, kClientCommentLines, [&st] { return st.CLI.COMMENTS.view(); });
    block.lines.push_back(blank());
    block.lines.push_back(line().at(2, rule('=', 77)));
    block.lines.push_back(blank());

    print_each_record(st, {.header = &header, .footer = &footer, .body = 53},
                      st.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, block, &day);
}

void CLIENT_LAB(Station& st) {
    LABELS(st);
    ClientsRec& c = st.CLI;
    const Band label = label_band({
        .contact = [&c] { return c.ORDEREDBY.str(); },
        .name = [&c] { return c.CLIENT.str(); },
        .add1 = [&c] { return c.ADD1.str(); },
        .add2 = [&c] { return c.ADD2.str(); },
        .city_line = [&c] { return label_city_line(c.CITY.view(), c.STATE.view(), c.ZIP.view()); },
    });

    static const std::vector<int> shown = {CLIENTS_FIELDS::ORDEREDBY, CLIENTS_FIELDS::CLIENT, CLIENTS_FIELDS::ADD1,
                                           CLIENTS_FIELDS::ADD2,      CLIENTS_FIELDS::CITY,   CLIENTS_FIELDS::STATE,
                                           CLIENTS_FIELDS::ZIP};
    print_each_record(st, {.body = 6}, st.CLIENTS, CLIENTS_KEYS::ZIP_KEY, label, nullptr, &shown);
}

void PRT_CLI_HIST(Station& st) {
    // The client: the one in the buffer when the list is left.
    st.CLIENTS.clear();
    VIEW_CLI(st);
    if (st.CLIENTS.recno() == 0) return;   // no client on file
    Str<32> client = st.CLI.CLIENT;

    // The report's first lines, printed once as its reset band.
    const Band title = band({
        line().at(29, "Client Purchasing History"),
        line().at(25, "for:").at(30, Picture::text(32), &client),
    });
    // The page header and footer.
    const Band header = band({
        blank(),
        line().at(1, "PART NUMBER         QTY     DESCRIPTION                     PRICE"),
        blank(),
    });
    const Band footer = band({blank(), line().at(41, "PAGE ").page(46)}, kFormFeed);
    // An order's first line comes with the order's heading, so that
    // the heading never stands alone at the foot of a page.
    bool first_of_order = false;
    const Band item = band({
        blank().when([&] { return first_of_order; }),
        line().at(1, "ORDER #:  ").at(11, Picture::number(7), &st.ORD.INVOICE_NUM)
            .at(21, "DATE:  ").at(28, Picture::date(), &st.ORD.DATE)
            .when([&] { return first_of_order; }),
        blank().when([&] { return first_of_order; }),
        line().at(1, Picture::text(18), &st.ITE.PART_NUM).at(20, Picture::number(8).with_sign(), &st.ITE.QTY)
            .at(29, Picture::text(27), &st.ITE.PRODDESC).at(61, money(11), &st.ITE.ORDERPRICE),
    });
    const Band order_end = band({blank()});
    double total = 0;
    const Band totals = band({
        line().at(1, rule('_', 78)),
        line().at(50, "TOTAL:").at(60, money(13), &total),
    });

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &footer, .body = 54}, title)) return;
    // Every line, by order number; its order read once per order number.
    bool looked = false;         // an order has been read from ORDERS
    int32_t looked_up = 0;       // its number
    bool theirs = false;         // whether it is the client's
    bool any = false;            // a line has been printed
    int32_t printed_order = 0;   // the order of the last printed line
    const bool done = rb.each(st.ITEM_ORD, ITEM_ORD_KEYS::ORD_KEY, [&] {
        if (!looked || st.ITE.ORDER_NUM != looked_up) {
            looked = true;
            looked_up = st.ITE.ORDER_NUM;
            st.ORD.ORDER_NUM = looked_up;
            if (st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) theirs = st.ORD.CLIENT == client;
            else if (st.ORDERS.errorcode() == ERR_RECORD_NOT_FOUND) theirs = false;
            else return rb.read_failed(st.ORDERS);
        }
        if (!theirs) return true;
        first_of_order = !any || st.ITE.ORDER_NUM != printed_order;
        if (first_of_order && any && !rb.print(order_end)) return false;
        if (!rb.print(item)) return false;
        any = true;
        printed_order = st.ITE.ORDER_NUM;
        total += st.ITE.ORDERPRICE;
        return true;
    });
    if (!done) return;
    if (any && !rb.print(order_end)) return;
    if (rb.print(totals)) rb.finish();
}

void CLI_REP_1LN(Station& st) {
    ClientsRec& c = st.CLI;
    const Band header = band({
        line().at(36, "Client List"),
        blank(),
        line().at(1, "CLIENT# COMPANY                            CITY               PHONE #"),
        line().at(1, "        CONTACT"),
    });
    const Band footer = band({blank(), line().at(37, "PAGE ").page(42)}, kFormFeed);
    const Band client = band({
        line().at(2, Picture::number(5), &c.CLIENT_NO).at(9, Picture::text(32), &c.CLIENT)
            .at(44, Picture::text(17), &c.CITY).at(63, Picture::phone(), &c.DAYPHONE),
        line().at(9, Picture::text(32), &c.ORDEREDBY).at(44, Picture::text(32), &c.ADD2),
    });

    static const std::vector<int> shown = {CLIENTS_FIELDS::CLIENT_NO, CLIENTS_FIELDS::CLIENT, CLIENTS_FIELDS::CITY,
                                           CLIENTS_FIELDS::DAYPHONE,  CLIENTS_FIELDS::ORDEREDBY, CLIENTS_FIELDS::ADD2};
    print_each_record(st, {.header = &header, .footer = &footer, .body = 53},
                      st.CLIENTS, CLIENTS_KEYS::CLI_NO_KEY, client, nullptr, &shown);
}

// ---------------------------------------------------------------- the menu

void CLI_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 6, .col = 21, .rows = 15, .cols = 40, .frame = Frame::Double,
                   .title = " CLIENT REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "CLIRPT",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: print   Esc: back   F1: help",
        .items = {
            {"Client List w/o Comments", "PRINT_CLIENT", PRINT_CLIENT},
            {"Client List With Comments", "PRT_CLI_COM", PRT_CLI_COM},
            {"Client Mailing Labels", "CLIENT_LAB", CLIENT_LAB},
            {"Client Purchasing History", "PRT_CLI_HIST", PRT_CLI_HIST},
            {"Client List 1 Line Report", "CLI_REP_1LN", CLI_REP_1LN},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
