// PAST_INVOICE, VIEW_PAST, DEL_ORDERS, SHOW_DETAIL and PAST_COST. The invoice
// records screen is a screen with a list (shell/engines/list_screen.hpp) in
// the order screen's layout (orders/order_screen_layout.hpp) whose lines
// are only shown; the invoice list is a browse list, the deletion a form.
#include "orders/past_invoices.hpp"

#include <string>
#include <vector>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/station/station.hpp"
#include "orders/invoicing.hpp"
#include "orders/order_documents.hpp"
#include "orders/order_entry.hpp"
#include "orders/order_screen_layout.hpp"
#include "orders/order_totals.hpp"
#include "orders/order_type.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/list_screen.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

using O = OrdersRec;

// ---------------------------------------------------------------- the invoice records screen

// The screen's one header field, by handle.
enum class PastField { Invoice, Count };

template <class T>
Var held(T& v) {
    return [&v](Station&) { return Binding(&v); };
}

// What one run of the screen knows beside the files.
struct PastRun {
    int32_t current = 0;   // the invoice shown
    bool chosen = false;
    double subtotal = 0;   // its lines, summed when it was chosen
    double tax = 0;        // from its stored taxable amount
    int32_t today = 0;
    double extension = 0;  // the row being made

    Go choose(ScreenCtx& c);
    void refresh(ScreenCtx& c);
};

// The invoice selection field completed: the invoice list, positioned at
// the typed order number. Leaving it leaves the screen.
Go PastRun::choose(ScreenCtx& c) {
    Station& st = c.st;
    if (!order_chosen_through(c, VIEW_PAST)) return Go::leave();
    current = st.ORD.ORDER_NUM;
    chosen = true;
    subtotal = order_line_sums(st, current).subtotal;
    c.list.renew_limit();
    c.list.first_page();
    st.ITE.ORDER_NUM = current;   // shown in the selection field
    return Go::list();
}

// Before every key: the client, then tax, shipping and total from the
// invoice as stored (its taxable amount is not worked out again).
void PastRun::refresh(ScreenCtx& c) {
    Station& st = c.st;
    st.ITE.ORDER_NUM = current;
    st.CLI.CLIENT = st.ORD.CLIENT.view();
    if (st.ORD.CLIENT.view().empty() || !st.CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) st.CLIENTS.clear();
    const OrderTotals money = order_totals(st.ORD, st.COM, subtotal, st.ORD.TAXABLE);
    tax = money.tax;
    st.GLO.SHIPPING = money.shipping;
    st.GLO.TOTAL = money.total;
    show_order_notes(st);
    today = st.clock->today();
}

ScreenDef past_screen(PastRun& run) {
    OrderScreenLayout look = order_screen_layout({.subtotal = held(run.subtotal),
                                                  .tax = held(run.tax),
                                                  .shipping = var(&Glo::SHIPPING),
                                                  .total = var(&Glo::TOTAL),
                                                  .today = &run.today,
                                                  .extension = &run.extension});
    // A document, window or question over the lines: the rows are read
    // again afterwards (they share the line buffer).
    auto over_lines = [](void (*proc)(Station&)) {
        return [proc](ScreenCtx& c) {
            proc(c.st);
            c.list.refill();
        };
    };
    return ScreenDef{
        .help = "PINVHELP",
        .window = bare_screen(),
        .texts = joined(std::move(look.texts),
                        {{{1, 1, "F1-HELP  F2-DETAILS  F3-DESCRIPTION  F4-CONVERT BACK TO QUOTE"},
                          {kOrderShippingRow, 58, "SHIPPING:"}, {kOrderTotalRow, 61, "TOTAL:"}}}),
        .shows = std::move(look.shows),
        .header = {header_entry(PastField::Invoice, kOrderNumberRow, kOrderNumberCol, &ItemOrdRec::ORDER_NUM,
                                Picture::number(7))
                       .on_complete([&run](ScreenCtx& c) { return run.choose(c); })},
        // No form: the lines are only shown.
        .list = {.file = &DataFiles::ITEM_ORD,
                 .key = ITEM_ORD_KEYS::ORD_KEY,
                 .area = look.area,
                 .columns = std::move(look.columns),
                 .limit = {.parts = 1, .set = [&run](Station& s) { s.ITE.ORDER_NUM = run.current; }}},
        .keys = {{K_INS, KeyAt::List, [](ScreenCtx& c) { c.st.con.beep(); }},
                 {K_F(2), KeyAt::List, over_lines(SHOW_DETAIL)},
                 {K_F(3), KeyAt::List, [](ScreenCtx& c) {
                      if (c.list.count() == 0) c.st.ITEM_ORD.clear();   // no line: a blank description
                      VIEW_COMENT(c.st);
                      c.list.refill();
                  }},
                 {K_F(4), KeyAt::List, [](ScreenCtx& c) {
                      INV_QUOTE(c.st);
                      c.leave();   // converted or not
                  }},
                 {K_ALT('C'), KeyAt::List, over_lines(PAST_COST)}},
        // The selection field starts at the number of the order last worked
        // on; nothing is shown until the list returns an invoice.
        .on_open = [&run](ScreenCtx& c) {
            run.current = c.st.ITE.ORDER_NUM;
            c.st.ORDERS.clear();
            c.st.CLIENTS.clear();
        },
        .on_refresh = [&run](ScreenCtx& c) { run.refresh(c); },
        // Nothing is written: back to the selection field.
        .on_leave_list = [](ScreenCtx&) { return Go::header(); },
    };
}

// ---------------------------------------------------------------- the invoice list

// Del: the highlighted invoice deleted through DEL_ORDERS.
void delete_highlighted(Station& st, BrowseList& bl) {
    if (!bl.read_highlighted()) {   // none, or gone meanwhile
        st.con.beep();
        bl.refill();
        return;
    }
    call_with(st, Request::Delete, DEL_ORDERS);
    bl.refill();
}

const ListDef& invoice_list() {
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::TYPE_KEY,
        .help = "PASTHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find Invoice :"},
                         {4, 3, "Ordered By"}, {4, 36, "Invoice Reference"}, {4, 66, "Date"}, {4, 73, "Invoice"},
                         {24, 12, "Press"}},
                        {legend(24, {{18, "[ENTER]", "to View Highlighted Invoice,"}, {55, "[DEL]", "to Delete"}})}),
        .area = {.row = 5, .col = 2, .rows = 18, .cols = 78},
        .columns = {column(2, &O::CLIENT, Picture::text(32)),
                    column(35, &O::ORDERREF, Picture::text(28)),
                    column(65, &O::DATE, Picture::date()),
                    column(73, &O::INVOICE_NUM, Picture::number(6))},
        .locator = {.row = 2, .col = 18, .width = 32, .field = ORDERS_FIELDS::CLIENT},
        .limit = {.parts = 1, .set = [](Station& s) { s.ORD.TYPE = kInvoice; }},
        .keys = {{K_DEL, delete_highlighted}},
    };
    return list;
}

// ---------------------------------------------------------------- deleting an invoice

// What the deletion knows beside the record: the order being deleted.
struct DeleteRun {
    int32_t order = 0;
};

FormDef delete_form(DeleteRun& run) {
    constexpr int kLabelCol = 5, kValueCol = 22;
    return FormDef{
        .file = &DataFiles::ORDERS,
        .help = "NOADD",
        .window = {.row = 6, .col = 12, .rows = 12, .cols = 58, .frame = Frame::Double, .fg = kPanelFg,
                   .bg = kPanelBg},
        .message_row = 2,
        .texts = {{4, kLabelCol, "INVOICE DATE   :"}, {5, kLabelCol, "INVOICE NUMBER :"},
                  {6, kLabelCol, "CLIENT NAME"}, {7, kLabelCol, "REFERENCE"},
                  {9, 5, "* * * * * * * * * * IMPORTANT ! * * * * * * * * *", kKeyFg},
                  {10, 5, "Order quantities will be added back to inventory!", kKeyFg}},
        .shows = {{4, kValueCol, Picture::date(), var(&O::DATE)},
                  {5, kValueCol, Picture::number(7), var(&O::INVOICE_NUM)},
                  {6, kValueCol, Picture::text(32), var(&O::CLIENT)},
                  {7, kValueCol, Picture::text(28), var(&O::ORDERREF)}},
        // The invoice held and as it was read: the deletion is noted before
        // the order goes, so that a station stopped between the two is
        // finished at the next start.
        .before_write = [&run](Station& st, FormCtx&) {
            run.order = st.ORD.ORDER_NUM;
            return note_invoice_deletion(st, run.order);
        },
        // The order gone: its lines, and the stock they took out back once.
        .after_save = [&run](Station& st, FormCtx&) { delete_invoice_lines(st, run.order); },
    };
}

// ---------------------------------------------------------------- the details

void detail_screen(Station& st, Screen& s, const std::string& card) {
    constexpr int kL = 3, kV = 22, kR = 48, kRV = 66, kShipL = 12, kShipV = 24;
    for (const TextAt& t : std::vector<TextAt>{
             {2, kL, "DATE OF INVOICE"}, {2, kR, "SHIPPING"},
             {3, kL, "INVOICE NUMBER"}, {3, kR, "HANDLING"},
             {4, kL, "QUOTATION NUMBER"}, {4, kR, "C.O.D."},
             {6, kL, "SALESPERSON"}, {7, kL, "REFERENCE"},
             {8, kL, "METHOD OF PAYMENT"}, {8, kR, "TERMS"},
             {9, kL, "PURCHASE ORDER #"},
             {10, kL, "CREDIT CARD #"}, {10, kR, "EXP."},
             {11, kL, "AUTHORIZATION #"}, {12, kL, "SALES TAX PCT."},
             {13, kL, "ORDER COMMENTS"},
             {16, kL, "SHIP TO:"}, {16, kShipL, "NAME"}, {17, kShipL, "ADDRESS 1"}, {18, kShipL, "ADDRESS 2"},
             {19, kShipL, "CITY"}, {20, kShipL, "STATE"}, {20, 32, "ZIP CODE"}, {21, kShipL, "ATTENTION"}})
        add_text(s, t);
    legend(s, 23, {{3, "[F2]", "Reprint Invoice"}, {kR, "[F8]", "Reprint Packing List", kR + 6}});
    legend(s, 24, {{3, "[F7]", "Reprint Detail Ticket"}, {kR, "[ESC]", "Exit This Screen"}});
    OrdersRec& o = st.ORD;
    const Picture charge = Picture::money(12);
    // Drawn before every key: a document's windows over it are gone then.
    s.before_key = [&s, &o, &card, charge] {
        s.show(2, kV, Picture::date(), Binding(&o.DATE));
        s.show(2, kRV, charge, Binding(&o.SHIP_AMT));
        s.show(3, kV, Picture::number(7), Binding(&o.INVOICE_NUM));
        s.show(3, kRV, charge, Binding(&o.OTHER_AMT));
        s.show(4, kV, Picture::number(7), Binding(&o.ORDER_NUM));
        s.show(4, kRV, charge, Binding(&o.COD_AMT));
        s.show(6, kV, Picture::text(32), Binding(&o.SALESPERSON));
        s.show(7, kV, Picture::text(28), Binding(&o.ORDERREF));
        s.show(8, kV, Picture::text(20), Binding(&o.PAYMETHOD));
        s.show(8, kRV - 12, Picture::text(13), Binding(&o.TERMS));
        s.show(9, kV, Picture::text(25), Binding(&o.PO));
        s.show(10, kV, fit(card, 25));
        s.show(10, kRV - 12, Picture::text(10), Binding(&o.EXPDATE));
        s.show(11, kV, Picture::text(12), Binding(&o.AUTHORIZE));
        s.show(12, kV, Picture::number(7, 3), Binding(&o.TAXPCT));
        const std::u32string notes = utf8_decode(o.NOTES.str());
        for (int line = 0; line < 3; ++line) {
            const size_t from = static_cast<size_t>(line) * 35;
            s.show(13 + line, kV, fit(from < notes.size() ? utf8_encode(notes.substr(from, 35)) : std::string(), 35));
        }
        s.show(16, kShipV, Picture::text(32), Binding(&o.SHIPTO));
        s.show(17, kShipV, Picture::text(32), Binding(&o.SHIPADD1));
        s.show(18, kShipV, Picture::text(32), Binding(&o.SHIPADD2));
        s.show(19, kShipV, Picture::text(17), Binding(&o.SHIPCITY));
        s.show(20, kShipV, Picture::text(3), Binding(&o.SHIPSTATE));
        s.show(20, 42, Picture::text(10), Binding(&o.SHIPZIP));
        s.show(21, kShipV, Picture::text(26), Binding(&o.SHIPATTN));
    };
}

}  // namespace

void PAST_INVOICE(Station& st) {
    if (st.ORDERS.records() == 0) {
        NO_RECORDS(st);
        return;
    }
    PastRun run;
    const ScreenDef screen = past_screen(run);
    run_screen(st, screen);
}

void VIEW_PAST(Station& st) { run_list(st, invoice_list()); }

void DEL_ORDERS(Station& st) {
    // Only ever a deletion: the form has nothing to add or change.
    if (st.GLO.REQUEST != Request::Delete) return;
    DeleteRun run;
    const FormDef form = delete_form(run);
    run_form(st, form);
}

void SHOW_DETAIL(Station& st) {
    Screen s(st.con, full_screen(), "SDHELP");
    const std::string card = masked_card(st.ORD.CCNUM.view());
    detail_screen(st, s, card);
    s.open();
    for (;;) {
        const int k = wait_for_one_of(s, {K_F(2), K_F(7), K_F(8), K_ESC, K_CTRL_ESC});
        if (k == K_ESC || k == K_CTRL_ESC) break;
        call_with(st, st.GLO.REQUEST, k == K_F(2) ? PRINT_ORDHOW : k == K_F(8) ? PRINT_PACK : PRINT_TICHOW);
    }
    s.before_key = nullptr;
}

void PAST_COST(Station& st) { show_cost_window(st, st.ORD.SUBTOTAL, st.ORD.COST); }

}  // namespace orb
