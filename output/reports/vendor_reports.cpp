// The vendor reports: the vendor lists with and without comments, and
// mailing labels, declared like the client reports.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   CLI_RPT_MNU   the client reports menu, from REPORT_MENU (output/reports/client_reports.cpp)
//   VEN_RPT_MNU   the vendor reports menu, from REPORT_MENU (here)
//   PRINT_VENDOR  the vendor list by name, a block a vendor (here)
//   PRT_VEN_COM   the vendor list by name with the comment lines (here)
//   LABELS        the notice before mailing labels are printed (output/reports/client_reports.cpp)
//   CLIENT_LAB    the clients' mailing labels (output/reports/client_reports.cpp)
//   VENDOR_LAB    the vendors' mailing labels (here)
#include "output/reports/vendor_reports.hpp"

#include "data/station/station.hpp"
#include "output/reports/client_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "shell/engines/sub_menu.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb {

namespace {

constexpr int kVendorCommentLines = 5;

// The fields vendor_lines() shows.
const std::vector<int> kVendorLineFields = {
    VENDORS_FIELDS::VENDOR,   VENDORS_FIELDS::VENDOR_NUM, VENDORS_FIELDS::ADD1,      VENDORS_FIELDS::ADD2,
    VENDORS_FIELDS::CITY,     VENDORS_FIELDS::STATE,      VENDORS_FIELDS::ZIP,       VENDORS_FIELDS::ACCTNUM,
    VENDORS_FIELDS::CONTACT,  VENDORS_FIELDS::DAYPHONE,   VENDORS_FIELDS::EXTENSION, VENDORS_FIELDS::EVEPHONE,
    VENDORS_FIELDS::FAXPHONE, VENDORS_FIELDS::TERMS,
};

// Lines 1 to 9 of a vendor's block in both vendor lists: labels at column
// 5, values at column 20. The name is shown in the 35 columns before
// "VENDOR NUMBER: ".
std::vector<BandLine> vendor_lines(Station& st) {
    VendorsRec& v = st.VEN;
    return {
        line().at(5, "VENDOR NAME  : ").at(20, Picture::text(35), &v.VENDOR)
            .at(55, "VENDOR NUMBER: ").at(70, Picture::number(7), &v.VENDOR_NUM),
        line().at(5, "ADDRESS      : ").at(20, Picture::text(32), &v.ADD1),
        line().at(20, Picture::text(32), &v.ADD2).at(55, "ACCOUNT NUMBER:"),
        line().at(20, 22, [&v] { return list_city_line(v.CITY.view(), v.STATE.view()); })
            .at(42, Picture::text(10), &v.ZIP).at(55, Picture::text(20), &v.ACCTNUM),
        line().at(5, "CONTACT NAME : ").at(20, Picture::text(32), &v.CONTACT),
        line().at(5, "DAY PHONE    : ").at(20, Picture::phone(), &v.DAYPHONE)
            .at(37, "EXT. ").at(42, Picture::text(10), &v.EXTENSION),
        line().at(5, "EVE PHONE    : ").at(20, Picture::phone(), &v.EVEPHONE),
        line().at(5, "FAX PHONE    : ").at(20, Picture::phone(), &v.FAXPHONE),
        line().at(5, "TERMS        : ").at(20, Picture::text(32), &v.TERMS),
    };
}

}  // namespace

void PRINT_VENDOR(Station& st) {
    int32_t day = 0;   // today, for the page headers
    const Band header = band({blank(), blank(), line().at(36, "VENDOR LIST"), dated_page_line(&day),
                              blank(), blank()});
    const Band footer = band({blank(), blank(), blank()}, kFormFeed);
    Band block;
    block.lines = vendor_lines(st);
    block.lines.push_back(line().at(3, rule('-', 76)));

    print_each_record(st, {.header = &header, .footer = &footer, .body = 50},
                      st.VENDORS, VENDORS_KEYS::VEN_KEY, block, &day, &kVendorLineFields);
}

void PRT_VEN_COM(Station& st) {
    int32_t day = 0;   // today, for the page headers
    const Band header = band({blank(), line().at(29, "VENDOR LIST WITH COMMENTS"), dated_page_line(&day),
                              blank()});
    const Band footer = band({blank(), blank()}, kFormFeed);
    Band block;
    block.lines = vendor_lines(st);
    block.lines.push_back(blank());
    block.lines.push_back(line().at(1, "    COMMENTS:"));
    add_comment_lines(block, 5, kVendorCommentLines, [&st] { return st.VEN.COMMENTS.view(); });
    block.lines.push_back(blank());
    block.lines.push_back(line().at(2, rule('=', 77)));
    block.lines.push_back(blank());

    print_each_record(st, {.header = &header, .footer = &footer, .body = 53},
                      st.VENDORS, VENDORS_KEYS::VEN_KEY, block, &day);
}

void VENDOR_LAB(Station& st) {
    LABELS(st);
    VendorsRec& v = st.VEN;
    const Band label = label_band({
        .contact = [&v] { return v.CONTACT.str(); },
        .name = [&v] { return v.VENDOR.str(); },
        .add1 = [&v] { return v.ADD1.str(); },
        .add2 = [&v] { return v.ADD2.str(); },
        .city_line = [&v] { return label_city_line(v.CITY.view(), v.STATE.view(), v.ZIP.view()); },
        .name_width = 40,
    });

    static const std::vector<int> shown = {VENDORS_FIELDS::CONTACT, VENDORS_FIELDS::VENDOR, VENDORS_FIELDS::ADD1,
                                           VENDORS_FIELDS::ADD2,    VENDORS_FIELDS::CITY,   VENDORS_FIELDS::STATE,
                                           VENDORS_FIELDS::ZIP};
    print_each_record(st, {.body = 6}, st.VENDORS, VENDORS_KEYS::ZIP_KEY, label, nullptr, &shown);
}

void VEN_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 7, .col = 21, .rows = 11, .cols = 40, .frame = Frame::Double,
                   .title = " VENDOR REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "VENRPT",
        .first_row = 3,
        .row_step = 2,
        .hint = "Enter: print   Esc: back   F1: help",
        .items = {
            {"Vendor List w/o Comments", "PRINT_VENDOR", PRINT_VENDOR},
            {"Vendor List With Comments", "PRT_VEN_COM", PRT_VEN_COM},
            {"Vendor Mailing Labels", "VENDOR_LAB", VENDOR_LAB},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
