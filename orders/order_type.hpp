// The two kinds of order, as ORD:TYPE holds them: a quotation, which never
// touches stock, and an invoice.
#pragma once
#include "data/records/layouts/orders.hpp"

namespace orb {

inline constexpr const char* kQuotation = "QUOTATION";
inline constexpr const char* kInvoice = "INVOICE";

inline bool is_invoice(const OrdersRec& o) { return o.TYPE.view() == kInvoice; }
inline bool is_quotation(const OrdersRec& o) { return o.TYPE.view() == kQuotation; }

}  // namespace orb
