// UPDATE_ITEMS, PICK_ITEM and NO_PRODUCT, declared on the form and list
// engines: the line form of an order, the inventory pick list it chooses the
// item from, and the warning shown when stock runs short.
//
// Names alike, which is which:
//   INVENTORY     the stock-taking list of the main menu (inventory/quantities.cpp)
//   VIEW_INV      the inventory list with the item form (inventory/items.cpp)
//   PICK_ITEM     the inventory list an order line picks from (here)
//   UPD_INV       the inventory item form (inventory/items.cpp)
//   UPDATE_ITEMS  an order's line form (ITEM_ORD) (here)
//   NO_RECORDS    the notice in place of a screen with nothing to show (shell/engines/dialogs.cpp)
//   NO_PRODUCT    the warning that an order line's item is short (here)
#include "orders/line_items.hpp"
#include "runtime/base/money.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "data/station/station.hpp"
#include "inventory/groups.hpp"
#include "inventory/items.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {

namespace {

using I = InvntoryRec;
using L = ItemOrdRec;


// Money and quantities are shown with two decimals.
Picture amount() { return Picture::number(10, 2); }

// ---------------------------------------------------------------- prices

// The price of an order line: the item's price of the order's class (class 1
// and 2 their own prices, any other class the class 3 price).
double order_class_price(const Station& st) {
    switch (st.ORD.PRICECLASS) {
        case 1: return st.INV.CLASS1;
        case 2: return st.INV.CLASS2;
        default: return st.INV.CLASS3;
    }
}

// Prices compare as they are shown and typed: in cents.


// The line's item into INVNTORY: the item whose part number is the line's,
// a blank record when there is none (or the line has no part number yet).
void read_line_item(Station& st) {
    st.INVNTORY.clear();
    if (st.ITE.PART_NUM.blank()) return;
    st.INV.PARTNUM = st.ITE.PART_NUM.view();
    if (!st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) st.INVNTORY.clear();
}

// The line form's fields, by handle.
enum class LineField { Part, Quantity, Price, Count };
using F = LineField;

bool same_cents(const double& a, const double& b) { return cents(a) == cents(b); }

// What one run of the line form knows beside the record.
//
// A line takes the class price of its item unless a price is in force: the
// price typed in the adjustment field (0 included: the field follows the
// item's price until typed over), or on a change the price the line was
// stored with, as long as the line keeps its item. Picking another item drops the stored price (it was the other
// item's) but never a price typed in this form.
struct LineRun {
    Str<20> part{};  // the line's item: as opened, then each item picked
    bool stored = false;  // the stored price is in force ...
    double stored_price = 0;  // ... this one
    double unit_price = 0;  // the class price shown under "UNIT PRICE"

    // The line as stored: its price stays while it keeps its item.
    void start(Station& st, bool adding) {
        part = st.ITE.PART_NUM;
        stored = !adding;
        stored_price = st.ITE.ORDERPRICE;
    }
};

// Completing the part number: the pick list, opened at the typed text.
Check pick_item(Station& st, FormCtx& c, LineRun& run) {
    st.INV.PARTNUM = st.ITE.PART_NUM.view();
    if (!choose_through_list(st, st.INVNTORY, INVNTORY_KEYS::BY_PARTNUM, PICK_ITEM)) {
        // Nothing picked: the part number as it was, the cursor on the entry
        // point (Esc there leaves the form).
        st.ITE.PART_NUM = run.part.view();
        return Check::go(FieldId::entry_point());
    }
    if (!same_text_nocase(st.INV.PARTNUM.view(), run.part.view()) && !c.typed_over(F::Price)) {
        // Another item: the price the line had was the other item's; the
        // emptied price takes the new item's.
        run.stored = false;
        st.ITE.ORDERPRICE = 0;
    }
    st.ITE.PART_NUM = st.INV.PARTNUM.view();
    run.part = st.ITE.PART_NUM;
    return Check::pass();
}

// Completing the quantity: the item's current cost, description, location
// and size into the line, the order's date and client, and the warning when
// a stock-tracked item has less on hand than a sale of this quantity needs.
void take_item(Station& st) {
    read_line_item(st);
    st.ITE.UNITCOST = st.INV.COST;
    st.ITE.PRODDESC = st.INV.PRODDESC.view();
    st.ITE.LOCATION = st.INV.LOCATION;
    // The line's total size; beyond what the field holds it stays at
    // +/-9999.9.
    st.ITE.PROD_SIZE.set_scaled(st.INV.PROD_SIZE.scaled() * static_cast<int64_t>(st.ITE.QTY));
    st.ITE.DATE = st.ORD.DATE;
    st.ITE.CLIENT_NO = st.ORD.CLIENT_NO;
    // A credit line (a negative quantity) brings goods back: no warning.
    if (st.INV.STOCK_ADJUST == "YES" && st.ITE.QTY > 0 && st.ITE.QTY > st.INV.ON_HAND) {
        call_with(st, st.GLO.REQUEST, NO_PRODUCT);   // what the warning leaves is not kept
    }
}

FormDef line_form(LineRun& run) {
    return FormDef{
        .file = &DataFiles::ITEM_ORD,
        .help = "UPITHELP",
        .window = {.row = 1, .col = 1, .rows = 7, .cols = 80, .frame = Frame::Double},
        .message_row = 2,
        .texts = {{4, 2, "PART NUMBER"}, {4, 24, "QTY"}, {4, 29, "PRODUCT DESCRIPTION"},
                  {4, 57, "UNIT PRICE"}, {4, 69, "ADJUSTMENT"}},
        .fields = {
            // Positions the pick list, which the item is always taken from.
            entry(F::Part, 5, 2, &L::PART_NUM, Picture::text(18))
                .check([&run](Station& st, FormCtx& c) { return pick_item(st, c, run); }),
            // Up to seven digits and a sign (a credit line).
            entry(F::Quantity, 5, 20, &L::QTY, Picture::number(8).with_sign())
                .on_complete([](Station& st, FormCtx&) { take_item(st); }),
            // An empty price takes the class price of the line's item (once
            // picked, and before every key: the screen does not wait during
            // a Ctrl-Enter pass, where picking an item prices the line),
            // unless a price is in force.
            entry(F::Price, 5, 69, &L::ORDERPRICE, amount())
                .follows(Follows<double>([&run](Station& st) -> std::optional<double> {
                             if (run.stored) return std::nullopt;
                             return order_class_price(st);
                         })
                             .after(F::Part)
                             .before_every_key()
                             .into_empty_only()
                             .typed(Typed::Once)
                             .compared(same_cents)),
        },
        .on_open = [&run](Station& st) { run.start(st, st.GLO.REQUEST == Request::Add); },
        .defaults = [&run](Station& st) {
            st.ITE.ORDERPRICE = 0;
            st.ITE.QTY = 0;
            run.start(st, true);
        },
        // Before every key: the item as it is now, its description and class
        // price; a stored price in force stays as it was stored.
        .on_refresh = [&run](Station& st, FormCtx& c) {
            read_line_item(st);
            run.unit_price = order_class_price(st);
            if (run.stored && !c.typed_over(F::Price) && st.ITE.ORDERPRICE != run.stored_price) {
                st.ITE.ORDERPRICE = run.stored_price;
                // The field being edited keeps what is typed into it.
                if (!c.cursor_on(F::Price)) c.display(F::Price);
            }
            c.screen.show(5, 29, Picture::text(27), Binding(&st.INV.PRODDESC));
            c.screen.show(5, 57, amount(), Binding(&run.unit_price));
        },
        .on_reload = [&run](Station& st) { run.start(st, false); },
    };
}

// ---------------------------------------------------------------- the pick list's keys

// Alt-G: the inventory by group, opened at the highlighted item. An item
// chosen there is this list's choice when it is choosing; otherwise this
// list goes to the item chosen, or left highlighted, there.
ListKey by_groups() {
    return ListKey{K_ALT('G'), [](Station& st, BrowseList& bl) {
                       if (!bl.read_highlighted()) {
                           st.con.beep();
                           bl.refill();
                           return;
                       }
                       const bool chosen = call_with(st, Request::Choose, PICK_GROUP) == Request::Done;
                       if (chosen && bl.request() == Request::Choose) {
                           bl.leave(true);
                           return;
                       }
                       const int64_t at = st.INVNTORY.recno();
                       if (at > 0) bl.page_around(at);
                       else bl.refill();
                   }};
}

}  // namespace

void UPDATE_ITEMS(Station& st) {
    LineRun run;
    const FormDef form = line_form(run);
    run_form(st, form);
}

void PICK_ITEM(Station& st) {
    static const Var order_price = [](Station& s) { return Binding(&pick_list_price(s)); };
    static const ListDef list{
        .file = &DataFiles::INVNTORY,
        .key = INVNTORY_KEYS::BY_PARTNUM,
        .help = "PIHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find :"},
                         {4, 3, "Part Number"}, {4, 22, "Group"}, {4, 33, "Product Description"},
                         {4, 60, "On Hand"}, {4, 69, "Item Price"}},
                        {legend(22, {{4, "[ENTER]", "To Select Item"}, {42, "[F3]", "To View Extended Description"}}),
                         legend(23, {{4, "[INS]", "To Add a New Item"}, {42, "[F4]", "To View Product Notes"}}),
                         legend(24, {{4, "[CTRL-ENTER]", "To View / Edit Item"},
                                     {42, "[ALT-G] ", "View Inventory By Groups", 50}})}),
        .area = {.row = 5, .col = 2, .rows = 16, .cols = 78},
        .columns = {column(2, &I::PARTNUM, Picture::text(18)),
                    column(21, &I::GROUPNAME, Picture::text(10)),
                    column(32, &I::PRODDESC, Picture::text(25)),
                    column(58, &I::ON_HAND, Picture::number(9, 2)),
                    column(68, order_price, amount())},
        .locator = {.row = 2, .col = 10, .width = 18, .field = INVNTORY_FIELDS::PARTNUM},
        .form = UPD_INV,
        .keys = {item_key(K_F(3), VIEW_COMENTS, false), item_key(K_F(4), VIEW_NOTES, false), by_groups()},
    };
    run_list(st, list);
}

void NO_PRODUCT(Station& st) {
    st.con.beep();
    Screen s(st.con, alert_box(9, 7, 40, "WARNING"),
             "UPITHELP");
    s.text(3, 4, "YOU DO NOT HAVE ENOUGH INVENTORY!");
    s.pause(5, 8, "PRESS ANY KEY TO CONTINUE.");
    wait_at_pause(st, s);
}

}  // namespace orb
