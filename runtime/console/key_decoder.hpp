// The key decoder: bytes read from the terminal in, key codes out.
//
// It knows the sequences of xterm, kitty and tmux: plain and SS3 cursor and
// function keys, the modified forms (CSI 1;mod X, CSI n;mod ~), kitty's
// CSI cp;mod u, xterm's CSI 27;mod;cp ~, Alt as an Esc prefix, and bracketed
// paste, whose text comes out as characters only (a pasted line feed never
// acts as Enter).
//
// Fallbacks that reach the program on any terminal:
//   Ctrl-Enter  <- Ctrl-S, F12, Alt-Enter
//   Ctrl-Esc    <- Ctrl-Q
//   Ctrl-PgUp/PgDn <- Alt-PgUp/PgDn
//
// A lone Esc is ambiguous with the start of a sequence: it is held until
// either more bytes arrive or kEscDelayMs pass (flush_if_due()).
//
// A paste ends at its end marker, or when nothing has arrived for
// kPasteQuietMs (a terminal that never sends the marker must not leave the
// keyboard dead). Its text is typed up to kPasteMaxChars characters, more
// than the largest field holds; the rest of it is dropped, never typed and
// never taken as keys.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace orb {

class KeyDecoder {
public:
    static constexpr int kEscDelayMs = 40;
    static constexpr int kPasteQuietMs = 400;
    // The largest field is a memo of 7 lines of 70 characters (490).
    static constexpr int kPasteMaxChars = 512;

    // Adds bytes received at time now_ms and decodes every complete key.
    void feed(std::string_view bytes, int64_t now_ms);
    // Ends what is held once its wait is over at now_ms: a lone Esc older than
    // kEscDelayMs becomes Esc, a paste quiet for kPasteQuietMs ends. Returns
    // true if it produced keys or ended a paste.
    bool flush_if_due(int64_t now_ms);
    // Ends a held sequence at once, whatever its age.
    void flush();

    bool has_key() const { return !keys_.empty(); }
    int next_key();                 // K_NONE when there is none
    // Something waits for more bytes or for time to pass: a lone Esc, half a
    // sequence, or a paste without its end marker yet.
    bool holding() const { return !buf_.empty() || paste_; }
    // Time at which flush_if_due() will end what is held.
    int64_t due_ms() const { return held_since_ + (paste_ ? kPasteQuietMs : kEscDelayMs); }
    bool in_paste() const { return paste_; }

private:
    void decode(bool final);
    // Decodes one unit at buf_[pos]; returns bytes used, 0 if incomplete.
    size_t decode_one(size_t pos, bool final);
    size_t decode_csi(size_t pos, bool final);
    size_t decode_paste(size_t pos, bool final);
    void emit(int key);
    void emit_char(char32_t c);
    void emit_modified(int codepoint_or_key, int mods, bool is_key);

    std::string buf_;
    std::deque<int> keys_;
    int64_t held_since_ = 0;
    bool paste_ = false;
    bool paste_cr_ = false;     // last pasted character was CR (CR LF is one blank)
    int paste_chars_ = 0;       // characters typed by the paste so far
};

}  // namespace orb
