// AR_OPEN, declared on the list engine.
//
// Names alike, which is which:
//   AR_OPEN       the open invoices, each opening its payment screen (here)
//   PICK_CLI      the open invoices by client, for choosing a report's client (parties/clients.cpp)
//   VIEW_PAYMENT  the payment screen of one invoice (receivables/payments.cpp)
#include "receivables/open_invoices.hpp"

#include "data/records/layouts/orders.hpp"
#include "data/station/station.hpp"
#include "receivables/payments.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"

namespace orb {

namespace {

using O = OrdersRec;

constexpr const char* kOpen = "OPEN";

// Enter, Ctrl-Enter and Del: the highlighted invoice's payment screen. What
// it closed is gone from the list, which starts again from its first page;
// with nothing left open, the list closes. Choosing, Enter returns the
// invoice instead.
ListKey payments_key(int key) {
    return ListKey{key, [key](Station& st, BrowseList& bl) {
                       if (!bl.read_highlighted()) {   // closed or deleted meanwhile
                           bl.first_page();
                           if (bl.count() == 0) bl.leave();
                           return;
                       }
                       if (key == K_ENTER && bl.request() == Request::Choose) {
                           bl.leave(true);
                           return;
                       }
                       VIEW_PAYMENT(st);
                       bl.first_page();
                       if (bl.count() == 0) bl.leave();
                   }};
}

// Whether any invoice is open. The buffer is given back as it was (a list
// choosing starts at the record in it).
bool any_open(Station& st) {
    const RecordCopy was = copy_record(st.ORDERS);
    st.ORDERS.clear();
    st.ORD.OPEN = kOpen;
    st.ORDERS.set_from(ORDERS_KEYS::OPEN_KEY);
    const bool found = st.ORDERS.next() && st.ORD.OPEN == kOpen;
    restore_record(st.ORDERS, was);
    return found;
}

}  // namespace

const ListDef& open_invoice_list() {
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::OPEN_KEY,
        .help = "AROPNHLP",
        .window = full_screen(" ACCOUNTS RECEIVABLE "),
        .texts = joined({{2, 3, "Find Invoice :"},
                         {4, 3, "Ordered By"}, {4, 32, "Date"}, {4, 45, "Inv Total"}, {4, 55, "Terms"},
                         {4, 72, "Balance"}, {24, 20, "Press"}},
                        {legend(24, {{26, "[ENTER]", "To Access Details Or Post Payments"}})}),
        .area = {.row = 5, .col = 2, .rows = 18, .cols = 78},
        .columns = {column(2, &O::CLIENT, Picture::text(28)),
                    column(31, &O::DATE, Picture::date()),
                    column(40, &O::TOTAL, Picture::money(13)),
                    column(54, &O::TERMS, Picture::text(13)),
                    column(67, &O::BALANCE, Picture::money(12))},
        .locator = {.row = 2, .col = 18, .width = 32, .field = ORDERS_FIELDS::CLIENT},
        .limit = {.parts = 1, .set = [](Station& s) { s.ORD.OPEN = kOpen; }},
        .keys = {payments_key(K_ENTER), payments_key(K_CTRL_ENTER), payments_key(K_DEL)},
    };
    return list;
}

void AR_OPEN(Station& st) {
    if (!any_open(st)) {
        NO_RECORDS(st);
        return;
    }
    run_list(st, open_invoice_list());
}

}  // namespace orb
