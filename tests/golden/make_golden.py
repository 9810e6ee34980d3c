# Writes the expected report files for the client/vendor report tests, laid
# out by hand from the report layouts (independent of the program's code).
from golden_lines import CRLF, FF, L, fw, rnum, write

DATE = "12/22/26"


def money(v, w):
    neg = v < 0
    s = "{:,.2f}".format(abs(v))
    return (("-" if neg else "") + s).rjust(w)

def phone(d):
    if not d:
        return " " * 14
    s = str(d).rjust(10)
    return "(" + s[0:3] + ") " + s[3:6] + "-" + s[6:10]

def memo_lines(memo_list, count):
    """memo given as list of lines; returns printed lines 1 .. last non-blank (at least 1)."""
    lines = (memo_list + [""] * count)[:count]
    last = 0
    for k in range(count, 0, -1):
        if lines[k - 1].strip():
            last = k
            break
    return lines[:max(1, last)]


def paged(pages_of_lines, header, footer, body, tail_after_last=""):
    """Joins pages: header lines, body lines, filling to body, footer."""
    raise NotImplementedError

# ------------------------------------------------------------------ fixture
ACME_MEMO = [
    "Prefers delivery before noon.",
    "Billing: Rose Martin, accounts payable.",
    "Dock door 3 on the north side.",
    "Credit approved 03/2026.",
    "Ask for a signature on every delivery.",
    "Pallets must be shrink-wrapped.",
    "X" * 65 + "12345",   # exactly 70 characters
]
clients = [
    dict(no=12, name="ACME TOOLS", by="Jane Miller", add1="12 Main Street", add2="Suite 400",
         city="Springfield", state="IL", zip="62701", day=2175550134, ext="221", eve=2175550199,
         fax=2175550100, cls=1, memo=ACME_MEMO),
    dict(no=7, name="BAKER & SONS", by="", add1="88 Harbor Road", add2="", city="Portland", state="ME",
         zip="04101", day=2075550111, ext="", eve=0, fax=0, cls=2,
         memo=["", "", "", "", "Call before shipping; ask for Señor Baker."]),
    dict(no=30, name="CARTER SUPPLY CO", by="Tom Carter", add1="5 Elm Ave", add2="Building C",
         city="Albany", state="NY", zip="12207", day=5185550123, ext="9", eve=5185550177, fax=0, cls=3,
         memo=[]),
]
by_name = sorted(clients, key=lambda c: c["name"].upper())
by_zip = sorted(clients, key=lambda c: c["zip"])
by_no = sorted(clients, key=lambda c: c["no"])

vendors = [
    dict(no=101, name="NORTHWIND TRADING COMPANY OF GREAT LAKES", add1="400 Lake Shore Drive", add2="Dock 7",
         city="Chicago", state="IL", zip="60611", contact="Ann Lee", day=3125550140, ext="12",
         eve=3125550141, fax=3125550142, acct="NW-0042", terms="NET 30",
         memo=["Ships Tuesdays and Thursdays.", "Minimum order $250.", "Rep visits quarterly.",
               "Returns within 30 days only.", "Ask for Ann in sales."]),
    dict(no=55, name="ZENITH PARTS", add1="9 Wharf Street", add2="", city="Boston", state="MA", zip="02110",
         contact="", day=6175550155, ext="", eve=0, fax=0, acct="", terms="COD",
         memo=["", "", "", "", "Cash on delivery only."]),
    dict(no=7, name="MERIDIAN SUPPLY", add1="77 Peach Road", add2="PO Box 12", city="Atlanta", state="GA",
         zip="30301", contact="Raj Patel", day=4045550177, ext="", eve=4045550178, fax=0, acct="MS-77",
         terms="NET 10", memo=[]),
]
assert len(vendors[0]["name"]) == 40
v_by_name = sorted(vendors, key=lambda v: v["name"].upper())
v_by_zip = sorted(vendors, key=lambda v: v["zip"])

# ------------------------------------------------------------------ page assembly
def pages_file(reset, header, footer, body, bands, closing="\r"):
    """reset: bytes written first; bands: list of lists of lines (each band kept whole)."""
    out = reset
    page = 0
    used = 0
    started = False
    def hdr(p):
        return "".join(l + CRLF for l in header(p))
    def ftr(p):
        return footer(p)
    for b in bands + [None]:
        h = 0 if b is None else len(b)
        if not started:
            page = 1; used = 0; started = True
            out += hdr(page)
        elif body > 0 and used > 0 and used + h > body:
            out += CRLF * (body - used) if used < body else ""
            out += ftr(page)
            page += 1; used = 0
            out += hdr(page)
        if b is None:
            out += closing
        else:
            out += "".join(l + CRLF for l in b)
            used += h
    if body > 0 and used < body:
        out += CRLF * (body - used)
    out += ftr(page)
    return out, page

def date_page(p):
    return L((1, " DATE : "), (9, DATE), (68, "PAGE # : "), (77, str(p)))

# ------------------------------------------------------------------ client lines 1-8
def client_8(c):
    return [
        L((18, "CLIENT NAME : "), (32, c["name"])),
        L((18, "ADDRESS     : "), (32, c["add1"])),
        L((32, c["add2"])),
        L((32, fw(c["city"] + ", " + c["state"], 22)), (54, c["zip"])),
        L((18, "ORDERED BY  : "), (32, c["by"])),
        L((18, "DAY PHONE   : "), (32, phone(c["day"])), (49, "EXT. "), (54, c["ext"])),
        L((18, "EVE PHONE   : "), (32, phone(c["eve"]))),
        L((18, "FAX PHONE   : "), (32, phone(c["fax"])), (49, "PRICE CLASS : "), (63, str(c["cls"]))),
    ]

# PRINT_CLIENT
text, pages = pages_file(
    "\r",
    lambda p: ["", "", L((36, "CLIENT LIST")), date_page(p), "", ""],
    lambda p: CRLF * 3 + FF,
    50,
    [client_8(c) + [L((4, "-" * 73)), ""] for c in by_name])
write("print_client.txt", text)

# PRT_CLI_COM
def com_block_client(c):
    return (client_8(c) + ["     COMMENTS:"] + [L((6, fw(m, 70))) for m in memo_lines(c["memo"], 7)]
            + ["", L((2, "=" * 77)), ""])
text, pages = pages_file(
    "\r",
    lambda p: ["", L((29, "CLIENT LIST WITH COMMENTS")), date_page(p), ""],
    lambda p: CRLF * 2 + FF,
    53,
    [com_block_client(c) for c in by_name])
write("prt_cli_com.txt", text)

# CLIENT_LAB / VENDOR_LAB
def label(contact, name, add1, add2, city, state, zip_):
    cl = fw(city.rstrip() + ", " + fw(state, 3) + "   " + zip_, 36)
    if add2.strip():
        l4, l5 = add2, cl
    else:
        l4, l5 = cl, ""
    return [L((6, contact)), L((6, name)), L((6, add1)), L((6, l4)), L((6, l5)), ""]

text, pages = pages_file("\r", lambda p: [], lambda p: "", 6,
                         [label(c["by"], c["name"], c["add1"], c["add2"], c["city"], c["state"], c["zip"])
                          for c in by_zip])
assert pages == 3
write("client_lab.txt", text)

text, pages = pages_file("\r", lambda p: [], lambda p: "", 6,
                         [label(v["contact"], v["name"], v["add1"], v["add2"], v["city"], v["state"], v["zip"])
                          for v in v_by_zip])
write("vendor_lab.txt", text)

# CLI_REP_1LN
text, pages = pages_file(
    "\r",
    lambda p: [L((36, "Client List")), "",
               "CLIENT# COMPANY                            CITY               PHONE #", "        CONTACT"],
    lambda p: CRLF + L((37, "PAGE "), (42, str(p))) + CRLF + FF,
    53,
    [[L((2, rnum(c["no"], 5)), (9, fw(c["name"], 32)), (44, fw(c["city"], 17)), (63, phone(c["day"]))),
      L((9, fw(c["by"], 32)), (44, c["add2"]))] for c in by_no])
write("cli_rep_1ln.txt", text)

# ------------------------------------------------------------------ vendors
def vendor_9(v):
    return [
        L((5, "VENDOR NAME  : "), (20, fw(v["name"], 35)), (55, "VENDOR NUMBER: "), (70, rnum(v["no"], 7))),
        L((5, "ADDRESS      : "), (20, v["add1"])),
        L((20, fw(v["add2"], 32)), (55, "ACCOUNT NUMBER:")),
        L((20, fw(v["city"] + ", " + v["state"], 22)), (42, fw(v["zip"], 10)), (55, v["acct"])),
        L((5, "CONTACT NAME : "), (20, v["contact"])),
        L((5, "DAY PHONE    : "), (20, phone(v["day"])), (37, "EXT. "), (42, v["ext"])),
        L((5, "EVE PHONE    : "), (20, phone(v["eve"]))),
        L((5, "FAX PHONE    : "), (20, phone(v["fax"]))),
        L((5, "TERMS        : "), (20, v["terms"])),
    ]

text, pages = pages_file(
    "\r",
    lambda p: ["", "", L((36, "VENDOR LIST")), date_page(p), "", ""],
    lambda p: CRLF * 3 + FF,
    50,
    [vendor_9(v) + [L((3, "-" * 76))] for v in v_by_name])
write("print_vendor.txt", text)

def com_block_vendor(v):
    return (vendor_9(v) + ["", "    COMMENTS:"] + [L((5, fw(m, 70))) for m in memo_lines(v["memo"], 5)]
            + ["", L((2, "=" * 77)), ""])
text, pages = pages_file(
    "\r",
    lambda p: ["", L((29, "VENDOR LIST WITH COMMENTS")), date_page(p), ""],
    lambda p: CRLF * 2 + FF,
    53,
    [com_block_vendor(v) for v in v_by_name])
write("prt_ven_com.txt", text)

# ------------------------------------------------------------------ purchasing history of ACME TOOLS
# orders: number -> (client, invoice number, date)
orders = {
    1: ("ACME TOOLS", 1001, "03/15/26"),
    2: ("BAKER & SONS", 1002, "04/01/26"),
    3: ("ACME TOOLS", 0, "11/02/26"),     # a quotation
    5: ("ACME TOOLS", 1005, "12/01/26"),
}
# lines: (order, part, qty, desc, price)
lines = [
    (1, "HAMMER-16", 3, "Claw hammer 16 oz", 10.00),
    (1, "SAW-24", 1, "Panel saw 24 in, fine cut teeth", 1234.00),   # description cut to 27
    (1, "NAIL-BOX", 12, "Box of nails", 2.5),
    (2, "DRILL-X", 1, "Cordless drill", 99.00),
]
for k in range(1, 49):
    lines.append((3, "P-%03d" % k, k, "Widget size %d" % k, k * 1.25))
lines += [
    (2, "BITS-10", 2, "Drill bits", 15.00),
    (5, "RETURN-1", -1, "Credit for damaged saw", -15.00),
    (9, "ORPHAN", 1, "Line of a lost order", 50.00),    # its order is gone: never printed
]
# the lines in order-number order (within an order, as added)
lines.sort(key=lambda l: l[0])

client = "ACME TOOLS"
bands = []
total = 0.0
prev = None
for (o, part, qty, desc, price) in lines:
    if o not in orders or orders[o][0] != client:
        continue
    first = o != prev
    b = []
    if first and prev is not None:
        bands.append([""])
    if first:
        _, inv, d = orders[o]
        b += ["", L((1, "ORDER #:  "), (11, rnum(inv, 7)), (21, "DATE:  "), (28, d)), ""]
    b.append(L((1, fw(part, 18)), (20, rnum(qty, 8)), (29, fw(desc, 27)), (61, money(price, 11))))
    bands.append(b)
    total += price
    prev = o
if prev is not None:
    bands.append([""])
bands.append(["_" * 78, L((50, "TOTAL:"), (60, money(total, 13)))])
reset = (L((29, "Client Purchasing History")) + CRLF + L((25, "for:"), (30, client)) + CRLF)
text, pages = pages_file(
    reset,
    lambda p: ["", "PART NUMBER         QTY     DESCRIPTION                     PRICE", ""],
    lambda p: CRLF + L((41, "PAGE "), (46, str(p))) + CRLF + FF,
    54,
    bands)
assert pages == 2, pages
write("prt_cli_hist.txt", text)
print("total", total)
