// Sums over an order's lines and the totals worked out from them.
#include "orders/order_totals.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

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

// The lines of ORDER_NUM in the order of ITE:ORD_KEY, as they are now, with
// their record numbers: a page of them in one read, and an order of more
// lines than a page all of them again in one pass of reads, so that they
// are those of one moment.
struct OrderLines {
    std::vector<ItemOrdRec> recs;
    std::vector<int64_t> recnos;
};

OrderLines order_lines(Station& st, int32_t order_num) {
    constexpr size_t kPage = 64;
    OrderLines lines;
    KeyedFile& f = st.ITEM_ORD;
    auto read_from_first = [&] {
        lines.recs.clear();
        lines.recnos.clear();
        f.clear();
        st.ITE.ORDER_NUM = order_num;
        if (!f.set_from(ITEM_ORD_KEYS::ORD_KEY)) return;
        for (;;) {
            const size_t had = lines.recs.size();
            lines.recs.resize(had + kPage);
            lines.recnos.resize(had + kPage);
            const int n = f.read_page(+1, static_cast<int>(kPage), &lines.recs[had], &lines.recnos[had], 1);
            const size_t got = static_cast<size_t>(std::max(n, 0));
            lines.recs.resize(had + got);
            lines.recnos.resize(had + got);
            if (got < kPage) return;
        }
    };
    // A page that holds them all is one read, which needs no pass.
    read_from_first();
    if (lines.recs.size() < kPage) return lines;
    f.begin_reads();
    read_from_first();
    f.end_reads();
    return lines;
}

}  // namespace

LineSums order_line_sums(Station& st, int32_t order_num) {
    const RecordCopy line_was = copy_record(st.ITEM_ORD);
    const RecordCopy item_was = copy_record(st.INVNTORY);
    LineSums sums;
    const OrderLines read = order_lines(st, order_num);
    const std::vector<ItemOrdRec>& lines = read.recs;
    // Each line's item, all of them in one read.
    std::vector<InvntoryRec> items(lines.size());
    std::vector<int64_t> item_recnos(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) items[i].PARTNUM = lines[i].PART_NUM.view();
    if (st.INVNTORY.get_each(INVNTORY_KEYS::BY_PARTNUM, static_cast<int>(items.size()), items.data(),
                             item_recnos.data()) < 0)
        std::fill(item_recnos.begin(), item_recnos.end(), 0);   // a failed read finds no item
    Fingerprint print;
    int64_t subtotal = 0, taxable = 0;   // in cents
    for (size_t i = 0; i < lines.size(); ++i) {
        const ItemOrdRec& line = lines[i];
        const InvntoryRec& item = items[i];
        print.add(read.recnos[i]);
        print.add_text(line.PART_NUM.view());
        print.add(line.QTY);
        print.add_text(line.PRODDESC.view());
        print.add(line.ORDERPRICE);
        const int64_t extension = cents(line.QTY * line.ORDERPRICE);
        const bool has_item = item_recnos[i] != 0;
        subtotal += extension;
        if (!has_item || !(item.TAXABLE == "NO")) taxable += extension;
        sums.cost += line.QTY * (has_item ? item.COST : line.UNITCOST);
        ++sums.lines;
    }
    sums.subtotal = amount_of(subtotal);
    sums.taxable = amount_of(taxable);
    sums.fingerprint = print.h;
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
