// The lines' quantities on order: each line's movement made again from the
// line as stored, and the notes that let a fresh station finish what a
// stopped one began.
#include "purchasing/on_order.hpp"

#include <string>
#include <vector>

#include "data/records/layouts/company.hpp"
#include "data/records/layouts/invntory.hpp"
#include "data/records/layouts/item_po.hpp"
#include "data/records/layouts/purc_ord.hpp"
#include "data/station/station.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

namespace {

constexpr int64_t kCompanyRecord = 1;
constexpr const char* kTransferred = "T";
// Tries of a movement when its item went meanwhile (each try looks it up again).
constexpr int kMoveTries = 3;

KeyedFile::MoveSource line_work(int32_t po, int64_t line) { return {"ITEM_PO", po, line, "ORDERING"}; }
KeyedFile::MoveSource deletion_of(int32_t po) { return {"PURC_ORD", po, 0, "PO_DELETE"}; }
KeyedFile::MoveSource renumber_of(int32_t from, int32_t to) { return {"PURC_ORD", to, from, "RENUMBER"}; }

// The buffers of ITEM_PO and INVNTORY as the caller had them, put back
// however the work ends (a form shows them).
struct BuffersKept {
    Station& st;
    const ItemPoRec line;
    const InvntoryRec item;
    explicit BuffersKept(Station& s) : st(s), line(s.ITP), item(s.INV) {}
    ~BuffersKept() {
        st.ITP = line;
        st.INV = item;
    }
};


// Line LINE's movement made again: to ITEM for QTY, or (ITEM 0) only taken back.
bool move_again(Station& st, int64_t line, int64_t item, int32_t qty) {
    std::vector<KeyedFile::FieldMove> changes;
    if (item > 0) changes.push_back({INVNTORY_FIELDS::ON_ORDER, static_cast<double>(qty), {}});
    return !st.INVNTORY.move_all({{.recno = item, .changes = changes, .source = ordered_by(line), .again = true}})
                .empty();
}

// The record numbers of the lines of purchase order PO, by ITP:ITP_PO_KEY.
// False with ITEM_PO's error when they could not all be read.
bool lines_of(Station& st, int32_t po, std::vector<int64_t>& out) {
    out.clear();
    constexpr int kPage = 64;
    std::vector<ItemPoRec> page(kPage);
    std::vector<int64_t> recnos(kPage);
    st.ITEM_PO.clear();
    st.ITP.PO_NUM = po;
    if (!st.ITEM_PO.set_from(ITEM_PO_KEYS::ITP_PO_KEY)) return false;
    for (;;) {
        const int n = st.ITEM_PO.read_page(1, kPage, page.data(), recnos.data(), 1);
        if (n < 0) return false;
        out.insert(out.end(), recnos.begin(), recnos.begin() + n);
        if (n < kPage) break;
    }
    return st.ITEM_PO.errorcode() == ERR_NONE || st.ITEM_PO.errorcode() == ERR_NOT_AVAILABLE;
}

// A purchase order's header, by number: 1 there, 0 not, -1 unreadable.
int po_there(Station& st, int32_t po) {
    const PurcOrdRec kept = st.PUR;
    st.PURC_ORD.clear();
    st.PUR.PO_NUM = po;
    const bool there = st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY);
    const int code = st.PURC_ORD.errorcode();
    st.PUR = kept;
    if (there) return 1;
    return code == ERR_RECORD_NOT_FOUND ? 0 : -1;
}

}  // namespace

int64_t stock_kept_item(Station& st, const std::string& part) {
    if (part.empty()) return 0;
    st.INVNTORY.clear();
    st.INV.PARTNUM = part;
    if (!st.INVNTORY.get(INVNTORY_KEYS::BY_PARTNUM)) return st.INVNTORY.errorcode() == ERR_RECORD_NOT_FOUND ? 0 : -1;
    return st.INV.STOCK_ADJUST == "YES" ? st.INVNTORY.recno() : 0;
}

KeyedFile::MoveSource ordered_by(int64_t line) { return {"ITEM_PO", 0, line, "ORDERED"}; }

int line_work_noted(Station& st, int32_t po, int64_t line) {
    const auto works = st.COMPANY.sources("ORDERING");
    if (!works) return -1;
    for (const KeyedFile::MoveSource& s : *works)
        if (s.file == "ITEM_PO" && s.record == po && (line == 0 || s.line == 0 || s.line == line)) return 1;
    return 0;
}

bool line_on_order_as(Station& st, int64_t line, int64_t item, int32_t qty) { return move_again(st, line, item, qty); }

KeyedFile::MoveSource received_by(int32_t po, int64_t line) { return {"ITEM_PO", po, line, "RECEIVED"}; }

bool line_on_order_in_step(Station& st, int64_t line) {
    const BuffersKept kept(st);
    // Held while it is read and moved: a change another station saves
    // meanwhile waits, and its own movement comes after this one.
    if (!hold_record(st, st.ITEM_PO, line)) {
        if (st.ITEM_PO.errorcode() != ERR_RECORD_NOT_FOUND) return false;
        return move_again(st, line, 0, 0);   // gone: it orders nothing
    }
    struct Release {
        KeyedFile& f;
        ~Release() {
            if (!f.held_recno()) return;
            // Letting go clears the station's error: a failure's reason
            // stays for the caller to tell.
            const int code = f.errorcode();
            const std::string why = f.error();
            f.release();
            if (code != ERR_NONE) f.session().fail(code, why);
        }
    } release{st.ITEM_PO};
    // Received: its movement was settled by the receipt (a receipt whose
    // line is not marked yet included: a whole order's transfer marks its
    // lines after their stock moved).
    if (st.ITP.INV_STATUS == kTransferred) return true;
    const int received = st.INVNTORY.moved(received_by(st.ITP.PO_NUM, line));
    if (received < 0) return false;
    if (received == 1) return true;
    const std::string part = st.ITP.PART_NUM.str();
    const int32_t qty = st.ITP.QTY;
    for (int tries = 1;; ++tries) {
        const int64_t item = stock_kept_item(st, part);
        if (item < 0) return false;
        if (move_again(st, line, item, qty)) return true;
        // The item deleted since it was looked up: looked up again.
        if (st.INVNTORY.errorcode() != ERR_RECORD_NOT_FOUND || tries == kMoveTries) return false;
    }
}

bool note_line_work(Station& st, int32_t po, int64_t line) {
    return st.COMPANY.note(kCompanyRecord, line_work(po, line)) != KeyedFile::Moved::FAILED;
}

void line_work_done(Station& st, int32_t po, int64_t line) { st.COMPANY.forget(line_work(po, line)); }

bool delete_po_lines(Station& st, int32_t po) {
    const BuffersKept kept(st);
    std::vector<int64_t> lines;
    if (!lines_of(st, po, lines)) return false;
    for (const int64_t line : lines) {
        // What it had on order first: a stop between leaves a line that
        // orders nothing, which the next pass deletes.
        if (!move_again(st, line, 0, 0)) return false;
        if (!st.ITEM_PO.get_recno(line)) {
            if (st.ITEM_PO.errorcode() == ERR_RECORD_NOT_FOUND) continue;   // another station deleted it
            return false;
        }
        if (!st.ITEM_PO.del() && st.ITEM_PO.errorcode() != ERR_RECORD_NOT_FOUND) return false;
    }
    return true;
}

bool note_po_deletion(Station& st, int32_t po) {
    return st.COMPANY.note(kCompanyRecord, deletion_of(po)) != KeyedFile::Moved::FAILED;
}

void po_deletion_done(Station& st, int32_t po) { st.COMPANY.forget(deletion_of(po)); }

bool note_po_renumber(Station& st, int32_t from, int32_t to) {
    return st.COMPANY.note(kCompanyRecord, renumber_of(from, to)) != KeyedFile::Moved::FAILED;
}

bool renumber_po_lines(Station& st, int32_t from, int32_t to) {
    const BuffersKept kept(st);
    std::vector<int64_t> lines;
    if (!lines_of(st, from, lines)) return false;
    return st.ITEM_PO.change_each(lines, [from, to](void* rec) {
        ItemPoRec& l = *static_cast<ItemPoRec*>(rec);
        if (l.PO_NUM != from) return false;
        l.PO_NUM = to;
        return true;
    }) >= 0;
}

void po_renumber_done(Station& st, int32_t from, int32_t to) { st.COMPANY.forget(renumber_of(from, to)); }

int finish_ordering(Station& st) {
    int finished = 0;
    // Renumbered orders first, so that their lines are found under the
    // number they have now.
    if (const auto renumbers = st.COMPANY.sources("RENUMBER")) {
        for (const KeyedFile::MoveSource& s : *renumbers) {
            if (s.file != "PURC_ORD") continue;
            const auto to = static_cast<int32_t>(s.record), from = static_cast<int32_t>(s.line);
            const int new_there = po_there(st, to), old_there = po_there(st, from);
            if (new_there < 0 || old_there < 0) continue;   // unreadable now: left for the next start
            // Only when the header has the new number and none has the old
            // one: otherwise the change never happened (or the old number is
            // another order's by now).
            if (new_there == 1 && old_there == 0 && !renumber_po_lines(st, from, to)) continue;
            po_renumber_done(st, from, to);
            ++finished;
        }
    }
    if (const auto deletions = st.COMPANY.sources("PO_DELETE")) {
        for (const KeyedFile::MoveSource& s : *deletions) {
            if (s.file != "PURC_ORD") continue;
            const auto po = static_cast<int32_t>(s.record);
            const int there = po_there(st, po);
            if (there < 0) continue;
            // The header still there: the deletion never happened.
            if (there == 0 && !delete_po_lines(st, po)) continue;
            po_deletion_done(st, po);
            ++finished;
        }
    }
    if (const auto works = st.COMPANY.sources("ORDERING")) {
        for (const KeyedFile::MoveSource& s : *works) {
            if (s.file != "ITEM_PO") continue;
            const auto po = static_cast<int32_t>(s.record);
            // The order held first: a station at work on one of its lines
            // holds it from before its note until the line is in step, and
            // its work is left to it (its line may not be written yet). An
            // order gone is held by nobody.
            st.PURC_ORD.clear();
            st.PUR.PO_NUM = po;
            st.PURC_ORD.hold(0);
            const bool held = st.PURC_ORD.get(PURC_ORD_KEYS::PO_KEY);
            if (!held && st.PURC_ORD.errorcode() != ERR_RECORD_NOT_FOUND) continue;
            const HoldGuard release{st.PURC_ORD};
            // The line worked on (a new one has no number yet: every line of
            // its order), then every line of the order.
            std::vector<int64_t> lines;
            if (!lines_of(st, po, lines)) continue;
            if (s.line > 0) lines.insert(lines.begin(), s.line);
            bool done = true;
            for (const int64_t line : lines) done = line_on_order_in_step(st, line) && done;
            if (!done) continue;
            line_work_done(st, po, s.line);
            ++finished;
        }
    }
    return finished;
}

}  // namespace orb
