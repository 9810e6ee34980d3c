# Writes the expected report files of the inventory reports test, laid out
# by hand from the report layouts (independent of the program's code). One
# fixture of eight items in three groups (one of them also spelled in small
# letters), three vendors of which one is missing from VENDORS and one has
# no item below minimum, dated 12/22/26:
#
#   below_min_vn.txt  items below minimum by vendor, under each vendor
#   below_min.txt     items below minimum by group; PAINT has none: no header
#   print_invnty.txt  every item with cost, retail and the three class prices
#   print_class1.txt .. print_class3.txt      one class price
#   class1_qty.txt .. class3_qty.txt          one class price and the quantity
#   invn_value.txt    the items with something on hand, their values, the total
#   count_sheet1.txt  count sheets by part number
#   count_sheet2.txt  count sheets by group
#   catalog.txt       the catalog with the extended descriptions
#   print_class1_long.txt  a fixture of its own: 40 items in group A, whose
#                     next group's heading would stand alone at the foot of
#                     page 1, and 60 in group B, running on over page 3
#
# Run it from anywhere: python3 tests/golden/make_inventory_golden.py
from decimal import Decimal, ROUND_HALF_UP

from golden_lines import CR, CRLF, FF, L, fw, write
from golden_lines import money_cents

DATE = "12/22/26"

# VENDORS: name -> (contact, day phone digits, extension)
VENDORS = {
    "ACME SUPPLY CO": ("JANE ROE", "5551234567", "201"),
    "QUALITY PAINTS": ("AL GREEN", "8005550100", ""),
}

# INVNTORY, as added: part, group, description, cost, retail, class 1, 2, 3,
# vendor, on hand, on order, minimum, the four comment lines. Money and
# quantities as decimal texts.
ITEMS = [
    ("SAW-24", "HAND TOOLS & ACCESSORIES", "PANEL SAW 24 INCH", "12.50", "1234.56", "29.99", "27.50", "25.00",
     "ACME SUPPLY CO", "-2", "0", "5", ["Hardened teeth", "", "", ""]),
    ("BOLT-10", "FASTENERS", "HEX BOLT 10MM ZINC PLATED GRADE 8.8", "0.12", "0.35", "0.30", "0.27", "0.25",
     "ACME SUPPLY CO", "500", "0", "1000", ["Zinc plated steel", "", "", ""]),
    ("NUT-10", "FASTENERS", "HEX NUT 10MM", "0.05", "0.15", "0.12", "0.11", "0.10",
     "ZENITH PARTS", "0", "100", "200", ["", "", "", ""]),
    ("WASHER-10", "FASTENERS", "FLAT WASHER 10MM", "0.04", "0.10", "0.08", "0.07", "0.06",
     "ACME SUPPLY CO", "150", "50", "200", ["", "", "", ""]),
    ("HAMMER-16OZ-FIBERGLASS", "HAND TOOLS & ACCESSORIES", "CLAW HAMMER 16 OZ", "1.005", "24.95", "19.95",
     "18.50", "17.25", "ZENITH PARTS", "3", "0", "2",
     ["Fiberglass handle", "", "", "Lifetime warranty"]),
    ("BRUSH-2", "PAINT", "PAINT BRUSH 2 INCH", "2.333", "6.99", "5.49", "4.99", "4.49",
     "QUALITY PAINTS", "10", "0", "4", ["Natural bristle", "For oil and latex paints", "", ""]),
    ("ROLLER-9", "PAINT", "PAINT ROLLER 9 INCH", "3.10", "8.99", "7.49", "6.99", "6.49",
     "ZENITH PARTS", "12", "0", "0", ["", "", "", ""]),
    ("TRAY-9", "Paint", "PAINT TRAY 9 INCH", "0.125", "3.49", "2.99", "2.79", "2.59",
     "QUALITY PAINTS", "1", "0", "1", ["Plastic", "Fits the 9 inch roller", "Stacks for storage",
                                       "Sold in packs of ten"]),
]

(PART, GROUP, DESC, COST, RETAIL, C1, C2, C3, VENDOR, ON_HAND, ON_ORDER, MIN_QTY, COMMENTS) = range(13)


def D(text):
    return Decimal(text)


def cents(text_or_decimal):
    """A decimal amount rounded half a cent away from zero, in cents."""
    return int((Decimal(text_or_decimal) * 100).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def money(text, w):
    return money_cents(cents(text), w)


def qty(text, w=7):
    """A quantity as a whole number, rounded half away from zero."""
    return str(int(Decimal(text).quantize(Decimal(1), rounding=ROUND_HALF_UP))).rjust(w)


def phone(digits):
    if not digits:
        return ""
    return "(%s) %s-%s" % (digits[0:3], digits[3:6], digits[6:10])


def vendor_of(item):
    return VENDORS.get(item[VENDOR], ("", "", ""))


def by_group(items):
    """INV:BY_GROUP: group, then part number, small and capital letters alike."""
    return sorted(items, key=lambda i: (i[GROUP].lower(), i[PART].lower()))


def by_partnum(items):
    return sorted(items, key=lambda i: i[PART].lower())


def by_vendor(items):
    return sorted(items, key=lambda i: (i[VENDOR].lower(), i[GROUP].lower(), i[PART].lower()))


def below_minimum(i):
    return D(i[ON_HAND]) < D(i[MIN_QTY]) - D(i[ON_ORDER])


def to_order(i):
    return str(D(i[MIN_QTY]) - (D(i[ON_HAND]) + D(i[ON_ORDER])))


def value_cents(i):
    return cents(D(i[ON_HAND]) * D(i[COST]))


def ending_at(end, text):
    """(col, text) so that text ends at column end."""
    return (end - len(text) + 1, text)


# ------------------------------------------------------------------ pages
class Pages:
    """The reset band, then bands in pages of HEADER, BODY lines and FOOTER
    (a function of the page number giving the footer's bytes). A band that
    does not fit in what is left of the body ends the page: the rest of the
    body is filled with empty lines, the footer follows, then the next
    page's header. The closing carriage return comes last, then the last
    page's filling and footer."""

    def __init__(self, header, footer, body):
        self.header, self.footer, self.body = header, footer, body
        self.out = CR
        self.page = 0
        self.used = 0

    def _start(self):
        self.page += 1
        self.used = 0
        self.out += "".join(l + CRLF for l in self.header)

    def _end(self):
        self.out += CRLF * (self.body - self.used) + self.footer

    def band(self, lines):
        if self.page == 0:
            self._start()
        elif self.used > 0 and self.used + len(lines) > self.body:
            self._end()
            self._start()
        self.out += "".join(l + CRLF for l in lines)
        self.used += len(lines)

    def raw(self, text):
        """A band of no lines (the group footer's carriage return)."""
        if self.page == 0:
            self._start()
        self.out += text

    def heading(self, lines, first_item):
        """A group heading, on a new page when its first item would not
        follow it on this one."""
        if self.page > 0 and self.used > 0 and self.used + len(lines) + first_item > self.body:
            self._end()
            self._start()
        self.band(lines)

    def close(self):
        self.raw(CR)
        self._end()
        return self.out, self.page


FOOTER = CRLF + CRLF + FF


DATE_LINE = object()   # where a header has its date and page line


def header_with_page(lines, page_col=77):
    """The header of page p: LINES with the date and page line, the page
    number at PAGE_COL, in place of DATE_LINE."""
    def make(p):
        return [L((1, " DATE : "), (9, DATE), (page_col - 9, "PAGE # : "), (page_col, str(p)))
                if l is DATE_LINE else l for l in lines]
    return make


def grouped(header, footer, body, items, selected, group_of, heading, item_lines, end=None):
    """A grouped report: HEADING(i) before the first printed item of each
    group (groups alike without regard to letter case), a carriage return
    after the last item of each group, END after everything."""
    pages = PagesNumbered(header, footer, body)
    last = None
    for i in items:
        if not selected(i):
            continue
        if group_of is not None:
            g = group_of(i).lower()
            if g != last:
                if last is not None:
                    pages.raw(CR)
                pages.heading(heading(i), len(item_lines(i)))
                last = g
        pages.band(item_lines(i))
    if group_of is not None and last is not None:
        pages.raw(CR)
    if end:
        pages.band(end)
    return pages.close()


class PagesNumbered(Pages):
    """Pages whose header is a function of the page number."""

    def __init__(self, header, footer, body):
        Pages.__init__(self, [], footer, body)
        self.make_header = header

    def _start(self):
        self.header = self.make_header(self.page + 1)
        Pages._start(self)


def everything(_):
    return True


def rule(c, n):
    return c * n


# ------------------------------------------------------------------ the reports
def group_line(label, col, i):
    return L((1, label), (col, fw(i[GROUP], 10)))


def sale_price_headings(part_col, retail_end=63, price_end=77):
    return [L((part_col, "PART"), (24, "PRODUCT"), ending_at(retail_end, "MFG"), ending_at(price_end, "SALE")),
            L((part_col, "NUMBER"), (24, "DESCRIPTION"), ending_at(retail_end, "RETAIL"),
              ending_at(price_end, "PRICE")),
            L((part_col, rule("-", price_end - part_col + 1)))]


def print_invnty(items=ITEMS):
    head = header_with_page(["", L((21, "PRODUCT INVENTORY LISTING (CONFIDENTIAL)")), DATE_LINE, ""])

    def heading(i):
        return ["", group_line(" GROUP : ", 10, i), "",
                " PRODUCT DESCRIPTION       ITEM         MFG     CLASS 1     CLASS 2     CLASS 3",
                " PART NUMBER               COST      RETAIL       PRICE       PRICE       PRICE",
                L((2, rule("-", 30)), (33, rule("-", 11)), (45, rule("-", 11)), (57, rule("-", 11)),
                  (69, rule("-", 11)))]

    def item(i):
        return [L((2, fw(i[DESC], 27))),
                L((2, fw(i[PART], 18)), (21, money(i[COST], 11)), (33, money(i[RETAIL], 11)),
                  (45, money(i[C1], 11)), (57, money(i[C2], 11)), (69, money(i[C3], 11))),
                ""]

    return grouped(head, FOOTER, 53, by_group(items), everything, lambda i: i[GROUP], heading, item)


def print_class(n, items=ITEMS):
    price = [C1, C2, C3][n - 1]
    head = header_with_page(["", L((31, "INVENTORY PRICE LIST")), L((33, "(Class-%d Pricing)" % n)), DATE_LINE, ""])

    def heading(i):
        return ["", group_line("    GROUP : ", 13, i), ""] + sale_price_headings(5)

    def item(i):
        return [L((5, fw(i[PART], 18)), (24, fw(i[DESC], 27)), (53, money(i[RETAIL], 11)),
                  (67, money(i[price], 11)))]

    return grouped(head, FOOTER, 52, by_group(items), everything, lambda i: i[GROUP], heading, item)


def class_qty(n):
    price = [C1, C2, C3][n - 1]
    head = header_with_page(["", L((31, "INVENTORY PRICE LIST")), L((31, "WITH QUANTITY ON HAND")),
                             L((33, "(Class-%d Pricing)" % n)), DATE_LINE, ""], 75)

    # part 2..19, description 21..47, retail 49..59, price 61..71, on hand 73..79
    def heading(i):
        return ["", group_line("    GROUP : ", 13, i), "",
                L((2, "PART"), (21, "PRODUCT"), ending_at(59, "MFG"), ending_at(71, "SALE"), ending_at(79, "ON")),
                L((2, "NUMBER"), (21, "DESCRIPTION"), ending_at(59, "RETAIL"), ending_at(71, "PRICE"),
                  ending_at(79, "HAND")),
                L((2, rule("-", 78)))]

    def item(i):
        return [L((2, fw(i[PART], 18)), (21, fw(i[DESC], 27)), (49, money(i[RETAIL], 11)),
                  (61, money(i[price], 11)), (73, qty(i[ON_HAND])))]

    return grouped(head, FOOTER, 51, by_group(ITEMS), everything, lambda i: i[GROUP], heading, item)


def below_min_headings(part_col, desc_col, q):
    """The two heading lines and the rule over quantities at columns q (7 wide each)."""
    ends = [c + 6 for c in q]
    return [L(ending_at(ends[0], "ON"), ending_at(ends[1], "MIN"), ending_at(ends[2], "ON"),
              ending_at(ends[3], "PLACE")),
            L((part_col, "PART NUMBER"), (desc_col, "PRODUCT DESCRIPTION"), ending_at(ends[0], "HAND"),
              ending_at(ends[1], "QTY"), ending_at(ends[2], "ORDER"), ending_at(ends[3], "ORDER")),
            L((part_col, rule("-", ends[3] - part_col + 1)))]


def quantity_cells(i, q):
    return [(q[0], qty(i[ON_HAND])), (q[1], qty(i[MIN_QTY])), (q[2], qty(i[ON_ORDER])), (q[3], qty(to_order(i)))]


def below_min():
    q = [49, 57, 65, 73]
    head = header_with_page(["", L((14, "INVENTORY BELOW MINIMUM QUANTITY - SORTED BY GROUP NAME")), "", DATE_LINE,
                             ""])

    def heading(i):
        return ["", rule("=", 79), group_line("  GROUP : ", 11, i)] + below_min_headings(2, 21, q)

    def item(i):
        contact, day, ext = vendor_of(i)
        return [L((2, fw(i[PART], 18)), (21, fw(i[DESC], 27)), *quantity_cells(i, q)),
                L((2, fw(i[VENDOR], 32))),
                L((2, fw(contact, 32))),
                L((2, phone(day)), (18, fw(ext, 10))),
                ""]

    return grouped(head, FOOTER, 52, by_group(ITEMS), below_minimum, lambda i: i[GROUP], heading, item)


def below_min_vn():
    q = [48, 56, 64, 72]
    head = header_with_page(["", L((16, "INVENTORY BELOW MINIMUM QUANTITY - SORTED BY VENDOR")), DATE_LINE, ""])

    def heading(i):
        contact, day, ext = vendor_of(i)
        return [rule("=", 78), "", L((1, "  VENDOR : "), (12, fw(i[VENDOR], 32))), L((12, fw(contact, 32))),
                L((12, phone(day)), (28, fw(ext, 10)))] + below_min_headings(1, 20, q)

    def item(i):
        return [L((1, fw(i[PART], 18)), (20, fw(i[DESC], 27)), *quantity_cells(i, q))]

    return grouped(head, FOOTER, 53, by_vendor(ITEMS), below_minimum, lambda i: i[VENDOR], heading, item)


def invn_value():
    head = header_with_page(["", L((29, "COST OF INVENTORY ON HAND")), "", DATE_LINE, ""])
    shown = [i for i in by_group(ITEMS) if D(i[ON_HAND]) > 0]
    total = sum(value_cents(i) for i in shown)

    def heading(i):
        return ["", rule("=", 80), group_line(" GROUP : ", 10, i), "",
                "PART NUMBER        PRODUCT DESCRIPTION         ON HAND   UNIT COST   TOTAL VALUE",
                rule("-", 80)]

    def item(i):
        return [L((1, fw(i[PART], 18)), (20, fw(i[DESC], 27)), (48, qty(i[ON_HAND])), (56, money(i[COST], 11)),
                  (68, money_cents(value_cents(i), 13)))]

    end = ["", rule("=", 80), L((1, " TOTAL VALUE OF INVENTORY :"), (65, money_cents(total, 15))), rule("=", 80)]
    return grouped(head, FOOTER, 52, shown, everything, lambda i: i[GROUP], heading, item, end)


def count_headings(part_col):
    """Part at PART_COL, description 19 columns on, on hand (7) 30 columns
    after that, the counting line (16) two columns after it."""
    desc_col = part_col + 19
    on_end = desc_col + 30 + 6
    count_col = on_end + 4
    return [L((part_col, "PART"), (desc_col, "PRODUCT"), ending_at(on_end, "ON"), (count_col + 5, "ACTUAL")),
            L((part_col, "NUMBER"), (desc_col, "DESCRIPTION"), ending_at(on_end, "HAND"), (count_col + 5, "COUNT")),
            L((part_col, rule("-", count_col + 15 - part_col + 1)))]


def count_item(i, part_col):
    return [L((part_col, fw(i[PART], 18)), (part_col + 19, fw(i[DESC], 27)), (part_col + 49, qty(i[ON_HAND])),
              (part_col + 59, rule("_", 16)))]


def count_sheet1():
    head = header_with_page(["", L((29, "  INVENTORY COUNT SHEETS")), DATE_LINE, ""] + count_headings(3), 75)
    return grouped(head, FOOTER, 50, by_partnum(ITEMS), everything, None, None, lambda i: count_item(i, 3))


def count_sheet2():
    head = header_with_page(["", L((29, "  INVENTORY COUNT SHEETS")), DATE_LINE, ""], 75)

    def heading(i):
        return ["", group_line("  GROUP : ", 11, i)] + count_headings(2)

    return grouped(head, CRLF + FF, 54, by_group(ITEMS), everything, lambda i: i[GROUP], heading,
                   lambda i: count_item(i, 2))


def catalog():
    head = header_with_page(["", L((35, "CATALOG LIST")), "", DATE_LINE, ""])

    def heading(i):
        return ["", group_line("   GROUP : ", 12, i), ""] + sale_price_headings(4)

    def item(i):
        lines = [L((4, fw(i[PART], 18)), (24, fw(i[DESC], 27)), (53, money(i[RETAIL], 11)),
                   (67, money(i[C1], 11)))]
        comments = i[COMMENTS]
        last = max([n for n in range(1, 5) if comments[n - 1].strip()] + [1])
        for n in range(1, last + 1):
            lines.append(L((24, fw(comments[n - 1], 27))))
        lines.append("")
        return lines

    return grouped(head, FOOTER, 52, by_group(ITEMS), everything, lambda i: i[GROUP], heading, item)


def long_items():
    """40 items in group A and 60 in group B, part numbers A-01.. and B-01.."""
    out = []
    for g, n in (("A", 40), ("B", 60)):
        for k in range(1, n + 1):
            price = "%d.%02d" % (k, k)
            out.append(("%s-%02d" % (g, k), "GROUP " + g, "ITEM %d OF GROUP %s" % (k, g), "1.00", price, price,
                        "0", "0", "", "1", "0", "0", ["", "", "", ""]))
    return out


if __name__ == "__main__":
    reports = [("below_min_vn.txt", below_min_vn()), ("below_min.txt", below_min()),
               ("print_invnty.txt", print_invnty())]
    reports += [("print_class%d.txt" % n, print_class(n)) for n in (1, 2, 3)]
    reports += [("class%d_qty.txt" % n, class_qty(n)) for n in (1, 2, 3)]
    reports += [("invn_value.txt", invn_value()), ("count_sheet1.txt", count_sheet1()),
                ("count_sheet2.txt", count_sheet2()), ("catalog.txt", catalog()),
                ("print_class1_long.txt", print_class(1, long_items()))]
    for name, (text, pages) in reports:
        write(name, text)
        print(name, pages, "pages")
