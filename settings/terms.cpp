// VIEW_TERMS and EDIT_TERMS: the payment terms table.
#include "settings/terms.hpp"

#include "data/station/station.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/terms.hpp"

namespace orb {

namespace {

// The terms form's field, by handle.
enum class TermsField { Terms, Count };

}  // namespace

// Keeps the table of payment terms through a list and a one-field form, both described as data and
// run by shared engines. The list passes its request to the form and reads the outcome back from
// it: after a deletion it refills its page only when the form reports Done.
void EDIT_TERMS(Station& st) {
    using F = TermsField;
    static const FormDef form{
        .file = &DataFiles::TERMS,
        .help = "ETHELP",
        .window = {.row = 9, .col = 22, .rows = 7, .cols = 38, .frame = Frame::Double,
                   .title = " PAYMENT TERMS "},
        .message_row = 2,
        .fields = {
            entry(F::Terms, 4, 20, &TermsRec::TERMS, Picture::text(13))
                .label(4, 11, "TERMS :")
                .unique(TERMS_KEYS::TERM_KEY),
        },
    };
    run_form(st, form);
}

void VIEW_TERMS(Station& st) {
    // Built once, on the first call, and shared by later ones, so it must hold nothing of a
    // particular station; the file is looked up from st on each run.
    static const ListDef list{
        .file = &DataFiles::TERMS,
        .key = TERMS_KEYS::TERM_KEY,
        .help = "VTHELP",
        .window = {.row = 4, .col = 30, .rows = 18, .cols = 21, .frame = Frame::Double},
        .texts = joined({{4, 7, "PAYMENT"}, {5, 8, "TERMS"}},
                        {legend(14, {{3, "[ENTER]", "Select"}}),
                         legend(15, {{3, "[INS]", "Add", 11}}),
                         legend(16, {{3, "[DEL]", "Del", 11}})}),
        .area = {.row = 6, .col = 3, .rows = 7, .cols = 17},
        .columns = {column(3, &TermsRec::TERMS, Picture::text(13))},
        .locator = {.row = 2, .col = 5, .width = 13, .field = TERMS_FIELDS::TERMS},
        .form = EDIT_TERMS,
    };
    // When choosing, the page opens at the term already in the record buffer. Typed text that
    // sorts past every term lands on the last one.
    run_list(st, list);
}

}  // namespace orb
