// The demonstration company: its figures must agree with each other the way
// the program keeps them, and the same seed must give the same company.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "runtime/base/money.hpp"
#include "data/records/demo.hpp"
#include "support/keyed.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/records/layouts/vendors.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb::testing {
namespace {

// Builds companies of a small fixed size in temporary directories, then reads them back through
// DataFiles and works the figures out again. Reading goes file by file: set() picks a key or
// record order, and next() loads one record into that file's buffer, such as d.ORD for ORDERS,
// until it returns false. The first test ties the files to one another, the next two compare whole
// companies made from different settings, and the last two cover directories that already hold
// files and runs killed part way. The tests share the scale given here and the fixture's directory
// and clock.
DemoScale small() {
    DemoScale s;
    s.clients = 40;
    s.items = 60;
    s.vendors = 8;
    s.orders = 300;
    s.purchase_orders = 20;
    s.today = date_from_ymd(2024, 5, 17);
    return s;
}

class DemoTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must be the same day as small().today, so that the stations reading the company and the
    // generator agree on the date.
    FixedClock clock{date_from_ymd(2024, 5, 17)};
};

TEST_F(DemoTest, FiguresAgreeAcrossTheFiles) {
    generate_demo(dir.path(), small());
    DataFiles d(dir.path(), clock);
    for (KeyedFile* f : d.all()) ASSERT_TRUE(f->open()) << f->name() << ": " << f->error();

    // Loads the company into d.COM, where it stays for the rest of the test; the last invoice
    // number is compared with it after all orders are read.
    ASSERT_TRUE(d.COMPANY.get_recno(1));
    EXPECT_FALSE(d.COM.COMPANY.blank());
    EXPECT_EQ(d.COM.TAXPCT, 7.25);
    EXPECT_GT(d.COM.FIN3.scaled(), 0);
    EXPECT_EQ(d.COMPANY.records(), 1);
    EXPECT_EQ(d.CLIENTS.records(), 40);
    EXPECT_EQ(d.INVNTORY.records(), 60);
    EXPECT_EQ(d.ORDERS.records(), 300);
    EXPECT_GT(d.SALESPER.records(), 0);
    EXPECT_GT(d.TERMS.records(), 0);
    EXPECT_GT(d.PAYMETHD.records(), 0);

    // next() overwrites d.INV each time, so the records are copied out by part number and can be
    // looked up while other files are being read.
    std::map<std::string, InvntoryRec> items;
    ASSERT_TRUE(d.INVNTORY.set(INVNTORY_KEYS::BY_PARTNUM));
    while (d.INVNTORY.next()) items[d.INV.PARTNUM.str()] = d.INV;
    std::set<std::string> vendors, salespeople;
    ASSERT_TRUE(d.VENDORS.set(VENDORS_KEYS::VEN_KEY));
    while (d.VENDORS.next()) vendors.insert(d.VEN.VENDOR.str());
    for (auto& [part, it] : items) EXPECT_TRUE(vendors.count(it.VENDOR.str())) << part;
    ASSERT_TRUE(d.SALESPER.set(SALESPER_KEYS::SALES_KEY));
    while (d.SALESPER.next()) salespeople.insert(d.SAL.SALESPERSON.str());

    // Lines and payments by order.
    std::map<int32_t, std::vector<ItemOrdRec>> lines;
    ASSERT_TRUE(d.ITEM_ORD.set(ITEM_ORD_KEYS::ORD_KEY));
    while (d.ITEM_ORD.next()) lines[d.ITE.ORDER_NUM].push_back(d.ITE);
    std::map<int32_t, std::vector<PaymentsRec>> pays;
    ASSERT_TRUE(d.PAYMENTS.set(PAYMENTS_KEYS::ORDER_KEY));
    while (d.PAYMENTS.next()) pays[d.PMT.ORDER_NUM].push_back(d.PMT);

    int invoices = 0, open = 0, quotes = 0, max_invoice = 0;
    std::set<int32_t> invoice_numbers;
    ASSERT_TRUE(d.ORDERS.set(ORDERS_KEYS::ORDER_KEY));
    while (d.ORDERS.next()) {
        // A reference to the buffer, not a copy: it shows the current order until the next
        // d.ORDERS.next(). The loop body reads only the maps filled before, so nothing moves it
        // meanwhile.
        const OrdersRec& o = d.ORD;
        SCOPED_TRACE("order " + std::to_string(o.ORDER_NUM));
        // For an order without lines, operator[] adds an empty vector, so the missing lines are
        // caught here rather than passing as sums of 0.
        ASSERT_FALSE(lines[o.ORDER_NUM].empty());
        EXPECT_TRUE(salespeople.count(o.SALESPERSON.str()));
        double sub = 0, cost = 0, taxable = 0;
        for (const ItemOrdRec& l : lines[o.ORDER_NUM]) {
            // Has to come before the lookup below, where operator[] would quietly add a blank item
            // for an unknown part.
            ASSERT_TRUE(items.count(l.PART_NUM.str()));
            const InvntoryRec& it = items[l.PART_NUM.str()];
            EXPECT_EQ(l.CLIENT_NO, o.CLIENT_NO);
            EXPECT_EQ(l.DATE, o.DATE);
            sub += l.QTY * l.ORDERPRICE;
            cost += l.QTY * it.COST;
            // Only the text NO exempts an item; a blank or any other value counts as taxable.
            if (!(it.TAXABLE == "NO")) taxable += l.QTY * l.ORDERPRICE;
        }
        EXPECT_DOUBLE_EQ(o.SUBTOTAL, sub);
        EXPECT_DOUBLE_EQ(o.COST, cost);
        // This is also the base of the tax check that follows. TAXPCT is a percentage, and percent
        // times dollars gives cents: 7.25 on 100.00 is 725, a tax of 7.25.
        EXPECT_DOUBLE_EQ(o.TAXABLE, taxable);
        // Money to the cent: the tax rounded, the total the sum of cents.
        EXPECT_EQ(cents(o.TAX), std::llround(o.TAXPCT * taxable));
        // The stored double itself must be a whole number of cents, which comparing rounded cents
        // would not show.
        EXPECT_DOUBLE_EQ(o.TAX, to_cent(o.TAX));
        // Added up as whole cents, so no binary fractions pile up. The line sum is converted once,
        // after adding, and not line by line.
        EXPECT_EQ(cents(o.TOTAL), cents(sub) + cents(o.TAX) + cents(o.SHIP_AMT) + cents(o.OTHER_AMT) + cents(o.COD_AMT));
        EXPECT_DOUBLE_EQ(o.TOTAL, to_cent(o.TOTAL));
        EXPECT_LE(o.DATE, small().today);
        if (o.TYPE == "INVOICE") {
            ++invoices;
            EXPECT_GT(o.INVOICE_NUM, 0);
            // insert() returns false in second when the number is already in the set, so two
            // invoices sharing a number fail here.
            EXPECT_TRUE(invoice_numbers.insert(o.INVOICE_NUM).second);
            max_invoice = std::max(max_invoice, o.INVOICE_NUM);
            EXPECT_EQ(o.INV_ADJUSTED, "Y");
            double paid = 0;
            // An invoice without payments gets an empty vector: paid stays 0 and the balance must
            // then equal the total.
            for (const PaymentsRec& p : pays[o.ORDER_NUM]) {
                paid += p.PAYMENT;
                EXPECT_EQ(p.INVOICE_NUM, o.INVOICE_NUM);
                EXPECT_EQ(p.CLIENT_NO, o.CLIENT_NO);
                EXPECT_EQ(p.CLIENT, o.CLIENT);
                EXPECT_GE(p.DATE, o.DATE);
                EXPECT_GT(p.PAYMENT, 0);
            }
            // The payment screen's own arithmetic: balance = total - payments,
            // open exactly while it is not 0.
            EXPECT_EQ(o.PAYMENTS, paid);
            // Compared exactly, without the few units of tolerance of EXPECT_DOUBLE_EQ. OPEN
            // depends on the balance being exactly 0, so a tiny remainder of a subtraction would
            // leave a fully paid order open.
            EXPECT_EQ(o.BALANCE, o.TOTAL - paid);
            EXPECT_EQ(o.OPEN == "OPEN", o.BALANCE != 0);
            if (o.OPEN == "OPEN") ++open;
        } else {
            ++quotes;
            EXPECT_EQ(o.TYPE, "QUOTATION");
            EXPECT_EQ(o.INVOICE_NUM, 0);
            EXPECT_TRUE(o.OPEN.blank());
            // A quotation has no invoice number and no open state, and no payment may refer to it.
            EXPECT_TRUE(pays[o.ORDER_NUM].empty());
        }
    }
    EXPECT_GT(invoices, 0);
    EXPECT_GT(quotes, 0);
    EXPECT_GT(open, 0);
    // Strictly fewer, so at least one invoice is paid in full and both states occur in the
    // company.
    EXPECT_LT(open, invoices);
    // The company record holds the last number given out, so it must equal the highest one found,
    // not merely exceed it.
    EXPECT_EQ(d.COM.INVOICE_NUM, max_invoice);

    // Purchase orders: totals, line states and what is on order.
    std::map<std::string, double> on_order;
    ASSERT_TRUE(d.PURC_ORD.set(PURC_ORD_KEYS::PO_KEY));
    int pos = 0;
    while (d.PURC_ORD.next()) {
        ++pos;
        const PurcOrdRec p = d.PUR;
        double sum = 0;
        int n = 0;
        // set_from() starts at the key values in the buffer, so the order number goes into d.ITP
        // first.
        d.ITP.PO_NUM = p.PO_NUM;
        ASSERT_TRUE(d.ITEM_PO.set_from(ITEM_PO_KEYS::ITP_PO_KEY));
        // set_from() fixes only where reading starts. Without the comparison the loop would run on
        // into the lines of the following orders.
        while (d.ITEM_PO.next() && d.ITP.PO_NUM == p.PO_NUM) {
            ++n;
            sum += d.ITP.QTY * d.ITP.ORDERPRICE;
            if (p.OPEN == "TRAN") EXPECT_EQ(d.ITP.INV_STATUS, "T");
            else EXPECT_TRUE(d.ITP.INV_STATUS == "O" || d.ITP.INV_STATUS == "B");
            // Only lines of OPEN orders count, and only for parts whose stock is kept. Lines of 5
            // and 3 for one such part on two OPEN orders make 8 on order.
            if (p.OPEN == "OPEN" && items[d.ITP.PART_NUM.str()].STOCK_ADJUST == "YES")
                on_order[d.ITP.PART_NUM.str()] += d.ITP.QTY;
        }
        EXPECT_GT(n, 0);
        EXPECT_DOUBLE_EQ(p.TOTAL, sum + p.SHIPPING);
    }
    EXPECT_EQ(pos, 20);
    // A part on no open order gets 0 from operator[], so this also checks that nothing is shown on
    // order for it.
    for (auto& [part, it] : items) EXPECT_EQ(it.ON_ORDER, on_order[part]) << part;
}

TEST_F(DemoTest, SameSeedSameCompanyAndAnotherSeedAnother) {
    // Each company needs a directory of its own, since generate_demo() refuses one that already
    // has data files.
    TempDir again, other;
    generate_demo(dir.path(), small());
    generate_demo(again.path(), small());
    DemoScale s2 = small();
    s2.seed = 7;
    generate_demo(other.path(), s2);
    DataFiles a(dir.path(), clock), b(again.path(), clock), c(other.path(), clock);
    auto fa = a.all(), fb = b.all(), fc = c.all();
    bool any_difference = false;
    for (size_t i = 0; i < fa.size(); ++i) {
        SCOPED_TRACE(fa[i]->name());
        // With equal counts, the two files can be walked in step and next() on the second must
        // succeed for every record of the first.
        ASSERT_EQ(fa[i]->records(), fb[i]->records());
        ASSERT_TRUE(fa[i]->set(KeyedFile::RECORD_ORDER));
        ASSERT_TRUE(fb[i]->set(KeyedFile::RECORD_ORDER));
        ASSERT_TRUE(fc[i]->set(KeyedFile::RECORD_ORDER));
        while (fa[i]->next()) {
            ASSERT_TRUE(fb[i]->next());
            EXPECT_TRUE(fa[i]->layout().equal(fa[i]->buffer(), fb[i]->buffer())) << "record " << fa[i]->recno();
            // The other company may have fewer records; once next() fails there, nothing more is
            // compared. One differing record in any file is enough.
            if (fc[i]->next() && !fa[i]->layout().equal(fa[i]->buffer(), fc[i]->buffer())) any_difference = true;
        }
    }
    EXPECT_TRUE(any_difference);
}

// A number of lines per purchase order gives every order exactly that many
// and leaves the orders' headers where they were; without it, each has 1 to 6.
TEST_F(DemoTest, LinesPerPurchaseOrderGivesEveryOrderThatMany) {
    TempDir fixed;
    generate_demo(dir.path(), small());
    DemoScale s = small();
    // More than the 6 lines an order has at most by default, so a setting that had no effect could
    // not pass.
    s.lines_per_purchase_order = 20;
    generate_demo(fixed.path(), s);
    DataFiles a(dir.path(), clock), b(fixed.path(), clock);
    const auto lines_of = [](DataFiles& d) {
        std::map<int32_t, int> n;
        EXPECT_TRUE(d.ITEM_PO.set(KeyedFile::RECORD_ORDER));
        while (d.ITEM_PO.next()) ++n[d.ITP.PO_NUM];
        return n;
    };
    const std::map<int32_t, int> some = lines_of(a), twenty = lines_of(b);
    // Only orders with at least one line get into the map, so a size of 20 also shows that no
    // purchase order is without lines.
    ASSERT_EQ(twenty.size(), 20u);
    for (const auto& [po, n] : twenty) EXPECT_EQ(n, 20) << "order " << po;
    ASSERT_EQ(some.size(), 20u);
    bool varied = false;
    for (const auto& [po, n] : some) {
        EXPECT_GE(n, 1) << "order " << po;
        EXPECT_LE(n, 6) << "order " << po;
        varied = varied || n != some.begin()->second;
    }
    EXPECT_TRUE(varied) << "every order of the default company has as many lines";
    ASSERT_TRUE(a.PURC_ORD.set(KeyedFile::RECORD_ORDER));
    ASSERT_TRUE(b.PURC_ORD.set(KeyedFile::RECORD_ORDER));
    // Compares the headers pair by pair in record order. TOTAL is left out, because it includes
    // the lines and so may change with their number.
    while (a.PURC_ORD.next()) {
        ASSERT_TRUE(b.PURC_ORD.next());
        EXPECT_EQ(a.PUR.PO_NUM, b.PUR.PO_NUM);
        EXPECT_EQ(a.PUR.DATE, b.PUR.DATE);
        EXPECT_EQ(a.PUR.OPEN, b.PUR.OPEN.view());
        EXPECT_EQ(a.PUR.ORDERREF, b.PUR.ORDERREF.view());
    }
}

TEST_F(DemoTest, RefusesADirectoryWithDataFiles) {
    {
        // The inner scope ends this station before TERMS.DAT is read, so the bytes kept for
        // comparison are those of a file no longer in use.
        DataFiles d(dir.path(), clock);
        ASSERT_TRUE(d.TERMS.create());
    }
    std::string before = read_file(dir.path() / "TERMS.DAT");
    EXPECT_THROW(generate_demo(dir.path(), small()), std::runtime_error);
    EXPECT_EQ(read_file(dir.path() / "TERMS.DAT"), before);
    // One existing file is enough to refuse the whole company, and the refusal must not leave
    // other files beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "CLIENTS.DAT"));
}

// A --demo killed at any moment leaves DIR with the whole company, with
// nothing of it, or refused at start-up; the next --demo then makes the
// company and leaves nothing else behind.
TEST_F(DemoTest, AKilledDemoLeavesAWholeCompanyOrNoneAndTheNextCleansUp) {
    DemoScale sc = small();
    sc.orders = 4000;
    const char* const names[] = {"COMPANY.DAT", "CLIENTS.DAT", "INVNTORY.DAT", "ORDERS.DAT",
                                 "ITEM_ORD.DAT", "PURC_ORD.DAT", "ITEM_PO.DAT", "PAYMETHD.DAT",
                                 "TERMS.DAT", "VENDORS.DAT", "SALESPER.DAT", "PAYMENTS.DAT"};
    auto data_files = [&](const std::filesystem::path& d) {
        int n = 0;
        // exists() counts as 0 or 1, so the sum is the number of data files present, from 0 to 12.
        for (const char* name : names) n += std::filesystem::exists(d / name);
        return n;
    };
    // Everything in D that is not one of the twelve data files.
    auto others = [&](const std::filesystem::path& d) {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(d)) {
            const std::string n = e.path().filename().string();
            if (std::find(std::begin(names), std::end(names), n) == std::end(names)) out.insert(n);
        }
        return out;
    };
    auto whole = [&](const std::filesystem::path& d) {
        // Opening the files makes lock files beside them, so others() has to look at the directory
        // before this is called.
        DataFiles f(d, clock);
        for (KeyedFile* k : f.all())
            if (!k->open() || k->records() <= 0) return false;
        return f.ORDERS.records() == sc.orders;
    };

    // How long a whole run takes here, to spread the kills over it.
    const auto t0 = std::chrono::steady_clock::now();
    generate_demo(dir.path() / "timing", sc);
    const double run_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    // The fixed seed gives the same ten fractions in every run; the milliseconds still follow the
    // speed measured above.
    std::mt19937 rng(19891222);
    // Fractions of a whole run, reaching past its end: at 500 ms the kills fall between 10 and 550
    // ms, so a child may also have finished by then.
    std::uniform_real_distribution<double> moment(0.02, 1.1);
    for (int round = 0; round < 10; ++round) {
        const double at_ms = moment(rng) * run_ms;
        SCOPED_TRACE("killed after " + std::to_string(static_cast<int>(at_ms)) + " ms of " +
                     std::to_string(static_cast<int>(run_ms)));
        const auto d = dir.path() / ("kill" + std::to_string(round));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(120);   // never left running
            // The child must leave through _exit() on both paths. Returning or throwing out of
            // here would carry on the parent's test in a second process and run its destructors.
            try {
                generate_demo(d, sc);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(at_ms * 1000)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so nothing writes to the directory while it is examined.
        // The status is not checked, since being killed and having finished are both expected.
        waitpid(child, &status, 0);

        const std::string refused = unfinished_demo(d);
        // A kill early enough leaves no directory at all, which counts as no files.
        const int files = std::filesystem::exists(d) ? data_files(d) : 0;
        if (refused.empty()) {
            EXPECT_TRUE(files == 0 || files == 12) << files << " of the twelve files, and opened as a company";
            if (files == 12) {
                const std::set<std::string> left = others(d);
                // The text after << is evaluated only when the check fails, so begin() is not
                // dereferenced on an empty set.
                EXPECT_TRUE(left.empty()) << *left.begin();
                EXPECT_TRUE(whole(d));
                // A whole company ends the round, because generate_demo() would refuse to write
                // over it.
                continue;
            }
        } else {
            EXPECT_NE(refused.find("--demo"), std::string::npos) << refused;
        }
        // The next --demo makes the company, and nothing else stays behind.
        ASSERT_NO_THROW(generate_demo(d, sc));
        EXPECT_TRUE(unfinished_demo(d).empty()) << unfinished_demo(d);
        EXPECT_EQ(data_files(d), 12);
        const std::set<std::string> left = others(d);   // before opening makes the files' lock files
        EXPECT_TRUE(left.empty()) << *left.begin();
        EXPECT_TRUE(whole(d));
    }
}

}  // namespace
}  // namespace orb::testing
