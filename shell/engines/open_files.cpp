// G_OPENFILES, opening the twelve data files at start-up, and PACKDATA,
// compacting the order files.
#include "shell/engines/open_files.hpp"

#include <string>
#include <vector>

#include "data/station/station.hpp"
#include "shell/engines/stop_message.hpp"
#include "runtime/console/help.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/warning.hpp"
#include "runtime/console/windows.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {

namespace {

void line25(Station& st, const std::string& text) {
    st.con.blank(25, 1, 1, 80);
    st.con.show_centered(25, text);
    st.con.refresh();
}

// A new installation has an empty COMPANY file; every reader of the settings
// expects record 1, so it is added here with blank settings the first time
// the file is found empty. Two stations starting together may both add one:
// the station whose record did not become number 1 takes its own back.
void ensure_company_record(Station& st) {
    auto& f = st.COMPANY;
    if (f.records() != 0) return;
    f.clear();
    st.COM.PRINTER = "IBM";
    st.COM.NETWORKED = "Y";
    if (!f.add()) return;
    if (f.recno() != 1) {
        f.del();
        f.get_recno(1);
    }
}

}  // namespace

void G_OPENFILES(Station& st) {
    st.session.set_hold_limit(120);
    const auto files = st.all();
    for (size_t i = 0; i < files.size(); ++i) {
        KeyedFile* f = files[i];
        const std::string name = f->layout().disk;
        // Any failure but missing keys or a missing file: the stop message,
        // again after every Enter, until Esc ends the program.
        auto cannot_share = [&](const std::string& why) {
            st.con.default_colors();
            for (;;) stop_message(st, "Cannot Share " + name + " - Error: " + why);
        };
        line25(st, "SHARING FILE: " + name);
        Access mode = Access::Shared;
        if (f == &st.COMPANY && !(st.COM.NETWORKED == "Y")) mode = Access::Exclusive;
        bool opened = f->open(mode);
        // An exclusive open succeeds on a file whose keys need rebuilding.
        int code = !opened ? st.errorcode() : !f->keys_ok() ? ERR_REBUILD_KEYS : ERR_NONE;
        if (code == ERR_REBUILD_KEYS) {
            st.con.set_colors(kPlainBg, kPlainFg);
            line25(st, "REBUILDING KEY FILES FOR " + name);
            f->close();
            if (!f->open(Access::Exclusive)) {
                line25(st, "EXCLUSIVE ACCESS REQUIRED TO REBUILD KEYS FOR " + name);
                st.con.default_colors();
                st.con.wait_key();
                st.session.set_hold_limit(0);
                return;
            }
            if (!f->build_keys()) {
                std::string why = st.error();
                f->close();
                cannot_share(why);
            }
            f->close();
            if (!f->open(Access::Shared)) cannot_share(st.error());
            st.con.default_colors();
            st.con.blank(25, 1, 1, 80);
        } else if (code == ERR_FILE_NOT_FOUND) {
            if (!f->create() || !f->open(Access::Shared)) cannot_share(st.error());
        } else if (code == ERR_DISK_FULL) {
            // The room to open this file and the ones after it, so that the
            // next start does not stop at the next file.
            cannot_share(disk_full_text(ROOM_TO_OPEN * (files.size() - i), st.session.free_space()));
        } else if (code != ERR_NONE) {
            cannot_share(st.error());
        }
        if (f == &st.COMPANY) ensure_company_record(st);
    }
    st.session.set_hold_limit(0);
    // The station joins the holds at its start, not at its first hold: on a
    // server it is listed as running from now on, and the holds and
    // listings killed stations left behind are removed. Should that fail,
    // the first hold tries again and says why.
    st.session.holds();
    st.con.blank(25, 1, 1, 80);
}

void PACKDATA(Station& st) {
    if (!warning_accepted(st.con, alert_box(7, 11, 62, " WARNING "),
                          "MUHELP",
                          with_network_notice({}, {{{3, 5}, {4, 5}, {5, 5}, {7, 5}, {9, 5}}})))
        return;
    Window w = st.con.open_window(WindowSpec{.row = 11, .col = 25, .rows = 3, .cols = 31,
                                             .frame = Frame::Single, .title = ""});
    st.con.show(12, 28, "Packing Order Data File");
    st.con.refresh();
    KeyedFile* to_close[] = {&st.INVNTORY, &st.ORDERS, &st.ITEM_ORD, &st.PAYMETHD, &st.TERMS,
                             &st.VENDORS, &st.COMPANY, &st.SALESPER, &st.PAYMENTS};
    for (KeyedFile* f : to_close) f->close();
    // A file another station still uses cannot be packed; say which, rather
    // than return as if all had gone well.
    std::string failed;
    KeyedFile* to_pack[] = {&st.ITEM_ORD, &st.INVNTORY, &st.ORDERS, &st.PAYMETHD, &st.TERMS, &st.VENDORS};
    for (KeyedFile* f : to_pack) {
        if (!f->pack()) failed += std::string(failed.empty() ? "" : ", ") + f->name() + ": " + st.error();
    }
    w.close();
    if (!failed.empty()) {
        Window e = alert_window(st, " NOT PACKED ", failed, "PRESS ANY KEY TO CONTINUE");
        int k;
        do k = st.con.wait_key(); while (k == K_RESIZE);
    }
}

}  // namespace orb
