// Sums over an order's lines and the totals worked out from them.
#include "orders/order_totals.hpp"

#include <cmath>
#include <string_view>

#include "data/station/station.hpp"
#include "runtime/base/money.hpp"
#include "shell/engines/update_form.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

namespace orb {

namespace {

// FNV-1a, over the bytes of values.
struct Fingerprint {
    uint64_t h = 14695981039346656037ull;
    void add(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) { add(&v, sizeof v); }
    void add_text(std::string_view s) {
        add(s.size());
        add(s.data(), s.size());
    }
};

}  // namespace

LineSums order_line_sums(Station& st, int32_t order_num) {
    const RecordCopy line_was = copy_record(st.ITEM_ORD);
    const RecordCopy item_was = copy_record(st.INVNTORY);
    LineSums sums;
    // One pass of reads over the lines and their items.
    st.ITEM_ORD.begin_reads();
    st.INVNTORY.begin_reads();
    st.ITEM_ORD.clear();
    st.ITE.ORDER_NUM = order_num;
    st.ITEM_ORD.set_from(ITEM_ORD_KEYS::ORD_KEY);
    Fingerprint print;
    int64_t subtotal = 0, taxable = 0;   // in cents
    while (st.ITEM_ORD.next() && st.ITE.ORDER_NUM == order_num) {
        print.add(st.ITEM_ORD.recno());
        print.add_text(st.ITE.PART_NUM.view());
        print.add(st.ITE.QTY);
        print.add_text(st.ITE.PRODDESC.view());
        print.add(st.ITE.ORDERPRICE);
        const int64_t extension = cents(st.ITE.QTY * st.ITE.ORDERPRICE);
        st.INV.PARTNUM = st.ITE.PART_NUM.view();
        const bool has_item = st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM);
        subtotal += extension;
        if (!has_item || !(st.INV.TAXABLE == "NO")) taxable += extension;
        sums.cost += st.ITE.QTY * (has_item ? st.INV.COST : st.ITE.UNITCOST);
        ++sums.lines;
    }
    sums.subtotal = amount_of(subtotal);
    sums.taxable = amount_of(taxable);
    sums.fingerprint = print.h;
    st.ITEM_ORD.end_reads();
    st.INVNTORY.end_reads();
    restore_record(st.ITEM_ORD, line_was);
    restore_record(st.INVNTORY, item_was);
    return sums;
}

OrderTotals order_totals(const OrdersRec& ord, const CompanyRec& com, double subtotal, double taxable) {
    OrderTotals t;
    // The tax rounded to the cent, and the total the exact sum of cents.
    const int64_t tax = std::llround(ord.TAXPCT * taxable);   // in cents: percent of the amount
    const int64_t shipping = cents(ord.SHIP_AMT) + cents(ord.OTHER_AMT) + cents(ord.COD_AMT);
    t.tax = amount_of(tax);
    const double financed = t.tax + subtotal;   // shipping is not financed
    t.option3 = financed * com.FIN3.to_double();
    t.option4 = financed * com.FIN4.to_double();
    t.option5 = financed * com.FIN5.to_double();
    t.shipping = amount_of(shipping);
    t.total = amount_of(cents(subtotal) + tax + shipping);
    return t;
}

}  // namespace orb
