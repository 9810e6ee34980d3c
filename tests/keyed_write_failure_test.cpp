// A write that fails lets go of everything it took: the file's write lock
// and the holds' lock are free the moment it returns, so that the station's
// next write and every other station's writes and holds go on at once.
#include <functional>

#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb::testing {
namespace {

bool add(DataFiles& d, int no) {
    d.CLIENTS.clear();
    d.CLI.CLIENT_NO = no;
    d.CLI.CLIENT = "Client " + std::to_string(no);
    return d.CLIENTS.add();
}
bool read(DataFiles& d, int64_t r) {
    EXPECT_TRUE(d.CLIENTS.get_recno(r)) << d.error();
    return d.errorcode() == ERR_NONE;
}
bool hold(DataFiles& d, int64_t r) {
    d.CLIENTS.hold(0);
    return read(d, r) && d.CLIENTS.held_recno() == r;
}

struct FailingWrite {
    const char* what;
    int code;
    // Makes the first station's write fail; returns the write's result.
    std::function<bool(DataFiles& st, DataFiles& other)> run;
};

void PrintTo(const FailingWrite& c, std::ostream* os) { *os << c.what; }

class WriteFailureCases : public KeyedTest, public ::testing::WithParamInterface<FailingWrite> {
protected:
    std::unique_ptr<DataFiles> other = station();
    void SetUp() override {
        KeyedTest::SetUp();
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(add(*st, i)) << st->error();
        st->session.set_write_wait_ms(0);
    }
};

TEST_P(WriteFailureCases, LeavesNoLockBehind) {
    const FailingWrite& c = GetParam();
    EXPECT_FALSE(c.run(*st, *other));
    EXPECT_EQ(st->errorcode(), c.code) << st->error();
    // The other station writes and holds without waiting for anything.
    const int64_t t0 = clock.now_ms();
    ASSERT_TRUE(add(*other, 10)) << other->error();
    ASSERT_TRUE(hold(*other, 1));
    ASSERT_TRUE(other->CLIENTS.release());
    EXPECT_EQ(clock.now_ms(), t0);
    // And so does the station whose write failed.
    ASSERT_TRUE(add(*st, 11)) << st->error();
    ASSERT_TRUE(hold(*st, 1));
    st->CLI.CLIENT = "Saved";
    ASSERT_TRUE(st->CLIENTS.put()) << st->error();
    EXPECT_EQ(raw_query(dir.path() / "CLIENTS.DAT", "SELECT CLIENT FROM CLIENTS WHERE recno=1")[0][0], "Saved");
}

INSTANTIATE_TEST_SUITE_P(
    Keyed, WriteFailureCases,
    ::testing::Values(
        FailingWrite{"add_duplicate", ERR_DUPLICATE_KEY,
                     [](DataFiles& st, DataFiles&) { return add(st, 2); }},
        FailingWrite{"put_duplicate", ERR_DUPLICATE_KEY,
                     [](DataFiles& st, DataFiles&) {
                         EXPECT_TRUE(read(st, 3));
                         st.CLI.CLIENT_NO = 2;
                         return st.CLIENTS.put();
                     }},
        FailingWrite{"put_of_a_record_deleted_meanwhile", ERR_RECORD_NOT_FOUND,
                     [](DataFiles& st, DataFiles& other) {
                         EXPECT_TRUE(read(st, 3));
                         EXPECT_TRUE(read(other, 3));
                         EXPECT_TRUE(other.CLIENTS.del()) << other.error();
                         return st.CLIENTS.put();
                     }},
        FailingWrite{"put_of_a_record_another_station_holds", ERR_HELD,
                     [](DataFiles& st, DataFiles& other) {
                         EXPECT_TRUE(read(st, 3));
                         EXPECT_TRUE(hold(other, 3));
                         return st.CLIENTS.put();
                     }},
        FailingWrite{"del_of_a_record_another_station_holds", ERR_HELD,
                     [](DataFiles& st, DataFiles& other) {
                         EXPECT_TRUE(read(st, 3));
                         EXPECT_TRUE(hold(other, 3));
                         return st.CLIENTS.del();
                     }}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace orb::testing
