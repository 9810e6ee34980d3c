// The documents of one order. The invoice/quotation, in its two character
// sets, has a 17-line header (the company, the page and date, the bill-to
// and ship-to box), 33 body lines and a 9-line footer (the company comments
// and the signature lines); the column headings stand once before the first
// line and the totals follow the last. The packing list has the same header,
// in plain characters, under two lines of its own (19 in all), 34 body lines
// and a 6-line footer; it shows no prices. The detail ticket, in two
// character sets, is a block of four lines an order line with the vendor to
// order from, on pages of an 11-line header, 46 body lines and 2 footer lines.
// The mailing label (a continuous stream) and the envelope (a page of 16
// lines) address the order's client; they read the order by its number.
#include "orders/order_documents.hpp"
#include "orders/order_type.hpp"

#include <cctype>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {

constexpr int kCommentWidth = 35;   // ORD:NOTES seen as three lines of 35
constexpr int kCommentLines = 3;

// The characters of one character set.
struct Glyphs {
    std::string_view box_left_top, box_tee_top, box_right_top;
    std::string_view box_left_bottom, box_tee_bottom, box_right_bottom;
    std::string_view box_across, box_side, single;
    bool plain;   // the plain set: its box top and bottom are a row of "=" from column 4 to 76
};

constexpr Glyphs kIbm{"╒", "╤", "╕", "╘", "╧", "╛", "═", "│", "─", false};
constexpr Glyphs kPlain{"", "", "", "", "", "", "=", "|", "-", true};

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

Picture money(int width) { return Picture::number(width, 2).with_commas().with_sign(); }


std::string city_state(std::string_view city, std::string_view state) {
    return clip(city).empty() ? std::string() : clip(city) + ", " + std::string(state);
}

// A box top or bottom: corners at columns 3 and 77, divided at column 40.
BandLine box_edge(const Glyphs& g, std::string_view left, std::string_view tee, std::string_view right) {
    if (g.plain) return line().at(4, repeat(g.box_across, 73));
    return line().at(3, std::string(left) + repeat(g.box_across, 36) + std::string(tee) +
                            repeat(g.box_across, 36) + std::string(right));
}

BandLine boxed(const Glyphs& g) {
    return line().at(3, g.box_side).at(40, g.box_side).at(77, g.box_side);
}

// The 17 lines of the order's page header.
std::vector<BandLine> order_header(Station& st, const Glyphs& g) {
    CompanyRec& c = st.COM;
    OrdersRec& o = st.ORD;
    ClientsRec& cli = st.CLI;
    return {
        blank(),
        line().at(25, 32, [&c] { return center(c.COMPANY.view(), 32); }),
        line().at(25, 32, [&c] { return center(c.ADD1.view(), 32); }),
        line().at(25, 32, [&c] { return center(c.ADD2.view(), 32); }),
        line().at(25, 32, [&c] { return center(city_state(c.CITY.view(), c.STATE.view()), 32); }),
        line().at(36, 10, [&c] { return center(c.ZIP.view(), 10); }),
        line().at(34, 14, [&c] { return center(c.PHONE.view(), 14); }),
        line().at(1, "  PAGE # : ").page(12, 3),
        line().at(1, "  DATE OF ").at(11, Picture::text(9), &o.TYPE).at(20, " : ").at(23, Picture::date(), &o.DATE)
            .at(57, 13, [&o] { return std::string(is_quotation(o) ? "QUOTATION # :" : "INVOICE #   :"); })
            .at(71, 7, [&o] {
                return Picture::number(7).format_scaled(is_quotation(o) ? o.ORDER_NUM : o.INVOICE_NUM);
            }),
        box_edge(g, g.box_left_top, g.box_tee_top, g.box_right_top),
        boxed(g).at(6, "BILL TO:").at(43, "SHIP TO:"),
        boxed(g).at(6, Picture::text(32), &o.CLIENT).at(43, Picture::text(32), &o.SHIPTO),
        boxed(g).at(6, Picture::text(32), &cli.ADD1).at(43, Picture::text(32), &o.SHIPADD1),
        boxed(g).at(6, Picture::text(32), &cli.ADD2).at(43, Picture::text(32), &o.SHIPADD2),
        boxed(g).at(6, Picture::text(17), &cli.CITY).at(24, Picture::text(3), &cli.STATE)
            .at(28, Picture::text(10), &cli.ZIP)
            .at(43, Picture::text(17), &o.SHIPCITY).at(61, Picture::text(3), &o.SHIPSTATE)
            .at(65, Picture::text(10), &o.SHIPZIP),
        boxed(g).at(6, Picture::phone(), &cli.DAYPHONE).at(23, "EXT: ").at(28, Picture::text(10), &cli.EXTENSION)
            .at(43, "ATTN: ").at(49, Picture::text(26), &o.SHIPATTN),
        box_edge(g, g.box_left_bottom, g.box_tee_bottom, g.box_right_bottom),
    };
}

// Comment lines 2 and 3 of ORD:NOTES at COL, up to the last one that is not blank.
Band comment_continuation(Station& st, int col) {
    Band b;
    for (int n = 2; n <= kCommentLines; ++n)
        b.lines.push_back(line()
                              .at(col, kCommentWidth, [&st, n] { return memo_line(st.ORD.NOTES.view(), n, kCommentWidth); })
                              .when([&st, n] {
                                  return n <= memo_last_line(st.ORD.NOTES.view(), kCommentLines, kCommentWidth);
                              }));
    return b;
}

// The record of FILE whose KEY value FILL puts into the buffer; the buffer
// blank when there is none (FOUND, when given, says which). False when the
// file could not be read (the build is then over).
bool get_or_blank(ReportBuild& rb, KeyedFile& file, int key, const std::function<void()>& fill,
                  bool* found = nullptr) {
    file.clear();
    fill();
    const bool got = file.get(key);
    if (found) *found = got;
    if (got) return true;
    if (file.errorcode() != ERR_RECORD_NOT_FOUND) return rb.read_failed(file);
    file.clear();
    return true;
}

// The order's client into the CLIENTS buffer, blank when there is none.
bool read_client(Station& st, ReportBuild& rb) {
    return get_or_blank(rb, st.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, [&st] { st.CLI.CLIENT = st.ORD.CLIENT; });
}

// Every line of the order in the ORDERS buffer, in ITE:ORD_KEY order: EACH
// (false: the build is over), then the keyboard poll.
bool each_order_line(Station& st, ReportBuild& rb, const std::function<bool()>& each) {
    const int32_t order = st.ORD.ORDER_NUM;
    st.ITEM_ORD.clear();
    st.ITE.ORDER_NUM = order;
    if (!st.ITEM_ORD.set_from(ITEM_ORD_KEYS::ORD_KEY)) return rb.read_failed(st.ITEM_ORD);
    while (st.ITEM_ORD.next()) {
        if (st.ITE.ORDER_NUM != order) return true;
        if (!each() || !rb.poll()) return false;
    }
    if (st.ITEM_ORD.errorcode() != ERR_NOT_AVAILABLE) return rb.read_failed(st.ITEM_ORD);
    return true;
}

void print_invoice(Station& st, const Glyphs& g) {
    CompanyRec& c = st.COM;
    OrdersRec& o = st.ORD;
    ItemOrdRec& i = st.ITE;

    Band header;
    header.lines = order_header(st, g);
    const Band footer = band({
        line().at(1, repeat(g.single, 78)),
        line().at(11, 60, [&c] { return center(c.COM1.view(), 60); }),
        line().at(11, 60, [&c] { return center(c.COM2.view(), 60); }),
        line().at(11, 60, [&c] { return center(c.COM3.view(), 60); }),
        blank(), blank(), blank(),
        line().at(3, repeat(g.single, 35)).at(42, repeat(g.single, 37)),
        line().at(1, "  By: ").at(7, Picture::text(32), &o.SALESPERSON).at(42, "Customer Signature"),
    }, kFormFeed);

    // The headings over the runs of the rule; the plain set centres them.
    const int shift = g.plain ? 1 : 0;
    const Band headings = band({
        blank(),
        line().at(1 + 6 * shift, "PART #").at(20 + 2 * shift, "QTY").at(28 + 4 * shift, "PRODUCT DESCRIPTION")
            .at(56, "UNIT PRICE").at(68 + 2 * shift, "EXTENDED"),
        line().at(1, repeat(g.single, 18)).at(20, repeat(g.single, 7)).at(28, repeat(g.single, 27))
            .at(56, repeat(g.single, 11)).at(68, repeat(g.single, 12)),
    });
    double extension = 0;
    const Band detail = band({
        line().at(1, Picture::text(18), &i.PART_NUM).at(19, Picture::number(8).with_sign(), &i.QTY)
            .at(28, Picture::text(27), &i.PRODDESC).at(56, money(11), &i.ORDERPRICE)
            .at(68, money(12), &extension),
    });

    double shipping = 0;
    std::string card;
    const Band totals = band({
        line().at(1, repeat(g.single, 79)),
        line().at(1, " TRACKING  : ").at(14, Picture::text(25), &o.SHIP_TRACK)
            .at(57, "SUB TOTAL:").at(68, money(12), &o.SUBTOTAL),
        line().at(1, " TERMS     : ").at(14, Picture::text(13), &o.TERMS)
            .at(55, Picture::number(6, 2), &o.TAXPCT).at(61, "% TAX:").at(68, money(12), &o.TAX),
        line().at(1, " PAYMENT   : ").at(14, Picture::text(20), &o.PAYMETHOD)
            .at(58, "SHIPPING:").at(68, money(12), &shipping),
        g.plain ? line().at(1, " P.O.#     : ").at(14, Picture::text(25), &o.PO).at(68, repeat(g.single, 12))
                : line().at(1, " P.O.#     : ").at(68, repeat(g.single, 12)),
        line().at(1, " C.C.#     : ").at(14, Picture::text(25), &card)
            .at(55, "TOTAL ORDER:").at(68, money(12), &o.TOTAL),
        line().at(1, " EXP/AUTH  : ").at(14, Picture::text(10), &o.EXPDATE).at(24, Picture::text(12), &o.AUTHORIZE)
            .at(58, "PAYMENTS:").at(68, money(12), &o.PAYMENTS),
        line().at(1, " COMMENTS  : ")
            .at(14, kCommentWidth, [&o] { return memo_line(o.NOTES.view(), 1, kCommentWidth); })
            .at(55, "BALANCE DUE:").at(68, money(12), &o.BALANCE),
    });
    const Band more_comments = comment_continuation(st, 14);

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &footer, .body = 33})) return;
    if (!read_client(st, rb) || !rb.print(headings)) return;
    const bool done = each_order_line(st, rb, [&] {
        extension = static_cast<double>(i.QTY) * i.ORDERPRICE;
        return rb.print(detail);
    });
    if (!done) return;
    shipping = o.SHIP_AMT + o.OTHER_AMT + o.COD_AMT;
    card = masked_card(o.CCNUM.view());
    if (!rb.print(totals)) return;
    if (more_comments.height() > 0 && !rb.print(more_comments)) return;
    rb.finish();
}

void print_packing_list(Station& st) {
    CompanyRec& c = st.COM;
    OrdersRec& o = st.ORD;
    ItemOrdRec& i = st.ITE;
    const Glyphs& g = kPlain;

    Band header = band({
        blank(),
        line().at(1, "  * * * * * * * * * * * * * * * * PACKING LIST * * * * * * * * * * * * * * * *"),
    });
    for (BandLine& l : order_header(st, g)) header.lines.push_back(std::move(l));
    const Band footer = band({
        line().at(1, repeat(g.single, 78)),
        line().at(11, 60, [&c] { return center(c.COM1.view(), 60); }),
        line().at(11, 60, [&c] { return center(c.COM2.view(), 60); }),
        line().at(11, 60, [&c] { return center(c.COM3.view(), 60); }),
        blank(), blank(),
    }, kFormFeed);

    // The headings over the columns of the detail line.
    const Band headings = band({
        blank(),
        line().at(2, "PART #").at(21, "QTY").at(30, "PRODUCT DESCRIPTION").at(59, "LOC").at(65, "SIZE"),
        line().at(2, repeat(g.single, 18)).at(21, repeat(g.single, 8)).at(30, repeat(g.single, 27))
            .at(59, repeat(g.single, 4)).at(65, repeat(g.single, 5)),
    });
    const Band detail = band({
        line().at(2, Picture::text(18), &i.PART_NUM).at(21, Picture::number(8).with_sign(), &i.QTY)
            .at(30, Picture::text(27), &i.PRODDESC).at(59, Picture::number(4), &i.LOCATION)
            .at(65, Picture::number(5, 1), &i.PROD_SIZE),
    });
    const Band end = band({
        line().at(1, repeat(g.single, 79)),
        line().at(1, " P.O.#    :"),
        line().at(1, " COMMENTS : ")
            .at(13, kCommentWidth, [&o] { return memo_line(o.NOTES.view(), 1, kCommentWidth); }),
    });
    const Band more_comments = comment_continuation(st, 13);

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &footer, .body = 34})) return;
    if (!read_client(st, rb) || !rb.print(headings)) return;
    if (!each_order_line(st, rb, [&] { return rb.print(detail); })) return;
    if (!rb.print(end)) return;
    if (more_comments.height() > 0 && !rb.print(more_comments)) return;
    rb.finish();
}

// The characters of the detail ticket in one character set.
struct TicketGlyphs {
    std::string_view double_rule, single, box_top, box_bottom;
};

constexpr TicketGlyphs kTicketIbm{"═", "─", "┌──┐", "└──┘"};
constexpr TicketGlyphs kTicketPlain{"=", "-", "(  )", ""};

// The item of the ticket's line (for its vendor and cost) and that vendor,
// each blank when not on file (ITEM_FOUND says whether the item is). False
// when a file could not be read.
bool read_vendor_data(Station& st, ReportBuild& rb, bool& item_found) {
    if (!get_or_blank(rb, st.INVNTORY, INVNTORY_KEYS::BY_PARTNUM,
                      [&st] { st.INV.PARTNUM = st.ITE.PART_NUM.view(); }, &item_found))
        return false;
    if (clip(st.INV.VENDOR.view()).empty()) {
        st.VENDORS.clear();
        return true;
    }
    return get_or_blank(rb, st.VENDORS, VENDORS_KEYS::VEN_KEY, [&st] { st.VEN.VENDOR = st.INV.VENDOR.view(); });
}

void print_ticket(Station& st, const TicketGlyphs& g) {
    OrdersRec& o = st.ORD;
    ItemOrdRec& i = st.ITE;
    ClientsRec& cli = st.CLI;

    const Band header = band({
        blank(),
        line().at(32, "ORDER DETAIL TICKET"),
        line().at(68, "PAGE # : ").page(77),
        line().at(1, repeat(g.double_rule, 78)),
        line().at(1, "  CUSTOMER    : ").at(17, Picture::text(32), &o.CLIENT)
            .at(53, "DAY PHONE : ").at(65, Picture::phone(), &cli.DAYPHONE),
        line().at(1, "  SALESPERSON : ").at(17, Picture::text(32), &o.SALESPERSON)
            .at(53, "EVE PHONE : ").at(65, Picture::phone(), &cli.EVEPHONE),
        line().at(1, "  ORDER DATE  : ").at(17, Picture::date(), &o.DATE).at(53, "DUE DATE  :"),
        line().at(1, repeat(g.double_rule, 78)),
        blank(),
        line().at(1, "  QTY  PART # / DESCRIPTION     VENDOR NAME AND PHONE NUMBER        ORDERED√"),
        line().at(1, repeat(g.single, 78)),
    });
    const Band footer = band({blank(), blank()}, kFormFeed);

    bool item_found = false;   // the line's item is on file: its cost shows
    const Band block = band({
        line().at(3, Picture::number(8).with_sign(), &i.QTY).at(12, Picture::text(18), &i.PART_NUM)
            .at(33, Picture::text(32), &st.INV.VENDOR).at(71, g.box_top),
        line().at(3, Picture::text(27), &i.PRODDESC).at(33, Picture::phone(), &st.VEN.DAYPHONE)
            .at(50, "EXT. ").at(55, Picture::text(10), &st.VEN.EXTENSION).at(71, g.box_bottom),
        line().at(1, "  UNIT COST : ").at(15, 11, [&] {
            return item_found ? money(11).format_real(st.INV.COST) : std::string();
        }),
        line().at(1, repeat(g.single, 78)),
    });
    double profit = 0;
    const Band end = band({
        blank(),
        line().at(1, "  Estimated Cost: ").at(19, money(12), &o.COST).at(31, "   Sold For: ")
            .at(44, money(12), &o.SUBTOTAL).at(56, "   Profit: ").at(67, money(12), &profit),
        line().at(19, repeat(g.single, 12)).at(44, repeat(g.single, 12)).at(67, repeat(g.single, 12)),
        line().at(1, "  Comments:"),
    });

    ReportBuild rb(st);
    if (!rb.start({.header = &header, .footer = &footer, .body = 46})) return;
    if (!read_client(st, rb)) return;
    if (!each_order_line(st, rb, [&] { return read_vendor_data(st, rb, item_found) && rb.print(block); })) return;
    profit = o.SUBTOTAL - o.COST;
    if (rb.print(end)) rb.finish();
}

// A city line of a label or an envelope: the city without trailing blanks,
// ", ", the state in its 3 columns and two blanks before the ZIP code.
std::string address_city_line(std::string_view city, std::string_view state, std::string_view zip) {
    return clip(city) + ", " + fit(state, 3) + "  " + std::string(zip);
}

// The order numbered ORD:ORDER_NUM read into the ORDERS buffer and its
// client into CLIENTS, then BAND printed on LAYOUT and the file routed. An
// order that is not on file prints nothing.
void print_addressed(Station& st, const PageLayout& layout, const Band& b) {
    ReportBuild rb(st);
    if (!rb.start(layout)) return;
    if (!st.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) {
        if (st.ORDERS.errorcode() == ERR_RECORD_NOT_FOUND) rb.cancel();
        else rb.read_failed(st.ORDERS);
        return;
    }
    if (read_client(st, rb) && rb.print(b)) rb.finish();
}

void print_label(Station& st) {
    ClientsRec& c = st.CLI;
    const Band label = band({
        blank(),
        line().at(1, Picture::text(32), &st.ORD.CLIENT),
        line().at(1, Picture::text(32), &c.ADD1),
        line().at(1, Picture::text(32), &c.ADD2),
        line().at(1, 32, [&c] { return address_city_line(c.CITY.view(), c.STATE.view(), c.ZIP.view()); }),
        blank(),
    });
    print_addressed(st, {.body = 0}, label);
}

void print_envelope(Station& st) {
    CompanyRec& co = st.COM;
    ClientsRec& c = st.CLI;
    const Band envelope = band({
        line().at(1, Picture::text(32), &co.COMPANY),
        line().at(1, Picture::text(32), &co.ADD1),
        line().at(1, Picture::text(32), &co.ADD2),
        line().at(1, 32, [&co] { return address_city_line(co.CITY.view(), co.STATE.view(), co.ZIP.view()); }),
        blank(), blank(), blank(),
        line().at(36, Picture::text(32), &st.ORD.CLIENT),
        line().at(36, Picture::text(32), &c.ADD1),
        line().at(36, Picture::text(32), &c.ADD2),
        line().at(36, 32, [&c] { return address_city_line(c.CITY.view(), c.STATE.view(), c.ZIP.view()); }),
        blank(), blank(), blank(), blank(),
    });
    print_addressed(st, {.body = 16}, envelope);
}

// IBM for COM:PRINTER "IBM", EPSON for "EPSON", nothing for any other.
void by_printer_type(Station& st, void (*ibm)(Station&), void (*epson)(Station&)) {
    const std::string printer = clip(st.COM.PRINTER.view());
    if (printer == "IBM") ibm(st);
    else if (printer == "EPSON") epson(st);
}

}  // namespace

std::string masked_card(std::string_view ccnum) {
    std::string s = clip(ccnum);
    size_t from = 0;
    while (from < s.size() && s[from] == ' ') ++from;
    s.erase(0, from);
    int digits = 0;
    for (size_t k = s.size(); k-- > 0;) {
        const bool keep = digits < 4 && std::isdigit(static_cast<unsigned char>(s[k]));
        if (keep) ++digits;
        else s[k] = '*';
    }
    return s;
}

void PRINT_ORDER(Station& st) { print_invoice(st, kIbm); }

void PRINT_ORDERE(Station& st) { print_invoice(st, kPlain); }

void PRINT_PACK(Station& st) { print_packing_list(st); }

void PRINT_TICKET(Station& st) { print_ticket(st, kTicketIbm); }

void PRINT_TICKEE(Station& st) { print_ticket(st, kTicketPlain); }

void PRINT_LABEL(Station& st) { print_label(st); }

void PRINT_ENVLOP(Station& st) { print_envelope(st); }

void PRINT_TICHOW(Station& st) { by_printer_type(st, PRINT_TICKET, PRINT_TICKEE); }

void PRINT_ORDHOW(Station& st) { by_printer_type(st, PRINT_ORDER, PRINT_ORDERE); }

}  // namespace orb
