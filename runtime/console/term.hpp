// The terminal: where the 80 x 25 screen is shown and keys come from.
//
// The console keeps the whole screen as a grid of cells and hands it to the
// terminal to show; the terminal hands back key codes (runtime/console/keys.hpp).
// Two backends: the real terminal (runtime/console/term_ncurses.hpp; its .cpp is
// the only file that includes curses) and a headless one for tests
// (runtime/console/term_headless.hpp).
#pragma once
#include <array>
#include <cstdint>
#include <memory>

namespace orb {

constexpr int kRows = 25;
constexpr int kCols = 80;

// One character cell: a character and PC colours (0..15).
struct Cell {
    char32_t ch = U' ';
    uint8_t fg = 7;
    uint8_t bg = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Grid {
    std::array<Cell, kRows * kCols> cells{};
    // rows 1..25, columns 1..80
    Cell& at(int row, int col) { return cells[static_cast<size_t>((row - 1) * kCols + (col - 1))]; }
    const Cell& at(int row, int col) const { return cells[static_cast<size_t>((row - 1) * kCols + (col - 1))]; }
};

struct CursorPos {
    int row = 0;   // 0: no cursor shown
    int col = 0;
    bool visible() const { return row >= 1 && col >= 1; }
};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the grid and puts the cursor. `full` redraws every cell (after a
    // resize, or when something else may have written on the terminal).
    virtual void present(const Grid& grid, CursorPos cursor, bool full) = 0;
    // Waits up to timeout_ms (-1: without limit) for a key. Returns the key
    // code, K_RESIZE when the terminal changed size (the caller presents the
    // grid again), or K_NONE when the time ran out.
    virtual int read_key(int timeout_ms) = 0;
    // A key is already there to be read without waiting.
    virtual bool key_waiting() = 0;
    virtual void beep() = 0;
    // Gives the terminal back as it was found (idempotent). Called before a
    // fatal message is printed; the destructor does it too.
    virtual void restore() {}
};

}  // namespace orb
