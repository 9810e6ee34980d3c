// ADJUST_INV, INV_QUOTE, INV_QTE_INV and what makes them safe to stop at any
// write: the order screen's save (save_order) and finish_invoicing.
#include "orders/invoicing.hpp"
#include "runtime/base/money.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_ord.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/payments.hpp"
#include "data/station/station.hpp"
#include "orders/order_type.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

constexpr int64_t kCompanyRecord = 1;
constexpr const char* kDeposit = "DEPOSIT";


// The order's number while it is being made an invoice; the note of a
// conversion back. Both in COMPANY.DAT, against the company record.
KeyedFile::MoveSource number_of(int32_t order) { return {"ORDERS", order, 0, "NUMBER"}; }
KeyedFile::MoveSource back_of(int32_t order) { return {"ORDERS", order, 0, "BACK"}; }
KeyedFile::MoveSource deletion_of(int32_t order) { return {"ORDERS", order, 0, "DELETE"}; }
// A line's stock taken out, in INVNTORY.DAT.
KeyedFile::MoveSource line_out(int32_t order, int64_t line) { return {"ORDERS", order, line, "OUT"}; }

bool adjusted(const OrdersRec& o) { return o.INV_ADJUSTED.view() == "Y"; }

// The stop message of a failed write, the order let go first (another
// station may take it while the message waits; the work is finished or
// undone by the next save or start).
bool failed(Station& st, KeyedFile& file, Request request) {
    stop_on_error(st, file, request, {&st.ORDERS});
    return false;
}

// The order's hold, let go however the work ends.
struct OrderHold {
    Station& st;
    ~OrderHold() { st.ORDERS.release(); }
};

// The buffers of the lines, items and payments as the caller had them (the
// order screen shows its quote number from ITE:ORDER_NUM), put back however
// the work ends.
struct BuffersKept {
    Station& st;
    RecordCopy line = copy_record(st.ITEM_ORD), item = copy_record(st.INVNTORY), paid = copy_record(st.PAYMENTS);
    ~BuffersKept() {
        restore_record(st.ITEM_ORD, line);
        restore_record(st.INVNTORY, item);
        restore_record(st.PAYMENTS, paid);
    }
};

struct Line {
    int64_t recno = 0;
    std::string part;
    int32_t qty = 0;
};

// A pass over a file that ended at the end of what it looked for, not at a
// read that failed: a failed read is never "no more records", or a save
// would take out no stock for lines it could not read, and record a deposit
// again for payments it could not read.
bool read_to_the_end(KeyedFile& f) { return f.errorcode() == ERR_NONE || f.errorcode() == ERR_NOT_AVAILABLE; }

// The lines of ORDER; nullopt when they could not be read (the error is
// ITEM_ORD's).
std::optional<std::vector<Line>> lines_of(Station& st, int32_t order) {
    std::vector<Line> lines;
    st.ITEM_ORD.clear();
    st.ITE.ORDER_NUM = order;
    st.ITEM_ORD.set_from(ITEM_ORD_KEYS::ORD_KEY);
    while (st.ITEM_ORD.next() && st.ITE.ORDER_NUM == order)
        lines.push_back({st.ITEM_ORD.recno(), st.ITE.PART_NUM.str(), st.ITE.QTY});
    if (!read_to_the_end(st.ITEM_ORD)) return std::nullopt;
    return lines;
}

// The item of PART when it keeps stock: its record number, else 0 (no such
// item, or one that keeps no stock); -1 when it could not be read (the
// error is INVNTORY's).
int64_t stock_item(Station& st, const std::string& part) {
    if (part.empty()) return 0;
    st.INVNTORY.clear();
    st.INV.PARTNUM = part.c_str();
    if (!st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) return st.INVNTORY.errorcode() == ERR_RECORD_NOT_FOUND ? 0 : -1;
    return st.INV.STOCK_ADJUST.view() == "YES" ? st.INVNTORY.recno() : 0;
}

// The record numbers of ORDER's payments, those with the reference
// "DEPOSIT" alone when DEPOSITS; nullopt when they could not be read (the
// error is PAYMENTS').
std::optional<std::vector<int64_t>> payments_of(Station& st, int32_t order, bool deposits) {
    std::vector<int64_t> found;
    st.PAYMENTS.clear();
    st.PMT.ORDER_NUM = order;
    st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
    while (st.PAYMENTS.next() && st.PMT.ORDER_NUM == order)
        if (!deposits || st.PMT.REFERENCE.view() == kDeposit) found.push_back(st.PAYMENTS.recno());
    if (!read_to_the_end(st.PAYMENTS)) return std::nullopt;
    return found;
}

// The order held and read afresh; false (a stop message shown) when it
// could not be.
bool hold_order(Station& st, int64_t recno) {
    if (hold_record(st, st.ORDERS, recno)) return true;
    return failed(st, st.ORDERS, Request::Change);
}

// The steps of ADJUST_INV on the held order, each safe to repeat. NUMBER is
// the order's number when it was taken just now (0: taken here).
bool finish_invoice(Station& st, int64_t number = 0) {
    const BuffersKept kept{st};
    const int32_t order = st.ORD.ORDER_NUM;
    const OrdersRec invoice = st.ORD;
    if (number <= 0) number = st.COMPANY.next_number(kCompanyRecord, COMPANY_FIELDS::INVOICE_NUM, number_of(order));
    if (number < 0) return failed(st, st.COMPANY, Request::Change);
    // The stock of every tracked line, in one transaction of the items' file.
    std::vector<KeyedFile::MoveItem> out;
    const auto lines = lines_of(st, order);
    if (!lines) return failed(st, st.ITEM_ORD, Request::Change);
    for (const Line& l : *lines) {
        const int64_t item = stock_item(st, l.part);
        if (item < 0) return failed(st, st.INVNTORY, Request::Change);
        if (item == 0) continue;
        out.push_back({item, {{INVNTORY_FIELDS::ON_HAND, -static_cast<double>(l.qty), {}}}, line_out(order, l.recno)});
    }
    if (!out.empty() && st.INVNTORY.move_all(out).empty()) return failed(st, st.INVNTORY, Request::Change);
    // The deposit the detail form took is what it left as paid; it is
    // recorded once, whatever the number of saves, and never as 0.
    const auto deposits = cents(invoice.PAYMENTS) != 0 ? payments_of(st, order, true) : std::vector<int64_t>{};
    if (!deposits) return failed(st, st.PAYMENTS, Request::Add);
    if (cents(invoice.PAYMENTS) != 0 && deposits->empty()) {
        st.PAYMENTS.clear();
        st.PMT.ORDER_NUM = order;
        st.PMT.INVOICE_NUM = static_cast<int32_t>(number);
        st.PMT.CLIENT = invoice.CLIENT.view();
        st.PMT.CLIENT_NO = invoice.CLIENT_NO;
        st.PMT.DATE = invoice.DATE;
        st.PMT.REFERENCE = kDeposit;
        st.PMT.PAYMENT = to_cent(invoice.PAYMENTS);
        if (!st.PAYMENTS.add()) return failed(st, st.PAYMENTS, Request::Add);
    }
    st.ORD = invoice;
    st.ORD.INV_ADJUSTED = "Y";
    st.ORD.INVOICE_NUM = static_cast<int32_t>(number);
    if (!st.ORDERS.put_keeping_hold()) return failed(st, st.ORDERS, Request::Change);
    // Marked: the number's source has done its work.
    if (st.COMPANY.forget(number_of(order)) == KeyedFile::Moved::FAILED)
        return failed(st, st.COMPANY, Request::Change);
    return true;
}

// The conversion back of the held order, each step safe to repeat; the
// note "BACK" is made before and given up after.
bool convert_back(Station& st) {
    const int32_t order = st.ORD.ORDER_NUM;
    if (st.COMPANY.note(kCompanyRecord, back_of(order)) == KeyedFile::Moved::FAILED)
        return failed(st, st.COMPANY, Request::Change);
    st.ORD.INVOICE_NUM = 0;
    st.ORD.INV_ADJUSTED.clear();
    st.ORD.OPEN.clear();
    st.ORD.TYPE = kQuotation;
    // Its payments go below: a quotation owes and has paid nothing.
    st.ORD.PAYMENTS = 0;
    st.ORD.BALANCE = 0;
    if (!st.ORDERS.put_keeping_hold()) return failed(st, st.ORDERS, Request::Change);
    if (!INV_QTE_INV(st)) return false;
    // A number taken for the order and not yet given up is given up now:
    // invoiced again, it takes a new one.
    if (st.COMPANY.forget(number_of(order)) == KeyedFile::Moved::FAILED ||
        st.COMPANY.forget(back_of(order)) == KeyedFile::Moved::FAILED)
        return failed(st, st.COMPANY, Request::Change);
    return true;
}

// The lines of ORDER deleted, each after the stock it took out has come
// back; then the note of the deletion is given up.
bool delete_lines(Station& st, int32_t order) {
    const BuffersKept kept{st};
    const auto lines = lines_of(st, order);
    if (!lines) return failed(st, st.ITEM_ORD, Request::Delete);
    for (const Line& l : *lines) {
        if (st.INVNTORY.move_back(line_out(order, l.recno)) == KeyedFile::Moved::FAILED)
            return failed(st, st.INVNTORY, Request::Change);
        // Gone meanwhile: a station starting while this one deletes takes
        // the deletion for one a stopped station left, and completes it too.
        if (!st.ITEM_ORD.get_recno(l.recno)) continue;
        if (!st.ITEM_ORD.del() && st.ITEM_ORD.errorcode() != ERR_RECORD_NOT_FOUND)
            return failed(st, st.ITEM_ORD, Request::Delete);
    }
    if (st.COMPANY.forget(number_of(order)) == KeyedFile::Moved::FAILED ||
        st.COMPANY.forget(deletion_of(order)) == KeyedFile::Moved::FAILED)
        return failed(st, st.COMPANY, Request::Change);
    return true;
}

// A save stopped before it wrote the order (held, still a quotation on
// file): the stock its lines took out comes back, the deposit it recorded
// goes, and the number it took is given up.
bool undo_invoicing(Station& st, const KeyedFile::MoveSource& source) {
    const BuffersKept kept{st};
    const int32_t order = st.ORD.ORDER_NUM;
    const int64_t number = st.COMPANY.next_number(kCompanyRecord, COMPANY_FIELDS::INVOICE_NUM, source);
    if (number < 0) return failed(st, st.COMPANY, Request::Change);
    const auto lines = lines_of(st, order);
    if (!lines) return failed(st, st.ITEM_ORD, Request::Change);
    for (const Line& l : *lines)
        if (st.INVNTORY.move_back(line_out(order, l.recno)) == KeyedFile::Moved::FAILED)
            return failed(st, st.INVNTORY, Request::Change);
    const auto deposits = payments_of(st, order, true);
    if (!deposits) return failed(st, st.PAYMENTS, Request::Delete);
    for (const int64_t p : *deposits) {
        if (!st.PAYMENTS.get_recno(p) || st.PMT.INVOICE_NUM != number) continue;
        if (!st.PAYMENTS.del()) return failed(st, st.PAYMENTS, Request::Delete);
    }
    if (st.COMPANY.forget(source) == KeyedFile::Moved::FAILED) return failed(st, st.COMPANY, Request::Change);
    return true;
}

// ORDER by its number, held; false when it is not there, another station
// holds it, or it cannot be read (error in ORDERS).
bool hold_by_number(Station& st, int32_t order) {
    st.ORDERS.clear();
    st.ORD.ORDER_NUM = order;
    st.ORDERS.hold(0);
    return st.ORDERS.get(ORDERS_KEYS::ORDER_KEY);
}

}  // namespace

bool save_order(Station& st, int64_t recno, const std::function<void(OrdersRec&)>& apply) {
    if (!hold_order(st, recno)) return false;
    OrderHold hold{st};
    const OrdersRec stored = st.ORD;
    apply(st.ORD);
    int64_t number = 0;
    if (adjusted(stored)) {
        // Finished meanwhile by another station: its type, number and mark stand.
        st.ORD.TYPE = stored.TYPE;
        st.ORD.INVOICE_NUM = stored.INVOICE_NUM;
        st.ORD.INV_ADJUSTED = stored.INV_ADJUSTED;
    } else if (is_invoice(st.ORD)) {
        // Made an invoice now (by the edits, whether or not the buffer had
        // them): its number is taken before the order is first written as
        // one, and so recorded against the order. The order is held by then,
        // so that a station starting meanwhile leaves the number to this one
        // instead of giving it up as the number of an order that never
        // became an invoice.
        number = st.COMPANY.next_number(kCompanyRecord, COMPANY_FIELDS::INVOICE_NUM, number_of(stored.ORDER_NUM));
        if (number < 0) return failed(st, st.COMPANY, Request::Change);
        st.ORD.INVOICE_NUM = static_cast<int32_t>(number);
    }
    // An invoice is written once, when its stock, deposit and mark are in
    // (finish_invoice); anything else now.
    if (number > 0) return finish_invoice(st, number);
    return st.ORDERS.put_keeping_hold() || failed(st, st.ORDERS, Request::Change);
}

bool ADJUST_INV(Station& st) {
    const int64_t recno = st.ORDERS.recno();
    const bool held = st.ORDERS.held_recno() == recno;
    if (!held && !hold_order(st, recno)) return false;
    OrderHold hold{st};
    if (!is_invoice(st.ORD) || adjusted(st.ORD)) return true;   // on file as it is
    return finish_invoice(st);
}

void INV_QUOTE(Station& st) {
    Screen s(st.con, {.row = 1, .col = 11, .rows = 11, .cols = 60, .frame = Frame::Double,
                      .title = " CONVERT INVOICE BACK TO QUOTE PROCEDURE ", .fg = kPanelFg, .bg = kPanelBg},
             "");
    s.text(3, 3, "This procedure will convert this invoice back to a quote.");
    s.text(5, 3, "The inventory quantities");
    s.text(5, 28, "WILL", kKeyFg, kPanelBg);
    s.text(5, 33, "be added back into");
    s.text(6, 3, "the inventory system.");
    s.text(9, 6, "PRESS ");
    s.text(9, 12, "[ESC]", kKeyFg, kPanelBg);
    s.text(9, 17, " TO ABORT OR ANY KEY TO CONTINUE");
    s.open();
    const int key = st.con.wait_key();
    s.close();
    if (key == K_ESC || key == K_CTRL_ESC) return;
    invoice_to_quotation(st);
}

bool invoice_to_quotation(Station& st) {
    const int64_t recno = st.ORDERS.recno();
    if (!hold_order(st, recno)) return false;
    OrderHold hold{st};
    return convert_back(st);
}

bool INV_QTE_INV(Station& st) {
    const BuffersKept buffers{st};
    const int32_t order = st.ORD.ORDER_NUM;
    const OrdersRec kept = st.ORD;
    const auto lines = lines_of(st, order);
    if (!lines) return failed(st, st.ITEM_ORD, Request::Change);
    for (const Line& l : *lines)
        if (st.INVNTORY.move_back(line_out(order, l.recno)) == KeyedFile::Moved::FAILED)
            return failed(st, st.INVNTORY, Request::Change);
    // Every payment of the order, also of an order without lines.
    const auto paid = payments_of(st, order, false);
    if (!paid) return failed(st, st.PAYMENTS, Request::Delete);
    for (const int64_t p : *paid) {
        if (!st.PAYMENTS.get_recno(p)) continue;   // deleted by another station meanwhile
        if (!st.PAYMENTS.del() && st.PAYMENTS.errorcode() != ERR_RECORD_NOT_FOUND)
            return failed(st, st.PAYMENTS, Request::Delete);
    }
    st.ORD = kept;
    return true;
}

bool note_invoice_deletion(Station& st, int32_t order) {
    if (st.COMPANY.note(kCompanyRecord, deletion_of(order)) != KeyedFile::Moved::FAILED) return true;
    return failed(st, st.COMPANY, Request::Change);
}

bool delete_invoice_lines(Station& st, int32_t order) { return delete_lines(st, order); }

bool delete_invoice(Station& st) {
    const int64_t recno = st.ORDERS.recno();
    const int32_t order = st.ORD.ORDER_NUM;
    if (!note_invoice_deletion(st, order)) return false;
    if (!hold_order(st, recno)) return false;
    if (!st.ORDERS.del()) return failed(st, st.ORDERS, Request::Delete);
    return delete_lines(st, order);
}

int finish_invoicing(Station& st) {
    int finished = 0;
    const auto numbers = st.COMPANY.sources("NUMBER");
    const auto backs = st.COMPANY.sources("BACK");
    const auto deletions = st.COMPANY.sources("DELETE");
    if (!numbers || !backs || !deletions) return 0;
    // A deletion whose order has gone is finished (its lines and their
    // stock); one whose order is still there never happened.
    for (const KeyedFile::MoveSource& s : *deletions) {
        const auto order = static_cast<int32_t>(s.record);
        if (hold_by_number(st, order)) {
            const OrderHold hold{st};
            st.COMPANY.forget(s);
            continue;
        }
        if (st.ORDERS.errorcode() != ERR_RECORD_NOT_FOUND) continue;   // another station is on it
        if (delete_lines(st, order)) ++finished;
    }
    for (const KeyedFile::MoveSource& s : *backs) {
        const auto order = static_cast<int32_t>(s.record);
        if (!hold_by_number(st, order)) {
            if (st.ORDERS.errorcode() == ERR_RECORD_NOT_FOUND) st.COMPANY.forget(s);
            continue;   // another station has it, or it cannot be read now
        }
        OrderHold hold{st};
        if (convert_back(st)) ++finished;
    }
    for (const KeyedFile::MoveSource& s : *numbers) {
        const auto order = static_cast<int32_t>(s.record);
        if (!hold_by_number(st, order)) {
            // An order deleted since: its number is given up.
            if (st.ORDERS.errorcode() == ERR_RECORD_NOT_FOUND) st.COMPANY.forget(s);
            continue;
        }
        OrderHold hold{st};
        if (adjusted(st.ORD)) {
            st.COMPANY.forget(s);   // marked already: only the source was left
            continue;
        }
        // Still a quotation on file: the save never got as far as writing
        // it, and what it did is undone (the number is given up; the order
        // is as its user last saw it saved, so it is not counted). An
        // invoice on file not yet adjusted is finished.
        if (!is_invoice(st.ORD)) undo_invoicing(st, s);
        else if (finish_invoice(st)) ++finished;
    }
    return finished;
}

}  // namespace orb
