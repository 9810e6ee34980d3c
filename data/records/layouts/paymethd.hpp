// The PAYMETHD file (PAYMETHD.DAT).
// Its record struct PaymethdRec, the numbers PAYMETHD_FIELDS:: and PAYMETHD_KEYS::, and its
// Layout (layout_of<PaymethdRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_PAYMETHD_FIELDS(F)   \
    F(METHOD_PAY, STRING<20>)    \
    F(TYPE, STRING<8>)
#define ORB_PAYMETHD_MEMO(M)
#define ORB_PAYMETHD_KEYS(K) K(METHOD_KEY, UNIQUE, NOCASE, METHOD_PAY)
#define ORB_PAYMETHD_FILE(X) X(PaymethdRec, PAYMETHD, "PAYMETHD.DAT", PAY, 1)

ORB_PAYMETHD_FILE(ORB_GEN_RECORD)

}  // namespace orb
