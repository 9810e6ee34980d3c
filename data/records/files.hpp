// The twelve data files of one station, with their record buffers.
#pragma once
#include <array>
#include <filesystem>
#include <string>

#include "data/records/layouts.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/storage/keyed.hpp"

namespace orb {

struct DataFiles {
    DataFiles(const std::filesystem::path& dir, Clock& clock);
    DataFiles(const DataFiles&) = delete;
    DataFiles& operator=(const DataFiles&) = delete;

    KeyedSession session;

    File<CompanyRec> COMPANY;
    File<ClientsRec> CLIENTS;
    File<InvntoryRec> INVNTORY;
    File<OrdersRec> ORDERS;
    File<ItemOrdRec> ITEM_ORD;
    File<PurcOrdRec> PURC_ORD;
    File<ItemPoRec> ITEM_PO;
    File<PaymethdRec> PAYMETHD;
    File<TermsRec> TERMS;
    File<VendorsRec> VENDORS;
    File<SalesperRec> SALESPER;
    File<PaymentsRec> PAYMENTS;

    // The record buffers, by prefix: CLI.CLIENT is CLI:CLIENT.
    CompanyRec& COM;
    ClientsRec& CLI;
    InvntoryRec& INV;
    OrdersRec& ORD;
    ItemOrdRec& ITE;
    PurcOrdRec& PUR;
    ItemPoRec& ITP;
    PaymethdRec& PAY;
    TermsRec& TER;
    VendorsRec& VEN;
    SalesperRec& SAL;
    PaymentsRec& PMT;

    // The files in opening order: COMPANY, CLIENTS, INVNTORY, ORDERS,
    // ITEM_ORD, PURC_ORD, ITEM_PO, PAYMETHD, TERMS, VENDORS, SALESPER, PAYMENTS.
    std::array<KeyedFile*, 12> all();

    int errorcode() const { return session.errorcode(); }
    const std::string& error() const { return session.error(); }
};

}  // namespace orb
