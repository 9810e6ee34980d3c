// The console: its grid, windows that restore what was under them, colours,
// the cursor, the bell, and keys (F1 opening the help window).
#include "runtime/console/console.hpp"

#include <algorithm>

#include "runtime/base/clock.hpp"
#include "runtime/console/help.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {
// Keeps the screen as a grid of cells in memory, with rows and columns counted from 1, and sends
// it to the terminal only when something changed. Drawing calls write cells and set dirty_;
// refresh presents the grid, and wait_key refreshes before it reads a key. Opening a window saves
// the cells, colours and cursor it replaces, and closing puts them back, so overlapping windows
// have to be closed in the reverse order of opening.
struct FrameGlyphs { char32_t tl, tr, bl, br, h, v; };
constexpr FrameGlyphs kSingle{U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr FrameGlyphs kDouble{U'╔', U'╗', U'╚', U'╝', U'═', U'║'};

uint8_t colour(int c) { return static_cast<uint8_t>(c & 15); }

// The part of a rectangle that lies on the screen.
bool clip_rect(int& row, int& col, int& rows, int& cols) {
    // The part cut off comes out of the size: row -1 with 5 rows becomes row 1 with 3 rows.
    if (row < 1) { rows += row - 1; row = 1; }
    if (col < 1) { cols += col - 1; col = 1; }
    if (row + rows - 1 > kRows) rows = kRows - row + 1;
    if (col + cols - 1 > kCols) cols = kCols - col + 1;
    return rows > 0 && cols > 0;
}
}  // namespace

// ---------------------------------------------------------------- Window

Window& Window::operator=(Window&& o) noexcept {
    if (this != &o) {
        // The window held until now is closed first, while its own saved cells are still here to
        // be put back.
        close();
        con_ = o.con_;
        spec_ = std::move(o.spec_);
        under_ = std::move(o.under_);
        cursor_ = o.cursor_;
        fg_ = o.fg_;
        bg_ = o.bg_;
        depth_ = o.depth_;
        // The source no longer has a console, so closing it later does nothing and the screen is
        // restored only once.
        o.con_ = nullptr;
    }
    return *this;
}

void Window::close() {
    if (!con_) return;
    Console* c = con_;
    // Cleared before restoring, which makes a second close harmless.
    con_ = nullptr;
    c->restore(*this);
}

// ---------------------------------------------------------------- Console

Console::Console(std::unique_ptr<Terminal> term, Clock& clock) : term_(std::move(term)), clock_(clock) {}

// Defaulted in this file, where HelpFile is a complete type, as destroying the object held by
// help_ requires.
Console::~Console() = default;

// Positions off the screen are ignored, and writing the same cell again leaves dirty_ alone, so it
// causes no output.
void Console::put(int row, int col, char32_t ch) {
    if (row < 1 || row > kRows || col < 1 || col > kCols) return;
    Cell& c = grid_.at(row, col);
    Cell n{ch, colour(fg_), colour(bg_)};
    if (!(c == n)) {
        c = n;
        dirty_ = true;
    }
}

void Console::show(int row, int col, std::string_view utf8) {
    if (row < 1 || row > kRows) return;
    const uint8_t fg = colour(fg_), bg = colour(bg_);
    bool changed = false;
    // The column advances by character, not by byte, and also for those left of the screen: "ABCD"
    // at column -1 shows C in column 1.
    for (size_t i = 0; i < utf8.size() && col <= kCols; ++col) {
        // ASCII, nearly every character, without the decoder's call
        char32_t ch = static_cast<unsigned char>(utf8[i]);
        if (ch < 0x80) {
            ++i;
        } else {
            size_t next = i;
            ch = utf8_next(utf8, next);
            i = next;
        }
        if (ch < 32 || (ch >= 127 && ch < 160)) ch = U' ';   // a control character never reaches the terminal
        if (col < 1) continue;                                // left of the screen
        Cell& c = grid_.at(row, col);
        const Cell n{ch, fg, bg};
        changed |= !(c == n);
        c = n;
    }
    if (changed) dirty_ = true;
}

// A text as wide as the screen or wider starts at column 1, and show drops what runs past the
// right edge.
void Console::show_centered(int row, std::string_view utf8) {
    int len = static_cast<int>(utf8_length(utf8));
    int col = len >= kCols ? 1 : (kCols - len) / 2 + 1;
    show(row, col, utf8);
}

void Console::show_char(int row, int col, char32_t ch) { put(row, col, ch); }

void Console::blank(int row, int col, int rows, int cols) {
    if (!clip_rect(row, col, rows, cols)) return;
    for (int r = row; r < row + rows; ++r)
        for (int c = col; c < col + cols; ++c) put(r, c, U' ');
}

// A positive n moves the contents up, a negative one down, and the rows set free are blanked in
// the current colours. With 5 rows and n = 2, the last three move up and the bottom two are
// cleared.
void Console::scroll(int row, int col, int rows, int cols, int n) {
    if (!clip_rect(row, col, rows, cols) || n == 0) return;
    if (std::abs(n) >= rows) { blank(row, col, rows, cols); return; }
    if (n > 0) {
        // Runs from the top down so that each row is read before it is overwritten; the downward
        // case runs from the bottom for the same reason.
        for (int r = row; r < row + rows - n; ++r)
            for (int c = col; c < col + cols; ++c) grid_.at(r, c) = grid_.at(r + n, c);
        blank(row + rows - n, col, n, cols);
    } else {
        int m = -n;
        for (int r = row + rows - 1; r >= row + m; --r)
            for (int c = col; c < col + cols; ++c) grid_.at(r, c) = grid_.at(r - m, c);
        blank(row, col, m, cols);
    }
    // The cells were copied without put, and blank marks nothing when its cells already match, so
    // the change is recorded here.
    dirty_ = true;
}

// Changes only the colours; the characters in the rectangle stay.
void Console::paint(int row, int col, int rows, int cols, int fg, int bg) {
    if (!clip_rect(row, col, rows, cols)) return;
    for (int r = row; r < row + rows; ++r)
        for (int c = col; c < col + cols; ++c) {
            Cell& cell = grid_.at(r, c);
            cell.fg = colour(fg);
            cell.bg = colour(bg);
        }
    dirty_ = true;
}

void Console::frame(int row, int col, int rows, int cols, Frame f, std::string_view title) {
    // Without a border the title is still shown, centred on the top row without added blanks.
    if (f == Frame::None || rows < 2 || cols < 2) {
        if (!title.empty()) show(row, col + std::max(0, (cols - static_cast<int>(utf8_length(title))) / 2), title);
        return;
    }
    const FrameGlyphs& g = f == Frame::Double ? kDouble : kSingle;
    int bottom = row + rows - 1, right = col + cols - 1;
    put(row, col, g.tl);
    put(row, right, g.tr);
    put(bottom, col, g.bl);
    put(bottom, right, g.br);
    for (int c = col + 1; c < right; ++c) { put(row, c, g.h); put(bottom, c, g.h); }
    for (int r = row + 1; r < bottom; ++r) { put(r, col, g.v); put(r, right, g.v); }
    if (!title.empty()) {
        std::string t = " " + std::string(title) + " ";
        int len = static_cast<int>(utf8_length(t));
        // The title keeps to the cells between the corners. "Help" in 20 columns becomes 6
        // characters and starts at col + 7.
        if (len > cols - 2) { t = fit(t, cols - 2); len = cols - 2; }
        show(row, col + 1 + (cols - 2 - len) / 2, t);
    }
}

void Console::clear_screen() { blank(1, 1, kRows, kCols); }

void Console::set_colors(int fg, int bg) {
    fg_ = fg & 15;
    bg_ = bg & 15;
}

void Console::default_colors() { set_colors(kPlainFg, kPlainBg); }

// A position off the screen hides the cursor.
void Console::set_cursor(int row, int col) {
    if (row < 1 || row > kRows || col < 1 || col > kCols) { hide_cursor(); return; }
    if (cursor_.row != row || cursor_.col != col) dirty_ = true;
    cursor_ = {row, col};
}

void Console::hide_cursor() {
    if (cursor_.visible()) dirty_ = true;
    cursor_ = {};
}

Window Console::open_window(const WindowSpec& ws) {
    Window w;
    w.con_ = this;
    w.spec_ = ws;
    // Cursor and colours are saved before set_colors below replaces them; restore hands them back.
    w.cursor_ = cursor_;
    w.fg_ = fg_;
    w.bg_ = bg_;
    w.depth_ = ++depth_;
    int row = ws.row, col = ws.col, rows = ws.rows, cols = ws.cols;
    if (clip_rect(row, col, rows, cols)) {
        w.under_.reserve(static_cast<size_t>(rows * cols));
        for (int r = row; r < row + rows; ++r)
            for (int c = col; c < col + cols; ++c) w.under_.push_back(grid_.at(r, c));
    }
    // The clipped rectangle is kept, not the one asked for, because restore walks it in the order
    // under_ was filled. A window wholly off the screen ends up with a zero size and restores no
    // cells.
    w.spec_.row = row;
    w.spec_.col = col;
    w.spec_.rows = std::max(rows, 0);
    w.spec_.cols = std::max(cols, 0);
    set_colors(ws.fg, ws.bg);
    if (ws.clear) blank(row, col, rows, cols);
    frame(row, col, rows, cols, ws.frame, ws.title);
    return w;
}

void Console::restore(Window& w) {
    const WindowSpec& s = w.spec_;
    size_t i = 0;
    for (int r = s.row; r < s.row + s.rows; ++r)
        for (int c = s.col; c < s.col + s.cols && i < w.under_.size(); ++c) grid_.at(r, c) = w.under_[i++];
    dirty_ = true;
    cursor_ = w.cursor_;
    fg_ = w.fg_;
    bg_ = w.bg_;
    // Returns to the depth before this window was opened: closing the one at depth 2 leaves 1.
    depth_ = w.depth_ - 1;
}

void Console::beep() { term_->beep(); }

void Console::refresh() {
    if (!dirty_ && !full_) return;
    term_->present(grid_, cursor_, full_);
    dirty_ = false;
    full_ = false;
}

// Nothing is sent yet; the next refresh presents the whole grid even if no cell changed.
void Console::redraw() { full_ = true; }

int Console::wait_key() {
    // The hook may itself wait for a key; the flag keeps that inner call from running the hook
    // again.
    if (before_key_ && !in_before_key_) {
        struct Busy {
            bool& b;
            // The destructor clears the flag even when the hook throws, so later waits still run
            // it.
            ~Busy() { b = false; }
        } busy{in_before_key_ = true};
        before_key_();
    }
    for (;;) {
        refresh();
        int k = term_->read_key(-1);
        // A resize is handled here with a full repaint, and the caller never receives it as a key.
        if (k == K_RESIZE) { full_ = true; continue; }
        if (k == K_NONE) continue;
        last_key_ = k;
        return k;
    }
}

bool Console::key_waiting() { return term_->key_waiting(); }

// Reads the grid, so it includes drawing not yet presented. Columns off the screen are skipped,
// which can make the result shorter than len.
std::string Console::text(int row, int col, int len) const {
    std::string out;
    if (row < 1 || row > kRows) return out;
    for (int c = std::max(col, 1); c < col + len && c <= kCols; ++c) utf8_append(out, grid_.at(row, c).ch);
    return out;
}

void Console::set_help_file(const std::filesystem::path& p) {
    // Setting the same path again keeps the help file already loaded.
    if (p != help_path_) help_.reset();
    help_path_ = p;
}

void Console::show_help(std::string_view topic) {
    // read when first needed; a file that was missing is looked for again
    if ((!help_ || !help_->loaded()) && !help_path_.empty())
        help_ = std::make_unique<HelpFile>(HelpFile::load(help_path_));
    run_help_window(*this, help_.get(), help_path_, topic);
}

}  // namespace orb
