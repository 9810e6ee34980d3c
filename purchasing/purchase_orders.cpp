// PO_ENTRY, VIEW_PURCHS, ADD_PURCH and PO_WARN, declared on the screen, list
// and form engines (UPDATE_ITP is in purchasing/po_lines.cpp).
#include "purchasing/purchase_orders.hpp"

#include <cstdint>
#include <vector>

#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "purchasing/on_order.hpp"
#include "purchasing/receiving.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/list_screen.hpp"
#include "shell/engines/stop_message.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

using P = PurcOrdRec;
using L = ItemPoRec;

constexpr const char* kOpen = "OPEN";
constexpr const char* kClosed = "TRAN";

// A value of the screen's own, shown through a picture.
template <class T>
Var held(T& v) {
    return [&v](Station&) { return Binding(&v); };
}

// The sum of the extensions (quantity times unit price, each to the cent)
// of the lines of purchase order PO, in cents. The ITEM_PO buffer is left
// as it was. -1 when the lines could not be read (ITEM_PO's error).
int64_t lines_total(Station& st, int32_t po) {
    const L kept = st.ITP;
    constexpr int kPage = 64;
    std::vector<L> page(kPage);
    std::vector<int64_t> recnos(kPage);
    static const std::vector<int> fields = {ITEM_PO_FIELDS::QTY, ITEM_PO_FIELDS::ORDERPRICE};
    int64_t total = 0;
    st.ITEM_PO.clear();
    st.ITP.PO_NUM = po;
    bool ok = st.ITEM_PO.set_from(ITEM_PO_KEYS::ITP_PO_KEY);
    while (ok) {
        const int n = st.ITEM_PO.read_page(1, kPage, page.data(), recnos.data(), 1, &fields);
        if (n < 0) {
            ok = false;
            break;
        }
        for (int i = 0; i < n; ++i) {
            const L& l = page[static_cast<size_t>(i)];
            total += cents(l.QTY * l.ORDERPRICE);
        }
        if (n < kPage) break;
    }
    ok = ok && (st.ITEM_PO.errorcode() == ERR_NONE || st.ITEM_PO.errorcode() == ERR_NOT_AVAILABLE);
    st.ITP = kept;
    return ok ? total : -1;
}

// ---------------------------------------------------------------- the warning

void warn_closed(Station& st) {
    Window w = st.con.open_window({.row = 1, .col = 1, .rows = 5, .cols = 80, .frame = Frame::Double});
    st.con.show(3, 15, "WARNING: PURCHASE ORDER HAS ALREADY BEEN TRANSFERED");
    st.con.hide_cursor();
    st.con.refresh();
    st.clock->sleep_ms(2000);
}

// ---------------------------------------------------------------- the header form

enum class HeaderField { Number, Date, Reference, Shipping, Notes, Count };

// What one run of the header form knows beside the record.
struct HeaderRun {
    int32_t number = 0;  // the order's number as the form found it
    bool renumbered = false;
};

FormDef header_form(HeaderRun& run) {
    using F = HeaderField;
    return FormDef{
        .file = &DataFiles::PURC_ORD,
        .help = "APURCHEL",
        .window = {.row = 5, .col = 15, .rows = 15, .cols = 50, .frame = Frame::Double,
                   .title = " PURCHASE ORDER FORM "},
        .message_row = 3,
        .fields = {
            entry(F::Number, 5, 17, &P::PO_NUM, Picture::number(7))
                .label(5, 4, "PO NUMBER:")
                .unique(PURC_ORD_KEYS::PO_KEY),
            entry(F::Date, 6, 17, &P::DATE, Picture::date()).label(6, 4, "DATE"),
            entry(F::Reference, 7, 17, &P::ORDERREF, Picture::text(28))
                .label(7, 4, "REFERENCE:")
                .unique(PURC_ORD_KEYS::PO_REFERNCE),
            entry(F::Shipping, 8, 17, &P::SHIPPING, Picture::number(10, 2)).label(8, 4, "SHIPPING"),
            memo(F::Notes, 11, 8, 3, 35, &P::NOTES).label(10, 4, "NOTES"),
        },
        // Every opening: the order open, dated today when it has no date.
        .on_open = [&run](Station& st) {
            run.number = st.PUR.PO_NUM;
            st.PUR.OPEN = kOpen;
            if (st.PUR.DATE == 0) st.PUR.DATE = st.clock->today();
        },
        // Its total as its lines and shipping are (a new order has none);
        // a deletion and a change of number noted, so that a stop before
        // their lines follow is finished at the next start.
        .before_write = [&run](Station& st, FormCtx& c) {
            const int32_t number = st.PUR.PO_NUM;
            bool noted = true;
            if (c.action == Request::Delete) {
                noted = note_po_deletion(st, run.number);
            } else {
                const int64_t lines = lines_total(st, run.number);
                if (lines < 0) {
                    stop_on_error(st, st.ITEM_PO, Request::Change, {&st.PURC_ORD});
                    return false;
                }
                st.PUR.TOTAL = amount_of(lines + cents(st.PUR.SHIPPING));
                run.renumbered = c.action == Request::Change && number != run.number;
                if (run.renumbered) noted = note_po_renumber(st, run.number, number);
            }
            if (noted) return true;
            stop_on_error(st, st.COMPANY, Request::Change, {&st.PURC_ORD});
            return false;
        },
        .after_save = [&run](Station& st, FormCtx& c) {
            if (c.action == Request::Delete) {
                if (!delete_po_lines(st, run.number)) return stop_on_error(st, st.ITEM_PO, Request::Delete);
                po_deletion_done(st, run.number);
            } else if (run.renumbered) {
                if (!renumber_po_lines(st, run.number, st.PUR.PO_NUM))
                    return stop_on_error(st, st.ITEM_PO, Request::Change);
                po_renumber_done(st, run.number, st.PUR.PO_NUM);
            }
        },
    };
}

// ---------------------------------------------------------------- the list of orders

// F2: the highlighted order into stock, and closed.
void transfer_highlighted(Station& st, BrowseList& bl) {
    if (!bl.read_highlighted()) {
        st.con.beep();
        bl.refill();
        return;
    }
    PO_TRANS_ALL(st);
    bl.refill();
}

const ListDef& order_list() {
    static const ListDef list{
        .file = &DataFiles::PURC_ORD,
        .key = PURC_ORD_KEYS::PO_OPEN,
        .help = "PURCHELP",
        .window = full_screen(),
        .texts = {{2, 33, "PURCHASE ORDERS"}, {3, 32, "LOCATE:"},
                  {4, 3, "P.O.Num"}, {4, 13, "Reference"}, {4, 46, "Date"}, {4, 58, "P.O. Total"},
                  {4, 71, "Status"},
                  {22, 3, "INS:ADD   DEL:DELETE  "}, {22, 25, "ENTER:EDIT/CHANGE"},
                  {23, 3, "F2:TRANSFER TO INVENTORY AND MARK CLOSED"}},
        .area = {.row = 5, .col = 2, .rows = 16, .cols = 78},
        .columns = {column(3, &P::PO_NUM, Picture::number(7)),
                    column(13, &P::ORDERREF, Picture::text(28)),
                    column(44, &P::DATE, Picture::date()),
                    column(55, &P::TOTAL, Picture::money(14)),
                    column(71, &P::OPEN, Picture::text(4))},
        // The number is found among the open orders.
        .locator = {.row = 3, .col = 41, .width = 7, .field = PURC_ORD_FIELDS::PO_NUM, .numeric = true,
                    .fixed = [](Station& s) { s.PUR.OPEN = kOpen; }},
        .form = ADD_PURCH,
        .number_key = PURC_ORD_KEYS::PO_KEY,
        .keys = {{K_F(2), transfer_highlighted}},
    };
    return list;
}

// ---------------------------------------------------------------- the purchase-order screen

enum class PoField { Number, Count };

// What one run of the screen knows beside the files.
struct PoRun {
    int32_t typed = 0;    // the number field
    int32_t current = 0;  // the order chosen
    int64_t recno = 0;
    bool chosen = false;
    int64_t lines = 0;    // the lines' extensions, in cents, as last summed
    double total = 0;     // lines and shipping, as shown
    double extension = 0;  // the row being drawn
    int32_t today = 0;

    Go choose(ScreenCtx& c);
    void refresh(ScreenCtx& c);
    void store_total(Station& st);
};

// The order chosen in VIEW_PURCHS (opened at the number last worked on);
// left there, the screen is left.
Go PoRun::choose(ScreenCtx& c) {
    Station& st = c.st;
    st.PURC_ORD.clear();
    st.PUR.PO_NUM = current ? current : typed;
    st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY);   // positions the list
    if (call_with(st, Request::Choose, VIEW_PURCHS, c.request) != Request::Done) {
        chosen = false;
        return Go::leave();
    }
    current = typed = st.PUR.PO_NUM;
    recno = st.PURC_ORD.recno();
    chosen = true;
    store_total(st);
    c.list.renew_limit();
    c.list.first_page();
    return Go::list();
}

// Before every key: the order as stored (another station may have closed
// it), its lines summed; when they changed, the stored total follows.
void PoRun::refresh(ScreenCtx& c) {
    Station& st = c.st;
    today = st.clock->today();
    if (!chosen) return;
    if (recno > 0) {
        const P kept = st.PUR;
        if (!st.PURC_ORD.get_recno(recno) || st.PUR.PO_NUM != current) st.PUR = kept;   // gone: as it was
    }
    const int64_t now = lines_total(st, current);
    if (now >= 0 && now != lines) {
        lines = now;
        store_total(st);
        c.list.refill();
    }
    total = amount_of(lines + cents(st.PUR.SHIPPING));
}

// The order's total (its lines and its shipping, as stored) onto the order.
void PoRun::store_total(Station& st) {
    if (!chosen || recno <= 0) return;
    if (const int64_t now = lines_total(st, current); now >= 0) lines = now;
    const int64_t sum = lines;
    if (!store_into(st, st.PURC_ORD, recno, [&] { st.PUR.TOTAL = amount_of(sum + cents(st.PUR.SHIPPING)); })) {
        chosen = false;   // gone or unwritable: said, and not tried again
        return;
    }
    total = st.PUR.TOTAL;
}

// A receiving key: RECEIVE on the highlighted line (and its order), then the
// page again around the line, which has moved within the list when its
// status changed.
ScreenKey receiving_key(int key, void (*receive)(Station&)) {
    return {key, KeyAt::List, [receive](ScreenCtx& c) {
                const int64_t line = c.st.ITEM_PO.recno();
                receive(c.st);
                if (line > 0) c.list.page_around(line);
                else c.list.refill();
            }};
}

ScreenDef po_screen(PoRun& run) {
    const Picture money = Picture::money(13);
    return ScreenDef{
        .help = "POEHELP",
        .window = bare_screen(),
        .texts = {{2, 3, "P.O. Number:"}, {3, 3, "Order Date :"},
                  {5, 2, "PART#"}, {5, 24, "QTY"}, {5, 30, "DESCRIPTION"}, {5, 55, "STATUS"}, {5, 67, "COST"},
                  {5, 73, "F1-HELP"},
                  {22, 3, "F2-BACKORDER ITEM."}, {22, 54, "SHIPPING:"},
                  {23, 3, "F3-TRANSFER ITEM TO INVENTORY."},
                  {24, 3, "F4-TRANSFER ALL TO INVENTORY & CLOSE ORDER."}, {24, 57, "TOTAL:"}},
        .shows = {{2, 25, Picture::text(4), var(&P::OPEN)},
                  {2, 71, Picture::date(), held(run.today)},
                  {3, 16, Picture::date(), var(&P::DATE)},
                  {22, 64, money, var(&P::SHIPPING)},
                  {24, 64, money, held(run.total)}},
        .header = {header_entry(PoField::Number, 2, 16, held(run.typed), Picture::number(7))
                       .on_complete([&run](ScreenCtx& c) { return run.choose(c); })},
        .list = {.file = &DataFiles::ITEM_PO,
                 .key = ITEM_PO_KEYS::ORD_KEY,
                 .area = {.row = 6, .col = 1, .rows = 15, .cols = 80},
                 .columns = {column(2, &L::PART_NUM, Picture::text(18)),
                             column(21, &L::QTY, Picture::number(7)),
                             column(30, &L::PRODDESC, Picture::text(24)),
                             column(57, &L::INV_STATUS, Picture::text(1)),
                             column(61, [&run](Station& s) {
                                 run.extension = amount_of(cents(s.ITP.QTY * s.ITP.ORDERPRICE));
                                 return Binding(&run.extension);
                             }, Picture::money(13))},
                 .form = UPDATE_ITP,
                 .limit = {.parts = 1, .set = [&run](Station& s) { s.ITP.PO_NUM = run.current; }}},
        .keys = {receiving_key(K_F(2), BACK_ORD), receiving_key(K_F(3), ADJ_INV_PO),
                 receiving_key(K_F(4), PO_TRANS_ALL)},
        .on_open = [](ScreenCtx& c) { c.st.PURC_ORD.clear(); },
        .on_refresh = [&run](ScreenCtx& c) { run.refresh(c); },
        // Esc from the lines: the total stored, and another order chosen.
        .on_leave_list = [&run](ScreenCtx& c) {
            run.store_total(c.st);
            return run.choose(c);
        },
        // Left without a line (its last one deleted, the form that opened by
        // itself abandoned): the total stored, and another order chosen.
        .on_list_empty = [&run](ScreenCtx& c) {
            run.store_total(c.st);
            return run.choose(c);
        },
        .on_start = [&run](ScreenCtx& c) { return run.choose(c); },
        .on_close = [&run](ScreenCtx& c) { run.store_total(c.st); },
    };
}

}  // namespace

void PO_ENTRY(Station& st) {
    PoRun run;
    const ScreenDef screen = po_screen(run);
    run_screen(st, screen);
}

void VIEW_PURCHS(Station& st) { run_list(st, order_list()); }

void ADD_PURCH(Station& st) {
    HeaderRun run;
    const FormDef form = header_form(run);
    run_form(st, form);
}

void PO_WARN(Station& st) {
    warn_closed(st);
    st.GLO.REQUEST = Request::Done;
}

}  // namespace orb
