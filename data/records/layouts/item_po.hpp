// The ITEM_PO file (ITEM_PO.DAT).
// Its record struct ItemPoRec, the numbers ITEM_PO_FIELDS:: and ITEM_PO_KEYS::, and its
// Layout (layout_of<ItemPoRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_ITEM_PO_FIELDS(F)    \
    F(PO_NUM, LONG)              \
    F(INV_STATUS, STRING<1>)     \
    F(PART_NUM, STRING<20>)      \
    F(DATE, LONG)                \
    F(QTY, LONG)                 \
    F(PRODDESC, STRING<35>)      \
    F(UNITCOST, REAL)            \
    F(ORDERPRICE, REAL)
#define ORB_ITEM_PO_MEMO(M)
#define ORB_ITEM_PO_KEYS(K)                                     \
    K(ORD_KEY, DUPS, NOCASE, PO_NUM, INV_STATUS, PART_NUM)      \
    K(ITP_PO_KEY, DUPS, NOCASE, PO_NUM)
#define ORB_ITEM_PO_FILE(X) X(ItemPoRec, ITEM_PO, "ITEM_PO.DAT", ITP, 1)

ORB_ITEM_PO_FILE(ORB_GEN_RECORD)

}  // namespace orb
