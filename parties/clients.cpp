// VIEW_CLI, UPD_CLI, PICK_CLIENT, PICK_CLI_FRM and PICK_CLI, declared on the
// list and form engines and the dialog kit.
//
// Names alike, which is which:
//   VIEW_CLI      the client list with the client form (here)
//   LIST_CLI      the client list of the new order form (orders/quotations.cpp)
//   PICK_CLIENT   a window of clients by name, for choosing (here)
//   PICK_CLI      the open invoices by client, for choosing (here)
//   PICK_CLI_FRM  the form asking a statement's client (here)
//   VIEW_CLI_VEN  the menu of the client and vendor lists (parties/cli_ven_menu.cpp)
#include "parties/clients.hpp"

#include "data/station/station.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {

namespace {

using C = ClientsRec;

constexpr int kNameWidth = 32;
constexpr int kLabelCol = 11;

// The choosing lists' window: the find field on line 2, eight rows below.
const WindowSpec kPickWindow{.row = 6, .col = 14, .rows = 13, .cols = 52, .frame = Frame::Double,
                             .title = " CLIENTS "};

// The client form's fields, by handle.
enum class ClientField {
    Number, Name, Address1, Address2, City, State, Zip, OrderedBy, DayPhone, Extension, EvePhone,
    FaxPhone, PriceClass, Tax, CreditLimit, Route, Comments, Count
};

}  // namespace

void UPD_CLI(Station& st) {
    using F = ClientField;
    static const FormDef form{
        .file = &DataFiles::CLIENTS,
        .help = "UCHELP",
        .window = full_screen(" CLIENT "),
        .message_row = 2,
        .texts = {
            {8, 44, ","},
            {17, 6, "COMMENTS"},
        },
        .fields = {
            entry(F::Number, 4, 27, &C::CLIENT_NO, Picture::number(5))
                .label(4, kLabelCol, "CLIENT NUMBER")
                .unique(CLIENTS_KEYS::CLI_NO_KEY),
            entry(F::Name, 5, 27, &C::CLIENT, Picture::text(kNameWidth)).label(5, kLabelCol, "CLIENT NAME"),
            entry(F::Address1, 6, 27, &C::ADD1, Picture::text(32)).label(6, kLabelCol, "ADDRESS 1"),
            entry(F::Address2, 7, 27, &C::ADD2, Picture::text(32)).label(7, kLabelCol, "ADDRESS 2"),
            entry(F::City, 8, 27, &C::CITY, Picture::text(17)).label(8, kLabelCol, "CITY"),
            entry(F::State, 8, 46, &C::STATE, Picture::text(3)),
            entry(F::Zip, 8, 51, &C::ZIP, Picture::text(10)),
            entry(F::OrderedBy, 9, 27, &C::ORDEREDBY, Picture::text(32)).label(9, kLabelCol, "ORDERED BY"),
            entry(F::DayPhone, 10, 27, &C::DAYPHONE, Picture::phone()).label(10, kLabelCol, "DAY PHONE"),
            entry(F::Extension, 10, 49, &C::EXTENSION, Picture::text(10)).label(10, 45, "EXT"),
            entry(F::EvePhone, 11, 27, &C::EVEPHONE, Picture::phone()).label(11, kLabelCol, "EVE PHONE"),
            entry(F::FaxPhone, 12, 27, &C::FAXPHONE, Picture::phone()).label(12, kLabelCol, "FAX PHONE"),
            entry(F::PriceClass, 13, 28, &C::PRICECLASS, Picture::number(1))
                .label(13, kLabelCol, "PRICE CLASS  :")
                .range(1, 3),
            entry(F::Tax, 14, 27, &C::TAXPCT, Picture::number(6, 2)).label(14, kLabelCol, "TAX PCT"),
            entry(F::CreditLimit, 15, 27, &C::CREDITLIMIT, Picture::money(12)).label(15, kLabelCol, "CREDIT LIMIT :"),
            // Five wide, so that a typed 10000 is refused on leaving rather
            // than cut to 1000 while typing.
            entry(F::Route, 15, 49, &C::ROUTE, Picture::number(5)).label(15, 41, "ROUTE :").range(0, 9999),
            memo(F::Comments, 18, 6, 7, 70, &C::COMMENTS),
        },
        .on_open = [](Station& s) { s.GLO.CLIENT_NAME = s.CLI.CLIENT.view(); },
        .defaults = [](Station& s) { s.CLI.TAXPCT = s.COM.TAXPCT; },
    };
    run_form(st, form);
}

const ListDef& client_list() {
    static const ListDef list{
        .file = &DataFiles::CLIENTS,
        .key = CLIENTS_KEYS::CLIENT_KEY,
        .help = "VCHELP",
        .window = full_screen(),
        .texts = joined({{2, 3, "Find Client :"}, {4, 4, "Client Name"}, {4, 46, "Phone Number"}},
                        {legend(22, {{14, "[ENTER]", "to Change"}, {35, "[INS]", "to Add"}, {51, "[DEL]", "to Delete"}})}),
        .area = {.row = 5, .col = 3, .rows = 16, .cols = 76},
        .columns = {column(2, &C::CLIENT, Picture::text(kNameWidth)),
                    column(44, &C::DAYPHONE, Picture::phone())},
        .locator = {.row = 2, .col = 17, .width = kNameWidth, .field = CLIENTS_FIELDS::CLIENT},
        .form = UPD_CLI,
        .number_key = CLIENTS_KEYS::CLI_NO_KEY,
    };
    return list;
}

void VIEW_CLI(Station& st) { run_list(st, client_list()); }

void PICK_CLIENT(Station& st) {
    static const ListDef list{
        .file = &DataFiles::CLIENTS,
        .key = CLIENTS_KEYS::CLIENT_KEY,
        .help = "PIKCLI",
        .window = kPickWindow,
        .texts = {{2, 3, "FIND CLIENT :"}},
        .area = {.row = 4, .col = 3, .rows = 8, .cols = 48},
        .columns = {column(2, &C::CLIENT, Picture::text(kNameWidth))},
        .locator = {.row = 2, .col = 17, .width = kNameWidth, .field = CLIENTS_FIELDS::CLIENT},
    };
    run_list(st, list);
}

void PICK_CLI(Station& st) {
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::OPEN_KEY,
        .help = "PIKCLI",
        .window = kPickWindow,
        .texts = {{2, 3, "FIND CLIENT :"}},
        .area = {.row = 4, .col = 3, .rows = 8, .cols = 48},
        .columns = {column(2, &OrdersRec::CLIENT, Picture::text(kNameWidth))},
        .locator = {.row = 2, .col = 17, .width = kNameWidth, .field = ORDERS_FIELDS::CLIENT},
        .limit = {.parts = 1, .set = [](Station& s) { s.ORD.OPEN = "OPEN"; }},
    };
    run_list(st, list);
}

void PICK_CLI_FRM(Station& st) {
    // Nothing open: the notice instead of the form.
    st.ORD.OPEN = "OPEN";
    st.GLO.CLIENT_NAME.clear();
    st.ORD.CLIENT.clear();
    st.ORDERS.set_from(ORDERS_KEYS::OPEN_KEY);
    if (!st.ORDERS.next() || !(st.ORD.OPEN == "OPEN")) {
        NO_RECORDS(st);
        return;
    }

    // The form: the name is chosen among the open invoices (PICK_CLI). The
    // pause passes only with Enter or Ctrl-Enter (it beeps at anything else);
    // Ctrl-Esc, or Esc on the first field, leaves unanswered.
    Str<32> name;
    Screen s(st.con, {.row = 9, .col = 14, .rows = 8, .cols = 52, .frame = Frame::Double,
                      .title = " Enter Client Name to Base Report On "},
             "PIKCLI");
    s.text(3, 4, "Client Name :");
    s.hidden();
    const int name_field = s.entry(3, 18, Picture::text(32), &name);
    const int go_on = s.pause(6, 17, "[ENTER] to continue");
    run_entry_dialog(st, s, {.pause = go_on, .completed = [&](int n, int) {
        if (n != name_field) return true;
        st.ORD.OPEN = "OPEN";
        st.ORD.CLIENT = name.view();
        if (!choose_through_list(st, st.ORDERS, ORDERS_KEYS::OPEN_KEY, PICK_CLI)) {
            s.select(name_field);   // back to the start of the form
            return false;
        }
        name = st.ORD.CLIENT.view();
        st.GLO.CLIENT_NAME = st.ORD.CLIENT.view();
        s.display();
        return true;
    }});
}

}  // namespace orb
