// The SALESPER file (SALESPER.DAT).
// Its record struct SalesperRec, the numbers SALESPER_FIELDS:: and SALESPER_KEYS::, and its
// Layout (layout_of<SalesperRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_SALESPER_FIELDS(F) F(SALESPERSON, STRING<32>)
#define ORB_SALESPER_MEMO(M)
#define ORB_SALESPER_KEYS(K) K(SALES_KEY, UNIQUE, NOCASE, SALESPERSON)
#define ORB_SALESPER_FILE(X) X(SalesperRec, SALESPER, "SALESPER.DAT", SAL, 1)

ORB_SALESPER_FILE(ORB_GEN_RECORD)

}  // namespace orb
