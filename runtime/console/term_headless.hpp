// A terminal for tests: the screen is a grid readable as text, keys come from
// a script. When a run asks for a key after the script has ended, read_key
// throws ScriptEnded with the screen in its message, so a test that expects
// too few keys fails at once instead of hanging.
#pragma once
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/console/key_decoder.hpp"
#include "runtime/console/term.hpp"

namespace orb {

struct ScriptEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessTerminal : public Terminal {
public:
    // ---- the script ----
    HeadlessTerminal& key(int k) { script_.emplace_back(k); return *this; }
    HeadlessTerminal& keys(std::initializer_list<int> ks) { for (int k : ks) key(k); return *this; }
    // Every character of the text as a key (UTF-8; characters past 254 as wide keys).
    HeadlessTerminal& type(std::string_view utf8);
    // Raw terminal bytes, decoded by the real key decoder when they are reached.
    HeadlessTerminal& bytes(std::string_view raw) { script_.emplace_back(std::string(raw)); return *this; }
    // Runs fn when the program asks for the next key: a test looks at the
    // screen at that moment (or changes the world), then the script goes on.
    HeadlessTerminal& then(std::function<void()> fn) { script_.emplace_back(std::move(fn)); return *this; }
    size_t keys_left() const { return script_.size() + pending_.size(); }
    // Forgets the keys not read yet (a script given up half-way).
    void drop_keys() {
        script_.clear();
        pending_.clear();
    }

    // ---- what the program showed ----
    // Text of row (1..25) from col for len characters (len 0: to the end of
    // the row), as UTF-8.
    std::string text(int row, int col = 1, int len = 0) const;
    std::string row_text(int row) const { return text(row, 1, kCols); }
    std::string screen_text() const;   // all 25 rows, one per line
    const Cell& cell(int row, int col) const { return shown_.at(row, col); }
    // Finds text on the screen; returns {row, col} or {0, 0}.
    std::pair<int, int> find(std::string_view utf8) const;
    bool shows(std::string_view utf8) const { return find(utf8).first != 0; }
    CursorPos cursor() const { return cursor_; }
    int beeps() const { return beeps_; }
    int presents() const { return presents_; }
    int keys_read() const { return keys_read_; }

    // ---- Terminal ----
    void present(const Grid& grid, CursorPos cursor, bool full) override;
    int read_key(int timeout_ms) override;
    bool key_waiting() override;
    void beep() override { ++beeps_; }

private:
    using Step = std::variant<int, std::string, std::function<void()>>;
    bool fill_pending();
    std::deque<Step> script_;
    std::deque<int> pending_;   // keys decoded from a bytes() step
    KeyDecoder decoder_;
    Grid shown_{};
    CursorPos cursor_{};
    int beeps_ = 0;
    int presents_ = 0;
    int keys_read_ = 0;
};

}  // namespace orb
