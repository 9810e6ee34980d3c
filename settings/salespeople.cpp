// VIEW_SALESP and UPD_SALESP: the salesperson table.
#include "settings/salespeople.hpp"

#include "data/station/station.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/salesper.hpp"

namespace orb {

namespace {

// The salesperson form's field, by handle.
enum class SalespField { Name, Count };

}  // namespace

// Lets the user browse, choose and edit salesperson names, each screen being a constant table that
// a shared engine runs. The list calls the form with a request set in GLO:REQUEST, so one form
// serves adding, changing and deleting. Both work on the same SALESPER record buffer, which is how
// the highlighted name reaches the form.
void UPD_SALESP(Station& st) {
    using F = SalespField;
    static const FormDef form{
        .file = &DataFiles::SALESPER,
        .help = "USHELP",
        .window = {.row = 8, .col = 18, .rows = 9, .cols = 44, .frame = Frame::Double,
                   .title = " Salesperson Form "},
        .message_row = 3,
        .fields = {
            entry(F::Name, 6, 9, &SalesperRec::SALESPERSON, Picture::text(32))
                .label(6, 3, "Name:")
                .unique(SALESPER_KEYS::SALES_KEY),
        },
    };
    run_form(st, form);
}

void VIEW_SALESP(Station& st) {
    // Names line up under the find field: area column 4 plus column 2 less 1 gives 5, the
    // locator's column.
    static const ListDef list{
        .file = &DataFiles::SALESPER,
        .key = SALESPER_KEYS::SALES_KEY,
        .help = "VSHELP",
        .window = {.row = 4, .col = 19, .rows = 17, .cols = 42, .frame = Frame::Double},
        .texts = joined({{3, 5, "Salesperson "}, {3, 17, "Name"}},
                        {legend(13, {{4, "[ENTER]", "to Select This Name"}}),
                         legend(14, {{4, "[INS]", "to Add A New Name", 12}}),
                         legend(15, {{4, "[DEL]", "to Delete This Name", 12}})}),
        .area = {.row = 5, .col = 4, .rows = 7, .cols = 36},
        .columns = {column(2, &SalesperRec::SALESPERSON, Picture::text(32))},
        .locator = {.row = 2, .col = 5, .width = 32, .field = SALESPER_FIELDS::SALESPERSON},
        .form = UPD_SALESP,
    };
    // Leaving without a choice also loads the highlighted record, so a caller must go by
    // GLO:REQUEST, not by the buffer.
    run_list(st, list);
}

}  // namespace orb
