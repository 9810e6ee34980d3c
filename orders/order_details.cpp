// GET_DETAIL, the detail form of an order, declared on the form engine, and
// the money rules it keeps: the total, and an invoice's payments, balance and
// open flag from its deposit. Amounts are worked out in whole cents.
#include "orders/order_details.hpp"
#include "orders/order_type.hpp"
#include "runtime/base/money.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/paymethd.hpp"
#include "data/records/layouts/salesper.hpp"
#include "data/records/layouts/terms.hpp"
#include "data/station/station.hpp"
#include "orders/order_documents.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/windows.hpp"
#include "settings/pay_methods.hpp"
#include "settings/salespeople.hpp"
#include "settings/terms.hpp"
#include "shell/engines/browse_list.hpp"
#include "runtime/console/palette.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/sub_menu.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

using O = OrdersRec;



// Unqualified lookup stops at this overload, so the inner call reaches the one taking an order
// record through the argument's own namespace. It reads the buffer afresh each time, so the answer
// changes as soon as the type field does.
bool is_invoice(Station& st) { return is_invoice(st.ORD); }

// The detail form's fields, by handle, in their order on the form.
enum class DetailField {
    Type, Shipping, Handling, Cod, Date, Deposit, PayMethod, Terms, Salesperson, Reference, PurchaseOrder,
    CardNumber, Expiry, Authorization, Tax, Comments, ShipTo, ShipAdd1, ShipAdd2, ShipCity, ShipState,
    ShipZip, ShipAttention, Tracking, Count
};

// The values the lookups last took, put back when a lookup is left without
// a choice.
struct DetailRun {
    Str<20> method{};
    Str<13> terms{};
    Str<32> salesperson{};
};

// The deposit's rules when the field is completed. A credit invoice (a
// negative total) takes its total as its deposit before anything else, so
// that a deposit of 0 on a credit is corrected rather than refused.
Check deposit_rules(Station& st) {
    // Cleared before anything is worked out because order_balance sets OPEN only while something
    // is owed, and does nothing at all for a quotation. With a total of 100.00, a deposit of 40.00
    // sets OPEN; when it is then changed to 100.00, only this clearing takes the flag off again.
    st.ORD.OPEN.clear();
    st.ORD.PAYMENTS = 0;
    st.ORD.BALANCE = 0;
    if (is_invoice(st)) {
        const int64_t total = cents(st.ORD.TOTAL), deposit = cents(st.GLO.DEPOSIT);
        // A total of -50.00 with a deposit of 0 compares as 0 against -5000: the deposit becomes
        // -50.00 and the bell is returned. The next completion finds the two equal, goes on to
        // order_balance and leaves a balance of 0.
        if (total < 0 && deposit != total) {
            st.GLO.DEPOSIT = st.ORD.TOTAL;
            return Check::bell();
        }
        // More than the total is refused, to the cent: 100.01 against 100.00 is 10001 against
        // 10000. PAYMENTS and BALANCE are already 0 and OPEN blank at this point.
        if (deposit > total) return Check::bell();
    }
    // Fills the three fields again for an invoice. A quotation comes back unchanged, so it keeps
    // the blank flag and the zeros set above.
    order_balance(st);
    return Check::pass();
}

// A lookup field: the typed value positions FILE's KEY through SET, LIST
// chooses; a choice is taken by TAKE, a lookup left puts back the value it
// had and sends the cursor to BACK.
template <class T>
FieldHook chosen_from(KeyedFile& (*file)(Station&), int key, void (*list)(Station&),
                      void (*set)(Station&), void (*take)(Station&), T DetailRun::*kept,
                      T OrdersRec::*field, DetailField back, DetailRun& run) {
    // The hook is called long after this function has returned, so the function and member
    // pointers are copied into it. Only the run is held by reference, because all three lookups
    // must see its current values.
    return [=, &run](Station& st, FormCtx&) {
        set(st);
        if (!choose_through_list(st, file(st), key, list)) {
            // The typed text served only to position the list, so it must not stay in the order
            // when nothing was chosen.
            st.ORD.*field = (run.*kept).view();
            return Check::go(back);
        }
        take(st);
        // Kept for the next time the lookup is left: a field opened with A, changed to B through
        // the list, then typed over and cancelled goes back to B, not to A.
        run.*kept = (st.ORD.*field).view();
        return Check::pass();
    };
}

// The returned definition refers to the run through its lookup hooks and its opening hook, so the
// run must outlive every use of the form.
FormDef detail_form(DetailRun& run) {
    using F = DetailField;
    const Picture charge = Picture::money(10);
    // A document printed from the form: the request is the form's again
    // afterwards, and the cursor is where it was.
    auto print = [](void (*document)(Station&)) {
        return [document](Station& st, FormCtx& c) {
            call_with(st, st.GLO.REQUEST, document);
            c.display();
        };
    };
    return FormDef{
        .file = &DataFiles::ORDERS,
        .help = "DETLHELP",
        .window = bare_screen(),
        .texts = joined({{{2, 52, "INVOICE #"},
                          {4, 2, "DATE OF"},
                          {5, 2, "DEPOSIT"}, {5, 10, "PAID"},
                          {13, 2, "ORDER COMMENTS"},
                          {16, 2, "SHIP TO"},
                          {19, 41, ","}}},
                        {legend(23, {{2, "[F2]", "Print Order"}, {26, "[F7]", "Print Detail Ticket"},
                                     {56, "[F8]", "Packing List"}}),
                         legend(24, {{2, "[CTRL]-[ENTER]", "Save"}, {26, "[CTRL]-[ESC]", "Exit"}})}),
        .fields = {
            option(F::Type, 2, 2, {kQuotation, kInvoice}, &O::TYPE).on_complete([](Station& st, FormCtx& c) {
                // Zero stands for no number yet. An invoice switched to a quotation loses its
                // number here, and switching it back goes through the numbering below again.
                if (!is_invoice(st)) st.ORD.INVOICE_NUM = 0;
                // An invoice that already has a number skips this block, so completing the type
                // again changes neither its number nor its date.
                if (st.ORD.INVOICE_NUM == 0 && is_invoice(st)) {
                    // Provisional: the final number is taken when the invoice
                    // is saved. The counter as it stands now, for the nearest guess.
                    const CompanyRec known = st.COM;
                    // The read goes into the shared company buffer; when it fails, the copy taken
                    // just before is put back, and the guess is made from the counter last known.
                    if (!st.COMPANY.get_recno(1)) st.COM = known;
                    st.ORD.INVOICE_NUM = st.COM.INVOICE_NUM + 1;
                    // Raised in the buffer only; nothing is written to the company file here. With
                    // a counter of 1041, both the order and the buffer then show 1042.
                    st.COM.INVOICE_NUM = st.ORD.INVOICE_NUM;
                    st.ORD.DATE = st.clock->today();
                }
                c.display();
            }),
            entry(F::Shipping, 3, 12, &O::SHIP_AMT, charge).label(3, 2, "SHIPPING"),
            entry(F::Handling, 3, 38, &O::OTHER_AMT, charge).label(3, 28, "HANDLING"),
            entry(F::Cod, 3, 63, &O::COD_AMT, charge).label(3, 54, "COD FEE"),
            entry(F::Date, 4, 21, &O::DATE, Picture::date()).on_complete([](Station& st, FormCtx& c) {
                // The charges come before the date on the form and the deposit right after it, so
                // the total has to be brought up to date here for deposit_rules to compare
                // against.
                order_total(st);
                if (!is_invoice(st)) st.GLO.DEPOSIT = 0;
                c.display();
            }),
            entry(F::Deposit, 5, 21, var(&Glo::DEPOSIT), Picture::money(12))
                .check([](Station& st, FormCtx& c) {
                    // The form is painted again whatever the verdict, since the rules may have
                    // replaced the deposit and have reset the amounts even when they refuse it.
                    Check r = deposit_rules(st);
                    c.display();
                    return r;
                }),
            entry(F::PayMethod, 6, 21, &O::PAYMETHOD, Picture::text(20))
                .label(6, 2, "METHOD OF PAYMENT")
                .check(chosen_from(
                    +[](Station& s) -> KeyedFile& { return s.PAYMETHD; }, PAYMETHD_KEYS::METHOD_KEY, VIEW_METHODS,
                    +[](Station& s) { s.PAY.METHOD_PAY = s.ORD.PAYMETHOD.view(); },
                    +[](Station& s) { s.ORD.PAYMETHOD = s.PAY.METHOD_PAY.view(); }, &DetailRun::method,
                    &OrdersRec::PAYMETHOD, F::Deposit, run)),
            entry(F::Terms, 6, 53, &O::TERMS, Picture::text(13))
                .label(6, 45, "TERMS :")
                .check(chosen_from(
                    +[](Station& s) -> KeyedFile& { return s.TERMS; }, TERMS_KEYS::TERM_KEY, VIEW_TERMS,
                    +[](Station& s) { s.TER.TERMS = s.ORD.TERMS.view(); },
                    +[](Station& s) { s.ORD.TERMS = s.TER.TERMS.view(); }, &DetailRun::terms, &OrdersRec::TERMS,
                    F::PayMethod, run)),
            entry(F::Salesperson, 7, 21, &O::SALESPERSON, Picture::text(32))
                .label(7, 2, "SALESPERSON")
                .check(chosen_from(
                    +[](Station& s) -> KeyedFile& { return s.SALESPER; }, SALESPER_KEYS::SALES_KEY, VIEW_SALESP,
                    +[](Station& s) { s.SAL.SALESPERSON = s.ORD.SALESPERSON.view(); },
                    +[](Station& s) { s.ORD.SALESPERSON = s.SAL.SALESPERSON.view(); }, &DetailRun::salesperson,
                    &OrdersRec::SALESPERSON, F::Terms, run)),
            entry(F::Reference, 8, 21, &O::ORDERREF, Picture::text(28)).label(8, 2, "REFERENCE"),
            entry(F::PurchaseOrder, 9, 21, &O::PO, Picture::text(25)).label(9, 2, "PURCHASE ORDER #"),
            // Only the last four digits of a card are ever kept.
            entry(F::CardNumber, 10, 21, &O::CCNUM, Picture::text(25))
                .label(10, 2, "CREDIT CARD #")
                .on_complete([](Station& st, FormCtx& c) {
                    st.ORD.CCNUM = masked_card(st.ORD.CCNUM.view());
                    c.display(F::CardNumber);
                }),
            entry(F::Expiry, 10, 54, &O::EXPDATE, Picture::text(10)).label(10, 50, "EXP"),
            entry(F::Authorization, 11, 21, &O::AUTHORIZE, Picture::text(12)).label(11, 2, "AUTHORIZATION #"),
            entry(F::Tax, 12, 21, &O::TAXPCT, Picture::number(7, 3)).label(12, 2, "SALES TAX PCT."),
            memo(F::Comments, 13, 21, 3, 35, &O::NOTES),
            entry(F::ShipTo, 16, 24, &O::SHIPTO, Picture::text(32)).label(16, 12, "NAME"),
            entry(F::ShipAdd1, 17, 24, &O::SHIPADD1, Picture::text(32)).label(17, 12, "ADDRESS 1"),
            entry(F::ShipAdd2, 18, 24, &O::SHIPADD2, Picture::text(32)).label(18, 12, "ADDRESS 2"),
            entry(F::ShipCity, 19, 24, &O::SHIPCITY, Picture::text(17)).label(19, 12, "CITY"),
            entry(F::ShipState, 19, 43, &O::SHIPSTATE, Picture::text(3)),
            entry(F::ShipZip, 19, 47, &O::SHIPZIP, Picture::text(10)),
            entry(F::ShipAttention, 20, 24, &O::SHIPATTN, Picture::text(26)).label(20, 12, "ATTENTION"),
            entry(F::Tracking, 21, 24, &O::SHIP_TRACK, Picture::text(25)).label(21, 12, "TRACKING#:"),
        },
        .shows = {{2, 64, Picture::number(7), var(&OrdersRec::INVOICE_NUM)},
                  {4, 10, Picture::text(9), var(&OrdersRec::TYPE)}},
        .on_open = [&run](Station& st) {
            run.method = st.ORD.PAYMETHOD.view();
            run.terms = st.ORD.TERMS.view();
            run.salesperson = st.ORD.SALESPERSON.view();
            // An empty name alone decides: the whole address is then filled in, over anything the
            // other shipping fields held. The name comes from the order but the rest from the
            // client buffer, which must therefore hold this order's client.
            if (st.ORD.SHIPTO.view().empty()) {
                st.ORD.SHIPTO = st.ORD.CLIENT.view();
                st.ORD.SHIPADD1 = st.CLI.ADD1.view();
                st.ORD.SHIPADD2 = st.CLI.ADD2.view();
                st.ORD.SHIPCITY = st.CLI.CITY.view();
                st.ORD.SHIPSTATE = st.CLI.STATE.view();
                st.ORD.SHIPZIP = st.CLI.ZIP.view();
                st.ORD.SHIPATTN = st.CLI.ORDEREDBY.view();
            }
            order_total(st);
            order_balance(st);
        },
        .before_save = [](Station& st, FormCtx&) {
            // A charge can be changed after the deposit was completed, so both are worked out
            // again, the total first because the balance is taken from it. With a deposit of
            // 40.00, raising the total from 100.00 to 110.00 moves the balance from 60.00 to
            // 70.00.
            order_total(st);
            order_balance(st);
            return Check::pass();
        },
        .keys = {{K_F(2), print(PRINTORDMENU)}, {K_F(7), print(PRINT_TICHOW)}, {K_F(8), print(PRINT_PACK)}},
        .edit_only = true,
        .cancel_keeps_edits = true,
    };
}

}  // namespace

// Copies field by field so that whatever is not listed keeps its value in the target. The type,
// number, open flag, payments and balance are left to take_invoice_state. A field added to the
// form needs a line here to be carried across.
void take_details(const OrdersRec& from, OrdersRec& to) {
    to.SHIP_AMT = from.SHIP_AMT;
    to.OTHER_AMT = from.OTHER_AMT;
    to.COD_AMT = from.COD_AMT;
    to.DATE = from.DATE;
    to.PAYMETHOD = from.PAYMETHOD;
    to.TERMS = from.TERMS;
    to.SALESPERSON = from.SALESPERSON;
    to.ORDERREF = from.ORDERREF;
    to.PO = from.PO;
    to.CCNUM = from.CCNUM;
    to.EXPDATE = from.EXPDATE;
    to.AUTHORIZE = from.AUTHORIZE;
    to.TAXPCT = from.TAXPCT;
    to.NOTES = from.NOTES;
    to.SHIPTO = from.SHIPTO;
    to.SHIPADD1 = from.SHIPADD1;
    to.SHIPADD2 = from.SHIPADD2;
    to.SHIPCITY = from.SHIPCITY;
    to.SHIPSTATE = from.SHIPSTATE;
    to.SHIPZIP = from.SHIPZIP;
    to.SHIPATTN = from.SHIPATTN;
    to.SHIP_TRACK = from.SHIP_TRACK;
    to.TOTAL = from.TOTAL;
}

// These five belong together: the type decides whether there is a number, and the flag, payments
// and balance follow from one deposit. Copying only some of them could leave an order
// contradicting itself.
void take_invoice_state(const OrdersRec& from, OrdersRec& to) {
    to.TYPE = from.TYPE;
    to.INVOICE_NUM = from.INVOICE_NUM;
    to.OPEN = from.OPEN;
    to.PAYMENTS = from.PAYMENTS;
    to.BALANCE = from.BALANCE;
}

void order_total(Station& st) {
    const OrdersRec& o = st.ORD;
    // Each amount is rounded to cents before adding, so 10.10 and 0.20 give 1010 + 20 = 1030,
    // exactly 10.30. The old total is not a term, so repeating the call gives the same result. Tax
    // enters as the amount in TAX; the percentage is not applied here.
    st.ORD.TOTAL = amount_of(cents(o.SUBTOTAL) + cents(o.SHIP_AMT) + cents(o.OTHER_AMT) + cents(o.COD_AMT) +
                             cents(o.TAX));
}

void order_balance(Station& st) {
    if (!is_invoice(st)) return;
    // On a credit of -50.00 with a deposit of 0, neither branch below applies, as 0 is above
    // -5000; the fields stay as they were until deposit_rules has made the deposit equal the
    // total.
    const int64_t total = cents(st.ORD.TOTAL), deposit = cents(st.GLO.DEPOSIT);
    if (deposit < total) {
        st.ORD.OPEN = "OPEN";
        st.ORD.PAYMENTS = amount_of(deposit);
        st.ORD.BALANCE = amount_of(total - deposit);
    } else if (deposit == total) {
        // Paid in full. The open flag is not touched in this branch.
        st.ORD.PAYMENTS = amount_of(deposit);
        st.ORD.BALANCE = 0;
    }
}


void PRINTORDMENU(Station& st) {
    // Built once and shared by every call, which works because nothing in it depends on the order
    // or on a run of the form.
    static const SubMenuDef menu{
        .window = {.row = 9, .col = 25, .rows = 9, .cols = 32, .frame = Frame::Double,
                   .title = " PRINT ORDER MENU ", .fg = kPanelFg, .bg = kPanelBg},
        .help = "POMHELP",
        .first_row = 3,
        .row_step = 2,
        .hint = "",
        .items = {
            {"Print Order/Invoice", "PRINT_ORDHOW", PRINT_ORDHOW},
            {"Print Label", "PRINT_LABEL", PRINT_LABEL},
            {"Print Envelope", "PRINT_ENVLOP", PRINT_ENVLOP},
        },
    };
    run_sub_menu(st, menu);
}

void GET_DETAIL(Station& st) {
    // Declared before the form and alive until run_form returns, as the form's hooks write to it.
    // A fresh one for each call keeps one order's lookup values out of the next.
    DetailRun run;
    const FormDef form = detail_form(run);
    // The form always runs as a change of the order already in the buffer, whatever request the
    // caller was working under.
    call_with(st, Request::Change, [&form](Station& s) { run_form(s, form); });
}

}  // namespace orb
