// The ITEM_ORD file (ITEM_ORD.DAT).
// Its record struct ItemOrdRec, the numbers ITEM_ORD_FIELDS:: and ITEM_ORD_KEYS::, and its
// Layout (layout_of<ItemOrdRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

// CLIENT_NO and DATE are held on each line because a key can only be built from fields of its own
// record, and PICK_LST_KEY needs both.
#define ORB_ITEM_ORD_FIELDS(F)   \
    F(ORDER_NUM, LONG)           \
    F(PART_NUM, STRING<20>)      \
    F(CLIENT_NO, LONG)           \
    F(DATE, LONG)                \
    F(QTY, LONG)                 \
    F(UNITCOST, REAL)            \
    F(PRODDESC, STRING<35>)      \
    F(LOCATION, LONG)            \
    F(PROD_SIZE, DECIMAL<4, 1>)  \
    F(SERIAL_NUM, STRING<35>)    \
    F(ORDERPRICE, REAL)
// Empty, but it must exist: the record and layout generators expand it for every file.
#define ORB_ITEM_ORD_MEMO(M)
// No key is unique, so an order may hold the same part twice.
#define ORB_ITEM_ORD_KEYS(K)                                    \
    K(ORD_KEY, DUPS, NOCASE, ORDER_NUM)                         \
    K(PRC_ORD_KEY, DUPS, NOCASE, ORDER_NUM, ORDERPRICE)         \
    K(PICK_LST_KEY, DUPS, NOCASE, LOCATION, CLIENT_NO, DATE)    \
    K(PICK_LST_K2, DUPS, NOCASE, LOCATION, PART_NUM)
#define ORB_ITEM_ORD_FILE(X) X(ItemOrdRec, ITEM_ORD, "ITEM_ORD.DAT", ITE, 1)

ORB_ITEM_ORD_FILE(ORB_GEN_RECORD)

}  // namespace orb
