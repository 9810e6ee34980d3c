// Every data file's declaration, for the code that handles all twelve (the
// files of a station, creating and checking them, the demo company).
#pragma once
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/payments.hpp"

// The twelve files in opening order: X(record struct, file name, disk name,
// prefix, layout version).
#define ORB_DATA_FILES(X) \
    ORB_COMPANY_FILE(X) \
    ORB_CLIENTS_FILE(X) \
    ORB_INVNTORY_FILE(X) \
    ORB_ORDERS_FILE(X) \
    ORB_ITEM_ORD_FILE(X) \
    ORB_PURC_ORD_FILE(X) \
    ORB_ITEM_PO_FILE(X) \
    ORB_PAYMETHD_FILE(X) \
    ORB_TERMS_FILE(X) \
    ORB_VENDORS_FILE(X) \
    ORB_SALESPER_FILE(X) \
    ORB_PAYMENTS_FILE(X)
