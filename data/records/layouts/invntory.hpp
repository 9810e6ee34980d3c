// The INVNTORY file (INVNTORY.DAT).
// Its record struct InvntoryRec, the numbers INVNTORY_FIELDS:: and INVNTORY_KEYS::, and its
// Layout (layout_of<InvntoryRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

// Quantities on hand and on order are REAL and can hold fractions, whereas QTY on an order line
// (ITEM_ORD) is a whole LONG.
#define ORB_INVNTORY_FIELDS(F)   \
    F(PARTNUM, STRING<20>)       \
    F(GROUPNAME, STRING<25>)     \
    F(PRODDESC, STRING<35>)      \
    F(COST, REAL)                \
    F(MFGRETAIL, REAL)           \
    F(CLASS1, REAL)              \
    F(CLASS2, REAL)              \
    F(CLASS3, REAL)              \
    F(STOCK_ADJUST, STRING<3>)   \
    F(TAXABLE, STRING<3>)        \
    F(VENDOR, STRING<32>)        \
    F(NOTES1, STRING<27>)        \
    F(NOTES2, STRING<27>)        \
    F(NOTES3, STRING<27>)        \
    F(NOTES4, STRING<27>)        \
    F(PROD_SIZE, DECIMAL<4, 1>)  \
    F(PROD_WEIGHT, DECIMAL<5, 2>) \
    F(LOCATION, LONG)            \
    F(ON_HAND, REAL)             \
    F(ON_ORDER, REAL)            \
    F(MIN_QTY, REAL)
#define ORB_INVNTORY_MEMO(M) M(COMMENTS, 108)
// BY_PARTNUM makes a part number unique across all groups whatever its letter case: "ab-1" and
// "AB-1" collide. The longer keys end in PARTNUM, which gives items with equal leading parts a
// fixed order. In BY_GROUP_PRC, an item with CLASS1 9.50 comes before one with 12.00 in the same
// group, and equal prices fall back to the part number.
#define ORB_INVNTORY_KEYS(K)                                          \
    K(BY_GROUP, UNIQUE, NOCASE, GROUPNAME, PARTNUM)                   \
    K(BY_PARTNUM, UNIQUE, NOCASE, PARTNUM)                            \
    K(BY_VENDOR, DUPS, NOCASE, VENDOR, GROUPNAME, PARTNUM)            \
    K(BY_LOCATION, DUPS, NOCASE, LOCATION, GROUPNAME, PARTNUM)        \
    K(BY_GROUP_PRC, DUPS, NOCASE, GROUPNAME, CLASS1, PARTNUM)
#define ORB_INVNTORY_FILE(X) X(InvntoryRec, INVNTORY, "INVNTORY.DAT", INV, 1)

ORB_INVNTORY_FILE(ORB_GEN_RECORD)

}  // namespace orb
