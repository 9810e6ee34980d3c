// INVENTORY and UPD_QUANT, declared on the list and form engines.
//
// Names alike, which is which:
//   INVENTORY     the stock-taking list of the main menu (here)
//   VIEW_INV      the inventory list with the item form (inventory/items.cpp)
//   PICK_ITEM     the inventory list an order line picks from (orders/line_items.cpp)
//   UPD_QUANT     INVENTORY's quantities form, which writes the item (here)
//   UPD_QUANTITY  the item form's quantities window, which writes nothing (inventory/items.cpp)
#include "inventory/quantities.hpp"

#include <string_view>

#include "data/station/station.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/invntory.hpp"

namespace orb {

namespace {

using I = InvntoryRec;


// Quantities may go below zero (sales of stock not yet received).
Picture quantity() { return Picture::number(10, 2).with_sign(); }
Picture listed_quantity() { return Picture::number(8, 2).with_sign(); }

// The quantity form's fields, by handle.
enum class QuantField { OnHand, OnOrder, Minimum, Count };

}  // namespace

void UPD_QUANT(Station& st) {
    using F = QuantField;
    static const FormDef form{
        .file = &DataFiles::INVNTORY,
        .help = "QTYHELP",
        .window = {.row = 1, .col = 12, .rows = 9, .cols = 56, .frame = Frame::Double},
        .texts = {{2, 3, "Part Number  :"}, {3, 3, "Group Name   :"}, {4, 3, "Description  :"}},
        .fields = {
            entry(F::OnHand, 6, 26, &I::ON_HAND, quantity()).label(6, 5, "Quantity On Hand   :"),
            entry(F::OnOrder, 7, 26, &I::ON_ORDER, quantity()).label(7, 5, "Quantity On Order  :"),
            entry(F::Minimum, 8, 26, &I::MIN_QTY, quantity()).label(8, 5, "Minimum Quantity   :"),
        },
        // Shown again before every key, so after every completed field too.
        .shows = {{2, 18, Picture::text(20), var(&I::PARTNUM)},
                  {3, 18, Picture::text(25), var(&I::GROUPNAME)},
                  {4, 18, Picture::text(35), var(&I::PRODDESC)}},
        // No message line; but the free row 5 tells what the user must
        // know: that Enter deletes the whole item (a delete is confirmed
        // there, as on every delete form), and why a save could not write
        // (the values changed back after another station's sale, or a
        // second item with a blank part number).
        .on_refresh = [](Station& s, FormCtx& ctx) {
            const std::string_view m = s.GLO.MESSAGE.view();
            const bool routine = m.empty() || m == "Record will be Added" || m == "Record will be Changed";
            ctx.screen.show(5, 14, center(routine ? std::string_view{} : m, 30));
        },
    };
    run_form(st, form);
}

void INVENTORY(Station& st) {
    static const ListDef list{
        .file = &DataFiles::INVNTORY,
        .key = INVNTORY_KEYS::BY_PARTNUM,
        .help = "INVHELP",
        .window = full_screen(" INVENTORY "),
        .texts = joined({{2, 3, "Find Part Number :"},
                         {4, 3, "Part"}, {5, 3, "Number"},
                         {4, 20, "Group"}, {5, 20, "Name"},
                         {4, 34, "Product"}, {5, 34, "Description"},
                         {4, 59, "On"}, {5, 57, "Hand"},
                         {4, 68, "On"}, {5, 65, "Order"},
                         {4, 76, "Min"}, {5, 76, "Qty"}},
                        {legend(24, {{26, "[ENTER]", "To Edit Quantities"}})}),
        .area = {.row = 6, .col = 2, .rows = 16, .cols = 78},
        // The stored texts are wider than the screen: each column shows as
        // much of its field as fits.
        .columns = {column(2, &I::PARTNUM, Picture::text(16)),
                    column(19, &I::GROUPNAME, Picture::text(13)),
                    column(33, &I::PRODDESC, Picture::text(17)),
                    column(52, &I::ON_HAND, listed_quantity()),
                    column(61, &I::ON_ORDER, listed_quantity()),
                    column(70, &I::MIN_QTY, listed_quantity())},
        .locator = {.row = 2, .col = 22, .width = 18, .field = INVNTORY_FIELDS::PARTNUM},
        .form = UPD_QUANT,
        .add_first_when_empty = true,   // an empty file: the form in add mode at once
    };
    run_list(st, list);
}

}  // namespace orb
