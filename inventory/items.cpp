// VIEW_INV, UPD_INV, UPD_QUANTITY, VIEW_COMENTS and VIEW_NOTES, declared on
// the list and form engines.
//
// Names alike, which is which:
//   INVENTORY     the stock-taking list of the main menu (inventory/quantities.cpp)
//   VIEW_INV      the inventory list with the item form (here)
//   PICK_ITEM     the inventory list an order line picks from (orders/line_items.cpp)
//   UPD_QUANT     INVENTORY's quantities form, which writes the item (inventory/quantities.cpp)
//   UPD_QUANTITY  the item form's quantities window, which writes nothing (here)
//   VIEW_COMENT   an order line's item description, from the order screen (orders/order_entry.cpp)
//   VIEW_COMENTS  the item's description, from the inventory lists (here)
//   UPD_INV       the inventory item form (here)
//   UPDATE_ITEMS  an order's line form (ITEM_ORD) (orders/line_items.cpp)
#include "inventory/items.hpp"

#include <array>
#include <optional>

#include "data/station/station.hpp"
#include "inventory/groups.hpp"
#include "parties/vendors.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb {

namespace {

using I = InvntoryRec;


// Money and quantities are shown with two decimals.
Picture amount() { return Picture::number(10, 2); }

// ---------------------------------------------------------------- prices

double& class_price(Station& st, int n) {
    return n == 1 ? st.INV.CLASS1 : n == 2 ? st.INV.CLASS2 : st.INV.CLASS3;
}
double margin(const Station& st, int n) {
    return n == 1 ? st.COM.C1MARGIN : n == 2 ? st.COM.C2MARGIN : st.COM.C3MARGIN;
}
// The suggested price of class N: the cost with the company's margin of that
// class on it, unrounded.
double suggestion(const Station& st, int n) { return st.INV.COST * (1 + margin(st, n) / 100); }

// What one run of the item form knows beside the record: the suggestions it
// shows.
struct ItemRun {
    std::array<double, 3> suggested{};
};

// The item form's fields, by handle.
enum class ItemField {
    PartNum, Group, Description, MfgRetail, Cost, Taxable, StockAdjust, Class1, Class2, Class3, Vendor,
    Size, Weight, Location, Comments, Notes1, Notes2, Notes3, Notes4, Count
};
using F = ItemField;

void size_never_zero(Station& st) {
    if (st.INV.PROD_SIZE.scaled() == 0) st.INV.PROD_SIZE.set_scaled(10);   // 1.0
}

// The recalculation: the vendor looked up by name (none: number 0), the
// suggestions, zero prices filled from them, the size never 0.
void recalculate(Station& st, ItemRun& run) {
    st.VEN.VENDOR = st.INV.VENDOR.view();
    if (!st.VENDORS.get(VENDORS_KEYS::VEN_KEY)) st.VENDORS.clear();
    for (int n = 1; n <= 3; ++n) {
        run.suggested[static_cast<size_t>(n - 1)] = suggestion(st, n);
        if (class_price(st, n) == 0) class_price(st, n) = suggestion(st, n);
    }
    size_never_zero(st);
}

// After a completed field, but not while Ctrl-Enter passes over the fields:
// the pass recalculates once, where it ends.
FormHook recalc_after(ItemRun& run) {
    return [&run](Station& st, FormCtx& c) {
        if (!c.screen.selecting_all()) recalculate(st, run);
    };
}

// The company's margins as they are now (another station may have changed them).
void read_company(Station& st) {
    const CompanyRec keep = st.COM;
    if (!st.COMPANY.get_recno(1)) st.COM = keep;
}

FormDef item_form(ItemRun& run) {
    auto done = recalc_after(run);
    // A new item's prices the user has not typed follow the cost, when the
    // TAXABLE field is completed; a price the user typed is never changed
    // by the form (an empty one is filled by the recalculation).
    auto price_field = [&](F id, int col, int n, double I::*m) {
        return entry(id, 14, col, m, amount())
            .label(11, col, "PRICE CLASS " + std::to_string(n))
            .on_complete(done)
            .follows(Follows<double>([n](Station& st) -> std::optional<double> {
                         if (st.GLO.REQUEST != Request::Add) return std::nullopt;
                         return suggestion(st, n);
                     }).after(F::Taxable));
    };
    return FormDef{
        .file = &DataFiles::INVNTORY,
        .help = "UIHELP",
        .window = full_screen(" INVENTORY ITEM "),
        .message_row = 2,
        .texts = {
            {4, 57, "PRESS [F5] TO VIEW", kKeyFg},
            {5, 57, "OR EDIT THE INVENTORY", kKeyFg},
            {6, 57, "QUANTITY LEVELS.", kKeyFg},
            {12, 3, "DEFAULT MARGIN%"}, {12, 29, "DEFAULT MARGIN%"}, {12, 55, "DEFAULT MARGIN%"},
            {16, 4, "VENDOR NUMBER :"}, {16, 31, "VENDOR NAME :"},
            {17, 52, ":LBS."},
            {19, 8, "EXTENDED DESCRIPTION :"},
            {19, 49, "NOTES OF IMPORTANCE :"}, {20, 49, "(WILL NOT PRINT ON ORDERS)"},
            {21, 46, "1)"}, {22, 46, "2)"}, {23, 46, "3)"}, {24, 46, "4)"},
        },
        .fields = {
            entry(F::PartNum, 4, 19, &I::PARTNUM, Picture::text(20))
                .label(4, 4, "PART NUMBER  :")
                .unique(INVNTORY_KEYS::BY_PARTNUM)
                .on_complete(done),
            entry(F::Group, 5, 19, &I::GROUPNAME, Picture::text(25))
                .label(5, 4, "GROUP NAME   :")
                .unique(INVNTORY_KEYS::BY_GROUP)
                .on_complete([done](Station& st, FormCtx& c) {
                    size_never_zero(st);
                    done(st, c);
                }),
            entry(F::Description, 6, 19, &I::PRODDESC, Picture::text(35)).label(6, 4, "DESCRIPTION  :").on_complete(done),
            entry(F::MfgRetail, 9, 5, &I::MFGRETAIL, amount()).label(8, 5, "MFG. RETAIL$").on_complete(done),
            entry(F::Cost, 9, 21, &I::COST, amount()).label(8, 21, "WHOLESALE COST").on_complete(done),
            option(F::Taxable, 9, 46, {"YES", "NO"}, &I::TAXABLE).label(8, 41, "TAXABLE ?").on_complete(done),
            option(F::StockAdjust, 9, 67, {"YES", "NO"}, &I::STOCK_ADJUST).label(8, 62, "ADJUST STOCK ?").on_complete(done),
            price_field(F::Class1, 9, 1, &I::CLASS1),
            price_field(F::Class2, 35, 2, &I::CLASS2),
            price_field(F::Class3, 61, 3, &I::CLASS3),
            // The vendor, chosen from the vendor list on every pass, never typed.
            lookup(F::Vendor, [&run](Station& st, FormCtx& c) {
                st.VEN.VENDOR = st.INV.VENDOR.view();
                const bool chosen = choose_through_list(st, st.VENDORS, VENDORS_KEYS::VEN_KEY, PICK_VENDORS);
                if (chosen) st.INV.VENDOR = st.VEN.VENDOR.view();
                if (!chosen || !c.screen.selecting_all()) recalculate(st, run);
                return chosen ? Check::pass() : Check::go(F::Class3);
            }),
            entry(F::Size, 17, 21, &I::PROD_SIZE, Picture::number(5, 1)).label(17, 16, "SIZE").on_complete(done),
            entry(F::Weight, 17, 45, &I::PROD_WEIGHT, Picture::number(6, 2)).label(17, 37, ":WEIGHT").on_complete(done),
            entry(F::Location, 17, 73, &I::LOCATION, Picture::number(6)).label(17, 63, "LOCATION:").on_complete(done),
            memo(F::Comments, 21, 8, 4, 27, &I::COMMENTS).on_complete(done),
            entry(F::Notes1, 21, 49, &I::NOTES1, Picture::text(27)).on_complete(done),
            entry(F::Notes2, 22, 49, &I::NOTES2, Picture::text(27)).on_complete(done),
            entry(F::Notes3, 23, 49, &I::NOTES3, Picture::text(27)).on_complete(done),
            entry(F::Notes4, 24, 49, &I::NOTES4, Picture::text(27)).on_complete(done),
        },
        .shows = {
            {12, 19, Picture::number(6, 2), var(&CompanyRec::C1MARGIN)},
            {12, 45, Picture::number(6, 2), var(&CompanyRec::C2MARGIN)},
            {12, 71, Picture::number(6, 2), var(&CompanyRec::C3MARGIN)},
            {13, 9, amount(), [&run](Station&) { return Binding(&run.suggested[0]); }},
            {13, 35, amount(), [&run](Station&) { return Binding(&run.suggested[1]); }},
            {13, 61, amount(), [&run](Station&) { return Binding(&run.suggested[2]); }},
            {16, 20, Picture::number(6), var(&VendorsRec::VENDOR_NUM)},
            {16, 45, Picture::text(32), var(&InvntoryRec::VENDOR)},
        },
        .on_open = [&run](Station& st) {
            read_company(st);
            recalculate(st, run);
        },
        .defaults = [&run](Station& st) {
            st.INV.TAXABLE = "YES";
            st.INV.STOCK_ADJUST = "YES";
            recalculate(st, run);
        },
        // Where a Ctrl-Enter pass ends: the recalculation it passed over.
        .before_save = [&run](Station& st, FormCtx&) {
            recalculate(st, run);
            return Check::pass();
        },
        .keys = {
            // F5: the quantities of the working copy. The field being edited
            // goes into the record first; the item form saves them with the rest.
            {K_F(5), [](Station& st, FormCtx& c) {
                 c.screen.update();
                 call_with(st, st.GLO.REQUEST, UPD_QUANTITY);
                 c.select(c.current());
             }},
        },
    };
}

const ListDef& inventory_list() {
    static const ListDef list{
        .file = &DataFiles::INVNTORY,
        .key = INVNTORY_KEYS::BY_PARTNUM,
        .help = "VIHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find Part Number :"},
                         {4, 3, "Part Number"}, {4, 22, "Group"}, {4, 33, "Product Descripton"},
                         {4, 60, "On Hand"}, {4, 69, "Sale Price"}},
                        {legend(20, {{4, "[ENTER]", "To View / Edit Item"},
                                     {42, "[F3]", "To View Extended Description", 49}}),
                         legend(21, {{4, "[INS]", "To Add A New Item", 12}, {42, "[F4]", "To View Product Notes", 49}}),
                         legend(22, {{4, "[DEL]", "To Delete This Item", 12},
                                     {42, "[ALT-G]", "To View Inventory By Groups", 50}})}),
        .area = {.row = 5, .col = 2, .rows = 14, .cols = 78},
        .columns = {column(2, &I::PARTNUM, Picture::text(18)),
                    column(21, &I::GROUPNAME, Picture::text(10)),
                    column(32, &I::PRODDESC, Picture::text(25)),
                    column(58, &I::ON_HAND, Picture::number(9, 2)),
                    column(68, &I::CLASS1, amount())},
        .locator = {.row = 2, .col = 22, .width = 18, .field = INVNTORY_FIELDS::PARTNUM},
        .form = UPD_INV,
        .add_first_when_empty = true,   // an empty file: the item form in add mode at once
        .keys = {item_key(K_F(3), VIEW_COMENTS, false), item_key(K_F(4), VIEW_NOTES, false),
                 item_key(K_ALT('G'), VIEW_GROUP, true)},
    };
    return list;
}

}  // namespace

// ---------------------------------------------------------------- the small windows

// The description or the notes of the item in the buffer, until Esc, Enter or
// Ctrl-Enter; any other key beeps.
void item_text_window(Station& st, const std::string& title, const char* help,
                      const std::array<std::string, 4>& lines) {
    Screen s(st.con, {.row = 1, .col = 20, .rows = 12, .cols = 41, .frame = Frame::Double, .title = title}, help);
    s.text(3, 4, st.INV.GROUPNAME.view());
    s.text(4, 4, st.INV.PARTNUM.view());
    s.text(5, 4, st.INV.PRODDESC.view());
    for (int i = 0; i < 4; ++i) s.text(7 + i, 8, lines[static_cast<size_t>(i)]);
    s.pause(11, 14, " [ESC] to Exit ");
    wait_at_pause(st, s);
}

// The four 27-character lines of the extended description.
std::array<std::string, 4> description_lines(const Station& st) {
    const std::string text = st.INV.COMMENTS.str();
    std::array<std::string, 4> out;
    std::u32string u = utf8_decode(text);
    for (size_t i = 0; i < 4; ++i)
        if (u.size() > i * 27) out[i] = utf8_encode(u.substr(i * 27, 27));
    return out;
}

// F3, F4, Alt-G from the list: the highlighted item is read first.
ListKey item_key(int key, void (*proc)(Station&), bool follow) {
    return ListKey{key, [proc, follow](Station& st, BrowseList& bl) {
                       if (!bl.read_highlighted()) {
                           st.con.beep();
                           bl.refill();
                           return;
                       }
                       proc(st);
                       // The group list leaves the item it was on in the buffer:
                       // the list by part number goes there. Otherwise the
                       // same page again.
                       const int64_t at = st.INVNTORY.recno();
                       if (follow && at > 0 && st.INVNTORY.get_recno(at)) bl.page_around(at);
                       else bl.refill();
                   }};
}

void UPD_INV(Station& st) {
    ItemRun run;
    const FormDef form = item_form(run);
    run_form(st, form);
}

namespace {
// The quantity levels' fields, by handle.
enum class LevelField { OnHand, OnOrder, Minimum, Location, Count };
}  // namespace

void UPD_QUANTITY(Station& st) {
    using L = LevelField;
    static const FormDef form{
        .file = &DataFiles::INVNTORY,
        .help = "UQHELP",
        .window = {.row = 6, .col = 13, .rows = 13, .cols = 56, .frame = Frame::Double, .title = " QUANTITY LEVELS "},
        .message_row = 2,
        .texts = {{4, 4, "Part Number  :"}, {5, 4, "Group        :"}, {6, 4, "Description  :"}},
        .fields = {
            entry(L::OnHand, 8, 25, &I::ON_HAND, amount()).label(8, 4, "Quantity On Hand   :"),
            entry(L::OnOrder, 9, 25, &I::ON_ORDER, amount()).label(9, 4, "Quantity On Order  :"),
            entry(L::Minimum, 10, 25, &I::MIN_QTY, amount()).label(10, 4, "Minimum Quantity   :"),
            entry(L::Location, 11, 25, &I::LOCATION, Picture::number(6)).label(11, 4, "Location"),
        },
        .shows = {
            {4, 19, Picture::text(20), var(&I::PARTNUM)},
            {5, 19, Picture::text(25), var(&I::GROUPNAME)},
            {6, 19, Picture::text(35), var(&I::PRODDESC)},
        },
        .edit_only = true,
    };
    run_form(st, form);
}

void VIEW_COMENTS(Station& st) {
    item_text_window(st, "  EXTENDED DESCRIPTION FOR:", "VIEWHELP", description_lines(st));
}

void VIEW_NOTES(Station& st) {
    item_text_window(st, "  NOTES OF IMPORTANCE FOR:", "VIEWNOTE",
                     {st.INV.NOTES1.str(), st.INV.NOTES2.str(), st.INV.NOTES3.str(), st.INV.NOTES4.str()});
}

void VIEW_INV(Station& st) { run_list(st, inventory_list()); }

}  // namespace orb
