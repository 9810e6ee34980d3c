# Writes the expected report files of the sales reports test, laid out by
# hand from the report layouts (independent of the program's code), all over
# one fixture and the range 03/01/26 to 03/31/26:
#
#   inv_all.txt        every invoice of the range, two pages
#   inv_by_sales.txt   the invoices of ALICE MORGAN
#   inv_by_cust.txt    the invoices of DELTA FOODS, two pages
#   quote_all.txt      every quotation of the range, with the day phones
#   quote_by_sls.txt   the quotations of ALICE MORGAN
#   tax_rpt.txt        the sales tax of every invoice of the range, two pages
#   inv_all_empty.txt  INV_ALL over 01/01/25 to 01/31/25: no order
#
# Run it from anywhere: python3 tests/golden/make_sales_golden.py
import golden_lines
from golden_lines import CR, CRLF, FF, L, fw, rnum, write
from golden_lines import money_cents as money


def mdy(ymd):
    return golden_lines.mdy(*ymd)


# ------------------------------------------------------------------ the fixture
# CLIENTS: name -> day phone (10 digits, 0: none). ZENITH LABS is not there.
CLIENTS = {
    "ACME SUPPLY CO": 5551234567,
    "BAKER & SONS": 3125550100,
    "CARLTON HOTEL": 0,
    "DELTA FOODS": 2125550199,
}

ALICE, BOB = "ALICE MORGAN", "BOB CHEN"
INV, QUO = "INVOICE", "QUOTATION"


def delta_invoices():
    """20 invoices of DELTA FOODS by BOB CHEN, 03/03/26 to 03/22/26:
    subtotal 10.10 k + 0.03, cost 6.07 k, every other one taxable in full at
    8.25 %."""
    out = []
    for k in range(1, 21):
        sub = 1010 * k + 3
        taxable = sub if k % 2 else 0
        out.append((INV, (2026, 3, 2 + k), "DELTA FOODS", BOB, "DELTA ORDER %d" % k, sub, 607 * k, taxable,
                    (taxable * 825 + 5000) // 10000))
    return out


# ORDERS: (type, date, client, salesperson, reference, subtotal, cost,
# taxable, tax), money in cents, in the order they are added.
ORDERS = [
    (INV, (2026, 2, 28), "ACME SUPPLY CO", ALICE, "BEFORE THE RANGE", 50000, 30000, 50000, 4125),
    (INV, (2026, 3, 31), "BAKER & SONS", ALICE, "LAST DAY", 99999, 12345, 0, 0),
    (INV, (2026, 3, 1), "ACME SUPPLY CO", ALICE, "PO 1001", 123456, 80000, 100000, 8250),
    (INV, (2026, 3, 5), "BAKER & SONS", BOB, "SPRING STOCK", 250075, 175050, 250075, 20631),
    (INV, (2026, 3, 10), "CARLTON HOTEL", ALICE, "NO CHARGE SAMPLES", 0, 4500, 0, 0),
    (INV, (2026, 3, 15), "ACME SUPPLY CO", BOB, "BELOW COST", 10000, 12550, 10000, 825),
    (INV, (2026, 3, 12), "Acme Supply Co", ALICE, "TYPED IN SMALL LETTERS", 2000, 1000, 2000, 165),
    (INV, (2026, 4, 1), "ACME SUPPLY CO", ALICE, "AFTER THE RANGE", 70000, 10000, 70000, 5775),
    (QUO, (2026, 2, 15), "ACME SUPPLY CO", ALICE, "OLD QUOTE", 11100, 5000, 0, 0),
    (QUO, (2026, 3, 2), "ACME SUPPLY CO", ALICE, "SUMMER PRICES", 456789, 300000, 456789, 37685),
    (QUO, (2026, 3, 20), "ZENITH LABS", BOB, "A CLIENT NOT ON FILE", 15000, 9000, 0, 0),
    (QUO, (2026, 3, 31), "BAKER & SONS", ALICE, "ONE CENT", 1, 0, 0, 0),
    (QUO, (2026, 4, 2), "CARLTON HOTEL", BOB, "NEXT MONTH", 22200, 11100, 0, 0),
] + delta_invoices()

FROM, TO = (2026, 3, 1), (2026, 3, 31)


def by_type_date(kind):
    """ORD:TYPE_DATE within one type: date, then as added."""
    rows = [o for o in ORDERS if o[0] == kind]
    return sorted(rows, key=lambda o: (o[1], ORDERS.index(o)))


def by_type_key(kind):
    """ORD:TYPE_KEY within one type: client (small and capital letters
    alike), date, then as added."""
    rows = [o for o in ORDERS if o[0] == kind]
    return sorted(rows, key=lambda o: (o[2].upper(), o[1], ORDERS.index(o)))


def in_range(o, frm, to):
    return frm <= o[1] <= to


# ------------------------------------------------------------------ values
def margin(profit, total):
    """Profit over total in percent, a tenth, half away from zero, 6 wide
    with "%"; blank over a total of 0."""
    if total == 0:
        return ""
    twentieths = abs(profit) * 2000 // abs(total)
    tenths = (twentieths + 1) // 2
    if (profit < 0) != (total < 0):
        tenths = -tenths
    sign = "-" if tenths < 0 else ""
    t = abs(tenths)
    return (sign + "%d.%d" % (t // 10, t % 10)).rjust(6) + "%"


def phone(d):
    if d <= 0:
        return ""
    s = str(d).rjust(10)
    return "(%s) %s-%s" % (s[0:3], s[3:6], s[6:10])


def centred(text, width):
    left = (width - len(text)) // 2
    return fw(" " * left + text, width)


def client_ref(o):
    return fw(o[2].rstrip(" ") + ", " + o[4].rstrip(" "), 66)


# ------------------------------------------------------------------ page assembly
def pages_file(header, body, bands):
    """The reset band, then the bands in pages: a band that does not fit in
    what is left of the body ends the page (the rest of the body filled with
    empty lines, then the footer: a line feed and a form feed) and the next
    page's header follows. The closing carriage return comes last, then the
    last page's filling and footer."""
    footer = CRLF + FF
    out = CR
    page = 0
    used = 0
    for b in bands:
        if page == 0 or (used > 0 and used + len(b) > body):
            if page > 0:
                out += CRLF * (body - used) + footer
            page += 1
            used = 0
            out += "".join(l + CRLF for l in header(page))
        out += "".join(l + CRLF for l in b)
        used += len(b)
    out += CR + CRLF * (body - used) + footer
    return out, page


def range_line(frm, to):
    return L((26, "FROM : "), (33, mdy(frm)), (41, "  TO : "), (48, mdy(to)))


def page_line(p):
    return L((69, "PAGE : "), (76, rnum(p, 3)))


DATE_CLIENT = "  DATE :   CLIENT NAME & REFERENCE:"


# ------------------------------------------------------------------ invoice and quotation totals
def totals_report(kind, title, title_col, who_line, salesperson=None, frm=FROM, to=TO):
    quotes = kind == QUO

    def header(p):
        return ["", L((title_col, title)), who_line, range_line(frm, to), page_line(p), "", DATE_CLIENT,
                L((2, "-" * 78)), L((27, "| ORDER TOTAL |  ORDER COST |  $$$ PROFIT  | MARGIN |")),
                L((27, "-" * 53)), ""]

    bands = []
    st = sc = 0
    for o in by_type_date(kind):
        if not in_range(o, frm, to) or (salesperson and o[3] != salesperson):
            continue
        _, date, client, _, _, sub, cost, _, _ = o
        first = [(12, fw(phone(CLIENTS.get(client, 0)), 14))] if quotes else []
        bands.append([L((2, mdy(date)), (12, client_ref(o))),
                      L(*(first + [(28, money(sub, 12)), (42, money(cost, 12)), (56, money(sub - cost, 12)),
                                   (71, margin(sub - cost, sub))])),
                      ""])
        st += sub
        sc += cost
    bands.append(["", L((1, " REPORT TOTALS :"), (27, money(st, 13)), (41, money(sc, 13)),
                        (55, money(st - sc, 13)), (71, margin(st - sc, st))), ""])
    return pages_file(header, 47, bands)


def inv_by_cust(client):
    def header(p):
        return ["", L((34, "INVOICE TOTALS")), L((23, centred("For: " + client, 37))), range_line(FROM, TO),
                page_line(p), " DATE     INVOICE REFERENCE", L((2, "-" * 78)),
                L((29, "| ORDER TOTAL | ORDER COST |  $$ PROFIT  | MARGIN |")), L((29, "-" * 51)), ""]

    bands = []
    st = sc = 0
    for o in by_type_key(INV):
        if not in_range(o, FROM, TO) or o[2] != client:
            continue
        _, date, _, _, ref, sub, cost, _, _ = o
        bands.append([L((2, mdy(date)), (11, fw(ref, 28))),
                      L((30, money(sub, 12)), (44, money(cost, 12)), (58, money(sub - cost, 12)),
                        (71, margin(sub - cost, sub))),
                      ""])
        st += sub
        sc += cost
    bands.append(["", L((1, " REPORT TOTALS :"), (29, money(st, 13)), (43, money(sc, 13)),
                        (57, money(st - sc, 13)), (71, margin(st - sc, st))), ""])
    return pages_file(header, 48, bands)


def tax_rpt():
    def header(p):
        return ["", L((33, "SALES TAX REPORT")), range_line(FROM, TO), page_line(p), "", DATE_CLIENT,
                L((2, "-" * 78)), L((20, "| ORDER TOTAL |    TAXABLE   |  NON-TAXABLE |     TAX      |")),
                L((20, "-" * 60)), ""]

    bands = []
    sums = [0, 0, 0, 0]
    for o in by_type_date(INV):
        if not in_range(o, FROM, TO):
            continue
        _, date, _, _, _, sub, _, taxable, tax = o
        values = [sub, taxable, sub - taxable, tax]
        bands.append([L((2, mdy(date)), (12, client_ref(o))),
                      L(*[(col, money(v, 12)) for col, v in zip((21, 36, 51, 66), values)]),
                      ""])
        sums = [a + b for a, b in zip(sums, values)]
    bands.append(["", L(*([(1, " REPORT TOTALS :")] + [(col, money(v, 13)) for col, v in zip((20, 35, 50, 65), sums)])),
                  ""])
    return pages_file(header, 48, bands)


ALL = L((31, "FOR ALL SALESPEOPLE"))

if __name__ == "__main__":
    for name, (text, pages) in [
        ("inv_all.txt", totals_report(INV, "INVOICE TOTALS", 33, ALL)),
        ("inv_by_sales.txt",
         totals_report(INV, "INVOICE TOTALS", 34, L((23, centred("For: " + ALICE, 37))), salesperson=ALICE)),
        ("inv_by_cust.txt", inv_by_cust("DELTA FOODS")),
        ("quote_all.txt", totals_report(QUO, "QUOTATION TOTALS", 33, ALL)),
        ("quote_by_sls.txt",
         totals_report(QUO, "QUOTATION TOTALS", 33, L((23, centred("For: " + ALICE, 37))), salesperson=ALICE)),
        ("tax_rpt.txt", tax_rpt()),
        ("inv_all_empty.txt", totals_report(INV, "INVOICE TOTALS", 33, ALL, frm=(2025, 1, 1), to=(2025, 1, 31))),
    ]:
        write(name, text)
        print(name, pages, "pages")
