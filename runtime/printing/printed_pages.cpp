// Printer bytes made into pages of 66 lines (see printed_pages.hpp).
#include "runtime/printing/printed_pages.hpp"

#include <algorithm>

#include "runtime/base/text.hpp"

namespace orb {

namespace {

constexpr uint8_t kEsc = 0x1B;

// The parameter bytes an ESC command of the dot-matrix printers takes after
// its command byte (the commands of bit images come with data after them,
// see Data below). Commands not listed take none.
int escape_parameters(uint8_t cmd) {
    // The largest count is 3, the size of escape_params_, where skip_escape stores these bytes; a
    // command that takes more needs a larger array there.
    switch (cmd) {
        case '$': case '\\': case 'K': case 'L': case 'Y': case 'Z': return 2;
        case '*': return 3;
        case '!': case '-': case '3': case '+': case 'A': case 'C': case 'J': case 'N': case 'Q': case 'W':
        case 'a': case 'l': case 'k': case 'p': case 'r': case 't': case 'w': case 'x': case 'S': case 'U':
        case 'R': case 'I': case 'j': case 'q': case 's': case '/': return 1;
        default: return 0;
    }
}

}  // namespace

char32_t printed_glyph(uint8_t byte) { return byte < 0x20 ? 0 : cp437_glyph(byte); }

size_t PrintedPage::width() const {
    size_t w = 0;
    for (int i = 0; i < used; ++i) w = std::max(w, lines[static_cast<size_t>(i)].size());
    return w;
}

PageSplitter::PageSplitter(Emit emit) : emit_(std::move(emit)) {
    // The lines keep this capacity from page to page, because emit_page clears them and does not
    // replace them.
    for (std::string& l : page_.lines) l.reserve(kPrintedColumns + 8);
}

bool PageSplitter::feed(std::string_view bytes) {
    if (stopped_) return false;
    // A refused page ends the loop at once; the bytes of this call after it are dropped.
    for (const char ch : bytes)
        if (!put(static_cast<uint8_t>(ch))) return false;
    return true;
}

bool PageSplitter::end_copy() {
    if (stopped_) return false;
    // A sequence cut short by the end of a copy is forgotten, so that it cannot swallow the first
    // bytes of the next copy.
    escape_ = Escape::None;
    if (started_ && !emit_page()) return false;
    row_ = col_ = 0;
    // A form feed at the head of the next copy then adds no blank page.
    fresh_ = true;
    return true;
}

// True while B belongs to an ESC sequence (and is skipped).
bool PageSplitter::skip_escape(uint8_t b) {
    switch (escape_) {
        case Escape::None: return false;
        case Escape::Command:
            escape_cmd_ = b;
            escape_got_ = 0;
            escape_need_ = escape_parameters(b);
            escape_ = escape_need_ > 0 ? Escape::Parameters : Escape::None;
            return true;
        case Escape::Parameters:
            escape_params_[static_cast<size_t>(escape_got_++)] = b;
            // ESC C 0 n: the page length in inches, one byte more
            if (escape_cmd_ == 'C' && escape_got_ == 1 && b == 0) ++escape_need_;
            if (escape_got_ < escape_need_) return true;
            escape_ = Escape::None;
            escape_data_ = 0;
            if (escape_cmd_ == 'K' || escape_cmd_ == 'L' || escape_cmd_ == 'Y' || escape_cmd_ == 'Z') {
                // The count is low byte first: ESC K 44 1 is followed by 44 + 256 = 300 bytes of
                // data.
                escape_data_ = escape_params_[0] + 256L * escape_params_[1];
            } else if (escape_cmd_ == '*') {
                const uint8_t m = escape_params_[0];
                const long columns = escape_params_[1] + 256L * escape_params_[2];
                // The mode sets the bytes per column: ESC * 33 10 0 has 10 columns of 3 bytes, so
                // 30 bytes are skipped.
                escape_data_ = columns * (m < 32 ? 1 : m < 64 ? 3 : 6);
            }
            // A count of zero must not enter Data, which takes a byte before it tests the count
            // and would lose a printable one.
            if (escape_data_ > 0) escape_ = Escape::Data;
            return true;
        case Escape::Data:
            if (--escape_data_ <= 0) escape_ = Escape::None;
            return true;
    }
    return false;
}

bool PageSplitter::emit_page() {
    if (!emit_(page_)) {
        stopped_ = true;
        return false;
    }
    ++pages_;
    // Lines from used on are already empty, so clearing the ones below it leaves a blank page.
    for (int i = 0; i < page_.used; ++i) page_.lines[static_cast<size_t>(i)].clear();
    page_.used = 0;
    started_ = false;
    return true;
}

bool PageSplitter::put(uint8_t b) {
    if (skip_escape(b)) return true;
    switch (b) {
        case '\r': col_ = 0; return true;
        case '\n':
            col_ = 0;
            started_ = true;
            if (++row_ < kPrintedLines) return true;
            // past the last line of the sheet: the next one begins
            row_ = 0;
            if (!emit_page()) return false;
            fresh_ = true;
            return true;
        case '\f': {
            // After 66 line feeds the overflow has set fresh_, so one form feed emits nothing but
            // clears fresh_ below; a second one then emits an empty page.
            const bool blank_sheet = !started_ && fresh_;
            if (!blank_sheet && !emit_page()) return false;
            row_ = col_ = 0;
            fresh_ = false;
            return true;
        }
        case '\b': if (col_ > 0) --col_; return true;
        case '\t': col_ = std::min(kMaxPrintedColumns, (col_ / 8 + 1) * 8); return true;
        case kEsc: escape_ = Escape::Command; return true;
        // Only the column moves here. The gap is filled when a character is put after it, which is
        // how lines stay free of trailing blanks.
        case ' ': if (col_ < kMaxPrintedColumns) ++col_; return true;
        default: break;
    }
    if (b < 0x20) return true;   // prints nothing
    if (col_ >= kMaxPrintedColumns) return true;
    std::string& line = page_.lines[static_cast<size_t>(row_)];
    const size_t at = static_cast<size_t>(col_);
    if (line.size() <= at) {
        // With "AB" in the line and col_ at 5, three blanks are added so that the new byte lands
        // at index 5.
        line.append(at - line.size(), ' ');
        line.push_back(static_cast<char>(b));
    } else {
        line[at] = static_cast<char>(b);
    }
    ++col_;
    page_.used = std::max(page_.used, row_ + 1);
    started_ = true;
    return true;
}

}  // namespace orb
