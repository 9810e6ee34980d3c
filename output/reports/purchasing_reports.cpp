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
#include <functional>
#include <vector>

#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/storage/keyed.hpp"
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

// The back-ordered lines of ITEM_PO in the order of ITP:ORD_KEY, without
// reading the others: the lines of a purchase order stand together in the
// key, by status, so each purchase order's "B" lines are one stretch of it.
// For every purchase order number on file, its stretch of "B" lines is read
// a page at a time, then the first line after the number is read (its key
// alone) for the next number. What comes out is every line whose status is
// "B", as reading the whole file and keeping those would give.
class BackOrderReading {
public:
    BackOrderReading(ReportBuild& rb, KeyedFile& file)
        : rb_(rb), file_(file), l_(*static_cast<ItemPoRec*>(file.buffer())), recs_(kPage) {}

    // EACH for every back-ordered line, in the buffer (its recno() not
    // set); false when the build is over.
    bool each(const std::function<bool()>& each) {
        if (!rb_.building()) return false;
        file_.begin_reads();
        const bool done = read_all(each);
        file_.end_reads();
        return done;
    }

private:
    static constexpr int kPage = 100;    // lines a page read brings
    static constexpr int kPass = 1000;   // reads a read transaction lasts

    bool read_all(const std::function<bool()>& each) {
        ItemPoRec& l = l_;
        // The first purchase order number on file.
        file_.clear();
        int32_t po = 0;
        if (!next_number(ITEM_PO_KEYS::ORD_KEY, true, po)) return false;
        while (po_found_) {
            // Its back-ordered lines.
            file_.clear();
            l.PO_NUM = po;
            l.INV_STATUS = "B";
            if (!file_.set_from(ITEM_PO_KEYS::ORD_KEY)) return rb_.read_failed(file_);
            for (;;) {
                const int n = file_.read_page(+1, kPage, recs_.data(), recnos_, 2, &kBackLineFields);
                const int error = file_.errorcode();
                if (error != 0 && error != ERR_NOT_AVAILABLE) return rb_.read_failed(file_);
                for (int i = 0; i < n; ++i) {
                    l = recs_[static_cast<size_t>(i)];
                    if (l.INV_STATUS == "B" && !each()) return false;
                    if (!rb_.poll()) return false;
                }
                renew(n);
                if (error == ERR_NOT_AVAILABLE) break;
            }
            // The next purchase order number.
            if (po == INT32_MAX) break;
            file_.clear();
            l.PO_NUM = po + 1;
            if (!next_number(ITEM_PO_KEYS::ORD_KEY, false, po)) return false;
        }
        return true;
    }

    // The number of the first line from the buffer's key value on (FROM_START:
    // from the first line of the file) into PO; po_found_ false at the end.
    bool next_number(int key, bool from_start, int32_t& po) {
        if (!(from_start ? file_.set(key) : file_.set_from(key))) return rb_.read_failed(file_);
        ItemPoRec next{};
        int64_t recno = 0;
        const int n = file_.read_page(+1, 1, &next, &recno, 0, &kNoFields);
        const int error = file_.errorcode();
        if (error != 0 && error != ERR_NOT_AVAILABLE) return rb_.read_failed(file_);
        po_found_ = n == 1;
        if (po_found_) po = next.PO_NUM;
        renew(1);
        return true;
    }

    // A new read transaction after every kPass reads or so.
    void renew(int reads) {
        if ((in_pass_ += reads) < kPass) return;
        in_pass_ = 0;
        file_.end_reads();
        file_.begin_reads();
    }

    inline static const std::vector<int> kNoFields{};

    ReportBuild& rb_;
    KeyedFile& file_;
    ItemPoRec& l_;
    std::vector<ItemPoRec> recs_;
    int64_t recnos_[kPage];
    int in_pass_ = 0;
    bool po_found_ = false;
};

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
    st.GLO.REQUEST = Request::Choose;
    LOOKUP_PO(st);
    const bool chosen = st.GLO.REQUEST == Request::Done;
    st.GLO.REQUEST = Request::Done;
    if (chosen) print_purchase_order(st);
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
    BackOrderReading reading(rb, st.ITEM_PO);
    const bool done = reading.each([&] {
        if (!rb.print(item)) return false;
        total += cents(l.ORDERPRICE);
        return true;
    });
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
