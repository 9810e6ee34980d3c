// The browse-list protocol, written once for every list of the system.
#include "shell/engines/browse_list.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/station/file_alerts.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {

char* field_at(void* rec, const FieldDef& f) { return static_cast<char*>(rec) + f.offset; }

int64_t pow10i(int n) {
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// A whole number in a number field (the number of a numbered file, a numeric locator).
int64_t get_number(const void* rec, const FieldDef& f) { return whole_number(rec, f); }

void set_number(void* rec, const FieldDef& f, int64_t n) {
    switch (f.kind) {
        case FieldType::LONG: {
            int32_t v = static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max()));
            std::memcpy(field_at(rec, f), &v, sizeof v);
            break;
        }
        case FieldType::REAL: {
            double v = static_cast<double>(n);
            std::memcpy(field_at(rec, f), &v, sizeof v);
            break;
        }
        case FieldType::BYTE: *field_at(rec, f) = static_cast<char>(std::clamp<int64_t>(n, 0, 255)); break;
        case FieldType::DECIMAL: {
            const int64_t lim = f.max_scaled / pow10i(f.places);
            f.set_scaled(field_at(rec, f), std::clamp<int64_t>(n, -lim, lim) * pow10i(f.places));
            break;
        }
        case FieldType::STRING: f.set_text(field_at(rec, f), std::to_string(n)); break;
    }
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void pop_utf8(std::string& s) {
    if (s.empty()) return;
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

}  // namespace

// ---------------------------------------------------------------- helpers

int64_t reserve_number(KeyedFile& file, int number_key) {
    const Layout& L = file.layout();
    const FieldDef& num = L.fields.at(static_cast<size_t>(L.keys.at(static_cast<size_t>(number_key)).parts.at(0)));
    // Another station adding at the same moment takes the number first: the
    // add then fails on the unique key and the next number is tried.
    // A number once given is never given again, also when its record has
    // been deleted since: an order's payments and a client's orders stay
    // behind with the number.
    for (int tries = 0; tries < 1000; ++tries) {
        file.clear(1);
        file.set_from(number_key);
        int64_t n = 1;
        if (file.previous()) n = get_number(file.buffer(), num) + 1;
        else if (file.errorcode() != ERR_NOT_AVAILABLE) return 0;
        const int64_t given = file.highest_given(number_key);
        if (given < 0) return 0;
        n = std::max(n, given + 1);
        file.clear(0);
        set_number(file.buffer(), num, n);
        // Marked as this station's reservation until its form saves it: if
        // the station dies first, the next one to find it removes it.
        if (file.add_reserved()) return n;
        if (file.errorcode() != ERR_DUPLICATE_KEY) return 0;
    }
    return 0;
}

bool choose_through_list(Station& st, KeyedFile& file, int key, const std::function<void(Station&)>& list) {
    if (!file.get(key)) {
        // No exact match: the list goes to the nearest record by the typed
        // value, which stays in the buffer without a record number.
        RecordCopy typed = copy_record(file);
        file.clear();
        restore_record(file, typed);
    }
    return call_with(st, Request::Choose, list) == Request::Done;
}

// ---------------------------------------------------------------- the page

namespace {

// The fields of LAYOUT that COLUMNS show, or none when a column may show
// anything. A column of another file's field needs nothing of this one.
std::optional<std::vector<int>> fields_shown(const Layout& layout, const std::vector<ListColumn>& columns) {
    std::vector<int> shown;
    for (const ListColumn& c : columns) {
        if (!c.layout) return std::nullopt;
        if (c.layout != &layout) continue;
        int found = -1;
        for (size_t f = 0; f < layout.fields.size(); ++f)
            if (layout.fields[f].offset == c.offset) found = static_cast<int>(f);
        if (found < 0) return std::nullopt;   // the memo
        shown.push_back(found);
    }
    return shown;
}

}  // namespace

BrowseList::BrowseList(Station& st, const ListDef& def)
    : st_(st),
      def_(def),
      file_(def.file(st)),
      shown_fields_(fields_shown(file_.layout(), def.columns)),
      request_(st.GLO.REQUEST) {
    file_.sweep_reservations();   // as in refill()
    renew_limit();
}

void BrowseList::renew_limit() {
    clear_page();
    if (def_.limit.parts > 0 && def_.limit.set) {
        RecordCopy keep = copy_record(file_);
        file_.layout().clear(file_.buffer(), 0);
        def_.limit.set(st_);
        probe_ = copy_record(file_);
        restore_record(file_, keep);
    }
}

bool BrowseList::within_limit() {
    if (probe_.empty()) return true;
    return file_.layout().compare_key(def_.key, file_.buffer(), probe_.data(), def_.limit.parts) == 0;
}

bool BrowseList::position_first() {
    if (probe_.empty()) return file_.set(def_.key);
    file_.layout().clear(file_.buffer(), -1);
    def_.limit.set(st_);
    return file_.set_from(def_.key);
}

bool BrowseList::position_last() {
    if (probe_.empty()) return file_.set(def_.key);
    file_.layout().clear(file_.buffer(), 1);
    def_.limit.set(st_);
    return file_.set_from(def_.key);
}

std::vector<BrowseList::Entry> BrowseList::read_entries(int dir, int want, int64_t skip) {
    std::vector<Entry> got;
    if (want <= 0) return got;
    const Layout& L = file_.layout();
    const int ask = want + (skip != 0 ? 1 : 0);
    if (read_recnos_.size() < static_cast<size_t>(ask)) {
        // Blank records, of which a page read of some fields writes those
        // alone: the rest stays blank.
        read_recs_.resize((static_cast<size_t>(ask) * L.size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        for (size_t i = read_recnos_.size(); i < static_cast<size_t>(ask); ++i)
            L.clear(reinterpret_cast<char*>(read_recs_.data()) + i * L.size, 0);
        read_recnos_.resize(static_cast<size_t>(ask));
    }
    // A limited list reads only the records of its values, when the
    // position has them (it has unless the locator reaches into them).
    const int within = !probe_.empty() && within_limit() ? def_.limit.parts : 0;
    const int n = file_.read_page(dir, ask, read_recs_.data(), read_recnos_.data(), within,
                                  shown_fields_ ? &*shown_fields_ : nullptr);
    if (file_.errorcode() != ERR_NONE && file_.errorcode() != ERR_NOT_AVAILABLE) alert_read_error(st_, file_);
    // The columns show the record in the buffer: each record goes there in
    // turn, and the buffer is given back as the positioning left it.
    position_.resize((L.size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(position_.data(), file_.buffer(), L.size);
    const char* recs = reinterpret_cast<const char*>(read_recs_.data());
    got.reserve(static_cast<size_t>(std::min(n, want)));
    for (int i = 0; i < n && static_cast<int>(got.size()) < want; ++i) {
        const int64_t rn = read_recnos_[static_cast<size_t>(i)];
        if (i == 0 && rn == skip) continue;
        std::memcpy(file_.buffer(), recs + static_cast<size_t>(i) * L.size, L.size);
        // a limited list ends at the first record with another value
        if (!within_limit()) break;
        got.push_back(make_entry(rn));
    }
    restore_record(file_, position_);
    return got;
}

std::vector<BrowseList::Entry> BrowseList::read_beside(const Entry& e, int dir, int want) {
    restore_record(file_, e.rec);
    file_.set_at(def_.key, e.recno);
    return read_entries(dir, want, e.recno);
}

BrowseList::Entry BrowseList::make_entry(int64_t recno) {
    // Made in the storage of a row that went, when there is one.
    Entry e;
    if (!spare_.empty()) {
        e = std::move(spare_.back());
        spare_.pop_back();
    }
    e.recno = recno;
    row_text(e.row);
    const size_t size = file_.layout().size;
    e.rec.resize((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(e.rec.data(), file_.buffer(), size);
    return e;
}

void BrowseList::clear_page() {
    for (int r = 1; r <= count(); ++r) spare_.push_back(std::move(*page_.at(static_cast<size_t>(r))));
    page_.clear();
}

void BrowseList::row_text(std::string& row) {
    const size_t width = static_cast<size_t>(std::max(def_.area.cols, 0));
    // Characters are bytes while every text is ASCII (nearly always); from
    // the first that is not, the row is made of characters.
    row.assign(width, ' ');
    std::u32string chars;
    bool in_chars = false;
    for (const ListColumn& c : def_.columns) {
        c.pic.show(c.var(st_), cell_);
        const std::string& t = cell_;
        if (c.col < 1) continue;
        const size_t at = static_cast<size_t>(c.col - 1);
        if (!in_chars && is_ascii(t)) {
            if (at < width) row.replace(at, std::min(t.size(), width - at), t, 0, std::min(t.size(), width - at));
            continue;
        }
        if (!in_chars) {
            chars.assign(row.begin(), row.end());
            in_chars = true;
        }
        const std::u32string u = utf8_decode(t);
        for (size_t i = 0; i < u.size() && at + i < chars.size(); ++i) chars[at + i] = u[i];
    }
    if (in_chars) row = utf8_encode(chars);
}

// Adding the rows one at a time, each dropping a row past R, would leave
// the last R of the old and the new rows together; the page is made so in
// one go.
void BrowseList::append(std::vector<Entry> more) {
    all_.clear();
    for (int i = 1; i <= count(); ++i) all_.push_back(std::move(*page_.at(static_cast<size_t>(i))));
    for (Entry& e : more) all_.push_back(std::move(e));
    const size_t r = static_cast<size_t>(std::max(rows(), 0));
    set_page(all_.size() > r ? all_.size() - r : 0);
}

// Each above the first row, dropping a row past R at the bottom: the first
// R of the new rows the other way round and the old rows.
void BrowseList::prepend(std::vector<Entry> more) {
    all_.clear();
    for (auto e = more.rbegin(); e != more.rend(); ++e) all_.push_back(std::move(*e));
    for (int i = 1; i <= count(); ++i) all_.push_back(std::move(*page_.at(static_cast<size_t>(i))));
    set_page(0);
}

void BrowseList::set_page(size_t first) {
    const size_t r = static_cast<size_t>(std::max(rows(), 0));
    page_.clear();
    for (size_t i = 0; i < all_.size(); ++i) {
        if (i >= first && i < first + r) page_.add(std::move(all_[i]));
        else spare_.push_back(std::move(all_[i]));
    }
    all_.clear();
}

void BrowseList::top_up() {
    if (count() == 0 || count() >= rows()) return;
    prepend(read_beside(*entry(1), -1, rows() - count()));
}

void BrowseList::set_highlighted(int row) { hl_ = std::clamp(row, 1, std::max(rows(), 1)); }

int64_t BrowseList::highlighted_recno() const {
    const Entry* e = entry(hl_);
    return e ? e->recno : 0;
}

bool BrowseList::read_highlighted() {
    const int64_t rn = highlighted_recno();
    return rn != 0 && file_.get_recno(rn);
}

void BrowseList::first_page() {
    clear_page();
    position_first();
    append(read_entries(+1, rows()));
    hl_ = 1;
}

void BrowseList::last_page() {
    clear_page();
    position_last();
    prepend(read_entries(-1, rows()));
    hl_ = std::max(count(), 1);
}

void BrowseList::page_from_buffer() {
    const Layout& L = file_.layout();
    RecordCopy wanted = copy_record(file_);
    const int64_t rn = file_.recno();
    // Its record number, when that record still has the buffer's key value.
    bool by_number = rn > 0 && file_.get_recno(rn) && L.compare_key(def_.key, file_.buffer(), wanted.data()) == 0;
    restore_record(file_, wanted);
    if (!probe_.empty()) def_.limit.set(st_);
    if (by_number) file_.set_at(def_.key, rn);
    else file_.set_from(def_.key);
    clear_page();
    std::vector<Entry> got = read_entries(+1, rows());
    if (got.empty()) {
        last_page();
        return;
    }
    wanted_ = got.front().recno;
    append(std::move(got));
    hl_ = 1;
}

void BrowseList::refill() {
    // A blank record another station reserved and left behind when it died
    // is not shown: it goes before the page is filled.
    file_.sweep_reservations();
    if (count() == 0) {
        first_page();
        return;
    }
    const Entry first = *entry(1);
    clear_page();
    restore_record(file_, first.rec);
    file_.set_at(def_.key, first.recno);
    append(read_entries(+1, rows()));
    if (count() == 0) last_page();
}

void BrowseList::page_around(int64_t recno) {
    if (recno <= 0 || !file_.get_recno(recno) || !within_limit()) {
        refill();
        return;
    }
    const Entry self = make_entry(recno);
    const int before = std::clamp(hl_, 1, std::max(rows(), 1)) - 1;
    clear_page();
    page_.add(self);
    if (before > 0) prepend(read_beside(self, -1, before));
    if (count() < rows()) append(read_beside(self, +1, rows() - count()));
    top_up();
    wanted_ = recno;
}

// ---------------------------------------------------------------- moving

bool BrowseList::down() {
    if (count() == 0) return false;
    if (hl_ < count()) {
        ++hl_;
        return true;
    }
    std::vector<Entry> got = read_beside(*entry(count()), +1, 1);
    if (got.empty()) return false;
    append(std::move(got));
    hl_ = count();
    return true;
}

bool BrowseList::up() {
    if (count() == 0) return false;
    if (hl_ > 1) {
        --hl_;
        return true;
    }
    std::vector<Entry> got = read_beside(*entry(1), -1, 1);
    if (got.empty()) return false;
    prepend(std::move(got));
    hl_ = 1;
    return true;
}

void BrowseList::page_down() {
    if (count() == 0) return;
    std::vector<Entry> got = read_beside(*entry(count()), +1, rows());
    if (got.empty()) {
        hl_ = count();   // at the end: onto the last row
        return;
    }
    append(std::move(got));
}

void BrowseList::page_up() {
    if (count() == 0) return;
    std::vector<Entry> got = read_beside(*entry(1), -1, rows());
    if (got.empty()) {
        hl_ = 1;   // at the top: onto the first row
        return;
    }
    prepend(std::move(got));
}

bool BrowseList::move(int key) {
    switch (key) {
        case K_DOWN: down(); return true;
        case K_UP: up(); return true;
        case K_PGDN: page_down(); return true;
        case K_PGUP: page_up(); return true;
        case K_CTRL_PGDN: last_page(); return true;
        case K_CTRL_PGUP: first_page(); return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- the locator

bool BrowseList::locator_key(int key) {
    if (is_printable_key(key)) {
        if (def_.locator.numeric && !(key >= '0' && key <= '9')) return false;
        if (static_cast<int>(utf8_length(loc_)) >= def_.locator.width) return false;
        utf8_append(loc_, static_cast<char32_t>(key));
        return true;
    }
    if (key == K_BACKSPACE) {
        if (loc_.empty()) return false;
        pop_utf8(loc_);
        return true;
    }
    const bool changed = !loc_.empty();
    loc_.clear();
    return changed;
}

bool BrowseList::edits_locator(int key) const {
    for (const ListKey& lk : def_.keys)
        if (lk.key == key) return false;
    return count() > 0 && (is_printable_key(key) || key == K_BACKSPACE);
}

void BrowseList::search() {
    if (loc_.empty() || def_.locator.field < 0) return;
    const Layout& L = file_.layout();
    const FieldDef& f = L.fields.at(static_cast<size_t>(def_.locator.field));
    L.clear(file_.buffer(), -1);
    if (!probe_.empty()) def_.limit.set(st_);
    if (def_.locator.fixed) def_.locator.fixed(st_);
    if (def_.locator.numeric || f.kind != FieldType::STRING) {
        int64_t n = 0;
        for (char c : loc_)
            if (c >= '0' && c <= '9' && n < std::numeric_limits<int64_t>::max() / 10 - 10) n = n * 10 + (c - '0');
        set_number(file_.buffer(), f, n);
    } else {
        f.set_text(field_at(file_.buffer(), f), loc_);
    }
    file_.set_from(def_.key);
    clear_page();
    std::vector<Entry> got = read_entries(+1, rows());
    if (got.empty()) {
        // Past every record: the last one, and whatever follows it by now.
        position_last();
        got = read_entries(-1, 1);
        if (got.empty()) {
            first_page();
            return;
        }
        for (Entry& e : read_entries(+1, rows() - 1)) got.push_back(std::move(e));
    }
    wanted_ = got.front().recno;
    append(std::move(got));
    hl_ = 1;
}

// ---------------------------------------------------------------- drawing

void BrowseList::draw() {
    if (wanted_) {
        for (int r = 1; r <= count(); ++r)
            if (entry(r)->recno == wanted_) hl_ = r;
        wanted_ = 0;
    }
    hl_ = std::clamp(hl_, 1, std::max(count(), 1));
    if (!screen_) return;
    const std::string blank(static_cast<size_t>(std::max(def_.area.cols, 0)), ' ');
    for (int r = 1; r <= rows(); ++r) {
        const Entry* e = entry(r);
        screen_->show(def_.area.row + r - 1, def_.area.col, e ? e->row : blank);
    }
    if (def_.locator.row > 0) screen_->show(def_.locator.row, def_.locator.col, fit(loc_, def_.locator.width));
    screen_->set_list_filled(field_, count());
}

// ---------------------------------------------------------------- Ins, Enter, Del

// The list's form with REQUEST; the list's own request is given back.
// True when the form wrote the record.
bool BrowseList::call_form(Request request) {
    return call_with(st_, request, def_.form, request_) == Request::Done;
}

void BrowseList::insert() {
    if (def_.on_insert) {
        const bool added = def_.on_insert(st_, *this);
        st_.GLO.REQUEST = request_;
        if (added) page_around(file_.recno());
        else refill();
        return;
    }
    if (!def_.form) return;
    if (def_.number_key < 0) {
        file_.clear();
        const bool saved = call_form(Request::Add);
        if (saved) page_around(file_.recno());
        return;
    }
    if (reserve_number(file_, def_.number_key) == 0) {
        stop_on_error(st_, file_, Request::Add);
        refill();
        return;
    }
    const int64_t reserved = file_.recno();
    const bool saved = call_form(Request::AddReserved);
    if (saved) {
        page_around(file_.recno());
        return;
    }
    // Cancelled: the reservation goes again.
    if (hold_record(st_, file_, reserved)) {
        if (!file_.del()) stop_on_error(st_, file_, Request::Delete);   // the hold goes with the message
    } else if (file_.errorcode() != ERR_RECORD_NOT_FOUND) {
        stop_on_error(st_, file_, Request::Delete);
    }
    refill();
}

void BrowseList::change() {
    if (count() == 0) return insert();
    if (!def_.form) return;
    const int64_t rn = highlighted_recno();
    if (!read_highlighted()) {   // gone meanwhile
        refill();
        return;
    }
    const bool saved = call_form(Request::Change);
    page_around(saved ? file_.recno() : rn);
}

void BrowseList::remove() {
    if (count() == 0) return insert();
    if (!def_.form) return;
    if (!read_highlighted()) {
        refill();
        return;
    }
    const bool saved = call_form(Request::Delete);
    if (saved) refill();
}

// ---------------------------------------------------------------- keys

bool BrowseList::on_key(int k) {
    for (const ListKey& lk : def_.keys)
        if (lk.key == k) {
            // A search put off while keys were still coming is made first:
            // the key acts on the record the typed letters found.
            if (search_pending_) {
                search_pending_ = false;
                if (!loc_.empty()) search();
            }
            lk.run(st_, *this);
            if (leaving_ && leave_chosen_) return true;   // the key left the chosen record in the buffer
            st_.GLO.REQUEST = request_;
            return false;
        }
    if (count() == 0) {
        if (def_.choosing_only()) st_.con.beep();
        else insert();   // any key on an empty list starts an add
        return false;
    }
    if (is_printable_key(k) || k == K_BACKSPACE) {
        if (def_.locator.numeric && is_printable_key(k) && !(k >= '0' && k <= '9')) {
            st_.con.beep();   // a number is looked for: digits only
            return false;
        }
        // A full find field takes no more keys. The search waits while keys
        // are still coming, and is not lost when the last of them found the
        // field full.
        if (locator_key(k)) search_pending_ = true;
        if (search_pending_ && !st_.con.key_waiting()) {
            search_pending_ = false;
            if (!loc_.empty()) search();
        }
        return false;
    }
    // A search put off while keys were still coming is made before any
    // other key acts: "2" and Enter typed ahead choose the record found.
    if (search_pending_) {
        search_pending_ = false;
        if (!loc_.empty()) search();
    }
    locator_key(k);   // any other key clears the locator
    const bool choosing = request_ == Request::Choose;
    if (choosing && (k == K_ENTER || (k == K_CTRL_ENTER && def_.ctrl_enter == CtrlEnter::AsEnter))) {
        if (read_highlighted()) return true;
        refill();   // gone meanwhile
        return false;
    }
    switch (k) {
        case K_INS: insert(); break;
        case K_ENTER:
        case K_CTRL_ENTER: change(); break;
        case K_DEL: remove(); break;
        default:
            if (!move(k)) st_.con.beep();
            break;
    }
    return false;
}

// ---------------------------------------------------------------- the list

void run_list(Station& st, const ListDef& def) {
    if (def.add_first_when_empty && def.form && st.GLO.REQUEST != Request::Choose) {
        KeyedFile& f = def.file(st);
        f.set(def.key);
        if (!f.next() && f.errorcode() == ERR_NOT_AVAILABLE) {
            f.clear();
            if (call_with(st, Request::Add, def.form) != Request::Done) return;
        }
    }
    BrowseList bl(st, def);
    const Request called_with = bl.request();

    Screen s(st.con, def.window, def.help);
    for (const TextAt& t : def.texts) add_text(s, t);
    s.hidden();                    // 1: the entry point
    // 2: the find field, where Esc on the list puts the cursor
    const int ff = def.locator.row > 0 ? s.keys(def.locator.row, def.locator.col, def.locator.width, bl.locator_var())
                                       : s.hidden();
    const int lf = s.list(def.area.row, def.area.col, def.area.rows, def.area.cols, bl.highlight_var());
    s.alert(K_CTRL_ENTER);
    s.alert(K_UP);
    s.alert(K_DOWN);
    for (const ListKey& k : def.keys) s.alert(k.key);
    bl.attach(s, lf);
    s.before_key = [&] {
        st.GLO.REQUEST = called_with;
        for (const ShowAt& v : def.shows) s.show(v.row, v.col, v.pic, v.var(st));
        if (def.on_refresh) def.on_refresh(st, bl);
    };

    if (called_with == Request::Choose) bl.page_from_buffer();
    else bl.first_page();
    s.open();
    bl.draw();
    s.select(lf);

    bool chosen = false;
    for (;;) {
        const int k = s.accept();
        const int n = s.field();
        if (k == K_CTRL_ESC) break;
        if (n == 1) {
            if (k == K_ESC) break;   // Esc on the find field (or past it): gone
            continue;
        }
        if (n == lf && k == K_ESC) {
            // Back to the find field, which the screen has made current.
            bl.clear_locator();
            bl.draw();
            continue;
        }
        if (n == ff) {
            if (k == K_ESC) continue;   // no find field: passed on the way back
            if (bl.edits_locator(k)) {
                bl.on_key(k);   // the cursor stays on the find field
                bl.draw();
                continue;
            }
        } else if (n != lf) {
            continue;
        }
        // A list key, pressed on the list or on the find field: it acts on the list.
        s.select(lf);
        if (bl.on_key(k)) {
            chosen = true;
            break;
        }
        if (bl.leaving()) break;
        bl.draw();
        s.select(lf);
    }
    if (chosen) {
        st.GLO.REQUEST = Request::Done;
        return;
    }
    bl.read_highlighted();   // the list is left on the highlighted record
    st.GLO.REQUEST = called_with;
}

}  // namespace orb
