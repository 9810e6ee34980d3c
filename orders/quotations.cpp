// VIEW_ORDS, ADD_ORDERS, LIST_CLI, PICK_ORD and COPY_ORD, declared on the list
// and form engines, and copy_order_lines, which both copies use.
//
// Names alike, which is which:
//   VIEW_CLI      the client list with the client form (parties/clients.cpp)
//   LIST_CLI      the client list of the new order form (here)
//   PICK_CLIENT   a window of clients by name, for choosing (parties/clients.cpp)
//   PICK_CLI      the open invoices by client, for choosing (parties/clients.cpp)
//   PICK_CLI_FRM  the form asking a statement's client (parties/clients.cpp)
//   VIEW_CLI_VEN  the menu of the client and vendor lists (parties/cli_ven_menu.cpp)
//   VIEW_ORDS     the quotations, for the order screen to take one from (here)
//   PICK_ORD      every order by number, for choosing one to copy from (here)
//   ADD_ORDERS    the header form of a quotation ("New Order Form") (here)
//   ORDER_ENTRY   the order screen (orders/order_entry.cpp)
#include "orders/quotations.hpp"
#include "orders/order_type.hpp"

#include <optional>
#include <vector>

#include "shell/engines/stop_message.hpp"
#include "data/station/station.hpp"
#include "parties/clients.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {

namespace {

using O = OrdersRec;

// ---------------------------------------------------------------- the lines of an order

// The lines of order ORDER through ITE:ORD_KEY: equal key values keep record
// order, so these are the order's lines in the order they were added. RECNOS,
// when given, gets their record numbers. False after a read error (shown).
bool read_lines(Station& st, int32_t order, std::vector<ItemOrdRec>* lines, std::vector<int64_t>* recnos) {
    auto& f = st.ITEM_ORD;
    f.clear();
    st.ITE.ORDER_NUM = order;
    f.set_from(ITEM_ORD_KEYS::ORD_KEY);
    while (f.next()) {
        if (st.ITE.ORDER_NUM != order) return true;
        if (lines) lines->push_back(st.ITE);
        if (recnos) recnos->push_back(f.recno());
    }
    if (f.errorcode() == ERR_NOT_AVAILABLE) return true;
    stop_message(st, "Error: " + f.error() + " Reading ITEM_ORD");
    return false;
}

// Deletes every line of order ORDER; a line that cannot be deleted is said
// with the stop message and the others are still deleted.
void delete_lines(Station& st, int32_t order) {
    std::vector<int64_t> recnos;
    read_lines(st, order, nullptr, &recnos);
    auto& f = st.ITEM_ORD;
    for (int64_t rn : recnos) {
        if (!f.get_recno(rn)) {
            if (f.errorcode() == ERR_RECORD_NOT_FOUND) continue;   // another station deleted it
            stop_on_error(st, f, Request::Delete);
            continue;
        }
        if (!f.del()) stop_on_error(st, f, Request::Delete);
    }
}

// ---------------------------------------------------------------- the header form

// The header form's fields, by handle.
enum class HeaderField { Date, Client, Reference, PriceClass, Tax, Count };

// What one run of the header form knows beside the record: the client it
// last chose, whose price class and tax the order follows until they are
// typed over.
struct HeaderRun {
    Str<32> client{};   // ORD:CLIENT as it was before the client field was typed over
    bool chosen = false;
    uint8_t client_class = 0;
    double client_tax = 0;
};

FormDef header_form(HeaderRun& run) {
    using F = HeaderField;
    // A value of the chosen client, none before a client is chosen.
    auto of_client = [&run]<class T>(T HeaderRun::*m) {
        return Follows<T>([&run, m](Station&) -> std::optional<T> {
            if (!run.chosen) return std::nullopt;
            return run.*m;
        });
    };
    return FormDef{
        .file = &DataFiles::ORDERS,
        .help = "AOHELP",
        .window = {.row = 1, .col = 14, .rows = 10, .cols = 54, .frame = Frame::Double,
                   .title = " New Order Form "},
        .message_row = 3,
        .fields = {
            entry(F::Date, 5, 19, &O::DATE, Picture::date()).label(5, 4, "ORDER DATE"),
            entry(F::Client, 6, 19, &O::CLIENT, Picture::text(32))
                .label(6, 4, "CLIENT NAME")
                .check([&run](Station& st, FormCtx&) {
                    st.CLIENTS.clear();
                    st.CLI.CLIENT = st.ORD.CLIENT.view();
                    if (!choose_through_list(st, st.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, LIST_CLI)) {
                        // Nothing chosen: the order keeps the client it had.
                        st.ORD.CLIENT = run.client.view();
                        return Check::go(F::Date);
                    }
                    st.ORD.CLIENT = st.CLI.CLIENT.view();
                    st.ORD.CLIENT_NO = st.CLI.CLIENT_NO;
                    run.client = st.ORD.CLIENT.view();
                    run.chosen = true;
                    run.client_class = st.CLI.PRICECLASS;
                    run.client_tax = st.CLI.TAXPCT;
                    return Check::pass();
                }),
            entry(F::Reference, 7, 19, &O::ORDERREF, Picture::text(28)).label(7, 4, "REFERENCE"),
            // The client's class, when the reference is completed.
            entry(F::PriceClass, 8, 19, &O::PRICECLASS, Picture::number(1))
                .label(8, 4, "PRICE CLASS")
                .range(1, 3)
                .follows(of_client(&HeaderRun::client_class).after(F::Reference)),
            // The client's tax, when the price class is completed.
            entry(F::Tax, 9, 19, &O::TAXPCT, Picture::number(7, 3))
                .label(9, 4, "SALES TAX %")
                .follows(of_client(&HeaderRun::client_tax).after(F::PriceClass)),
        },
        .on_open = [&run](Station& st) {
            run.client = st.ORD.CLIENT.view();
            if (st.GLO.REQUEST == Request::Delete) return;   // a delete shows the order as it is
            st.ORD.TYPE = kQuotation;
            if (st.ORD.DATE == 0) st.ORD.DATE = st.clock->today();
        },
        .defaults = [](Station& st) {
            st.ORD.INVOICE_NUM = 0;
            st.ORD.INV_ADJUSTED.clear();
        },
        .after_save = [](Station& st, FormCtx& c) {
            if (c.action == Request::Delete) delete_lines(st, st.ORD.ORDER_NUM);
        },
    };
}

// ---------------------------------------------------------------- the quotation list

// F4: the lines of a picked order into a new quotation, whose header is
// entered anew. Esc in the pick list leaves the quotation list.
void copy_into_new(Station& st, BrowseList& bl) {
    if (!bl.read_highlighted()) st.ORDERS.clear();   // the pick list opens at the first order
    st.GLO.REQUEST = Request::Choose;
    if (PICK_ORD(st) == Pick::Left) {
        bl.leave();
        return;
    }
    const int32_t source = st.ORD.ORDER_NUM;

    auto& f = st.ORDERS;
    const int64_t number = reserve_number(f, ORDERS_KEYS::ORDER_KEY);
    if (number == 0) {
        stop_on_error(st, f, Request::Add);
        bl.refill();
        return;
    }
    st.GLO.REQUEST = Request::AddReserved;
    ADD_ORDERS(st);

    // Saved or not, the copy stays, as a quotation. It is found by its number
    // (the form adds it anew should the reservation have gone meanwhile).
    const RecordCopy header = copy_record(f);
    f.clear();
    st.ORD.ORDER_NUM = static_cast<int32_t>(number);
    const bool there = f.get(ORDERS_KEYS::ORDER_KEY);
    if (!there && f.errorcode() != ERR_RECORD_NOT_FOUND) {
        stop_on_error(st, f, Request::Change);
        bl.refill();
        return;
    }
    restore_record(f, header);
    st.ORD.ORDER_NUM = static_cast<int32_t>(number);
    st.ORD.TYPE = kQuotation;
    st.ORD.INVOICE_NUM = 0;
    st.ORD.INV_ADJUSTED.clear();
    // Gone altogether (deleted by another station): it is added again.
    if (!(there ? f.put() : f.add())) {
        stop_on_error(st, f, there ? Request::Change : Request::Add);
        bl.refill();
        return;
    }
    const int64_t at = f.recno();

    {
        Window w = st.con.open_window({.row = 11, .col = 29, .rows = 3, .cols = 22, .frame = Frame::Single,
                                       .title = {}, .fg = kPanelFg, .bg = kPanelBg});
        st.con.show(12, 30, center("Copying Quote...", 20));
        st.con.hide_cursor();
        st.con.refresh();
        copy_order_lines(st, source, static_cast<int32_t>(number));
    }
    bl.page_around(at);
}

// Alt-C: the lines of a picked order into the highlighted quotation.
void copy_into_highlighted(Station& st, BrowseList& bl) {
    if (!bl.read_highlighted()) {
        st.con.beep();
        bl.refill();
        return;
    }
    const int64_t rn = st.ORDERS.recno();
    COPY_ORD(st);
    bl.page_around(rn);
}

const ListDef& quotation_list() {
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::TYPE_KEY,
        .help = "VOHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find Quote :"},
                         {4, 3, "Ordered By"}, {4, 36, "Quotation Reference"}, {4, 66, "Date"}, {4, 75, "Quote"}},
                        {legend(24, {{3, "[ENTER]", "View Order"}, {23, "[INS]", "Add New Order"},
                                     {44, "[DEL]", "Delete Order"}, {64, "[F4]", "Copy Quote"}})}),
        .area = {.row = 5, .col = 2, .rows = 18, .cols = 78},
        .columns = {column(2, &O::CLIENT, Picture::text(32)),
                    column(35, &O::ORDERREF, Picture::text(28)),
                    column(65, &O::DATE, Picture::date()),
                    column(73, &O::ORDER_NUM, Picture::number(6))},
        .locator = {.row = 2, .col = 16, .width = 32, .field = ORDERS_FIELDS::CLIENT},
        .form = ADD_ORDERS,
        .number_key = ORDERS_KEYS::ORDER_KEY,
        .limit = {.parts = 1, .set = [](Station& s) { s.ORD.TYPE = kQuotation; }},
        .keys = {
            {K_F(4), copy_into_new},
            {K_ALT('C'), copy_into_highlighted},
        },
    };
    return list;
}

}  // namespace

void VIEW_ORDS(Station& st) { run_list(st, quotation_list()); }

void ADD_ORDERS(Station& st) {
    HeaderRun run;
    const FormDef form = header_form(run);
    run_form(st, form);
}

void LIST_CLI(Station& st) {
    // The client list with more rows and its own help and legend.
    static const ListDef list = [] {
        ListDef d = client_list();
        d.help = "LCHELP";
        d.area.rows = 17;
        std::vector<TextAt> texts;
        for (const TextAt& t : d.texts)
            if (t.row < d.area.row) texts.push_back(t);   // the find field's label and the headings
        const int legend_row = d.area.row + d.area.rows + 1;
        d.texts = joined(std::move(texts),
                         {legend(legend_row, {{20, "[ENTER]", "Select Client"}, {45, "[INS]", "Add New Client"}})});
        return d;
    }();
    run_list(st, list);
}

Pick PICK_ORD(Station& st) {
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::ORDER_KEY,
        .help = "C_POHELP",
        .window = {.row = 5, .col = 1, .rows = 16, .cols = 80, .frame = Frame::Double,
                   .title = " Copy From Order "},
        .texts = joined({{2, 3, "Find Quote :"},
                         {4, 2, "Order #"}, {4, 9, "Quotation Name / Reference"}, {4, 43, "Date"},
                         {4, 51, "Inv.Num"}, {4, 59, "Type"}},
                        {legend(15, {{32, "[ENTER]", "to Select"}})}),
        .area = {.row = 5, .col = 2, .rows = 9, .cols = 78},
        .columns = {column(1, &O::ORDER_NUM, Picture::number(6)),
                    column(8, &O::CLIENT, Picture::text(17)),
                    column(26, &O::ORDERREF, Picture::text(15)),
                    column(42, &O::DATE, Picture::date()),
                    column(51, &O::INVOICE_NUM, Picture::number(6)),
                    column(58, &O::TYPE, Picture::text(9)),
                    column(68, &O::TOTAL, Picture::money(11))},
        .locator = {.row = 2, .col = 16, .width = 7, .field = ORDERS_FIELDS::ORDER_NUM, .numeric = true},
    };
    const Request called_with = st.GLO.REQUEST;
    run_list(st, list);
    return called_with == Request::Choose && st.GLO.REQUEST == Request::Done ? Pick::Chosen : Pick::Left;
}

void COPY_ORD(Station& st) {
    const int32_t target = st.ORD.ORDER_NUM;
    const Request saved = st.GLO.REQUEST;
    auto& f = st.ORDERS;

    // The order as it stands in the buffer is written first.
    const RecordCopy order = copy_record(f);
    f.clear();
    st.ORD.ORDER_NUM = target;
    const bool found = f.get(ORDERS_KEYS::ORDER_KEY);
    restore_record(f, order);
    if (!found || !f.put()) {
        // Gone or not writable: nothing is copied into it.
        stop_on_error(st, f, Request::Change);
        st.GLO.REQUEST = saved;
        return;
    }

    // The order to copy from, chosen in PICK_ORD, and its lines added to this one.
    st.GLO.REQUEST = Request::Choose;
    if (PICK_ORD(st) == Pick::Chosen) copy_order_lines(st, st.ORD.ORDER_NUM, target);

    // The order read again into the buffer (as it was written, should another station have
    // deleted it meanwhile).
    f.clear();
    st.ORD.ORDER_NUM = target;
    if (!f.get(ORDERS_KEYS::ORDER_KEY)) restore_record(f, order);
    st.GLO.REQUEST = saved;
}

int copy_order_lines(Station& st, int32_t from, int32_t to) {
    std::vector<ItemOrdRec> lines;
    if (!read_lines(st, from, &lines, nullptr)) return -1;
    auto& f = st.ITEM_ORD;
    int added = 0;
    bool failed = false;
    for (const ItemOrdRec& line : lines) {
        f.clear();
        st.ITE = line;
        st.ITE.ORDER_NUM = to;
        if (f.add()) ++added;
        else {
            failed = true;
            stop_on_error(st, f, Request::Add);
        }
    }
    return failed ? -1 : added;
}

}  // namespace orb
