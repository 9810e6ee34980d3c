// A named mass-update pass keeps its progress in the file, batch by batch,
// so that a pass cut short can be told afterwards; a pass that ends leaves
// nothing.
#include <optional>
#include <stdexcept>

#include "support/keyed.hpp"
#include "data/records/layouts/invntory.hpp"

namespace orb {
namespace {

using testing::KeyedTest;
using testing::OnEachStorage;
using testing::each_storage;
using testing::storage_name;

class PassProgressBase : public KeyedTest {
protected:
    using KeyedTest::KeyedTest;
    void SetUp() override {
        KeyedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 1; i <= 5; ++i) {
            st->INVNTORY.clear();
            st->INV.PARTNUM = "P" + std::to_string(i);
            st->INV.COST = i;
            ASSERT_TRUE(st->INVNTORY.add()) << st->error();
        }
    }
    static const std::vector<int>& prices() {
        static const std::vector<int> f = {INVNTORY_FIELDS::CLASS1};
        return f;
    }
    static void bump(void* rec) { static_cast<InvntoryRec*>(rec)->CLASS1 += 1; }
};
using PassProgress = OnEachStorage<PassProgressBase>;

class PassProgressBatches : public PassProgressBase, public ::testing::WithParamInterface<int> {};

// What another station reads while the pass runs, after each batch: the
// records done so far of all, until the last batch, which removes it.
TEST_P(PassProgressBatches, EachBatchRecordsHowFarThePassGotAndTheLastRemovesIt) {
    const int batch = GetParam();
    auto other = station();
    std::vector<int64_t> seen;
    KeyedFile::PassCount n;
    ASSERT_TRUE(st->INVNTORY.rewrite_each(prices(), bump, &n, batch, "reprice", [&](const KeyedFile::PassCount& c) {
        const auto p = other->INVNTORY.unfinished_pass("reprice");
        EXPECT_EQ(other->errorcode(), 0) << other->error();
        if (c.rewritten < 5) {
            ASSERT_TRUE(p.has_value()) << "after " << c.rewritten;
            EXPECT_EQ(p->done, c.rewritten);
            EXPECT_EQ(p->total, 5);
            seen.push_back(p->done);
        } else {
            EXPECT_FALSE(p.has_value()) << "the last batch removes it";
        }
    })) << st->error();
    EXPECT_EQ(n.rewritten, 5);
    std::vector<int64_t> want;
    for (int64_t d = batch; d < 5; d += batch) want.push_back(d);
    EXPECT_EQ(seen, want);
    EXPECT_FALSE(other->INVNTORY.unfinished_pass("reprice").has_value());
    EXPECT_FALSE(st->INVNTORY.unfinished_pass("reprice").has_value());
}

// 1 and 5 divide the file: the pass ends with an empty batch.
INSTANTIATE_TEST_SUITE_P(Batches, PassProgressBatches, ::testing::Values(1, 2, 3, 5, 6));

TEST_P(PassProgress, APassCutShortStaysToldUntilANewPassOfItsNameEnds) {
    EXPECT_FALSE(st->INVNTORY.unfinished_pass("reprice").has_value()) << "a file without the table";
    EXPECT_EQ(st->errorcode(), 0);
    // Cut after its first batch (the station went away at that point).
    EXPECT_THROW(st->INVNTORY.rewrite_each(prices(), bump, nullptr, 2, "reprice",
                                           [](const KeyedFile::PassCount&) { throw std::runtime_error("cut"); }),
                 std::runtime_error);
    st.reset();
    auto next = station();
    const auto left = next->INVNTORY.unfinished_pass("reprice");
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->done, 2);
    EXPECT_EQ(left->total, 5);
    EXPECT_EQ(left->started_ms, clock.now_ms());
    EXPECT_FALSE(next->INVNTORY.unfinished_pass("another").has_value());
    // A pass without a name leaves it as it is.
    ASSERT_TRUE(next->INVNTORY.rewrite_each(prices(), bump, nullptr, 2)) << next->error();
    EXPECT_TRUE(next->INVNTORY.unfinished_pass("reprice").has_value());
    // Its own name again: started over, it ends and the row goes.
    ASSERT_TRUE(next->INVNTORY.rewrite_each(prices(), bump, nullptr, 2, "reprice")) << next->error();
    EXPECT_FALSE(next->INVNTORY.unfinished_pass("reprice").has_value());
    ASSERT_TRUE(next->INVNTORY.get_recno(1));
    EXPECT_EQ(next->INV.CLASS1, 3) << "three passes reached the first record";
    ASSERT_TRUE(next->INVNTORY.get_recno(5));
    EXPECT_EQ(next->INV.CLASS1, 2) << "two reached the last";
}

INSTANTIATE_TEST_SUITE_P(Storages, PassProgress, each_storage(), storage_name);

}  // namespace
}  // namespace orb
