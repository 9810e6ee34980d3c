// The TERMS file (TERMS.DAT).
// Its record struct TermsRec, the numbers TERMS_FIELDS:: and TERMS_KEYS::, and its
// Layout (layout_of<TermsRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_TERMS_FIELDS(F) F(TERMS, STRING<13>)
#define ORB_TERMS_MEMO(M)
#define ORB_TERMS_KEYS(K) K(TERM_KEY, UNIQUE, NOCASE, TERMS)
#define ORB_TERMS_FILE(X) X(TermsRec, TERMS, "TERMS.DAT", TER, 1)

ORB_TERMS_FILE(ORB_GEN_RECORD)

}  // namespace orb
