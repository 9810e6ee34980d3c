// The server storage's own behaviour: which directories it keeps and the
// settings it refuses; text key order as the layer compares (ASCII case
// folded, bytes beyond ASCII and the highest value included) on both
// storages; every key's reads served by its index; keys that are missing or
// declared otherwise, tables that are not ours and other layout versions,
// reported as the SQLite files report them.
#include <algorithm>
#include <fstream>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "runtime/storage/keyed_sqlite_store.hpp"
#include "runtime/storage/pg_layout.hpp"
#include "support/keyed.hpp"

namespace orb::testing {
namespace {

// Raw SQL on the test's database, the way the shop's psql would reach it.
std::vector<std::vector<std::string>> sql_rows(const ServerDatabase& db, const std::string& q) {
    pg::Conn c;
    std::vector<std::vector<std::string>> rows;
    if (!c.open(db.conninfo())) {
        ADD_FAILURE() << c.error();
        return rows;
    }
    pg::Result r = c.exec(q);
    if (!r.ok()) {
        ADD_FAILURE() << q << ": " << c.error();
        return rows;
    }
    for (int i = 0; i < r.rows(); ++i) {
        std::vector<std::string> row;
        for (int j = 0; j < r.cols(); ++j) row.emplace_back(r.null(i, j) ? "NULL" : std::string(r.text(i, j)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------- settings
TEST(ServerSettings, ADirectoryWithTheSettingsFileIsKeptOnTheServerAndItsFaultsAreTold) {
    const std::string unavailable = pg_unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ServerDatabase utf8("UTF8");
    ASSERT_TRUE(utf8.ok()) << utf8.error();
    struct Case {
        const char* what;
        std::string settings;   // the first line of ORBSERVER.CFG
        std::string error;      // what opening a file says
    };
    const std::vector<Case> cases = {
        {"an empty first line", "", "ORBSERVER.CFG NAMES NO SERVER"},
        {"a password in the file", "host=/nowhere dbname=x password=secret",
         "ORBSERVER.CFG MUST NOT HOLD A PASSWORD (USE ~/.pgpass)"},
        {"a password in a URI's user part", "postgresql://u:secret@db.example/x",
         "ORBSERVER.CFG MUST NOT HOLD A PASSWORD (USE ~/.pgpass)"},
        {"a password in a URI's query", "postgresql://db.example/x?user=u&password=secret",
         "ORBSERVER.CFG MUST NOT HOLD A PASSWORD (USE ~/.pgpass)"},
        {"a password in a URI, encoded", "postgres:///x?host=%2Fnowhere&%70assword=secret",
         "ORBSERVER.CFG MUST NOT HOLD A PASSWORD (USE ~/.pgpass)"},
        {"no connection string", "host", "ORBSERVER.CFG: missing \"=\" after \"host\" in connection info string"},
        {"no server there", "host=/nonexistent/dir dbname=x", "SERVER: "},
        {"no server there, in a URI", "postgresql:///x?host=/nonexistent/uri", "SERVER: connection to server on socket \"/nonexistent/uri/"},
        {"a database of another encoding", utf8.conninfo(),
         "SERVER: THE DATABASE MUST HAVE THE ENCODING SQL_ASCII, NOT UTF8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        EXPECT_EQ(&store_backend_for(dir.path()), &sqlite_store_backend());
        std::ofstream(dir / SERVER_SETTINGS_FILE) << c.settings << "\n";
        EXPECT_EQ(&store_backend_for(dir.path()), &pg_store_backend());
        FixedClock clock{date_from_ymd(2024, 5, 17)};
        KeyedSession s(dir.path(), clock);
        File<ClientsRec> cli(s, layout_of<ClientsRec>());
        EXPECT_FALSE(cli.open());
        EXPECT_EQ(cli.errorcode(), ERR_DATABASE);
        EXPECT_EQ(cli.error().substr(0, c.error.size()), c.error);
        EXPECT_FALSE(std::filesystem::exists(dir / "CLIENTS.DAT")) << "nothing is made beside the settings";
    }
}

// ---------------------------------------------------------------- key order
using ServerOrderTest = OnEachStorage<>;
INSTANTIATE_TEST_SUITE_P(Storages, ServerOrderTest, each_storage(), storage_name);

// Names whose order case folding, punctuation between the cases, bytes
// beyond ASCII and trailing text decide; read in key order both ways, from
// the highest value back and from a value on, always as the layer's own
// comparison orders them.
TEST_P(ServerOrderTest, TextKeysOrderAsTheLayerComparesThem) {
    const std::vector<std::string> names = {"beta", "Beta", "_under", "[bracket", "a_b", "AB", "ab", "aB c",
                                            "Zulu", "zulu", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", "~tilde", "0"};
    const Layout& L = layout_of<ClientsRec>();
    std::vector<std::pair<ClientsRec, int64_t>> added;
    for (const std::string& n : names) {
        st->CLIENTS.clear();
        st->CLI.CLIENT = n;
        st->CLI.CLIENT_NO = static_cast<int32_t>(added.size() + 1);
        ASSERT_TRUE(st->CLIENTS.add()) << n << ": " << st->error();
        added.emplace_back(st->CLI, st->CLIENTS.recno());
    }
    const int key = CLIENTS_KEYS::CLIENT_KEY;
    std::sort(added.begin(), added.end(), [&](const auto& a, const auto& b) {
        const int c = L.compare_key(key, &a.first, &b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    std::vector<int64_t> want;
    for (const auto& a : added) want.push_back(a.second);

    std::vector<int64_t> forward, backward;
    ASSERT_TRUE(st->CLIENTS.set(key));
    while (st->CLIENTS.next()) forward.push_back(st->CLIENTS.recno());
    EXPECT_EQ(forward, want);
    // From the highest value of the key, back to the start.
    st->CLIENTS.clear(1);
    ASSERT_TRUE(st->CLIENTS.set_from(key));
    while (st->CLIENTS.previous()) backward.push_back(st->CLIENTS.recno());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, want);
    // From a value typed in another case: the first of its equals.
    st->CLIENTS.clear();
    st->CLI.CLIENT = "ZULU";
    ASSERT_TRUE(st->CLIENTS.set_from(key));
    ASSERT_TRUE(st->CLIENTS.next());
    EXPECT_EQ(st->CLI.CLIENT, "Zulu");
    st->CLIENTS.clear();
    st->CLI.CLIENT = "BETA";
    ASSERT_TRUE(st->CLIENTS.get(key)) << st->error();
    EXPECT_EQ(st->CLI.CLIENT, "beta") << "the first of equal values by record number";
}

// OPEN_KEY alone compares exactly: blank, then "OPEN" before "open".
TEST_P(ServerOrderTest, TheCaseSensitiveKeyKeepsCaseApart) {
    int32_t number = 1;
    for (const char* open : {"open", "OPEN", "", "OPEN", "Open"}) {
        st->ORDERS.clear();
        st->ORD.ORDER_NUM = number++;
        st->ORD.OPEN = open;
        st->ORD.CLIENT = "C";
        ASSERT_TRUE(st->ORDERS.add()) << st->error();
    }
    std::vector<std::string> got;
    ASSERT_TRUE(st->ORDERS.set(ORDERS_KEYS::OPEN_KEY));
    while (st->ORDERS.next()) got.push_back(st->ORD.OPEN.str() + "#" + std::to_string(st->ORDERS.recno()));
    EXPECT_EQ(got, (std::vector<std::string>{"#3", "OPEN#2", "OPEN#4", "Open#5", "open#1"}));
    st->ORDERS.clear();
    st->ORD.OPEN = "OPEN";
    st->ORD.CLIENT = "C";
    ASSERT_TRUE(st->ORDERS.get(ORDERS_KEYS::OPEN_KEY));
    EXPECT_EQ(st->ORDERS.recno(), 2);
    st->ORD.OPEN = "oPEN";
    EXPECT_FALSE(st->ORDERS.get(ORDERS_KEYS::OPEN_KEY));
}

// The plan the server makes for statement Q with ARGS (its parameters' texts,
// "'0','1'"), one line of it a line; empty (a failure said) when it makes none.
std::string plan_of(pg::Conn& c, const std::string& q, const std::string& args) {
    if (!c.exec("DEALLOCATE ALL").ok() || !c.exec("PREPARE q AS " + q).ok()) {
        ADD_FAILURE() << q << ": " << c.error();
        return "";
    }
    pg::Result r = c.exec("EXPLAIN EXECUTE q(" + args + ")");
    if (!r.ok()) {
        ADD_FAILURE() << c.error();
        return "";
    }
    std::string plan;
    for (int i = 0; i < r.rows(); ++i) plan += std::string(r.text(i, 0)) + "\n";
    return plan;
}

// The index condition line of PLAN ("" for none).
std::string index_cond(const std::string& plan) {
    const size_t at = plan.find("Index Cond: ");
    return at == std::string::npos ? "" : plan.substr(at, plan.find('\n', at) - at);
}

// ---------------------------------------------------------------- the server's own
class ServerFiles : public KeyedTest {
protected:
    ServerFiles() : KeyedTest(Storage::SERVER) {}
    const ServerDatabase& db() const { return *storage_dir.db; }
    std::vector<std::vector<std::string>> sql(const std::string& q) { return sql_rows(db(), q); }
};

// Every key's reads from a position, both ways, go down its index: no sort
// of the table, whatever the layout.
TEST_F(ServerFiles, EveryKeysReadsAreServedByItsIndex) {
    pg::Conn c;
    ASSERT_TRUE(c.open(db().conninfo())) << c.error();
    ASSERT_TRUE(c.exec("SET enable_seqscan = off").ok());
    int plans = 0;
    for (const Layout* L : all_layouts()) {
        const PgLayout& Q = pg_layout(*L);
        for (size_t k = 0; k < Q.key_sql.size(); ++k) {
            const PgKeySql& ks = Q.key_sql[k];
            // Each read with the components its position compares: the
            // index is sought on every one of them.
            const std::vector<std::string> parts(ks.cols.begin(),
                                                 ks.cols.begin() + static_cast<long>(L->keys[k].parts.size()));
            const std::vector<std::pair<const std::string*, std::vector<std::string>>> reads = {
                {&ks.gt, ks.cols}, {&ks.lt, ks.cols}, {&ks.first, {}}, {&ks.le_value, parts}};
            for (const auto& [q, sought] : reads) {
                SCOPED_TRACE(ks.index_name + ": " + *q);
                const size_t params = static_cast<size_t>(std::count(q->begin(), q->end(), '$'));
                std::string args;
                for (size_t i = 0; i < params; ++i) args += i ? ",'0'" : "'0'";
                const std::string plan = plan_of(c, *q, args);
                EXPECT_NE(plan.find("using \"" + ks.index_name + "\""), std::string::npos) << plan;
                EXPECT_NE(plan.find("Index Scan"), std::string::npos) << plan;
                EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
                const std::string cond = index_cond(plan);
                for (const std::string& col : sought) EXPECT_NE(cond.find(col), std::string::npos) << col << " in " << plan;
                ++plans;
            }
        }
    }
    EXPECT_GT(plans, 0);
}

// The exact reads of many values in one seek each value down an index, on
// every component of the key.
TEST_F(ServerFiles, EveryKeysReadsOfManyValuesSeekItsIndexForEach) {
    pg::Conn c;
    ASSERT_TRUE(c.open(db().conninfo())) << c.error();
    ASSERT_TRUE(c.exec("SET enable_seqscan = off").ok());
    int plans = 0;
    for (const Layout* L : all_layouts()) {
        const PgLayout& Q = pg_layout(*L);
        for (size_t k = 0; k < Q.key_sql.size(); ++k) {
            const PgKeySql& ks = Q.key_sql[k];
            SCOPED_TRACE(ks.index_name + ": " + ks.each);
            std::string args;
            for (size_t i = 0; i < L->keys[k].parts.size(); ++i) args += i ? ",'{0,1}'" : "'{0,1}'";
            const std::string plan = plan_of(c, ks.each, args);
            // Another index that has the components may serve as well (all
            // of them compared for equality, none is kept to its order).
            EXPECT_NE(plan.find("Index Scan"), std::string::npos) << plan;
            EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
            const std::string cond = index_cond(plan);
            for (size_t j = 0; j < L->keys[k].parts.size(); ++j)
                EXPECT_NE(cond.find(ks.cols[j]), std::string::npos) << ks.cols[j] << " in " << plan;
            ++plans;
        }
    }
    EXPECT_GT(plans, 0);
}

// A key whose index went, or whose declaration differs from the one the
// file was made with, must be rebuilt: a shared open says so, exclusive use
// rebuilds it, and the file then opens as before with its records.
TEST_F(ServerFiles, MissingOrChangedKeysAreRebuiltByExclusiveUse) {
    st->CLIENTS.clear();
    st->CLI.CLIENT = "Able";
    ASSERT_TRUE(st->CLIENTS.add()) << st->error();
    ASSERT_TRUE(st->CLIENTS.close());
    const std::vector<std::pair<const char*, std::string>> damage = {
        {"an index dropped", "DROP INDEX orb.\"CLI:CLIENT_KEY\""},
        {"a declaration of other keys", "UPDATE orb.orb_files SET keys = 'CREATE INDEX x' WHERE name = 'CLIENTS'"},
    };
    for (const auto& [what, q] : damage) {
        SCOPED_TRACE(what);
        sql(q);
        auto s = station();
        EXPECT_FALSE(s->CLIENTS.open());
        EXPECT_EQ(s->CLIENTS.errorcode(), ERR_REBUILD_KEYS);
        ASSERT_TRUE(s->CLIENTS.open(Access::Exclusive)) << s->error();
        EXPECT_FALSE(s->CLIENTS.keys_ok());
        ASSERT_TRUE(s->CLIENTS.build_keys()) << s->error();
        ASSERT_TRUE(s->CLIENTS.close());
        ASSERT_TRUE(s->CLIENTS.open()) << s->error();
        s->CLIENTS.clear();
        s->CLI.CLIENT = "ABLE";
        EXPECT_TRUE(s->CLIENTS.get(CLIENTS_KEYS::CLIENT_KEY)) << s->error();
        EXPECT_EQ(sql("SELECT count(*) FROM pg_indexes WHERE schemaname = 'orb' AND indexname = 'CLI:CLIENT_KEY'"),
                  (std::vector<std::vector<std::string>>{{"1"}}));
    }
}

// A table of another program under a file's name, and a file of another
// layout version, are reported and left as they are.
TEST_F(ServerFiles, ATableNotOursOrOfAnotherVersionIsReportedAndLeftAlone) {
    sql("DROP TABLE orb.\"SALESPER\"; CREATE TABLE orb.\"SALESPER\"(x integer); INSERT INTO orb.\"SALESPER\" VALUES (7);"
        " DELETE FROM orb.orb_files WHERE name = 'SALESPER'");
    auto s = station();
    EXPECT_FALSE(s->SALESPER.open());
    EXPECT_EQ(s->SALESPER.errorcode(), ERR_NOT_OURS);
    EXPECT_FALSE(s->SALESPER.create());
    EXPECT_EQ(s->SALESPER.errorcode(), ERR_NOT_OURS);
    EXPECT_EQ(check_file(dir.path(), layout_of<SalesperRec>()).verdict, FileCheck::NOT_OURS);
    EXPECT_EQ(sql("SELECT x FROM orb.\"SALESPER\""), (std::vector<std::vector<std::string>>{{"7"}}));

    sql("UPDATE orb.orb_files SET version = 9 WHERE name = 'TERMS'");
    EXPECT_FALSE(s->TERMS.open());
    EXPECT_EQ(s->TERMS.errorcode(), ERR_LAYOUT_VERSION);
    EXPECT_EQ(s->TERMS.error(), "DATA FILE HAS LAYOUT VERSION 9, THIS PROGRAM USES 1");
    EXPECT_EQ(check_file(dir.path(), layout_of<TermsRec>()).verdict, FileCheck::NOT_OURS);

    // A file made already is not made again; the others check sound.
    EXPECT_FALSE(s->CLIENTS.create());
    EXPECT_EQ(s->CLIENTS.errorcode(), ERR_FILE_EXISTS);
    EXPECT_EQ(check_file(dir.path(), layout_of<ClientsRec>()).verdict, FileCheck::OK);
    sql("DROP TABLE orb.\"VENDORS\"; DELETE FROM orb.orb_files WHERE name = 'VENDORS'");
    EXPECT_EQ(check_file(dir.path(), layout_of<VendorsRec>()).verdict, FileCheck::MISSING);
    EXPECT_FALSE(s->VENDORS.open());
    EXPECT_EQ(s->VENDORS.errorcode(), ERR_FILE_NOT_FOUND);
}

// Record numbers are kept in a column of the file's table and never given
// twice, also after the last record went; a record's fields are stored as
// its layout declares them.
TEST_F(ServerFiles, RecordsAreRowsAndTheirNumbersAreNeverGivenTwice) {
    int32_t number = 5;
    for (const char* n : {"Able", "Baker"}) {
        st->CLIENTS.clear();
        st->CLI.CLIENT = n;
        st->CLI.CLIENT_NO = number++;
        st->CLI.TAXPCT = 7.25;
        ASSERT_TRUE(st->CLIENTS.add()) << st->error();
    }
    EXPECT_EQ(sql("SELECT recno, \"CLIENT\", \"CLIENT_NO\", \"TAXPCT\" FROM orb.\"CLIENTS\" ORDER BY recno"),
              (std::vector<std::vector<std::string>>{{"1", "Able", "5", "7.25"}, {"2", "Baker", "6", "7.25"}}));
    ASSERT_TRUE(st->CLIENTS.get_recno(2));
    ASSERT_TRUE(st->CLIENTS.del());
    st->CLIENTS.clear();
    st->CLI.CLIENT = "Charlie";
    st->CLI.CLIENT_NO = number;
    ASSERT_TRUE(st->CLIENTS.add()) << st->error();
    EXPECT_EQ(st->CLIENTS.recno(), 3);
}

// A write the server refuses halfway (here a trigger of the shop's, as a
// full disk or a broken constraint would) leaves nothing of the write: the
// quantity and the movement's rows go in together or not at all, and the
// station's next write goes through as if nothing had happened.
TEST_F(ServerFiles, AWriteRefusedHalfwayLeavesNothingAndTheNextGoesThrough) {
    const int64_t item = put_record(st->INVNTORY, [](InvntoryRec& r) {
        r.PARTNUM = "A";
        r.ON_HAND = 10;
        r.ON_ORDER = 4;
    });
    sql("CREATE FUNCTION orb.refuse() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'REFUSED BY THE SHOP'; END$$;"
        " CREATE TRIGGER refuse BEFORE UPDATE ON orb.\"INVNTORY\" FOR EACH ROW"
        " WHEN (NEW.\"ON_ORDER\" <> OLD.\"ON_ORDER\") EXECUTE FUNCTION orb.refuse()");
    const KeyedFile::MoveSource src{"ORDERS", 1, 1, "OUT"};
    const std::vector<KeyedFile::FieldMove> both = {{INVNTORY_FIELDS::ON_HAND, -1, {}},
                                                    {INVNTORY_FIELDS::ON_ORDER, -5, 0.0}};
    EXPECT_EQ(st->INVNTORY.move(item, both, src), KeyedFile::Moved::FAILED);
    EXPECT_EQ(st->errorcode(), ERR_DATABASE);
    EXPECT_NE(st->error().find("REFUSED BY THE SHOP"), std::string::npos) << st->error();
    const auto stored = [&] {
        return sql("SELECT \"ON_HAND\", \"ON_ORDER\" FROM orb.\"INVNTORY\" WHERE recno = " + std::to_string(item));
    };
    EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{{"10", "4"}}));
    EXPECT_EQ(sql("SELECT count(*) FROM orb.orb_moves"), (std::vector<std::vector<std::string>>{{"0"}}));
    // A plain put of the same station, and the movement once the trigger is gone.
    ASSERT_TRUE(st->INVNTORY.get_recno(item)) << st->error();
    st->INV.PRODDESC = "Widget";
    ASSERT_TRUE(st->INVNTORY.put()) << st->error();
    sql("DROP TRIGGER refuse ON orb.\"INVNTORY\"");
    EXPECT_EQ(st->INVNTORY.move(item, both, src), KeyedFile::Moved::DONE) << st->error();
    EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{{"9", "0"}}));
    EXPECT_EQ(st->INVNTORY.move_back(src), KeyedFile::Moved::DONE) << st->error();
    EXPECT_EQ(stored(), (std::vector<std::vector<std::string>>{{"10", "4"}}));
}

}  // namespace
}  // namespace orb::testing
