// TAX_UPDATE: every client's sales tax rate set to the company's default.
//
// Names alike, which is which:
//   MASS_UPDATE  every item's class prices set from its cost (inventory/mass_update.cpp)
//   TAX_UPDATE   every client's tax rate set to the company's (here)
#include "settings/tax_update.hpp"

#include <functional>
#include <string>
#include <vector>

#include "shell/engines/mass_pass.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/warning.hpp"
#include "runtime/console/windows.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {

void TAX_UPDATE(Station& st) {
    if (!warning_accepted(st.con, alert_box(4, 17, 70),
                          "TAXUPD",
                          with_network_notice(
                              {{2, 0, "* * * * * * * * * * * * WARNING ! * * * * * * * * * * * * *"},
                               {4, 0, "If you continue, ORB will update ALL Sales Tax Rates"},
                               {5, 0, "for ALL Clients!"},
                               {7, 0, "BE CERTAIN THIS IS WHAT YOU WANT TO DO BEFORE CONTINUING!"},
                               {9, 0, "THIS PROCEDURE IS NOT REVERSABLE !"}},
                              {{{11, 0}, {12, 0}, {13, 0}, {14, 0}, {16, 0}}})))
        return;

    Window w = st.con.open_window({.row = 10, .col = 26, .rows = 4, .cols = 29, .frame = Frame::Single,
                                   .title = {}, .fg = kPanelFg, .bg = kPanelBg});
    st.con.show(11, 28, center("Updating all Client Sales", 25));
    st.con.show(12, 28, center("Tax Rates", 25));
    st.con.hide_cursor();
    st.con.refresh();

    update_all_tax_rates(st);
}

void update_all_tax_rates(Station& st, int batch, const std::function<void(int64_t)>& after_batch) {
    // The default as it stands now, in case another station changed it since
    // this one read the company record.
    st.COMPANY.get_recno(1);
    const double rate = st.COM.TAXPCT;

    // One pass in record-number order, in batches whose progress is kept in
    // the file, so that an update cut short is told at the next start. A
    // client another station holds keeps its rate, and the user is told.
    static const std::vector<int> tax = {CLIENTS_FIELDS::TAXPCT};
    run_mass_pass(
        st, st.CLIENTS, tax, [&](void* rec) { static_cast<ClientsRec*>(rec)->TAXPCT = rate; }, batch,
        kTaxUpdatePass, after_batch);
}

std::string unfinished_tax_update(Station& st) {
    const auto left = st.CLIENTS.unfinished_pass(kTaxUpdatePass);
    if (!left) return {};
    return "The last tax rate update did not finish: " + std::to_string(left->done) + " of " +
           std::to_string(left->total) + " clients were updated.";
}

}  // namespace orb
