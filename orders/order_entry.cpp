// ORDER_ENTRY, SHOW_COST and VIEW_COMENT. The order screen is a screen with
// a list (shell/engines/list_screen.hpp): the quote number on top, the lines
// of the order being edited in the list, and its money under them.
//
// Names alike, which is which:
//   ORDER_ENTRY   the order screen (here)
//   VIEW_ORDS     the quotations, for the order screen to take one from (orders/quotations.cpp)
//   PICK_ORD      every order by number, for choosing one to copy from (orders/quotations.cpp)
//   ADD_ORDERS    the header form of a quotation ("New Order Form") (orders/quotations.cpp)
//   VIEW_COMENT   an order line's item description, from the order screen (here)
//   VIEW_COMENTS  the item's description, from the inventory lists (inventory/items.cpp)
#include "orders/order_entry.hpp"
#include "orders/order_type.hpp"

#include <string>

#include "data/station/station.hpp"
#include "inventory/items.hpp"
#include "orders/invoicing.hpp"
#include "orders/line_items.hpp"
#include "orders/order_details.hpp"
#include "orders/order_screen_layout.hpp"
#include "orders/order_totals.hpp"
#include "orders/quotations.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/list_screen.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {

namespace {

// The order screen's one header field, by handle.
enum class OrderField { QuoteNumber, Count };

// A value of the screen's own, shown through a picture.
template <class T>
Var held(T& v) {
    return [&v](Station&) { return Binding(&v); };
}

// What one run of the order screen knows beside the files. The sub-total
// follows every add, change, delete and copy because the lines on file are
// summed again before every key, and so are those another station added or
// changed meanwhile.
struct OrderRun {
    int32_t current = 0;   // the order being edited
    int64_t order_recno = 0;
    bool chosen = false;   // an order is chosen (cleared when it ends up without lines)
    double subtotal = 0;   // the sub-total, as last summed
    OrderTotals money{};   // tax, financing options, shipping and total, as last worked out
    uint64_t rows_of = 0;  // the fingerprint of the lines when the rows were last filled
    double extension = 0;  // the row being made
    int32_t today = 0;
    // The detail form's edits not yet saved (kept in the buffer as well;
    // put back over it whenever the order is read again).
    bool details = false;
    OrdersRec edits{};

    Go choose(ScreenCtx& c);
    void refresh(ScreenCtx& c);
    LineSums work_out_money(Station& st);
    void compute_cost(Station& st) { st.GLO.COST = order_line_sums(st, current).cost; }
    void totals_into_order(Station& st);
    bool store_totals(Station& st, bool with_details = false);
    void store_totals_now(Station& st);
    void keep_edits(Station& st);
    void details_form(ScreenCtx& c);
    void save(Station& st);
    void copy_lines(ScreenCtx& c);
};

// Before every key: the client from the files, the taxable amount from every
// line and its item, then tax, financing options, shipping and total.
void OrderRun::refresh(ScreenCtx& c) {
    Station& st = c.st;
    st.ITE.ORDER_NUM = current;
    // The client of the order, or a blank client block when it is gone.
    st.CLI.CLIENT = st.ORD.CLIENT.view();
    if (st.ORD.CLIENT.view().empty() || !st.CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) st.CLIENTS.clear();
    // Lines changed since the rows were filled (by another station, or by
    // this one): the rows again, so that they add up to the sub-total.
    const LineSums sums = work_out_money(st);
    if (chosen && sums.fingerprint != rows_of) {
        rows_of = sums.fingerprint;
        c.list.refill();
        c.list.draw();
    }
    show_order_notes(st);
    today = st.clock->today();
}

// The taxable amount from every line and its item, then the sub-total, tax,
// shipping and total into the globals.
LineSums OrderRun::work_out_money(Station& st) {
    LineSums sums;
    if (chosen) {
        sums = order_line_sums(st, current);
        subtotal = sums.subtotal;
    }
    st.GLO.SUBTOTAL = subtotal;
    st.GLO.TAXABLE = sums.taxable;
    st.ORD.TAXABLE = sums.taxable;
    money = order_totals(st.ORD, st.COM, st.GLO.SUBTOTAL, st.GLO.TAXABLE);
    st.GLO.TAX = money.tax;
    st.GLO.SHIPPING = money.shipping;
    st.GLO.TOTAL = money.total;
    return sums;
}

// The quote number completed: the quotation list, positioned at the typed
// number. Leaving it leaves the screen; an order chosen there has its lines
// shown from the first.
Go OrderRun::choose(ScreenCtx& c) {
    Station& st = c.st;
    if (!order_chosen_through(c, VIEW_ORDS)) return Go::leave();
    current = st.ORD.ORDER_NUM;
    order_recno = st.ORDERS.recno();
    details = false;
    c.list.renew_limit();
    c.list.first_page();
    st.ITE.ORDER_NUM = current;   // shown as the quote number
    chosen = true;
    return Go::list();
}

// F4: the lines of another order copied into this one.
void OrderRun::copy_lines(ScreenCtx& c) {
    Station& st = c.st;
    const int32_t order = current;
    // COPY_ORD writes the order in the buffer back first: it must be the
    // order as it is on file (with its totals), not the copy read when it
    // was chosen.
    compute_cost(st);
    totals_into_order(st);
    if (!store_totals(st)) return;
    COPY_ORD(st);
    keep_edits(st);
    st.ITEM_ORD.clear();
    {
        Window w = st.con.open_window({.row = 12, .col = 31, .rows = 3, .cols = 19, .frame = Frame::Single});
        st.con.show(13, 33, "Copying Quote");
        st.con.refresh();
        st.ORD.ORDER_NUM = order;
        st.ITE.ORDER_NUM = order;
        subtotal = order_line_sums(st, order).subtotal;
    }
    c.list.first_page();
}

void OrderRun::totals_into_order(Station& st) {
    st.ORD.COST = st.GLO.COST;
    st.ORD.SUBTOTAL = st.GLO.SUBTOTAL;
    st.ORD.TAX = st.GLO.TAX;
    st.ORD.TOTAL = st.GLO.TOTAL;
}

void take_totals(const OrdersRec& from, OrdersRec& to) {
    to.COST = from.COST;
    to.SUBTOTAL = from.SUBTOTAL;
    to.TAXABLE = from.TAXABLE;
    to.TAX = from.TAX;
    to.TOTAL = from.TOTAL;
}

// Writes the order's totals (cost, sub-total, taxable amount, tax, total) onto
// the order as it is on file, so that a header another station changed
// meanwhile is kept; WITH_DETAILS, the detail form's edits as well, but
// for the type, number and what is paid: the order becomes an invoice on
// file only when it is saved. The buffer then holds the order as written,
// with the edits not yet saved over it. A failure is shown as the stop
// message.
bool OrderRun::store_totals(Station& st, bool with_details) {
    const OrdersRec now = st.ORD;
    const bool ok = store_into(st, st.ORDERS, order_recno, [&] {
        if (with_details && details) take_details(now, st.ORD);
        take_totals(now, st.ORD);
    });
    keep_edits(st);
    return ok;
}

// The detail form's edits not yet saved, over the order as read.
void OrderRun::keep_edits(Station& st) {
    if (!details) return;
    const OrdersRec read = st.ORD;
    take_details(edits, st.ORD);
    take_invoice_state(edits, st.ORD);
    take_totals(read, st.ORD);
}

// F2: the order as it stands stored (with the detail form's earlier edits),
// then the detail form on it.
void OrderRun::details_form(ScreenCtx& c) {
    Station& st = c.st;
    compute_cost(st);
    totals_into_order(st);
    if (store_totals(st, true)) {
        GET_DETAIL(st);
        edits = st.ORD;
        details = true;
    }
    c.list.refill();
}

// The totals of the lines as they are now, stored.
void OrderRun::store_totals_now(Station& st) {
    work_out_money(st);
    compute_cost(st);
    totals_into_order(st);
    store_totals(st);
}

// Esc from the lines: the order's totals and the detail form's edits are
// stored, and an invoice not yet adjusted has its stock taken out, its
// deposit recorded and its final number (orders/invoicing.hpp). (The totals
// are stored also when the lines add up to 0: an order whose lines were all
// deleted must not keep the totals of lines it no longer has.)
void OrderRun::save(Station& st) {
    compute_cost(st);
    totals_into_order(st);
    // An invoice being made owes its total as it is now, less its deposit,
    // however its detail form was left and whatever lines changed since.
    if (details && is_invoice(st.ORD) && st.ORD.INV_ADJUSTED.view().empty()) order_balance(st);
    const OrdersRec now = st.ORD;
    const bool with_details = details;
    save_order(st, order_recno, [&](OrdersRec& o) {
        take_totals(now, o);
        if (with_details) {
            take_details(now, o);
            take_invoice_state(now, o);
        }
    });
    details = false;
    st.GLO.DEPOSIT = 0;
}

ScreenDef order_screen(OrderRun& run) {
    OrderScreenLayout look = order_screen_layout({.subtotal = var(&Glo::SUBTOTAL),
                                                  .tax = var(&Glo::TAX),
                                                  .shipping = var(&Glo::SHIPPING),
                                                  .total = var(&Glo::TOTAL),
                                                  .today = &run.today,
                                                  .extension = &run.extension});
    // The financing options, the order screen's own.
    std::vector<ShowAt> shows = std::move(look.shows);
    shows.insert(shows.end(), {{22, 3, Picture::text(5), var(&CompanyRec::TIMEFIN3)},
                               {23, 3, Picture::text(5), var(&CompanyRec::TIMEFIN4)},
                               {24, 3, Picture::text(5), var(&CompanyRec::TIMEFIN5)},
                               {22, 9, Picture::money(12), held(run.money.option3)},
                               {23, 9, Picture::money(12), held(run.money.option4)},
                               {24, 9, Picture::money(12), held(run.money.option5)}});
    return ScreenDef{
        .help = "OEHELP",
        .window = bare_screen(),
        .texts = joined(std::move(look.texts),
                        {{{1, 1, "ORDER ENTRY SCREEN  F1-HELP F2-DETAILS"}, {1, 40, "F3-DESCRIPTION F4-COPY ORDER"},
                          {20, 2, "FINANCING OPTIONS"}, {22, 58, "Shipping:"}, {24, 61, "Total:"},
                          {22, 8, "="}, {23, 8, "="}, {24, 8, "="}}}),
        .shows = std::move(shows),
        .header = {header_entry(OrderField::QuoteNumber, kOrderNumberRow, kOrderNumberCol, &ItemOrdRec::ORDER_NUM,
                                Picture::number(7))
                       .on_complete([&run](ScreenCtx& c) { return run.choose(c); })},
        .list = {.file = &DataFiles::ITEM_ORD,
                 .key = ITEM_ORD_KEYS::ORD_KEY,
                 .area = look.area,
                 .columns = std::move(look.columns),
                 .form = UPDATE_ITEMS,
                 .limit = {.parts = 1, .set = [&run](Station& s) { s.ITE.ORDER_NUM = run.current; }}},
        .keys = {{K_F(2), KeyAt::List, [&run](ScreenCtx& c) { run.details_form(c); }},
                 {K_F(3), KeyAt::List, [](ScreenCtx& c) {
                      VIEW_COMENT(c.st);
                      c.list.refill();
                  }},
                 {K_F(4), KeyAt::List, [&run](ScreenCtx& c) { run.copy_lines(c); }},
                 {K_ALT('C'), KeyAt::List, [&run](ScreenCtx& c) {
                      run.compute_cost(c.st);
                      SHOW_COST(c.st);
                      c.list.refill();
                  }}},
        // The quote number starts at the number of the order last worked on,
        // so Enter opens the quotation list there; nothing is chosen yet, and
        // the header stays blank until the list returns an order.
        .on_open = [&run](ScreenCtx& c) {
            c.st.GLO.DEPOSIT = 0;
            run.current = c.st.ITE.ORDER_NUM;
            c.st.ORDERS.clear();
            c.st.CLIENTS.clear();
        },
        .on_refresh = [&run](ScreenCtx& c) { run.refresh(c); },
        .on_leave_list = [&run](ScreenCtx& c) {
            if (run.chosen) run.save(c.st);
            return Go::header();
        },
        // Left without a line (its last one deleted, the line form that
        // opened by itself abandoned): the save on leaving the lines is never
        // reached, and the order must not keep the totals of lines it no
        // longer has.
        .on_list_empty = [&run](ScreenCtx& c) {
            run.store_totals_now(c.st);
            run.chosen = false;
            return Go::header();
        },
        // Leaving at once (Ctrl-Esc) from the lines keeps the stored totals
        // true to them.
        .on_close = [&run](ScreenCtx& c) {
            if (run.chosen && c.in_list) run.store_totals_now(c.st);
        },
    };
}

}  // namespace

void ORDER_ENTRY(Station& st) {
    OrderRun run;
    const ScreenDef screen = order_screen(run);
    run_screen(st, screen);
}

void SHOW_COST(Station& st) { show_cost_window(st, st.GLO.SUBTOTAL, st.GLO.COST); }

void show_cost_window(Station& st, double subtotal, double cost) {
    // The profit of the amounts as shown: the difference of their cents.
    double profit = amount_of(cents(subtotal) - cents(cost));
    Screen s(st.con, {.row = 8, .col = 23, .rows = 10, .cols = 35, .frame = Frame::Double, .title = " COST "},
             "SCHELP");
    s.text(3, 4, "SUB-TOTAL :");
    s.text(4, 4, "COST");
    s.text(5, 4, "PROFIT");
    s.text(6, 4, "MARGIN");
    s.pause(8, 12, "[ESC] to Exit");
    s.open();
    s.show(3, 17, Picture::money(14), &subtotal);
    s.show(4, 17, Picture::money(14), &cost);
    s.show(5, 17, Picture::money(14), &profit);
    // With no sub-total there is no margin to speak of: the place stays blank.
    if (cents(subtotal) != 0) {
        double margin = profit / subtotal * 100;
        s.show(6, 17, Picture::number(13, 2).with_sign(), &margin);
        s.show(6, 30, "%");
    }
    wait_at_pause(st, s);
}

void VIEW_COMENT(Station& st) {
    st.INV.PARTNUM = st.ITE.PART_NUM.view();
    if (st.ITE.PART_NUM.view().empty() || !st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) st.INVNTORY.clear();
    item_text_window(st, "EXTENTED DESCRIPTION FOR:", "VIEWHELP", description_lines(st));
}

}  // namespace orb
