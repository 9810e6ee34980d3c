// The VENDORS file (VENDORS.DAT).
// Its record struct VendorsRec, the numbers VENDORS_FIELDS:: and VENDORS_KEYS::, and its
// Layout (layout_of<VendorsRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

// Phone numbers are whole decimals of 11 digits, so a leading zero is not kept. TERMS is 32 wide
// here but 13 in the TERMS file.
#define ORB_VENDORS_FIELDS(F)    \
    F(VENDOR_NUM, LONG)          \
    F(VENDOR, STRING<40>)        \
    F(ADD1, STRING<32>)          \
    F(ADD2, STRING<32>)          \
    F(CITY, STRING<17>)          \
    F(STATE, STRING<3>)          \
    F(ZIP, STRING<10>)           \
    F(CONTACT, STRING<32>)       \
    F(DAYPHONE, DECIMAL<11, 0>)  \
    F(EXTENSION, STRING<10>)     \
    F(EVEPHONE, DECIMAL<11, 0>)  \
    F(FAXPHONE, DECIMAL<11, 0>)  \
    F(ACCTNUM, STRING<20>)       \
    F(TERMS, STRING<32>)
#define ORB_VENDORS_MEMO(M) M(COMMENTS, 350)
// Vendor names may repeat, so a lookup by name through VEN_KEY can't tell namesakes apart;
// VENDOR_NUM is the one key that singles out a record.
#define ORB_VENDORS_KEYS(K)                       \
    K(VEN_KEY, DUPS, NOCASE, VENDOR)              \
    K(VEN_NUM_KEY, UNIQUE, NOCASE, VENDOR_NUM)    \
    K(ZIP_KEY, DUPS, NOCASE, ZIP)
#define ORB_VENDORS_FILE(X) X(VendorsRec, VENDORS, "VENDORS.DAT", VEN, 1)

// ORB_GEN_RECORD has to be defined before this line, hence the include above.
ORB_VENDORS_FILE(ORB_GEN_RECORD)

}  // namespace orb
