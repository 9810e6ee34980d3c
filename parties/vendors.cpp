// VIEW_VENDORS, VIEW_VEN_NUM, PICK_VENDORS and EDIT_VENDORS, declared on the
// list and form engines.
//
// Names alike, which is which:
//   VIEW_VENDORS  the vendor list by name (here)
//   VIEW_VEN_NUM  the vendor list by number (here)
//   PICK_VENDORS  a window of vendors, for the item form to choose from (here)
#include "parties/vendors.hpp"

#include "data/station/station.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "runtime/console/windows.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb {

namespace {

using V = VendorsRec;

// Shared by the form's name field, the name columns and the name locators, so that a name has the
// same width wherever it is typed, listed or searched for.
constexpr int kNameWidth = 32;

// Line 22 of the two full-screen lists.
const std::vector<TextAt> kMaintenanceLegend =
    legend(22, {{14, "[ENTER]", "to Change"}, {35, "[INS]", "to Add"}, {51, "[DEL]", "to Delete"}});

// The vendor form's fields, by handle.
enum class VendorField {
    // The same order as the field table in EDIT_VENDORS. Count is no field: standing last, after
    // 15 handles numbered from 0, it has the value 15, so a new field goes before it.
    Number, Name, Address1, Address2, City, State, Zip, Contact,
    DayPhone, Extension, EvePhone, FaxPhone, Account, Terms, Comments, Count
};

}  // namespace

void EDIT_VENDORS(Station& st) {
    using F = VendorField;
    // Built at the first call and shared by all later ones. It holds member pointers into
    // VendorsRec and no vendor's data, which is what lets one definition serve every vendor. The
    // comments field takes rows 18 to 22; seven rows, as on the client form, would reach row 24,
    // where the key line stands.
    static const FormDef form{
        .file = &DataFiles::VENDORS,
        .help = "EVHELP",
        .window = full_screen(" VENDOR "),
        .message_row = 2,
        .texts = {
            {17, 6, "COMMENTS:"},
            {24, 9, "Enter: next field   Esc: back   Ctrl-Enter: save   F1: help"},
        },
        .fields = {
            entry(F::Number, 4, 33, &V::VENDOR_NUM, Picture::number(6))
                .label(4, 18, "VENDOR NUMBER:")
                .unique(VENDORS_KEYS::VEN_NUM_KEY),
            entry(F::Name, 5, 33, &V::VENDOR, Picture::text(kNameWidth)).label(5, 18, "VENDOR NAME:"),
            entry(F::Address1, 6, 33, &V::ADD1, Picture::text(32)).label(6, 18, "ADDRESS #1:"),
            entry(F::Address2, 7, 33, &V::ADD2, Picture::text(32)).label(7, 18, "ADDRESS #2:"),
            entry(F::City, 8, 33, &V::CITY, Picture::text(17)).label(8, 18, "CITY:"),
            entry(F::State, 8, 62, &V::STATE, Picture::text(3)).label(8, 55, "STATE:"),
            entry(F::Zip, 9, 33, &V::ZIP, Picture::text(10)).label(9, 18, "ZIP CODE:"),
            entry(F::Contact, 10, 33, &V::CONTACT, Picture::text(32)).label(10, 18, "CONTACT NAME:"),
            entry(F::DayPhone, 11, 33, &V::DAYPHONE, Picture::phone()).label(11, 18, "DAY PHONE:"),
            entry(F::Extension, 11, 55, &V::EXTENSION, Picture::text(10)).label(11, 50, "EXT:"),
            entry(F::EvePhone, 12, 33, &V::EVEPHONE, Picture::phone()).label(12, 18, "EVE PHONE:"),
            entry(F::FaxPhone, 13, 33, &V::FAXPHONE, Picture::phone()).label(13, 18, "FAX PHONE:"),
            entry(F::Account, 14, 33, &V::ACCTNUM, Picture::text(20)).label(14, 18, "ACCT NUMBER:"),
            entry(F::Terms, 15, 33, &V::TERMS, Picture::text(32)).label(15, 18, "TERMS:"),
            memo(F::Comments, 18, 6, 5, 70, &V::COMMENTS),
        },
    };
    run_form(st, form);
}

void VIEW_VENDORS(Station& st) {
    // Columns count from the area's left edge, headings from the window's: with the area at column
    // 3, column 2 falls on 3 + 2 - 1 = 4 and column 44 on 46, where the headings stand. Move the
    // area and the headings must move too. The locator's field has to be the one VEN_KEY sorts by,
    // while number_key names the vendor number's key whatever order is shown.
    static const ListDef list{
        .file = &DataFiles::VENDORS,
        .key = VENDORS_KEYS::VEN_KEY,
        .help = "VVHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find Vendor :"}, {4, 4, "Vendor Name"}, {4, 46, "Phone Number"}},
                        {kMaintenanceLegend}),
        .area = {.row = 5, .col = 3, .rows = 16, .cols = 76},
        .columns = {column(2, &V::VENDOR, Picture::text(kNameWidth)),
                    column(44, &V::DAYPHONE, Picture::phone())},
        .locator = {.row = 2, .col = 17, .width = kNameWidth, .field = VENDORS_FIELDS::VENDOR},
        .form = EDIT_VENDORS,
        .number_key = VENDORS_KEYS::VEN_NUM_KEY,
    };
    run_list(st, list);
}

void VIEW_VEN_NUM(Station& st) {
    // Here the shown order and number_key are the same key, and the locator is numeric, six wide
    // like the number column and the form's field. The one heading text serves two columns:
    // "Vendor Name" begins eight characters into it, at 4 + 8 = 12, which is where column 10 of
    // the area falls (3 + 10 - 1).
    static const ListDef list{
        .file = &DataFiles::VENDORS,
        .key = VENDORS_KEYS::VEN_NUM_KEY,
        .help = "VVNMHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find Vendor Number:"}, {4, 4, "Number  Vendor Name"}, {4, 54, "Vendor Phone"}},
                        {kMaintenanceLegend}),
        .area = {.row = 5, .col = 3, .rows = 16, .cols = 76},
        .columns = {column(1, &V::VENDOR_NUM, Picture::number(6)),
                    column(10, &V::VENDOR, Picture::text(kNameWidth)),
                    column(52, &V::DAYPHONE, Picture::phone())},
        .locator = {.row = 2, .col = 23, .width = 6, .field = VENDORS_FIELDS::VENDOR_NUM, .numeric = true},
        .form = EDIT_VENDORS,
        .number_key = VENDORS_KEYS::VEN_NUM_KEY,
    };
    run_list(st, list);
}

// Differs from PICK_CLIENT in having a form, so a vendor can be added or opened without leaving
// the choice.
void PICK_VENDORS(Station& st) {
    static const ListDef list{
        .file = &DataFiles::VENDORS,
        .key = VENDORS_KEYS::VEN_KEY,
        .help = "PVHELP",
        .window = {.row = 5, .col = 9, .rows = 16, .cols = 62, .frame = Frame::Double, .title = " VENDORS "},
        .texts = joined({{2, 3, "Find Vendor :"}, {4, 4, "Vendor Name"}, {4, 44, "Phone Number"}},
                        {legend(14, {{6, "[INS]", "to Add New"}, {28, "[CTRL]-[ENTER]", "to View Detail"}})}),
        .area = {.row = 5, .col = 3, .rows = 8, .cols = 58},
        .columns = {column(2, &V::VENDOR, Picture::text(kNameWidth)),
                    column(42, &V::DAYPHONE, Picture::phone())},
        .locator = {.row = 2, .col = 17, .width = kNameWidth, .field = VENDORS_FIELDS::VENDOR},
        .form = EDIT_VENDORS,
        .number_key = VENDORS_KEYS::VEN_NUM_KEY,
        .ctrl_enter = CtrlEnter::Change,
    };
    run_list(st, list);
}

}  // namespace orb
