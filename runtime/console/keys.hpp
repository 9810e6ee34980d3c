// Key codes of the system. Every screen reads keys as these numbers.
#pragma once

namespace orb {

constexpr int K_ESC = 256;
constexpr int K_ENTER = 257;
constexpr int K_BACKSPACE = 258;
constexpr int K_TAB = 259;
constexpr int K_HOME = 261;
constexpr int K_UP = 262;
constexpr int K_PGUP = 263;
constexpr int K_LEFT = 265;
constexpr int K_RIGHT = 266;
constexpr int K_END = 268;
constexpr int K_DOWN = 269;
constexpr int K_PGDN = 270;
constexpr int K_INS = 271;
constexpr int K_DEL = 272;
constexpr int K_CTRL_ESC = 279;
constexpr int K_CTRL_ENTER = 280;
constexpr int K_CTRL_PGUP = 284;
constexpr int K_CTRL_PGDN = 288;
// Keys the list above does not number, used by the console and the viewer.
constexpr int K_SHIFT_TAB = 260;
constexpr int K_CTRL_LEFT = 289;
constexpr int K_CTRL_RIGHT = 290;

// Not keys of the keyboard: what the terminal reports besides keys.
constexpr int K_RESIZE = 4000;   // the terminal changed size; redraw
constexpr int K_NONE = -1;       // nothing arrived in time

constexpr int K_F(int n) { return 2048 + n; }         // function key Fn
constexpr int K_ALT(char upper) { return 1024 + upper; }  // Alt with an upper-case letter

constexpr bool is_printable_key(int k) { return k >= 32 && k <= 254; }

// Characters past code 254 (other alphabets, the euro sign, ...) cannot be
// their own code, which would clash with the key codes above: they arrive as
// K_WIDE_CHAR + the character. Entry fields accept them; lists and menus
// treat them as any other key.
constexpr int K_WIDE_CHAR = 0x200000;
constexpr bool is_wide_char_key(int k) { return k >= K_WIDE_CHAR + 255 && k <= K_WIDE_CHAR + 0x10FFFF; }
constexpr bool is_text_key(int k) { return is_printable_key(k) || is_wide_char_key(k); }
constexpr char32_t key_char(int k) { return is_wide_char_key(k) ? static_cast<char32_t>(k - K_WIDE_CHAR) : static_cast<char32_t>(k); }

}  // namespace orb
