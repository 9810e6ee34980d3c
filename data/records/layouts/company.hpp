// The company's own settings: exactly one record, read by record number 1.
// Its record struct CompanyRec, the numbers COMPANY_FIELDS:: and COMPANY_KEYS::, and its
// Layout (layout_of<CompanyRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_COMPANY_FIELDS(F)    \
    F(COMPANY, STRING<32>)       \
    F(ADD1, STRING<32>)          \
    F(ADD2, STRING<32>)          \
    F(CITY, STRING<17>)          \
    F(STATE, STRING<3>)          \
    F(ZIP, STRING<10>)           \
    F(PHONE, STRING<14>)         \
    F(PHONE2, STRING<14>)        \
    F(TAXPCT, REAL)              \
    F(INVOICE_NUM, LONG)         \
    F(COM1, STRING<60>)          \
    F(COM2, STRING<60>)          \
    F(COM3, STRING<60>)          \
    F(FIN3, DECIMAL<1, 10>)      \
    F(TIMEFIN3, STRING<5>)       \
    F(FIN4, DECIMAL<1, 10>)      \
    F(TIMEFIN4, STRING<5>)       \
    F(FIN5, DECIMAL<1, 10>)      \
    F(TIMEFIN5, STRING<5>)       \
    F(C1MARGIN, REAL)            \
    F(C2MARGIN, REAL)            \
    F(C3MARGIN, REAL)            \
    F(PRINTER, STRING<5>)        \
    F(NETWORKED, STRING<1>)
#define ORB_COMPANY_MEMO(M)
#define ORB_COMPANY_KEYS(K)
#define ORB_COMPANY_FILE(X) X(CompanyRec, COMPANY, "COMPANY.DAT", COM, 1)

ORB_COMPANY_FILE(ORB_GEN_RECORD)

}  // namespace orb
