// The twelve data files of one station, with their record buffers. Only the
// record structs' names are needed here: the code that reads a file's fields
// includes that file's declaration (data/records/layouts/<file>.hpp).
#pragma once
#include <array>
#include <filesystem>
#include <string>

#include "data/records/layouts.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/storage/keyed.hpp"

namespace orb {

class StoreBackend;

struct DataFiles {
    // BACKEND, when given, is the storage of every file (the default is the
    // directory's own); it must outlive the files.
    DataFiles(const std::filesystem::path& dir, Clock& clock, StoreBackend* backend = nullptr);
    DataFiles(const DataFiles&) = delete;
    DataFiles& operator=(const DataFiles&) = delete;
    ~DataFiles();   // where the record structs are complete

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

// The file of a record type: file_of<ClientsRec>(st) is st.CLIENTS.
template <class R>
File<R>& file_of(DataFiles& d);

}  // namespace orb
