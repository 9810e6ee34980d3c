// The cursor: both ends, positioning, skipping, deleting under it, reading
// ahead without ever serving a stale record; exact reads; unique keys.
#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/records/layouts/salesper.hpp"

namespace orb::testing {
namespace {

class CursorBase : public KeyedTest {
protected:
    using KeyedTest::KeyedTest;
    // Clients named N1..Nn with numbers 1..n, record numbers 1..n.
    void add_clients(int n, const std::string& prefix = "N") {
        for (int i = 1; i <= n; ++i) {
            st->CLIENTS.clear();
            st->CLI.CLIENT_NO = i;
            char digits[12];
            std::snprintf(digits, sizeof digits, "%03d", i);
            st->CLI.CLIENT = prefix + digits;
            ASSERT_TRUE(st->CLIENTS.add()) << st->error();
        }
    }
    std::vector<int32_t> read_all(KeyedFile& f, int key, int direction) {
        std::vector<int32_t> got;
        EXPECT_TRUE(f.set(key));
        while (direction > 0 ? f.next() : f.previous()) got.push_back(st->CLI.CLIENT_NO);
        EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
        return got;
    }
};
using CursorTest = OnEachStorage<CursorBase>;

TEST_P(CursorTest, ReadsWholeFileBothWaysAndStopsAtTheEnds) {
    add_clients(150);   // more than one read-ahead batch
    std::vector<int32_t> fwd = read_all(st->CLIENTS, CLIENTS_KEYS::CLIENT_KEY, +1);
    ASSERT_EQ(fwd.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(fwd[static_cast<size_t>(i)], i + 1);
    std::vector<int32_t> back = read_all(st->CLIENTS, CLIENTS_KEYS::CLIENT_KEY, -1);
    ASSERT_EQ(back.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(back[static_cast<size_t>(i)], 150 - i);

    // At the end the buffer keeps the last record read; previous then gives the last one again.
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT_NO, 150);
    EXPECT_TRUE(f.eof());
    EXPECT_FALSE(f.next());
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    EXPECT_EQ(st->CLI.CLIENT_NO, 150);
    EXPECT_FALSE(f.bof());
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT_NO, 150);
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT_NO, 149);
}

TEST_P(CursorTest, EndAndBeginningAreToldBeforeReading) {
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    EXPECT_TRUE(f.eof());
    EXPECT_TRUE(f.bof());
    EXPECT_FALSE(f.next());
    add_clients(2);
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    EXPECT_FALSE(f.eof());
    ASSERT_TRUE(f.next());
    EXPECT_FALSE(f.eof());
    EXPECT_TRUE(f.bof());   // nothing precedes the first record
    ASSERT_TRUE(f.next());
    EXPECT_TRUE(f.eof());
    EXPECT_FALSE(f.bof());
    EXPECT_EQ(st->CLI.CLIENT_NO, 2);   // eof()/bof() do not read into the buffer
}

TEST_P(CursorTest, PositionsByValueByRecordAndByRecordNumber) {
    // Three clients named "SAME" (recnos 1..3) between "A" and "Z".
    for (const char* n : {"SAME", "SAME", "SAME", "A", "Z"}) {
        st->CLIENTS.clear();
        st->CLI.CLIENT = n;
        st->CLI.CLIENT_NO = static_cast<int32_t>(st->CLIENTS.records() + 1);
        ASSERT_TRUE(st->CLIENTS.add());
    }
    auto& f = st->CLIENTS;
    const int key = CLIENTS_KEYS::CLIENT_KEY;
    // set_from: next gets the first not below, previous the last not above.
    st->CLI.CLIENT = "SAME";
    ASSERT_TRUE(f.set_from(key));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.recno(), 1);
    st->CLI.CLIENT = "SAME";
    ASSERT_TRUE(f.set_from(key));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(f.recno(), 3);
    st->CLI.CLIENT = "M";   // between values
    ASSERT_TRUE(f.set_from(key));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT, "SAME");
    st->CLI.CLIENT = "M";
    ASSERT_TRUE(f.set_from(key));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT, "A");
    // set_at: that very record among equal values, both ways.
    st->CLI.CLIENT = "SAME";
    ASSERT_TRUE(f.set_at(key, 2));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.recno(), 2);
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.recno(), 3);
    st->CLI.CLIENT = "SAME";
    ASSERT_TRUE(f.set_at(key, 2));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(f.recno(), 2);
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(f.recno(), 1);
    // Record-number order.
    ASSERT_TRUE(f.set_recno(4));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT, "A");
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT, "Z");
    EXPECT_FALSE(f.next());
    // clear(-1) / clear(+1) values position before the first / after the last.
    f.clear(-1);
    ASSERT_TRUE(f.set_from(key));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT, "A");
    f.clear(1);
    ASSERT_TRUE(f.set_from(key));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT, "Z");
}

TEST_P(CursorTest, SkipMovesWithoutReading) {
    add_clients(10);
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLI_NO_KEY));
    ASSERT_TRUE(f.next());
    ASSERT_TRUE(f.skip(3));
    EXPECT_EQ(st->CLI.CLIENT_NO, 1);   // buffer untouched
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT_NO, 5);
    ASSERT_TRUE(f.skip(-2));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT_NO, 2);
    EXPECT_FALSE(f.skip(20));
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT_NO, 10);
}

TEST_P(CursorTest, DeletingUnderTheCursorKeepsItsPlace) {
    add_clients(5);
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    ASSERT_TRUE(f.next());
    ASSERT_TRUE(f.next());
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT_NO, 3);
    ASSERT_TRUE(f.del());
    EXPECT_FALSE(f.put());   // nothing current any more
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT_NO, 4);
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT_NO, 2);
    EXPECT_EQ(f.records(), 4);
    EXPECT_FALSE(f.get_recno(3));
    EXPECT_EQ(f.errorcode(), ERR_RECORD_NOT_FOUND);
}

// The cursor reads ahead; what it serves must still be the file as it is.
TEST_P(CursorTest, OwnWritesAreSeenByReadAhead) {
    add_clients(40);
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.next());   // batches are in flight now
    EXPECT_EQ(st->CLI.CLIENT_NO, 3);
    // Change record 5, delete record 6, add one that sorts between 7 and 8.
    ASSERT_TRUE(f.get_recno(5));
    st->CLI.ORDEREDBY = "changed";
    ASSERT_TRUE(f.put());
    ASSERT_TRUE(f.get_recno(6));
    ASSERT_TRUE(f.del());
    f.clear();
    st->CLI.CLIENT = "N007a";
    st->CLI.CLIENT_NO = 99;
    ASSERT_TRUE(f.add());
    std::vector<std::string> seen;
    for (int i = 0; i < 5 && f.next(); ++i) seen.push_back(st->CLI.CLIENT.str() + "/" + st->CLI.ORDEREDBY.str());
    EXPECT_EQ(seen, (std::vector<std::string>{"N004/", "N005/changed", "N007/", "N007a/", "N008/"}));
}

TEST_P(CursorTest, OtherStationsWritesAreSeenByReadAhead) {
    add_clients(40);
    auto other = station();
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.next());
    ASSERT_TRUE(other->CLIENTS.get_recno(5));
    other->CLI.ORDEREDBY = "by other";
    ASSERT_TRUE(other->CLIENTS.put());
    ASSERT_TRUE(other->CLIENTS.get_recno(6));
    ASSERT_TRUE(other->CLIENTS.del());
    other->CLIENTS.clear();
    other->CLI.CLIENT = "N007a";
    other->CLI.CLIENT_NO = 99;
    ASSERT_TRUE(other->CLIENTS.add());
    // A server tells its other stations of a commit a moment after it; any
    // request of this station's to the file's connection hears of it.
    EXPECT_EQ(f.records(), 40);
    std::vector<std::string> seen;
    for (int i = 0; i < 5 && f.next(); ++i) seen.push_back(st->CLI.CLIENT.str() + "/" + st->CLI.ORDEREDBY.str());
    EXPECT_EQ(seen, (std::vector<std::string>{"N004/", "N005/by other", "N007/", "N007a/", "N008/"}));
    // eof() peeks: a record added by the other station after the last one is seen.
    while (f.next()) {}
    EXPECT_TRUE(f.eof());
    other->CLIENTS.clear();
    other->CLI.CLIENT = "ZZ";
    other->CLI.CLIENT_NO = 100;
    ASSERT_TRUE(other->CLIENTS.add());
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(st->CLI.CLIENT, "ZZ");
}

TEST_P(CursorTest, APassOfSharedReadsSeesOneStateAndEndsBeforeAWrite) {
    add_clients(30);
    auto other = station();
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.begin_reads()) << st->error();
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLIENT_KEY));
    ASSERT_TRUE(f.next());
    // Another station's change made during the pass is not seen in it ...
    ASSERT_TRUE(other->CLIENTS.get_recno(2));
    other->CLI.ORDEREDBY = "by other";
    ASSERT_TRUE(other->CLIENTS.put()) << other->error();
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.ORDEREDBY, "");
    // ... and is once the pass ends.
    f.end_reads();
    ASSERT_TRUE(f.get_recno(2));
    EXPECT_EQ(st->CLI.ORDEREDBY, "by other");

    // A write of this station inside a pass ends the pass and is written.
    ASSERT_TRUE(f.begin_reads());
    ASSERT_TRUE(f.get_recno(3));
    st->CLI.ORDEREDBY = "by us";
    ASSERT_TRUE(f.put()) << st->error();
    ASSERT_TRUE(other->CLIENTS.get_recno(3));
    EXPECT_EQ(other->CLI.ORDEREDBY, "by us");
    f.end_reads();   // nothing left to end
    ASSERT_TRUE(f.get_recno(3));
    EXPECT_EQ(st->CLI.ORDEREDBY, "by us");
}

TEST_P(CursorTest, GetFindsTheFirstOfEqualValuesOrFails) {
    add_clients(3, "X");
    auto& f = st->CLIENTS;
    st->CLI.CLIENT = "dup";
    st->CLI.CLIENT_NO = 10;
    ASSERT_TRUE(f.add());
    st->CLI.CLIENT_NO = 11;
    ASSERT_TRUE(f.add());
    f.clear();
    st->CLI.CLIENT = "DUP ";   // case and trailing blanks do not matter in this key
    ASSERT_TRUE(f.get(CLIENTS_KEYS::CLIENT_KEY));
    EXPECT_EQ(st->CLI.CLIENT_NO, 10);
    EXPECT_EQ(f.recno(), 4);
    st->CLI.CLIENT_NO = 2;
    ASSERT_TRUE(f.get(CLIENTS_KEYS::CLI_NO_KEY));
    EXPECT_EQ(st->CLI.CLIENT, "X002");
    st->CLI.CLIENT_NO = 77;
    EXPECT_FALSE(f.get(CLIENTS_KEYS::CLI_NO_KEY));
    EXPECT_EQ(f.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(f.error(), "RECORD NOT FOUND");
    EXPECT_FALSE(f.get_recno(1234));
    EXPECT_EQ(f.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_TRUE(f.get_recno(1));
    EXPECT_EQ(f.errorcode(), 0);
    EXPECT_EQ(f.error(), "");
}

struct UniqueCase {
    const char* what;
    const char* first;
    const char* second;
    bool collides;
};

class UniqueKeyTest : public CursorBase, public ::testing::WithParamInterface<UniqueCase> {};

TEST_P(UniqueKeyTest, AddAndPutRefuseDuplicates) {
    const UniqueCase& c = GetParam();
    auto& f = st->PURC_ORD;
    f.clear();
    st->PUR.PO_NUM = 1;
    st->PUR.ORDERREF = c.first;
    ASSERT_TRUE(f.add());
    f.clear();
    st->PUR.PO_NUM = 2;
    st->PUR.ORDERREF = c.second;
    EXPECT_EQ(f.duplicate(PURC_ORD_KEYS::PO_REFERNCE), c.collides);
    EXPECT_EQ(f.add(), !c.collides);
    if (c.collides) {
        EXPECT_EQ(f.errorcode(), ERR_DUPLICATE_KEY);
        EXPECT_EQ(f.error(), "CREATES DUPLICATE KEY");
        EXPECT_EQ(f.records(), 1);
        // Put: a second order with another reference, then changed to the first's.
        st->PUR.ORDERREF = "OTHER";
        ASSERT_TRUE(f.add());
        st->PUR.ORDERREF = c.second;
        EXPECT_FALSE(f.put());
        EXPECT_EQ(f.errorcode(), ERR_DUPLICATE_KEY);
        ASSERT_TRUE(f.get_recno(f.recno()));
        EXPECT_EQ(st->PUR.ORDERREF, "OTHER");
    }
}

INSTANTIATE_TEST_SUITE_P(
    References, UniqueKeyTest,
    ::testing::Values(UniqueCase{"same", "REF 1", "REF 1", true}, UniqueCase{"case", "Ref 1", "REF 1", true},
                      UniqueCase{"trailing blank", "REF 1", "REF 1   ", true},
                      UniqueCase{"different", "REF 1", "REF 2", false},
                      // New purchase orders are reserved before their reference is typed.
                      UniqueCase{"both blank", "", "", false}),
    [](const auto& param_info) {
        std::string n = param_info.param.what;
        for (char& ch : n) if (ch == ' ') ch = '_';
        return n;
    });

TEST_P(CursorTest, UniqueNumberKeyRefusesOnAddAndPutAndDuplicateExcludesTheRecordItself) {
    add_clients(2);
    auto& f = st->CLIENTS;
    f.clear();
    st->CLI.CLIENT_NO = 2;
    st->CLI.CLIENT = "another";
    EXPECT_FALSE(f.add());
    EXPECT_EQ(f.errorcode(), ERR_DUPLICATE_KEY);
    EXPECT_EQ(f.records(), 2);
    ASSERT_TRUE(f.get_recno(1));
    EXPECT_FALSE(f.duplicate(CLIENTS_KEYS::CLI_NO_KEY));   // itself
    st->CLI.CLIENT_NO = 2;
    EXPECT_TRUE(f.duplicate(CLIENTS_KEYS::CLI_NO_KEY));
    EXPECT_FALSE(f.put());
    EXPECT_EQ(f.errorcode(), ERR_DUPLICATE_KEY);
    ASSERT_TRUE(f.get_recno(1));
    EXPECT_EQ(st->CLI.CLIENT_NO, 1);
    // Names of salespeople are unique regardless of case.
    st->SALESPER.clear();
    st->SAL.SALESPERSON = "Smith";
    ASSERT_TRUE(st->SALESPER.add());
    st->SAL.SALESPERSON = "SMITH";
    EXPECT_FALSE(st->SALESPER.add());
    EXPECT_EQ(st->SALESPER.errorcode(), ERR_DUPLICATE_KEY);
}

TEST_P(CursorTest, RecordNumbersAreNeverReused) {
    add_clients(3);
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.get_recno(3));
    ASSERT_TRUE(f.del());
    f.clear();
    st->CLI.CLIENT_NO = 3;
    ASSERT_TRUE(f.add());
    EXPECT_EQ(f.recno(), 4);
    ASSERT_TRUE(f.get_recno(4));
}

TEST_P(CursorTest, ClosedFilesOpenOnFirstUse) {
    add_clients(3);
    auto& f = st->CLIENTS;
    ASSERT_TRUE(f.close());
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.records(), 3);
    EXPECT_TRUE(f.is_open());
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.set(CLIENTS_KEYS::CLI_NO_KEY));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(st->CLI.CLIENT_NO, 1);
    ASSERT_TRUE(f.close());
    st->CLI.CLIENT_NO = 9;
    ASSERT_TRUE(f.add());
    EXPECT_EQ(f.access(), Access::Shared);
}

TEST_P(CursorTest, WritesWithoutACurrentRecordAreRefused) {
    auto& f = st->CLIENTS;
    EXPECT_FALSE(f.put());
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    EXPECT_FALSE(f.del());
    EXPECT_EQ(f.errorcode(), ERR_NOT_AVAILABLE);
    // A record deleted by another station: put finds it gone.
    add_clients(1);
    auto other = station();
    ASSERT_TRUE(f.get_recno(1));
    ASSERT_TRUE(other->CLIENTS.get_recno(1));
    ASSERT_TRUE(other->CLIENTS.del());
    st->CLI.ORDEREDBY = "late";
    EXPECT_FALSE(f.put());
    EXPECT_EQ(f.errorcode(), ERR_RECORD_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Storages, CursorTest, each_storage(), storage_name);

}  // namespace
}  // namespace orb::testing
