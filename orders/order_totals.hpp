// The money of an order: what its lines add up to, and the tax, financing
// options, shipping and total worked out from them. All in floating point,
// never rounded on the way; only the screen and the printed documents round.
#pragma once
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"
#include <cstdint>

namespace orb {

struct Station;
struct OrdersRec;
struct CompanyRec;

// One pass over the lines of an order (ITE:ORD_KEY) with each line's item
// (INV:BY_PARTNUM).
struct LineSums {
    double subtotal = 0;  // sum of ITE:QTY x ITE:ORDERPRICE, each to the cent
    double taxable = 0;   // the same over lines whose item's INV:TAXABLE is not "NO "
    double cost = 0;      // sum of ITE:QTY x INV:COST
    int lines = 0;
    // Of what the order screen shows of the lines (record numbers, part
    // numbers, quantities, descriptions, prices): another value means the
    // lines changed.
    uint64_t fingerprint = 0;
};

// A line whose part number has no inventory item any more (the item was
// deleted after the line was entered) counts as taxable, as an item with a
// blank taxable flag does, and its cost is the line's own ITE:UNITCOST (the
// item's cost when the line was entered). The record buffers of ITEM_ORD and
// INVNTORY are as they were before the call.
LineSums order_line_sums(Station& st, int32_t order_num);

// What the order screen shows under the lines.
struct OrderTotals {
    double tax = 0;                       // ORD:TAXPCT / 100 x taxable, to the cent
    double option3 = 0, option4 = 0, option5 = 0;   // (tax + sub-total) x COM:FIN3..FIN5
    double shipping = 0;                  // shipping + handling + COD fee
    double total = 0;                     // sub-total + tax + shipping, in whole cents
};
OrderTotals order_totals(const OrdersRec& ord, const CompanyRec& com, double subtotal, double taxable);

}  // namespace orb
