// BACK_ORD, ADJ_INV_PO, PO_TRANS_ALL and finish_receiving: a purchase order's
// lines received into stock, safe to stop at any write and to run on two
// stations at once.
#include "purchasing/receiving.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "purchasing/on_order.hpp"
#include "shell/engines/stop_message.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

constexpr int64_t kCompanyRecord = 1;
constexpr const char* kTransferred = "T";
constexpr const char* kBackOrdered = "B";
constexpr const char* kClosed = "TRAN";
// Tries of a whole order's movements when an item went meanwhile (each try
// looks the items up again).
constexpr int kMoveTries = 3;

// A whole order's transfer under way, in COMPANY.DAT.
KeyedFile::MoveSource transfer_of(int32_t po) { return {"PURC_ORD", po, 0, "TRANSFER"}; }
// A single line's receipt under way, in COMPANY.DAT.
KeyedFile::MoveSource line_receipt_of(int32_t po, int64_t line) { return {"ITEM_PO", po, line, "RECEIVING"}; }

// The stop message of a failed write or read of FILE ("Error: ... Changing
// FILE"). The order and the line are let go first, so that no other
// station waits for them while the message waits for its key.
bool failed(Station& st, KeyedFile& file) {
    const std::string why = file.error();   // releasing clears it
    for (KeyedFile* held : {static_cast<KeyedFile*>(&st.PURC_ORD), static_cast<KeyedFile*>(&st.ITEM_PO)})
        if (held->held_recno()) held->release();
    stop_message(st, "Error: " + why + " Changing " + file.name());
    return false;
}

// The movement of a line of QTY into stock.
std::vector<KeyedFile::FieldMove> receipt(int32_t qty) {
    const auto q = static_cast<double>(qty);
    return {{INVNTORY_FIELDS::ON_HAND, q, {}}, {INVNTORY_FIELDS::ON_ORDER, -q, 0.0}};
}

// Line LINE of order PO received: into ITEM's stock, settling what the line
// had on order; with no item that keeps stock, what it had on order taken
// back (it is on order no more).
KeyedFile::MoveItem receipt_of(int64_t item, int32_t po, int64_t line, int32_t qty) {
    if (item > 0) return {.recno = item, .changes = receipt(qty), .source = received_by(po, line), .settles = ordered_by(line)};
    return {.recno = 0, .changes = {}, .source = ordered_by(line), .again = true};
}


struct Line {
    int64_t recno = 0;
    bool transferred = false;
    std::string part;
    int32_t qty = 0;
};

// Every line of order PO, in ITP:ORD_KEY order, read before any is written:
// a line marked "T" moves within that key, and each is visited once so.
std::vector<Line> lines_of(Station& st, int32_t po) {
    std::vector<Line> lines;
    constexpr int kPage = 64;
    std::vector<ItemPoRec> page(kPage);
    std::vector<int64_t> recnos(kPage);
    st.ITEM_PO.clear();
    st.ITP.PO_NUM = po;
    if (!st.ITEM_PO.set_from(ITEM_PO_KEYS::ORD_KEY)) return lines;
    for (;;) {
        const int n = st.ITEM_PO.read_page(1, kPage, page.data(), recnos.data(), 1);
        for (int i = 0; i < n; ++i) {
            const ItemPoRec& r = page[static_cast<size_t>(i)];
            lines.push_back({recnos[static_cast<size_t>(i)], r.INV_STATUS == kTransferred, r.PART_NUM.str(), r.QTY});
        }
        if (n < kPage) break;
    }
    return lines;
}

// The transfer of the order PURC_ORD holds (held, read afresh): noted,
// the stock of every line not yet "T" moved in one transaction, each such
// line marked "T", the order marked "TRAN", the note given up. Each step is
// safe to repeat.
bool transfer_order(Station& st) {
    const int32_t po = st.PUR.PO_NUM;
    if (st.COMPANY.note(kCompanyRecord, transfer_of(po)) == KeyedFile::Moved::FAILED) return failed(st, st.COMPANY);
    const std::vector<Line> lines = lines_of(st, po);
    if (st.ITEM_PO.errorcode() != ERR_NONE && st.ITEM_PO.errorcode() != ERR_NOT_AVAILABLE)
        return failed(st, st.ITEM_PO);
    // Work on its lines not yet in step (a station stopped between writing
    // a line and moving what it orders; the order's hold keeps any station
    // from working on them now): each open line's movement made from the
    // line as stored first, so that the receipts settle what they order.
    const int noted = line_work_noted(st, po, 0);
    if (noted < 0) return failed(st, st.COMPANY);
    if (noted == 1)
        for (const Line& l : lines)
            if (!l.transferred && !line_on_order_in_step(st, l.recno)) return failed(st, st.INVNTORY);
    for (int tries = 1;; ++tries) {
        std::vector<KeyedFile::MoveItem> in;
        // The items looked up in one pass of reads.
        st.INVNTORY.begin_reads();
        bool unread = false;
        for (const Line& l : lines) {
            if (l.transferred) continue;
            const int64_t item = stock_kept_item(st, l.part);
            if (item < 0) {
                unread = true;
                break;
            }
            in.push_back(receipt_of(item, po, l.recno, l.qty));
        }
        st.INVNTORY.end_reads();
        if (unread) return failed(st, st.INVNTORY);
        if (in.empty() || !st.INVNTORY.move_all(in).empty()) break;
        // An item deleted since it was looked up: the lines are looked at again.
        if (st.INVNTORY.errorcode() != ERR_RECORD_NOT_FOUND || tries == kMoveTries) return failed(st, st.INVNTORY);
    }
    // Every such line marked "T" as it is stored, in one transaction (a line
    // deleted meanwhile is passed over, one marked by another station
    // meanwhile is left as it is).
    std::vector<int64_t> to_mark;
    for (const Line& l : lines)
        if (!l.transferred) to_mark.push_back(l.recno);
    const int64_t marked = st.ITEM_PO.change_each(to_mark, [](void* rec) {
        ItemPoRec& line = *static_cast<ItemPoRec*>(rec);
        if (line.INV_STATUS == kTransferred) return false;
        line.INV_STATUS = kTransferred;
        return true;
    });
    if (marked < 0) return failed(st, st.ITEM_PO);
    st.PUR.OPEN = kClosed;
    if (!st.PURC_ORD.put_keeping_hold()) return failed(st, st.PURC_ORD);
    if (st.COMPANY.forget(transfer_of(po)) == KeyedFile::Moved::FAILED) return failed(st, st.COMPANY);
    return true;
}

// The line ITEM_PO has (its record number), held and read afresh; false
// when it is gone (nothing said) or cannot be read (the stop message).
bool hold_line(Station& st) {
    const int64_t recno = st.ITEM_PO.recno();
    if (recno <= 0) return false;
    if (hold_record(st, st.ITEM_PO, recno)) return true;
    if (st.ITEM_PO.errorcode() != ERR_RECORD_NOT_FOUND) failed(st, st.ITEM_PO);
    return false;
}

// The line ITEM_PO holds (read afresh, not "T") received: its stock
// moved once, then the line marked "T". False after the stop message.
bool receive_held_line(Station& st) {
    const ItemPoRec line = st.ITP;
    const int64_t recno = st.ITEM_PO.recno();
    const int64_t item = stock_kept_item(st, line.PART_NUM.str());
    if (item < 0) return failed(st, st.INVNTORY);
    // Work on the line not yet in step (a station stopped between writing
    // it and moving what it orders): its movement made from the line as
    // stored first, so that the receipt settles what the line orders.
    const int noted = line_work_noted(st, line.PO_NUM, recno);
    if (noted < 0) return failed(st, st.COMPANY);
    if (noted == 1 && item > 0 && !line_on_order_as(st, recno, item, line.QTY) &&
        st.INVNTORY.errorcode() != ERR_RECORD_NOT_FOUND)
        return failed(st, st.INVNTORY);
    const bool moved = !st.INVNTORY.move_all({receipt_of(item, line.PO_NUM, recno, line.QTY)}).empty();
    // An item deleted since it was looked up is as one never there.
    if (!moved && st.INVNTORY.errorcode() != ERR_RECORD_NOT_FOUND) return failed(st, st.INVNTORY);
    st.ITP = line;
    st.ITP.INV_STATUS = kTransferred;
    if (!st.ITEM_PO.put()) return failed(st, st.ITEM_PO);
    return true;
}

}  // namespace

void BACK_ORD(Station& st) {
    if (st.ITP.INV_STATUS == kTransferred) return;
    if (!hold_line(st)) return;
    HoldGuard hold{st.ITEM_PO};
    // Transferred meanwhile by another station: "T" stays.
    if (st.ITP.INV_STATUS == kTransferred) return;
    st.ITP.INV_STATUS = kBackOrdered;
    if (!st.ITEM_PO.put()) failed(st, st.ITEM_PO);
}

void ADJ_INV_PO(Station& st) {
    if (st.ITP.INV_STATUS == kTransferred) return;
    // The caller's item, as it had it.
    const InvntoryRec item_kept = st.INV;
    struct ItemBack {
        Station& st;
        const InvntoryRec& rec;
        ~ItemBack() { st.INV = rec; }
    } item_back{st, item_kept};
    if (!hold_line(st)) return;
    HoldGuard hold{st.ITEM_PO};
    if (st.ITP.INV_STATUS == kTransferred) return;   // by another station meanwhile
    // Noted before the stock moves, given up once the line is "T": a stop
    // between the two is completed at the next start.
    const KeyedFile::MoveSource noted = line_receipt_of(st.ITP.PO_NUM, st.ITEM_PO.recno());
    if (st.COMPANY.note(kCompanyRecord, noted) == KeyedFile::Moved::FAILED) {
        failed(st, st.COMPANY);
        return;
    }
    if (receive_held_line(st)) st.COMPANY.forget(noted);
}

void PO_TRANS_ALL(Station& st) {
    if (st.PUR.OPEN == kClosed) return;
    int64_t recno = st.PURC_ORD.recno();
    if (recno <= 0) {
        // An order in the buffer not read from the file: found by its number.
        const int32_t po = st.PUR.PO_NUM;
        st.PURC_ORD.clear();
        st.PUR.PO_NUM = po;
        if (!st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY)) return;
        recno = st.PURC_ORD.recno();
    }
    // The caller's line and item, as it had them.
    const ItemPoRec line_kept = st.ITP;
    const int64_t line_recno = st.ITEM_PO.recno();
    const InvntoryRec item_kept = st.INV;
    struct BuffersBack {
        Station& st;
        const ItemPoRec& line;
        int64_t line_recno;
        const InvntoryRec& item;
        ~BuffersBack() {
            st.INV = item;
            if (line_recno <= 0 || !st.ITEM_PO.get_recno(line_recno)) st.ITP = line;
        }
    } back{st, line_kept, line_recno, item_kept};
    if (!hold_record(st, st.PURC_ORD, recno)) {
        if (st.PURC_ORD.errorcode() != ERR_RECORD_NOT_FOUND) failed(st, st.PURC_ORD);
        return;
    }
    HoldGuard hold{st.PURC_ORD};
    if (st.PUR.OPEN == kClosed) return;   // by another station meanwhile
    transfer_order(st);
}

int finish_receiving(Station& st) {
    int finished = 0;
    if (const auto receipts = st.COMPANY.sources("RECEIVING")) {
        for (const KeyedFile::MoveSource& s : *receipts) {
            if (s.file != "ITEM_PO") continue;
            st.ITEM_PO.clear();
            st.ITEM_PO.hold(0);
            if (!st.ITEM_PO.get_recno(s.line)) {
                // Deleted since: nothing is left to receive. Held: another
                // station is receiving it.
                if (st.ITEM_PO.errorcode() == ERR_RECORD_NOT_FOUND) st.COMPANY.forget(s);
                continue;
            }
            {
                HoldGuard hold{st.ITEM_PO};
                if (st.ITP.PO_NUM != s.record) {
                    st.COMPANY.forget(s);   // the record is another order's line by now
                    continue;
                }
                if (st.ITP.INV_STATUS != kTransferred) {
                    if (!receive_held_line(st)) continue;
                    ++finished;
                }
            }
            st.COMPANY.forget(s);
        }
    }
    const auto transfers = st.COMPANY.sources("TRANSFER");
    if (!transfers) return finished;
    for (const KeyedFile::MoveSource& s : *transfers) {
        if (s.file != "PURC_ORD") continue;
        st.PURC_ORD.clear();
        st.PUR.PO_NUM = static_cast<int32_t>(s.record);
        st.PURC_ORD.hold(0);
        if (!st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY)) {
            // Deleted since: nothing is left to transfer. Held: another
            // station is transferring it.
            if (st.PURC_ORD.errorcode() == ERR_RECORD_NOT_FOUND) st.COMPANY.forget(s);
            continue;
        }
        HoldGuard hold{st.PURC_ORD};
        if (st.PUR.OPEN == kClosed) {
            st.COMPANY.forget(s);   // closed already: only the note was left
            continue;
        }
        if (transfer_order(st)) ++finished;
    }
    return finished;
}

}  // namespace orb
