// The twelve data files: each declared once, as a list of fields, its memo
// and its keys. The lists make the record struct (members named after the
// fields: CLI:CLIENT_NO is ClientsRec::CLIENT_NO), the field and key numbers
// (CLIENTS_FIELDS::CLIENT_NO, CLIENTS_KEYS::CLIENT_KEY) and the Layout that
// the keyed layer derives everything else from.
//
// Field types: LONG, REAL, BYTE, STRING<n>, DECIMAL<d,p>; dates are LONG day
// numbers. Keys: K(name, uniqueness, case, components...); CASE keys compare
// text exactly, NOCASE keys without regard to (ASCII) letter case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/storage/keyed.hpp"
#include "runtime/base/value_types.hpp"

namespace orb {

namespace field_types {
using LONG = int32_t;
using REAL = double;
using BYTE = uint8_t;
template <size_t N>
using STRING = Str<N>;
template <int D, int P>
using DECIMAL = Decimal<D, P>;
}  // namespace field_types

// ----------------------------------------------------------------- COMPANY
// The company's own settings: exactly one record, read by record number 1.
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

// ----------------------------------------------------------------- CLIENTS
#define ORB_CLIENTS_FIELDS(F)    \
    F(CLIENT_NO, LONG)           \
    F(CLIENT, STRING<32>)        \
    F(ORDEREDBY, STRING<32>)     \
    F(ADD1, STRING<32>)          \
    F(ADD2, STRING<32>)          \
    F(CITY, STRING<17>)          \
    F(STATE, STRING<3>)          \
    F(ZIP, STRING<10>)           \
    F(DAYPHONE, DECIMAL<11, 0>)  \
    F(EXTENSION, STRING<10>)     \
    F(EVEPHONE, DECIMAL<11, 0>)  \
    F(FAXPHONE, DECIMAL<11, 0>)  \
    F(PRICECLASS, BYTE)          \
    F(TAXPCT, REAL)              \
    F(CREDITLIMIT, REAL)         \
    F(ROUTE, LONG)
#define ORB_CLIENTS_MEMO(M) M(COMMENTS, 490)
#define ORB_CLIENTS_KEYS(K)                   \
    K(CLIENT_KEY, DUPS, NOCASE, CLIENT)       \
    K(CLI_NO_KEY, UNIQUE, NOCASE, CLIENT_NO)  \
    K(ZIP_KEY, DUPS, NOCASE, ZIP)

// ----------------------------------------------------------------- INVNTORY
#define ORB_INVNTORY_FIELDS(F)   \
    F(PARTNUM, STRING<20>)       \
    F(GROUPNAME, STRING<25>)     \
    F(PRODDESC, STRING<35>)      \
    F(COST, REAL)                \
    F(MFGRETAIL, REAL)           \
    F(CLASS1, REAL)              \
    F(CLASS2, REAL)              \
    F(CLASS3, REAL)              \
    F(STOCK_ADJUST, STRING<3>)   \
    F(TAXABLE, STRING<3>)        \
    F(VENDOR, STRING<32>)        \
    F(NOTES1, STRING<27>)        \
    F(NOTES2, STRING<27>)        \
    F(NOTES3, STRING<27>)        \
    F(NOTES4, STRING<27>)        \
    F(PROD_SIZE, DECIMAL<4, 1>)  \
    F(PROD_WEIGHT, DECIMAL<5, 2>) \
    F(LOCATION, LONG)            \
    F(ON_HAND, REAL)             \
    F(ON_ORDER, REAL)            \
    F(MIN_QTY, REAL)
#define ORB_INVNTORY_MEMO(M) M(COMMENTS, 108)
#define ORB_INVNTORY_KEYS(K)                                          \
    K(BY_GROUP, UNIQUE, NOCASE, GROUPNAME, PARTNUM)                   \
    K(BY_PARTNUM, UNIQUE, NOCASE, PARTNUM)                            \
    K(BY_VENDOR, DUPS, NOCASE, VENDOR, GROUPNAME, PARTNUM)            \
    K(BY_LOCATION, DUPS, NOCASE, LOCATION, GROUPNAME, PARTNUM)        \
    K(BY_GROUP_PRC, DUPS, NOCASE, GROUPNAME, CLASS1, PARTNUM)

// ----------------------------------------------------------------- ORDERS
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
#define ORB_ORDERS_MEMO(M) M(NOTES, 105)
// OPEN_KEY alone compares exactly: blank sorts before "OPEN", and "open"
// is not "OPEN".
#define ORB_ORDERS_KEYS(K)                                \
    K(ORDER_KEY, UNIQUE, NOCASE, ORDER_NUM)               \
    K(TYPE_KEY, DUPS, NOCASE, TYPE, CLIENT, DATE)         \
    K(TYPE_DATE, DUPS, NOCASE, TYPE, DATE)                \
    K(OPEN_KEY, DUPS, CASE, OPEN, CLIENT)                 \
    K(ORD_CLI_KEY, DUPS, NOCASE, CLIENT, DATE)

// ----------------------------------------------------------------- ITEM_ORD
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
#define ORB_ITEM_ORD_MEMO(M)
#define ORB_ITEM_ORD_KEYS(K)                                    \
    K(ORD_KEY, DUPS, NOCASE, ORDER_NUM)                         \
    K(PRC_ORD_KEY, DUPS, NOCASE, ORDER_NUM, ORDERPRICE)         \
    K(PICK_LST_KEY, DUPS, NOCASE, LOCATION, CLIENT_NO, DATE)    \
    K(PICK_LST_K2, DUPS, NOCASE, LOCATION, PART_NUM)

// ----------------------------------------------------------------- PURC_ORD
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

// ----------------------------------------------------------------- ITEM_PO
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

// ----------------------------------------------------------------- PAYMETHD
#define ORB_PAYMETHD_FIELDS(F)   \
    F(METHOD_PAY, STRING<20>)    \
    F(TYPE, STRING<8>)
#define ORB_PAYMETHD_MEMO(M)
#define ORB_PAYMETHD_KEYS(K) K(METHOD_KEY, UNIQUE, NOCASE, METHOD_PAY)

// ----------------------------------------------------------------- TERMS
#define ORB_TERMS_FIELDS(F) F(TERMS, STRING<13>)
#define ORB_TERMS_MEMO(M)
#define ORB_TERMS_KEYS(K) K(TERM_KEY, UNIQUE, NOCASE, TERMS)

// ----------------------------------------------------------------- VENDORS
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
#define ORB_VENDORS_KEYS(K)                       \
    K(VEN_KEY, DUPS, NOCASE, VENDOR)              \
    K(VEN_NUM_KEY, UNIQUE, NOCASE, VENDOR_NUM)    \
    K(ZIP_KEY, DUPS, NOCASE, ZIP)

// ----------------------------------------------------------------- SALESPER
#define ORB_SALESPER_FIELDS(F) F(SALESPERSON, STRING<32>)
#define ORB_SALESPER_MEMO(M)
#define ORB_SALESPER_KEYS(K) K(SALES_KEY, UNIQUE, NOCASE, SALESPERSON)

// ----------------------------------------------------------------- PAYMENTS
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

// The twelve files: FILE(record struct, file name, disk name, prefix, layout version).
#define ORB_DATA_FILES(X)                                          \
    X(CompanyRec, COMPANY, "COMPANY.DAT", COM, 1)                  \
    X(ClientsRec, CLIENTS, "CLIENTS.DAT", CLI, 1)                  \
    X(InvntoryRec, INVNTORY, "INVNTORY.DAT", INV, 1)               \
    X(OrdersRec, ORDERS, "ORDERS.DAT", ORD, 1)                     \
    X(ItemOrdRec, ITEM_ORD, "ITEM_ORD.DAT", ITE, 1)                \
    X(PurcOrdRec, PURC_ORD, "PURC_ORD.DAT", PUR, 1)                \
    X(ItemPoRec, ITEM_PO, "ITEM_PO.DAT", ITP, 1)                   \
    X(PaymethdRec, PAYMETHD, "PAYMETHD.DAT", PAY, 1)               \
    X(TermsRec, TERMS, "TERMS.DAT", TER, 1)                        \
    X(VendorsRec, VENDORS, "VENDORS.DAT", VEN, 1)                  \
    X(SalesperRec, SALESPER, "SALESPER.DAT", SAL, 1)               \
    X(PaymentsRec, PAYMENTS, "PAYMENTS.DAT", PMT, 1)

// ----------------------------------------------------------------- generated
#define ORB_GEN_MEMBER(name, ...) field_types::__VA_ARGS__ name{};
#define ORB_GEN_MEMO_MEMBER(name, size) Str<size> name{};
#define ORB_GEN_ENUM(name, ...) name,

#define ORB_GEN_RECORD(Rec, FILE, disk, pre, ver)                                 \
    struct Rec {                                                                  \
        ORB_##FILE##_FIELDS(ORB_GEN_MEMBER) ORB_##FILE##_MEMO(ORB_GEN_MEMO_MEMBER) \
    };                                                                            \
    namespace FILE##_FIELDS {                                                     \
    enum : int { ORB_##FILE##_FIELDS(ORB_GEN_ENUM) FIELD_COUNT_ };                \
    }                                                                             \
    namespace FILE##_KEYS {                                                       \
    enum : int { ORB_##FILE##_KEYS(ORB_GEN_ENUM) KEY_COUNT_ };                    \
    }                                                                             \
    template <>                                                                   \
    const Layout& layout_of<Rec>();

template <class R>
const Layout& layout_of();

ORB_DATA_FILES(ORB_GEN_RECORD)

// The layouts in the order the files are opened.
const std::vector<const Layout*>& all_layouts();

}  // namespace orb
