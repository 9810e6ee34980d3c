// The PAYMENTS file (PAYMENTS.DAT).
// Its record struct PaymentsRec, the numbers PAYMENTS_FIELDS:: and PAYMENTS_KEYS::, and its
// Layout (layout_of<PaymentsRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

#define ORB_PAYMENTS_FIELDS(F)   \
    F(ORDER_NUM, LONG)           \
    F(INVOICE_NUM, LONG)         \
    F(CLIENT, STRING<32>)        \
    F(CLIENT_NO, LONG)           \
    F(DATE, LONG)                \
    F(REFERENCE, STRING<15>)     \
    F(PAYMENT, REAL)
#define ORB_PAYMENTS_MEMO(M)
#define ORB_PAYMENTS_KEYS(K)                                 \
    K(ORDER_KEY, DUPS, NOCASE, ORDER_NUM)                    \
    K(INVOICE_KEY, DUPS, NOCASE, INVOICE_NUM)                \
    K(CLIENT_KEY, DUPS, NOCASE, CLIENT)                      \
    K(DATE_KEY, DUPS, NOCASE, DATE)                          \
    K(CLI_DATE_KEY, DUPS, NOCASE, CLIENT_NO, DATE)
#define ORB_PAYMENTS_FILE(X) X(PaymentsRec, PAYMENTS, "PAYMENTS.DAT", PMT, 1)

ORB_PAYMENTS_FILE(ORB_GEN_RECORD)

}  // namespace orb
