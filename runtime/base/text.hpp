// Text functions of the system, and the UTF-8 helpers the console uses.
//
// Record text is UTF-8. A byte sequence that is not valid UTF-8 (data written
// by an older tool, a report file in the PC character set) is read one byte at
// a time as the character of that code (Latin-1), so nothing is ever lost or
// shown as garbage that hides the rest of a line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

class Clock;

// ---- UTF-8 ----
// Decodes one character at s[i], advancing i; invalid bytes decode as themselves.
char32_t utf8_next(std::string_view s, size_t& i);
std::u32string utf8_decode(std::string_view s);
void utf8_append(std::string& out, char32_t c);
std::string utf8_encode(std::u32string_view s);
size_t utf8_length(std::string_view s);   // characters
// The longest prefix of s that is at most max_bytes long and ends on a
// character boundary.
std::string_view utf8_cut_bytes(std::string_view s, size_t max_bytes);

// The glyph of a byte of the IBM PC character set (code page 437): reports are
// written in it and the viewer shows them with these glyphs.
char32_t cp437_glyph(uint8_t byte);
// The PC character-set byte of a glyph, or '?' when it has none.
uint8_t cp437_byte(char32_t glyph);

// ---- the text functions ----
std::string clip(std::string_view s);                   // trailing blanks removed
// Equal without regard to (ASCII) letter case, as text keys compare (part numbers).
bool same_text_nocase(std::string_view a, std::string_view b);
std::string center(std::string_view s, int width);      // clipped, centered, padded to width
std::string chr(int code);                              // the character of a code (0..255)
// Characters start .. start+len-1, counted from 1; out-of-range parts are empty.
std::string sub(std::string_view s, int start, int len);
// Concatenation, cut at 255 characters.
std::string concat(std::initializer_list<std::string_view> parts);
constexpr size_t kMaxConcat = 255;
int32_t today(Clock& clock);                            // day number of today's date

// Pads (with blanks) or cuts s to exactly width characters.
std::string fit(std::string_view s, int width);
// The same into OUT, whose room serves again (S must not be a view of it).
void fit_into(std::string& out, std::string_view s, int width);

// S when it is at most width characters long; otherwise its whole words that
// fit with "..." after them (a first word longer than that is cut). For a
// message on a line that cannot wrap: no word is shown cut in two.
std::string shorten_words(std::string_view s, int width);

}  // namespace orb
