# Writes the expected report files of the purchasing reports test, laid out
# by hand from the report layouts (independent of the program's code):
#
#   pur_ord_rpt_long.txt   purchase order 1: 55 lines of statuses B, O and
#                          T, by status and part number, over two pages,
#                          then its shipping and total
#   pur_ord_rpt_empty.txt  purchase order 2, which has no lines: its header,
#                          its shipping and total
#   pur_ord_rpt_short.txt  purchase order 5, two lines (the terminal test)
#   pur_open_rpt.txt       the open purchase orders by date, the transferred
#                          one left out, and the sum of their totals
#   pur_back_rpt.txt       the back-ordered lines of every purchase order,
#                          open or transferred, by purchase order number,
#                          and the sum of their unit prices
#
# Run it from anywhere: python3 tests/golden/make_purchasing_golden.py
import golden_lines
from golden_lines import CR, CRLF, FF, L, fw, rnum, write
from golden_lines import money_cents as money


def mdy(ymd):
    return golden_lines.mdy(*ymd)


# ------------------------------------------------------------------ the fixture
# PURC_ORD: number -> (date, reference, shipping, total, open), money in cents.
POS = {
    1: ((2026, 3, 2), "SPRING RESTOCK - MAIN WAREHOUSE", 4550, 1234567, "OPEN"),
    2: ((2026, 1, 15), "BLANKET ORDER", 1200, 1200, "OPEN"),
    3: ((2026, 2, 10), "RECEIVED INTO STOCK", 0, 98000, "TRAN"),
    4: ((2026, 2, 20), "", 725, 100000001, "OPEN"),
    5: ((2026, 4, 1), "PO-5005", 1500, 26250, "OPEN"),
}


def po1_lines():
    """55 lines, added from the last to the first: part "P-" and three
    digits, status B, O, T in turn, quantity 3k, a description longer than
    the report shows, price 10.00 + 0.37k; line 7 has a part number of 20
    characters and line 11 a price over a thousand."""
    out = []
    for k in range(55, 0, -1):
        part = "P-%03d" % k
        if k == 7:
            part = "P-007-LONG-PARTNUMB"  # 19 characters, cut at 18
        status = "BOT"[k % 3]
        price = 123450 if k == 11 else 1000 + 37 * k
        out.append((1, status, part, POS[1][0], 3 * k, "WIDGET MODEL %d WITH A LONG DESCRIPTION" % k, price))
    return out


# ITEM_PO: (po, status, part, date, qty, description, price in cents), in
# the order they are added.
LINES = po1_lines() + [
    (3, "T", "BOLT-10", (2026, 2, 10), 100, "HEX BOLT 10MM", 1250),
    (3, "B", "NUT-10", (2026, 2, 10), 200, "HEX NUT 10MM", 75),
    (3, "B", "AXLE-2", (2026, 2, 11), 1, "REAR AXLE ASSEMBLY", 45000),
    (4, "B", "ZINC-PLATE", (2026, 2, 20), 0, "ZINC PLATE 4X8", 999999),
    (4, "O", "COPPER", (2026, 2, 20), 12, "COPPER SHEET", 5000),
    (5, "O", "LAMP-40", (2026, 4, 1), 5, "DESK LAMP 40W", 2150),
    (5, "B", "BULB-40", (2026, 4, 1), 50, "BULB 40W FROSTED", 135),
]


def by_ord_key(lines):
    """ITP:ORD_KEY: purchase order, status, part number (small and capital
    letters alike), then as added."""
    return sorted(lines, key=lambda l: (l[0], l[1].upper(), l[2].upper(), lines.index(l)))


# ------------------------------------------------------------------ page assembly
def pages_file(header, footer, body, bands):
    """The reset band, then the bands in pages: a band that does not fit in
    what is left of the body ends the page (the rest of the body filled with
    empty lines, then the footer) and the next page's header follows. The
    closing carriage return comes last, then the last page's filling and
    footer."""
    out = CR
    page = 0
    used = 0
    for b in bands:
        if page == 0 or (used > 0 and used + len(b) > body):
            if page > 0:
                out += CRLF * (body - used) + footer(page)
            page += 1
            used = 0
            out += "".join(l + CRLF for l in header(page))
        out += "".join(l + CRLF for l in b)
        used += len(b)
    out += CR + CRLF * (body - used) + footer(page)
    return out, page


def footer(p):
    return CRLF + L((42, "PAGE " + str(p))) + CRLF + FF


# ------------------------------------------------------------------ one purchase order
def pur_ord_rpt(n):
    date, ref, ship, total, _ = POS[n]
    head = ["", L((1, "P.O. NUMBER:"), (13, rnum(n, 7)), (60, "DATE:"), (65, mdy(date))),
            L((1, "P.O. REFERENCE:"), (16, fw(ref, 28))), "",
            "PART NUMBER      STATUS   QTY    DESCRIPTION                 ORDERPRICE", ""]
    bands = []
    for (_, status, part, _, qty, desc, price) in by_ord_key([l for l in LINES if l[0] == n]):
        bands.append([L((1, fw(part, 18)), (20, status), (25, rnum(qty, 8)), (34, fw(desc, 27)),
                        (62, money(price, 11)))])
    bands.append([L((52, "SHIPPING:"), (61, money(ship, 12))), L((61, "=" * 12)), L((61, money(total, 12)))])
    return pages_file(lambda p: head, footer, 50, bands)


# ------------------------------------------------------------------ open purchase orders
def pur_open_rpt():
    # PUR:PO_STATUS: the open flag, then the date, then as added
    opens = sorted([n for n in POS if POS[n][4] == "OPEN"], key=lambda n: (POS[n][0], n))
    bands = []
    total = 0
    for n in opens:
        date, ref, ship, tot, _ = POS[n]
        bands.append([L((1, rnum(n, 7)), (9, mdy(date)), (18, fw(ref, 28)), (47, money(ship, 12)),
                        (60, money(tot, 12))), ""])
        total += tot
    bands.append(["", L((58, "=" * 14)), L((58, money(total, 14)))])
    head = ["", " PO NUM DATE     ORDERREF                         SHIPPING        TOTAL", ""]
    return pages_file(lambda p: head, footer, 53, bands)


# ------------------------------------------------------------------ back-ordered lines
def pur_back_rpt():
    bands = []
    total = 0
    for (po, status, _, date, qty, desc, price) in by_ord_key(LINES):
        if status != "B":
            continue
        bands.append([L((1, rnum(po, 7)), (10, mdy(date)), (20, rnum(qty, 8)), (30, fw(desc, 27)),
                        (59, money(price, 11)))])
        total += price
    bands.append([L((56, "=" * 14)), L((56, money(total, 14)))])
    head = ["", " PO NUM  DATE           QTY  DESCRIPTION                   ORDERPRICE", ""]
    return pages_file(lambda p: head, footer, 53, bands)


if __name__ == "__main__":
    for name, (text, pages) in [("pur_ord_rpt_long.txt", pur_ord_rpt(1)),
                                ("pur_ord_rpt_empty.txt", pur_ord_rpt(2)),
                                ("pur_ord_rpt_short.txt", pur_ord_rpt(5)),
                                ("pur_open_rpt.txt", pur_open_rpt()),
                                ("pur_back_rpt.txt", pur_back_rpt())]:
        write(name, text)
        print(name, pages, "pages")
