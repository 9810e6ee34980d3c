// Page reads: a page is what the reads one by one read, in either direction,
// from every kind of position, kept to a key's first components or to a few
// fields; the end of the file, other stations' writes, holds, arguments that
// do not fit, and a damaged file.
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "support/damage.hpp"
#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb::testing {
namespace {

using Recnos = std::vector<int64_t>;

// Files with runs of equal key values, values that differ only in case or
// trailing blanks, and record numbers that do not follow the keys' order.
class PageBase : public KeyedTest {
protected:
    using KeyedTest::KeyedTest;
    void SetUp() override {
        KeyedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* names[] = {"same", "beta", "SAME", "Alpha", "same ", "zed", "ALPHA", "Same", "alpha b", "same"};
        const char* zips[] = {"2", "1", "2", "", "3", "1", "2", "1", "", "2"};
        int32_t no = 40;
        for (size_t i = 0; i < std::size(names); ++i)
            put_record(st->CLIENTS, [&](ClientsRec& c) {
                c.CLIENT_NO = no -= 3;
                c.CLIENT = names[i];
                c.ZIP = zips[i];
                c.CITY = "City " + std::to_string(i);
            });
        struct O { const char* type; const char* client; int32_t date; const char* open; };
        const O orders[] = {{"INVOICE", "b", 20, "OPEN"}, {"QUOTATION", "a", 5, ""},   {"invoice", "B", 20, "open"},
                            {"INVOICE", "a", 7, "OPEN"},  {"INVOICE", "b", 20, "OPEN"}, {"QUOTATION", "A", 5, ""},
                            {"INVOICE", "b", 5, "OPEN"},  {"", "", 0, ""}};
        int32_t num = 0;
        for (const O& o : orders)
            put_record(st->ORDERS, [&](OrdersRec& r) {
                r.ORDER_NUM = ++num;
                r.TYPE = o.type;
                r.CLIENT = o.client;
                r.DATE = o.date;
                r.OPEN = o.open;
            });
        // The lines of three orders, added in turn.
        for (int i = 0; i < 12; ++i)
            put_record(st->ITEM_ORD, [&](ItemOrdRec& r) {
                r.ORDER_NUM = 1 + i % 3;
                r.LOCATION = i % 2;
                r.CLIENT_NO = i % 4 == 0 ? 7 : 3;
                r.DATE = i / 5;
                r.PART_NUM = "P" + std::to_string(i);
            });
    }

    // What MAX reads one by one in DIR read after POSITION, ending before the
    // first record whose first WITHIN components differ from the position's
    // (VALUE, a record). The records into RECS, the numbers returned.
    static Recnos stepped(KeyedFile& f, int key, const std::function<void()>& position, int way, int max,
                          int within, const std::vector<char>& value, std::vector<std::vector<char>>& recs) {
        const Layout& L = f.layout();
        Recnos got;
        position();
        while (static_cast<int>(got.size()) < max && (way > 0 ? f.next() : f.previous())) {
            if (within > 0 && L.compare_key(key, f.buffer(), value.data(), within) != 0) break;
            got.push_back(f.recno());
            const char* b = static_cast<const char*>(f.buffer());
            recs.emplace_back(b, b + L.size);
        }
        return got;
    }

    // The page read after POSITION; checks that the buffer and the current
    // record are left as they were.
    static Recnos paged(KeyedFile& f, const std::function<void()>& position, int way, int max, int within,
                        std::vector<std::vector<char>>& recs, int& error) {
        const Layout& L = f.layout();
        position();
        const std::vector<char> before(static_cast<const char*>(f.buffer()),
                                       static_cast<const char*>(f.buffer()) + L.size);
        const int64_t current = f.recno();
        std::vector<char> room(static_cast<size_t>(max) * L.size);
        Recnos nos(static_cast<size_t>(max));
        const int n = f.read_page(way, max, room.data(), nos.data(), within);
        error = f.errorcode();
        EXPECT_EQ(std::memcmp(f.buffer(), before.data(), L.size), 0) << "the page read changed the buffer";
        EXPECT_EQ(f.recno(), current);
        nos.resize(static_cast<size_t>(n < 0 ? 0 : n));
        for (int i = 0; i < n; ++i) recs.emplace_back(room.data() + static_cast<size_t>(i) * L.size, room.data() + static_cast<size_t>(i + 1) * L.size);
        return nos;
    }
    // What the reads one by one give after the page (or the steps): the
    // record numbers next() and previous() read, 0 for none.
    static std::pair<int64_t, int64_t> after(KeyedFile& f, const std::function<void()>& redo) {
        redo();
        const int64_t n = f.next() ? f.recno() : 0;
        redo();
        const int64_t p = f.previous() ? f.recno() : 0;
        return {n, p};
    }

    // Every position of KEY on F: both ends, each record's value (set_from)
    // and each record itself (set_at), the lowest and highest values, and
    // after reading some records; then pages of several sizes both ways,
    // each kept to every number of the key's first components.
    void check_every_page(KeyedFile& f, int key) {
        const Layout& L = f.layout();
        std::vector<std::vector<char>> all;
        Recnos all_nos;
        ASSERT_TRUE(f.set(key));
        while (f.next()) {
            const char* b = static_cast<const char*>(f.buffer());
            all.emplace_back(b, b + L.size);
            all_nos.push_back(f.recno());
        }
        ASSERT_FALSE(all.empty());
        struct Position {
            std::string what;
            std::function<void()> set;
            std::vector<char> value;   // the position's key value; empty: none (set() alone)
        };
        std::vector<Position> positions;
        positions.push_back({"set", [&f, key] { f.set(key); }, {}});
        // In record-number order a value is a record number: set_at alone.
        const bool by_value = key != KeyedFile::RECORD_ORDER;
        for (int mode : {-1, 1}) {
            if (!by_value) break;
            std::vector<char> v(L.size);
            L.clear(v.data(), mode);
            positions.push_back({"clear " + std::to_string(mode), [&f, key, v] {
                                     std::memcpy(f.buffer(), v.data(), v.size());
                                     f.set_from(key);
                                 },
                                 v});
        }
        for (size_t i = 0; i < all.size(); ++i) {
            const std::vector<char> v = all[i];
            const int64_t rn = all_nos[i];
            if (by_value)
                positions.push_back({"from #" + std::to_string(rn), [&f, key, v] {
                                         std::memcpy(f.buffer(), v.data(), v.size());
                                         f.set_from(key);
                                     },
                                     v});
            positions.push_back({"at #" + std::to_string(rn), [&f, key, v, rn] {
                                     std::memcpy(f.buffer(), v.data(), v.size());
                                     f.set_at(key, rn);
                                 },
                                 v});
        }
        for (int read : {1, 3}) {
            for (int way : {1, -1}) {
                if (static_cast<size_t>(read) > all.size()) continue;
                const std::vector<char> v = way > 0 ? all[static_cast<size_t>(read - 1)] : all[all.size() - static_cast<size_t>(read)];
                positions.push_back({"after " + std::to_string(read * way), [&f, key, read, way] {
                                         f.set(key);
                                         for (int i = 0; i < read; ++i) way > 0 ? f.next() : f.previous();
                                     },
                                     v});
            }
        }
        const int parts = key == KeyedFile::RECORD_ORDER ? 0 : static_cast<int>(L.keys[static_cast<size_t>(key)].parts.size());
        for (const Position& p : positions)
            for (int way : {1, -1})
                for (int max : {1, 2, 5, 100})
                    for (int within = 0; within <= (p.value.empty() ? 0 : parts); ++within) {
                        SCOPED_TRACE(p.what + " way " + std::to_string(way) + " max " + std::to_string(max) +
                                     " within " + std::to_string(within));
                        std::vector<std::vector<char>> want_recs, got_recs;
                        const Recnos want = stepped(f, key, p.set, way, max, within, p.value, want_recs);
                        int error = 0;
                        const Recnos got = paged(f, p.set, way, max, within, got_recs, error);
                        ASSERT_EQ(got, want);
                        for (size_t i = 0; i < got.size(); ++i)
                            EXPECT_TRUE(L.equal(got_recs[i].data(), want_recs[i].data())) << "record #" << got[i];
                        EXPECT_EQ(error, static_cast<int>(got.size()) == max ? ERR_NONE : ERR_NOT_AVAILABLE);
                        if (within > 0) continue;
                        // The reading goes on where the reads one by one would.
                        auto by_steps = [&] {
                            p.set();
                            for (int i = 0; i < max && (way > 0 ? f.next() : f.previous()); ++i) {}
                        };
                        auto by_page = [&] {
                            p.set();
                            std::vector<char> room(static_cast<size_t>(max) * L.size);
                            Recnos nos(static_cast<size_t>(max));
                            f.read_page(way, max, room.data(), nos.data());
                        };
                        EXPECT_EQ(after(f, by_page), after(f, by_steps));
                    }
    }
};
using PageTest = OnEachStorage<PageBase>;

TEST_P(PageTest, PagesReadWhatTheReadsOneByOneReadOnEveryKey) {
    struct Case {
        const char* what;
        KeyedFile& file;
        int key;
    };
    const Case cases[] = {
        {"names, equal ones by record number", st->CLIENTS, CLIENTS_KEYS::CLIENT_KEY},
        {"a unique number", st->CLIENTS, CLIENTS_KEYS::CLI_NO_KEY},
        {"zips, blank ones first", st->CLIENTS, CLIENTS_KEYS::ZIP_KEY},
        {"record numbers", st->CLIENTS, KeyedFile::RECORD_ORDER},
        {"type, client and date", st->ORDERS, ORDERS_KEYS::TYPE_KEY},
        {"the open key, case and all", st->ORDERS, ORDERS_KEYS::OPEN_KEY},
        {"the unique order number", st->ORDERS, ORDERS_KEYS::ORDER_KEY},
        {"the lines of each order", st->ITEM_ORD, ITEM_ORD_KEYS::ORD_KEY},
        {"location, client and date", st->ITEM_ORD, ITEM_ORD_KEYS::PICK_LST_KEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check_every_page(c.file, c.key);
    }
}

// Pages in a row, each from where the one before ended, give the whole file
// once, through runs of equal names longer than a page.
TEST_P(PageTest, PagesInARowGoThroughEqualNamesAndEndAtTheEnd) {
    auto& f = st->CLIENTS;
    const int key = CLIENTS_KEYS::CLIENT_KEY;
    for (int way : {1, -1}) {
        SCOPED_TRACE(way);
        Recnos steps;
        ASSERT_TRUE(f.set(key));
        while (way > 0 ? f.next() : f.previous()) steps.push_back(f.recno());
        ASSERT_TRUE(f.set(key));
        Recnos pages;
        ClientsRec room[2];
        int64_t nos[2];
        int n, rounds = 0;
        do {
            n = f.read_page(way, 2, room, nos);
            for (int i = 0; i < n; ++i) pages.push_back(nos[i]);
            ASSERT_LT(++rounds, 20);
        } while (n == 2 && f.errorcode() == ERR_NONE);
        EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
        EXPECT_EQ(pages, steps);
        // Past the end nothing more, and the other way the end record again.
        EXPECT_EQ(f.read_page(way, 2, room, nos), 0);
        EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
        EXPECT_EQ(f.read_page(-way, 1, room, nos), 1);
        EXPECT_EQ(nos[0], steps.back());
    }
}

// The lines of one order, as the order screen's list reads them.
TEST_P(PageTest, APageKeptToAValueReadsTheLinesOfOneOrder) {
    auto& f = st->ITEM_ORD;
    const int key = ITEM_ORD_KEYS::ORD_KEY;
    ItemOrdRec room[10];
    int64_t nos[10];
    auto lines_of = [&](int32_t order, int way, int mode) {
        f.clear(mode);
        st->ITE.ORDER_NUM = order;
        EXPECT_TRUE(f.set_from(key));
        const int n = f.read_page(way, 10, room, nos, 1);
        Recnos got(nos, nos + n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(room[i].ORDER_NUM, order);
        return got;
    };
    EXPECT_EQ(lines_of(2, +1, -1), (Recnos{2, 5, 8, 11}));
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);   // the order's lines ended
    EXPECT_EQ(lines_of(2, -1, 1), (Recnos{11, 8, 5, 2}));
    EXPECT_EQ(lines_of(3, -1, 1), (Recnos{12, 9, 6, 3}));   // the last order, from past its end
    EXPECT_EQ(lines_of(4, +1, -1), Recnos{});                // none
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    // From one line on, among equal values: the record number orders them.
    ASSERT_TRUE(f.get_recno(5));
    ASSERT_TRUE(f.set_at(key, 5));
    ASSERT_EQ(f.read_page(+1, 10, room, nos, 1), 3);
    EXPECT_EQ(Recnos(nos, nos + 3), (Recnos{5, 8, 11}));
    // The rest of the order after a page: the reading goes on after its last line.
    ASSERT_TRUE(f.get_recno(2));
    ASSERT_TRUE(f.set_at(key, 2));
    ASSERT_EQ(f.read_page(+1, 2, room, nos, 1), 2);
    EXPECT_EQ(f.errorcode(), ERR_NONE);
    ASSERT_EQ(f.read_page(+1, 10, room, nos, 1), 2);
    EXPECT_EQ(Recnos(nos, nos + 2), (Recnos{8, 11}));
}

TEST_P(PageTest, AUniqueKeyKeptToAllItsValuesHasOneRecordAtMost) {
    auto& f = st->ORDERS;
    OrdersRec room[3];
    int64_t nos[3];
    f.clear();
    st->ORD.ORDER_NUM = 4;
    ASSERT_TRUE(f.set_from(ORDERS_KEYS::ORDER_KEY));
    ASSERT_EQ(f.read_page(+1, 3, room, nos, 1), 1);
    EXPECT_EQ(room[0].ORDER_NUM, 4);
    // From that very record on, nothing else has the value.
    EXPECT_EQ(f.read_page(+1, 3, room, nos, 1), 0);
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    EXPECT_EQ(f.read_page(-1, 3, room, nos, 1), 0);
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
}

TEST_P(PageTest, APageOfSomeFieldsWritesThoseAndTheKeyAlone) {
    auto& f = st->CLIENTS;
    ClientsRec full[10], some[10];
    for (ClientsRec& r : some) {
        r.CITY = "untouched";
        r.COMMENTS = "memo kept";
        r.CLIENT_NO = -1;
    }
    int64_t full_nos[10], some_nos[10];
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    const int n = f.read_page(+1, 10, full, full_nos);
    ASSERT_EQ(n, 10);
    const std::vector<int> fields{CLIENTS_FIELDS::ZIP};
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    ASSERT_EQ(f.read_page(+1, 10, some, some_nos, 0, &fields), n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(some_nos[i], full_nos[i]);
        EXPECT_EQ(some[i].CLIENT, full[i].CLIENT);   // the key's
        EXPECT_EQ(some[i].ZIP, full[i].ZIP);         // asked for
        EXPECT_EQ(some[i].CITY, "untouched");
        EXPECT_EQ(some[i].COMMENTS, "memo kept");
    }
    // Kept to a value and some fields at once, from a record on.
    f.clear();
    st->CLI.CLIENT = "same";
    ASSERT_TRUE(f.set_at(CLIENTS_KEYS::CLIENT_KEY, 3));
    ASSERT_EQ(f.read_page(+1, 10, some, some_nos, 1, &fields), 4);
    EXPECT_EQ(Recnos(some_nos, some_nos + 4), (Recnos{3, 5, 8, 10}));
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
}

TEST_P(PageTest, ArgumentsThatDoNotFitAreRefused) {
    auto& f = st->CLIENTS;
    ClientsRec room[2];
    int64_t nos[2];
    const std::vector<int> no_field{99};
    struct Case {
        const char* what;
        std::function<void()> position;
        int within;
        const std::vector<int>* fields;
        const char* text;
    };
    const Case cases[] = {
        {"more components than the key has", [&] { f.set_from(CLIENTS_KEYS::CLIENT_KEY); }, 2, nullptr, NO_SUCH_KEY_TEXT},
        {"kept to values without a position", [&] { f.set(CLIENTS_KEYS::CLIENT_KEY); }, 1, nullptr, NO_SUCH_KEY_TEXT},
        {"record numbers have no components", [&] { f.set_recno(2); }, 1, nullptr, NO_SUCH_KEY_TEXT},
        {"a field the layout has not", [&] { f.set(CLIENTS_KEYS::CLIENT_KEY); }, 0, &no_field, "read_page: no such field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.position();
        EXPECT_EQ(f.read_page(+1, 2, room, nos, c.within, c.fields), 0);
        EXPECT_EQ(f.errorcode(), ERR_DATABASE);
        EXPECT_EQ(f.error(), c.text);
    }
    // No room asked for: nothing read, nothing wrong.
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    EXPECT_EQ(f.read_page(+1, 0, room, nos), 0);
    EXPECT_EQ(f.errorcode(), ERR_NONE);
}

// The cursor reads ahead; a page after some reads is the file as it is now.
TEST_P(PageTest, APageSeesWhatAnotherStationWroteAfterTheReadsBeforeIt) {
    auto other = station();
    auto& f = st->CLIENTS;
    const int key = CLIENTS_KEYS::CLI_NO_KEY;
    Recnos order;
    ASSERT_TRUE(f.set(key));
    while (f.next()) order.push_back(f.recno());
    ASSERT_GE(order.size(), 6u);
    ASSERT_TRUE(f.set(key));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.next());   // the fourth and fifth are read ahead by now
    ASSERT_TRUE(other->CLIENTS.get_recno(order[3]));
    ASSERT_TRUE(other->CLIENTS.del());
    ClientsRec room[20];
    int64_t nos[20];
    const int n = f.read_page(+1, 20, room, nos);
    EXPECT_EQ(Recnos(nos, nos + n), Recnos(order.begin() + 4, order.end()));
}

// A long read in passes of reads of two pages each, as a report reads a
// file (the first page of a pass says the next is asked for next), with
// another read between two pages and a change of this station's own before
// one: every record once, in the order the reads one by one give, its own
// change read as written, and another station's changes seen from the next
// pass on, not in the pass under way. (On a server the next page of a pass
// is read while one is used: it must never be served for another read, or
// after a write.)
TEST_P(PageTest, ALongReadInPassesIsTheFileInOrderAsEachPassSeesIt) {
    auto& f = st->CLIENTS;
    for (int i = 0; i < 1200; ++i)
        put_record(f, [&](ClientsRec& c) {
            c.CLIENT_NO = 100 + i;
            c.CLIENT = "Name " + std::to_string(i % 7);   // runs of equal names across pages
            c.CITY = "Before";
        });
    const int key = CLIENTS_KEYS::CLIENT_KEY;
    constexpr int kLong = 250;
    for (int way : {1, -1}) {
        SCOPED_TRACE(way);
        Recnos steps;
        ASSERT_TRUE(f.set(key));
        while (way > 0 ? f.next() : f.previous()) steps.push_back(f.recno());
        ASSERT_GT(steps.size(), 4u * kLong);
        const int64_t own = steps[kLong + 3];                          // on the second page
        const int64_t same_pass = steps[3 * kLong + 1];                // on the fourth page
        const int64_t next_pass = steps[4 * kLong];                    // on the fifth
        std::vector<ClientsRec> room(kLong);
        std::vector<int64_t> nos(kLong);
        Recnos pages;
        std::map<int64_t, std::string> city;
        ASSERT_TRUE(f.set(key));
        ASSERT_TRUE(f.begin_reads()) << f.error();
        for (int page = 0;; ++page) {
            if (page == 1) {
                ASSERT_TRUE(f.get_recno(steps[5])) << f.error();   // another read between two pages
            }
            const int n = f.read_page(way, kLong, room.data(), nos.data(), 0, nullptr, page % 2 == 0);
            for (int i = 0; i < n; ++i) {
                pages.push_back(nos[static_cast<size_t>(i)]);
                city[nos[static_cast<size_t>(i)]] = room[static_cast<size_t>(i)].CITY.str();
            }
            if (n < kLong) break;
            if (page == 0) {
                // A change of this station's own, to a record of the next page.
                ASSERT_TRUE(f.get_recno(own));
                st->CLI.CITY = "Own change";
                ASSERT_TRUE(f.put()) << f.error();
                ASSERT_TRUE(f.begin_reads());
            }
            if (page == 2) {
                // Another station's changes while the third page is used.
                auto other = station();
                for (const int64_t r : {same_pass, next_pass}) {
                    ASSERT_TRUE(other->CLIENTS.get_recno(r));
                    other->CLI.CITY = "Other station";
                    ASSERT_TRUE(other->CLIENTS.put());
                }
            }
            if (page % 2 == 1) {
                f.end_reads();
                ASSERT_TRUE(f.begin_reads()) << f.error();
            }
            ASSERT_LT(page, 20);
        }
        f.end_reads();
        EXPECT_EQ(pages, steps);
        EXPECT_EQ(city[own], "Own change");
        EXPECT_EQ(city[same_pass], "Before") << "a pass reads the file as it was when it began";
        EXPECT_EQ(city[next_pass], "Other station") << "the next pass sees the change";
        for (const int64_t r : {own, same_pass, next_pass}) {
            ASSERT_TRUE(f.get_recno(r));
            st->CLI.CITY = "Before";
            ASSERT_TRUE(f.put());
        }
        // A page the other way right after a long one: the records before
        // its last, not the page after it.
        ASSERT_TRUE(f.set(key));
        ASSERT_TRUE(f.begin_reads());
        ASSERT_EQ(f.read_page(way, kLong, room.data(), nos.data(), 0, nullptr, true), kLong);
        ClientsRec back[3];
        int64_t back_nos[3];
        ASSERT_EQ(f.read_page(-way, 3, back, back_nos), 3);
        EXPECT_EQ(Recnos(back_nos, back_nos + 3), (Recnos{steps[kLong - 2], steps[kLong - 3], steps[kLong - 4]}));
        f.end_reads();
    }
}

TEST_P(PageTest, APageHoldsNothingAndLeavesAnArmedHoldToTheNextRead) {
    auto& f = st->CLIENTS;
    ClientsRec room[3];
    int64_t nos[3];
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    f.hold(0);
    ASSERT_EQ(f.read_page(+1, 3, room, nos), 3);
    EXPECT_EQ(f.held_recno(), 0);
    ASSERT_TRUE(f.next()) << f.error();
    EXPECT_EQ(f.held_recno(), f.recno());
    EXPECT_TRUE(f.release());
}

// ---- a damaged file

class DamagedPages : public KeyedTest {
protected:
    static constexpr int kClients = 200;
    std::vector<std::pair<std::string, std::string>> told;

    void SetUp() override {
        KeyedTest::SetUp();
        for (int i = 1; i <= kClients; ++i)
            put_record(st->CLIENTS, [&](ClientsRec& c) {
                c.CLIENT_NO = i;
                char name[40];
                std::snprintf(name, sizeof name, "Client %03d of a long list", i);
                c.CLIENT = name;
                c.ADD1 = std::string(30, static_cast<char>('a' + i % 26));
            });
        st.reset();   // a clean stop: no check at the next open
        ASSERT_TRUE(damage_table_page(dir.path() / "CLIENTS.DAT", "CLIENTS", 1));
        st = station();
        st->session.on_damaged = [this](const std::string& disk, const std::string& text) {
            told.emplace_back(disk, text);
        };
    }
};

// Whole records, some fields, and the key's fields alone: each page stops
// at the damage with the records before it, says so, and does so again.
TEST_F(DamagedPages, APageStopsAtTheDamageWithTheRecordsBeforeItAndSaysSo) {
    auto& f = st->CLIENTS;
    const std::vector<int> phone{CLIENTS_FIELDS::DAYPHONE}, key_only{};
    const std::vector<int>* field_sets[] = {nullptr, &phone, &key_only};
    std::vector<ClientsRec> room(kClients);
    std::vector<int64_t> nos(kClients);
    int first_read = -1;
    for (const std::vector<int>* fields : field_sets) {
        SCOPED_TRACE(fields ? static_cast<int>(fields->size()) : -1);
        ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
        const int n = f.read_page(+1, kClients, room.data(), nos.data(), 0, fields);
        EXPECT_EQ(f.errorcode(), ERR_DAMAGED) << f.error();
        EXPECT_NE(f.error().find("DATA FILE IS DAMAGED: CLIENTS.DAT"), std::string::npos) << f.error();
        EXPECT_GT(n, 0);
        EXPECT_LT(n, kClients);
        if (first_read < 0) first_read = n;
        EXPECT_EQ(n, first_read) << "the same records, whatever the fields";
        for (int i = 0; i < n; ++i) EXPECT_EQ(nos[static_cast<size_t>(i)], i + 1);
        // The reading went on after the last record read: the damage again,
        // never the end of the file.
        EXPECT_EQ(f.read_page(+1, kClients, room.data(), nos.data(), 0, fields), 0);
        EXPECT_EQ(f.errorcode(), ERR_DAMAGED);
    }
    EXPECT_EQ(told.size(), 1u);   // the station is told once

    // Past the damage the file reads on.
    f.clear();
    st->CLI.CLIENT = "Client 150";
    ASSERT_TRUE(f.set_from(CLIENTS_KEYS::CLIENT_KEY));
    EXPECT_EQ(f.read_page(+1, 20, room.data(), nos.data()), 20);
    EXPECT_EQ(f.errorcode(), ERR_NONE);
    EXPECT_EQ(room[0].CLIENT_NO, 150);
    // Back from there the damage comes again.
    const int back = f.read_page(-1, kClients, room.data(), nos.data());
    EXPECT_EQ(f.errorcode(), ERR_DAMAGED);
    EXPECT_GT(back, 0);
    EXPECT_LT(back, kClients);
}

INSTANTIATE_TEST_SUITE_P(Storages, PageTest, each_storage(), storage_name);

}  // namespace
}  // namespace orb::testing
