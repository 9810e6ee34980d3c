// The layout the order screen and the invoice records share.
#include "orders/order_screen_layout.hpp"

#include <string>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/station/station.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/palette.hpp"

namespace orb {

namespace {

constexpr int kNotesFg = kPanelFg, kNotesBg = kPanelBg;   // the comment area
constexpr int kValueCol = 20, kRightLabelCol = 55;

}  // namespace

// The result keeps the `today` and `extension` pointers inside its callbacks, so what they point
// to must live as long as the screen that uses the layout. PAST_INVOICE keeps both in its PastRun,
// declared before the screen definition and alive until run_screen returns.
OrderScreenLayout order_screen_layout(const OrderScreenValues& v) {
    using L = ItemOrdRec;
    const Picture name = Picture::text(32);
    const Picture money = Picture::money(13);
    // Copied out of `v` so that the callbacks below capture the pointers themselves: `v` may be a
    // temporary, as in past_screen, and is gone by the time a row is drawn.
    double* extension = v.extension;
    int32_t* today = v.today;
    return OrderScreenLayout{
        .texts = {{3, 3, "Ordered By     :"}, {3, kRightLabelCol, "Quote Number   :"},
                  {4, 3, "Client Name    :"}, {4, kRightLabelCol, "Invoice Number :"},
                  {5, 3, "Client Address :"}, {5, kRightLabelCol, "Price Class    :"},
                  {6, 57, "Order Date   :"}, {7, 57, "Phone  :"},
                  {9, 1, "PART#"}, {9, 23, "QTY  DESCRIPTION"}, {9, 58, "UNIT COST"}, {9, 71, "EXTENSION"},
                  {20, 57, "Sub-Total:"}, {21, 22, "Comments:"}, {21, 61, "% Tax:"}},
        .shows = {{3, kValueCol, name, var(&ClientsRec::ORDEREDBY)},
                  {4, kValueCol, name, var(&OrdersRec::CLIENT)},
                  {4, kOrderNumberCol, Picture::number(7), var(&OrdersRec::INVOICE_NUM)},
                  {5, kValueCol, name, var(&ClientsRec::ADD1)},
                  {5, 78, Picture::number(1), var(&OrdersRec::PRICECLASS)},
                  {6, kValueCol, name, var(&ClientsRec::ADD2)},
                  {6, kOrderNumberCol, Picture::date(), var(&OrdersRec::DATE)},
                  {7, kValueCol, Picture::text(17), var(&ClientsRec::CITY)},
                  {7, 38, Picture::text(3), var(&ClientsRec::STATE)},
                  {7, 42, Picture::text(10), var(&ClientsRec::ZIP)},
                  {7, 66, Picture::phone(), var(&ClientsRec::DAYPHONE)},
                  {21, 55, Picture::number(6, 3), var(&OrdersRec::TAXPCT)},
                  {1, 72, Picture::date(), [today](Station&) { return Binding(today); }},
                  {20, kOrderMoneyCol, money, v.subtotal},
                  {21, kOrderMoneyCol, money, v.tax},
                  {kOrderShippingRow, kOrderMoneyCol, money, v.shipping},
                  {kOrderTotalRow, kOrderMoneyCol, money, v.total}},
        .area = {.row = 10, .col = 1, .rows = 9, .cols = 80},
        .columns = {column(1, &L::PART_NUM, Picture::text(18)),
                    column(19, &L::QTY, Picture::number(8).with_sign()),
                    column(28, &L::PRODDESC, Picture::text(27)),
                    column(56, &L::ORDERPRICE, Picture::money(11)),
                    column(kOrderMoneyCol, [extension](Station& s) {
                        *extension = s.ITE.QTY * s.ITE.ORDERPRICE;
                        // All rows share this one double, so it holds a row's figure only until
                        // the next row is made. The line must already be in the ITE buffer: QTY 3
                        // at 19.50 gives 58.50.
                        return Binding(extension);
                    }, money)},
    };
}

// Decoded first so that the cuts count characters, not bytes, and never split a multi-byte one.
// Characters past the 105th are not shown.
void show_order_notes(Station& st) {
    const std::u32string notes = utf8_decode(st.ORD.NOTES.str());
    Console& con = st.con;
    // The console's colours are shared with whatever draws next, so they are kept here and put
    // back after the loop.
    const int fg = con.fg(), bg = con.bg();
    con.set_colors(kNotesFg, kNotesBg);
    for (int line = 0; line < 3; ++line) {
        const size_t from = static_cast<size_t>(line) * 35;
        const std::string text = from < notes.size() ? utf8_encode(notes.substr(from, 35)) : std::string();
        con.show(22 + line, 22, fit(text, 35));
    }
    con.set_colors(fg, bg);
}

bool order_chosen_through(ScreenCtx& c, void (*list)(Station&)) {
    Station& st = c.st;
    const int32_t typed = st.ITE.ORDER_NUM;
    // Cleared before the number is set, since clearing afterwards would wipe the key the lookup
    // needs.
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = typed;
    // The result is ignored: a number that matches no order is not refused here, and the list
    // opens all the same.
    st.ORDERS.get(ORDERS_KEYS::ORDER_KEY);   // positions the list
    // Only Done counts as a choice. PastRun::choose then takes the order number from ORD, which
    // may differ from the one typed, and leaves the screen on false.
    return call_with(st, Request::Choose, list, c.request) == Request::Done;
}

}  // namespace orb
