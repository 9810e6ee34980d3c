// The ORDERS file (ORDERS.DAT).
// Its record struct OrdersRec, the numbers ORDERS_FIELDS:: and ORDERS_KEYS::, and its
// Layout (layout_of<OrdersRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

// CLIENT holds the name beside CLIENT_NO because TYPE_KEY, OPEN_KEY and ORD_CLI_KEY sort by it;
// they follow the text stored here, not the CLIENTS record. TAXABLE is a REAL here, unlike the
// three-character TAXABLE of INVNTORY, so the two can't be exchanged.
#define ORB_ORDERS_FIELDS(F)     \
    F(ORDER_NUM, LONG)           \
    F(INVOICE_NUM, LONG)         \
    F(INV_ADJUSTED, STRING<1>)   \
    F(CLIENT, STRING<32>)        \
    F(CLIENT_NO, LONG)           \
    F(TYPE, STRING<9>)           \
    F(DATE, LONG)                \
    F(SALESPERSON, STRING<32>)   \
    F(ORDERREF, STRING<28>)      \
    F(PO, STRING<25>)            \
    F(PRICECLASS, BYTE)          \
    F(TAXPCT, REAL)              \
    F(TAX, REAL)                 \
    F(PAYMETHOD, STRING<20>)     \
    F(TERMS, STRING<13>)         \
    F(CCNUM, STRING<25>)         \
    F(EXPDATE, STRING<10>)       \
    F(AUTHORIZE, STRING<12>)     \
    F(SHIPTO, STRING<32>)        \
    F(SHIPADD1, STRING<32>)      \
    F(SHIPADD2, STRING<32>)      \
    F(SHIPCITY, STRING<17>)      \
    F(SHIPSTATE, STRING<3>)      \
    F(SHIPZIP, STRING<10>)       \
    F(SHIPATTN, STRING<26>)      \
    F(SHIP_TRACK, STRING<25>)    \
    F(SHIP_AMT, REAL)            \
    F(OTHER_AMT, REAL)           \
    F(COD_AMT, REAL)             \
    F(COST, REAL)                \
    F(SUBTOTAL, REAL)            \
    F(TOTAL, REAL)               \
    F(PAYMENTS, REAL)            \
    F(BALANCE, REAL)             \
    F(OPEN, STRING<4>)           \
    F(TAXABLE, REAL)
// NOTES follows TAXABLE in the struct but is not counted in FIELD_COUNT_.
#define ORB_ORDERS_MEMO(M) M(NOTES, 105)
// OPEN_KEY alone compares exactly: blank sorts before "OPEN", and "open"
// is not "OPEN".
#define ORB_ORDERS_KEYS(K)                                \
    K(ORDER_KEY, UNIQUE, NOCASE, ORDER_NUM)               \
    K(TYPE_KEY, DUPS, NOCASE, TYPE, CLIENT, DATE)         \
    K(TYPE_DATE, DUPS, NOCASE, TYPE, DATE)                \
    K(OPEN_KEY, DUPS, CASE, OPEN, CLIENT)                 \
    K(ORD_CLI_KEY, DUPS, NOCASE, CLIENT, DATE)
// The second argument is pasted into macro and namespace names (ORB_ORDERS_KEYS, ORDERS_KEYS), so
// it must match the spelling used above exactly.
#define ORB_ORDERS_FILE(X) X(OrdersRec, ORDERS, "ORDERS.DAT", ORD, 1)

// ORDER_KEY here is unique, while the key of the same name in PAYMENTS allows duplicates; the
// separate KEYS namespaces keep them apart. No key covers INVOICE_NUM, so none enforces that
// invoice numbers differ.
ORB_ORDERS_FILE(ORB_GEN_RECORD)

}  // namespace orb
