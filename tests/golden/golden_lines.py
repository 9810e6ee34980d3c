# What the golden-file generators share: laying a line out by columns, the
# fields cut to width, amounts and dates as the reports print them, and the
# file written in code page 437. Independent of the program's code.
import os

OUT = os.path.dirname(os.path.abspath(__file__))

CRLF = "\r\n"
FF = "\f"
CR = "\r"


def put(cells, col, text):
    """Places text at column col (1-based) of a list of characters."""
    i = col - 1
    while len(cells) < i + len(text):
        cells.append(" ")
    for k, ch in enumerate(text):
        cells[i + k] = ch


def L(*items):
    """A line from (col, text) pairs; trailing blanks are not written."""
    cells = []
    for col, text in items:
        put(cells, col, text)
    return "".join(cells).rstrip(" ")


def fw(text, w):
    """Text cut or padded to w columns."""
    return (text + " " * w)[:w]


def rnum(n, w):
    return str(n).rjust(w)


def money_cents(cents, w):
    """An amount given in cents: two decimals, thousands grouped, a minus."""
    neg = cents < 0
    c = abs(cents)
    s = "{:,}".format(c // 100) + "." + "%02d" % (c % 100)
    return (("-" if neg else "") + s).rjust(w)


def mdy(y, m, d):
    return "%02d/%02d/%02d" % (m, d, y % 100)


def write(name, text):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.encode("cp437"))
