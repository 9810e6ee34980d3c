// The PURC_ORD file (PURC_ORD.DAT).
// Its record struct PurcOrdRec, the numbers PURC_ORD_FIELDS:: and PURC_ORD_KEYS::, and its
// Layout (layout_of<PurcOrdRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_PURC_ORD_FIELDS(F)   \
    F(PO_NUM, LONG)              \
    F(DATE, LONG)                \
    F(ORDERREF, STRING<28>)      \
    F(SHIPPING, REAL)            \
    F(TOTAL, REAL)               \
    F(OPEN, STRING<4>)
#define ORB_PURC_ORD_MEMO(M) M(NOTES, 105)
// PO_REFERNCE is unique among the purchase orders that have a reference: a
// new order is reserved (added) before its reference is typed, so blank
// references must not collide.
#define ORB_PURC_ORD_KEYS(K)                                \
    K(PO_KEY, UNIQUE, NOCASE, PO_NUM)                       \
    K(PO_OPEN, DUPS, NOCASE, OPEN, PO_NUM)                  \
    K(PO_REFERNCE, UNIQUE_NONBLANK, NOCASE, ORDERREF)       \
    K(PO_STATUS, DUPS, NOCASE, OPEN, DATE)
#define ORB_PURC_ORD_FILE(X) X(PurcOrdRec, PURC_ORD, "PURC_ORD.DAT", PUR, 1)

ORB_PURC_ORD_FILE(ORB_GEN_RECORD)

}  // namespace orb
