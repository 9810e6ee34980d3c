# Writes the expected report files of the receivables reports test, laid out
# by hand from the report layouts (independent of the program's code):
#
#   ar_unpaid.txt          every open order and the report totals
#   client_stmnt.txt       the statement of ACME TOOLS, one page
#   client_stmnt_long.txt  the statement of BAKER & SONS with 31 more open
#                          orders: 20 on page 1, the rest and the closing
#                          block on page 2 under the same client heading
#   client_stmnt_none.txt  the statement when no client was chosen
#   all_stmnt.txt          a statement for each of the three clients
#   all_stmnt_long.txt     the same with BAKER & SONS's 31 more orders: its
#                          statement passes 60 lines and breaks its page
#
# Run it from anywhere: python3 tests/golden/make_receivables_golden.py
from golden_lines import CR, CRLF, FF, L, fw, mdy, rnum, write
from golden_lines import money_cents as money


# ------------------------------------------------------------------ the fixture
COMPANY = dict(name="NORTH STAR OFFICE SUPPLY", add1="400 Commerce Way", add2="Suite 12",
               city="Springfield", state="IL", zip="62701", phone="(217) 555-0142")

# The CLIENTS file. "acme west" has open orders but no CLIENTS record;
# DELTA DESIGN has a record but no open order.
CLIENTS = {
    "ACME TOOLS": dict(add1="12 Main Street", add2="Suite 400", city="Springfield", state="IL", zip="62701",
                       credit=500000),
    "BAKER & SONS": dict(add1="88 Harbor Road", add2="", city="Portland", state="ME", zip="04101",
                         credit=1250050),
    "DELTA DESIGN": dict(add1="1 Delta Plaza", add2="", city="Dover", state="DE", zip="19901", credit=10000),
}
NO_CLIENT = dict(add1="", add2="", city="", state="", zip="", credit=0)

# ORDERS in the order they are added: (order, invoice, client, date, terms,
# total, payments, balance, open) with the money in cents.
ORDERS = [
    (1, 1001, "ACME TOOLS", mdy(2026, 3, 15), "NET 30", 123456, 23456, 100000, "OPEN"),
    (2, 1002, "BAKER & SONS", mdy(2026, 4, 1), "COD", 9999, 0, 9999, "OPEN"),
    (3, 1003, "ACME TOOLS", mdy(2026, 5, 2), "NET 10", 1234567, 0, 1234567, "OPEN"),
    (4, 1004, "acme west", mdy(2026, 6, 30), "2% 10 NET 30", 50000, 12525, 37475, "OPEN"),
    (5, 1005, "ACME TOOLS", mdy(2026, 7, 4), "NET 30", 7500, 7500, 0, ""),             # paid
    (6, 1006, "ACME TOOLS", mdy(2026, 8, 1), "NET 30", 30000, 0, 30000, ""),           # not open, a balance
    (7, 1007, "BAKER & SONS", mdy(2026, 9, 9), "DUE ON RECEIPT", 100000000, 1, 99999999, "OPEN"),
    (8, 0, "ACME TOOLS", mdy(2026, 10, 1), "", 4200, 0, 0, ""),                         # a quotation
    (9, 1009, "BAKER & SONS", mdy(2026, 10, 2), "NET 30", 5000, 0, 5000, "open"),      # not "OPEN"
    (10, 1010, "ACME TOOLS", mdy(2026, 10, 31), "NET 30", 1010, 1020, -10, "OPEN"),    # paid too much
]


def more_baker_orders():
    """31 more open orders of BAKER & SONS: order 100 + k, invoice 2000 + k,
    dated 11/k/26 (k from 1 to 30) and 12/1/26, total 10 + k dollars and k
    cents, nothing paid."""
    out = []
    for k in range(1, 32):
        date = mdy(2026, 11, k) if k <= 30 else mdy(2026, 12, 1)
        amount = (10 + k) * 100 + k
        out.append((100 + k, 2000 + k, "BAKER & SONS", date, "NET 30", amount, 0, amount, "OPEN"))
    return out


def open_orders(orders):
    """ORD:OPEN_KEY from the first "OPEN" to the first that is not: by the
    client exactly as spelt (capitals before small letters), then as added."""
    o = [r for r in orders if r[8] == "OPEN"]
    return sorted(o, key=lambda r: (r[2].encode(), orders.index(r)))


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


# ------------------------------------------------------------------ AR_UNPAID
def ar_unpaid(orders):
    bands = []
    total = balance = 0
    for (_, _, client, date, terms, tot, _, bal, _) in open_orders(orders):
        bands.append([L((1, date), (10, fw(client, 32)), (42, money(tot, 12)), (55, fw(terms, 13)),
                        (68, money(bal, 12)))])
        total += tot
        balance += bal
    bands.append(["", L((41, "-" * 13), (68, "-" * 12)),
                  L((26, "REPORT TOTALS :"), (41, money(total, 13)), (67, money(balance, 13))), ""])
    return pages_file(
        lambda p: ["", L((35, "UNPAID ORDERS")), L((70, "PAGE : "), (77, rnum(p, 3))), "",
                   "DATE     CLIENT NAME                      ORDER TOTAL TERMS        BALANCE DUE", "-" * 79],
        lambda p: CRLF + FF, 52, bands)


# ------------------------------------------------------------------ statements
def client_lines(name, c):
    return [L((24, "TO: "), (28, fw(name, 32))), L((28, c["add1"])), L((28, c["add2"])),
            L((28, fw(c["city"], 17)), (46, fw(c["state"], 3)), (50, c["zip"]))]


def closing(balance, col):
    """The closing block; the company lines at COL after labels COL-1 wide."""
    pad = " " * (col - 31)
    co = COMPANY
    return ["", L((44, "*" * 35)), L((44, "TOTAL BALANCE DUE :"), (66, money(balance, 13))), L((44, "*" * 35)),
            "", "", L((2, "-" * 61)),
            L((1, " PLEASE REMIT PAYMENT TO    " + pad + ": "), (col, co["name"])),
            L((col, co["add1"])), L((col, co["add2"])),
            L((col, fw(co["city"], 17)), (col + 18, fw(co["state"], 3)), (col + 22, co["zip"])),
            "", L((1, " IF YOU HAVE QUESTIONS CALL " + pad + ": "), (col, co["phone"])), L((2, "-" * 61))]


def order_line(r):
    (_, inv, _, date, terms, tot, paid, bal, _) = r
    return L((2, date), (12, rnum(inv, 7)), (22, fw(terms, 13)), (37, money(tot, 12)), (52, money(paid, 12)),
             (67, money(bal, 12)))


def client_stmnt(orders, name):
    c = CLIENTS.get(name, NO_CLIENT)
    mine = [r for r in open_orders(orders) if name and r[2] == name]
    bands = [[order_line(r), ""] for r in mine]
    bands.append(closing(sum(r[7] for r in mine), 31))
    header = lambda p: (["", L((2, "=" * 77)), L((24, "B I L L I N G      S T A T E M E N T")), ""]
                        + client_lines(name, c)
                        + [L((2, "=" * 77)), "", "",
                           L((1, " CREDIT LIMIT : "), (17, money(c["credit"], 12)), (69, "PAGE : "), (76, rnum(p, 3))),
                           "", "",
                           " | DATE  | INVOICE | PAYMENT TERMS |  INV. TOTAL | TOT PAYMENTS |  BALANCE DUE",
                           L((2, "-" * 77))])
    return pages_file(header, lambda p: CRLF * 2 + FF, 41, bands)


def all_stmnt(orders):
    # the statement's head carries its page number, so it is laid out when
    # the page it lands on is known
    clients = []
    for r in open_orders(orders):
        if not clients or clients[-1][0] != r[2]:
            clients.append((r[2], []))
        clients[-1][1].append(r)
    bands = []
    restarts = []
    for n, (name, rows) in enumerate(clients):
        c = CLIENTS.get(name, NO_CLIENT)
        if n > 0:
            bands.append(("break",))
        bands.append(("head", name, c))
        for r in rows:
            bands.append([order_line(r)])
        bands.append(closing(sum(r[7] for r in rows), 33) + [""])
        restarts.append(len(bands) - 1)
    return pages_file_with_heads(bands, restarts)


def stmnt_head(name, c, page):
    return [L((2, "=" * 78)), L((24, "B I L L I N G     S T A T E M E N T")), ""] + client_lines(name, c) + [
        L((2, "=" * 78)), "",
        L((1, " CREDIT LIMIT : "), (17, money(c["credit"], 12)), (69, "PAGE : "), (76, str(page))), "",
        " | DATE   |   INV# | TERMS        |    INV TOTAL |     PAYMENTS |  BALANCE DUE", L((2, "-" * 77))]


def pages_file_with_heads(bands, restarts):
    """pages_file for ALL_STMNT: page bands of a lone carriage return each,
    a body of 60, and statement heads laid out with the page they land on
    (a head is 13 lines and never starts a break: it follows a restart)."""
    out = CR
    page = 0
    used = 0
    restarted = False
    body = 60

    def end_page():
        nonlocal out
        if used > 0 or not restarted:
            out += CRLF * (body - used)
        out += CR

    def start_page():
        nonlocal out, page, used, restarted
        page += 1
        used = 0
        restarted = False
        out += CR

    started = False
    for i, b in enumerate(bands):
        if b == ("break",):
            end_page()
            start_page()
            continue
        if not started:
            started = True
            start_page()
        if isinstance(b, tuple):
            b = stmnt_head(b[1], b[2], page)
        if used > 0 and used + len(b) > body:
            end_page()
            start_page()
        out += "".join(l + CRLF for l in b)
        used += len(b)
        if i in restarts:
            used = 0
            restarted = True
    if not started:
        start_page()
    out += CR
    end_page()
    return out, page


# ------------------------------------------------------------------ the files
longer = ORDERS + more_baker_orders()

text, pages = ar_unpaid(ORDERS)
assert pages == 1
write("ar_unpaid.txt", text)

text, pages = client_stmnt(ORDERS, "ACME TOOLS")
assert pages == 1
write("client_stmnt.txt", text)

text, pages = client_stmnt(longer, "BAKER & SONS")
assert pages == 2, pages
write("client_stmnt_long.txt", text)

text, pages = client_stmnt(ORDERS, "")
assert pages == 1
write("client_stmnt_none.txt", text)

text, pages = all_stmnt(ORDERS)
assert pages == 3, pages
write("all_stmnt.txt", text)

text, pages = all_stmnt(longer)
assert pages == 4, pages
write("all_stmnt_long.txt", text)
