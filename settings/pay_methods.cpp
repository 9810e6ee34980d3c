// VIEW_METHODS and EDIT_METHODS: the methods of payment, each Cash or Credit.
#include "settings/pay_methods.hpp"

#include "data/station/station.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/paymethd.hpp"

namespace orb {

namespace {

// The payment method form's fields, by handle.
enum class MethodField { Method, Type, Count };

}  // namespace

void EDIT_METHODS(Station& st) {
    using F = MethodField;
    static const FormDef form{
        .file = &DataFiles::PAYMETHD,
        .help = "EMHELP",
        .window = {.row = 8, .col = 22, .rows = 10, .cols = 38, .frame = Frame::Double,
                   .title = " Payment Form "},
        .message_row = 3,
        .fields = {
            entry(F::Method, 6, 12, &PaymethdRec::METHOD_PAY, Picture::text(20))
                .label(6, 3, "METHOD :")
                .unique(PAYMETHD_KEYS::METHOD_KEY),
            option(F::Type, 7, 12, {"Cash", "Credit"}, &PaymethdRec::TYPE).label(7, 3, "TYPE   :"),
        },
        // A new method is a cash method until the user turns it to credit:
        // the type is never left blank.
        .defaults = [](Station& s) {
            if (s.PAY.TYPE.blank()) s.PAY.TYPE = "Cash";
        },
    };
    run_form(st, form);
}

void VIEW_METHODS(Station& st) {
    static const ListDef list{
        .file = &DataFiles::PAYMETHD,
        .key = PAYMETHD_KEYS::METHOD_KEY,
        .help = "VMHELP",
        .window = {.row = 4, .col = 25, .rows = 18, .cols = 30, .frame = Frame::Double},
        .texts = joined({{4, 8, "PAYMENT METHODS"}},
                        {legend(15, {{4, "[ENTER]", "Select"}}),
                         legend(16, {{4, "[INS]", "Add", 12}}),
                         legend(17, {{4, "[DEL]", "Delete", 12}})}),
        .area = {.row = 6, .col = 3, .rows = 8, .cols = 26},
        .columns = {column(3, &PaymethdRec::METHOD_PAY, Picture::text(20))},
        .locator = {.row = 2, .col = 5, .width = 20, .field = PAYMETHD_FIELDS::METHOD_PAY},
        .form = EDIT_METHODS,
    };
    run_list(st, list);
}

}  // namespace orb
