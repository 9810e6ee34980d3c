// Key order: one table of cases over the files' real keys. Each case adds
// records in a scrambled order and states the order every key must give,
// forwards and backwards, read one by one and in pages; the layer's own key
// comparison must agree.
#include <cstring>
#include <functional>

#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/vendors.hpp"

namespace orb::testing {
namespace {

// Runs one generic test over a table whose rows fill the data files, pick a file and key, and
// render the current record as text. Records are numbered in the order they are added, so "#2" in
// an expected label is the second one added, which makes the order of equal keys visible. The
// forward pass keeps a copy of each record it reads; the later checks compare those copies and use
// them as starting positions, so that pass has to come first. Each row runs once on SQLite and
// once on the server storage.
struct OrderCase {
    const char* name;
    std::function<KeyedFile&(DataFiles&)> file;
    int key;
    std::function<void(DataFiles&)> fill;          // adds the records
    // Gets no record as an argument: it renders whatever the file's buffer holds, so a read or a
    // copy into the buffer has to come before the call.
    std::function<std::string(DataFiles&)> label;  // the buffer as text
    std::vector<std::string> expected;             // labels in key order, "#recno" appended
};

// CLIENT_NO is the record count plus one, which gives each client a number of its own and leaves
// name and zip free to repeat.
void add_client(DataFiles& d, const char* name, const char* zip = "") {
    d.CLIENTS.clear();
    d.CLI.CLIENT = name;
    d.CLI.ZIP = zip;
    d.CLI.CLIENT_NO = static_cast<int32_t>(d.CLIENTS.records() + 1);
    ASSERT_TRUE(d.CLIENTS.add()) << d.error();
}
// ORDER_NUM comes from the record count for the same reason: its key is unique, while the columns
// under test contain duplicates.
void add_order(DataFiles& d, const char* open, const char* client, const char* type = "", int32_t date = 0) {
    d.ORDERS.clear();
    d.ORD.OPEN = open;
    d.ORD.CLIENT = client;
    d.ORD.TYPE = type;
    d.ORD.DATE = date;
    d.ORD.ORDER_NUM = static_cast<int32_t>(d.ORDERS.records() + 1);
    ASSERT_TRUE(d.ORDERS.add()) << d.error();
}

// The table is a function-local static, built at the first call, so the instantiation's count and
// the test body's index refer to the same rows.
const std::vector<OrderCase>& cases() {
    static const std::vector<OrderCase> v = {
        {"names ignore case and equal names keep record order",
         [](DataFiles& d) -> KeyedFile& { return d.CLIENTS; }, CLIENTS_KEYS::CLIENT_KEY,
         [](DataFiles& d) {
             // Records 2, 3 and 5 are equal once case is ignored, so they come out by record
             // number; "alpha b" is longer and follows them, and "beta" is last although it was
             // added first.
             for (const char* n : {"beta", "Alpha", "ALPHA", "alpha b", "alpha"}) add_client(d, n);
         },
         [](DataFiles& d) { return d.CLI.CLIENT.str(); },
         {"Alpha#2", "ALPHA#3", "alpha#5", "alpha b#4", "beta#1"}},
        {"trailing blanks are not part of a value",
         [](DataFiles& d) -> KeyedFile& { return d.CLIENTS; }, CLIENTS_KEYS::ZIP_KEY,
         [](DataFiles& d) {
             // "123  " and "123" tie and fall back to record numbers 1 and 2, and both read back
             // as [123]. A blank inside a value does count: "123 4" sorts before "1234" because a
             // blank is lower than "4".
             for (const char* z : {"123  ", "123", "12", "123 4", "1234"}) add_client(d, "c", z);
         },
         [](DataFiles& d) { return "[" + d.CLI.ZIP.str() + "]"; },
         {"[12]#3", "[123]#1", "[123]#2", "[123 4]#4", "[1234]#5"}},
        {"the open key puts blank first and compares exactly",
         [](DataFiles& d) -> KeyedFile& { return d.ORDERS; }, ORDERS_KEYS::OPEN_KEY,
         [](DataFiles& d) {
             // Exact comparison puts capitals before small letters: "Zoe" precedes "alpha", and
             // "open" follows all the "OPEN" rows even though its client "aaa" would be first if
             // case were ignored.
             add_order(d, "OPEN", "beta");
             add_order(d, "", "zed");
             add_order(d, "OPEN", "Alpha");
             add_order(d, "open", "aaa");
             add_order(d, "OPEN", "alpha");
             add_order(d, "", "Abc");
             add_order(d, "OPEN", "Zoe");
         },
         [](DataFiles& d) { return "[" + d.ORD.OPEN.str() + "]" + d.ORD.CLIENT.str(); },
         {"[]Abc#6", "[]zed#2", "[OPEN]Alpha#3", "[OPEN]Zoe#7", "[OPEN]alpha#5", "[OPEN]beta#1", "[open]aaa#4"}},
        {"composite key: type, client ignoring case, then date as a number",
         [](DataFiles& d) -> KeyedFile& { return d.ORDERS; }, ORDERS_KEYS::TYPE_KEY,
         [](DataFiles& d) {
             // "invoice" ranks equal to "INVOICE", so client "a" puts record 4 first. Date 20
             // precedes 100, which text order would reverse. Records 3 and 5 tie on all three
             // components, trailing blanks included, and stay in record order.
             add_order(d, "", "A", "QUOTATION", 5);
             add_order(d, "", "b", "INVOICE", 100);
             add_order(d, "", "B", "INVOICE", 20);
             add_order(d, "", "a", "invoice", 7);
             add_order(d, "", "b", "INVOICE  ", 20);
         },
         [](DataFiles& d) {
             return d.ORD.TYPE.str() + "/" + d.ORD.CLIENT.str() + "/" + std::to_string(d.ORD.DATE);
         },
         {"invoice/a/7#4", "INVOICE/B/20#3", "INVOICE/b/20#5", "INVOICE/b/100#2", "QUOTATION/A/5#1"}},
        {"numbers order numerically, negatives first",
         [](DataFiles& d) -> KeyedFile& { return d.ITEM_ORD; }, ITEM_ORD_KEYS::PICK_LST_KEY,
         [](DataFiles& d) {
             // Columns are location, client number and date. As text, 10 and 100 would precede 9;
             // the row {10, -2, 9} checks that a negative second component sorts ahead of {10, 1,
             // 0}.
             const int32_t rows[][3] = {{10, 1, 1}, {9, 5, 5}, {-1, 3, 3}, {10, 1, 0}, {10, -2, 9}, {100, 0, 0}};
             for (auto& r : rows) {
                 d.ITEM_ORD.clear();
                 d.ITE.LOCATION = r[0];
                 d.ITE.CLIENT_NO = r[1];
                 d.ITE.DATE = r[2];
                 ASSERT_TRUE(d.ITEM_ORD.add());
             }
         },
         [](DataFiles& d) {
             return std::to_string(d.ITE.LOCATION) + "," + std::to_string(d.ITE.CLIENT_NO) + "," +
                    std::to_string(d.ITE.DATE);
         },
         {"-1,3,3#3", "9,5,5#2", "10,-2,9#5", "10,1,0#4", "10,1,1#1", "100,0,0#6"}},
        {"reals order by value inside a text group",
         [](DataFiles& d) -> KeyedFile& { return d.INVNTORY; }, INVNTORY_KEYS::BY_GROUP_PRC,
         [](DataFiles& d) {
             struct R { const char* g; double p; const char* part; };
             // "G" and "g" are one group, and two rows there share 9.5. Part A2 (record 4) is
             // expected before B1 (record 2), so the part number settles that tie before the
             // record number could.
             for (const R& r : {R{"G", 10.25, "A1"}, R{"G", 9.5, "B1"}, R{"G", -1, "C1"}, R{"g", 9.5, "A2"},
                                R{"F", 100, "Z1"}}) {
                 d.INVNTORY.clear();
                 d.INV.GROUPNAME = r.g;
                 d.INV.CLASS1 = r.p;
                 d.INV.PARTNUM = r.part;
                 ASSERT_TRUE(d.INVNTORY.add());
             }
         },
         [](DataFiles& d) {
             // %g drops trailing zeros, so the expected labels can say 100 and -1 next to 10.25.
             char b[64];
             std::snprintf(b, sizeof b, "%s/%g/%s", d.INV.GROUPNAME.c_str(), d.INV.CLASS1, d.INV.PARTNUM.c_str());
             return std::string(b);
         },
         {"F/100/Z1#5", "G/-1/C1#3", "g/9.5/A2#4", "G/9.5/B1#2", "G/10.25/A1#1"}},
        {"a unique number key orders numbers, not their text",
         [](DataFiles& d) -> KeyedFile& { return d.VENDORS; }, VENDORS_KEYS::VEN_NUM_KEY,
         [](DataFiles& d) {
             // Text order would give 200, 30, 4; the key has to give 4, 30, 200, with -7 ahead of
             // them.
             for (int32_t n : {30, 4, 200, -7}) {
                 d.VENDORS.clear();
                 d.VEN.VENDOR_NUM = n;
                 ASSERT_TRUE(d.VENDORS.add());
             }
         },
         [](DataFiles& d) { return std::to_string(d.VEN.VENDOR_NUM); },
         {"-7#4", "4#2", "30#1", "200#3"}},
    };
    return v;
}

// A case of the table, on a storage.
class KeyOrderTest : public KeyedTest, public ::testing::WithParamInterface<std::tuple<size_t, Storage>> {
protected:
    // GetParam is static in GoogleTest, so it can be called here while the base classes are still
    // being constructed.
    KeyOrderTest() : KeyedTest(std::get<1>(GetParam())) {}
};

TEST_P(KeyOrderTest, ForwardBackwardAndComparisonAgree) {
    const OrderCase& c = cases()[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    c.fill(*st);
    KeyedFile& f = c.file(*st);
    const Layout& L = f.layout();
    std::vector<std::string> fwd, back;
    std::vector<std::vector<char>> recs;
    // Set with a key alone gives no value to start from: next() then begins at the lowest record
    // and previous() at the highest.
    ASSERT_TRUE(f.set(c.key));
    while (f.next()) {
        fwd.push_back(c.label(*st) + "#" + std::to_string(f.recno()));
        const char* b = static_cast<const char*>(f.buffer());
        // The bytes are copied because the next read overwrites the buffer.
        recs.emplace_back(b, b + L.size);
    }
    EXPECT_EQ(fwd, c.expected);
    ASSERT_TRUE(f.set(c.key));
    while (f.previous()) back.push_back(c.label(*st) + "#" + std::to_string(f.recno()));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, c.expected);
    // Neighbours may compare equal, since compare_key looks at key values and not at record
    // numbers: "Alpha#2" and "ALPHA#3" give 0. Hence at most zero, not below it.
    for (size_t i = 1; i < recs.size(); ++i)
        EXPECT_LE(L.compare_key(c.key, recs[i - 1].data(), recs[i].data()), 0) << fwd[i - 1] << " vs " << fwd[i];
    // Reading on from every record by value and record number gives the rest.
    for (size_t i = 0; i < recs.size(); ++i) {
        // set_at takes the key values from the buffer, so the saved record goes back in first. The
        // number after the last "#" then picks one record among equal keys.
        std::memcpy(f.buffer(), recs[i].data(), L.size);
        int64_t rn = std::stoll(fwd[i].substr(fwd[i].rfind('#') + 1));
        ASSERT_TRUE(f.set_at(c.key, rn));
        std::vector<std::string> rest;
        while (f.next()) rest.push_back(c.label(*st) + "#" + std::to_string(f.recno()));
        // The starting record itself is included: from index 1 of five, four labels are expected.
        EXPECT_EQ(rest, std::vector<std::string>(c.expected.begin() + static_cast<long>(i), c.expected.end()));
    }
    // Pages of two records, one after the other, give the same order, and
    // the other way the same order reversed.
    for (int way : {1, -1}) {
        SCOPED_TRACE(way);
        std::vector<std::string> got;
        std::vector<char> room(2 * L.size);
        int64_t nos[2];
        ASSERT_TRUE(f.set(c.key));
        // n starts at 2 to let the first page be read, and a short page ends the loop. Five
        // records come as 2, 2, 1; four come as 2, 2, 0, so an exact fit takes one more, empty
        // page.
        for (int n = 2; n == 2;) {
            n = f.read_page(way, 2, room.data(), nos);
            for (int i = 0; i < n; ++i) {
                std::memcpy(f.buffer(), room.data() + static_cast<size_t>(i) * L.size, L.size);   // the label reads the buffer
                got.push_back(c.label(*st) + "#" + std::to_string(nos[i]));
            }
            // Stops the loop if paging hands out records again instead of reaching the end.
            ASSERT_LE(got.size(), c.expected.size());
        }
        // The last page was short, and a short page reports the end of the file through this code.
        EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
        if (way < 0) std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

// The range follows the table's size, so a new row is run on both storages without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, KeyOrderTest,
                         ::testing::Combine(::testing::Range<size_t>(0, cases().size()),
                                            ::testing::Values(Storage::SQLITE, Storage::SERVER)),
                         [](const auto& p) {
                             // GoogleTest names cannot contain the blanks and commas of the case
                             // names, so the row's index stands in, as in "case0_SQLite"; the
                             // readable name is in the trace.
                             return "case" + std::to_string(std::get<0>(p.param)) +
                                    (std::get<1>(p.param) == Storage::SQLITE ? "_SQLite" : "_PostgreSQL");
                         });

}  // namespace
}  // namespace orb::testing
