// ORDER_ENTRY, SHOW_COST and VIEW_COMENT. The line list is the list engine's
// BrowseList inside the order screen, limited to the lines of the order
// being edited.
#include "orders/order_entry.hpp"

#include <string>

#include "data/station/station.hpp"
#include "inventory/items.hpp"
#include "orders/line_items.hpp"
#include "orders/order_totals.hpp"
#include "orders/quotations.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {

namespace {

constexpr int kNotesFg = kPanelFg, kNotesBg = kPanelBg;   // the comment area
constexpr int kValueCol = 20, kRightLabelCol = 55, kRightValueCol = 72, kMoneyCol = 68;
constexpr int kFirstLineRow = 10, kLineRows = 9;

Picture money() { return Picture::money(13); }
Picture quantity() { return Picture::number(8).with_sign(); }

class OrderScreen {
public:
    explicit OrderScreen(Station& st)
        : st_(st),
          request_(st.GLO.REQUEST),
          lines_def_(make_lines_def()),
          s_(st.con, bare_screen(), "OEHELP"),
          bl_(st, lines_def_) {}

    void run();

private:
    ListDef make_lines_def() {
        using L = ItemOrdRec;
        return ListDef{
            .file = &DataFiles::ITEM_ORD,
            .key = ITEM_ORD_KEYS::ORD_KEY,
            .area = {.row = kFirstLineRow, .col = 1, .rows = kLineRows, .cols = 80},
            .columns = {column(1, &L::PART_NUM, Picture::text(18)),
                        column(19, &L::QTY, quantity()),
                        column(28, &L::PRODDESC, Picture::text(27)),
                        column(56, &L::ORDERPRICE, Picture::money(11)),
                        column(kMoneyCol, [this](Station& s) {
                            extension_ = s.ITE.QTY * s.ITE.ORDERPRICE;
                            return Binding(&extension_);
                        }, money())},
            .limit = {.parts = 1, .set = [this](Station& s) { s.ITE.ORDER_NUM = current_; }},
        };
    }

    void declare();
    void refresh();
    LineSums work_out_money();
    void show_header();
    void show_notes_line(int row, int line);

    bool choose_order();
    void open_lines();
    void enter_list();
    void list_key(int k);
    double line_extension() const { return st_.ITE.QTY * st_.ITE.ORDERPRICE; }
    bool add_line();
    void change_line();
    void delete_line();
    void copy_lines();
    void compute_cost();
    void totals_into_order();
    void save_order();
    bool store_totals();
    void store_totals_now();

    Station& st_;
    const Request request_;   // GLO:REQUEST as the screen was called
    double extension_ = 0;    // the row being made
    int32_t current_ = 0;     // the order being edited
    int64_t order_recno_ = 0;
    double running_ = 0;      // the running sub-total
    OrderTotals money_{};     // tax, financing options, shipping and total, as last worked out
    uint64_t rows_of_ = 0;    // the fingerprint of the lines when the rows were last filled
    bool chosen_ = false;     // an order is chosen (cleared when it ends up without lines)
    bool unsaved_ = false;    // the lines were open since the totals were last stored
    ListDef lines_def_;
    Screen s_;
    BrowseList bl_;
    int f_first_ = 0, f_quote_ = 0, f_between_ = 0, f_list_ = 0;
};

void OrderScreen::declare() {
    s_.text(1, 1, "ORDER ENTRY SCREEN  F1-HELP F2-DETAILS");
    s_.text(1, 40, "F3-DESCRIPTION F4-COPY ORDER");
    s_.text(3, 3, "Ordered By     :");
    s_.text(3, kRightLabelCol, "Quote Number   :");
    s_.text(4, 3, "Client Name    :");
    s_.text(4, kRightLabelCol, "Invoice Number :");
    s_.text(5, 3, "Client Address :");
    s_.text(5, kRightLabelCol, "Price Class    :");
    s_.text(6, 57, "Order Date   :");
    s_.text(7, 57, "Phone  :");
    s_.text(9, 1, "PART#");
    s_.text(9, 23, "QTY  DESCRIPTION");
    s_.text(9, 58, "UNIT COST");
    s_.text(9, 71, "EXTENSION");
    s_.text(20, 2, "FINANCING OPTIONS");
    s_.text(20, 57, "Sub-Total:");
    s_.text(21, 22, "Comments:");
    s_.text(21, 61, "% Tax:");
    s_.text(22, 58, "Shipping:");
    s_.text(24, 61, "Total:");
    for (int row = 22; row <= 24; ++row) s_.text(row, 8, "=");

    f_first_ = s_.hidden();
    f_quote_ = s_.entry(3, kRightValueCol, Picture::number(7), &st_.ITE.ORDER_NUM);
    f_between_ = s_.hidden();
    f_list_ = s_.list(kFirstLineRow, 1, kLineRows, 80, bl_.highlight_var());
    bl_.attach(s_, f_list_);
    for (int k : {K_F(2), K_F(3), K_F(4), K_ALT('C'), K_CTRL_ENTER}) s_.alert(k);
    s_.before_key = [this] { refresh(); };
}

void OrderScreen::show_notes_line(int row, int line) {
    std::u32string notes = utf8_decode(st_.ORD.NOTES.str());
    const size_t from = static_cast<size_t>(line) * 35;
    std::string text = from < notes.size() ? utf8_encode(notes.substr(from, 35)) : std::string();
    Console& con = st_.con;
    const int fg = con.fg(), bg = con.bg();
    con.set_colors(kNotesFg, kNotesBg);
    con.show(row, 22, fit(text, 35));
    con.set_colors(fg, bg);
}

void OrderScreen::show_header() {
    Picture name = Picture::text(32);
    s_.show(3, kValueCol, name, &st_.CLI.ORDEREDBY);
    s_.show(4, kValueCol, name, &st_.ORD.CLIENT);
    s_.show(4, kRightValueCol, Picture::number(7), &st_.ORD.INVOICE_NUM);
    s_.show(5, kValueCol, name, &st_.CLI.ADD1);
    s_.show(5, 78, Picture::number(1), &st_.ORD.PRICECLASS);
    s_.show(6, kValueCol, name, &st_.CLI.ADD2);
    s_.show(6, kRightValueCol, Picture::date(), &st_.ORD.DATE);
    s_.show(7, kValueCol, Picture::text(17), &st_.CLI.CITY);
    s_.show(7, 38, Picture::text(3), &st_.CLI.STATE);
    s_.show(7, 42, Picture::text(10), &st_.CLI.ZIP);
    s_.show(7, 66, Picture::phone(), &st_.CLI.DAYPHONE);
}

// Before every key: the header from the files, the taxable amount from every
// line and its item, then tax, financing options, shipping and total.
void OrderScreen::refresh() {
    st_.GLO.REQUEST = request_;
    st_.ITE.ORDER_NUM = current_;
    // The client of the order, or a blank client block when it is gone.
    st_.CLI.CLIENT = st_.ORD.CLIENT.view();
    if (st_.ORD.CLIENT.view().empty() || !st_.CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) st_.CLIENTS.clear();
    show_header();

    // Lines changed since the rows were filled (by another station, or by
    // this one): the rows again, so that they add up to the sub-total.
    const LineSums sums = work_out_money();
    if (chosen_ && sums.fingerprint != rows_of_) {
        rows_of_ = sums.fingerprint;
        bl_.refill();
        bl_.draw();
    }

    s_.show(21, 55, Picture::number(6, 3), &st_.ORD.TAXPCT);
    s_.show(22, 3, Picture::text(5), &st_.COM.TIMEFIN3);
    s_.show(23, 3, Picture::text(5), &st_.COM.TIMEFIN4);
    s_.show(24, 3, Picture::text(5), &st_.COM.TIMEFIN5);
    for (int i = 0; i < 3; ++i) show_notes_line(22 + i, i);
    int32_t today = st_.clock->today();
    s_.show(1, 72, Picture::date(), &today);

    s_.show(20, kMoneyCol, money(), &st_.GLO.SUBTOTAL);
    s_.show(21, kMoneyCol, money(), &st_.GLO.TAX);
    s_.show(22, 9, Picture::money(12), &money_.option3);
    s_.show(23, 9, Picture::money(12), &money_.option4);
    s_.show(24, 9, Picture::money(12), &money_.option5);
    s_.show(22, kMoneyCol, money(), &st_.GLO.SHIPPING);
    s_.show(24, kMoneyCol, money(), &st_.GLO.TOTAL);
}

// The taxable amount from every line and its item, then the sub-total, tax,
// shipping and total into the globals. The running sub-total follows every
// add, change, delete and copy made here; the pass reads what is on file, so
// a line another station added or changed meanwhile is counted too.
LineSums OrderScreen::work_out_money() {
    LineSums sums;
    if (chosen_) {
        sums = order_line_sums(st_, current_);
        running_ = sums.subtotal;
    }
    st_.GLO.SUBTOTAL = running_;
    st_.GLO.TAXABLE = sums.taxable;
    st_.ORD.TAXABLE = sums.taxable;
    money_ = order_totals(st_.ORD, st_.COM, st_.GLO.SUBTOTAL, st_.GLO.TAXABLE);
    st_.GLO.TAX = money_.tax;
    st_.GLO.SHIPPING = money_.shipping;
    st_.GLO.TOTAL = money_.total;
    return sums;
}

// The quote number completed: the quotation list, positioned at the typed
// number. False when the user left it.
bool OrderScreen::choose_order() {
    const int32_t typed = st_.ITE.ORDER_NUM;
    st_.ORDERS.clear();
    st_.ORD.ORDER_NUM = typed;
    st_.ORDERS.get(ORDERS_KEYS::ORDER_KEY);   // positions the list
    const bool picked = call_with(st_, Request::Choose, VIEW_ORDS, request_) == Request::Done;
    if (!picked) return false;
    current_ = st_.ORD.ORDER_NUM;
    order_recno_ = st_.ORDERS.recno();
    st_.ITE.ORDER_NUM = current_;
    s_.display(f_quote_);
    open_lines();
    chosen_ = true;
    return true;
}

// The lines of the current order from its first line, and their sum.
void OrderScreen::open_lines() {
    running_ = order_line_sums(st_, current_).subtotal;
    bl_.renew_limit();
    bl_.first_page();
    bl_.draw();
}

// The cursor into the list; an order without lines gets its first line at
// once, and one that still has none goes back to the quote number.
void OrderScreen::enter_list() {
    unsaved_ = true;
    if (bl_.count() == 0 && !add_line()) {
        bl_.draw();
        if (bl_.count() == 0) {
            // Left without a line (its last one deleted, the line form that
            // opened by itself abandoned): the save on leaving the lines is
            // never reached, and the order must not keep the totals of lines
            // it no longer has.
            store_totals_now();
            chosen_ = false;
            s_.select(f_quote_);
            return;
        }
    }
    bl_.draw();
    s_.select(f_list_);
}

bool OrderScreen::add_line() {
    st_.ITEM_ORD.clear();
    st_.ITE.ORDER_NUM = current_;
    const bool added = call_with(st_, Request::Add, UPDATE_ITEMS, request_) == Request::Done;
    if (!added) return false;
    running_ += line_extension();
    bl_.page_around(st_.ITEM_ORD.recno());
    return true;
}

void OrderScreen::change_line() {
    if (!bl_.read_highlighted()) {   // gone meanwhile
        bl_.refill();
        return;
    }
    const double before = line_extension();
    const bool changed = call_with(st_, Request::Change, UPDATE_ITEMS, request_) == Request::Done;
    if (!changed) return;
    running_ += line_extension() - before;
    bl_.page_around(st_.ITEM_ORD.recno());
}

void OrderScreen::delete_line() {
    if (!bl_.read_highlighted()) {
        bl_.refill();
        return;
    }
    const double before = line_extension();
    const bool deleted = call_with(st_, Request::Delete, UPDATE_ITEMS, request_) == Request::Done;
    if (!deleted) return;
    running_ -= before;
    bl_.refill();
}

// F4: the lines of another order copied into this one.
void OrderScreen::copy_lines() {
    const int32_t order = current_;
    // COPY_ORD writes the order in the buffer back first: it must be the
    // order as it is on file (with its totals), not the copy read when it
    // was chosen.
    compute_cost();
    totals_into_order();
    if (!store_totals()) return;
    COPY_ORD(st_);
    st_.ITEM_ORD.clear();
    {
        Window w = st_.con.open_window({.row = 12, .col = 31, .rows = 3, .cols = 19, .frame = Frame::Single});
        st_.con.show(13, 33, "Copying Quote");
        st_.con.refresh();
        st_.ORD.ORDER_NUM = order;
        st_.ITE.ORDER_NUM = order;
        running_ = order_line_sums(st_, order).subtotal;
    }
    bl_.first_page();
}

void OrderScreen::compute_cost() { st_.GLO.COST = order_line_sums(st_, current_).cost; }

void OrderScreen::totals_into_order() {
    st_.ORD.COST = st_.GLO.COST;
    st_.ORD.SUBTOTAL = st_.GLO.SUBTOTAL;
    st_.ORD.TAX = st_.GLO.TAX;
    st_.ORD.TOTAL = st_.GLO.TOTAL;
}

// Writes the order's totals (cost, sub-total, taxable amount, tax, total) onto
// the order as it is on file, so that a header another station changed
// meanwhile is kept; the buffer then holds the order as written. A failure
// is shown as the stop message.
bool OrderScreen::store_totals() {
    const OrdersRec totals = st_.ORD;
    if (!hold_record(st_, st_.ORDERS, order_recno_)) {
        stop_on_error(st_, st_.ORDERS, Request::Change);
        return false;
    }
    st_.ORD.COST = totals.COST;
    st_.ORD.SUBTOTAL = totals.SUBTOTAL;
    st_.ORD.TAXABLE = totals.TAXABLE;
    st_.ORD.TAX = totals.TAX;
    st_.ORD.TOTAL = totals.TOTAL;
    if (!st_.ORDERS.put()) {
        stop_on_error(st_, st_.ORDERS, Request::Change);
        return false;
    }
    return true;
}

// The totals of the lines as they are now, stored.
void OrderScreen::store_totals_now() {
    work_out_money();
    compute_cost();
    totals_into_order();
    store_totals();
    unsaved_ = false;
}

// Esc from the lines: the order's totals are stored, and an invoice with a
// balance records the deposit taken on its detail form. (The totals are
// stored also when the lines add up to 0: an order whose lines were all
// deleted must not keep the totals of lines it no longer has.)
void OrderScreen::save_order() {
    compute_cost();
    totals_into_order();
    const bool stored = store_totals();
    if (stored && st_.ORD.TYPE.view() == "INVOICE" && st_.ORD.BALANCE > 0) {
        st_.PAYMENTS.clear();
        st_.PMT.ORDER_NUM = st_.ORD.ORDER_NUM;
        st_.PMT.INVOICE_NUM = st_.ORD.INVOICE_NUM;
        st_.PMT.CLIENT = st_.ORD.CLIENT.view();
        st_.PMT.CLIENT_NO = st_.ORD.CLIENT_NO;
        st_.PMT.DATE = st_.ORD.DATE;
        st_.PMT.REFERENCE = "DEPOSIT";
        st_.PMT.PAYMENT = st_.GLO.DEPOSIT;
        if (!st_.PAYMENTS.add()) stop_on_error(st_, st_.PAYMENTS, Request::Add);
    }
    st_.GLO.DEPOSIT = 0;
    unsaved_ = false;
}

void OrderScreen::list_key(int k) {
    // The function keys act on the line under the cursor.
    const bool function_key = k == K_F(2) || k == K_F(3) || k == K_F(4) || k == K_ALT('C');
    if (function_key && bl_.count() > 0) bl_.read_highlighted();
    switch (k) {
        case K_INS: add_line(); break;
        case K_ENTER:
        case K_CTRL_ENTER: change_line(); break;
        case K_DEL: delete_line(); break;
        case K_F(2):
            compute_cost();
            totals_into_order();
            not_available_notice(st_, "Order details (F2)");
            bl_.refill();
            break;
        case K_F(3):
            VIEW_COMENT(st_);
            bl_.refill();
            break;
        case K_F(4): copy_lines(); break;
        case K_ALT('C'):
            compute_cost();
            SHOW_COST(st_);
            bl_.refill();
            break;
        case K_UP: case K_DOWN: case K_PGUP: case K_PGDN: case K_CTRL_PGUP: case K_CTRL_PGDN:
            bl_.on_key(k);
            break;
        default: st_.con.beep(); break;
    }
    st_.GLO.REQUEST = request_;
    bl_.draw();
    if (bl_.count() == 0) {   // the last line deleted: the order has none
        enter_list();
        return;
    }
    s_.select(f_list_);
}

void OrderScreen::run() {
    declare();
    st_.GLO.DEPOSIT = 0;
    // The quote number starts at the number of the order last worked on, so
    // Enter opens the quotation list there; nothing is chosen yet, and the
    // header stays blank until the list returns an order.
    current_ = st_.ITE.ORDER_NUM;
    st_.ORDERS.clear();
    st_.CLIENTS.clear();
    running_ = 0;
    s_.open();
    bl_.draw();
    s_.select(f_quote_);
    for (;;) {
        const int k = s_.accept();
        const int n = s_.field();
        if (k == K_CTRL_ESC) break;
        if (n == f_first_) {
            if (k == K_ESC) break;
            continue;   // a Ctrl-Enter pass goes on to the quote number
        }
        if (n == f_quote_) {
            if (k == K_CTRL_ENTER && !s_.selecting_all()) {   // every field again from the first
                s_.update();
                s_.select(f_first_);
                s_.select_all();
                continue;
            }
            if (k != K_ENTER && k != K_CTRL_ENTER && k != K_TAB && k != K_DOWN) {
                st_.con.beep();   // the function keys act on the lines
                s_.select(f_quote_);
                continue;
            }
            if (!choose_order()) break;   // the quotation list left: so is the screen
            enter_list();
            continue;
        }
        if (n == f_between_) {
            if (k == K_ESC) {
                if (chosen_) save_order();
                s_.select(f_quote_);
            } else {
                enter_list();
            }
            continue;
        }
        if (n == f_list_) {
            if (k == K_ESC) continue;   // on to the hidden field, which stores the order
            list_key(k);
        }
    }
    // Leaving at once (Ctrl-Esc) keeps the stored totals true to the lines.
    if (chosen_ && unsaved_) store_totals_now();
    st_.GLO.REQUEST = request_;
}

}  // namespace

void ORDER_ENTRY(Station& st) {
    OrderScreen screen(st);
    screen.run();
}

void SHOW_COST(Station& st) {
    double profit = st.GLO.SUBTOTAL - st.GLO.COST;
    Screen s(st.con, {.row = 8, .col = 23, .rows = 10, .cols = 35, .frame = Frame::Double, .title = " COST "},
             "SCHELP");
    s.text(3, 4, "SUB-TOTAL :");
    s.text(4, 4, "COST");
    s.text(5, 4, "PROFIT");
    s.text(6, 4, "MARGIN");
    s.pause(8, 12, "[ESC] to Exit");
    s.open();
    s.show(3, 17, Picture::money(14), &st.GLO.SUBTOTAL);
    s.show(4, 17, Picture::money(14), &st.GLO.COST);
    s.show(5, 17, Picture::money(14), &profit);
    // With no sub-total there is no margin to speak of: the place stays blank.
    if (st.GLO.SUBTOTAL != 0) {
        double margin = profit / st.GLO.SUBTOTAL * 100;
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
