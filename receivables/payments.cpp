// VIEW_PAYMENT and ADD_PAYMENT. The payment screen is a screen with a list
// (shell/engines/list_screen.hpp): the invoice on top, its payments in the
// list, what is paid and what is still due under them.
//
// Names alike, which is which:
//   AR_OPEN       the open invoices, each opening its payment screen (receivables/open_invoices.cpp)
//   VIEW_PAYMENT  the payment screen of one invoice (here)
//   ADD_PAYMENT   the payment form (here)
#include "receivables/payments.hpp"

#include <optional>
#include <string>

#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/payments.hpp"
#include "data/station/station.hpp"
#include "orders/order_documents.hpp"
#include "orders/order_type.hpp"
#include "receivables/invoice_balance.hpp"
#include "runtime/base/money.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/list_screen.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

using O = OrdersRec;
using P = PaymentsRec;

// A value of a run of its own, shown through a picture.
template <class T>
Var held(T& v) {
    return [&v](Station&) { return Binding(&v); };
}

// ---------------------------------------------------------------- the payment form

enum class PaymentField { Date, Reference, Amount, Count };

// What one run of the payment form knows beside the record.
struct PaymentRun {
    int64_t invoice = 0;  // the invoice's record number (ORDERS)
    int32_t order = 0;
    int64_t payment = 0;  // this payment's record number; 0 for a new one
    double was = 0;       // its amount as the form found it
    int64_t tag = 0;      // the posting's note (see note_payment_work)

    // The most this payment may be, in cents: the invoice's total less every
    // other payment as stored now (for a new one that is the balance due,
    // for a change the balance due plus what the payment was). GLO:BALANCE_DUE
    // becomes the balance due with every stored payment counted.
    int64_t bound(Station& st) const {
        const std::optional<InvoiceMoney> all = invoice_money(st, invoice);
        if (!all) {   // the files could not be read: the balance as last shown
            return cents(st.GLO.BALANCE_DUE) + (payment ? cents(was) : 0);
        }
        st.GLO.BALANCE_DUE = amount_of(all->balance());
        if (!payment) return all->balance();
        const std::optional<PaymentSums> others = payment_sums(st, order, payment);
        return others ? all->total - others->cents : all->balance() + cents(was);
    }
};

FormDef payment_form(PaymentRun& run) {
    using F = PaymentField;
    return FormDef{
        .file = &DataFiles::PAYMENTS,
        .help = "ADDPMT",
        .window = {.row = 13, .col = 18, .rows = 8, .cols = 44, .frame = Frame::Double, .title = " PAYMENT "},
        .message_row = 2,
        .fields = {
            entry(F::Date, 4, 20, &P::DATE, Picture::date()).label(4, 4, "PAYMENT DATE  :"),
            // Completed with no amount yet: the whole balance due is proposed.
            entry(F::Reference, 5, 20, &P::REFERENCE, Picture::text(15))
                .label(5, 4, "REFERENCE")
                .on_complete([&run](Station& st, FormCtx& c) {
                    if (cents(st.PMT.PAYMENT) != 0) return;
                    run.bound(st);
                    st.PMT.PAYMENT = st.GLO.BALANCE_DUE;
                    c.display(F::Amount);
                }),
            entry(F::Amount, 6, 20, &P::PAYMENT, Picture::money(13))
                .label(6, 4, "AMOUNT PAID   :")
                .check([&run](Station& st, FormCtx&) {
                    return cents(st.PMT.PAYMENT) > run.bound(st) ? Check::bell() : Check::pass();
                }),
        },
        // Every request: the payment belongs to the invoice ORDERS holds.
        .on_open = [&run](Station& st) {
            run.invoice = st.ORDERS.recno();
            run.order = st.ORD.ORDER_NUM;
            run.payment = st.GLO.REQUEST == Request::Add ? 0 : st.PAYMENTS.recno();
            run.was = st.PMT.PAYMENT;
            st.PMT.ORDER_NUM = st.ORD.ORDER_NUM;
            st.PMT.INVOICE_NUM = st.ORD.INVOICE_NUM;
            st.PMT.CLIENT = st.ORD.CLIENT.view();
            if (st.PMT.DATE == 0) st.PMT.DATE = st.clock->today();
        },
        // Another station may have posted since the amount was checked.
        .before_save = [&run](Station& st, FormCtx& c) {
            if (c.action == Request::Delete) return Check::pass();
            st.PMT.PAYMENT = to_cent(st.PMT.PAYMENT);
            if (cents(st.PMT.PAYMENT) > run.bound(st)) return Check::go(F::Amount, false, true);
            return Check::pass();
        },
        // The invoice is held from here until it is restated (ADD_PAYMENT
        // lets it go if the payment is not written): a station turning it
        // back into a quotation, which takes its payments with it, waits, and
        // one that did so already has the payment refused. The posting is
        // noted before the payment is written: a stop before the invoice is
        // restated is finished at the next start.
        .before_write = [&run](Station& st, FormCtx& c) {
            if (c.action != Request::Delete) {
                const RecordCopy payment = copy_record(st.PAYMENTS);
                if (!hold_record(st, st.ORDERS, run.invoice)) {
                    stop_on_error(st, st.ORDERS, Request::Change, {&st.PAYMENTS});
                    return false;
                }
                if (!is_invoice(st.ORD)) {
                    st.ORDERS.release();
                    c.message(kNotAnInvoice);
                    st.con.beep();
                    return false;
                }
                restore_record(st.PAYMENTS, payment);
            }
            if (note_payment_work(st, run.invoice, run.tag)) return true;
            stop_on_error(st, st.COMPANY, Request::Change, {&st.PAYMENTS, &st.ORDERS});
            return false;
        },
        .after_save = [&run](Station& st, FormCtx&) {
            if (restate_invoice(st, run.invoice)) payment_work_done(st, run.invoice, run.tag);
        },
    };
}

// ---------------------------------------------------------------- the payment screen

constexpr int kValueCol = 23, kTotalsLabelCol = 48, kTotalsValueCol = 66;

// What one run of the payment screen knows beside the files: the invoice,
// and what its payments add up to as last summed.
struct PaymentScreen {
    int64_t invoice = 0;
    int32_t order = 0;
    double paid = 0, balance = 0;
    std::string card{};  // ORD:CCNUM as shown: masked
    uint64_t rows_of = 0;  // the fingerprint of the payments when the rows were last filled

    void open(ScreenCtx& c) {
        Station& st = c.st;
        invoice = st.ORDERS.recno();
        order = st.ORD.ORDER_NUM;
        restate_invoice(st, invoice);
        c.list.renew_limit();
        c.list.first_page();
        refresh(c);
    }

    // Before every key: the invoice as stored and its payments summed again,
    // so that what another station posted meanwhile is counted (and shown).
    void refresh(ScreenCtx& c) {
        Station& st = c.st;
        const RecordCopy was = copy_record(st.ORDERS);
        if (invoice > 0 && !st.ORDERS.get_recno(invoice)) restore_record(st.ORDERS, was);
        card = masked_card(st.ORD.CCNUM.view());
        const std::optional<PaymentSums> sums = payment_sums(st, order);
        if (!sums) return;   // the figures as last summed
        const InvoiceMoney money{.total = cents(st.ORD.TOTAL), .paid = sums->cents};
        put_money(st, money);   // in the buffer: what the invoice is restated with
        paid = amount_of(money.paid);
        balance = amount_of(money.balance());
        if (sums->fingerprint != rows_of) {
            rows_of = sums->fingerprint;
            c.list.refill();
            c.list.draw();
        }
    }
};

ScreenDef payment_screen(PaymentScreen& run) {
    const Picture name = Picture::text(32);
    std::string rule;
    for (int i = 0; i < 31; ++i) rule += "─";
    return ScreenDef{
        .help = "VPMTHELP",
        .window = full_screen(" PAYMENTS "),
        .texts = joined({{2, 3, "CLIENT NAME"},
                         {3, 3, "INVOICE REFERENCE :"},
                         {4, 3, "SALESPERSON NAME  :"},
                         {5, 3, "CREDIT CARD #"}, {5, 50, "EXP:"},
                         {6, 3, "PURCHASE ORDER #  :"},
                         {7, 3, "METHOD OF PAYMENT :"},
                         {8, 3, "PAYMENT TERMS"},
                         {9, 3, "INVOICE DATE"},
                         {10, 3, "INVOICE TOTAL"},
                         {12, 4, "DATE"}, {12, 14, "REFERENCE"}, {12, 34, "PAYMENT AMOUNT"},
                         {22, kTotalsLabelCol, "TOTAL PAYMENTS  :"},
                         {23, kTotalsLabelCol, rule},
                         {24, kTotalsLabelCol, "BALANCE DUE"}},
                        {legend(21, {{3, "[INS]", "TO POST NEW PAYMENT", 11}}),
                         legend(22, {{3, "[ENTER]", "TO EDIT PAYMENT", 11}}),
                         legend(23, {{3, "[DEL]", "TO DELETE PAYMENT", 11}})}),
        .shows = {{2, kValueCol, name, var(&O::CLIENT)},
                  {3, kValueCol, Picture::text(28), var(&O::ORDERREF)},
                  {4, kValueCol, name, var(&O::SALESPERSON)},
                  {5, kValueCol, Picture::text(25), held(run.card)},
                  {5, 55, Picture::text(10), var(&O::EXPDATE)},
                  {5, 66, Picture::text(12), var(&O::AUTHORIZE)},
                  {6, kValueCol, Picture::text(25), var(&O::PO)},
                  {7, kValueCol, Picture::text(20), var(&O::PAYMETHOD)},
                  {8, kValueCol, Picture::text(13), var(&O::TERMS)},
                  {9, kValueCol, Picture::date(), var(&O::DATE)},
                  {10, kValueCol, Picture::money(13), var(&O::TOTAL)},
                  {22, kTotalsValueCol, Picture::money(13), held(run.paid)},
                  {24, kTotalsValueCol, Picture::money(13), held(run.balance)}},
        .list = {.file = &DataFiles::PAYMENTS,
                 .key = PAYMENTS_KEYS::ORDER_KEY,
                 .area = {.row = 13, .col = 3, .rows = 7, .cols = 44},
                 .columns = {column(2, &P::DATE, Picture::date()),
                             column(12, &P::REFERENCE, Picture::text(15)),
                             column(30, &P::PAYMENT, Picture::money(13))},
                 .form = ADD_PAYMENT,
                 .limit = {.parts = 1, .set = [&run](Station& s) { s.PMT.ORDER_NUM = run.order; }}},
        .on_open = [&run](ScreenCtx& c) { run.open(c); },
        .on_refresh = [&run](ScreenCtx& c) { run.refresh(c); },
        // However the screen is left (Esc, Ctrl-Esc, the first payment not
        // posted), the invoice owes what its payments say.
        .on_close = [&run](ScreenCtx& c) { restate_invoice(c.st, run.invoice); },
    };
}

}  // namespace

void VIEW_PAYMENT(Station& st) {
    PaymentScreen run;
    const ScreenDef screen = payment_screen(run);
    run_screen(st, screen);
}

void ADD_PAYMENT(Station& st) {
    PaymentRun run;
    const FormDef form = payment_form(run);
    run_form(st, form);
    if (run.invoice > 0 && st.ORDERS.held_recno() == run.invoice) st.ORDERS.release();
}

}  // namespace orb
