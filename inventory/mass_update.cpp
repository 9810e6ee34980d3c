// MASS_UPDATE: every item re-priced from its cost and the default margins.
//
// Names alike, which is which:
//   MASS_UPDATE  every item's class prices set from its cost (here)
//   TAX_UPDATE   every client's tax rate set to the company's (settings/tax_update.cpp)
#include "inventory/mass_update.hpp"

#include <string>
#include <vector>

#include "shell/engines/mass_pass.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/console/warning.hpp"
#include "runtime/console/windows.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"

namespace orb {

void MASS_UPDATE(Station& st) {
    if (!warning_accepted(st.con, alert_box(1, 18, 64),
                          "MASSUPD",
                          with_network_notice(
                              {{2, 3, "* * * * * * * * * * * * WARNING ! * * * * * * * * * * * * *"},
                               {4, 7, "If you continue, ORB will recaclulate ALL inventory"},
                               {5, 4, "prices to equal the exact prices for the default margins."},
                               {7, 4, "BE CERTAIN THIS IS WHAT YOU WANT TO DO BEFORE CONTINUING!"},
                               {9, 16, "THIS PROCEDURE IS NOT REVERSABLE !"}},
                              {{{11, 6}, {12, 8}, {13, 7}, {14, 12}, {16, 10}}})))
        return;
    reprice_all_items(st);
}

void reprice_all_items(Station& st, int batch, const std::function<void(int64_t)>& after_batch) {

    Screen progress(st.con, {.row = 1, .col = 21, .rows = 7, .cols = 38, .frame = Frame::Double,
                             .title = {}, .fg = kPanelFg, .bg = kPanelBg},
                    "MASSUPD");
    progress.text(4, 4, "Updating all inventory pricing");
    progress.open();
    st.con.hide_cursor();
    st.con.refresh();

    // The margins as they stand now, in case another station changed them
    // since this one read the company record.
    st.COMPANY.get_recno(1);
    const double m1 = st.COM.C1MARGIN, m2 = st.COM.C2MARGIN, m3 = st.COM.C3MARGIN;

    // One pass in record-number order; each item's price triple is written
    // whole, in batches, so that an interrupted pass never leaves an item
    // with some of its prices new and some old. Batches of 32768 items keep
    // the commits (and the journal checkpoints they bring) few: at a million
    // items the pass takes under twice the time of one UPDATE statement over
    // the table, in about 25 MB whatever the number of items. Its progress
    // is kept in the file with each batch, for the notice of a pass that was
    // cut short.
    static const std::vector<int> prices = {INVNTORY_FIELDS::CLASS1, INVNTORY_FIELDS::CLASS2,
                                            INVNTORY_FIELDS::CLASS3};
    run_mass_pass(
        st, st.INVNTORY, prices,
        [&](void* rec) {
            auto& inv = *static_cast<InvntoryRec*>(rec);
            inv.CLASS1 = inv.COST * (1 + m1 / 100);
            inv.CLASS2 = inv.COST * (1 + m2 / 100);
            inv.CLASS3 = inv.COST * (1 + m3 / 100);
        },
        batch, kPriceUpdatePass, after_batch);
}

std::string unfinished_price_update(Station& st) {
    const auto left = st.INVNTORY.unfinished_pass(kPriceUpdatePass);
    if (!left) return {};
    return "The last price update did not finish: " + std::to_string(left->done) + " of " +
           std::to_string(left->total) + " items were updated.";
}

}  // namespace orb
