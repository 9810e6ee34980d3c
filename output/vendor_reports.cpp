// The vendor reports: the vendor lists with and without comments, and
// mailing labels, declared like the client reports.
#include "output/vendor_reports.hpp"

#include "data/station.hpp"
#include "output/client_reports.hpp"
#include "output/report_build.hpp"
#include "runtime/text.hpp"
#include "shell/sub_menu.hpp"

namespace orb {

namespace {

// Equals the five rows of the comments field on the vendor form (EDIT_VENDORS). If that field
// grows, this has to grow with it, and the block of PRT_VEN_COM gets longer.
constexpr int kVendorCommentLines = 5;

// Lines 1 to 9 of a vendor's block in both vendor lists: labels at column
// 5, values at column 20. The name is shown in the 35 columns before
// "VENDOR NUMBER: ".
std::vector<BandLine> vendor_lines(Station& st) {
    // The lines keep addresses inside st.VEN, not its values, so a block built once before the
    // loop shows the vendor that is in the buffer when it is printed. The city lambda reaches the
    // same record through v and stays valid after the return, as long as the station lives.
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

// Today's date for the page headers: read when a list starts and after
// every vendor.
struct HeaderDate {
    Station& st;
    int32_t day = 0;
    explicit HeaderDate(Station& s) : st(s), day(today(*s.clock)) {}
    // Overwrites day in place, because the page headers hold its address. A list that runs past
    // midnight shows the new date in the headers printed from then on.
    void read() { day = today(*st.clock); }
};

}  // namespace

void PRINT_VENDOR(Station& st) {
    HeaderDate date(st);
    const Band header = band({blank(), blank(), line().at(36, "VENDOR LIST"), dated_page_line(&date.day),
                              blank(), blank()});
    const Band footer = band({blank(), blank(), blank()}, kFormFeed);
    Band block;
    block.lines = vendor_lines(st);
    block.lines.push_back(line().at(3, rule('-', 76)));

    ReportBuild rb(st);
    // Nine vendor lines and the rule make a block of ten, so a body of 50 holds five vendors; with
    // six header and three footer lines the page has 59.
    if (!rb.start({.header = &header, .footer = &footer, .body = 50})) return;
    const bool done = rb.each(st.VENDORS, VENDORS_KEYS::VEN_KEY, [&] {
        const bool ok = rb.print(block);
        // Read only after the print, whose result waits in ok because the callback has to return
        // it.
        date.read();
        return ok;
    });
    if (done) rb.finish();
}

void PRT_VEN_COM(Station& st) {
    HeaderDate date(st);
    const Band header = band({blank(), line().at(29, "VENDOR LIST WITH COMMENTS"), dated_page_line(&date.day),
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

    ReportBuild rb(st);
    // With its five comment lines a block has 19 lines: two take 38 of the 53, and a third would
    // need 57. The header is two lines shorter and the footer one line shorter than in
    // PRINT_VENDOR, so the page is again 4 + 53 + 2 = 59 lines.
    if (!rb.start({.header = &header, .footer = &footer, .body = 53})) return;
    const bool done = rb.each(st.VENDORS, VENDORS_KEYS::VEN_KEY, [&] {
        const bool ok = rb.print(block);
        date.read();
        return ok;
    });
    if (done) rb.finish();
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

    ReportBuild rb(st);
    // No header or footer is given, so the labels follow each other every six lines without page
    // furniture.
    if (!rb.start({.body = 6})) return;
    // Goes by ZIP_KEY, where the two lists go by VEN_KEY; finish is called only when each reports
    // success.
    if (rb.each(st.VENDORS, VENDORS_KEYS::ZIP_KEY, [&] { return rb.print(label); })) rb.finish();
}

void VEN_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 7, .col = 21, .rows = 11, .cols = 40, .frame = Frame::Double,
                   .title = " VENDOR REPORTS ", .fg = 15, .bg = 1},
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
