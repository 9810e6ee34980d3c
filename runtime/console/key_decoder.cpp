// KeyDecoder: the sequences of xterm, kitty and tmux to key codes.
#include "runtime/console/key_decoder.hpp"

#include <vector>

#include "runtime/console/keys.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {
constexpr char ESC = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Takes an int so that whole code points can be tested; only ASCII letters count.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Length of the UTF-8 sequence a lead byte starts (1 for anything else).
size_t utf8_len(unsigned char c) {
    // The high bits of the lead byte give the length: 0xE2 starts three bytes. A stray
    // continuation byte counts as 1.
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// CSI n ~ keys.
int tilde_key(int n) {
    switch (n) {
        case 1: case 7: return K_HOME;
        case 2: return K_INS;
        case 3: return K_DEL;
        case 4: case 8: return K_END;
        case 5: return K_PGUP;
        case 6: return K_PGDN;
        case 11: return K_F(1);
        case 12: return K_F(2);
        case 13: return K_F(3);
        case 14: return K_F(4);
        case 15: return K_F(5);
        case 17: return K_F(6);
        case 18: return K_F(7);
        case 19: return K_F(8);
        case 20: return K_F(9);
        case 21: return K_F(10);
        case 23: return K_F(11);
        case 24: return K_CTRL_ENTER;   // F12: the Ctrl-Enter that every terminal sends
        // Numbers without a key, such as 9, 10, 16 and 22, end here, and the caller then drops the
        // sequence.
        default: return K_NONE;
    }
}

// Final letters of CSI and SS3 cursor and F1-F4 keys.
int letter_key(char f) {
    switch (f) {
        case 'A': return K_UP;
        case 'B': return K_DOWN;
        case 'C': return K_RIGHT;
        case 'D': return K_LEFT;
        case 'H': return K_HOME;
        case 'F': return K_END;
        case 'P': return K_F(1);
        case 'Q': return K_F(2);
        case 'R': return K_F(3);
        case 'S': return K_F(4);
        default: return K_NONE;
    }
}

// Parameters of a CSI sequence: "1;5" -> {1,5}; sub-parameters after ':' are dropped.
std::vector<int> params(std::string_view p) {
    // An omitted parameter is stored as -1, so that param() can tell it from a real 0 and use the
    // default. "1;" gives {1,-1}, and an empty text gives {-1}.
    std::vector<int> out;
    int v = 0;
    bool any = false, sub = false;
    for (char c : p) {
        if (c == ';') { out.push_back(any ? v : -1); v = 0; any = false; sub = false; continue; }
        if (c == ':') { sub = true; continue; }
        if (sub) continue;
        // Capping after each digit keeps v * 10 within an int, however many digits arrive.
        if (c >= '0' && c <= '9') { v = v * 10 + (c - '0'); any = true; if (v > 0x10FFFF) v = 0x10FFFF; }
    }
    out.push_back(any ? v : -1);
    return out;
}
int param(const std::vector<int>& p, size_t i, int def) {
    return i < p.size() && p[i] >= 0 ? p[i] : def;
}
}  // namespace

void KeyDecoder::emit(int key) {
    if (key != K_NONE) keys_.push_back(key);
}

void KeyDecoder::emit_char(char32_t c) {
    // This also filters pasted text, so an escape byte inside a paste never becomes a key.
    if (c < 32 || c == 127 || (c >= 128 && c < 160)) return;   // control characters
    // Characters up to 254 are their own key codes: U+00E9 gives 233. From 255 on, the code is
    // offset by K_WIDE_CHAR.
    if (c <= 254) emit(static_cast<int>(c));
    else emit(K_WIDE_CHAR + static_cast<int>(c));
}

void KeyDecoder::emit_modified(int code, int mods, bool is_key) {
    // Terminals send the modifiers as 1 plus a bit mask: 5 means mask 4, Ctrl. Values 0 and 1 both
    // mean no modifier.
    int bits = mods > 1 ? mods - 1 : 0;
    bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
    // Here code is already a K_ value; further down it is a Unicode code point. Modifiers without
    // a code of their own are ignored, so Ctrl-Up acts as Up.
    if (is_key) {
        if (code == K_PGUP && (ctrl || alt)) return emit(K_CTRL_PGUP);
        if (code == K_PGDN && (ctrl || alt)) return emit(K_CTRL_PGDN);
        if (code == K_LEFT && ctrl) return emit(K_CTRL_LEFT);
        if (code == K_RIGHT && ctrl) return emit(K_CTRL_RIGHT);
        return emit(code);
    }
    // kitty's keypad keys
    if (code >= 57399 && code <= 57408) code = '0' + (code - 57399);
    else if (code == 57409) code = '.';
    else if (code == 57410) code = '/';
    else if (code == 57411) code = '*';
    else if (code == 57412) code = '-';
    else if (code == 57413) code = '+';
    else if (code == 57414) code = 13;
    else if (code == 57415) code = '=';
    else if (code >= 57344 && code <= 63743) return;   // other functional keys: modifiers alone, media keys
    // The keypad Enter was turned into 13 above, so it takes the same path as the main one.
    switch (code) {
        case 27: return emit(ctrl ? K_CTRL_ESC : K_ESC);
        case 13: return emit(ctrl || alt ? K_CTRL_ENTER : K_ENTER);
        case 9: return emit(shift ? K_SHIFT_TAB : K_TAB);
        case 8: case 127: return emit(K_BACKSPACE);
        default: break;
    }
    if (ctrl) {
        // Repeats the Ctrl-S and Ctrl-Q fallbacks of decode_one(), for terminals that report them
        // as code points instead of control bytes.
        if (code == 's' || code == 'S') return emit(K_CTRL_ENTER);
        if (code == 'q' || code == 'Q') return emit(K_CTRL_ESC);
        if (code == 'm' || code == 'M' || code == 'j' || code == 'J') return emit(K_CTRL_ENTER);
        return;   // other Ctrl keys mean nothing here
    }
    if (alt) {
        if (is_letter(code)) return emit(K_ALT(static_cast<char>(upper(code))));
        return;
    }
    if (shift && code >= 'a' && code <= 'z') code = upper(code);
    emit_char(static_cast<char32_t>(code));
}

// Incomplete bytes stay in buf_ between calls, so a sequence split over two reads, "Esc [" and
// then "A", still gives one K_UP.
void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
    buf_.append(bytes);
    decode(false);
    if (!buf_.empty() || paste_) held_since_ = now_ms;   // a paste's quiet time starts anew
}

bool KeyDecoder::flush_if_due(int64_t now_ms) {
    if (!holding() || now_ms < due_ms()) return false;
    size_t before = keys_.size();
    // Remembered before paste_ is cleared, so that ending a paste is reported even when it
    // produced no key.
    bool was_paste = paste_;
    decode(true);
    if (paste_) {
        // The end marker never came: what arrived is the whole paste.
        paste_ = false;
        decode(false);
        if (!buf_.empty()) held_since_ = now_ms;
    }
    return keys_.size() > before || was_paste;
}

void KeyDecoder::flush() { decode(true); }

int KeyDecoder::next_key() {
    if (keys_.empty()) return K_NONE;
    int k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::decode(bool final) {
    size_t pos = 0;
    while (pos < buf_.size()) {
        // paste_ is tested again for each unit because decode_csi() can switch it on midway: text
        // that follows the start marker in the same read is already decoded as paste.
        size_t n = paste_ ? decode_paste(pos, final) : decode_one(pos, final);
        if (n == 0) break;
        pos += n;
    }
    // Consumed bytes go in one erase after the loop, so positions stay valid while decoding. What
    // remains is the incomplete unit.
    buf_.erase(0, pos);
}

size_t KeyDecoder::decode_one(size_t pos, bool final) {
    const size_t avail = buf_.size() - pos;
    unsigned char c = static_cast<unsigned char>(buf_[pos]);
    if (c == ESC) {
        if (avail < 2) {
            if (!final) return 0;
            emit(K_ESC);
            return 1;
        }
        unsigned char n = static_cast<unsigned char>(buf_[pos + 1]);
        if (n == '[') {
            size_t used = decode_csi(pos, final);
            if (used) return used;
            if (!final) return 0;
            emit(K_ESC);      // "Esc [" with nothing sensible after it
            return 1;
        }
        if (n == 'O') {
            // "Esc O" may be Alt-O or the start of an SS3 key. It waits for a third byte and
            // becomes Alt-O only when the wait is over.
            if (avail < 3) {
                if (!final) return 0;
                emit(K_ALT('O'));
                return 2;
            }
            char f = buf_[pos + 2];
            if (f == 'M') emit(K_ENTER);   // keypad Enter
            else emit(letter_key(f));
            return 3;
        }
        // Only the first Esc is consumed, since the second may start a sequence: "Esc Esc [ A"
        // gives Esc and then Up.
        if (n == ESC) { emit(K_ESC); return 1; }   // Esc Esc is two Escs
        if (n == '\r' || n == '\n') { emit(K_CTRL_ENTER); return 2; }   // Alt-Enter
        if (n == 0x7f || n == 0x08) { emit(K_BACKSPACE); return 2; }
        if (is_letter(n)) { emit(K_ALT(static_cast<char>(upper(n)))); return 2; }
        // The byte after Esc is left in the buffer and decoded as its own key on the next turn.
        emit(K_ESC);
        return 1;
    }
    if (c < 0x20 || c == 0x7f) {
        switch (c) {
            case '\r': case '\n': emit(K_ENTER); break;
            case '\t': emit(K_TAB); break;
            case 0x7f: case 0x08: emit(K_BACKSPACE); break;
            case 0x13: emit(K_CTRL_ENTER); break;   // Ctrl-S
            case 0x11: emit(K_CTRL_ESC); break;     // Ctrl-Q
            default: break;                         // other control characters mean nothing
        }
        return 1;
    }
    if (c < 0x80) { emit(c); return 1; }
    size_t len = utf8_len(c);
    // Of a three-byte character, 0xE2 0x82 alone is held until its last byte arrives.
    if (len > avail && !final) {
        // Half a character: wait for the rest unless what follows cannot continue it.
        bool cont = true;
        for (size_t k = 1; k < avail; ++k)
            if ((static_cast<unsigned char>(buf_[pos + k]) & 0xC0) != 0x80) cont = false;
        if (cont) return 0;
    }
    size_t i = pos;
    char32_t cp = utf8_next(buf_, i);
    emit_char(cp);
    return i - pos;
}

// Reads parameter bytes, then intermediate bytes, then one final byte. "Esc [ 1 ; 5 C" gives {1,5}
// and 'C', hence K_CTRL_RIGHT, and uses six bytes.
size_t KeyDecoder::decode_csi(size_t pos, bool final) {
    (void)final;
    size_t i = pos + 2;
    size_t pstart = i;
    while (i < buf_.size() && buf_[i] >= 0x30 && buf_[i] <= 0x3F) ++i;
    size_t pend = i;
    while (i < buf_.size() && buf_[i] >= 0x20 && buf_[i] <= 0x2F) ++i;
    if (i >= buf_.size()) {
        if (i - pos > 64) return i - pos;   // runaway: drop it
        return 0;
    }
    unsigned char f = static_cast<unsigned char>(buf_[i]);
    // The offending byte is not counted, so an Esc that interrupts a sequence still starts a new
    // one.
    if (f < 0x40 || f > 0x7E) return i - pos;   // broken sequence: drop it up to here
    size_t used = i + 1 - pos;
    std::string_view ps(buf_.data() + pstart, pend - pstart);
    if (!ps.empty() && (ps[0] == '?' || ps[0] == '>' || ps[0] == '<' || ps[0] == '=')) return used;   // replies
    std::vector<int> p = params(ps);
    switch (f) {
        case '~': {
            int n = param(p, 0, 0);
            if (n == 200) { paste_ = true; paste_cr_ = false; paste_chars_ = 0; return used; }
            // An end marker outside a paste, for instance one arriving after the quiet time ended
            // it, is swallowed here.
            if (n == 201) return used;
            // In this form the modifiers come second and the code point third: "27;5;13~" is
            // Ctrl-Enter.
            if (n == 27) { emit_modified(param(p, 2, 0), param(p, 1, 1), false); return used; }
            int k = tilde_key(n);
            if (k != K_NONE) emit_modified(k, param(p, 1, 1), true);
            return used;
        }
        case 'u':
            emit_modified(param(p, 0, 0), param(p, 1, 1), false);
            return used;
        case 'Z':
            emit(K_SHIFT_TAB);
            return used;
        default: {
            int k = letter_key(static_cast<char>(f));
            if (k != K_NONE) emit_modified(k, param(p, 1, 1), true);
            return used;   // focus reports and anything else: ignored
        }
    }
}

size_t KeyDecoder::decode_paste(size_t pos, bool final) {
    std::string_view rest(buf_.data() + pos, buf_.size() - pos);
    size_t end = rest.find(kPasteEnd);
    size_t text_end = end == std::string_view::npos ? rest.size() : end;
    // The longest possible start of the marker is tried first. For "ab" followed by "Esc [ 2",
    // three bytes are held back and "ab" is typed.
    if (end == std::string_view::npos && !final) {
        // Keep back what may be the start of the end marker or of a character.
        for (size_t k = std::min(rest.size(), kPasteEnd.size() - 1); k > 0; --k)
            if (rest.substr(rest.size() - k) == kPasteEnd.substr(0, k)) { text_end = rest.size() - k; break; }
        // Steps back to the last lead byte. After 0xE2 0x82 the lead is 2 back but needs 3 bytes,
        // so both are held; a complete character stays in the text.
        for (size_t k = 1; k <= 3 && k <= text_end; ++k) {
            unsigned char b = static_cast<unsigned char>(rest[text_end - k]);
            if (b >= 0xC0) {
                if (utf8_len(b) > k) text_end -= k;
                break;
            }
            if ((b & 0xC0) != 0x80) break;
        }
    }
    std::string_view text = rest.substr(0, text_end);
    // At the limit the loop stops, but the return value still covers the whole text, so the excess
    // is consumed without being typed.
    for (size_t i = 0; i < text.size() && paste_chars_ < kPasteMaxChars;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t before = keys_.size();
        // CR gives its blank at once and paste_cr_ swallows an LF right after it. As a member, it
        // works even when the two arrive in separate reads.
        if (c == '\r') { emit(' '); paste_cr_ = true; ++i; }
        else if (c == '\n') { if (!paste_cr_) emit(' '); paste_cr_ = false; ++i; }
        else if (c == '\t') { emit(' '); paste_cr_ = false; ++i; }
        else { paste_cr_ = false; emit_char(utf8_next(text, i)); }
        // Counts keys actually queued, so dropped control characters do not use up the limit.
        paste_chars_ += static_cast<int>(keys_.size() - before);
    }
    if (end != std::string_view::npos) {
        paste_ = false;
        // The marker is consumed with the text; bytes after it are decoded as ordinary keys again.
        return end + kPasteEnd.size();
    }
    return text_end;
}

}  // namespace orb
