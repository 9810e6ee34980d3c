// Printer bytes made into pages, as a printer of continuous forms prints
// them: 66 lines a page (11 inches at 6 lines an inch), 80 columns across
// (8 inches at 10 characters an inch), the IBM PC character set.
//
// What each byte does:
//   CR           back to the first column of the line
//   LF           down to the next line, at its first column; the line after
//                the 66th is the first of a new page, as on paper
//   FF           the page ends; a form feed right where an overflow has just
//                started a page adds no empty page (the report's page filled
//                the sheet exactly), nor does one before anything is printed;
//                two form feeds in a row give an empty page, as on paper
//   BS           back one column (the next character strikes over)
//   TAB          to the next multiple of 8 columns
//   ESC          the printer command after it is skipped with its parameter
//                bytes (ESC E bold, ESC - n underline, ESC C n page length,
//                ...): none of it prints
//   0x00-0x1F    other control bytes (DC2, SI, SO, ...) print nothing
//   space        moves one column on; it never blanks what is there
//   0x21-0xFF    the character of code page 437 (0x7F is the house, 0xFF
//                the no-break space); a character struck over another
//                replaces it
//
// A line keeps up to kMaxPrintedColumns columns; what a line has past that
// is cut (a report line is at most 255 characters, so this is a safeguard
// against a stream without line ends). A page in progress when the job (or
// a copy) ends is complete if anything was put on it: a character or a line
// feed. A carriage return alone starts no page.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orb {

constexpr int kPrintedLines = 66;
constexpr int kPrintedColumns = 80;
constexpr int kMaxPrintedColumns = 512;

// The glyph a byte of printer text prints: its character in code page 437,
// or 0 for a control byte (0x00-0x1F), which prints nothing.
char32_t printed_glyph(uint8_t byte);

// One page: its lines from the top, each the code page 437 bytes of its
// columns from the first (a blank for an empty column), without trailing
// blanks.
struct PrintedPage {
    std::array<std::string, kPrintedLines> lines;
    int used = 0;   // lines up to the last that is not empty
    // Columns of the longest line.
    size_t width() const;
};

class PageSplitter {
public:
    // EMIT gets every page as it is complete; false stops the job (feed and
    // end_copy then return false, and nothing more is emitted).
    using Emit = std::function<bool(const PrintedPage&)>;
    explicit PageSplitter(Emit emit);

    bool feed(std::string_view bytes);
    // The page in progress is complete (when anything was put on it); the
    // next byte starts a new page. Ends a copy, and the job.
    bool end_copy();
    // Pages emitted so far.
    int pages() const { return pages_; }

private:
    bool put(uint8_t b);
    bool emit_page();

    Emit emit_;
    PrintedPage page_;
    int row_ = 0;
    int col_ = 0;
    bool started_ = false;   // something was put on the page in progress
    bool fresh_ = true;      // the page began by an overflow or at the start
    bool stopped_ = false;
    int pages_ = 0;
    // An ESC sequence being skipped: its command, the parameter bytes seen
    // and still to come, and the bytes of data after them (bit images).
    enum class Escape : uint8_t { None, Command, Parameters, Data };
    bool skip_escape(uint8_t b);
    Escape escape_ = Escape::None;
    uint8_t escape_cmd_ = 0;
    std::array<uint8_t, 3> escape_params_{};
    int escape_got_ = 0;
    int escape_need_ = 0;
    long escape_data_ = 0;
};

}  // namespace orb
