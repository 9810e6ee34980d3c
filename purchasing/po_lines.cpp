// UPDATE_ITP, declared on the form engine: a purchase-order line, its item
// chosen through the inventory pick list, and what it orders brought onto
// the item's quantity on order as the line is written.
#include <cstdint>
#include <optional>
#include <string_view>

#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "orders/line_items.hpp"
#include "purchasing/on_order.hpp"
#include "purchasing/purchase_orders.hpp"
#include "runtime/base/money.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/stop_message.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

using L = ItemPoRec;

constexpr const char* kTransferred = "T";
constexpr const char* kOrdered = "O";
constexpr const char* kClosed = "TRAN";

// The line form's fields, by handle.
enum class PoLineField { Part, Quantity, Price, Count };
using F = PoLineField;

bool same_cents(const double& a, const double& b) { return cents(a) == cents(b); }

// The line's item into INVNTORY: the item whose part number is the line's,
// a blank record when there is none.
void read_line_item(Station& st) {
    st.INVNTORY.clear();
    if (st.ITP.PART_NUM.blank()) return;
    st.INV.PARTNUM = st.ITP.PART_NUM.view();
    if (!st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) st.INVNTORY.clear();
}

// Purchase order PO held and read into PURC_ORD (its buffer as the caller
// had it when the order is gone, which is no closed order); false when it
// could not be read (the stop message has said so).
bool hold_order(Station& st, int32_t po) {
    const PurcOrdRec kept = st.PUR;
    st.PURC_ORD.clear();
    st.PUR.PO_NUM = po;
    if (!st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY)) {
        const bool gone = st.PURC_ORD.errorcode() == ERR_RECORD_NOT_FOUND;
        st.PUR = kept;
        if (gone) return true;
        stop_on_error(st, st.PURC_ORD, Request::Change, {&st.ITEM_PO});
        return false;
    }
    if (hold_record(st, st.PURC_ORD, st.PURC_ORD.recno())) return true;
    stop_on_error(st, st.PURC_ORD, Request::Change, {&st.ITEM_PO});
    return false;
}

// What one run of the line form knows beside the record.
//
// The unit price is the item's cost until it is typed over. A line opened
// with a price keeps it while it keeps its item; a new line, a line given
// another item and a line without a price take the cost of its item.
struct PoLineRun {
    Str<20> part{};  // the line's item: as opened, then each item picked
    bool other_item = false;  // a new line, or the line has another item than it was opened with
    int32_t po = 0;  // the order and line whose work is noted
    int64_t line = 0;

    void start(Station& st, bool adding) {
        part = st.ITP.PART_NUM;
        other_item = adding;
    }
};

// Completing the part number: the pick list, opened at the typed text,
// showing costs.
Check pick_item(Station& st, PoLineRun& run) {
    st.INV.PARTNUM = st.ITP.PART_NUM.view();
    const uint8_t price_class = st.ORD.PRICECLASS;
    st.ORD.PRICECLASS = 0;   // the pick list shows costs
    const bool chosen = choose_through_list(st, st.INVNTORY, INVNTORY_KEYS::BY_PARTNUM, PICK_ITEM);
    st.ORD.PRICECLASS = price_class;
    if (!chosen) {
        // Nothing picked: the part number as it was, the cursor on the entry
        // point (Esc there leaves the form).
        st.ITP.PART_NUM = run.part.view();
        return Check::go(FieldId::entry_point());
    }
    if (!same_text_nocase(st.INV.PARTNUM.view(), run.part.view())) run.other_item = true;
    st.ITP.PART_NUM = st.INV.PARTNUM.view();
    st.ITP.PRODDESC = st.INV.PRODDESC.view();
    st.ITP.DATE = st.clock->today();
    st.ITP.INV_STATUS = kOrdered;
    st.ITP.PO_NUM = st.PUR.PO_NUM;
    run.part = st.ITP.PART_NUM;
    return Check::pass();
}

FormDef line_form(PoLineRun& run) {
    return FormDef{
        .file = &DataFiles::ITEM_PO,
        .help = "POORDHLP",
        .window = {.row = 1, .col = 1, .rows = 7, .cols = 80, .frame = Frame::Double},
        .message_row = 2,
        .texts = {{4, 2, "PART NUMBER"}, {4, 24, "QTY"}, {4, 29, "PRODUCT DESCRIPTION"},
                  {4, 57, "UNIT PRICE  ADJUSTMENT"}},
        .fields = {
            entry(F::Part, 5, 2, &L::PART_NUM, Picture::text(18))
                .check([&run](Station& st, FormCtx&) { return pick_item(st, run); }),
            entry(F::Quantity, 5, 20, &L::QTY, Picture::number(7)),
            entry(F::Price, 5, 69, &L::ORDERPRICE, Picture::number(10, 2))
                .follows(Follows<double>([&run](Station& st) -> std::optional<double> {
                             if (!run.other_item && cents(st.ITP.ORDERPRICE) != 0) return std::nullopt;
                             return st.INV.COST;
                         })
                             .after(F::Part)
                             .typed(Typed::Once)
                             .compared(same_cents)),
        },
        .on_open = [&run](Station& st) { run.start(st, st.GLO.REQUEST == Request::Add); },
        .defaults = [&run](Station& st) {
            st.ITP.QTY = 0;
            st.ITP.ORDERPRICE = 0;
            run.start(st, true);
        },
        // The work on the line noted before it is written: a stop between
        // the line and its item is finished at the next start.
        //
        // The order is held from here until the line is written and in step,
        // and looked at as it is stored: a whole order's transfer (which
        // holds it too) either comes after the line, and receives it, or
        // before it, and the line is refused on a closed order.
        .before_write = [&run](Station& st, FormCtx& c) {
            run.po = st.ITP.PO_NUM;
            run.line = c.recno;
            if (!hold_order(st, run.po)) return false;
            if (st.PUR.OPEN == kClosed) {
                st.PURC_ORD.release();
                st.con.beep();
                call_with(st, st.GLO.REQUEST, PO_WARN);
                return false;
            }
            if (note_line_work(st, run.po, run.line)) return true;
            stop_on_error(st, st.COMPANY, Request::Change, {&st.ITEM_PO, &st.PURC_ORD});
            return false;
        },
        .after_save = [&run](Station& st, FormCtx& c) {
            const int64_t line = c.action == Request::Add ? st.ITEM_PO.recno() : c.recno;
            if (!line_on_order_in_step(st, line)) {
                // The note stays: the next start brings the item in step.
                // The reason is told before the order is let go (letting
                // go clears it).
                stop_on_error(st, st.INVNTORY, Request::Change, {&st.PURC_ORD});
                return;
            }
            if (st.PURC_ORD.held_recno()) st.PURC_ORD.release();
            line_work_done(st, run.po, run.line);
        },
        // Before every key: the item as it is now, its description and cost.
        .on_refresh = [](Station& st, FormCtx& c) {
            read_line_item(st);
            c.screen.show(5, 29, Picture::text(27), Binding(&st.INV.PRODDESC));
            c.screen.show(5, 57, Picture::number(10, 2), Binding(&st.INV.COST));
        },
        .on_reload = [&run](Station& st) { run.start(st, false); },
    };
}

}  // namespace

void UPDATE_ITP(Station& st) {
    // Nothing is added to, changed on or deleted from a closed order; a line
    // received is not changed (what it brought into stock stays as received).
    const Request request = st.GLO.REQUEST;
    const bool closed = st.PUR.OPEN == kClosed;
    const bool received = request == Request::Change && st.ITP.INV_STATUS == kTransferred;
    if ((closed && (request == Request::Add || request == Request::Change || request == Request::Delete)) || received) {
        st.con.beep();
        call_with(st, request, PO_WARN);   // what the warning leaves is not kept
        return;
    }
    PoLineRun run;
    const FormDef form = line_form(run);
    run_form(st, form);
    // The order's hold from the line's write, however the form ended.
    if (st.PURC_ORD.held_recno()) st.PURC_ORD.release();
}

}  // namespace orb
