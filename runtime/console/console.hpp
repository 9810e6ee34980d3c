// The console: the 80 x 25 screen of the system, its windows, colours,
// cursor, bell and keys, and the help window.
//
// Rows are 1..25 and columns 1..80. Everything drawn is clipped to the
// screen. Drawing changes the console's own grid; the terminal is brought up
// to date when the program waits for a key (or on refresh()).
//
// Colours are the PC's sixteen (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 white, 8 grey, 9..15 their bright forms);
// 7 on 0 is white on black, 0 on 7 black on white.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/palette.hpp"
#include "runtime/console/term.hpp"

namespace orb {

class Clock;
class Console;
class HelpFile;

enum class Frame { None, Single, Double };

struct WindowSpec {
    int row = 1, col = 1, rows = kRows, cols = kCols;
    Frame frame = Frame::Single;
    std::string title{};     // centered in the top frame line
    int fg = kPlainFg, bg = kPlainBg;
    bool clear = true;       // blank the inside when opening
};

// An open window. Opening draws over what is there; closing (or destroying
// the handle) puts back exactly the cells, colours and cursor that were there
// before. Windows close in the reverse order of opening.
class Window {
public:
    Window() = default;
    Window(Window&& o) noexcept { *this = std::move(o); }
    Window& operator=(Window&& o) noexcept;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { close(); }
    void close();
    bool is_open() const { return con_ != nullptr; }
    const WindowSpec& window_spec() const { return spec_; }

private:
    friend class Console;
    Console* con_ = nullptr;
    WindowSpec spec_;
    std::vector<Cell> under_;
    CursorPos cursor_{};
    int fg_ = 7, bg_ = 0;
    int depth_ = 0;
};

class Console {
public:
    Console(std::unique_ptr<Terminal> term, Clock& clock);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Terminal& terminal() { return *term_; }
    Clock& clock() { return clock_; }

    // ---- direct drawing, in the current colours ----
    void show(int row, int col, std::string_view utf8);
    void show_centered(int row, std::string_view utf8);    // centered in 80 columns
    void show_char(int row, int col, char32_t ch);
    void blank(int row, int col, int rows, int cols);
    // Scrolls a rectangle by n lines: n > 0 moves the text up, n < 0 down;
    // the lines that come free are blanked.
    void scroll(int row, int col, int rows, int cols, int n);
    // Recolours cells without changing their characters.
    void paint(int row, int col, int rows, int cols, int fg, int bg);
    // A frame around the rectangle, with a title centered in its top line.
    void frame(int row, int col, int rows, int cols, Frame f, std::string_view title = {});
    void clear_screen();

    void set_colors(int fg, int bg);
    void default_colors();    // 7 on 0
    int fg() const { return fg_; }
    int bg() const { return bg_; }

    // ---- cursor ----
    void set_cursor(int row, int col);
    void hide_cursor();
    CursorPos cursor() const { return cursor_; }

    // ---- windows ----
    Window open_window(const WindowSpec& ws);
    int window_depth() const { return depth_; }

    // ---- keys and bell ----
    void beep();
    // Shows the screen and waits for a key; a change of the terminal's size
    // redraws and goes on waiting.
    int wait_key();
    // Runs FN at the start of every wait_key() (not again while FN itself
    // waits for a key): where the station shows what it was told meanwhile.
    void set_before_key(std::function<void()> fn) { before_key_ = std::move(fn); }
    bool key_waiting();
    int last_key() const { return last_key_; }
    void refresh();   // shows the screen now
    void redraw();    // shows every cell again at the next refresh

    // ---- help ----
    // The help file of the run. A relative name is looked for in the current
    // directory when shown (see locate_help_file in runtime/console/help.hpp).
    void set_help_file(const std::filesystem::path& p);
    const std::filesystem::path& help_file() const { return help_path_; }
    // A scrolling window with the topic's text; Esc closes it. A missing
    // topic or file says so in the window.
    void show_help(std::string_view topic);

    // ---- what is on the screen ----
    const Grid& grid() const { return grid_; }
    const Cell& cell(int row, int col) const { return grid_.at(row, col); }
    std::string text(int row, int col, int len) const;

private:
    friend class Window;
    void restore(Window& w);
    void put(int row, int col, char32_t ch);

    std::unique_ptr<Terminal> term_;
    Clock& clock_;
    Grid grid_{};
    CursorPos cursor_{};
    int fg_ = 7, bg_ = 0;
    bool dirty_ = true;
    bool full_ = true;
    int depth_ = 0;
    int last_key_ = 0;
    std::filesystem::path help_path_;
    std::unique_ptr<HelpFile> help_;
    std::function<void()> before_key_;
    bool in_before_key_ = false;
};

}  // namespace orb
