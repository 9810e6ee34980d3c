// The demonstration company. Everything comes from one seed: each order's
// header, lines and payments from a generator seeded by the order number, so
// the three big files are written by three threads that agree without
// talking to each other.
#include "data/records/demo.hpp"

#include "runtime/base/money.hpp"
#include "runtime/storage/pg_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/records/copy_files.hpp"
#include "data/records/layouts.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/storage/keyed.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {

namespace {

// splitmix64: small, fast and the same everywhere.
struct Rng {
    // The whole state is this one word, stepped by a fixed odd constant on each draw, so two
    // generators built from the same seed give the same sequence whatever thread they run in.
    uint64_t s;
    // Multiplying by an odd constant and adding another is one to one modulo 2^64, so different
    // seeds start from different states, and seed 0 does not start from state 0.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(1, 6) takes a draw modulo 6, which is 0 to 5, and adds 1. HI
    // must not be below LO, since range(1, 0) would divide by zero. One draw is used per call,
    // even when LO equals HI.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Uses a draw whatever PERCENT is, so changing a percentage leaves the later draws of the
    // stream in place. Zero is never true and 100 is always true.
    bool chance(int percent) { return range(1, 100) <= percent; }
    // An amount in whole cents. A draw of 500000 in money(4.5, 45.0) gives 4.5 + 40.5 * 0.5 =
    // 24.75. The unrounded value stays below HI, but rounding can bring it up to HI.
    double money(double lo, double hi) {
        double v = lo + (hi - lo) * static_cast<double>(next() % 1000000) / 1000000.0;
        return std::round(v * 100.0) / 100.0;
    }
    // Takes the array by reference so that N is its real length; a pointer will not do. The choice
    // is a draw modulo N, so adding, removing or reordering entries of a table changes what a
    // given seed produces.
    template <class T, size_t N>
    const T& pick(const T (&a)[N]) { return a[next() % N]; }
};

// The seed of a separate stream for each purpose and number. TAG keeps the streams of one number
// apart: 7 is an order's plan and 11 its payments, 13 a purchase order, 17 the order details, and
// 1 the tables built first. Two callers that pass the same three values get the same stream, which
// is what the order threads rely on.
uint64_t mix(uint64_t seed, uint64_t tag, uint64_t n) { return seed ^ (tag * 0xD6E8FEB86659FD93ull) ^ (n * 0xA0761D6478BD642Full); }

// To the cent, halves away from zero: 4.662 becomes 4.66.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

const char* kFirst[] = {"James", "Mary", "Robert", "Linda", "Michael", "Susan", "David", "Karen", "Thomas",
                        "Nancy", "Daniel", "Lisa", "Paul", "Betty", "Mark", "Sandra", "Steven", "Donna",
                        "Kevin", "Carol", "Brian", "Ruth", "George", "Sharon", "Edward", "Laura", "Ronald",
                        "Cynthia", "Anthony", "Angela", "Frank", "Helen", "Gary", "Diane", "Larry", "Joyce"};
const char* kLast[] = {"Anderson", "Baker", "Carter", "Dawson", "Ellis", "Fisher", "Garcia", "Hughes", "Irwin",
                       "Jensen", "Keller", "Lambert", "Morgan", "Nolan", "Owens", "Parker", "Quinn", "Reyes",
                       "Sanders", "Turner", "Underwood", "Vaughn", "Walsh", "Young", "Zimmer", "Bishop",
                       "Coleman", "Dunn", "Foster", "Grant", "Hayes", "Knight", "Lowe", "Mason", "Price",
                       "Rhodes", "Stone", "Tate", "Wade", "Webb", "Wolfe", "Booth", "Chase", "Doyle", "Frost",
                       "Hale", "Lynch", "Marsh", "Nash", "Pope", "Reed", "Shaw", "Todd", "Vance", "Ward"};
const char* kTrade[] = {"Hardware", "Dental", "Printing", "Realty", "Bakery", "Law Office", "Insurance",
                        "Motors", "Florist", "Pharmacy", "Builders", "Design", "Accounting", "Clinic",
                        "Marine", "Electric", "Plumbing", "Landscaping", "Academy", "Auto Body", "Travel",
                        "Veterinary", "Optical", "Studio", "Catering", "Roofing", "Books", "Gallery"};
// The empty entry leaves some client names without a suffix.
const char* kSuffix[] = {"", " Inc.", " Co.", " & Sons", " LLC", " Group", " Ltd.", " Associates"};
const char* kStreet[] = {"Oak St", "Maple Ave", "Main St", "Elm St", "Cedar Rd", "Pine St", "Lake Dr",
                         "Hill Rd", "Park Ave", "Washington Blvd", "Market St", "River Rd", "Church St",
                         "Mill Rd", "Forest Ave", "Highland Ave", "Sunset Blvd", "Franklin St"};
// The zip here is only the first three digits, and two random ones complete it. The area code
// starts the phone numbers, so that address and phone agree.
struct City { const char* city; const char* state; const char* zip; int area; };
const City kCity[] = {{"Springfield", "IL", "627", 217}, {"Madison", "WI", "537", 608},
                      {"Columbus", "OH", "432", 614},    {"Albany", "NY", "122", 518},
                      {"Austin", "TX", "787", 512},      {"Salem", "OR", "973", 503},
                      {"Raleigh", "NC", "276", 919},     {"Boise", "ID", "837", 208},
                      {"Dover", "DE", "199", 302},       {"Trenton", "NJ", "086", 609},
                      {"Lansing", "MI", "489", 517},     {"Denver", "CO", "802", 303},
                      {"Richmond", "VA", "232", 804},    {"Helena", "MT", "596", 406},
                      {"Topeka", "KS", "666", 785},      {"Concord", "NH", "033", 603},
                      {"Jackson", "MS", "392", 601},     {"Tallahassee", "FL", "323", 850},
                      {"Sacramento", "CA", "958", 916},  {"Phoenix", "AZ", "850", 602}};
// The code begins the part numbers of the group. There are four nouns because the item loop picks
// one with a draw modulo 4; a different count has to be changed there too.
struct Group { const char* name; const char* code; const char* nouns[4]; };
const Group kGroups[] = {
    {"PAPER", "PAP", {"Copy Paper", "Legal Pad", "Index Cards", "Cardstock"}},
    {"WRITING INSTRUMENTS", "WRI", {"Ballpoint Pen", "Gel Pen", "Pencil", "Highlighter"}},
    {"FURNITURE", "FUR", {"Desk Chair", "File Cabinet", "Bookcase", "Work Table"}},
    {"TONER & INK", "TON", {"Toner Cartridge", "Ink Cartridge", "Ribbon", "Drum Unit"}},
    {"BINDERS", "BIN", {"Ring Binder", "Presentation Binder", "Sheet Protectors", "Tab Dividers"}},
    {"ENVELOPES", "ENV", {"Business Envelope", "Catalog Envelope", "Padded Mailer", "Window Envelope"}},
    {"STORAGE", "STO", {"Storage Box", "Hanging Folder", "Archive Box", "Magazine File"}},
    {"DESK ACCESSORIES", "DSK", {"Stapler", "Tape Dispenser", "Desk Organizer", "Letter Tray"}},
    {"COMPUTER SUPPLIES", "CMP", {"USB Drive", "Keyboard", "Mouse", "Monitor Stand"}},
    {"BREAKROOM", "BRK", {"Coffee", "Paper Cups", "Paper Towels", "Water Filter"}},
    {"LABELS", "LAB", {"Address Labels", "Shipping Labels", "Label Tape", "File Labels"}},
    {"CLEANING", "CLN", {"Glass Cleaner", "Trash Bags", "Disinfecting Wipes", "Hand Soap"}}};
const char* kAdj[] = {"Premium", "Economy", "Heavy Duty", "Recycled", "Deluxe", "Standard", "Compact", "Large"};
const char* kColour[] = {"Black", "Blue", "Red", "White", "Gray", "Assorted", "Green", "Clear"};
const char* kSales[] = {"Pat Morrison", "Lee Chandler", "Dana Whitfield", "Chris Albright", "Jordan Kessler",
                        "Morgan Pryce", "Taylor Brennan", "Casey Holloway", "Jamie Rourke", "Alex Danforth"};
// Written out as the terms file and also picked from for vendors and orders, so the terms they
// carry are in that file. COD has to stay in the list, because orders with a COD charge name it
// directly.
const char* kTerms[] = {"NET 30", "NET 15", "NET 10", "2% 10 NET 30", "COD", "ON RECEIPT"};
// The type is more than a label: an invoice whose method has the type Credit gets card details in
// the orders file.
struct Method { const char* name; const char* type; };
const Method kMethods[] = {{"CASH", "Cash"}, {"CHECK", "Cash"}, {"VISA", "Credit"}, {"MASTERCARD", "Credit"},
                           {"AMERICAN EXPRESS", "Credit"}, {"DISCOVER", "Credit"}, {"ON ACCOUNT", "Cash"}};
const char* kVendorWord[] = {"Paper", "Office", "Supply", "Products", "Distributors", "Imports", "Wholesale",
                             "Industries", "Manufacturing", "Trading"};
const char* kVendorName[] = {"Allied", "Summit", "Keystone", "Pioneer", "Liberty", "Frontier", "Heritage",
                             "Premier", "Pacific", "Atlantic", "Great Lakes", "Midwest", "Capitol", "Eagle",
                             "Sterling", "Beacon", "Cardinal", "Harbor", "Granite", "Evergreen"};

// Ten digits: the area code, three from 200 to 989 and four from 1000 to 9999, as in 2175551234.
// The lower bounds keep each group at its full width without leading zeros.
std::string phone_text(int area, Rng& r) {
    return std::to_string(area) + std::to_string(r.range(200, 989)) + std::to_string(r.range(1000, 9999));
}

// What orders need to know of a client after its record has been written. The price class runs
// from 1 to 3, and the tax is a percentage, with 0.0 for a client that pays none.
struct ClientInfo { int32_t no; std::string name, add1, add2, city, state, zip, orderedby; uint8_t cls; double tax; };
// What purchase orders and order lines need of an item. price[0] belongs to price class 1, and the
// prices here are not yet rounded to the cent.
struct ItemInfo {
    std::string part, desc;
    double cost, price[3];
    bool taxable, stock;
    int32_t location;
    int64_t size;
};

// The item is an index into World::items, not a part number. The price is already rounded to the
// cent.
struct Line { int item; int32_t qty; double price; };
struct Payment { int32_t date; std::string ref; double amount; };
// An order before it becomes records. The client is an index into World::clients, one less than
// the client number in the file. The payments are empty until plan_payments fills them, which
// needs the total from totals_of first.
struct OrderPlan {
    bool invoice;
    int client;
    int32_t date;
    std::vector<Line> lines;
    double ship, other, cod;
    std::vector<Payment> payments;
};

// Everything the order threads share. It is filled before they start and only read afterwards,
// which is why they use it without a lock; anything that writes to it later would need one.
struct World {
    DemoScale sc;
    int32_t today;
    std::vector<ClientInfo> clients;
    std::vector<ItemInfo> items;
    std::vector<std::string> salespeople;
    std::vector<std::string> vendors;
};

// Depends only on the world and the order number, so the three threads each call it and get the
// same order. To keep that true it must draw from nothing but its own stream, and World must be
// complete before the first call.
OrderPlan plan_order(const World& w, int32_t order_num) {
    Rng r(mix(w.sc.seed, 7, static_cast<uint64_t>(order_num)));
    OrderPlan p;
    // This has to stay the first draw, with the same 75 percent: build_demo repeats just this draw
    // to hand out invoice numbers without planning the whole order.
    p.invoice = r.chance(75);
    p.client = static_cast<int>(r.next() % w.clients.size());
    // Order numbers rise with the date over about three years up to today.
    int64_t span = 3 * 365;
    // Days before today. With 1000 orders, order 1 gives 1095 - 1095 / 1001 = 1094 and order 1000
    // gives 1095 - 1095000 / 1001 = 2. The 64-bit span keeps the product from overflowing an int
    // for large order numbers.
    int64_t back = span - span * order_num / (w.sc.orders + 1);
    // The extra 0 to 2 days vary the spacing, so an order may be dated up to two days before the
    // one numbered just below it.
    p.date = static_cast<int32_t>(w.today - back - r.range(0, 2));
    if (p.date > w.today) p.date = w.today;
    int avg = w.sc.lines_per_order < 1 ? 1 : w.sc.lines_per_order;
    // Even odds from 1 to 2 * avg - 1 have avg as their mean: an average of 4 gives 1 to 7 lines.
    // An average of 1 gives exactly one line, and an order is never without lines.
    int n = r.range(1, 2 * avg - 1);
    const ClientInfo& c = w.clients[static_cast<size_t>(p.client)];
    for (int i = 0; i < n; ++i) {
        Line l;
        // An item can come up more than once in an order; each time is a line of its own.
        l.item = static_cast<int>(r.next() % w.items.size());
        l.qty = r.chance(70) ? r.range(1, 6) : r.range(7, 48);
        // Rounded per unit before it is multiplied by the quantity, so the line record and the
        // subtotal use the same price. A cost of 3.33 in class 2 is 4.662 in the item table and
        // 4.66 on the line.
        l.price = round2(w.items[static_cast<size_t>(l.item)].price[c.cls - 1]);
        p.lines.push_back(l);
    }
    p.ship = r.chance(60) ? r.money(4.5, 45.0) : 0.0;
    p.other = r.chance(15) ? r.money(2.0, 15.0) : 0.0;
    p.cod = 0.0;
    // The charge also sets the terms: orders_job writes COD for an order that has it.
    if (r.chance(5)) p.cod = 7.5;
    return p;
}

struct Totals { double cost = 0, subtotal = 0, taxable = 0, tax = 0, total = 0; };

// Works from the plan alone and draws nothing, so the orders and payments threads arrive at the
// same total to the last bit. The tax rate is a percentage, so rate times dollars is already a
// number of cents: 7.25 on 40.00 of taxable goods is 290, or 2.90.
Totals totals_of(const World& w, const OrderPlan& p) {
    Totals t;
    const ClientInfo& c = w.clients[static_cast<size_t>(p.client)];
    for (const Line& l : p.lines) {
        const ItemInfo& it = w.items[static_cast<size_t>(l.item)];
        t.cost += l.qty * it.cost;
        t.subtotal += l.qty * l.price;
        if (it.taxable) t.taxable += l.qty * l.price;
    }
    // As the order screen works them out: the tax to the cent, the total
    // the sum of cents.
    t.tax = amount_of(std::llround(c.tax * t.taxable));
    // Each part is turned into whole cents before adding, so the small binary errors gathered in
    // the subtotal do not reach the total.
    t.total = amount_of(cents(t.subtotal) + cents(t.tax) + cents(p.ship) + cents(p.other) + cents(p.cod));
    return t;
}

// Payments of an invoice; their sum is exactly the total when it is paid up.
void plan_payments(const World& w, int32_t order_num, OrderPlan& p, double total) {
    if (!p.invoice) return;
    // A stream of its own, so that how an order is paid can change without disturbing its lines,
    // client or date.
    Rng r(mix(w.sc.seed, 11, static_cast<uint64_t>(order_num)));
    int kind = r.range(1, 100);
    // Payment comes 5 to 45 days after the order, but not after today, so recent invoices are
    // often paid today.
    int32_t later = p.date + r.range(5, 45);
    if (later > w.today) later = w.today;
    bool deposit = r.chance(30);
    std::string ref = "CHK " + std::to_string(r.range(1001, 9999));
    const int unpaid = std::clamp(w.sc.unpaid_percent, 0, 100);
    const int paid_up_to = 100 - unpaid;
    // Splits the unpaid share 23 to 15 between partly paid and not paid at all. With 38 percent
    // unpaid, 1 to 62 is paid in full, 63 to 85 in part and 86 to 100 not at all. With 0 the first
    // branch takes every invoice.
    const int partly_up_to = paid_up_to + unpaid * 23 / 38;
    if (kind <= paid_up_to) {   // paid in full
        if (deposit) {
            double d = round2(total * 0.25);
            double rest = total - d;
            // The two payments are used only if they add up to the total exactly as doubles,
            // because orders_job compares the balance with zero. A total of 100.00 splits into
            // 25.00 and 75.00. If the sum is off, or a part is not above zero, one payment covers
            // the whole.
            if (d + rest == total && d > 0 && rest > 0) {
                p.payments.push_back({p.date, "DEPOSIT", d});
                p.payments.push_back({later, ref, rest});
                return;
            }
        }
        p.payments.push_back({later, ref, total});
    } else if (kind <= partly_up_to) {   // partly paid
        // Between 10 and 60 percent of the total: a draw of 50 on 200.00 gives 0.1 + 0.25 = 0.35,
        // or 70.00.
        double part = round2(total * (0.1 + 0.5 * static_cast<double>(r.range(0, 100)) / 100.0));
        // On a tiny total, rounding can make the part nothing or the whole. Of 0.01, 35 percent
        // rounds to 0.00 and 60 percent to 0.01. The invoice then stays without payments.
        if (part <= 0 || part >= total) return;
        p.payments.push_back({deposit ? p.date : later, deposit ? "DEPOSIT" : ref, part});
    }
    // else: nothing paid yet
}

void write_company(const std::filesystem::path& dir, const World& w, int32_t last_invoice) {
    CompanyRec c{};
    c.COMPANY = "Harbor Lane Office Supply";
    c.ADD1 = "1200 Commerce Way";
    c.ADD2 = "Suite 4";
    c.CITY = "Springfield";
    c.STATE = "IL";
    c.ZIP = "62701";
    c.PHONE = "(217) 555-0142";
    c.PHONE2 = "(217) 555-0143";
    c.TAXPCT = 7.25;
    // The last number given out, not the next one: 1000 when there are no invoices.
    c.INVOICE_NUM = last_invoice;
    c.COM1 = "Thank you for your business!";
    c.COM2 = "Returns accepted within 30 days with this invoice.";
    c.COM3 = "Prices subject to change without notice.";
    // Parsed from text so that the ten decimals do not pass through a double.
    Decimal<1, 10>::parse("0.0887880000", c.FIN3);
    c.TIMEFIN3 = "12 MO";
    Decimal<1, 10>::parse("0.0470735000", c.FIN4);
    c.TIMEFIN4 = "24 MO";
    Decimal<1, 10>::parse("0.0332143000", c.FIN5);
    c.TIMEFIN5 = "36 MO";
    // The same 50, 40 and 30 as the margin table in build_demo that prices the items. Change both
    // together, or the class prices no longer follow from the company's margins.
    c.C1MARGIN = 50;
    c.C2MARGIN = 40;
    c.C3MARGIN = 30;
    c.PRINTER = "IBM";
    c.NETWORKED = "Y";
    (void)w;
    BulkLoad b(dir, layout_of<CompanyRec>());
    b.add(&c);
    b.finish();
}

}  // namespace

// Writes the twelve files of the company into DIR (the build directory).
void build_demo(const std::filesystem::path& dir, const DemoScale& scale_in) {
    // The limits are put on a copy, as the caller's scale is const. At least one client, item,
    // vendor and salesperson is needed because later code takes draws modulo the length of those
    // lists, and an empty one would divide by zero. No orders is allowed, but a negative count
    // would give a wrong size for the invoice table.
    DemoScale sc = scale_in;
    if (sc.clients < 1) sc.clients = 1;
    if (sc.items < 1) sc.items = 1;
    if (sc.vendors < 1) sc.vendors = 1;
    if (sc.salespeople < 1) sc.salespeople = 1;
    if (sc.orders < 0) sc.orders = 0;

    // Filled step by step, and the order counts: vendors come before the items that name them,
    // items before the purchase orders, and clients and items before the order threads.
    World w;
    w.sc = sc;
    // A date of 0 means the system's date. Giving a date makes the company independent of the day
    // it is made on.
    w.today = sc.today ? sc.today : system_today();
    // One stream runs through vendors, clients and items in turn, so another number of vendors, or
    // one more draw in their loop, changes every client and item that follows.
    Rng r(mix(sc.seed, 1, 0));

    // Lookup tables.
    for (int i = 0; i < sc.salespeople; ++i) {
        std::string n = kSales[static_cast<size_t>(i) % std::size(kSales)];
        // When the list runs out it starts again with a number: the 11th is "Pat Morrison 2" and
        // the 21st "Pat Morrison 3".
        if (i >= static_cast<int>(std::size(kSales))) n += " " + std::to_string(static_cast<size_t>(i) / std::size(kSales) + 1);
        w.salespeople.push_back(n);
    }
    {
        BulkLoad b(dir, layout_of<SalesperRec>());
        for (auto& n : w.salespeople) {
            SalesperRec s{};
            s.SALESPERSON = n;
            b.add(&s);
        }
        b.finish();
        BulkLoad t(dir, layout_of<TermsRec>());
        for (const char* n : kTerms) {
            TermsRec x{};
            x.TERMS = n;
            t.add(&x);
        }
        t.finish();
        BulkLoad m(dir, layout_of<PaymethdRec>());
        for (const Method& k : kMethods) {
            PaymethdRec x{};
            x.METHOD_PAY = k.name;
            x.TYPE = k.type;
            m.add(&x);
        }
        m.finish();
    }

    // Vendors.
    {
        BulkLoad b(dir, layout_of<VendorsRec>());
        for (int i = 1; i <= sc.vendors; ++i) {
            VendorsRec v{};
            const City& c = r.pick(kCity);
            std::string name = std::string(r.pick(kVendorName)) + " " + r.pick(kVendorWord);
            if (i > 20) name += " " + std::to_string(i);
            v.VENDOR_NUM = i;
            v.VENDOR = name;
            v.ADD1 = std::to_string(r.range(10, 9800)) + " " + r.pick(kStreet);
            v.CITY = c.city;
            v.STATE = c.state;
            v.ZIP = std::string(c.zip) + std::to_string(r.range(10, 99));
            v.CONTACT = std::string(r.pick(kFirst)) + " " + r.pick(kLast);
            Decimal<11, 0>::parse(phone_text(c.area, r), v.DAYPHONE);
            if (r.chance(40)) v.EXTENSION = std::to_string(r.range(100, 999));
            if (r.chance(50)) Decimal<11, 0>::parse(phone_text(c.area, r), v.FAXPHONE);
            // Distinct for each vendor, as the number grows by 37: vendor 1 has HL-100037 and
            // vendor 2 HL-100074.
            v.ACCTNUM = "HL-" + std::to_string(100000 + i * 37);
            v.TERMS = r.pick(kTerms);
            if (r.chance(30)) v.COMMENTS = "Order by Thursday for delivery the following week.";
            // Read back from the record's field and not taken from the local string, so that items
            // name a vendor by exactly what the vendor file holds.
            w.vendors.push_back(v.VENDOR.str());
            b.add(&v);
        }
        b.finish();
    }

    // Clients.
    {
        BulkLoad b(dir, layout_of<ClientsRec>());
        for (int i = 1; i <= sc.clients; ++i) {
            ClientsRec c{};
            const City& city = r.pick(kCity);
            ClientInfo ci;
            ci.no = i;
            ci.name = std::string(r.pick(kLast)) + " " + r.pick(kTrade) + r.pick(kSuffix);
            ci.orderedby = std::string(r.pick(kFirst)) + " " + r.pick(kLast);
            ci.add1 = std::to_string(r.range(10, 9800)) + " " + r.pick(kStreet);
            ci.add2 = r.chance(25) ? "Suite " + std::to_string(r.range(100, 900)) : "";
            ci.city = city.city;
            ci.state = city.state;
            ci.zip = std::string(city.zip) + std::to_string(r.range(10, 99));
            // Must stay within 1 to 3: plan_order uses it, less one, as an index into the three
            // prices of an item.
            ci.cls = static_cast<uint8_t>(r.range(1, 3));
            ci.tax = r.chance(10) ? 0.0 : 7.25;
            c.CLIENT_NO = i;
            c.CLIENT = ci.name;
            c.ORDEREDBY = ci.orderedby;
            c.ADD1 = ci.add1;
            c.ADD2 = ci.add2;
            c.CITY = ci.city;
            c.STATE = ci.state;
            c.ZIP = ci.zip;
            Decimal<11, 0>::parse(phone_text(city.area, r), c.DAYPHONE);
            if (r.chance(30)) c.EXTENSION = std::to_string(r.range(10, 499));
            if (r.chance(40)) Decimal<11, 0>::parse(phone_text(city.area, r), c.EVEPHONE);
            if (r.chance(35)) Decimal<11, 0>::parse(phone_text(city.area, r), c.FAXPHONE);
            c.PRICECLASS = ci.cls;
            c.TAXPCT = ci.tax;
            // From 500 to 20000 in steps of 500.
            c.CREDITLIMIT = 500.0 * r.range(1, 40);
            c.ROUTE = r.range(1, 60);
            if (r.chance(20)) c.COMMENTS = "Deliver to the loading dock at the rear of the building.";
            else if (r.chance(10)) c.COMMENTS = "Tax exempt certificate on file.";
            // The move empties ci, so whatever the record needs from it has to be set above this
            // line. Clients are added in number order, which puts client number N at index N - 1.
            w.clients.push_back(std::move(ci));
            b.add(&c);
        }
        b.finish();
    }

    // Items (in memory first: purchase orders decide what is on order).
    std::vector<InvntoryRec> items(static_cast<size_t>(sc.items));
    // Percent added to the cost for price classes 1 to 3: a cost of 10.00 gives prices of 15.00,
    // 14.00 and 13.00.
    const double margin[3] = {50, 40, 30};
    for (int i = 0; i < sc.items; ++i) {
        InvntoryRec& it = items[static_cast<size_t>(i)];
        // Items go round the groups in turn, so every group has items once there are twelve. Item
        // 0 is PAP-10000 and item 12 is PAP-10012; the running number keeps part numbers distinct.
        const Group& g = kGroups[static_cast<size_t>(i) % std::size(kGroups)];
        ItemInfo ii;
        ii.part = std::string(g.code) + "-" + std::to_string(10000 + i);
        ii.desc = std::string(r.pick(kAdj)) + " " + g.nouns[r.next() % 4] + " " + r.pick(kColour);
        // About one item in ten may cost up to 400, the others up to 60.
        ii.cost = r.money(0.5, r.chance(10) ? 400.0 : 60.0);
        for (int k = 0; k < 3; ++k) ii.price[k] = ii.cost * (1 + margin[k] / 100);
        ii.taxable = !r.chance(10);
        ii.stock = r.chance(85);
        ii.location = r.range(1, 20);
        ii.size = r.range(1, 999);
        it.PARTNUM = ii.part;
        it.GROUPNAME = g.name;
        it.PRODDESC = ii.desc;
        it.COST = ii.cost;
        it.MFGRETAIL = round2(ii.cost * 2.2);
        it.CLASS1 = ii.price[0];
        it.CLASS2 = ii.price[1];
        it.CLASS3 = ii.price[2];
        it.STOCK_ADJUST = ii.stock ? "YES" : "NO";
        it.TAXABLE = ii.taxable ? "YES" : "NO";
        it.VENDOR = w.vendors[r.next() % w.vendors.size()];
        if (r.chance(30)) it.NOTES1 = "Check case count on receipt";
        if (r.chance(10)) it.NOTES2 = "Special order over 50 units";
        it.PROD_SIZE.set_scaled(ii.size);
        it.PROD_WEIGHT.set_scaled(r.range(5, 9000));
        it.LOCATION = ii.location;
        // An item that is not stocked has nothing on hand and no minimum, and the purchase orders
        // below add nothing to what is on order for it.
        it.ON_HAND = ii.stock ? r.range(0, 400) : 0;
        it.MIN_QTY = ii.stock ? r.range(5, 50) : 0;
        if (r.chance(25)) it.COMMENTS = "Sold by the each; carton quantities available on request.";
        w.items.push_back(std::move(ii));
    }

    // Purchase orders and their lines.
    {
        BulkLoad po(dir, layout_of<PurcOrdRec>());
        BulkLoad lines(dir, layout_of<ItemPoRec>());
        for (int n = 1; n <= sc.purchase_orders; ++n) {
            Rng pr(mix(sc.seed, 13, static_cast<uint64_t>(n)));
            PurcOrdRec p{};
            p.PO_NUM = n;
            // Orders lie a week apart and the last one falls 0 to 3 days before today. Of 10, the
            // first is 63 to 66 days old.
            p.DATE = static_cast<int32_t>(w.today - (sc.purchase_orders - n) * 7 - pr.range(0, 3));
            if (pr.chance(85)) p.ORDERREF = "PO-" + std::to_string(5000 + n);
            p.SHIPPING = pr.chance(70) ? pr.money(10, 120) : 0.0;
            // The newest three tenths are open: of 10 orders, numbers 8 to 10. The division rounds
            // down, so of 5 orders numbers 4 and 5 are open.
            bool open = n > sc.purchase_orders * 7 / 10;
            p.OPEN = open ? "OPEN" : "TRAN";
            double sum = 0;
            int k = pr.range(1, 6);
            // The random count is drawn above even when a fixed one replaces it, so the first line
            // of each order is the same either way.
            if (sc.lines_per_purchase_order > 0) k = sc.lines_per_purchase_order;
            for (int j = 0; j < k; ++j) {
                ItemPoRec l{};
                int item = static_cast<int>(pr.next() % w.items.size());
                const ItemInfo& ii = w.items[static_cast<size_t>(item)];
                l.PO_NUM = n;
                // Lines of a closed order have T. Those of an open order have B about one time in
                // four and O otherwise.
                l.INV_STATUS = open ? (pr.chance(25) ? "B" : "O") : "T";
                l.PART_NUM = ii.part;
                l.DATE = p.DATE;
                l.QTY = pr.range(6, 120);
                l.PRODDESC = ii.desc;
                l.ORDERPRICE = ii.cost;
                sum += l.QTY * l.ORDERPRICE;
                // Only open orders count as on order, and an item on several lines gathers the
                // quantities of all of them.
                if (open && ii.stock) items[static_cast<size_t>(item)].ON_ORDER += l.QTY;
                lines.add(&l);
            }
            p.TOTAL = sum + p.SHIPPING;
            if (pr.chance(20)) p.NOTES = "Confirm delivery date with the vendor.";
            po.add(&p);
        }
        po.finish();
        lines.finish();
        // Inventory is written only now because the loop above was still adding to ON_ORDER;
        // loaded earlier, the records would lack those quantities.
        BulkLoad inv(dir, layout_of<InvntoryRec>());
        for (auto& it : items) inv.add(&it);
        inv.finish();
    }

    // Invoice numbers follow the order numbers of the invoices.
    std::vector<int32_t> invoice_of(static_cast<size_t>(sc.orders) + 1, 0);
    // The first invoice gets 1001, as the number is raised before it is used.
    int32_t last_invoice = 1000;
    for (int32_t n = 1; n <= sc.orders; ++n) {
        // The same stream and the same first draw as plan_order, so both agree on which orders are
        // invoices. The numbers run on from one invoice to the next, so they are settled here
        // once, before the threads that read them start.
        Rng probe(mix(sc.seed, 7, static_cast<uint64_t>(n)));
        if (probe.chance(75)) invoice_of[static_cast<size_t>(n)] = ++last_invoice;
    }
    write_company(dir, w, last_invoice);

    auto orders_job = [&] {
        BulkLoad b(dir, layout_of<OrdersRec>());
        // One stream for all orders, for details that only the orders file holds, such as the
        // salesperson and the terms. The other threads never need these values, so it does not
        // matter that they depend on every order before.
        Rng hr(mix(sc.seed, 17, 0));
        for (int32_t n = 1; n <= sc.orders; ++n) {
            OrderPlan p = plan_order(w, n);
            Totals t = totals_of(w, p);
            // Has to follow totals_of, since the payments are worked out from the total.
            plan_payments(w, n, p, t.total);
            const ClientInfo& c = w.clients[static_cast<size_t>(p.client)];
            OrdersRec o{};
            o.ORDER_NUM = n;
            o.INVOICE_NUM = invoice_of[static_cast<size_t>(n)];
            o.INV_ADJUSTED = p.invoice ? "Y" : "";
            o.CLIENT = c.name;
            o.CLIENT_NO = c.no;
            o.TYPE = p.invoice ? "INVOICE" : "QUOTATION";
            o.DATE = p.date;
            o.SALESPERSON = w.salespeople[hr.next() % w.salespeople.size()];
            if (hr.chance(60)) o.ORDERREF = std::string(hr.pick(kAdj)) + " order " + std::to_string(n % 97);
            if (hr.chance(40)) o.PO = "P" + std::to_string(hr.range(10000, 99999));
            o.PRICECLASS = c.cls;
            o.TAXPCT = c.tax;
            o.TAX = t.tax;
            const Method& m = hr.pick(kMethods);
            o.PAYMETHOD = m.name;
            // An order with a COD charge takes no draw here, so the two always go together and the
            // terms of other orders are picked at random.
            o.TERMS = p.cod > 0 ? "COD" : hr.pick(kTerms);
            if (std::string(m.type) == "Credit" && p.invoice) {
                // Random digits after a 4, thirteen in all.
                o.CCNUM = "4" + std::to_string(hr.range(100000, 999999)) + std::to_string(hr.range(100000, 999999));
                o.EXPDATE = std::to_string(hr.range(1, 12)) + "/" + std::to_string(hr.range(25, 30));
                o.AUTHORIZE = std::to_string(hr.range(100000, 999999));
            }
            o.SHIPTO = c.name;
            o.SHIPADD1 = c.add1;
            o.SHIPADD2 = c.add2;
            o.SHIPCITY = c.city;
            o.SHIPSTATE = c.state;
            o.SHIPZIP = c.zip;
            o.SHIPATTN = c.orderedby;
            if (p.invoice && p.ship > 0) o.SHIP_TRACK = "1Z" + std::to_string(hr.range(10000000, 99999999));
            o.SHIP_AMT = p.ship;
            o.OTHER_AMT = p.other;
            o.COD_AMT = p.cod;
            o.COST = t.cost;
            o.SUBTOTAL = t.subtotal;
            o.TOTAL = t.total;
            o.TAXABLE = t.taxable;
            if (p.invoice) {
                // Added from zero in the order they were planned, the same sum that plan_payments
                // tested, so an invoice paid in full comes to exactly its total.
                double paid = 0;
                for (const Payment& x : p.payments) paid += x.amount;
                o.PAYMENTS = paid;
                o.BALANCE = t.total - paid;
                // An exact comparison of doubles, which holds because of that sum. Quotations skip
                // this block and keep the fields as they were initialised.
                o.OPEN = o.BALANCE != 0 ? "OPEN" : "";
            }
            if (hr.chance(15)) o.NOTES = "Call before delivery.";
            b.add(&o);
        }
        b.finish();
    };
    // Plans each order again instead of receiving it from the orders thread. It needs neither
    // totals nor payments, and quotations have their lines written as well.
    auto lines_job = [&] {
        BulkLoad b(dir, layout_of<ItemOrdRec>());
        for (int32_t n = 1; n <= sc.orders; ++n) {
            OrderPlan p = plan_order(w, n);
            const ClientInfo& c = w.clients[static_cast<size_t>(p.client)];
            for (const Line& l : p.lines) {
                const ItemInfo& it = w.items[static_cast<size_t>(l.item)];
                ItemOrdRec x{};
                x.ORDER_NUM = n;
                x.PART_NUM = it.part;
                x.CLIENT_NO = c.no;
                x.DATE = p.date;
                x.QTY = l.qty;
                x.UNITCOST = it.cost;
                x.PRODDESC = it.desc;
                x.LOCATION = it.location;
                // The integer drawn for the item, given to the line unchanged.
                x.PROD_SIZE.set_scaled(it.size);
                x.ORDERPRICE = l.price;
                b.add(&x);
            }
        }
        b.finish();
    };
    // Repeats the same plan, totals and payments as orders_job, so the records here add up to
    // PAYMENTS in the order. An invoice with nothing paid yet leaves no record.
    auto payments_job = [&] {
        BulkLoad b(dir, layout_of<PaymentsRec>());
        for (int32_t n = 1; n <= sc.orders; ++n) {
            OrderPlan p = plan_order(w, n);
            if (!p.invoice) continue;
            Totals t = totals_of(w, p);
            plan_payments(w, n, p, t.total);
            const ClientInfo& c = w.clients[static_cast<size_t>(p.client)];
            for (const Payment& x : p.payments) {
                PaymentsRec m{};
                m.ORDER_NUM = n;
                m.INVOICE_NUM = invoice_of[static_cast<size_t>(n)];
                m.CLIENT = c.name;
                m.CLIENT_NO = c.no;
                m.DATE = x.date;
                m.REFERENCE = x.ref;
                m.PAYMENT = x.amount;
                b.add(&m);
            }
        }
        b.finish();
    };
    // One slot per thread, read only after all are joined, so no lock is needed. An exception that
    // left a thread function would end the whole program.
    std::exception_ptr errs[3];
    auto guarded = [&](int i, auto job) {
        // The index and the job are captured by value because they belong to this call, which
        // returns while the thread is still running. The errors are captured by reference; they
        // live in build_demo until the joins.
        return std::thread([&, i, job] {
            try {
                job();
            } catch (...) {
                errs[i] = std::current_exception();
            }
        });
    };
    std::thread t1 = guarded(0, orders_job);
    std::thread t2 = guarded(1, lines_job);
    std::thread t3 = guarded(2, payments_job);
    // All three are joined before an error is looked at, since the jobs refer to local variables
    // here and destroying a thread that is not joined ends the program.
    t1.join();
    t2.join();
    t3.join();
    // The first error in the order orders, lines, payments is passed on, and further ones are
    // dropped.
    for (auto& e : errs)
        if (e) std::rethrow_exception(e);
}

// ---------------------------------------------------------------- whole or not at all
namespace {

namespace fs = std::filesystem;

// The files of a demo company in the making, beside the data files:
//   ORBDEMO.LCK   locked (flock) by the --demo that runs, for as long as it runs
//   ORBDEMO.TMP/  the company as it is built, moved into DIR when complete
//   ORBDEMO.MOV   there while the files are moved in: a company with it is
//                 half moved, and the next --demo removes the files it names
constexpr const char* kLock = "ORBDEMO.LCK";
// Lies inside DIR, so the finished files can be moved up by renaming, which does not work across
// file systems.
constexpr const char* kBuild = "ORBDEMO.TMP";
// On a server directory it marks a copy under way instead, and there the next --demo stops on it
// and cleans nothing up.
constexpr const char* kMoving = "ORBDEMO.MOV";

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

// The lock of the --demo on DIR, taken without waiting; -1 when another holds it.
int take_lock(const fs::path& dir) {
    const fs::path p = dir / kLock;
    // An existing file is opened just the same: what counts is the flock, not the file being
    // there. O_CLOEXEC keeps a program started from here from inheriting the descriptor and with
    // it the lock.
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot make " + p.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller has to keep the descriptor open, as closing it gives up the lock.
    return fd;
}

// Takes the side files along with the data file, so that a new file of the same name does not meet
// an old log. A file that is not there is no error, and other errors are not reported here.
void remove_data_file(const fs::path& dir, const std::string& disk) {
    std::error_code ec;
    for (const char* tail : {"", "-wal", "-shm", ".lck"}) fs::remove(dir / (disk + tail), ec);
}

// What a killed --demo left: the files of a half-moved company (they are all
// the demo's: nothing else was in DIR when it began, and no station starts on
// a DIR with the marker) and the company being built.
void clean_leftovers(const fs::path& dir) {
    std::error_code ec;
    // The marker goes last: if this is interrupted too, it still stands and the next run removes
    // the rest. A data file that could not be removed is caught by the check in generate_demo,
    // which then refuses.
    if (fs::exists(dir / kMoving, ec)) {
        for (const Layout* L : all_layouts()) remove_data_file(dir, L->disk);
        fs::remove(dir / kMoving, ec);
    }
    fs::remove_all(dir / kBuild, ec);
    // Reports only the removal of the build directory, since that call sets ec anew. A directory
    // that was not there counts as removed.
    if (ec) fail("cannot remove " + (dir / kBuild).string() + ": " + ec.message());
}

// Makes files created, renamed or removed in DIR last through a crash; syncing a file does not do
// that for its name. Failure is ignored.
void sync_dir(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts the marker of a company being moved in into DIR, saying NOTE, and
// makes it last; its path.
fs::path put_marker(const fs::path& dir, const std::string& note) {
    const fs::path marker = dir / kMoving;
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot make " + marker.string() + ": " + std::strerror(errno));
    // A short write counts as a failure, and the text is synced before the directory that names
    // it.
    const bool ok = ::write(fd, note.data(), note.size()) == static_cast<ssize_t>(note.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) fail("cannot write " + marker.string());
    sync_dir(dir);
    return marker;
}

// Moves the complete company from BUILD into DIR, the marker there while it
// is moved. A file that appeared in DIR meanwhile stops the move: what was
// moved goes back, and DIR is as it was.
void move_in(const fs::path& build, const fs::path& dir) {
    const fs::path marker = put_marker(dir, "A demo company is being moved into this directory (orb --demo).\n");
    std::vector<const char*> moved;
    for (const Layout* L : all_layouts()) {
        const fs::path from = build / L->disk, to = dir / L->disk;
        // RENAME_NOREPLACE checks and moves in one step, so a file that turns up after the check
        // in generate_demo is not overwritten.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            // Kept at once, because the calls below can change errno before the message is made.
            const int e = errno;
            // The files go back into BUILD, which is left standing; the next --demo removes it
            // with the other leftovers.
            for (const char* m : moved)
                ::renameat2(AT_FDCWD, (dir / m).c_str(), AT_FDCWD, (build / m).c_str(), RENAME_NOREPLACE);
            std::error_code ec;
            fs::remove(marker, ec);
            fail("cannot move " + from.string() + " to " + to.string() + ": " + std::strerror(e));
        }
        moved.push_back(L->disk);
    }
    // The build directory goes while the marker still stands, so that a
    // build directory without the marker always means a company not yet
    // moved, never one moved whole.
    std::error_code ec;
    fs::remove_all(build, ec);
    // The moves and the removal of the build directory must be on disk before the marker goes.
    // Otherwise a crash could leave a half-moved company with no marker to tell of it.
    sync_dir(dir);
    fs::remove(marker, ec);
    sync_dir(dir);
}

// Copies the complete company from BUILD onto the server DIR names, the
// marker in DIR while it is copied. A server whose files hold records refuses
// the copy before anything is written; a copy that fails or is stopped part
// way leaves the marker, and the files on the server are left for the shop
// to empty (nothing on a server is removed on a guess).
void copy_in(const fs::path& build, const fs::path& dir) {
    const fs::path marker = put_marker(dir, "A demo company is being copied onto the server (orb --demo).\n");
    char* said = nullptr;
    size_t said_len = 0;
    // Collects in memory what the copy prints, so that it can go into the error message. The
    // buffer is allocated by the stream and has to be freed here.
    std::FILE* out = ::open_memstream(&said, &said_len);
    if (!out) fail(std::string("cannot copy the demo company: ") + std::strerror(errno));
    bool wrote = false;
    const int status = copy_data_files(build, dir, out, &wrote);
    // The pointer and the length are only certain to be up to date after a flush or close, so the
    // stream is closed before they are read.
    std::fclose(out);
    const std::string text(said ? said : "", said_len);
    std::free(said);
    std::error_code ec;
    if (status != 0) {
        fs::remove_all(build, ec);
        // The marker goes only if nothing reached the server. Left in place, it makes the next
        // --demo refuse until the files there have been emptied.
        if (!wrote) fs::remove(marker, ec);
        fail("the demo company was not copied onto the server of " + dir.string() + ":\n" + text);
    }
    fs::remove_all(build, ec);
    sync_dir(dir);
    fs::remove(marker, ec);
    sync_dir(dir);
}

}  // namespace

// Takes the lock, deals with leftovers, builds the company in a directory of its own and only then
// moves or copies it in. Until that last step no data file appears in DIR, and every failure is
// thrown.
void generate_demo(const fs::path& dir, const DemoScale& scale) {
    std::error_code ec;
    // On a server the company is built in files of its own here and then
    // copied onto the server whole.
    const bool on_server = is_server_directory(dir);
    // An error is not looked at here: without the directory, take_lock cannot make its file and
    // reports that.
    fs::create_directories(dir, ec);
    const int lock = take_lock(dir);
    if (lock < 0) fail("another orb --demo is making a company in " + dir.string());
    // Gives up the lock on every way out, exceptions included, so it is set up right after the
    // lock is taken.
    struct Unlock {
        int fd;
        fs::path p;
        ~Unlock() {
            std::error_code e;
            fs::remove(p, e);   // before the lock goes: the next one makes its own
            ::close(fd);
        }
    } unlock{lock, dir / kLock};

    // Files on a server are not removed from here, so a copy that stopped part way is reported for
    // someone to empty. Without the marker only the build directory can be left over.
    if (on_server) {
        if (fs::exists(dir / kMoving, ec))
            fail("a demo company was stopped while it was copied onto the server of " + dir.string() +
                 ": empty the company's files there (DROP SCHEMA orb CASCADE in its database), remove " +
                 (dir / kMoving).string() + " and run orb --demo again");
        fs::remove_all(dir / kBuild, ec);
    } else {
        // Cleaning comes before the check below, or the files of a half-moved company would make
        // every later run refuse.
        clean_leftovers(dir);
        // Any one existing data file stops the run. symlink_status looks at the link itself, so a
        // link that leads nowhere counts as existing too.
        for (const Layout* L : all_layouts())
            if (fs::exists(fs::symlink_status(dir / L->disk, ec)))
                fail("refusing to write demo data: " + (dir / L->disk).string() + " exists");
    }

    const fs::path build = dir / kBuild;
    // Also false when the directory already exists, so a company is not built among the remains of
    // another.
    if (!fs::create_directory(build, ec)) fail("cannot make " + build.string() + ": " + ec.message());
    try {
        build_demo(build, scale);
    } catch (...) {
        // The form with an error code does not throw, so the error that stopped the build is the
        // one passed on.
        fs::remove_all(build, ec);
        throw;
    }
    if (on_server) copy_in(build, dir);
    else move_in(build, dir);
}

// Returns a message saying why a station should not start on DIR, or an empty string when no demo
// is in the making. The marker is looked at first, because it tells of data files already in DIR.
std::string unfinished_demo(const fs::path& dir) {
    std::error_code ec;
    const std::string retry = "; run orb --demo " + dir.string() + " again to make it afresh";
    if (fs::exists(dir / kMoving, ec)) return dir.string() + " holds a demo company that was stopped while it was moved in" + retry;
    const bool building = fs::exists(dir / kBuild, ec);
    if (fs::exists(dir / kLock, ec)) {
        // Opened without O_CREAT, so asking does not leave a lock file behind if the --demo has
        // just removed its own.
        const int fd = ::open((dir / kLock).c_str(), O_RDONLY | O_CLOEXEC);
        // A shared lock is refused only while someone holds the exclusive one. Two stations asking
        // at the same moment therefore do not take each other for a running --demo.
        const bool running = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        // The lock of a --demo killed just before it would have removed it,
        // the company whole: nothing is left to do but remove the lock.
        if (fd >= 0 && !running && !building) fs::remove(dir / kLock, ec);
        if (fd >= 0) ::close(fd);
        if (running) return "orb --demo is still making the demo company in " + dir.string() + "; start it when that has ended";
    }
    // Reached only when no running --demo was found, so the build directory is what a stopped one
    // left.
    if (building) return dir.string() + " holds a demo company that was stopped while it was made" + retry;
    return "";
}

}  // namespace orb
