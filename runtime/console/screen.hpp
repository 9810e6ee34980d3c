// Screens: a window with fixed texts and numbered fields, and the one accept
// loop that every screen of the system runs.
//
// Declaring and running a screen:
//
//   Screen s(con, {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double,
//                  .title = "Client"}, "UCHELP");
//   s.text(4, 10, "CLIENT NAME");
//   s.hidden();                                              // field 1
//   int name = s.entry(4, 27, Picture::text(32), &cli.CLIENT); // field 2
//   s.alert(K_CTRL_ESC);
//   for (;;) {
//       int k = s.accept();
//       if (s.field() == name && !check(...)) { s.beep(); s.select(name); continue; }
//       ...
//   }
//
// Positions of texts and fields count from the window's top-left cell
// (row 1, column 1 is the frame's corner); for a full-screen window they are
// screen positions. Fields are numbered 1, 2, ... in the order declared.
//
// accept() runs the screen until a field is completed or an alerted key is
// pressed, and returns the key. Then key(), field() (the field completed, or
// the one the alerted key was pressed in) and next_field() (where the cursor
// goes at the next accept, unless select() says otherwise) are readable.
//
// Keys the loop handles itself, unless alerted:
//   Enter, Tab, Down     complete an entry, option or pause field, go forward
//   Esc                  back a field (the edit is kept); on field 1 accept
//                        returns Esc: the caller leaves
//   Up, Shift-Tab        back a field (never leaves)
//   Ctrl-Enter           select all: the current and every following field
//                        complete in turn as if left with Enter, accept
//                        returning for each (key() is Ctrl-Enter, selecting_all()
//                        true) until the last; a refused field stops it there
//   Ctrl-Esc             accept returns Ctrl-Esc at once
//   F1                   the screen's help topic
// A hidden field completes as soon as the cursor reaches it (with key() Esc
// when it was reached going back).
// A list field keeps Up and Down for moving its current row inside the rows
// that hold entries (set_list_filled); every other key, and Up/Down at the
// edges, ends accept with that key so that the list engine can act on it.
// A keys field (the find field of a list) takes no key itself: the cursor
// waits after its text and every key but Esc ends accept with that key.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/console/console.hpp"
#include "runtime/base/pictures.hpp"

namespace orb {

struct MenuItem {
    int row = 0, col = 0;
    std::string text;
};

class Screen {
public:
    // What a field is on the screen: how it is drawn and which keys it takes.
    enum class Control { Entry, Memo, List, Menu, Option, Pause, Keys, Hidden };

    Screen(Console& con, WindowSpec window, std::string help_topic = {});
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // ---- declaration ----
    void text(int row, int col, std::string_view s);
    void text(int row, int col, std::string_view s, int fg, int bg);
    int entry(int row, int col, Picture pic, Binding var);
    // An entry of the picture's width shown in SHOWN cells (fewer): while it
    // is edited the text scrolls to keep the cursor in view.
    int entry(int row, int col, Picture pic, Binding var, int shown);
    // A memo box of lines x width characters over a text variable. Position
    // p of the text is line p / width, column p % width; Enter goes to the next
    // line and completes the field on the last one.
    int memo(int row, int col, int lines, int width, Binding var);
    // A block of rows; *current_row (1..rows) is the highlighted row.
    int list(int row, int col, int rows, int cols, int* current_row);
    // Items in the order the highlight moves; *choice (1-based) is the chosen item.
    int menu(std::vector<MenuItem> items, int* choice = nullptr);
    // One of several texts; a text variable takes the text, a number variable its number (1-based).
    int option(int row, int col, std::vector<std::string> choices, Binding var);
    int pause(int row, int col, std::string text);
    // Shows a text variable in COLS cells; while it is the current field the
    // cursor waits after the text, and every key but Esc (back a field, as
    // on any field) ends accept with that key, for the caller to act on.
    int keys(int row, int col, int cols, Binding var);
    int hidden();

    // Colours of texts and fields (default: the window's) and of the field
    // being edited, the highlighted row or item (default: the window's reversed).
    void field_colors(int fg, int bg) { ffg_ = fg; fbg_ = bg; }
    void select_colors(int fg, int bg) { sfg_ = fg; sbg_ = bg; }
    void set_help(std::string topic) { help_ = std::move(topic); }
    const std::string& help() const { return help_; }

    // ---- opening ----
    void open();          // draws the window, the texts and every field
    void close();         // puts back what was under it
    bool is_open() const { return win_.is_open(); }
    // Close and open again: the screen drawn afresh over what is under it now.
    void reopen();

    // ---- running ----
    int accept();
    int key() const { return key_; }
    int field() const { return field_; }
    int next_field() const { return cur_; }
    bool selecting_all() const { return sel_all_; }
    void select(int n);
    void select_all();
    void alert(int key) { alerts_.insert(key); }
    void alert_range(int from, int to) { for (int k = from; k <= to; ++k) alerts_.insert(k); }
    void clear_alerts() { alerts_.clear(); }
    bool alerted(int key) const { return alerts_.count(key) != 0; }
    // Called before every wait for a key (totals that follow every key).
    std::function<void()> before_key;

    // Variables to screen, screen to variables.
    void display();
    void display(int n);
    void update();        // the field being edited into its variable
    void update(int n);

    // ---- fields ----
    int fields() const { return static_cast<int>(f_.size()); }
    Control control(int n) const { return f_.at(static_cast<size_t>(n - 1)).control; }
    int row(int n) const;          // screen row of the field
    int col(int n) const;
    int rows(int n) const;
    int cols(int n) const;
    int choice(int n) const;       // menu or option: the chosen item (0: none)
    void set_choice(int n, int item);
    // A disabled field is passed over by the cursor (in the way it moves),
    // neither completing nor taking keys; it is still displayed.
    void disable(int n) { fld(n).disabled = true; }
    void enable(int n) { fld(n).disabled = false; }
    bool enabled(int n) const { return !fld(n).disabled; }
    // List: how many rows hold entries (the current row stays among them).
    void set_list_filled(int n, int filled);
    int list_filled(int n) const;

    // ---- drawing inside the window (window positions, window colours) ----
    void show(int row, int col, std::string_view s);
    // A value shown through a picture, outside any field (totals, headers).
    void show(int row, int col, const Picture& pic, const Binding& value) { show(row, col, pic.show(value)); }
    int screen_row(int row) const { return spec_.row + row - 1; }
    int screen_col(int col) const { return spec_.col + col - 1; }
    void beep() { con_.beep(); }
    Console& console() { return con_; }
    const WindowSpec& window() const { return spec_; }

private:
    struct Label { int row, col; std::string text; int fg, bg; };
    struct Field {
        explicit Field(Control c) : control(c) {}
        Control control;
        int row = 0, col = 0, rows = 1, cols = 0;
        Picture pic = Picture::text(0);
        Binding var;
        std::vector<MenuItem> items;
        std::vector<std::string> choices;
        int* choice_var = nullptr;
        int choice = 1;
        int* row_var = nullptr;
        int filled = -1;           // list: rows holding entries (-1: all)
        std::string text;          // pause
        bool disabled = false;
    };
    enum class Act { None, Complete, Back, Return, Refuse };

    Field& fld(int n) { return f_.at(static_cast<size_t>(n - 1)); }
    const Field& fld(int n) const { return f_.at(static_cast<size_t>(n - 1)); }
    int add(Field f);
    void draw(int n, bool active);
    void enter(int n);
    bool store(int n);          // edit -> variable; false: refused
    void leave_back(int n);     // Esc/Up: keep the edit when it is a value, else drop it
    Act entry_key(Field& f, int k);
    Act memo_key(Field& f, int k);
    Act list_key(int n, Field& f, int k);
    Act menu_key(Field& f, int k);
    Act option_key(Field& f, int k);
    int list_row(const Field& f) const;
    void set_list_row(Field& f, int r);
    int finish(int n, int key, int next);
    void go_back(int n);

    Console& con_;
    WindowSpec spec_;
    std::string help_;
    Window win_;
    std::vector<Label> labels_;
    std::vector<Field> f_;
    std::set<int> alerts_;
    int ffg_, fbg_, sfg_, sbg_;
    int cur_ = 1;
    int dir_ = 1;            // the way the cursor last moved
    int key_ = 0;
    int field_ = 0;
    bool sel_all_ = false;
    // the field being edited
    int edit_field_ = 0;
    std::u32string buf_;
    size_t pos_ = 0;
    bool fresh_ = false;     // the first text key replaces the whole value
    bool typed_ = false;     // an entry's text was changed by a key: stored when left
    bool insert_ = true;
};

}  // namespace orb
