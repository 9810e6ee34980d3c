// The inventory by group: VIEW_GROUP and PICK_GROUP, and the price the
// choosing lists of an order show.
//
// Names alike, which is which:
//   VIEW_GROUP  the inventory by group, priced at CLASS1 (here)
//   PICK_GROUP  the inventory by group, priced for the order (here)
#pragma once

namespace orb {

struct Station;

// The inventory by group and part number (INV:BY_GROUP), locator "Find Group :".
// VIEW_GROUP: 16 rows, the sale price is INV:CLASS1. PICK_GROUP: 15 rows,
// titled, the sale price of ORD:PRICECLASS (0: the cost). Neither changes a
// record; with GLO:REQUEST 4 Enter chooses the highlighted item.
void VIEW_GROUP(Station& st);
void PICK_GROUP(Station& st);

// The price the choosing lists of an order show for the item in the buffer:
// by ORD:PRICECLASS, 1 CLASS1, 2 CLASS2, above 2 CLASS3, and 0 (a
// purchase-order line) the cost.
double& pick_list_price(Station& st);

}  // namespace orb
