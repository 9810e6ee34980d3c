// Movements on SQLite when a write fails: the quantity and the movement's
// record go in together or not at all, so a movement that failed is one
// that did not happen and runs again as a whole. A user's SQLite tool sees
// the movements in the side table orb_moves.
#include "support/keyed.hpp"
#include "data/records/layouts/invntory.hpp"

namespace orb {
namespace {

using testing::KeyedTest;
using testing::put_record;
using testing::raw_exec;
using testing::raw_query;
using testing::refuse_writes;

class FailedMovement : public KeyedTest {
protected:
    int64_t item = 0;
    std::filesystem::path inv() const { return dir.path() / "INVNTORY.DAT"; }
    void SetUp() override {
        KeyedTest::SetUp();
        item = put_record(st->INVNTORY, [](InvntoryRec& r) {
            r.PARTNUM = "A";
            r.ON_HAND = 10;
            r.ON_ORDER = 4;
        });
        // One movement first, so that the side table is there to refuse writes.
        ASSERT_EQ(move({"ORDERS", 1, 1, "OUT"}), KeyedFile::Moved::DONE) << st->error();
    }
    KeyedFile::Moved move(const KeyedFile::MoveSource& src) {
        return st->INVNTORY.move(item, {{INVNTORY_FIELDS::ON_HAND, -1, {}}, {INVNTORY_FIELDS::ON_ORDER, -5, 0.0}}, src);
    }
    std::vector<std::string> stored() {
        return raw_query(inv(), "SELECT ON_HAND, ON_ORDER FROM INVNTORY WHERE recno=" + std::to_string(item)).at(0);
    }
};

TEST_F(FailedMovement, TheQuantityAndTheMovementGoInTogetherOrNotAtAll) {
    const std::vector<std::string> before = stored();
    EXPECT_EQ(before, (std::vector<std::string>{"9.0", "0.0"}));
    EXPECT_EQ(raw_query(inv(), "SELECT source, record, line, way, field, recno, delta FROM orb_moves ORDER BY field"),
              (std::vector<std::vector<std::string>>{{"ORDERS", "1", "1", "OUT", "ON_HAND", "1", "-1.0"},
                                                     {"ORDERS", "1", "1", "OUT", "ON_ORDER", "1", "-4.0"}}))
        << "what the floor let through is recorded";

    struct Case {
        const char* what;
        std::function<void()> refuse, allow;
    };
    const std::vector<Case> cases = {
        {"the quantity's write refused", [&] { ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", "UPDATE")); },
         [&] { ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", "")); }},
        {"the movement's record refused",
         [&] {
             raw_exec(inv(), "CREATE TRIGGER refuse_move BEFORE INSERT ON orb_moves WHEN NEW.field='ON_ORDER'"
                             " BEGIN SELECT RAISE(ABORT, 'DISK REFUSED'); END");
         },
         [&] { raw_exec(inv(), "DROP TRIGGER refuse_move"); }},
    };
    int32_t order = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyedFile::MoveSource src{"ORDERS", order++, 1, "OUT"};
        const std::vector<std::string> was = stored();
        c.refuse();
        EXPECT_EQ(move(src), KeyedFile::Moved::FAILED);
        EXPECT_NE(st->error().find("DISK REFUSED"), std::string::npos) << st->error();
        EXPECT_EQ(stored(), was);
        EXPECT_EQ(st->INVNTORY.moved(src), 0);
        c.allow();
        EXPECT_EQ(move(src), KeyedFile::Moved::DONE) << st->error();
        EXPECT_EQ(move(src), KeyedFile::Moved::ALREADY) << st->error();
    }
    EXPECT_EQ(stored(), (std::vector<std::string>{"7.0", "0.0"}));

    // Taking back fails whole too, and then goes once.
    const KeyedFile::MoveSource first{"ORDERS", 1, 1, "OUT"};
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", "UPDATE", "NEW.ON_ORDER > 0"));
    EXPECT_EQ(st->INVNTORY.move_back(first), KeyedFile::Moved::FAILED);
    EXPECT_EQ(stored(), (std::vector<std::string>{"7.0", "0.0"}));
    EXPECT_EQ(st->INVNTORY.moved(first), 1);
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", ""));
    EXPECT_EQ(st->INVNTORY.move_back(first), KeyedFile::Moved::DONE) << st->error();
    EXPECT_EQ(st->INVNTORY.move_back(first), KeyedFile::Moved::ALREADY) << st->error();
    EXPECT_EQ(stored(), (std::vector<std::string>{"8.0", "4.0"}));
}

// The first movement of a file refused: its side table goes with the
// transaction undone, and the next movement makes it again and goes in.
class FirstMovement : public KeyedTest {};

TEST_F(FirstMovement, AFileWhoseFirstMovementFailedTakesTheNext) {
    const int64_t item = put_record(st->INVNTORY, [](InvntoryRec& r) {
        r.PARTNUM = "A";
        r.ON_HAND = 10;
    });
    const auto move = [&](int32_t order) {
        return st->INVNTORY.move(item, {{INVNTORY_FIELDS::ON_HAND, 3, {}}}, {"ITEM_PO", order, 1, "RECEIVED"});
    };
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", "UPDATE"));
    EXPECT_EQ(move(1), KeyedFile::Moved::FAILED);
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", ""));
    EXPECT_EQ(move(1), KeyedFile::Moved::DONE) << st->error();
    EXPECT_EQ(move(1), KeyedFile::Moved::ALREADY) << st->error();
    EXPECT_EQ(raw_query(dir.path() / "INVNTORY.DAT", "SELECT ON_HAND FROM INVNTORY").at(0).at(0), "13.0");
}

}  // namespace
}  // namespace orb
