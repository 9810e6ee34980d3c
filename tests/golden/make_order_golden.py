# Writes the expected order documents for tests/order_documents_test.cpp
# and tests/terminal_invoicing_test.cpp, laid out by hand from the document
# layouts: every line is placed column by column here, independent of the
# program's code.
import os

OUT = os.path.dirname(os.path.abspath(__file__))
NL = "\r\n"

def row(*pieces):
    """A printed line from (column, text) pieces; trailing blanks dropped."""
    cells = []
    for col, text in pieces:
        need = col - 1 + len(text)
        cells += [" "] * (need - len(cells))
        cells[col - 1:col - 1 + len(text)] = list(text)
    return "".join(cells).rstrip(" ")

def pad(text, width):
    return text[:width].ljust(width)

def mid(text, width):
    text = text.strip()
    return pad(" " * ((width - len(text)) // 2) + text, width)

def amount(v, width):
    cents = round(v * 100)
    s = "{:,}.{:02d}".format(abs(cents) // 100, abs(cents) % 100)
    return (("-" if cents < 0 else "") + s).rjust(width)

def phone(digits):
    s = str(digits)
    return "(" + s[0:3] + ") " + s[3:6] + "-" + s[6:10] if digits else ""

# ------------------------------------------------------------------ the data
COMPANY = dict(name="ORBWORKS SUPPLY", add1="100 Commerce Way", add2="Unit 5", city="Dayton", state="OH",
               zip="45402", phone="(937) 555-0100", com1="Thank you for your business!", com2="",
               com3="All sales final after 30 days.")
ACME = dict(add1="12 Main Street", add2="Suite 400", city="Springfield", state="IL", zip="62701",
            day=2175550134, ext="221")
NO_CLIENT = dict(add1="", add2="", city="", state="", zip="", day=0, ext="")

ship = dict(shipto="ACME WAREHOUSE", shipadd1="7 Depot Lane", shipadd2="Gate B", shipcity="Springfield",
            shipstate="IL", shipzip="62702", shipattn="Receiving")
no_ship = dict(shipto="", shipadd1="", shipadd2="", shipcity="", shipstate="", shipzip="", shipattn="")

widgets = [("P-%03d" % k, k, "Widget size %d" % k, k * 1.25) for k in range(1, 36)]
ORDERS = {
    # A quotation of one line; its comments have line 1 only.
    "quote": dict(type="QUOTATION", number=3, date="11/02/26", client="ACME TOOLS", cli=ACME, **ship,
                  lines=[("HAMMER-16", 3, "Claw hammer 16 oz", 10.00)],
                  track="1Z999AA10123456784", terms="NET 30", paymethod="VISA", po="PO-778",
                  cc="************1111", exp="12/28", auth="A1B2C3", notes=["Quote valid 30 days", "", ""],
                  subtotal=30.00, taxpct="  6.25", tax=1.88, shipping=7.50, total=39.38, payments=0.00,
                  balance=39.38, salesperson="Pat Quinn"),
    # An invoice of 36 lines over two pages; comment lines 1 and 3.
    "multi": dict(type="INVOICE  ", number=1005, date="12/01/26", client="ACME TOOLS", cli=ACME, **ship,
                  lines=widgets + [("SAW-24", 1, "Panel saw 24 in, fine cut teeth", 1234.00)],
                  track="", terms="NET 10", paymethod="CHECK", po="7781-A",
                  cc="**********5678", exp="", auth="", notes=["Deliver to dock 3", "", "Call on arrival"],
                  subtotal=19871.50, taxpct="  7.00", tax=1391.01, shipping=40.00, total=21302.51,
                  payments=5000.00, balance=16302.51, salesperson="Lee Ortiz"),
    # A quotation of a client that is not on file, without lines; comment line 2 only.
    "noclient": dict(type="QUOTATION", number=8, date="12/20/26", client="GHOST LLC", cli=NO_CLIENT, **no_ship,
                     lines=[], track="", terms="", paymethod="", po="", cc="", exp="", auth="",
                     notes=["", "Second line only", ""], subtotal=0.0, taxpct="  0.00", tax=0.0,
                     shipping=0.0, total=0.0, payments=0.0, balance=0.0, salesperson=""),
}

# An invoice made on the screens of the real program
# (tests/terminal_invoicing_test.cpp): a quotation of Harbor Supply, 4 claw
# hammers at 50.00 (taxed) and 3 tide tables at 10.00 (not taxed), made an
# invoice on the detail form and printed from there before it is saved. The
# ship-to block is the client's own, filled in as the form opens; the date
# is typed on the form, the payment method, terms and salesperson chosen
# there from their lists; the number is the company's last one (500) plus 1.
# Sub-total 230.00; tax 6.5 % of 200.00 = 13.00; shipping 12.50; total
# 255.50; a deposit of 100.00 leaves 155.50 to pay.
HARBOR = dict(add1="1 Dock Road", add2="", city="Portsmouth", state="NH", zip="03801", day=6035550100, ext="")
INVOICED = dict(type="INVOICE  ", number=501, date="12/01/26", client="Harbor Supply", cli=HARBOR,
                shipto="Harbor Supply", shipadd1="1 Dock Road", shipadd2="", shipcity="Portsmouth",
                shipstate="NH", shipzip="03801", shipattn="Pat Lee",
                lines=[("A100", 4, "CLAW HAMMER", 50.00), ("B200", 3, "TIDE TABLES", 10.00)],
                track="", terms="NET 30", paymethod="CHECK", po="", cc="", exp="", auth="", notes=["", "", ""],
                subtotal=230.00, taxpct="  6.50", tax=13.00, shipping=12.50, total=255.50, payments=100.00,
                balance=155.50, salesperson="Lee Ortiz")

# ------------------------------------------------------------------ the character sets
IBM = dict(top=" " * 2 + "╒" + "═" * 36 + "╤" + "═" * 36 + "╕",
           bottom=" " * 2 + "╘" + "═" * 36 + "╧" + "═" * 36 + "╛",
           side="│", rule="─", heads=[(1, "PART #"), (20, "QTY"), (28, "PRODUCT DESCRIPTION"),
                                     (56, "UNIT PRICE"), (68, "EXTENDED")], po=False)
EPSON = dict(top=" " * 3 + "=" * 73, bottom=" " * 3 + "=" * 73, side="|", rule="-",
             heads=[(7, "PART #"), (22, "QTY"), (32, "PRODUCT DESCRIPTION"), (56, "UNIT PRICE"),
                    (70, "EXTENDED")], po=True)

def invoice_header(o, cs, page):
    c, k = COMPANY, o["cli"]
    s = cs["side"]
    city4 = c["city"] + ", " + c["state"] if c["city"] else ""
    label = "QUOTATION # :" if o["type"].strip() == "QUOTATION" else "INVOICE #   :"
    return [
        "",
        row((25, mid(c["name"], 32))),
        row((25, mid(c["add1"], 32))),
        row((25, mid(c["add2"], 32))),
        row((25, mid(city4, 32))),
        row((36, mid(c["zip"], 10))),
        row((34, mid(c["phone"], 14))),
        row((1, "  PAGE # : "), (12, str(page).rjust(3))),
        row((1, "  DATE OF "), (11, pad(o["type"], 9)), (20, " : "), (23, o["date"]), (57, label),
            (71, str(o["number"]).rjust(7))),
        cs["top"],
        row((3, s), (6, "BILL TO:"), (40, s), (43, "SHIP TO:"), (77, s)),
        row((3, s), (6, o["client"]), (40, s), (43, o["shipto"]), (77, s)),
        row((3, s), (6, k["add1"]), (40, s), (43, o["shipadd1"]), (77, s)),
        row((3, s), (6, k["add2"]), (40, s), (43, o["shipadd2"]), (77, s)),
        row((3, s), (6, k["city"]), (24, k["state"]), (28, k["zip"]), (40, s), (43, o["shipcity"]),
            (61, o["shipstate"]), (65, o["shipzip"]), (77, s)),
        row((3, s), (6, phone(k["day"])), (23, "EXT: "), (28, k["ext"]), (40, s), (43, "ATTN: "),
            (49, o["shipattn"]), (77, s)),
        cs["bottom"],
    ]

def invoice_footer(o, cs):
    c, r = COMPANY, cs["rule"]
    return [
        r * 78,
        row((11, mid(c["com1"], 60))),
        row((11, mid(c["com2"], 60))),
        row((11, mid(c["com3"], 60))),
        "", "", "",
        row((3, r * 35), (42, r * 37)),
        row((1, "  By: "), (7, o["salesperson"]), (42, "Customer Signature")),
    ]

def continuation(o, col):
    notes = o["notes"]
    last = max([n + 1 for n in range(3) if notes[n].strip()] + [0])
    return [row((col, notes[n - 1])) for n in range(2, last + 1)]

def invoice(o, cs):
    r = cs["rule"]
    blocks = [["", row(*cs["heads"]),
               row((1, r * 18), (20, r * 7), (28, r * 27), (56, r * 11), (68, r * 12))]]
    for part, qty, desc, price in o["lines"]:
        blocks.append([row((1, part), (19, str(qty).rjust(8)), (28, pad(desc, 27)), (56, amount(price, 11)),
                           (68, amount(qty * price, 12)))])
    blocks.append([
        r * 79,
        row((1, " TRACKING  : "), (14, o["track"]), (57, "SUB TOTAL:"), (68, amount(o["subtotal"], 12))),
        row((1, " TERMS     : "), (14, o["terms"]), (55, o["taxpct"]), (61, "% TAX:"), (68, amount(o["tax"], 12))),
        row((1, " PAYMENT   : "), (14, o["paymethod"]), (58, "SHIPPING:"), (68, amount(o["shipping"], 12))),
        row((1, " P.O.#     : "), (14, o["po"] if cs["po"] else ""), (68, r * 12)),
        row((1, " C.C.#     : "), (14, o["cc"]), (55, "TOTAL ORDER:"), (68, amount(o["total"], 12))),
        row((1, " EXP/AUTH  : "), (14, pad(o["exp"], 10)), (24, o["auth"]), (58, "PAYMENTS:"),
            (68, amount(o["payments"], 12))),
        row((1, " COMMENTS  : "), (14, o["notes"][0]), (55, "BALANCE DUE:"), (68, amount(o["balance"], 12))),
    ])
    more = continuation(o, 14)
    if more:
        blocks.append(more)
    return paginate(lambda p: invoice_header(o, cs, p), invoice_footer(o, cs), 33, blocks)

def paginate(header, footer, body, blocks):
    """The report file: a carriage return, then pages of header, body filled
    with empty lines, footer and form feed; a block never splits; a closing
    carriage return after the last block."""
    text, page, used = "\r", 1, 0
    text += "".join(l + NL for l in header(page))
    for b in blocks:
        if used and used + len(b) > body:
            text += NL * (body - used) + "".join(l + NL for l in footer) + "\f"
            page, used = page + 1, 0
            text += "".join(l + NL for l in header(page))
        text += "".join(l + NL for l in b)
        used += len(b)
    text += "\r" + NL * (body - used) + "".join(l + NL for l in footer) + "\f"
    return text

PACK_STARS = "  * * * * * * * * * * * * * * * * PACKING LIST * * * * * * * * * * * * * * * *"

def packing_footer():
    c = COMPANY
    return ["-" * 78, row((11, mid(c["com1"], 60))), row((11, mid(c["com2"], 60))),
            row((11, mid(c["com3"], 60))), "", ""]

def packing_list(o):
    blocks = [["", row((2, "PART #"), (21, "QTY"), (30, "PRODUCT DESCRIPTION"), (59, "LOC"), (65, "SIZE")),
               row((2, "-" * 18), (21, "-" * 8), (30, "-" * 27), (59, "-" * 4), (65, "-" * 5))]]
    for part, qty, desc, _price, loc, size in o["packed"]:
        blocks.append([row((2, part), (21, str(qty).rjust(8)), (30, pad(desc, 27)), (59, str(loc).rjust(4)),
                           (65, size.rjust(5)))])
    blocks.append(["-" * 79, " P.O.#    :", row((1, " COMMENTS : "), (13, o["notes"][0]))])
    more = continuation(o, 13)
    if more:
        blocks.append(more)
    return paginate(lambda p: ["", PACK_STARS] + invoice_header(o, EPSON, p), packing_footer(), 34, blocks)

# Location and size of each line for the packing list: the hammer on shelf
# 12, size 1.5; widget k on shelf 100 + k, size k tenths; the saw nowhere.
ORDERS["quote"]["packed"] = [l + (12, "1.5") for l in ORDERS["quote"]["lines"]]
ORDERS["multi"]["packed"] = [l + (100 + l[1], "%d.%d" % (l[1] // 10, l[1] % 10)) for l in widgets] + \
    [("SAW-24", 1, "Panel saw 24 in, fine cut teeth", 1234.00, 0, "0.0")]
ORDERS["noclient"]["packed"] = []

# ------------------------------------------------------------------ the detail ticket
# The items on file and their vendors: the hammer's vendor is on file, P-001's
# vendor is not, the other widgets are not on file themselves.
ITEMS = {"HAMMER-16": ("NORTHWIND TRADING", 6.40), "P-001": ("GONE VENDOR", 0.80),
         "SAW-24": ("NORTHWIND TRADING", 810.00)}
VENDORS = {"NORTHWIND TRADING": (3125550140, "12")}
ORDERS["quote"].update(cost=19.20, eve=2175550199)
ORDERS["multi"].update(cost=12000.00, eve=2175550199)
ORDERS["noclient"].update(cost=0.0, eve=0)
TICKET_IBM = dict(double="═", single="─", top="┌──┐", bottom="└──┘")
TICKET_EPSON = dict(double="=", single="-", top="(  )", bottom="")

def ticket_header(o, g, page):
    return [
        "",
        row((32, "ORDER DETAIL TICKET")),
        row((68, "PAGE # : "), (77, str(page))),
        g["double"] * 78,
        row((1, "  CUSTOMER    : "), (17, o["client"]), (53, "DAY PHONE : "), (65, phone(o["cli"]["day"]))),
        row((1, "  SALESPERSON : "), (17, o["salesperson"]), (53, "EVE PHONE : "), (65, phone(o["eve"]))),
        row((1, "  ORDER DATE  : "), (17, o["date"]), (53, "DUE DATE  :")),
        g["double"] * 78,
        "",
        "  QTY  PART # / DESCRIPTION     VENDOR NAME AND PHONE NUMBER        ORDERED√",
        g["single"] * 78,
    ]

def ticket(o, g):
    blocks = []
    for part, qty, desc, _price in o["lines"]:
        vendor, cost = ITEMS.get(part, ("", None))
        vday, vext = VENDORS.get(vendor, (0, ""))
        blocks.append([
            row((3, str(qty).rjust(8)), (12, part), (33, vendor), (71, g["top"])),
            row((3, pad(desc, 27)), (33, phone(vday)), (50, "EXT. "), (55, vext), (71, g["bottom"])),
            row((1, "  UNIT COST : "), (15, amount(cost, 11) if cost is not None else "")),
            g["single"] * 78,
        ])
    r = g["single"] * 12
    blocks.append([
        "",
        row((1, "  Estimated Cost: "), (19, amount(o["cost"], 12)), (31, "   Sold For: "),
            (44, amount(o["subtotal"], 12)), (56, "   Profit: "), (67, amount(o["subtotal"] - o["cost"], 12))),
        row((19, r), (44, r), (67, r)),
        "  Comments:",
    ])
    return paginate(lambda p: ticket_header(o, g, p), ["", ""], 46, blocks)

# ------------------------------------------------------------------ label and envelope
def city_line(city, state, zip_):
    return city.rstrip() + ", " + pad(state, 3) + "  " + zip_

def label(o):
    k = o["cli"]
    return "\r" + "".join(l + NL for l in [
        "", o["client"], k["add1"], k["add2"], pad(city_line(k["city"], k["state"], k["zip"]), 32).rstrip(), ""
    ]) + "\r"

def envelope(o):
    c, k = COMPANY, o["cli"]
    lines = [c["name"], c["add1"], c["add2"], city_line(c["city"], c["state"], c["zip"]), "", "", "",
             row((36, o["client"])), row((36, k["add1"])), row((36, k["add2"])),
             row((36, city_line(k["city"], k["state"], k["zip"]))), "", "", "", ""]
    return "\r" + "".join(l.rstrip() + NL for l in lines) + "\r" + NL * (16 - len(lines))

def write(name, text):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.encode("cp437"))

for key, o in ORDERS.items():
    write("print_order_%s.txt" % key, invoice(o, IBM))
    write("print_ordere_%s.txt" % key, invoice(o, EPSON))
    write("print_pack_%s.txt" % key, packing_list(o))
    write("print_ticket_%s.txt" % key, ticket(o, TICKET_IBM))
    write("print_tickee_%s.txt" % key, ticket(o, TICKET_EPSON))
for key in ("quote", "noclient"):
    write("print_label_%s.txt" % key, label(ORDERS[key]))
    write("print_envlop_%s.txt" % key, envelope(ORDERS[key]))
write("print_order_invoiced.txt", invoice(INVOICED, IBM))
