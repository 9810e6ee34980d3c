// How the list reads its pages: rows of characters whatever their bytes,
// whole records handed on from pages that read a few fields, columns of the
// list's own making, another station's writes between two keys, a list kept
// to the lines of one order, a locator on the limit's own component, and a
// damaged file under a list of the key alone.
#include <gtest/gtest.h>

#include <functional>

#include "support/damage.hpp"
#include "support/forms.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;

struct ListPages : DeskTest {
    // Clients "C01" .. "Cnn" numbered 1 .. N (record numbers too), each with
    // an address, city, zip and memo of its number.
    static void clients(Station& st, int n) {
        for (int32_t i = 1; i <= n; ++i)
            put_record(st.CLIENTS, [&](ClientsRec& c) {
                c.CLIENT_NO = i;
                c.CLIENT = name(i);
                c.ADD1 = "Street " + std::to_string(i);
                c.CITY = "City " + std::to_string(i);
                c.ZIP = "6060" + std::to_string(i);
                c.COMMENTS = "Memo of " + name(i);
            });
    }
    void twelve() { clients(*a, 12); }
    static std::string name(int i) { return (i < 10 ? "C0" : "C") + std::to_string(i); }
    static Names range(int from, int to) {
        Names n;
        for (int i = from; i <= to; ++i) n.push_back(name(i));
        return n;
    }
    Names shown() const { return shown_names(t); }
    int hl() const { return shown_highlight(t); }
    void list(Request request = Request::Done) {
        a->GLO.REQUEST = request;
        drive(a, TEST_CLI_LIST);
    }
    // Another station's change to the client named FROM.
    void rename(Desk& b, const std::string& from, const std::string& to) {
        b->CLIENTS.clear();
        b->CLI.CLIENT = from;
        ASSERT_TRUE(b->CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) << from;
        b->CLI.CLIENT = to;
        ASSERT_TRUE(b->CLIENTS.put()) << b->error();
    }
    void remove(Desk& b, const std::string& who) {
        b->CLIENTS.clear();
        b->CLI.CLIENT = who;
        ASSERT_TRUE(b->CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) << who;
        ASSERT_TRUE(b->CLIENTS.del()) << b->error();
    }
};

TEST_F(ListPages, RowsAreMadeOfCharactersWhateverTheirBytes) {
    put_record(a->CLIENTS, [](ClientsRec& c) {
        c.CLIENT_NO = 1;
        c.CLIENT = "Ærø Brødre";
        c.CITY = "Bern";
        c.DAYPHONE = Decimal<11, 0>::from_scaled(5551234567);
    });
    put_record(a->CLIENTS, [](ClientsRec& c) {
        c.CLIENT_NO = 2;
        c.CLIENT = "Baker";
        c.CITY = "Zürich";
        c.DAYPHONE = Decimal<11, 0>::from_scaled(3125550199);
    });
    put_record(a->CLIENTS, [](ClientsRec& c) {
        c.CLIENT_NO = 3;
        c.CLIENT = "Carter";
        c.CITY = "Chicago";
    });
    // Name, city and phone, the city between two ASCII columns; the name's
    // last characters under the city's first.
    ListDef by_city = make_client_list();
    by_city.columns = {column(1, &ClientsRec::CLIENT, Picture::text(32)),
                       column(8, &ClientsRec::CITY, Picture::text(10)),
                       column(20, &ClientsRec::DAYPHONE, Picture::phone())};
    t.then([&] {
         EXPECT_EQ(t.text(kListRow, kListCol, 34), std::string("Baker  ") + "Zürich    " + "  " + "(312) 555-0199 ");
         EXPECT_EQ(t.text(kListRow + 1, kListCol, 34), std::string("Carter ") + "Chicago   " + "  " + std::string(15, ' '));
         EXPECT_EQ(t.text(kListRow + 2, kListCol, 34), std::string("Ærø Brø") + "Bern      " + "  " + "(555) 123-4567 ");
     }).keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, by_city); });
}

// The rows read the fields they show; what the list hands on is the whole
// record, as stored.
TEST_F(ListPages, WhatAListHandsOnIsTheWholeRecord) {
    clients(*a, 7);
    struct Case {
        const char* what;
        std::vector<int> keys;
        Request request;   // as the list is left
        const char* client;
    };
    const std::vector<Case> cases = {
        {"chosen after PgDn and Down", {K_PGDN, K_DOWN, K_ENTER}, Request::Done, "C04"},
        {"chosen after Ctrl-PgDn and Up", {K_CTRL_PGDN, K_UP, K_ENTER}, Request::Done, "C06"},
        {"chosen through the locator", {'c', '0', '2', K_ENTER}, Request::Done, "C02"},
        {"left on the highlighted row", {K_DOWN, K_DOWN, K_ESC, K_ESC}, Request::Choose, "C03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->CLIENTS.clear();
        for (int k : c.keys) t.key(k);
        list(Request::Choose);
        EXPECT_EQ(a->GLO.REQUEST, c.request);
        const std::string n = a->CLI.CLIENT.str();
        EXPECT_EQ(n, c.client);
        const int i = std::stoi(n.substr(1));
        EXPECT_EQ(a->CLI.CLIENT_NO, i);
        EXPECT_EQ(a->CLI.ADD1, "Street " + std::to_string(i));
        EXPECT_EQ(a->CLI.CITY, "City " + std::to_string(i));
        EXPECT_EQ(a->CLI.COMMENTS, "Memo of " + n);
        EXPECT_EQ(a->CLIENTS.recno(), i);
    }
    // Enter in maintenance: the form has the whole record, the memo too.
    t.keys({K_DOWN, K_ENTER})
        .then([&] {
            EXPECT_EQ(message_line(t), "Record will be Changed");
            EXPECT_TRUE(t.shows("Memo of C02")) << t.screen_text();
        })
        .key(K_ESC)
        .keys({K_ESC, K_ESC});
    list();
}

// A column that is not one field may show any field of the record.
TEST_F(ListPages, AColumnOfTheListsOwnMakingSeesEveryField) {
    clients(*a, 3);
    std::string where;
    ListDef made = make_client_list();
    made.columns = {column(1, &ClientsRec::CLIENT, Picture::text(8)),
                    column(10, [&where](Station& s) {
                        where = s.CLI.CITY.str() + ", " + s.CLI.ZIP.str();
                        return Binding(&where);
                    }, Picture::text(20))};
    t.then([&] {
         EXPECT_EQ(list_rows(t, kListRow, kListCol + 9, 20, 3), (Names{"City 1, 60601", "City 2, 60602", "City 3, 60603"}));
     }).keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, made); });
}

// ---- another station's writes between two keys

// Between two keys another station deletes or renames the record of the
// row a page is read next to: the page is read from where that row is. A
// record renamed to sort right after its old place is passed over there;
// renamed further on, it shows where it went.
TEST_F(ListPages, PgDnAndPgUpGoOnFromTheRowsPlaceWhateverAnotherStationDidToItsRecord) {
    struct Case {
        const char* what;
        std::function<void(Desk&)> before_down;   // to the last row, C05
        Names down;
        std::function<void(Desk&)> before_up;     // to a record of the page now shown
        Names up, down_again;
    };
    const std::vector<Case> cases = {
        {"deleted",
         [this](Desk& b) { remove(b, "C05"); }, range(6, 10),
         [this](Desk& b) { remove(b, "C06"); },
         // the row of the record gone stays until the page is read again
         {"C01", "C02", "C03", "C04", "C06"},
         range(7, 11)},
        {"renamed to sort right after itself",
         [this](Desk& b) { rename(b, "C05", "C05A"); }, range(6, 10),
         [this](Desk& b) { rename(b, "C10", "C07A"); },   // further up the file, onto this very page
         {"C01", "C02", "C03", "C04", "C05A"},
         {"C06", "C07", "C07A", "C08", "C09"}},
        {"renamed to sort further on",
         [this](Desk& b) { rename(b, "C05", "C07A"); }, {"C06", "C07", "C07A", "C08", "C09"},
         [](Desk&) {},
         {"C01", "C02", "C03", "C04", "C06"},
         {"C07", "C07A", "C08", "C09", "C10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        Desk a2(fresh.path()), b(fresh.path());
        clients(*a2, 12);
        HeadlessTerminal& t2 = a2.t();
        auto rows = [&] { return shown_names(t2); };
        t2.then([&] { c.before_down(b); })
            .key(K_PGDN)
            .then([&] {
                EXPECT_EQ(rows(), c.down);
                c.before_up(b);
            })
            .key(K_PGUP)
            .then([&] { EXPECT_EQ(rows(), c.up); })
            .key(K_PGDN)
            .then([&] { EXPECT_EQ(rows(), c.down_again); })
            .keys({K_ESC, K_ESC});
        a2->GLO.REQUEST = Request::Done;
        drive(a2, TEST_CLI_LIST);
    }
}

TEST_F(ListPages, DownAndUpShowWhatAnotherStationAddedBesideThePage) {
    twelve();
    Desk b(dir.path());
    t.keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN})
        .then([&] {
            EXPECT_EQ(hl(), 5);
            put_client(*b, 20, "C05B");
            put_client(*b, 21, "C00");
        })
        .key(K_DOWN)
        .then([&] {
            EXPECT_EQ(shown(), (Names{"C02", "C03", "C04", "C05", "C05B"}));
            EXPECT_EQ(hl(), 5);
        })
        .keys({K_UP, K_UP, K_UP, K_UP, K_UP, K_UP})
        .then([&] {
            EXPECT_EQ(shown(), (Names{"C00", "C01", "C02", "C03", "C04"}));
            EXPECT_EQ(hl(), 1);
        })
        .key(K_UP)   // the first record of the file
        .then([&] { EXPECT_EQ(shown(), (Names{"C00", "C01", "C02", "C03", "C04"})); })
        .keys({K_ESC, K_ESC});
    list();
}

// ---- a list kept to the lines of one order

struct ListOfOrderLines : DeskTest {
    static constexpr int32_t kOrder = 2;
    ListOfOrderLines() {
        // Eight lines of order 2 among the lines of orders 1 and 3.
        int part = 0;
        for (int i = 0; i < 20; ++i) {
            const int32_t order = i % 5 == 0 ? 1 : (i % 5 == 4 ? 3 : kOrder);
            if (order == kOrder && part == 8) continue;
            put_record(a->ITEM_ORD, [&](ItemOrdRec& r) {
                r.ORDER_NUM = order;
                r.PART_NUM = order == kOrder ? "L" + std::to_string(++part) : "OTHER " + std::to_string(order);
                r.QTY = 2;
                r.ORDERPRICE = part;
            });
        }
    }
    void lines() {
        drive(a, [](Station& st) {
            static double amount = 0;
            static const ListDef list{
                .file = &DataFiles::ITEM_ORD,
                .key = ITEM_ORD_KEYS::ORD_KEY,
                .help = "OEHELP",
                .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double},
                .area = {.row = kListRow, .col = kListCol, .rows = 3, .cols = 40},
                .columns = {column(1, &ItemOrdRec::PART_NUM, Picture::text(10)),
                            column(12, [](Station& s) {
                                amount = s.ITE.QTY * s.ITE.ORDERPRICE;
                                return Binding(&amount);
                            }, Picture::number(6, 2))},
                .limit = {.parts = 1, .set = [](Station& s) { s.ITE.ORDER_NUM = kOrder; }},
            };
            run_list(st, list);
        });
    }
    Names shown() const { return list_rows(t, kListRow, kListCol, 10, 3); }
    int hl() const { return highlighted_row(t, kListRow, kListCol, 3); }
};

TEST_F(ListOfOrderLines, PagingStaysWithinTheLinesOfTheOrder) {
    struct Step {
        int key;
        Names rows;
        int hl;   // 0: not checked
    };
    const std::vector<Step> steps = {
        {K_PGDN, {"L4", "L5", "L6"}, 1},
        {K_PGDN, {"L6", "L7", "L8"}, 1},   // stops at the order's last line
        {K_PGDN, {"L6", "L7", "L8"}, 3},
        {K_DOWN, {"L6", "L7", "L8"}, 3},
        {K_PGUP, {"L3", "L4", "L5"}, 3},
        {K_CTRL_PGUP, {"L1", "L2", "L3"}, 1},
        {K_UP, {"L1", "L2", "L3"}, 1},
        {K_CTRL_PGDN, {"L6", "L7", "L8"}, 3},
        {K_UP, {"L6", "L7", "L8"}, 2},
        {K_UP, {"L6", "L7", "L8"}, 1},
        {K_UP, {"L5", "L6", "L7"}, 1},
    };
    t.then([&] {
        EXPECT_EQ(shown(), (Names{"L1", "L2", "L3"}));
        EXPECT_EQ(trimmed(t.text(kListRow + 1, kListCol + 11, 6)), "4.00");   // 2 x 2.00, from the whole record
    });
    for (size_t i = 0; i < steps.size(); ++i)
        t.key(steps[i].key).then([&, i] {
            EXPECT_EQ(shown(), steps[i].rows) << "step " << i;
            EXPECT_EQ(hl(), steps[i].hl) << "step " << i;
        });
    t.key(K_ESC);
    lines();
}

// A locator on the very component the list is limited by takes the list to
// the first record not below the typed value that still has the limit's
// value; past them, to the last of them.
TEST_F(ListPages, ALocatorOnTheLimitsOwnComponentFindsWithinTheLimit) {
    int32_t no = 0;
    for (auto [zip, who] : std::vector<std::pair<const char*, const char*>>{
             {"", "NO ZIP"}, {"60601", "ONE"}, {"60602", "OTHER"}, {"60601", "TWO"}, {"60601", "THREE"}})
        put_record(a->CLIENTS, [&](ClientsRec& c) {
            c.CLIENT_NO = ++no;
            c.CLIENT = who;
            c.ZIP = zip;
        });
    ListDef by_zip = make_client_list();
    by_zip.key = CLIENTS_KEYS::ZIP_KEY;
    by_zip.locator.field = CLIENTS_FIELDS::ZIP;
    by_zip.limit = {.parts = 1, .set = [](Station& s) { s.CLI.ZIP = "60601"; }};
    a->GLO.REQUEST = Request::Choose;
    a->CLIENTS.clear();
    t.then([&] { EXPECT_EQ(shown(), (Names{"ONE", "TWO", "THREE"})); })
        .type("5")   // below the limit's value: the first with it
        .then([&] { EXPECT_EQ(shown(), (Names{"ONE", "TWO", "THREE"})); })
        .key(K_BACKSPACE)
        .type("7")   // past it, and past every other value: the last with it
        .then([&] { EXPECT_EQ(shown(), (Names{"THREE"})); })
        .key(K_BACKSPACE)
        .type("606015")   // past it, before another value: the last with it too
        .then([&] { EXPECT_EQ(shown(), (Names{"THREE"})); })
        .keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, by_zip); });
}

// ---- a damaged file

// A list that shows the key alone still reads each record from the file:
// the damage is said where the reading stops, as for any list.
TEST(DamagedList, AListOfTheKeyAloneSaysWhereTheDamageStopsIt) {
    TempDir dir;
    {
        Desk fill(dir.path());
        for (int i = 1; i <= 200; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "CLIENT %03d", i);
            put_client(*fill, i, name, 0, std::string(400, 'c'));   // a few clients to a page
        }
    }   // a clean stop: the next start does not check the files
    ASSERT_TRUE(damage_table_page(dir / "CLIENTS.DAT", "CLIENTS", 1));
    Desk a(dir.path());
    HeadlessTerminal& t = a.t();
    ListDef names = make_client_list();
    names.area.rows = 16;
    names.columns = {column(1, &ClientsRec::CLIENT, Picture::text(32))};
    a->GLO.REQUEST = Request::Choose;
    a->CLIENTS.clear();
    t.then([&] {
         EXPECT_TRUE(t.shows("DATA FILE IS DAMAGED: CLIENTS.DAT")) << t.screen_text();
         EXPECT_TRUE(t.shows("Press Enter to continue"));
     })
        .key(K_ENTER)
        .then([&] {
            const Names rows = list_rows(t, kListRow, kListCol, 32, 16);
            ASSERT_FALSE(rows.empty());
            EXPECT_LT(rows.size(), 16u) << "the list went past the damage";
            EXPECT_EQ(rows.front(), "CLIENT 001");
        })
        .keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, names); });
}

}  // namespace
}  // namespace orb
