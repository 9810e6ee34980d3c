// What the order screen (ORDER_ENTRY) and the invoice records (PAST_INVOICE)
// share of their look: the client and the order's header on top, the lines
// with their headings, the money column under them with its first two
// labels, and the three comment lines. Each screen adds its own title row,
// the labels of its shipping and total, and what else it shows (the order
// screen its financing options).
#pragma once
#include <cstdint>
#include <vector>

#include "shell/engines/list_screen.hpp"

namespace orb {

struct Station;

// Rows 3 to 7: the client and the order's header; row 9: the headings of
// the lines; rows 20 to 24: the money column from this column.
inline constexpr int kOrderMoneyCol = 68;
inline constexpr int kOrderNumberRow = 3, kOrderNumberCol = 72;   // the quote number field
inline constexpr int kOrderShippingRow = 22, kOrderTotalRow = 24;

struct OrderScreenLayout {
    std::vector<TextAt> texts{};
    std::vector<ShowAt> shows{};
    ListArea area{};
    std::vector<ListColumn> columns{};
};

// The values the layout shows that are each screen's own: the sub-total,
// tax, shipping and total of its money column, today's date at the top
// right, and the place a line's extension is worked out into as its row is
// drawn.
struct OrderScreenValues {
    Var subtotal{}, tax{}, shipping{}, total{};
    int32_t* today = nullptr;
    double* extension = nullptr;
};

OrderScreenLayout order_screen_layout(const OrderScreenValues& values);

// The selection field completed: ORDERS positioned at the typed order
// number (ITE:ORDER_NUM), then LIST called to choose (request 4); true when
// an order was chosen (in the ORDERS buffer).
bool order_chosen_through(ScreenCtx& c, void (*list)(Station&));

// The three lines of ORD:NOTES (35 characters each) on rows 22 to 24 from
// column 22, in the colours of the comment area.
void show_order_notes(Station& st);

}  // namespace orb
