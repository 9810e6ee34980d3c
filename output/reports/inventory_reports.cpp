// The inventory reports: one reading loop over INVNTORY with its group
// break (InventoryLoop), and each report a short declaration of its key,
// the items it prints, its bands and what its groups are.
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   INV_RPT_MNU   the inventory reports menu, from REPORT_MENU (here)
//   BELOW_MIN_VN  the items below minimum, by vendor, with the vendor's telephone (here)
//   BELOW_MIN     the items below minimum, by group, with their vendor (here)
//   PRINT_INVNTY  the price list with the cost and every class price, by group (here)
//   PRINT_CLASS1  the price list of one price class (PRINT_CLASS2, PRINT_CLASS3), by group (here)
//   CLASS1_QTY    the same with the quantity on hand (CLASS2_QTY, CLASS3_QTY), by group (here)
//   INVN_VALUE    the value of the stock on hand, by group, and its total (here)
//   COUNT_SHEET1  count sheets by part number (here)
//   COUNT_SHEET2  count sheets by group (here)
//   CATALOG       the catalog with the extended descriptions, by group (here)
#include "output/reports/inventory_reports.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/money.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/storage/keyed.hpp"
#include "shell/engines/sub_menu.hpp"

namespace orb {

namespace {

namespace F = INVNTORY_FIELDS;

// How wide the reports print what is stored wider.
constexpr int kPartWidth = 18, kDescWidth = 27, kGroupWidth = 10, kCommentWidth = 27, kCommentLines = 4;

Picture money(int width) { return Picture::number(width, 2).with_commas().with_sign(); }
Picture quantity() { return Picture::number(7).with_sign(); }

// A quantity in hundredths, as quantities are entered.
int64_t hundredths(double v) { return std::llround(v * 100.0); }

// What the reports read of an item besides their key's components.
const std::vector<int> kPriceListFields = {F::PRODDESC, F::COST, F::MFGRETAIL, F::CLASS1, F::CLASS2, F::CLASS3};
const std::vector<int> kClassFields[3] = {{F::PRODDESC, F::MFGRETAIL, F::CLASS1},
                                          {F::PRODDESC, F::MFGRETAIL, F::CLASS2},
                                          {F::PRODDESC, F::MFGRETAIL, F::CLASS3}};
const std::vector<int> kClassQtyFields[3] = {{F::PRODDESC, F::MFGRETAIL, F::CLASS1, F::ON_HAND},
                                             {F::PRODDESC, F::MFGRETAIL, F::CLASS2, F::ON_HAND},
                                             {F::PRODDESC, F::MFGRETAIL, F::CLASS3, F::ON_HAND}};
const std::vector<int> kBelowMinFields = {F::PRODDESC, F::VENDOR, F::ON_HAND, F::MIN_QTY, F::ON_ORDER};
const std::vector<int> kValueFields = {F::PRODDESC, F::ON_HAND, F::COST};
const std::vector<int> kCountFields = {F::PRODDESC, F::ON_HAND};

// What the groups of a report are.
enum class GroupOf { None, Group, Vendor };

// What tells one inventory report from the others.
struct InventoryReport {
    PageLayout page;
    int key = INVNTORY_KEYS::BY_GROUP;
    bool (*selected)(const InvntoryRec&) = nullptr;   // null: every item
    GroupOf group = GroupOf::None;
    const Band* group_header = nullptr;               // before a group's first printed item
    const Band* item = nullptr;
    const std::vector<int>* fields = nullptr;         // null: the whole item, its memo too
    bool vendor = false;                              // the item's vendor read into VEN: first
    std::function<void()> printed{};                  // after each item printed
    const Band* end = nullptr;                        // after the last item
};

bool on_hand_above_zero(const InvntoryRec& i) { return i.ON_HAND > 0; }
bool is_below_minimum(const InvntoryRec& i) { return below_minimum(i); }

// The group-footer band: a single carriage return.
const Band& group_footer() {
    static const Band b = band({}, kCarriageReturn);
    return b;
}

// The page footer of every report but COUNT_SHEET2's: two lines, a form feed.
const Band& page_footer() {
    static const Band b = band({blank(), blank()}, kFormFeed);
    return b;
}

// The reading loop of the family: every item of INVNTORY in the order of
// the report's key, a page at a time (ReportBuild::each_from), the item's
// vendor read in the same passes. The items the report is about are
// printed, each group's header before its first one (and its footer after
// its last one); a group's header never stands alone at the foot of a
// page. Today's date is read at the start and after each printed item.
class InventoryLoop {
public:
    explicit InventoryLoop(Station& st) : i(st.INV), v(st.VEN), st_(st) {}

    InvntoryRec& i;     // the item being printed
    VendorsRec& v;      // its vendor, blank when there is none

    // The date and page line, the page number at column 77 (or PAGE_COL).
    BandLine date_line() { return dated_page_line(&day_); }
    BandLine date_line(int page_col) {
        return line().at(1, " DATE : ").at(9, Picture::date(), &day_).at(page_col - 9, "PAGE # : ").page(page_col);
    }

    void print(const InventoryReport& r) {
        day_ = today(*st_.clock);
        ReportBuild rb(st_);
        if (!rb.start(r.page)) return;
        st_.INVNTORY.clear(-1);
        bool any = false;       // an item has been printed
        std::string group;      // the group of the last one printed
        const bool done = rb.each_from(st_.INVNTORY, r.key, 0, [&] {
            if (r.selected && !r.selected(i)) return true;
            if (r.vendor && !read_vendor(rb)) return false;
            if (r.group != GroupOf::None) {
                const std::string_view g = without_trailing_blanks(group_of(r.group));
                if (!any || !same_text_nocase(g, group)) {
                    if (any && !rb.print(group_footer())) return false;
                    if (!print_group_header(rb, r)) return false;
                    group.assign(g);
                }
            }
            if (!rb.print(*r.item)) return false;
            any = true;
            if (r.printed) r.printed();
            day_ = today(*st_.clock);
            return true;
        }, r.fields, {&st_.VENDORS});
        if (!done) return;
        if (any && r.group != GroupOf::None && !rb.print(group_footer())) return;
        if (r.end && !rb.print(*r.end)) return;
        rb.finish();
    }

private:
    Station& st_;
    int32_t day_ = 0;   // today, for the page headers

    static std::string_view without_trailing_blanks(std::string_view s) {
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    }
    std::string_view group_of(GroupOf g) const {
        return g == GroupOf::Vendor ? i.VENDOR.view() : i.GROUPNAME.view();
    }

    // The group's header, on a new page when the item would not follow it there.
    bool print_group_header(ReportBuild& rb, const InventoryReport& r) {
        const Report& rp = rb.report();
        const int used = rp.body_used();
        if (r.page.body > 0 && used > 0 && used + r.group_header->height() + r.item->height() > r.page.body &&
            !rb.break_page())
            return false;
        return rb.print(*r.group_header);
    }

    // The VENDORS record of the item's vendor, or a blank one.
    bool read_vendor(ReportBuild& rb) {
        st_.VENDORS.clear();
        if (clip(i.VENDOR.view()).empty()) return true;
        v.VENDOR = i.VENDOR.view();
        if (st_.VENDORS.get(VENDORS_KEYS::VEN_KEY)) return true;
        if (st_.VENDORS.errorcode() != ERR_RECORD_NOT_FOUND) return rb.read_failed(st_.VENDORS);
        st_.VENDORS.clear();
        return true;
    }
};

// ---- band pieces the reports share

// LABEL at column 1 and the group name after it, at column COL.
BandLine group_line(InvntoryRec& i, const char* label, int col) {
    return line().at(1, label).at(col, Picture::text(kGroupWidth), &i.GROUPNAME);
}

// The headings over part number, description, retail and sale price of the
// price lists of one class and of the catalog, and the rule under them.
std::vector<BandLine> sale_price_headings(int part_col) {
    return {line().at(part_col, "PART").at(24, "PRODUCT").at(61, "MFG").at(74, "SALE"),
            line().at(part_col, "NUMBER").at(24, "DESCRIPTION").at(58, "RETAIL").at(73, "PRICE"),
            line().at(part_col, rule('-', 78 - part_col))};
}

// The headings of the below-minimum reports, SHIFT columns to the left of
// those of BELOW_MIN, and the rule under them.
std::vector<BandLine> below_min_headings(int shift) {
    const int s = shift;
    return {line().at(54 - s, "ON").at(61 - s, "MIN").at(70 - s, "ON").at(75 - s, "PLACE"),
            line().at(2 - s, "PART NUMBER").at(21 - s, "PRODUCT DESCRIPTION").at(52 - s, "HAND").at(61 - s, "QTY")
                .at(67 - s, "ORDER").at(75 - s, "ORDER"),
            line().at(2 - s, rule('-', 78))};
}

// The headings of the count sheets, SHIFT columns to the left of those of
// COUNT_SHEET1, and the rule under them.
std::vector<BandLine> count_headings(int shift) {
    const int s = shift;
    return {line().at(3 - s, "PART").at(22 - s, "PRODUCT").at(57 - s, "ON").at(67 - s, "ACTUAL"),
            line().at(3 - s, "NUMBER").at(22 - s, "DESCRIPTION").at(55 - s, "HAND").at(67 - s, "COUNT"),
            line().at(3 - s, rule('-', 75))};
}

// A count-sheet item, SHIFT columns to the left of COUNT_SHEET1's.
Band count_item(InvntoryRec& i, int shift) {
    const int s = shift;
    return band({line().at(3 - s, Picture::text(kPartWidth), &i.PARTNUM)
                     .at(22 - s, Picture::text(kDescWidth), &i.PRODDESC)
                     .at(52 - s, quantity(), &i.ON_HAND).at(62 - s, rule('_', 16))});
}

Band with_lines(std::vector<BandLine> first, std::vector<BandLine> then) {
    Band b;
    b.lines = std::move(first);
    for (BandLine& l : then) b.lines.push_back(std::move(l));
    return b;
}

// The price of class N (1 to 3) of the item.
double* class_price(InvntoryRec& i, int n) { return n == 1 ? &i.CLASS1 : n == 2 ? &i.CLASS2 : &i.CLASS3; }
std::string class_line(int n) { return "(Class-" + std::to_string(n) + " Pricing)"; }

// The price list of class N.
void price_list(Station& st, int n) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    const Band header = band({blank(), line().at(31, "INVENTORY PRICE LIST"), line().at(33, class_line(n)),
                              loop.date_line(), blank()});
    const Band group = with_lines({blank(), group_line(i, "    GROUP : ", 13), blank()}, sale_price_headings(5));
    const Band item = band({line().at(5, Picture::text(kPartWidth), &i.PARTNUM)
                                .at(24, Picture::text(kDescWidth), &i.PRODDESC)
                                .at(53, money(11), &i.MFGRETAIL).at(67, money(11), class_price(i, n))});
    loop.print({.page = {&header, &page_footer(), 52}, .group = GroupOf::Group, .group_header = &group,
                .item = &item, .fields = &kClassFields[n - 1]});
}

// The price list of class N with the quantity on hand.
void price_list_with_quantity(Station& st, int n) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    const Band header = band({blank(), line().at(31, "INVENTORY PRICE LIST"), line().at(31, "WITH QUANTITY ON HAND"),
                              line().at(33, class_line(n)), loop.date_line(75), blank()});
    const Band group = band({
        blank(), group_line(i, "    GROUP : ", 13), blank(),
        line().at(2, "PART").at(21, "PRODUCT").at(57, "MFG").at(68, "SALE").at(78, "ON"),
        line().at(2, "NUMBER").at(21, "DESCRIPTION").at(54, "RETAIL").at(67, "PRICE").at(76, "HAND"),
        line().at(2, rule('-', 78)),
    });
    const Band item = band({line().at(2, Picture::text(kPartWidth), &i.PARTNUM)
                                .at(21, Picture::text(kDescWidth), &i.PRODDESC)
                                .at(49, money(11), &i.MFGRETAIL).at(61, money(11), class_price(i, n))
                                .at(73, quantity(), &i.ON_HAND)});
    loop.print({.page = {&header, &page_footer(), 51}, .group = GroupOf::Group, .group_header = &group,
                .item = &item, .fields = &kClassQtyFields[n - 1]});
}

// The four quantities of a below-minimum item from column COL, 8 apart.
BandLine& quantities_at(BandLine& l, InvntoryRec& i, int col) {
    return l.at(col, quantity(), &i.ON_HAND).at(col + 8, quantity(), &i.MIN_QTY).at(col + 16, quantity(), &i.ON_ORDER)
        .at(col + 24, 7, [&i] { return quantity().format_real(quantity_to_order(i)); });
}

}  // namespace

// ---------------------------------------------------------------- the values

bool below_minimum(const InvntoryRec& i) {
    return hundredths(i.ON_HAND) < hundredths(i.MIN_QTY) - hundredths(i.ON_ORDER);
}

double quantity_to_order(const InvntoryRec& i) {
    return static_cast<double>(hundredths(i.MIN_QTY) - (hundredths(i.ON_HAND) + hundredths(i.ON_ORDER))) / 100.0;
}

int64_t stock_value_cents(double on_hand, double cost) {
    // hundredths of a unit x hundredths of a cent: millionths of a dollar
    const int64_t millionths = hundredths(on_hand) * std::llround(cost * 10000.0);
    const int64_t half = millionths < 0 ? -5000 : 5000;
    return (millionths + half) / 10000;
}

// ---------------------------------------------------------------- the reports

void BELOW_MIN_VN(Station& st) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    VendorsRec& v = loop.v;
    const Band header = band({blank(), line().at(16, "INVENTORY BELOW MINIMUM QUANTITY - SORTED BY VENDOR"),
                              loop.date_line(), blank()});
    const Band vendor = with_lines({
        line().at(1, rule('=', 78)),
        blank(),
        line().at(1, "  VENDOR : ").at(12, Picture::text(32), &i.VENDOR),
        line().at(12, Picture::text(32), &v.CONTACT),
        line().at(12, Picture::phone(), &v.DAYPHONE).at(28, Picture::text(10), &v.EXTENSION),
    }, below_min_headings(1));
    BandLine first = line().at(1, Picture::text(kPartWidth), &i.PARTNUM).at(20, Picture::text(kDescWidth), &i.PRODDESC);
    const Band item = band({quantities_at(first, i, 48)});
    loop.print({.page = {&header, &page_footer(), 53}, .key = INVNTORY_KEYS::BY_VENDOR,
                .selected = is_below_minimum, .group = GroupOf::Vendor, .group_header = &vendor, .item = &item,
                .fields = &kBelowMinFields, .vendor = true});
}

void BELOW_MIN(Station& st) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    VendorsRec& v = loop.v;
    const Band header = band({blank(), line().at(14, "INVENTORY BELOW MINIMUM QUANTITY - SORTED BY GROUP NAME"),
                              blank(), loop.date_line(), blank()});
    const Band group = with_lines({blank(), line().at(1, rule('=', 79)), group_line(i, "  GROUP : ", 11)},
                                  below_min_headings(0));
    BandLine first = line().at(2, Picture::text(kPartWidth), &i.PARTNUM).at(21, Picture::text(kDescWidth), &i.PRODDESC);
    const Band item = band({
        quantities_at(first, i, 49),
        line().at(2, Picture::text(32), &i.VENDOR),
        line().at(2, Picture::text(32), &v.CONTACT),
        line().at(2, Picture::phone(), &v.DAYPHONE).at(18, Picture::text(10), &v.EXTENSION),
        blank(),
    });
    loop.print({.page = {&header, &page_footer(), 52}, .selected = is_below_minimum, .group = GroupOf::Group,
                .group_header = &group, .item = &item, .fields = &kBelowMinFields, .vendor = true});
}

void PRINT_INVNTY(Station& st) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    const Band header = band({blank(), line().at(21, "PRODUCT INVENTORY LISTING (CONFIDENTIAL)"), loop.date_line(),
                              blank()});
    const Band group = band({
        blank(), group_line(i, " GROUP : ", 10), blank(),
        line().at(1, " PRODUCT DESCRIPTION       ITEM         MFG     CLASS 1     CLASS 2     CLASS 3"),
        line().at(1, " PART NUMBER               COST      RETAIL       PRICE       PRICE       PRICE"),
        line().at(2, rule('-', 30)).at(33, rule('-', 11)).at(45, rule('-', 11)).at(57, rule('-', 11))
            .at(69, rule('-', 11)),
    });
    const Band item = band({
        line().at(2, Picture::text(kDescWidth), &i.PRODDESC),
        line().at(2, Picture::text(kPartWidth), &i.PARTNUM).at(21, money(11), &i.COST).at(33, money(11), &i.MFGRETAIL)
            .at(45, money(11), &i.CLASS1).at(57, money(11), &i.CLASS2).at(69, money(11), &i.CLASS3),
        blank(),
    });
    loop.print({.page = {&header, &page_footer(), 53}, .group = GroupOf::Group, .group_header = &group,
                .item = &item, .fields = &kPriceListFields});
}

void PRINT_CLASS1(Station& st) { price_list(st, 1); }
void PRINT_CLASS2(Station& st) { price_list(st, 2); }
void PRINT_CLASS3(Station& st) { price_list(st, 3); }
void CLASS1_QTY(Station& st) { price_list_with_quantity(st, 1); }
void CLASS2_QTY(Station& st) { price_list_with_quantity(st, 2); }
void CLASS3_QTY(Station& st) { price_list_with_quantity(st, 3); }

void INVN_VALUE(Station& st) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    int64_t total = 0;   // cents: the values as printed
    const Band header = band({blank(), line().at(29, "COST OF INVENTORY ON HAND"), blank(), loop.date_line(),
                              blank()});
    const Band group = band({
        blank(), line().at(1, rule('=', 80)), group_line(i, " GROUP : ", 10), blank(),
        line().at(1, "PART NUMBER        PRODUCT DESCRIPTION         ON HAND   UNIT COST   TOTAL VALUE"),
        line().at(1, rule('-', 80)),
    });
    const Band item = band({line().at(1, Picture::text(kPartWidth), &i.PARTNUM)
                                .at(20, Picture::text(kDescWidth), &i.PRODDESC).at(48, quantity(), &i.ON_HAND)
                                .at(56, money(11), &i.COST)
                                .at(68, 13, [&i] { return money(13).format_scaled(stock_value_cents(i.ON_HAND, i.COST)); })});
    const Band end = band({
        blank(), line().at(1, rule('=', 80)),
        line().at(1, " TOTAL VALUE OF INVENTORY :").at(65, 15, [&total] { return money(15).format_scaled(total); }),
        line().at(1, rule('=', 80)),
    });
    loop.print({.page = {&header, &page_footer(), 52}, .selected = on_hand_above_zero, .group = GroupOf::Group,
                .group_header = &group, .item = &item, .fields = &kValueFields,
                .printed = [&] { total += stock_value_cents(i.ON_HAND, i.COST); }, .end = &end});
}

void COUNT_SHEET1(Station& st) {
    InventoryLoop loop(st);
    const Band header = with_lines({blank(), line().at(29, "  INVENTORY COUNT SHEETS"), loop.date_line(75), blank()},
                                   count_headings(0));
    const Band item = count_item(loop.i, 0);
    loop.print({.page = {&header, &page_footer(), 50}, .key = INVNTORY_KEYS::BY_PARTNUM, .item = &item,
                .fields = &kCountFields});
}

void COUNT_SHEET2(Station& st) {
    InventoryLoop loop(st);
    const Band header = band({blank(), line().at(29, "  INVENTORY COUNT SHEETS"), loop.date_line(75), blank()});
    const Band footer = band({blank()}, kFormFeed);
    const Band group = with_lines({blank(), group_line(loop.i, "  GROUP : ", 11)}, count_headings(1));
    const Band item = count_item(loop.i, 1);
    loop.print({.page = {&header, &footer, 54}, .group = GroupOf::Group, .group_header = &group, .item = &item,
                .fields = &kCountFields});
}

void CATALOG(Station& st) {
    InventoryLoop loop(st);
    InvntoryRec& i = loop.i;
    const Band header = band({blank(), line().at(35, "CATALOG LIST"), blank(), loop.date_line(), blank()});
    const Band group = with_lines({blank(), group_line(i, "   GROUP : ", 12), blank()}, sale_price_headings(4));
    // The extended description: its first line always, the others up to
    // the last that holds text.
    auto comment = [&i](int n) { return line().at(24, kCommentWidth, [&i, n] { return memo_line(i.COMMENTS.view(), n, kCommentWidth); }); };
    Band item = band({line().at(4, Picture::text(kPartWidth), &i.PARTNUM).at(24, Picture::text(kDescWidth), &i.PRODDESC)
                          .at(53, money(11), &i.MFGRETAIL).at(67, money(11), &i.CLASS1),
                      comment(1)});
    for (int n = 2; n <= kCommentLines; ++n)
        item.lines.push_back(comment(n).when(
            [&i, n] { return n <= memo_last_line(i.COMMENTS.view(), kCommentLines, kCommentWidth); }));
    item.lines.push_back(blank());
    loop.print({.page = {&header, &page_footer(), 52}, .group = GroupOf::Group, .group_header = &group,
                .item = &item});
}

// ---------------------------------------------------------------- the menu

void INV_RPT_MNU(Station& st) {
    static const SubMenuDef menu{
        .window = {.row = 4, .col = 19, .rows = 17, .cols = 44, .frame = Frame::Double,
                   .title = " INVENTORY REPORTS ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "INVRPT",
        .first_row = 3,
        .row_step = 1,
        .hint = "Enter: print   Esc: back   F1: help",
        .items = {
            {"Below Minimun Report By Vendor", "BELOW_MIN_VN", BELOW_MIN_VN},
            {"Below Minimum Report By Group", "BELOW_MIN", BELOW_MIN},
            {"Price List - All Classes", "PRINT_INVNTY", PRINT_INVNTY},
            {"Price List - Price Class 1", "PRINT_CLASS1", PRINT_CLASS1},
            {"Price List - Price Class 2", "PRINT_CLASS2", PRINT_CLASS2},
            {"Price List - Price Class 3", "PRINT_CLASS3", PRINT_CLASS3},
            {"Price List - Price Class 1 w/QTY", "CLASS1_QTY", CLASS1_QTY},
            {"Price List - Price Class 2 w/QTY", "CLASS2_QTY", CLASS2_QTY},
            {"Price List - Price Class 3 w/QTY", "CLASS3_QTY", CLASS3_QTY},
            {"Total Cost of Inventory By Group", "INVN_VALUE", INVN_VALUE},
            {"Item Count Sheets By Part Number", "COUNT_SHEET1", COUNT_SHEET1},
            {"Item Count Sheets By Group Name", "COUNT_SHEET2", COUNT_SHEET2},
            {"Item Catalog Listing w/Comments", "CATALOG", CATALOG},
        },
        .ctrl_enter_runs = false,
    };
    run_sub_menu(st, menu);
}

}  // namespace orb
