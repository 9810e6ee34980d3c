// What the layouts make: query plans that seek on every key component,
// clear() values, exact decimals, whole-record comparison.
#include <cmath>
#include <limits>
#include <regex>

#include "support/keyed.hpp"
#include "runtime/storage/keyed_sqlite.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/terms.hpp"

namespace orb::testing {
namespace {

std::string plan_of(const std::filesystem::path& file, const std::string& query) {
    std::string plan;
    for (auto& row : raw_query(file, "EXPLAIN QUERY PLAN " + query)) plan += row.back() + "\n";
    return plan;
}

// "USING [COVERING] INDEX name", the name whole.
bool uses_index(const std::string& plan, const std::string& name) {
    for (size_t at = plan.find("INDEX " + name); at != std::string::npos; at = plan.find("INDEX " + name, at + 1)) {
        char after = at + 6 + name.size() < plan.size() ? plan[at + 6 + name.size()] : '\n';
        if (after == ' ' || after == '\n') return true;
    }
    return false;
}

std::string strip_quotes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    return s;
}

// Every step of every key's cursor, and its exact read, must seek in that
// key's own index on all of its components, and never sort.
class KeyPlanTest : public KeyedTest, public ::testing::WithParamInterface<const Layout*> {};

TEST_P(KeyPlanTest, EveryCursorQuerySeeksOnEveryComponent) {
    const Layout& L = *GetParam();
    std::filesystem::path file = dir.path() / L.disk;
    for (size_t k = 0; k < L.keys.size(); ++k) {
        const KeySql& ks = sqlite_layout(L).key_sql[k];
        std::string cols;
        for (size_t i = 0; i < ks.cols.size(); ++i) cols += (i ? "," : "") + strip_quotes(ks.cols[i]);
        SCOPED_TRACE(std::string(L.name) + ":" + L.keys[k].name);
        for (const auto& [q, op] : {std::pair{&ks.gt, ">"}, {&ks.ge, ">="}, {&ks.lt, "<"}, {&ks.le, "<="}}) {
            std::string plan = plan_of(file, *q);
            // The plan shows >= as > and <= as <.
            std::string want = ks.cols.size() == 1 ? cols + op[0] + "?" : "(" + cols + ")" + op[0] + "(";
            EXPECT_NE(plan.find("SEARCH"), std::string::npos) << plan;
            EXPECT_TRUE(uses_index(plan, ks.index_name)) << plan;
            EXPECT_NE(plan.find(want), std::string::npos) << "want " << want << " in " << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        }
        for (const std::string* q : {&ks.first, &ks.last}) {
            std::string plan = plan_of(file, *q);
            EXPECT_TRUE(uses_index(plan, ks.index_name)) << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        }
        // An exact read seeks on equality: in the key's index on every
        // component, or in a unique index that settles it alone.
        std::string eq = plan_of(file, ks.eq);
        EXPECT_NE(eq.find("SEARCH"), std::string::npos) << eq;
        EXPECT_EQ(eq.find("SCAN"), std::string::npos) << eq;
        EXPECT_EQ(eq.find("TEMP B-TREE"), std::string::npos) << eq;
        if (uses_index(eq, ks.index_name)) {
            for (size_t i = 0; i < L.keys[k].parts.size(); ++i)
                EXPECT_NE(eq.find(strip_quotes(ks.cols[i]) + "=?"), std::string::npos) << eq;
        }
    }
    // Record-number order seeks on the record number.
    std::string plan = plan_of(file, sqlite_layout(L).rec_gt);
    EXPECT_NE(plan.find("SEARCH"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// The reads from a key value alone, and the reads kept to the values of a
// key's first components (the lines of one order), seek just as well: the
// kept components by equality, the rest as a row value.
TEST_P(KeyPlanTest, ReadsFromAValueAndKeptToValuesSeekOnEveryComponent) {
    const Layout& L = *GetParam();
    std::filesystem::path file = dir.path() / L.disk;
    // "c=? AND ...", then "(a,b)>(" or "a>?" for the rest: how a plan shows a seek.
    auto seek = [](const std::vector<std::string>& cols, size_t kept, size_t end, char op) {
        std::string s;
        for (size_t i = 0; i < kept; ++i) s += (i ? " AND " : "") + strip_quotes(cols[i]) + "=?";
        if (end > kept) {
            std::string rest;
            for (size_t i = kept; i < end; ++i) rest += (i > kept ? "," : "") + strip_quotes(cols[i]);
            s += (kept ? " AND " : "") + (end - kept == 1 ? rest + op + "?" : "(" + rest + ")" + op + "(");
        }
        return s;
    };
    for (size_t k = 0; k < L.keys.size(); ++k) {
        const KeySql& ks = sqlite_layout(L).key_sql[k];
        const size_t parts = L.keys[k].parts.size();
        SCOPED_TRACE(std::string(L.name) + ":" + L.keys[k].name);
        // In the key's own index; or, when the kept components take in all of
        // a unique key's, in that key's index by equality (one record at most).
        auto expect_seek = [&](const std::string& query, size_t kept, const std::string& want) {
            const std::string plan = plan_of(file, query);
            EXPECT_NE(plan.find("SEARCH"), std::string::npos) << query << "\n" << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
            if (uses_index(plan, ks.index_name)) {
                EXPECT_NE(plan.find(want), std::string::npos) << "want " << want << " in " << plan;
                return;
            }
            bool settled = false;
            for (size_t u = 0; u < L.keys.size(); ++u) {
                const KeySql& us = sqlite_layout(L).key_sql[u];
                if (L.keys[u].uniq != Uniq::UNIQUE || !uses_index(plan, us.index_name)) continue;
                bool all_kept = true;
                for (const std::string& c : us.cols) {
                    const auto end = ks.cols.begin() + static_cast<long>(kept);
                    all_kept = all_kept && std::find(ks.cols.begin(), end, c) != end &&
                               plan.find(strip_quotes(c) + "=?") != std::string::npos;
                }
                settled = settled || all_kept;
            }
            EXPECT_TRUE(settled) << "want " << want << " in " << plan;
        };
        expect_seek(ks.ge_value, 0, seek(ks.cols, 0, parts, '>'));
        expect_seek(ks.le_value, 0, seek(ks.cols, 0, parts, '<'));
        ASSERT_EQ(ks.within.size(), parts);
        for (size_t kept = 1; kept <= parts; ++kept) {
            SCOPED_TRACE("kept " + std::to_string(kept));
            const StepSql& w = ks.within[kept - 1];
            const size_t all = ks.cols.size();
            expect_seek(w.first, kept, seek(ks.cols, kept, kept, '='));
            expect_seek(w.last, kept, seek(ks.cols, kept, kept, '='));
            expect_seek(w.ge_value, kept, seek(ks.cols, kept, parts, '>'));
            expect_seek(w.le_value, kept, seek(ks.cols, kept, parts, '<'));
            expect_seek(w.ge, kept, seek(ks.cols, kept, all, '>'));
            expect_seek(w.le, kept, seek(ks.cols, kept, all, '<'));
            // Nothing is left after all of a unique key's components.
            if (all == kept) {
                EXPECT_TRUE(w.gt.empty() && w.lt.empty());
                continue;
            }
            expect_seek(w.gt, kept, seek(ks.cols, kept, all, '>'));
            expect_seek(w.lt, kept, seek(ks.cols, kept, all, '<'));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFiles, KeyPlanTest, ::testing::ValuesIn(all_layouts()),
                         [](const auto& param_info) { return std::string(param_info.param->name); });

// The open key compares exactly in its index and in its queries alike.
TEST_F(KeyedTest, OpenKeyIsCaseSensitiveInIndexAndQuery) {
    const Layout& L = layout_of<OrdersRec>();
    const KeySql& ks = sqlite_layout(L).key_sql[ORDERS_KEYS::OPEN_KEY];
    std::string sqltext;
    for (auto& ix : sqlite_layout(L).indexes)
        if (ix.first == ks.index_name) sqltext = ix.second;
    EXPECT_NE(sqltext.find("\"CLIENT:BINARY\""), std::string::npos) << sqltext;
    EXPECT_NE(sqlite_layout(L).create_table.find("\"CLIENT:BINARY\" TEXT COLLATE BINARY GENERATED ALWAYS AS (\"CLIENT\")"),
              std::string::npos);
    // The other keys over CLIENT use the case-insensitive column itself.
    EXPECT_EQ(sqlite_layout(L).key_sql[ORDERS_KEYS::TYPE_KEY].cols[1], "\"CLIENT\"");
    EXPECT_NE(sqlite_layout(L).create_table.find("\"CLIENT\" TEXT NOT NULL DEFAULT '' COLLATE NOCASE"), std::string::npos);
}

TEST(LayoutClear, ModesGiveLowestBlankAndHighestValues) {
    const Layout& L = layout_of<InvntoryRec>();
    InvntoryRec r{};
    r.PARTNUM = "X";
    r.COST = 3;
    r.LOCATION = 7;
    r.PROD_SIZE.set_scaled(5);
    r.COMMENTS = "memo";
    L.clear(&r, 0);
    EXPECT_TRUE(r.PARTNUM.blank());
    EXPECT_EQ(r.COST, 0.0);
    EXPECT_EQ(r.LOCATION, 0);
    EXPECT_EQ(r.PROD_SIZE.scaled(), 0);
    EXPECT_TRUE(r.COMMENTS.blank());
    L.clear(&r, -1);
    EXPECT_TRUE(r.PARTNUM.blank());
    EXPECT_EQ(r.COST, std::numeric_limits<double>::lowest());
    EXPECT_EQ(r.LOCATION, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.PROD_SIZE.scaled(), -99999);   // -9999.9
    L.clear(&r, 1);
    EXPECT_EQ(r.PARTNUM.size(), 20u);
    EXPECT_EQ(static_cast<unsigned char>(r.PARTNUM.view()[0]), 0xFF);
    EXPECT_EQ(r.COST, std::numeric_limits<double>::max());
    EXPECT_EQ(r.LOCATION, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(r.PROD_SIZE.scaled(), 99999);
    ClientsRec c{};
    layout_of<ClientsRec>().clear(&c, 1);
    EXPECT_EQ(c.PRICECLASS, 255);
    layout_of<ClientsRec>().clear(&c, -1);
    EXPECT_EQ(c.PRICECLASS, 0);
}

TEST(LayoutCompare, WholeRecordIncludesTheMemoAndIgnoresTrailingBlanks) {
    const Layout& L = layout_of<ClientsRec>();
    ClientsRec a{}, b{};
    a.CLIENT = "Baker";
    b.CLIENT = "Baker   ";
    EXPECT_TRUE(L.equal(&a, &b));
    b.COMMENTS = "x";
    EXPECT_FALSE(L.equal(&a, &b));
    b = a;
    b.DAYPHONE.set_scaled(1);
    EXPECT_FALSE(L.equal(&a, &b));
    b = a;
    b.CLIENT = "BAKER";   // the change check sees case even where the key does not
    EXPECT_FALSE(L.equal(&a, &b));
    EXPECT_EQ(L.compare_key(CLIENTS_KEYS::CLIENT_KEY, &a, &b), 0);
}

TEST_F(KeyedTest, DecimalsAreStoredExactlyAndReadably) {
    auto& f = st->COMPANY;
    f.clear();
    ASSERT_TRUE((Decimal<1, 10>::parse("0.0500000001", st->COM.FIN3)));
    ASSERT_TRUE((Decimal<1, 10>::parse("9.9999999999", st->COM.FIN4)));
    ASSERT_TRUE((Decimal<1, 10>::parse("-0.1234567891", st->COM.FIN5)));
    ASSERT_TRUE(f.add());
    auto rows = raw_query(dir.path() / "COMPANY.DAT", "SELECT FIN3, FIN4, FIN5, typeof(FIN3) FROM COMPANY");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"0.0500000001", "9.9999999999", "-0.1234567891", "text"}));
    f.clear();
    ASSERT_TRUE(f.get_recno(1));
    EXPECT_EQ(st->COM.FIN3.scaled(), 500000001);
    EXPECT_EQ(st->COM.FIN4.scaled(), 99999999999);
    EXPECT_EQ(st->COM.FIN5.scaled(), -1234567891);

    // Telephone numbers: all eleven digits survive.
    st->CLIENTS.clear();
    st->CLI.CLIENT_NO = 1;
    st->CLI.DAYPHONE.set_scaled(99999999999);
    st->CLI.FAXPHONE.set_scaled(12175550142);
    ASSERT_TRUE(st->CLIENTS.add());
    st->CLIENTS.clear();
    ASSERT_TRUE(st->CLIENTS.get_recno(1));
    EXPECT_EQ(st->CLI.DAYPHONE.scaled(), 99999999999);
    EXPECT_EQ(st->CLI.FAXPHONE.scaled(), 12175550142);

    // A value typed in with the sqlite3 tool, as a number or with fewer places, reads back exactly.
    raw_exec(dir.path() / "COMPANY.DAT", "UPDATE COMPANY SET FIN3 = 0.25, FIN4 = '1.5', FIN5 = 3");
    ASSERT_TRUE(f.get_recno(1));
    EXPECT_EQ(st->COM.FIN3.scaled(), 2500000000);
    EXPECT_EQ(st->COM.FIN4.scaled(), 15000000000);
    EXPECT_EQ(st->COM.FIN5.scaled(), 30000000000);
}

TEST_F(KeyedTest, TextIsCutToItsWidthAndStoredWithoutTrailingBlanks) {
    auto& f = st->TERMS;
    f.clear();
    st->TER.TERMS = "NET 30 DAYS FROM INVOICE";   // 13 characters are kept
    ASSERT_TRUE(f.add());
    auto rows = raw_query(dir.path() / "TERMS.DAT", "SELECT '[' || TERMS || ']' FROM TERMS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "[NET 30 DAYS F]");
    raw_exec(dir.path() / "TERMS.DAT", "INSERT INTO TERMS(recno, rk, TERMS) VALUES (5, 5, 'COD   ')");
    ASSERT_TRUE(f.get_recno(5));
    EXPECT_EQ(st->TER.TERMS.str(), "COD");
    EXPECT_EQ(st->TER.TERMS.padded(), "COD          ");
}

}  // namespace
}  // namespace orb::testing
