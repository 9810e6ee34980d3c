// How the list reads its pages: rows of characters whatever their bytes,
// whole records handed on from pages that read a few fields, columns of the
// list's own making, another station's writes between two keys, a list kept
// to the lines of one order, a locator on the limit's own component, and a
// damaged file under a list of the key alone.
#include <gtest/gtest.h>

#include "support/damage.hpp"
#include "support/forms.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;

struct ListPages : DeskTest {
    // Clients "C01" .. "C12", numbered 1 .. 12 (record numbers too).
    void twelve() {
        for (int32_t i = 1; i <= 12; ++i) put_client(*a, i, name(i));
    }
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
    for (int32_t i = 1; i <= 7; ++i)
        put_record(a->CLIENTS, [&](ClientsRec& c) {
            c.CLIENT_NO = i;
            c.CLIENT = name(i);
            c.ADD1 = "Street " + std::to_string(i);
            c.CITY = "City " + std::to_string(i);
            c.COMMENTS = "Memo of " + name(i);
        });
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
    for (int32_t i = 1; i <= 3; ++i)
        put_record(a->CLIENTS, [&](ClientsRec& c) {
            c.CLIENT_NO = i;
            c.CLIENT = name(i);
            c.CITY = "City " + std::to_string(i);
            c.ZIP = "6060" + std::to_string(i);
        });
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

TEST_F(ListPages, PgDnAndPgUpGoOnFromWhereTheRowWasThatAnotherStationDeleted) {
    twelve();
    Desk b(dir.path());
    t.then([&] { remove(b, "C05"); })
        .key(K_PGDN)
        .then([&] {
            EXPECT_EQ(shown(), range(6, 10));
            remove(b, "C06");
        })
        .key(K_PGUP)   // the row of the record gone stays until the page is read again
        .then([&] { EXPECT_EQ(shown(), (Names{"C01", "C02", "C03", "C04", "C06"})); })
        .keys({K_ESC, K_ESC});
    list();
}

TEST_F(ListPages, TheRowAnotherStationRenamedIsPassedOverRightBesideItsPlaceAndShownFurtherOn) {
    twelve();
    Desk b(dir.path());
    // C05, the last row, renamed to sort just after its old place: the
    // next page starts after it.
    t.then([&] { rename(b, "C05", "C05A"); })
        .key(K_PGDN)
        .then([&] {
            EXPECT_EQ(shown(), range(6, 10));
            rename(b, "C10", "C07A");   // now further up the file, on this very page
        })
        .key(K_PGUP)
        .then([&] { EXPECT_EQ(shown(), (Names{"C01", "C02", "C03", "C04", "C05A"})); })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(shown(), (Names{"C06", "C07", "C07A", "C08", "C09"})); })
        .keys({K_ESC, K_ESC});
    list();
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
    t.then([&] {
         EXPECT_EQ(shown(), (Names{"L1", "L2", "L3"}));
         EXPECT_EQ(trimmed(t.text(kListRow + 1, kListCol + 11, 6)), "4.00");   // 2 x 2.00, from the whole record
     })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(shown(), (Names{"L4", "L5", "L6"})); })
        .key(K_PGDN)
        .then([&] { EXPECT_EQ(shown(), (Names{"L6", "L7", "L8"})); })   // stops at the order's last line
        .key(K_PGDN)
        .then([&] {
            EXPECT_EQ(shown(), (Names{"L6", "L7", "L8"}));
            EXPECT_EQ(hl(), 3);
        })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(shown(), (Names{"L6", "L7", "L8"})); })
        .key(K_PGUP)
        .then([&] { EXPECT_EQ(shown(), (Names{"L3", "L4", "L5"})); })
        .key(K_CTRL_PGUP)
        .then([&] {
            EXPECT_EQ(shown(), (Names{"L1", "L2", "L3"}));
            EXPECT_EQ(hl(), 1);
        })
        .key(K_UP)
        .then([&] { EXPECT_EQ(shown(), (Names{"L1", "L2", "L3"})); })
        .key(K_CTRL_PGDN)
        .then([&] {
            EXPECT_EQ(shown(), (Names{"L6", "L7", "L8"}));
            EXPECT_EQ(hl(), 3);
        })
        .keys({K_UP, K_UP, K_UP})
        .then([&] {
            EXPECT_EQ(shown(), (Names{"L5", "L6", "L7"}));
            EXPECT_EQ(hl(), 1);
        })
        .key(K_ESC);
    lines();
}

// A locator on the very component the list is limited by takes the list to
// the first record not below the typed value that still has the limit's
// value; past them, the last of them.
TEST_F(ListPages, ALocatorOnTheLimitsOwnComponentFindsWithinTheLimit) {
    int32_t n = 0;
    for (auto [open, client] : std::vector<std::pair<const char*, const char*>>{
             {"", "AARON"}, {"OPEN", "BAKER"}, {"", "CARL"}, {"OPEN", "DAVIS"}, {"OPEN", "FOX"}, {"open", "ZED"}})
        put_record(a->ORDERS, [&](OrdersRec& r) {
            r.ORDER_NUM = ++n;
            r.OPEN = open;
            r.CLIENT = client;
        });
    static const ListDef list{
        .file = &DataFiles::ORDERS,
        .key = ORDERS_KEYS::OPEN_KEY,
        .help = "PIKCLI",
        .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double},
        .area = {.row = kListRow, .col = kListCol, .rows = 2, .cols = 40},
        .columns = {column(1, &OrdersRec::CLIENT, Picture::text(32))},
        .locator = {.row = 2, .col = 17, .width = 4, .field = ORDERS_FIELDS::OPEN},
        .limit = {.parts = 1, .set = [](Station& s) { s.ORD.OPEN = "OPEN"; }},
    };
    auto shown = [&] { return list_rows(t, kListRow, kListCol, 32, 2); };
    a->GLO.REQUEST = Request::Choose;
    a->ORDERS.clear();
    t.then([&] { EXPECT_EQ(shown(), (Names{"BAKER", "DAVIS"})); })
        .type("A")   // below "OPEN": the first of the open orders
        .then([&] { EXPECT_EQ(shown(), (Names{"BAKER", "DAVIS"})); })
        .key(K_BACKSPACE)
        .type("P")   // past "OPEN" (the next value is another): the last of them
        .then([&] { EXPECT_EQ(shown(), (Names{"FOX"})); })
        .keys({K_ESC, K_ESC});
    drive(a, [&](Station& st) { run_list(st, list); });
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
