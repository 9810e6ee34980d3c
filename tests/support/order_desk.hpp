// A data directory for the order screen's tests: a company with financing
// options, a client with tax 7.25, items A100, B200 (not taxable) and C300,
// quotations and lines put in straight, and the screen driven with keys.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "orders/order_entry.hpp"
#include "support/forms.hpp"
#include "support/keyed.hpp"

namespace orb::testing {

struct Item {
    const char* part;
    double cost, class1, class2, class3;
    bool taxable = true;
    double on_hand = 100;
    bool keeps_stock = true;
};

// Money columns of the order screen: from column 68, 13 wide.
inline std::string money_at(const HeadlessTerminal& t, int row) { return trimmed(t.text(row, 68, 13)); }
inline std::string money(double v) { return trimmed(Picture::money(13).show(Binding(&v))); }

struct OrderDesk : DeskTest {

    void SetUp() override {
        ASSERT_TRUE(a->COMPANY.get_recno(1)) << a->error();
        a->COM.FIN3 = Decimal<1, 10>::from_double(0.05);
        a->COM.FIN4 = Decimal<1, 10>::from_double(0.035);
        a->COM.FIN5 = Decimal<1, 10>::from_double(0.025);
        a->COM.TIMEFIN3 = "24MO";
        a->COM.TIMEFIN4 = "36MO";
        a->COM.TIMEFIN5 = "48MO";
        ASSERT_TRUE(a->COMPANY.put()) << a->error();
        add_client("ACME TOOLS", 1, 7.25);
        for (const Item& it : {Item{"A100", 60, 100, 90, 80}, Item{"B200", 5, 10, 9, 8, false},
                               Item{"C300", 20, 25, 22.5, 20}})
            add_item(it);
    }
    void add_client(const char* name, int price_class, double tax) {
        testing::put_record(a->CLIENTS, [&](auto& r) {
            r.CLIENT_NO = static_cast<int32_t>(a->CLIENTS.records() + 1);
            r.CLIENT = name;
            r.ADD1 = "1 MAIN STREET";
            r.CITY = "SPRINGFIELD";
            r.STATE = "IL";
            r.ZIP = "62701";
            r.ORDEREDBY = "PAT BUYER";
            r.PRICECLASS = static_cast<uint8_t>(price_class);
            r.TAXPCT = tax;
        });
    }
    void add_item(const Item& it) {
        testing::put_record(a->INVNTORY, [&](auto& r) {
            r.PARTNUM = it.part;
            r.GROUPNAME = "TOOLS";
            r.PRODDESC = std::string("ITEM ") + it.part;
            r.COST = it.cost;
            r.CLASS1 = it.class1;
            r.CLASS2 = it.class2;
            r.CLASS3 = it.class3;
            r.TAXABLE = it.taxable ? "YES" : "NO";
            r.STOCK_ADJUST = it.keeps_stock ? "YES" : "NO";
            r.ON_HAND = it.on_hand;
            r.PROD_SIZE.set_scaled(10);
        });
    }
    // A quotation on file, as the quotation list leaves one.
    void add_quote(int32_t num, const char* client = "ACME TOOLS", double tax = 7.25, int price_class = 1) {
        testing::put_record(a->ORDERS, [&](auto& r) {
            r.ORDER_NUM = num;
            r.TYPE = "QUOTATION";
            r.CLIENT = client;
            r.CLIENT_NO = 1;
            r.DATE = date_from_ymd(2026, 12, 1);
            r.PRICECLASS = static_cast<uint8_t>(price_class);
            r.TAXPCT = tax;
        });
    }
    void add_line(int32_t order, const char* part, int qty, double price) {
        testing::put_record(a->ITEM_ORD, [&](auto& r) {
            r.ORDER_NUM = order;
            r.PART_NUM = part;
            r.QTY = qty;
            r.ORDERPRICE = price;
            r.PRODDESC = std::string("ITEM ") + part;
        });
    }
    OrdersRec stored_order(int32_t num) {
        const OrdersRec keep = a->ORD;
        a->ORDERS.clear();
        a->ORD.ORDER_NUM = num;
        EXPECT_TRUE(a->ORDERS.get(ORDERS_KEYS::ORDER_KEY)) << a->error();
        OrdersRec r = a->ORD;
        a->ORD = keep;
        return r;
    }
    std::vector<ItemOrdRec> stored_lines(int32_t num) {
        std::vector<ItemOrdRec> out;
        a->ITEM_ORD.clear();
        a->ITE.ORDER_NUM = num;
        a->ITEM_ORD.set_from(ITEM_ORD_KEYS::ORD_KEY);
        while (a->ITEM_ORD.next() && a->ITE.ORDER_NUM == num) out.push_back(a->ITE);
        return out;
    }

    // The quote number typed and the quotation chosen in the quotation list.
    HeadlessTerminal& choose(int32_t num) {
        return t.type(std::to_string(num)).key(K_ENTER).key(K_ENTER);
    }
    // A line through the line form: the part number (chosen in the pick list
    // where it is typed), the quantity, and the price as the form offers it.
    HeadlessTerminal& new_line(const char* part, int qty) {
        return t.type(part).key(K_ENTER).key(K_ENTER).type(std::to_string(qty)).key(K_ENTER).key(K_ENTER);
    }
    void run() { drive(a, ORDER_ENTRY); }
};

}  // namespace orb::testing
