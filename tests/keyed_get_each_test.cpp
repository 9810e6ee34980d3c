// Many exact reads in one (KeyedFile::get_each): each value finds what get()
// finds with it, on each storage, whatever its text holds (case, quotes,
// backslashes, the marks of the server's arrays), on keys of several
// components and of equal values; a value without a record gets a blank
// one. The buffer, the current record, the cursor and an armed hold are
// left alone, and what another station has just committed is what the
// next reads find.
#include <cstring>
#include <string>
#include <vector>

#include "support/keyed.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb::testing {
namespace {

class GetEach : public OnEachStorage<> {
protected:
    void SetUp() override {
        OnEachStorage<>::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Part numbers with what an array's text must quote, and one blank.
        for (const char* part : {"A100", "Widget", "QUOTE\"D", "BACK\\SLASH", "{BRACE,COMMA}", "NULL", "",
                                 "TWO WORDS", "CAF\xC3\x89"})
            put_record(st->INVNTORY, [&](InvntoryRec& r) {
                r.PARTNUM = part;
                r.GROUPNAME = "TOOLS";
                r.PRODDESC = std::string("ITEM [") + part + "]";
                r.CLASS1 = 10;
            });
    }

    // The item PART as get() reads it: its record number (0 none) and record.
    std::pair<int64_t, InvntoryRec> got_one(const std::string& part) {
        st->INVNTORY.clear();
        st->INV.PARTNUM = part;
        if (!st->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) {
            EXPECT_EQ(st->INVNTORY.errorcode(), ERR_RECORD_NOT_FOUND) << st->INVNTORY.error();
            return {0, InvntoryRec{}};
        }
        return {st->INVNTORY.recno(), st->INV};
    }
};

INSTANTIATE_TEST_SUITE_P(Storages, GetEach, each_storage(), storage_name);

TEST_P(GetEach, EachPartNumberFindsTheItemGetFindsWithIt) {
    struct Lookup {
        std::string part;   // the value read by
        std::string found;  // the part number of the item found; "-" none
    };
    const std::vector<Lookup> lookups = {
        {"A100", "A100"},
        {"widget", "Widget"},           // the key ignores case
        {"ZZZ", "-"},
        {"A100", "A100"},               // a value asked twice is found twice
        {"quote\"d", "QUOTE\"D"},
        {"back\\slash", "BACK\\SLASH"},
        {"{brace,comma}", "{BRACE,COMMA}"},
        {"{BRACE", "-"},
        {"null", "NULL"},               // the word, not the server's null
        {"", ""},                       // the blank part number is a value like any
        {"two words", "TWO WORDS"},
        {"caf\xC3\xA9", "-"},           // case is folded in ASCII alone
        {"CAF\xC3\x89", "CAF\xC3\x89"},
    };
    std::vector<InvntoryRec> recs(lookups.size());
    std::vector<int64_t> recnos(lookups.size(), -1);
    int want_found = 0;
    for (size_t i = 0; i < lookups.size(); ++i) {
        recs[i].PARTNUM = lookups[i].part;
        recs[i].COST = 99;   // no record found keeps anything of what was asked
        if (lookups[i].found != "-") ++want_found;
    }
    ASSERT_EQ(st->INVNTORY.get_each(INVNTORY_KEYS::BY_PARTNUM, static_cast<int>(recs.size()), recs.data(),
                                    recnos.data()),
              want_found)
        << st->INVNTORY.error();
    EXPECT_EQ(st->INVNTORY.errorcode(), ERR_NONE);
    const Layout& L = st->INVNTORY.layout();
    for (size_t i = 0; i < lookups.size(); ++i) {
        SCOPED_TRACE("part number \"" + lookups[i].part + "\"");
        const auto [recno, one] = got_one(lookups[i].part);
        EXPECT_EQ(recnos[i], recno);
        if (lookups[i].found == "-") {
            EXPECT_EQ(recnos[i], 0);
            InvntoryRec blank{};
            L.clear(&blank, 0);
            EXPECT_TRUE(L.equal(&recs[i], &blank)) << "not a blank record: " << recs[i].PARTNUM.str();
            continue;
        }
        EXPECT_NE(recnos[i], 0);
        EXPECT_EQ(recs[i].PARTNUM.str(), lookups[i].found);
        EXPECT_EQ(recs[i].PRODDESC.str(), "ITEM [" + lookups[i].found + "]");
        EXPECT_TRUE(L.equal(&recs[i], &one)) << "not the record get() reads";
    }
}

// ITE:PRC_ORD_KEY (a number and a real, equal values allowed): each value
// finds the first of its records in the key's order, the lowest record
// number, as get() does; a real is its exact value.
TEST_P(GetEach, AKeyOfSeveralComponentsFindsTheFirstOfEqualValues) {
    struct Line {
        int32_t order;
        double price;
    };
    const double near_third = 0.1 + 0.2;   // not 0.3
    const Line lines[] = {{1, 10.5}, {1, 10.5}, {2, 10.5}, {1, near_third}, {1, -3.25}, {1, 10.5}};
    std::vector<int64_t> stored;
    for (const Line& l : lines)
        stored.push_back(put_record(st->ITEM_ORD, [&](ItemOrdRec& r) {
            r.ORDER_NUM = l.order;
            r.ORDERPRICE = l.price;
            r.PART_NUM = "P" + std::to_string(stored.size());
        }));
    struct Lookup {
        Line value;
        int64_t want;   // the record found, 0 none
    };
    const std::vector<Lookup> lookups = {
        {{1, 10.5}, stored[0]}, {{2, 10.5}, stored[2]}, {{1, near_third}, stored[3]}, {{1, 0.3}, 0},
        {{1, -3.25}, stored[4]}, {{3, 10.5}, 0},        {{-1, 10.5}, 0},
    };
    std::vector<ItemOrdRec> recs(lookups.size());
    std::vector<int64_t> recnos(lookups.size());
    for (size_t i = 0; i < lookups.size(); ++i) {
        recs[i].ORDER_NUM = lookups[i].value.order;
        recs[i].ORDERPRICE = lookups[i].value.price;
    }
    ASSERT_EQ(st->ITEM_ORD.get_each(ITEM_ORD_KEYS::PRC_ORD_KEY, static_cast<int>(recs.size()), recs.data(),
                                    recnos.data()),
              4)
        << st->ITEM_ORD.error();
    for (size_t i = 0; i < lookups.size(); ++i) {
        SCOPED_TRACE("order " + std::to_string(lookups[i].value.order) + " at " + std::to_string(lookups[i].value.price));
        EXPECT_EQ(recnos[i], lookups[i].want);
        st->ITEM_ORD.clear();
        st->ITE.ORDER_NUM = lookups[i].value.order;
        st->ITE.ORDERPRICE = lookups[i].value.price;
        EXPECT_EQ(st->ITEM_ORD.get(ITEM_ORD_KEYS::PRC_ORD_KEY) ? st->ITEM_ORD.recno() : 0, recnos[i]);
        if (recnos[i] != 0) {
            EXPECT_EQ(recs[i].PART_NUM.str(), st->ITE.PART_NUM.str());
        }
    }
}

// The reads take nothing from the file's state: the buffer, the current
// record and the cursor stay, and an armed hold waits for the next single
// read, which holds the record it reads.
TEST_P(GetEach, TheBufferTheCursorAndAnArmedHoldAreLeftAlone) {
    auto& f = st->INVNTORY;
    std::vector<int64_t> order;   // the record numbers by part number
    ASSERT_TRUE(f.set(INVNTORY_KEYS::BY_PARTNUM));
    while (f.next()) order.push_back(f.recno());
    ASSERT_GE(order.size(), 3u);
    ASSERT_TRUE(f.set(INVNTORY_KEYS::BY_PARTNUM));
    ASSERT_TRUE(f.next()) << f.error();
    ASSERT_TRUE(f.next()) << f.error();
    const InvntoryRec buffer = st->INV;
    const int64_t current = f.recno();
    ASSERT_EQ(current, order[1]);
    const int64_t third = order[2];

    f.hold(0);
    InvntoryRec recs[2]{};
    int64_t recnos[2];
    recs[0].PARTNUM = "A100";
    recs[1].PARTNUM = "NULL";
    ASSERT_EQ(f.get_each(INVNTORY_KEYS::BY_PARTNUM, 2, recs, recnos), 2) << f.error();
    EXPECT_EQ(f.held_recno(), 0) << "a record held by the reads of many";
    EXPECT_TRUE(f.layout().equal(&st->INV, &buffer)) << "the buffer changed";
    EXPECT_EQ(f.recno(), current);
    ASSERT_TRUE(f.next()) << f.error();
    EXPECT_EQ(f.recno(), third) << "the cursor moved";
    EXPECT_EQ(f.held_recno(), third) << "the armed hold did not go to the next read";
    EXPECT_TRUE(f.release());
}

TEST_P(GetEach, NoReadsAskedForIsNoneDoneAndRecordOrderIsNoKey) {
    auto& f = st->INVNTORY;
    InvntoryRec rec{};
    int64_t recno = -1;
    EXPECT_EQ(f.get_each(INVNTORY_KEYS::BY_PARTNUM, 0, &rec, &recno), 0);
    EXPECT_EQ(f.errorcode(), ERR_NONE);
    EXPECT_EQ(recno, -1);
    for (int key : {KeyedFile::RECORD_ORDER, static_cast<int>(f.layout().keys.size()), -2}) {
        SCOPED_TRACE("key " + std::to_string(key));
        EXPECT_EQ(f.get_each(key, 1, &rec, &recno), -1);
        EXPECT_EQ(f.errorcode(), ERR_DATABASE);
        EXPECT_EQ(f.error(), NO_SUCH_KEY_TEXT);
    }
}

// Another station's commit, a moment ago in the same process (its word of
// it may not have reached this station yet), is what the next reads find:
// nothing is served from an earlier read.
TEST_P(GetEach, WhatAnotherStationJustCommittedIsWhatTheNextReadsFind) {
    auto other = station();
    auto read_two = [&](std::vector<InvntoryRec>& recs, std::vector<int64_t>& recnos) {
        recs.assign(2, InvntoryRec{});
        recnos.assign(2, 0);
        recs[0].PARTNUM = "A100";
        recs[1].PARTNUM = "WIDGET";
        return st->INVNTORY.get_each(INVNTORY_KEYS::BY_PARTNUM, 2, recs.data(), recnos.data());
    };
    std::vector<InvntoryRec> recs;
    std::vector<int64_t> recnos;
    ASSERT_EQ(read_two(recs, recnos), 2) << st->error();
    const int64_t widget = recnos[1];

    other->INV.PARTNUM = "A100";
    ASSERT_TRUE(other->INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) << other->error();
    other->INV.COST = 42.5;
    other->INV.TAXABLE = "NO";
    ASSERT_TRUE(other->INVNTORY.put()) << other->error();
    ASSERT_TRUE(other->INVNTORY.get_recno(widget)) << other->error();
    ASSERT_TRUE(other->INVNTORY.del()) << other->error();

    ASSERT_EQ(read_two(recs, recnos), 1) << st->error();
    EXPECT_DOUBLE_EQ(recs[0].COST, 42.5);
    EXPECT_EQ(recs[0].TAXABLE.str(), "NO");
    EXPECT_EQ(recnos[1], 0) << "the deleted item was found";

    put_record(other->INVNTORY, [](InvntoryRec& r) { r.PARTNUM = "WIDGET"; });
    ASSERT_EQ(read_two(recs, recnos), 2) << st->error();
    EXPECT_EQ(recnos[1], other->INVNTORY.recno());
}

}  // namespace
}  // namespace orb::testing
