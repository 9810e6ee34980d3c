// DataFiles: the twelve data files of one station, opened on its directory,
// and file_of<R>() for each record struct.
#include "data/records/files.hpp"

#include "data/records/all_layouts.hpp"
#include "runtime/storage/store.hpp"

namespace orb {

namespace {
// The storage chosen before the first file makes its store.
KeyedSession& on(KeyedSession& session, StoreBackend* backend) {
    if (backend) StoreAccess::use(session, *backend);
    return session;
}
}  // namespace

DataFiles::DataFiles(const std::filesystem::path& dir, Clock& clock, StoreBackend* backend)
    : session(dir, clock),
      COMPANY(on(session, backend), layout_of<CompanyRec>()),
      CLIENTS(session, layout_of<ClientsRec>()),
      INVNTORY(session, layout_of<InvntoryRec>()),
      ORDERS(session, layout_of<OrdersRec>()),
      ITEM_ORD(session, layout_of<ItemOrdRec>()),
      PURC_ORD(session, layout_of<PurcOrdRec>()),
      ITEM_PO(session, layout_of<ItemPoRec>()),
      PAYMETHD(session, layout_of<PaymethdRec>()),
      TERMS(session, layout_of<TermsRec>()),
      VENDORS(session, layout_of<VendorsRec>()),
      SALESPER(session, layout_of<SalesperRec>()),
      PAYMENTS(session, layout_of<PaymentsRec>()),
      COM(COMPANY.rec),
      CLI(CLIENTS.rec),
      INV(INVNTORY.rec),
      ORD(ORDERS.rec),
      ITE(ITEM_ORD.rec),
      PUR(PURC_ORD.rec),
      ITP(ITEM_PO.rec),
      PAY(PAYMETHD.rec),
      TER(TERMS.rec),
      VEN(VENDORS.rec),
      SAL(SALESPER.rec),
      PMT(PAYMENTS.rec) {
    // The numbered files: a number once given is never given to another
    // record, for it outlives its record on paper and in other files (a
    // deleted invoice's payments keep its order number, orders keep their
    // client's number).
    ORDERS.keep_numbers(ORDERS_KEYS::ORDER_KEY);
    CLIENTS.keep_numbers(CLIENTS_KEYS::CLI_NO_KEY);
    PURC_ORD.keep_numbers(PURC_ORD_KEYS::PO_KEY);
    VENDORS.keep_numbers(VENDORS_KEYS::VEN_NUM_KEY);
}

DataFiles::~DataFiles() = default;

#define ORB_GEN_FILE_OF(Rec, FILE, ...) \
    template <>                         \
    File<Rec>& file_of<Rec>(DataFiles& d) { return d.FILE; }
ORB_DATA_FILES(ORB_GEN_FILE_OF)
#undef ORB_GEN_FILE_OF

std::array<KeyedFile*, 12> DataFiles::all() {
    return {&COMPANY, &CLIENTS, &INVNTORY, &ORDERS, &ITEM_ORD, &PURC_ORD,
            &ITEM_PO, &PAYMETHD, &TERMS, &VENDORS, &SALESPER, &PAYMENTS};
}

}  // namespace orb
