// HeadlessTerminal: the screen as a grid of text and keys from a script.
#include "runtime/console/term_headless.hpp"

#include "runtime/console/keys.hpp"
#include "runtime/base/text.hpp"

namespace orb {

HeadlessTerminal& HeadlessTerminal::type(std::string_view utf8) {
    // Codes up to 254 are the key code itself, so é (U+00E9) queues 233; U+2500 queues K_WIDE_CHAR
    // + 0x2500.
    for (char32_t c : utf8_decode(utf8)) key(c <= 254 ? static_cast<int>(c) : K_WIDE_CHAR + static_cast<int>(c));
    return *this;
}

std::string HeadlessTerminal::text(int row, int col, int len) const {
    std::string out;
    if (row < 1 || row > kRows || col < 1) return out;
    // Clipped at the right edge: col 78 with len 5 would end at 82, so only columns 78 to 80 are
    // read.
    int last = len <= 0 ? kCols : std::min(kCols, col + len - 1);
    for (int c = col; c <= last; ++c) utf8_append(out, shown_.at(row, c).ch);
    return out;
}

std::string HeadlessTerminal::screen_text() const {
    std::string out;
    for (int r = 1; r <= kRows; ++r) {
        out += text(r);
        out += '\n';
    }
    return out;
}

std::pair<int, int> HeadlessTerminal::find(std::string_view utf8) const {
    std::u32string needle = utf8_decode(utf8);
    if (needle.empty()) return {0, 0};
    for (int r = 1; r <= kRows; ++r) {
        std::u32string line;
        // One code point per cell, so an index in line maps straight to a column: index 0 is
        // column 1. A match cannot run over into the next row.
        for (int c = 1; c <= kCols; ++c) line.push_back(shown_.at(r, c).ch);
        size_t p = line.find(needle);
        if (p != std::u32string::npos) return {r, static_cast<int>(p) + 1};
    }
    return {0, 0};
}

void HeadlessTerminal::present(const Grid& grid, CursorPos cursor, bool) {
    // A copy, so the text queries see the last presented screen, not later changes to the caller's
    // grid.
    shown_ = grid;
    cursor_ = cursor;
    ++presents_;
}

bool HeadlessTerminal::fill_pending() {
    // Loops because a then() step, or bytes that decode to no key, leaves pending_ empty.
    while (pending_.empty()) {
        if (script_.empty()) return false;
        Step s = std::move(script_.front());
        // Taken off the queue before it runs, so a then() function may itself add steps or call
        // drop_keys().
        script_.pop_front();
        if (auto* k = std::get_if<int>(&s)) {
            pending_.push_back(*k);
        } else if (auto* b = std::get_if<std::string>(&s)) {
            decoder_.feed(*b, 0);
            decoder_.flush();   // the script has no time between its bytes
            while (decoder_.has_key()) pending_.push_back(decoder_.next_key());
        } else {
            std::get<std::function<void()>>(s)();
        }
    }
    return true;
}

// The timeout is ignored: an exhausted script throws at once, and K_NONE is not used to report it.
int HeadlessTerminal::read_key(int) {
    if (!fill_pending())
        throw ScriptEnded("the key script ended while the program waited for a key; the screen:\n" + screen_text());
    int k = pending_.front();
    pending_.pop_front();
    ++keys_read_;
    return k;
}

bool HeadlessTerminal::key_waiting() {
    // A then() step is not a key: the program must not look past it.
    if (!pending_.empty()) return true;
    if (script_.empty()) return false;
    const Step& s = script_.front();
    if (std::holds_alternative<int>(s)) return true;
    if (auto* b = std::get_if<std::string>(&s)) return !b->empty();
    return false;
}

}  // namespace orb
