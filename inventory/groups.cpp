// VIEW_GROUP and PICK_GROUP: the inventory by group and part number, declared
// on the list engine. Neither has an update form.
//
// Names alike, which is which:
//   VIEW_GROUP  the inventory by group, priced at CLASS1 (here)
//   PICK_GROUP  the inventory by group, priced for the order (here)
#include "inventory/groups.hpp"

#include "data/station/station.hpp"
#include "shell/engines/browse_list.hpp"
#include "runtime/console/windows.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {

namespace {

using I = InvntoryRec;

// Columns of both lists; the sale price is the last one.
std::vector<ListColumn> group_columns(Var price) {
    return {column(2, &I::GROUPNAME, Picture::text(12)),
            column(15, &I::PARTNUM, Picture::text(18)),
            column(34, &I::PRODDESC, Picture::text(23)),
            column(58, &I::ON_HAND, Picture::number(9, 2)),
            column(68, std::move(price), Picture::number(10, 2))};
}

std::vector<TextAt> group_texts(int bottom_row, const char* bottom) {
    return {{2, 3, "Find Group :"},
            {4, 3, "Group"}, {4, 16, "Part Number"}, {4, 35, "Product Description"},
            {4, 61, "On Hand"}, {4, 69, "Sale Price"},
            {bottom_row, 5, bottom}};
}

const Locator kGroupLocator{.row = 2, .col = 16, .width = 10, .field = INVNTORY_FIELDS::GROUPNAME};

}  // namespace

double& pick_list_price(Station& st) {
    switch (st.ORD.PRICECLASS) {
        case 0: return st.INV.COST;
        case 1: return st.INV.CLASS1;
        case 2: return st.INV.CLASS2;
        default: return st.INV.CLASS3;
    }
}

void VIEW_GROUP(Station& st) {
    static const ListDef list{
        .file = &DataFiles::INVNTORY,
        .key = INVNTORY_KEYS::BY_GROUP,
        .help = "GRPHELP",
        .window = full_screen(),
        .texts = group_texts(22, "Locate Item By Group, Then Press [ESC] To Access Detail By Part Number"),
        .area = {.row = 5, .col = 2, .rows = 16, .cols = 78},
        .columns = group_columns(var(&I::CLASS1)),
        .locator = kGroupLocator,
    };
    run_list(st, list);
}

void PICK_GROUP(Station& st) {
    static const Var order_price = [](Station& s) { return Binding(&pick_list_price(s)); };
    static const ListDef list{
        .file = &DataFiles::INVNTORY,
        .key = INVNTORY_KEYS::BY_GROUP,
        .help = "GRPHELP",
        .window = full_screen(" Group Selection Screen "),
        .texts = group_texts(21, "Locate Item By Group, Then Press [ESC] To Locate Part Number For Order"),
        .area = {.row = 5, .col = 2, .rows = 15, .cols = 78},
        .columns = group_columns(order_price),
        .locator = kGroupLocator,
    };
    run_list(st, list);
}

}  // namespace orb
