// Receiving purchase orders as the purchase-order screen calls it, with the
// highlighted line (or order) in its buffer: a line back-ordered or
// transferred into stock, a whole order transferred and closed, the stock of
// a line moved once however often and by however many stations it is
// transferred, and a station's start completing a transfer a stopped
// station left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "purchasing/receiving.hpp"
#include "runtime/base/money.hpp"
#include "shell/engines/open_files.hpp"
#include "support/screens.hpp"

namespace orb {
namespace {

using namespace orb::testing;

constexpr int32_t kPo = 12;

struct Stock {
    double on_hand, on_order;
};

struct Receiving : ScreenTest {
    // The files shared, for the other stations on the directory.
    void SetUp() override {
        ASSERT_TRUE(st->COMPANY.get_recno(1)) << st->COMPANY.error();
        st->COM.NETWORKED = "Y";
        ASSERT_TRUE(st->COMPANY.put()) << st->COMPANY.error();
        st->COMPANY.close();
        G_OPENFILES(*st);
    }

    // Another station's files opened, shared as this one's.
    static void open_shared(TestStation& other) {
        other->COM.NETWORKED = "Y";
        G_OPENFILES(*other);
    }

    // An item of PART with its stock; KEEPS: its stock is kept ("YES").
    int64_t add_item(const char* part, Stock s, bool keeps = true) {
        return put_item(*st, part, "PARTS", 2.5, 4, 3.5, 3, [&](InvntoryRec& r) {
            r.STOCK_ADJUST = keeps ? "YES" : "NO";
            r.ON_HAND = s.on_hand;
            r.ON_ORDER = s.on_order;
        });
    }
    int64_t add_order(int32_t po, const char* open = "OPEN") {
        return put_record(st->PURC_ORD, [&](PurcOrdRec& p) {
            p.PO_NUM = po;
            p.DATE = date_from_ymd(2026, 12, 1);
            p.OPEN = open;
            p.SHIPPING = 4;
        });
    }
    int64_t add_line(int32_t po, const char* part, int32_t qty, const char* status = "O") {
        return put_record(st->ITEM_PO, [&](ItemPoRec& l) {
            l.PO_NUM = po;
            l.INV_STATUS = status;
            l.PART_NUM = part;
            l.QTY = qty;
            l.ORDERPRICE = 2.5;
            l.PRODDESC = std::string("ITEM ") + part;
        });
    }

    // The line (order) read into the buffer, as the screen's list leaves it.
    void highlight_line(Station& s, int64_t line) { ASSERT_TRUE(s.ITEM_PO.get_recno(line)) << s.ITEM_PO.error(); }
    void highlight_order(Station& s, int64_t order) { ASSERT_TRUE(s.PURC_ORD.get_recno(order)) << s.PURC_ORD.error(); }

    Stock stock(const char* part) {
        st->INVNTORY.clear();
        st->INV.PARTNUM = part;
        EXPECT_TRUE(st->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << part;
        return {st->INV.ON_HAND, st->INV.ON_ORDER};
    }
    void expect_stock(const char* part, Stock want) {
        const Stock s = stock(part);
        EXPECT_DOUBLE_EQ(s.on_hand, want.on_hand) << part << " on hand";
        EXPECT_DOUBLE_EQ(s.on_order, want.on_order) << part << " on order";
    }
    std::string status(int64_t line) { return stored_record(st->ITEM_PO, line).INV_STATUS.str(); }
    std::string order_status(int64_t order) { return stored_record(st->PURC_ORD, order).OPEN.str(); }
    // Whether any row of the screen shows TEXT.
    bool shows(const std::string& text) const {
        for (int row = 1; row <= 25; ++row)
            if (t.text(row, 1, 80).find(text) != std::string::npos) return true;
        return false;
    }
    size_t notes() {
        const auto n = st->COMPANY.sources("TRANSFER");
        EXPECT_TRUE(n.has_value()) << st->COMPANY.error();
        return n ? n->size() : 0;
    }
};

// ---------------------------------------------------------------- one line
// F3 on a line: its quantity into stock when the item keeps stock, on order
// down to no lower than 0, and the line "T" in every case.
TEST_F(Receiving, TransferringALineMovesItsQuantityIntoStockWhenTheItemKeepsStock) {
    struct Case {
        const char* what;
        Stock before;
        int32_t qty;
        bool keeps;
        const char* status;
        Stock after;
    };
    const Case cases[] = {
        {"all that was on order arrives", {10, 5}, 5, true, "O", {15, 0}},
        {"more than was on order: on order stops at 0", {10, 2}, 5, true, "O", {15, 0}},
        {"part of what is on order", {0, 30}, 12, true, "O", {12, 18}},
        {"a back-ordered line", {10, 5}, 5, true, "B", {15, 0}},
        {"an item that keeps no stock", {10, 5}, 5, false, "O", {10, 5}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string part = "P" + std::to_string(++n);
        add_item(part.c_str(), c.before, c.keeps);
        add_order(kPo + n);
        const int64_t line = add_line(kPo + n, part.c_str(), c.qty, c.status);
        highlight_line(*st, line);
        ADJ_INV_PO(*st);
        expect_stock(part.c_str(), c.after);
        EXPECT_EQ(status(line), "T");
        EXPECT_EQ(st->ITP.INV_STATUS.str(), "T") << "the buffer holds the line as written";
        const ItemPoRec written = stored_record(st->ITEM_PO, line);
        EXPECT_EQ(written.QTY, c.qty) << "the line's quantity is not changed";
        EXPECT_EQ(cents(written.ORDERPRICE), 250) << "nor its price";
    }
}

// F3 a second time, also from a list that still shows the line as ordered
// (another station transferred it meanwhile), and after a station stopped
// between moving the stock and marking the line: the stock moves once.
TEST_F(Receiving, ALineTransferredAgainMovesItsStockOnce) {
    add_item("A100", {10, 8});
    add_order(kPo);
    const int64_t line = add_line(kPo, "A100", 5);
    highlight_line(*st, line);
    ADJ_INV_PO(*st);
    ADJ_INV_PO(*st);
    expect_stock("A100", {15, 3});

    // Another station, its list read before the transfer.
    TestStation b{dir.path()};
    open_shared(b);
    add_item("B200", {0, 6});
    const int64_t other = add_line(kPo, "B200", 6);
    highlight_line(*b, other);
    highlight_line(*st, other);
    ADJ_INV_PO(*st);
    ADJ_INV_PO(*b);
    expect_stock("B200", {6, 0});
    EXPECT_EQ(status(other), "T");

    // Stopped after the movement, before the mark: the retry marks it.
    const int64_t item = add_item("C300", {1, 4});
    const int64_t stopped = add_line(kPo, "C300", 4);
    ASSERT_EQ(st->INVNTORY.move(item, {{INVNTORY_FIELDS::ON_HAND, 4, {}}, {INVNTORY_FIELDS::ON_ORDER, -4, 0.0}},
                                {"ITEM_PO", kPo, stopped, "RECEIVED"}),
              KeyedFile::Moved::DONE);
    highlight_line(*st, stopped);
    ADJ_INV_PO(*st);
    expect_stock("C300", {5, 0});
    EXPECT_EQ(status(stopped), "T");
}

// A line whose part number names no item is still marked, and nothing else
// is written.
TEST_F(Receiving, ALineWithoutItsItemIsStillMarked) {
    add_item("A100", {10, 5});
    add_order(kPo);
    const int64_t gone = add_line(kPo, "GONE-1", 5);
    const int64_t blank = add_line(kPo, "", 2, "B");
    for (const int64_t line : {gone, blank}) {
        highlight_line(*st, line);
        ADJ_INV_PO(*st);
        EXPECT_EQ(status(line), "T");
    }
    expect_stock("A100", {10, 5});
    EXPECT_EQ(st->INVNTORY.records(), 1);
}

// F2: "O" becomes "B" with no quantity changed; a "T" line stays "T", also
// when the list still shows it as ordered.
TEST_F(Receiving, BackOrderingMarksALineNotYetTransferred) {
    add_item("A100", {10, 5});
    add_order(kPo);
    const int64_t ordered = add_line(kPo, "A100", 5);
    const int64_t done = add_line(kPo, "A100", 3, "T");
    highlight_line(*st, ordered);
    BACK_ORD(*st);
    EXPECT_EQ(status(ordered), "B");
    EXPECT_EQ(st->ITP.INV_STATUS.str(), "B");
    highlight_line(*st, done);
    BACK_ORD(*st);
    EXPECT_EQ(status(done), "T");

    TestStation b{dir.path()};
    open_shared(b);
    highlight_line(*b, ordered);   // shows "B"
    highlight_line(*st, ordered);
    ADJ_INV_PO(*st);
    BACK_ORD(*b);
    EXPECT_EQ(status(ordered), "T") << "a transferred line made back-ordered again from an old copy";
    expect_stock("A100", {15, 0});
}

// ---------------------------------------------------------------- a whole order
// F4 on an order with lines "B", "O" and "T", whichever is highlighted: the
// "B" and "O" lines into stock, the "T" line not, all "T", the order "TRAN".
// Two lines of one item both count. F4 again does nothing, also from a list
// that still shows the order open.
TEST_F(Receiving, TransferringAnOrderReceivesEveryLineNotYetTransferredAndClosesIt) {
    add_item("A100", {10, 20});
    add_item("B200", {0, 2});
    add_item("D400", {7, 7}, false);
    const int64_t order = add_order(kPo);
    add_order(kPo + 1);   // the next order, with a line of A100 of its own
    const int64_t next_line = add_line(kPo + 1, "A100", 9);
    const std::vector<int64_t> lines = {
        add_line(kPo, "A100", 4, "B"), add_line(kPo, "B200", 5, "O"), add_line(kPo, "A100", 3, "T"),
        add_line(kPo, "A100", 6, "O"), add_line(kPo, "D400", 1, "O"), add_line(kPo, "MISSING", 2, "O"),
    };
    highlight_line(*st, lines[1]);
    highlight_order(*st, order);
    PO_TRANS_ALL(*st);
    EXPECT_EQ(st->ITEM_PO.recno(), lines[1]) << "the highlighted line is in the buffer again";
    EXPECT_EQ(st->ITP.INV_STATUS.str(), "T") << "with its new status";
    expect_stock("A100", {20, 10});
    expect_stock("B200", {5, 0});
    expect_stock("D400", {7, 7});
    for (const int64_t l : lines) EXPECT_EQ(status(l), "T") << "line " << l;
    EXPECT_EQ(status(next_line), "O") << "a line of another order";
    EXPECT_EQ(order_status(order), "TRAN");
    EXPECT_EQ(st->PUR.OPEN.str(), "TRAN");
    EXPECT_EQ(notes(), 0u) << "the transfer's note is given up";

    PO_TRANS_ALL(*st);
    highlight_order(*st, order);
    st->PUR.OPEN = "OPEN";   // as a list read before the transfer shows it
    PO_TRANS_ALL(*st);
    expect_stock("A100", {20, 10});
    expect_stock("B200", {5, 0});
}

// Saving the header of a closed order opens it again: F4 then transfers
// only the lines not yet "T" (one added since).
TEST_F(Receiving, AnOrderOpenedAgainTransfersOnlyItsNewLines) {
    add_item("A100", {10, 5});
    const int64_t order = add_order(kPo);
    add_line(kPo, "A100", 5);
    highlight_order(*st, order);
    PO_TRANS_ALL(*st);
    expect_stock("A100", {15, 0});
    highlight_order(*st, order);
    st->PUR.OPEN = "OPEN";
    ASSERT_TRUE(st->PURC_ORD.put());
    const int64_t added = add_line(kPo, "A100", 2);
    highlight_order(*st, order);
    PO_TRANS_ALL(*st);
    expect_stock("A100", {17, 0});
    EXPECT_EQ(status(added), "T");
    EXPECT_EQ(order_status(order), "TRAN");
}

// A transfer another station finished meanwhile moves nothing again: its
// order is held and read afresh before anything moves.
TEST_F(Receiving, AnOrderAnotherStationTransferredMeanwhileMovesNothingAgain) {
    add_item("A100", {10, 5});
    const int64_t order = add_order(kPo);
    const int64_t line = add_line(kPo, "A100", 5);
    TestStation b{dir.path()};
    open_shared(b);
    highlight_order(*st, order);
    highlight_order(*b, order);
    PO_TRANS_ALL(*b);
    PO_TRANS_ALL(*st);
    expect_stock("A100", {15, 0});

    // A line of it transferred on one station, the order on the other.
    add_item("B200", {0, 9});
    const int64_t second = add_line(kPo, "B200", 9);
    highlight_order(*st, order);
    st->PUR.OPEN = "OPEN";
    ASSERT_TRUE(st->PURC_ORD.put());
    highlight_order(*st, order);
    highlight_line(*b, second);
    ADJ_INV_PO(*b);
    PO_TRANS_ALL(*st);
    expect_stock("B200", {9, 0});
    expect_stock("A100", {15, 0});
    EXPECT_EQ(status(line), "T");
}

// ---------------------------------------------------------------- a write refused
// A line whose stock could not be moved is not marked: the stop message
// says why, and F3 once the disk takes writes again moves it once.
TEST_F(Receiving, ALineWhoseStockCannotMoveStaysUntransferred) {
    add_item("A100", {10, 5});
    add_order(kPo);
    const int64_t line = add_line(kPo, "A100", 5);
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", "UPDATE"));
    highlight_line(*st, line);
    t.then([&] { EXPECT_TRUE(shows("Changing INVNTORY")); }).key(K_ENTER);
    run(ADJ_INV_PO);
    EXPECT_EQ(status(line), "O");
    expect_stock("A100", {10, 5});
    ASSERT_TRUE(refuse_writes(dir.path(), "INVNTORY", ""));
    highlight_line(*st, line);
    ADJ_INV_PO(*st);
    EXPECT_EQ(status(line), "T");
    expect_stock("A100", {15, 0});
}

// A whole order stopped by a line that could not be written keeps its note
// and stays open, none of its lines marked (they are marked together); F4
// once the disk takes writes again completes it, each line's stock moved
// once.
TEST_F(Receiving, AnOrderStoppedPartWayIsCompletedByTransferringItAgain) {
    add_item("A100", {10, 20});
    const int64_t order = add_order(kPo);
    const int64_t first = add_line(kPo, "A100", 4);
    const int64_t second = add_line(kPo, "A100", 6);
    ASSERT_TRUE(refuse_writes(dir.path(), "ITEM_PO", "UPDATE", "new.rk = " + std::to_string(second)));
    highlight_order(*st, order);
    t.then([&] {
         EXPECT_TRUE(shows("Changing ITEM_PO"));
         // Not held while the message waits: another station takes it at once.
         TestStation b{dir.path()};
         open_shared(b);
         b->PURC_ORD.hold(0);
         EXPECT_TRUE(b->PURC_ORD.get_recno(order)) << b->PURC_ORD.error();
     }).key(K_ENTER);
    run(PO_TRANS_ALL);
    expect_stock("A100", {20, 10});   // the stock of both lines moved first
    EXPECT_EQ(status(first), "O") << "the lines are marked in one transaction, or none";
    EXPECT_EQ(status(second), "O");
    EXPECT_EQ(order_status(order), "OPEN");
    EXPECT_EQ(notes(), 1u) << "the transfer is noted until it is done";
    ASSERT_TRUE(refuse_writes(dir.path(), "ITEM_PO", ""));
    highlight_order(*st, order);
    PO_TRANS_ALL(*st);
    expect_stock("A100", {20, 10});
    EXPECT_EQ(status(first), "T");
    EXPECT_EQ(status(second), "T");
    EXPECT_EQ(order_status(order), "TRAN");
    EXPECT_EQ(notes(), 0u);
}

// ---------------------------------------------------------------- the next start
// A whole-order transfer a station left part-way (noted, one line's stock
// moved and marked, another's moved only) is completed by the next start,
// each line's stock once; a held order is left to its station, and the
// notes of an order closed or gone are given up.
TEST_F(Receiving, TheNextStartCompletesATransferAStoppedStationLeft) {
    const int64_t a100 = add_item("A100", {10, 30});
    add_item("B200", {0, 4});
    const int64_t order = add_order(kPo);
    const int64_t first = add_line(kPo, "A100", 5);
    const int64_t second = add_line(kPo, "A100", 7);
    const int64_t third = add_line(kPo, "B200", 4);
    const auto receipt = [](double q) {
        return std::vector<KeyedFile::FieldMove>{{INVNTORY_FIELDS::ON_HAND, q, {}}, {INVNTORY_FIELDS::ON_ORDER, -q, 0.0}};
    };
    ASSERT_EQ(st->COMPANY.note(1, {"PURC_ORD", kPo, 0, "TRANSFER"}), KeyedFile::Moved::DONE);
    ASSERT_EQ(st->INVNTORY.move(a100, receipt(5), {"ITEM_PO", kPo, first, "RECEIVED"}), KeyedFile::Moved::DONE);
    ASSERT_EQ(st->INVNTORY.move(a100, receipt(7), {"ITEM_PO", kPo, second, "RECEIVED"}), KeyedFile::Moved::DONE);
    highlight_line(*st, first);
    st->ITP.INV_STATUS = "T";
    ASSERT_TRUE(st->ITEM_PO.put());
    // Another order noted and held by a station at work on it; one closed;
    // one deleted.
    const int64_t busy = add_order(kPo + 1);
    const int64_t busy_line = add_line(kPo + 1, "B200", 1);
    add_order(kPo + 2, "TRAN");
    for (int32_t po : {kPo + 1, kPo + 2, kPo + 3})
        ASSERT_EQ(st->COMPANY.note(1, {"PURC_ORD", po, 0, "TRANSFER"}), KeyedFile::Moved::DONE);
    TestStation b{dir.path()};
    open_shared(b);
    b->PURC_ORD.hold(0);
    ASSERT_TRUE(b->PURC_ORD.get_recno(busy)) << b->PURC_ORD.error();

    at_next_start([&](TestStation& next) {
        EXPECT_THAT(next.term->text(22, 1, 80),
                    ::testing::HasSubstr(" 1 order left unfinished by a stopped station now completed. "));
    });
    expect_stock("A100", {22, 18});
    expect_stock("B200", {4, 0});
    for (const int64_t l : {first, second, third}) EXPECT_EQ(status(l), "T") << "line " << l;
    EXPECT_EQ(order_status(order), "TRAN");
    EXPECT_EQ(status(busy_line), "O") << "the held order is left to its station";
    EXPECT_EQ(notes(), 1u) << "the held order's note alone is left";

    ASSERT_TRUE(b->PURC_ORD.release());
    TestStation later{dir.path()};
    open_shared(later);
    EXPECT_EQ(finish_receiving(*later), 1) << "free now, the other order is completed";
    EXPECT_EQ(status(busy_line), "T");
    expect_stock("B200", {5, 0});
    EXPECT_EQ(notes(), 0u);
    EXPECT_EQ(finish_receiving(*later), 0) << "nothing is left to complete";
}

}  // namespace
}  // namespace orb
