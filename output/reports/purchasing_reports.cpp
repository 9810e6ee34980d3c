// The purchasing reports: one purchase order, the open purchase orders and
// the back-ordered lines, each its bands and its reading loop on
// ReportBuild, and LOOKUP_PO, the list a purchase order is chosen from.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   PUR_RPT_MNU   the purchasing reports menu, from REPORT_MENU (here)
//   LOOKUP_PO     a list of the purchase orders to choose one from (here)
//   PUR_ORD_RPT   one purchase order with its lines (here)
//   PUR_OPEN_RPT  the open purchase orders, by date, with their total (here)
//   PUR_BACK_RPT  every back-ordered line, by purchase order (here)
#include "output/reports/purchasing_reports.hpp"

#include <cstdint>
#include <vector>

#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/palette.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/sub_menu.hpp"

namespace orb {

namespace {

using P = PurcOrdRec;

// Money: two decimals, thousands grouped, a minus sign.
Picture money(int width) { return Picture::number(width, 2).with_commas().with_sign(); }

// A sum of cents, WIDTH wide.
BandLine& sum_at(BandLine& l, int col, int width, const int64_t* cents) {
    return l.at(col, width, [width, cents] { return money(width).format_scaled(*cents); });
}

// The page footer of the three reports: a blank line, the page number.
const Band& page_footer() {
    static const Band footer = band({blank(), line().at(42, "PAGE ").page(47)}, kFormFeed);
    return footer;
}

// What the reports read of a line besides its key (ITP:ORD_KEY).
const std::vector<int> kOrderLineFields = {ITEM_PO_FIELDS::QTY, ITEM_PO_FIELDS::PRODDESC,
                                           ITEM_PO_FIELDS::ORDERPRICE};
const std::vector<int> kBackLineFields = {ITEM_PO_FIELDS::DATE, ITEM_PO_FIELDS::QTY, ITEM_PO_FIELDS::PRODDESC,
                                          ITEM_PO_FIELDS::ORDERPRICE};
// What the open summary reads of a purchase order besides PUR:PO_STATUS.
const std::vector<int> kOpenFields = {PURC_ORD_FIELDS::PO_NUM, PURC_ORD_FIELDS::ORDERREF,
                                      PURC_ORD_FIELDS::SHIPPING, PURC_ORD_FIELDS::TOTAL};

// The components of the keys that keep the position's values: the lines of
// one purchase order (ITP:PO_NUM), the open purchase orders (PUR:OPEN).
constexpr int kOfOnePo = 1, kOpenOnes = 1;

}  // namespace

// ---------------------------------------------------------------- the list

void LOOKUP_PO(Station& st) {
    static const ListDef list{
        .file = &DataFiles::PURC_ORD,
        .key = PURC_ORD_KEYS::PO_KEY,
        .help = "PURCHELP",
        .window = {.row = 1, .col = 1, .rows = 22, .cols = kCols, .frame = Frame::Double},
        .texts = {{2, 33, "PURCHASE ORDERS"}, {3, 32, "LOCATE:"}},
        .area = {.row = 5, .col = 2, .rows = 17, .cols = kCols - 2},
        .columns = {column(3, &P::PO_NUM, Picture::number(7)),
                    column(13, &P::ORDERREF, Picture::text(28)),
                    column(44, &P::DATE, Picture::date()),
                    column(55, &P::TOTAL, Picture::money(14)),
                    column(70, &P::OPEN, Picture::text(4))},
        .locator = {.row = 3, .col = 41, .width = 7, .field = PURC_ORD_FIELDS::PO_NUM, .numeric = true},
    };
    run_list(st, list);
}

// ---------------------------------------------------------------- the reports

void PUR_ORD_RPT(Station& st) {
    const Request called_with = st.GLO.REQUEST;
    st.GLO.REQUEST = Request::Choose;
    LOOKUP_PO(st);
    const bool chosen = st.GLO.REQUEST == Request::Done;
    st.GLO.REQUEST = Request::Done;
    if (!chosen) {
        st.GLO.REQUEST = called_with;
        return;
    }
    print_purchase_order(st);
}

void print_purchase_order(Station& st) {
    // The head of every page shows the purchase order as it was chosen.
    P po = st.PUR;
    const Band header = band({
        blank(),
        line().at(1, "P.O. NUMBER:").at(13, Picture::number(7), &po.PO_NUM).at(60, "DATE:")
            .at(65, Picture::date(), &po.DATE),
        line().at(1, "P.O. REFERENCE:").at(16, Picture::text(28), &po.ORDERREF),
        blank(),
        line().at(1, "PART NUMBER      STATUS   QTY    DESCRIPTION                 ORDERPRICE"),
        blank(),
    });
    ItemPoRec& l = st.ITP;
    const Band item = band({
        line().at(1, Picture::text(18), &l.PART_NUM).at(20, Picture::text(1), &l.INV_STATUS)
            .at(25, Picture::number(8), &l.QTY).at(34, Picture::text(27), &l.PRODDESC)
            .at(62, money(11), &l.ORDERPRICE),
    });
    int64_t shipping = 0, total = 0;   // cents, as the file has them after the lines
    BandLine ship = line().at(52, "SHIPPING:");
    sum_at(ship, 61, 12, &shipping);
    BandLine sum = line();
    sum_at(sum, 61, 12, &total);
    const Band closing = band({ship, line().at(61, rule('=', 12)), sum});

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &page_footer(), .body = 50})) return;
    st.ITEM_PO.clear();
    l.PO_NUM = po.PO_NUM;
    if (!rb.each_from(st.ITEM_PO, ITEM_PO_KEYS::ORD_KEY, kOfOnePo, [&] { return rb.print(item); },
                      &kOrderLineFields))
        return;

    // The purchase order again, for its shipping and total now; one that
    // is gone (another station deleted it meanwhile) has neither.
    st.PURC_ORD.clear();
    st.PUR.PO_NUM = po.PO_NUM;
    if (st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY)) {
        shipping = cents(st.PUR.SHIPPING);
        total = cents(st.PUR.TOTAL);
    } else if (st.PURC_ORD.errorcode() != ERR_RECORD_NOT_FOUND) {
        rb.read_failed(st.PURC_ORD);
        return;
    }
    if (rb.print(closing)) rb.finish();
}

void PUR_OPEN_RPT(Station& st) {
    const Band header = band({
        blank(),
        line().at(1, " PO NUM DATE     ORDERREF                         SHIPPING        TOTAL"),
        blank(),
    });
    P& p = st.PUR;
    const Band order = band({
        line().at(1, Picture::number(7), &p.PO_NUM).at(9, Picture::date(), &p.DATE)
            .at(18, Picture::text(28), &p.ORDERREF).at(47, money(12), &p.SHIPPING).at(60, money(12), &p.TOTAL),
        blank(),
    });
    int64_t total = 0;   // cents
    BandLine sum = line();
    sum_at(sum, 58, 14, &total);
    const Band closing = band({blank(), line().at(58, rule('=', 14)), sum});

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &page_footer(), .body = 53})) return;
    st.PURC_ORD.clear();
    p.OPEN = "OPEN";
    const bool done = rb.each_from(st.PURC_ORD, PURC_ORD_KEYS::PO_STATUS, kOpenOnes, [&] {
        if (!rb.print(order)) return false;
        total += cents(p.TOTAL);
        return true;
    }, &kOpenFields);
    if (done && rb.print(closing)) rb.finish();
}

void PUR_BACK_RPT(Station& st) {
    const Band header = band({
        blank(),
        line().at(1, " PO NUM  DATE           QTY  DESCRIPTION                   ORDERPRICE"),
        blank(),
    });
    ItemPoRec& l = st.ITP;
    const Band item = band({
        line().at(1, Picture::number(7), &l.PO_NUM).at(10, Picture::date(), &l.DATE)
            .at(20, Picture::number(8), &l.QTY).at(30, Picture::text(27), &l.PRODDESC)
            .at(59, money(11), &l.ORDERPRICE),
    });
    int64_t total = 0;   // cents: the unit prices, whatever the quantities
    BandLine sum = line();
    sum_at(sum, 56, 14, &total);
    const Band closing = band({line().at(56, rule('=', 14)), sum});

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &page_footer(), .body = 53})) return;
    st.ITEM_PO.clear();
    const bool done = rb.each_from(st.ITEM_PO, ITEM_PO_KEYS::ORD_KEY, 0, [&] {
        if (!(l.INV_STATUS == "B")) return true;
        if (!rb.print(item)) return false;
        total += cents(l.ORDERPRICE);
        return true;
    }, &kBackLineFields);
    if (done && rb.print(closing)) rb.finish();
}

// ---------------------------------------------------------------- the menu

void PUR_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 7, .col = 19, .rows = 11, .cols = 44, .frame = Frame::Double,
                   .title = " PURCHASING REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "ARRPTHLP",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: print   Esc: back   F1: help",
        .items = {
            {"Print a Purchase Order", "PUR_ORD_RPT", PUR_ORD_RPT},
            {"List All Open Orders - Summary", "PUR_OPEN_RPT", PUR_OPEN_RPT},
            {"List All Backorders", "PUR_BACK_RPT", PUR_BACK_RPT},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
