// The CLIENTS file (CLIENTS.DAT).
// Its record struct ClientsRec, the numbers CLIENTS_FIELDS:: and CLIENTS_KEYS::, and its
// Layout (layout_of<ClientsRec>()).
#pragma once
#include "data/records/layouts.hpp"

namespace orb {

// The order here sets the member offsets, the enum numbers and the positions in L.fields together;
// inserting a field shifts all that follow it.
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
// Two clients may share a name but not a number. CLI_NO_KEY is also the key DataFiles hands to
// keep_numbers, so a deleted client's number is not given out again.
#define ORB_CLIENTS_KEYS(K)                   \
    K(CLIENT_KEY, DUPS, NOCASE, CLIENT)       \
    K(CLI_NO_KEY, UNIQUE, NOCASE, CLIENT_NO)  \
    K(ZIP_KEY, DUPS, NOCASE, ZIP)
#define ORB_CLIENTS_FILE(X) X(ClientsRec, CLIENTS, "CLIENTS.DAT", CLI, 1)

ORB_CLIENTS_FILE(ORB_GEN_RECORD)

}  // namespace orb
