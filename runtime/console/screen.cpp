// Screen: declaring texts and fields, drawing them, and the accept loop with
// the keys of every field control.
#include "runtime/console/screen.hpp"

#include <algorithm>

#include "runtime/base/clock.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {
// Only a to z change; a character of another alphabet passes through as it is, so upper-case
// pictures and first-letter searches fold ASCII letters only.
char32_t upper_ascii(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

// The result has exactly n characters: a shorter text is filled with spaces, a longer one is cut.
// The callers count on that length for drawing and for stepping through a memo by position.
std::u32string pad(std::u32string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), U' ');
    if (s.size() > n) s.resize(n);
    return s;
}

// The cells of a memo box: position p of the text is line p / cols, column
// p % cols. A text with line feeds (written by another tool) starts each of
// its lines on a new line of the box.
std::u32string memo_grid(std::string_view text, int rows, int cols) {
    // Decoding comes first so that positions count characters, not UTF-8 bytes.
    std::u32string t = utf8_decode(text);
    const size_t size = static_cast<size_t>(rows * cols);
    if (t.find(U'\n') != std::u32string::npos) {
        std::u32string g;
        size_t start = 0;
        // With <= a text that ends in a line feed still yields its last, empty line. The size test
        // stops the loop once the box is full, so further lines are left out.
        while (start <= t.size() && g.size() < size) {
            size_t nl = t.find(U'\n', start);
            std::u32string line = t.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
            if (!line.empty() && line.back() == U'\r') line.pop_back();
            // Each line fills one row of the box: with 4 columns "ab\ncd" becomes "ab  cd  ". A
            // line longer than the box is cut, not wrapped.
            g += pad(line, static_cast<size_t>(cols));
            if (nl == std::u32string::npos) break;
            start = nl + 1;
        }
        t = g;
    }
    // Exactly rows * cols characters come back, whatever the text; draw() and memo_key() index the
    // grid by line and column and depend on it.
    return pad(t, size);
}

std::string trim_both(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}
}  // namespace

// Nothing is drawn yet. Fields start with the window's colours, the selected field or row with the
// same two swapped.
Screen::Screen(Console& con, WindowSpec window, std::string help_topic)
    : con_(con), spec_(std::move(window)), help_(std::move(help_topic)) {
    ffg_ = spec_.fg;
    fbg_ = spec_.bg;
    sfg_ = spec_.bg;
    sbg_ = spec_.fg;
}

Screen::~Screen() { close(); }

// ---------------------------------------------------------------- declaration

void Screen::text(int row, int col, std::string_view s) { text(row, col, s, spec_.fg, spec_.bg); }

// The text is recorded for each later open(), and shown at once if the window is already up. The
// console's colours are put back so that the caller's own output keeps its look.
void Screen::text(int row, int col, std::string_view s, int fg, int bg) {
    labels_.push_back({row, col, std::string(s), fg, bg});
    if (is_open()) {
        int ofg = con_.fg(), obg = con_.bg();
        con_.set_colors(fg, bg);
        con_.show(screen_row(row), screen_col(col), s);
        con_.set_colors(ofg, obg);
    }
}

// The new count is also the new field's number, as numbering starts at 1. Adding may move the
// whole vector, so a Field reference obtained before must not be used afterwards.
int Screen::add(Field f) {
    f_.push_back(std::move(f));
    return fields();
}

int Screen::entry(int row, int col, Picture pic, Binding var) {
    Field f(Control::Entry);
    f.row = row;
    f.col = col;
    f.cols = pic.width();
    f.pic = pic;
    f.var = var;
    return add(std::move(f));
}

// Declares the full-width field first, then narrows it. The cells are held between 1 and the
// picture's width: asking for 40 cells on a 30-character picture gives 30. draw() scrolls when
// cols is below that width.
int Screen::entry(int row, int col, Picture pic, Binding var, int shown) {
    int n = entry(row, col, pic, var);
    fld(n).cols = std::clamp(shown, 1, std::max(pic.width(), 1));
    return n;
}

int Screen::memo(int row, int col, int lines, int width, Binding var) {
    Field f(Control::Memo);
    f.row = row;
    f.col = col;
    f.rows = std::max(lines, 1);
    f.cols = std::max(width, 1);
    f.var = var;
    return add(std::move(f));
}

int Screen::list(int row, int col, int rows, int cols, int* current_row) {
    Field f(Control::List);
    f.row = row;
    f.col = col;
    f.rows = std::max(rows, 1);
    f.cols = cols;
    f.row_var = current_row;
    return add(std::move(f));
}

// The field's own box is worked out from its items: items on rows 5, 7 and 6 give row 5 and a
// height of 3, with the widest text as the width. draw() puts each item at its own position, so
// the box only answers row(), rows() and cols(). An empty menu keeps the defaults.
int Screen::menu(std::vector<MenuItem> items, int* choice) {
    Field f(Control::Menu);
    f.items = std::move(items);
    f.choice_var = choice;
    if (!f.items.empty()) {
        f.row = f.items[0].row;
        f.col = f.items[0].col;
        int last = f.row;
        for (const MenuItem& it : f.items) {
            f.row = std::min(f.row, it.row);
            last = std::max(last, it.row);
            f.cols = std::max(f.cols, static_cast<int>(utf8_length(it.text)));
        }
        f.rows = last - f.row + 1;
    }
    return add(std::move(f));
}

// The field is as wide as its longest choice, so a shorter one drawn later covers what a longer
// one left.
int Screen::option(int row, int col, std::vector<std::string> choices, Binding var) {
    Field f(Control::Option);
    f.row = row;
    f.col = col;
    f.choices = std::move(choices);
    for (const std::string& c : f.choices) f.cols = std::max(f.cols, static_cast<int>(utf8_length(c)));
    f.var = var;
    return add(std::move(f));
}

int Screen::pause(int row, int col, std::string text) {
    Field f(Control::Pause);
    f.row = row;
    f.col = col;
    f.cols = static_cast<int>(utf8_length(text));
    f.text = std::move(text);
    return add(std::move(f));
}

// At least one cell, because draw() keeps the cursor within cols - 1.
int Screen::keys(int row, int col, int cols, Binding var) {
    Field f(Control::Keys);
    f.row = row;
    f.col = col;
    f.cols = std::max(cols, 1);
    f.var = var;
    return add(std::move(f));
}

int Screen::hidden() { return add(Field(Control::Hidden)); }

int Screen::row(int n) const { return screen_row(fld(n).row); }
int Screen::col(int n) const { return screen_col(fld(n).col); }
int Screen::rows(int n) const { return fld(n).rows; }
int Screen::cols(int n) const { return fld(n).cols; }

// The stored number can be out of range, since it may come straight from the caller's variable;
// such a number reads as 0, nothing chosen.
int Screen::choice(int n) const {
    const Field& f = fld(n);
    size_t count = f.control == Control::Menu ? f.items.size() : f.choices.size();
    return f.choice >= 1 && static_cast<size_t>(f.choice) <= count ? f.choice : 0;
}

// The item number is not checked here. A menu's variable takes it as given, while an option goes
// through store(), which leaves the variable alone when the number names no choice.
void Screen::set_choice(int n, int item) {
    Field& f = fld(n);
    f.choice = item;
    if (f.control == Control::Menu && f.choice_var) *f.choice_var = item;
    if (f.control == Control::Option) store(n);
    if (is_open()) draw(n, false);
}

// Shrinking the list pulls the highlight up with it: with the current row at 8, setting 5 filled
// rows moves it to 5. With 0 filled rows the caller's variable is left as it is, and draw() shows
// no highlight.
void Screen::set_list_filled(int n, int filled) {
    Field& f = fld(n);
    f.filled = std::clamp(filled, 0, f.rows);
    if (f.filled > 0 && list_row(f) > f.filled) set_list_row(f, f.filled);
    if (is_open()) draw(n, n == cur_);
}

int Screen::list_filled(int n) const {
    const Field& f = fld(n);
    return f.filled < 0 ? f.rows : f.filled;
}

// The caller owns the row variable and may set it to anything, so it is clamped on each read
// without being written back. A list declared without a variable stays on row 1.
int Screen::list_row(const Field& f) const {
    int r = f.row_var ? *f.row_var : 1;
    return std::clamp(r, 1, f.rows);
}

void Screen::set_list_row(Field& f, int r) {
    if (f.row_var) *f.row_var = r;
}

void Screen::show(int row, int col, std::string_view s) {
    int ofg = con_.fg(), obg = con_.bg();
    con_.set_colors(spec_.fg, spec_.bg);
    con_.show(screen_row(row), screen_col(col), s);
    con_.set_colors(ofg, obg);
}

// ---------------------------------------------------------------- opening

void Screen::open() {
    // A second call does nothing, so accept() and callers may open freely. The window has to exist
    // before display(), because draw() returns at once while the screen is closed.
    if (is_open()) return;
    win_ = con_.open_window(spec_);
    for (const Label& l : labels_) {
        con_.set_colors(l.fg, l.bg);
        con_.show(screen_row(l.row), screen_col(l.col), l.text);
    }
    con_.set_colors(spec_.fg, spec_.bg);
    con_.hide_cursor();
    display();
}

// An edit in progress is dropped, not stored; call update() first to keep it. The next accept()
// loads the field from its variable again.
void Screen::close() {
    edit_field_ = 0;
    win_.close();
}

void Screen::reopen() {
    close();
    open();
}

// ---------------------------------------------------------------- display / update

void Screen::display() {
    for (int n = 1; n <= fields(); ++n) display(n);
}

// Reloads what the field shows from its variable. Because the edit is ended here, the next
// accept() enters the field afresh. A number outside the fields is ignored.
void Screen::display(int n) {
    if (n < 1 || n > fields()) return;
    Field& f = fld(n);
    if (edit_field_ == n) edit_field_ = 0;   // the variable wins over an edit in progress
    if (f.control == Control::Menu && f.choice_var) f.choice = *f.choice_var;
    if (f.control == Control::Option) {
        // A number variable holds the 1-based choice itself. A text is compared without the spaces
        // at either end; if none matches the choice stays 0 and the field shows blank.
        f.choice = 0;
        if (f.var.holds() == Binding::Holds::Number) {
            f.choice = static_cast<int>(f.var.scaled(0));
        } else {
            std::string v = trim_both(f.var.text());
            for (size_t i = 0; i < f.choices.size(); ++i)
                if (trim_both(f.choices[i]) == v) f.choice = static_cast<int>(i) + 1;
        }
    }
    if (is_open()) draw(n, false);
}

// Writes the edit back without ending it, for instance after an alerted key has returned from
// accept() with the field still open.
void Screen::update() {
    if (edit_field_ >= 1) update(edit_field_);
}

void Screen::update(int n) {
    if (n >= 1 && n <= fields()) store(n);
}

// Only an entry can refuse, when its picture does not accept the edited text. The other controls
// return true, also where there was nothing to write.
bool Screen::store(int n) {
    Field& f = fld(n);
    switch (f.control) {
        case Control::Entry:
            // Untouched, the variable keeps its own value: the edit text is
            // the value as shown, rounded to the picture's decimals or cut to
            // its width.
            if (edit_field_ != n || !typed_) return true;
            return f.pic.store(buf_, f.var, con_.clock().today());
        case Control::Memo: {
            // Unlike an entry, a memo being edited is written back without asking typed_, which
            // memo_key() does not set.
            if (edit_field_ != n) return true;
            // The grid is stored as one run of characters without its trailing spaces. Line feeds
            // were turned into padding on entering, so with 4 columns "ab\ncd" is stored as "ab
            // cd".
            std::string t = utf8_encode(buf_);
            while (!t.empty() && t.back() == ' ') t.pop_back();
            f.var.set_text(t);
            return true;
        }
        case Control::Option:
            // With no valid choice the variable keeps its value, so an option that matched nothing
            // on display() does not overwrite what was there.
            if (f.choice >= 1 && static_cast<size_t>(f.choice) <= f.choices.size()) {
                if (f.var.holds() == Binding::Holds::Number) f.var.set_scaled(f.choice, 0);
                else if (f.var.holds() == Binding::Holds::Text) f.var.set_text(f.choices[static_cast<size_t>(f.choice - 1)]);
            }
            return true;
        case Control::Menu:
            if (f.choice_var) *f.choice_var = f.choice;
            return true;
        default:
            return true;
    }
}

// ---------------------------------------------------------------- drawing

void Screen::draw(int n, bool active) {
    // Lets the other methods call draw() without asking whether the window is up.
    if (!is_open()) return;
    Field& f = fld(n);
    const int r = screen_row(f.row), c = screen_col(f.col);
    const int ofg = con_.fg(), obg = con_.bg();
    // Shows a piece in the field or the selected colours. They stay set on the console until the
    // end of draw(), which restores the ones it found.
    auto put = [&](int row, int col, std::string_view s, bool sel) {
        con_.set_colors(sel ? sfg_ : ffg_, sel ? sbg_ : fbg_);
        con_.show(row, col, s);
    };
    switch (f.control) {
        case Control::Entry: {
            bool editing = edit_field_ == n;
            if (f.cols < f.pic.width()) {
                // fewer cells than characters: the part around the cursor
                const size_t cells = static_cast<size_t>(f.cols);
                // Scrolls just far enough to keep the cursor in the last cell: with 10 cells and
                // the cursor at position 14 the offset is 5, so characters 5 to 14 show and the
                // cursor stands in cell 9, counted from 0. Up to position 9 nothing scrolls.
                const size_t off = editing && pos_ >= cells ? pos_ - cells + 1 : 0;
                std::u32string t = editing ? buf_ : utf8_decode(f.pic.show(f.var));
                put(r, c, utf8_encode(pad(t.substr(std::min(off, t.size())), cells)), active);
                if (active) con_.set_cursor(r, c + static_cast<int>((editing ? pos_ : 0) - off));
                break;
            }
            std::string t = editing ? utf8_encode(pad(buf_, static_cast<size_t>(f.cols))) : f.pic.show(f.var);
            put(r, c, t, active);
            // After a full entry the position is one past the last character; the cursor is then
            // held on the last cell instead of leaving the field.
            if (active) con_.set_cursor(r, c + std::min(static_cast<int>(pos_), std::max(f.cols - 1, 0)));
            break;
        }
        case Control::Memo: {
            std::u32string grid;
            // While the field is edited the buffer is the truth; otherwise the grid is rebuilt
            // from the variable. Both are rows * cols long, so the slices below stay inside.
            if (edit_field_ == n) {
                grid = buf_;
            } else {
                grid = memo_grid(f.var.text(), f.rows, f.cols);
            }
            for (int i = 0; i < f.rows; ++i)
                put(r + i, c, utf8_encode(std::u32string_view(grid).substr(static_cast<size_t>(i * f.cols), static_cast<size_t>(f.cols))), false);
            // Position 45 in a box 20 wide puts the cursor 2 lines down and 5 columns in.
            if (active) con_.set_cursor(r + static_cast<int>(pos_) / f.cols, c + static_cast<int>(pos_) % f.cols);
            break;
        }
        case Control::List: {
            int filled = list_filled(n);
            con_.paint(r, c, f.rows, f.cols, ffg_, fbg_);
            // The highlight shows whether or not the cursor is in the list, but not while the list
            // is empty.
            if (filled > 0) con_.paint(r + list_row(f) - 1, c, 1, f.cols, sfg_, sbg_);
            if (active) con_.hide_cursor();
            break;
        }
        case Control::Menu: {
            for (size_t i = 0; i < f.items.size(); ++i) {
                const MenuItem& it = f.items[i];
                // The chosen item is highlighted even when the cursor is elsewhere, so active
                // matters only for hiding the cursor.
                put(screen_row(it.row), screen_col(it.col), it.text, static_cast<int>(i) + 1 == f.choice);
            }
            if (active) con_.hide_cursor();
            break;
        }
        case Control::Option: {
            std::string t = f.choice >= 1 && static_cast<size_t>(f.choice) <= f.choices.size()
                                ? f.choices[static_cast<size_t>(f.choice - 1)] : std::string();
            put(r, c, fit(t, f.cols), active);
            if (active) con_.hide_cursor();
            break;
        }
        case Control::Pause:
            put(r, c, f.text, active);
            if (active) con_.hide_cursor();
            break;
        case Control::Keys: {
            const std::string t = f.var.text();
            put(r, c, fit(t, f.cols), false);
            if (active) con_.set_cursor(r, c + std::min(static_cast<int>(utf8_length(t)), f.cols - 1));
            break;
        }
        case Control::Hidden:
            break;
    }
    con_.set_colors(ofg, obg);
}

// ---------------------------------------------------------------- selecting

void Screen::select(int n) {
    if (n < 1 || n > fields()) n = 1;
    if (edit_field_ && edit_field_ != n) {
        int old = edit_field_;
        // Cleared before drawing, so that draw() shows the variable's value and not the abandoned
        // buffer.
        edit_field_ = 0;
        draw(old, false);
    }
    if (cur_ != n && cur_ >= 1 && cur_ <= fields() && edit_field_ != cur_) draw(cur_, false);
    cur_ = n;
    dir_ = 1;
    sel_all_ = false;
}

// From the next accept() on, fields complete without waiting for a key, starting with the current
// one.
void Screen::select_all() {
    sel_all_ = true;
    dir_ = 1;
}

// Loads field n into the edit state that all fields share: buffer, position and flags. Only one
// field can be edited at a time, so whatever was in the buffer is lost.
void Screen::enter(int n) {
    Field& f = fld(n);
    edit_field_ = n;
    fresh_ = false;
    typed_ = false;
    switch (f.control) {
        case Control::Entry:
            // The cursor starts behind the value and fresh_ is set: typing a character replaces
            // the value, while moving or deleting first edits it in place.
            buf_ = f.pic.edit_text(f.var);
            pos_ = buf_.size();
            fresh_ = true;
            break;
        case Control::Memo: {
            buf_ = memo_grid(f.var.text(), f.rows, f.cols);
            pos_ = 0;
            break;
        }
        case Control::Option:
        case Control::Menu:
            if (f.control == Control::Menu && f.choice_var) f.choice = *f.choice_var;
            // menu_key() steps from the current choice, so a number outside the items becomes the
            // first one. An option may stay at 0.
            if (f.control == Control::Menu && (f.choice < 1 || static_cast<size_t>(f.choice) > f.items.size()))
                f.choice = f.items.empty() ? 0 : 1;
            break;
        default:
            break;
    }
}

// The picture's refusal is ignored here, so a bad value cannot hold the user in the field. Ending
// the edit before drawing makes the field show what its variable now holds.
void Screen::leave_back(int n) {
    Field& f = fld(n);
    if (f.control == Control::Entry && edit_field_ == n) {
        // kept when it is a value of the picture; an impossible date is dropped
        if (typed_) f.pic.store(buf_, f.var, con_.clock().today());
    } else {
        store(n);
    }
    edit_field_ = 0;
    draw(n, false);
}

// From field 1 this gives 0, which accept() turns back into 1. The backward direction makes
// accept() pass disabled fields towards the top.
void Screen::go_back(int n) {
    dir_ = -1;
    cur_ = n - 1;
}

// The common end of a completed field; apart from hidden fields, the callers store the value
// first, as the edit is closed here. After the last field the cursor wraps: completing field 3 of
// 3 asks for field 4 and gets 1, and a select-all pass ends.
int Screen::finish(int n, int key, int next) {
    key_ = key;
    field_ = n;
    edit_field_ = 0;
    draw(n, false);
    dir_ = 1;
    if (n >= fields()) sel_all_ = false;
    if (next > fields() || next < 1) next = 1;
    cur_ = next;
    return key;
}

// ---------------------------------------------------------------- keys of the fields

Screen::Act Screen::entry_key(Field& f, int k) {
    if (is_text_key(k)) {
        char32_t ch = key_char(k);
        if (f.pic.upper()) ch = upper_ascii(ch);
        // The key is tried on a copy. The buffer, cursor and flags change only after both the
        // picture and the variable have room for the result, so a refused key leaves the edit as
        // it was.
        std::u32string cand;
        size_t npos;
        if (fresh_) {
            cand = std::u32string(1, ch);
            npos = 1;
        } else {
            cand = buf_;
            // At the end of the text there is no character to overwrite, so the key is added there
            // even with insert off.
            if (insert_ || pos_ >= cand.size()) cand.insert(cand.begin() + static_cast<long>(pos_), ch);
            else cand[pos_] = ch;
            npos = pos_ + 1;
        }
        if (!f.pic.allows(cand)) return Act::Refuse;
        // The capacity counts UTF-8 bytes while the picture counts characters. A letter such as é
        // takes two bytes, so a text can be refused before it reaches the picture's width. A
        // capacity of 0 sets no limit here.
        if (f.pic.style() == Picture::Style::Text && f.var.text_capacity() &&
            utf8_encode(cand).size() > f.var.text_capacity())
            return Act::Refuse;
        buf_ = std::move(cand);
        pos_ = npos;
        fresh_ = false;
        typed_ = true;
        return Act::None;
    }
    switch (k) {
        case K_ENTER: case K_TAB: case K_DOWN: return Act::Complete;
        case K_UP: case K_SHIFT_TAB: return Act::Back;
        case K_LEFT: fresh_ = false; if (pos_ > 0) --pos_; return Act::None;
        case K_RIGHT: fresh_ = false; if (pos_ < buf_.size()) ++pos_; return Act::None;
        case K_HOME: fresh_ = false; pos_ = 0; return Act::None;
        case K_END: fresh_ = false; pos_ = buf_.size(); return Act::None;
        case K_INS: insert_ = !insert_; return Act::None;
        case K_BACKSPACE: {
            fresh_ = false;
            if (pos_ == 0) return Act::Refuse;
            std::u32string cand = buf_;
            cand.erase(pos_ - 1, 1);
            // Taking a character out can also leave a text that the picture does not allow, so
            // deletions are tested like typing.
            if (!f.pic.allows(cand)) return Act::Refuse;
            buf_ = cand;
            --pos_;
            typed_ = true;
            return Act::None;
        }
        case K_DEL: {
            fresh_ = false;
            if (pos_ >= buf_.size()) return Act::Refuse;
            std::u32string cand = buf_;
            cand.erase(pos_, 1);
            if (!f.pic.allows(cand)) return Act::Refuse;
            buf_ = cand;
            typed_ = true;
            return Act::None;
        }
        default: return Act::Refuse;
    }
}

// Works on a buffer of fixed length in which each line of the box has its own w cells. Typing and
// deleting shift characters inside the cursor's line only; the lines below do not move.
Screen::Act Screen::memo_key(Field& f, int k) {
    const size_t w = static_cast<size_t>(f.cols), size = buf_.size();
    const size_t line = pos_ / w, lines = static_cast<size_t>(f.rows);
    const size_t line_start = line * w, line_end = line_start + w - 1;
    if (is_text_key(k)) {
        if (pos_ >= size) return Act::Refuse;
        std::u32string cand = buf_;
        if (insert_) {
            // Inserting pushes the rest of the line right by one cell, so the last cell has to be
            // blank or its character would be lost.
            if (cand[line_end] != U' ') return Act::Refuse;   // the line is full
            for (size_t i = line_end; i > pos_; --i) cand[i] = cand[i - 1];
        }
        cand[pos_] = key_char(k);
        if (f.var.text_capacity()) {
            // Measured without trailing spaces, as store() writes it; otherwise the blank rest of
            // the box would count against the capacity.
            std::string t = utf8_encode(cand);
            while (!t.empty() && t.back() == ' ') t.pop_back();
            if (t.size() > f.var.text_capacity()) return Act::Refuse;
        }
        buf_ = std::move(cand);
        // The cursor stops on the last cell, which keeps the position a valid index into the
        // buffer.
        if (pos_ + 1 < size) ++pos_;
        return Act::None;
    }
    switch (k) {
        case K_TAB: return Act::Complete;
        case K_ENTER:
            if (line + 1 < lines) { pos_ = (line + 1) * w; return Act::None; }
            return Act::Complete;
        case K_DOWN:
            if (line + 1 < lines) { pos_ += w; return Act::None; }
            return Act::Complete;
        case K_UP:
            if (line > 0) { pos_ -= w; return Act::None; }
            return Act::Back;
        case K_SHIFT_TAB: return Act::Back;
        case K_LEFT: if (pos_ > 0) --pos_; return Act::None;
        case K_RIGHT: if (pos_ + 1 < size) ++pos_; return Act::None;
        case K_HOME: pos_ = line_start; return Act::None;
        case K_END: {
            size_t e = line_end;
            while (e > line_start && buf_[e] == U' ') --e;
            // End goes just behind the last character: "abc" on the line starting at 40 gives 43.
            // A blank line gives its start, a full one its last cell.
            pos_ = buf_[e] == U' ' ? line_start : std::min(e + 1, line_end);
            return Act::None;
        }
        case K_PGUP: pos_ = pos_ % w; return Act::None;
        case K_PGDN: pos_ = (lines - 1) * w + pos_ % w; return Act::None;
        case K_INS: insert_ = !insert_; return Act::None;
        case K_BACKSPACE:
            if (pos_ == 0) return Act::Refuse;
            // At the start of a line only the cursor steps back, to the last cell of the line
            // above; the two lines are not joined.
            if (pos_ == line_start) { --pos_; return Act::None; }
            for (size_t i = pos_ - 1; i < line_end; ++i) buf_[i] = buf_[i + 1];
            buf_[line_end] = U' ';
            --pos_;
            return Act::None;
        case K_DEL:
            for (size_t i = pos_; i < line_end; ++i) buf_[i] = buf_[i + 1];
            buf_[line_end] = U' ';
            return Act::None;
        default: return Act::Refuse;
    }
}

// Moves only among the filled rows. With 5 filled rows, Down on row 4 goes to 5, and Down on row 5
// returns to the caller, who can then scroll. Esc arrives here too, since accept() leaves it to
// the list.
Screen::Act Screen::list_key(int n, Field& f, int k) {
    const int filled = list_filled(n);
    const int r = list_row(f);
    if (k == K_UP && r > 1 && filled > 0) { set_list_row(f, r - 1); return Act::None; }
    if (k == K_DOWN && r < filled) { set_list_row(f, r + 1); return Act::None; }
    return Act::Return;
}

Screen::Act Screen::menu_key(Field& f, int k) {
    const int count = static_cast<int>(f.items.size());
    if (count == 0) return k == K_ENTER ? Act::Complete : Act::Refuse;
    switch (k) {
        // Both directions wrap. With 4 items, Down on 4 gives 4 % 4 + 1 = 1, and Up on 1 gives (1
        // + 4 - 2) % 4 + 1 = 4.
        case K_DOWN: case K_RIGHT: case K_TAB: f.choice = f.choice % count + 1; return Act::None;
        case K_UP: case K_LEFT: case K_SHIFT_TAB: f.choice = (f.choice + count - 2) % count + 1; return Act::None;
        case K_HOME: case K_PGUP: case K_CTRL_PGUP: f.choice = 1; return Act::None;
        case K_END: case K_PGDN: case K_CTRL_PGDN: f.choice = count; return Act::None;
        case K_ENTER: return Act::Complete;
        default: break;
    }
    if (is_printable_key(k) && k != ' ') {
        // the next item whose text starts with the letter
        char32_t want = upper_ascii(static_cast<char32_t>(k));
        // The search begins behind the current item and comes to that item last, so pressing the
        // same letter again walks through the items that share it.
        for (int step = 1; step <= count; ++step) {
            int i = (f.choice - 1 + step) % count;
            std::u32string t = utf8_decode(trim_both(f.items[static_cast<size_t>(i)].text));
            if (!t.empty() && upper_ascii(t[0]) == want) { f.choice = i + 1; return Act::None; }
        }
    }
    return Act::Refuse;
}

// The choice may be 0 here: forward keys then give the first choice and Left the last. Space steps
// on, so it does not take part in the letter search below.
Screen::Act Screen::option_key(Field& f, int k) {
    const int count = static_cast<int>(f.choices.size());
    if (count == 0) return k == K_ENTER || k == K_TAB || k == K_DOWN ? Act::Complete : Act::Refuse;
    switch (k) {
        case ' ': case K_RIGHT: case K_PGDN: f.choice = f.choice % count + 1; return Act::None;
        case K_LEFT: case K_PGUP: f.choice = f.choice <= 1 ? count : f.choice - 1; return Act::None;
        case K_ENTER: case K_TAB: case K_DOWN: return Act::Complete;
        case K_UP: case K_SHIFT_TAB: return Act::Back;
        default: break;
    }
    if (is_printable_key(k)) {
        char32_t want = upper_ascii(static_cast<char32_t>(k));
        for (int step = 1; step <= count; ++step) {
            // Nothing chosen starts the search at the first text: (0 - 1 + 1 + 3) % 3 = 0. With
            // choice 2 of 3 it starts at index 2, the third.
            int i = ((f.choice < 1 ? 0 : f.choice) - 1 + step + count) % count;
            std::u32string t = utf8_decode(trim_both(f.choices[static_cast<size_t>(i)]));
            if (!t.empty() && upper_ascii(t[0]) == want) { f.choice = i + 1; return Act::None; }
        }
    }
    return Act::Refuse;
}

// ---------------------------------------------------------------- the accept loop

int Screen::accept() {
    if (!is_open()) open();
    // Without fields there is nothing to edit, so each key goes straight to the caller with
    // field() 0; only F1 is handled here, unless alerted.
    if (f_.empty()) {
        for (;;) {
            if (before_key) before_key();
            int k = con_.wait_key();
            if (k == K_F(1) && !alerted(k)) {
                if (help_.empty()) con_.beep(); else con_.show_help(help_);
                continue;
            }
            key_ = k;
            field_ = 0;
            return k;
        }
    }
    for (;;) {
        if (cur_ < 1 || cur_ > fields()) cur_ = 1;
        // pass over disabled fields the way the cursor moves
        for (int tries = 0; fld(cur_).disabled && tries < fields(); ++tries) {
            cur_ += dir_;
            // Running off the top turns the search round, so that going back past disabled first
            // fields still finds one further down. The count of tries ends the loop when all are
            // disabled.
            if (cur_ < 1) { cur_ = 1; dir_ = 1; }
            if (cur_ > fields()) { cur_ = 1; sel_all_ = false; }
        }
        if (fld(cur_).disabled) {   // nothing can take the cursor: keys go to the caller
            key_ = con_.wait_key();
            field_ = 0;
            return key_;
        }
        const int n = cur_;
        Field& f = fld(n);
        // After an alerted key the field is still being edited, so the next accept() goes on with
        // the same text and cursor instead of loading the variable again.
        if (edit_field_ != n) enter(n);

        if (f.control == Control::Hidden) {
            if (sel_all_) return finish(n, K_CTRL_ENTER, n + 1);
            if (dir_ < 0) {
                // reached going back: it completes with Esc, and the way back goes on
                key_ = K_ESC;
                field_ = n;
                edit_field_ = 0;
                // The direction stays backward, so the next accept() goes on to the field before.
                // On field 1 there is none, and the way turns forward again.
                if (n > 1) { cur_ = n - 1; } else { cur_ = 1; dir_ = 1; }
                return key_;
            }
            // key() keeps the key that completed the field before, so the caller can see how the
            // cursor came here.
            return finish(n, key_, n + 1);
        }
        if (sel_all_) {
            // No key is waited for during the pass. With three fields, Ctrl-Enter on the first
            // returns for field 1, the next two calls return for 2 and 3, and finish() then ends
            // the pass.
            if (store(n)) return finish(n, K_CTRL_ENTER, n + 1);
            sel_all_ = false;   // a refused value stops the pass here
            con_.beep();
        }

        // The hook runs before draw(), so whatever it shows, the cursor is placed in the field
        // last.
        if (before_key) before_key();
        draw(n, true);
        const int k = con_.wait_key();
        // Tested before the built-in keys, so an alert takes over even F1, Esc or Enter. The edit
        // is neither stored nor closed; the caller can store it with update().
        if (alerted(k)) {
            key_ = k;
            field_ = n;
            return k;
        }
        if (k == K_F(1)) {
            if (help_.empty()) con_.beep(); else con_.show_help(help_);
            continue;
        }
        if (k == K_CTRL_ESC) {
            key_ = k;
            field_ = n;
            return k;
        }
        if (k == K_CTRL_ENTER) {
            if (!store(n)) { con_.beep(); continue; }
            // Set before finish(), which clears it again when this is the last field.
            sel_all_ = true;
            return finish(n, k, n + 1);
        }
        // The edit is kept if it is a value, then the cursor goes back a field. On field 1 the
        // caller gets Esc and decides whether to leave. A list hands Esc to list_key() instead.
        if (k == K_ESC && f.control != Control::List) {
            leave_back(n);
            if (n == 1) {
                key_ = K_ESC;
                field_ = 1;
                dir_ = 1;
                return K_ESC;
            }
            go_back(n);
            continue;
        }
        Act a = Act::Refuse;
        switch (f.control) {
            case Control::Entry: a = entry_key(f, k); break;
            case Control::Memo: a = memo_key(f, k); break;
            case Control::List: a = list_key(n, f, k); break;
            case Control::Menu: a = menu_key(f, k); break;
            case Control::Option: a = option_key(f, k); break;
            case Control::Pause: a = k == K_ENTER ? Act::Complete : Act::Refuse; break;
            case Control::Keys: a = Act::Return; break;
            case Control::Hidden: break;
        }
        switch (a) {
            case Act::None: break;
            case Act::Refuse: con_.beep(); break;
            case Act::Complete:
                // A refused value keeps the user in the field with the text as typed, so it can be
                // corrected.
                if (!store(n)) { con_.beep(); break; }
                return finish(n, k, n + 1);
            case Act::Back:
                if (n == 1) { con_.beep(); break; }
                leave_back(n);
                go_back(n);
                break;
            case Act::Return:
                key_ = k;
                field_ = n;
                // Only a list gets here with Esc. The cursor moves to the field before, ready for
                // the next accept(); after other keys it stays where it is.
                if (k == K_ESC) {
                    draw(n, false);
                    edit_field_ = 0;
                    if (n > 1) go_back(n);
                }
                return k;
        }
    }
}

}  // namespace orb
