// The banded report writer: band lines laid out, page headers and footers,
// the page and line counters, and the printer bytes written to the file.
#include "runtime/printing/report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/base/text.hpp"

namespace orb {

namespace {
// Bytes kept before they are written out.
constexpr size_t kFlushAt = 64 * 1024;
}  // namespace

// ---------------------------------------------------------------- bands

namespace {

constexpr uint64_t kOnes = ~uint64_t{0} / 255;   // 0x0101...01

uint64_t word_at(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

bool is_ascii(std::string_view s) {
    const char* p = s.data();
    const char* const end = p + s.size();
    uint64_t high = 0;
    for (; end - p >= 8; p += 8) high |= word_at(p);
    for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
    return (high & kOnes * 0x80) == 0;
}

// How many bytes from the start are printable ASCII (0x20 to 0x7E), the
// same bytes in code page 437.
size_t printable_run(std::string_view s) {
    size_t i = 0;
    for (; s.size() - i >= 8; i += 8) {
        const uint64_t w = word_at(s.data() + i);
        // A byte below 0x20, or one above 0x7E (0x80 and up included).
        const uint64_t below = (w - kOnes * 0x20) & ~w;
        const uint64_t above = (w + kOnes * (0x7F - 0x7E)) | w;
        if ((below | above) & kOnes * 0x80) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x7F) ++i;
    return i;
}

}  // namespace

BandLine& BandLine::at(int col, std::string_view text) {
    pieces_.push_back(
        Piece{.col = col, .width = -1, .kind = Kind::Text, .ascii = is_ascii(text), .text = std::string(text)});
    return *this;
}

BandLine& BandLine::at(int col, Picture pic, Binding var) {
    pieces_.push_back(Piece{.col = col, .width = pic.width(), .kind = Kind::Shown, .pic = pic, .var = var});
    return *this;
}

BandLine& BandLine::at(int col, int width, std::function<std::string()> value) {
    pieces_.push_back(
        Piece{.col = col, .width = width < 0 ? 0 : width, .kind = Kind::Worked, .value = std::move(value)});
    return *this;
}

BandLine& BandLine::page(int col, int width) {
    pieces_.push_back(Piece{.col = col, .width = width > 0 ? width : -1, .kind = Kind::Page});
    return *this;
}

BandLine& BandLine::when(std::function<bool()> cond) {
    cond_ = std::move(cond);
    return *this;
}

bool BandLine::value_into(const Piece& it, int page, std::string& out) {
    if (it.kind == Kind::Page) {
        out = it.width > 0 ? Picture::number(it.width).format_scaled(page) : std::to_string(page);
        return true;
    }
    if (it.kind == Kind::Shown) it.pic.show(it.var, out);
    else out = it.value();
    // Cut or padded to the width: by bytes while they are plain ASCII.
    const size_t w = static_cast<size_t>(it.width);
    if (is_ascii(std::string_view(out).substr(0, std::min(out.size(), w)))) {
        out.resize(w, ' ');
        return true;
    }
    out = fit(out, it.width);
    return is_ascii(out);
}

std::string BandLine::render(int page) const {
    std::string out, scratch;
    render_into(out, page, scratch);
    return out;
}

void BandLine::render_into(std::string& out, int page, std::string& scratch) const {
    out.clear();
    if (!lay_out_ascii(out, 0, page, scratch)) out = render_wide(page);
}

bool BandLine::lay_out_ascii(std::string& out, size_t at, int page, std::string& scratch) const {
    // Plain ASCII (nearly every line): characters are bytes, laid out in place.
    out.resize(at);
    for (const Piece& it : pieces_) {
        const size_t from = at + static_cast<size_t>(it.col < 1 ? 0 : it.col - 1);
        if (it.kind == Kind::Shown && it.width >= 0 && it.pic.style() == Picture::Style::Text && !it.pic.upper() &&
            it.var.holds() == Binding::Holds::Text) {
            // A text variable (most values): its bytes cut or padded to the
            // width right where they go, as the picture shows them.
            const std::string_view v = it.var.text_view();
            const size_t w = static_cast<size_t>(it.width);
            const size_t take = std::min(v.size(), w);
            if (!is_ascii(v.substr(0, take))) {
                out.resize(at);
                return false;
            }
            if (out.size() < from + w) out.resize(from + w, ' ');
            if (take > 0) std::memcpy(out.data() + from, v.data(), take);
            std::memset(out.data() + from + take, ' ', w - take);
            continue;
        }
        const bool value = it.kind != Kind::Text;
        if (!(value ? value_into(it, page, scratch) : it.ascii)) {
            out.resize(at);
            return false;
        }
        const std::string& text = value ? scratch : it.text;
        if (out.size() < from + text.size()) out.resize(from + text.size(), ' ');
        if (!text.empty()) std::memcpy(out.data() + from, text.data(), text.size());
    }
    // Trailing blanks dropped, a word at a time through the padding.
    size_t end = out.size();
    while (end >= at + 8 && word_at(out.data() + end - 8) == kOnes * ' ') end -= 8;
    while (end > at && out[end - 1] == ' ') --end;
    out.resize(end);
    return true;
}

std::string BandLine::render_wide(int page) const {
    // Laid out by characters; every value is shown again.
    std::u32string wide;
    std::string value;
    for (const Piece& it : pieces_) {
        if (it.kind != Kind::Text) value_into(it, page, value);
        const std::u32string u = utf8_decode(it.kind == Kind::Text ? it.text : value);
        const size_t from = static_cast<size_t>(it.col < 1 ? 0 : it.col - 1);
        if (wide.size() < from + u.size()) wide.resize(from + u.size(), U' ');
        wide.replace(from, u.size(), u);
    }
    while (!wide.empty() && wide.back() == U' ') wide.pop_back();
    return utf8_encode(wide);
}

int Band::height() const {
    int n = 0;
    for (const BandLine& l : lines) n += l.printed() ? 1 : 0;
    return n;
}

void append_cp437(std::string& out, std::string_view utf8) {
    // Printable ASCII is the same byte in code page 437: runs of it are
    // copied as they are.
    for (size_t i = 0; i < utf8.size();) {
        const size_t plain = i + printable_run(utf8.substr(i));
        out.append(utf8.data() + i, plain - i);
        i = plain;
        if (i == utf8.size()) break;
        const char32_t c = utf8_next(utf8, i);
        out.push_back(c < 0x20 ? '?' : static_cast<char>(cp437_byte(c)));
    }
}

std::string to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_cp437(out, utf8);
    return out;
}

// ---------------------------------------------------------------- the report

Report::Report(PageLayout layout) : layout_(layout) {}

Report::~Report() {
    if (is_open()) abandon();
}

bool Report::fail(const std::string& what) {
    if (!failed_) error_ = what;
    failed_ = true;
    return false;
}

void Report::counters() {
    if (page_var_) *page_var_ = static_cast<int16_t>(page_);
    if (line_var_) *line_var_ = static_cast<int16_t>(line_);
}

bool Report::open(std::string_view device, const std::filesystem::path& dir) {
    if (is_open()) abandon();
    failed_ = false;
    error_.clear();
    out_.clear();
    in_page_ = false;
    page_ = line_ = used_ = 0;
    counters();
    const bool append = !device.empty() && device.front() == '+';
    if (append) device.remove_prefix(1);
    if (device.empty()) return fail("no report file named");
    path_ = dir.empty() ? std::filesystem::path(device) : dir / std::filesystem::path(device);
    // O_TRUNC empties the file in place: it keeps its inode.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) return fail(std::strerror(errno));
    return true;
}

bool Report::flush() {
    size_t done = 0;
    while (done < out_.size()) {
        const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            out_.clear();
            return fail(std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    out_.clear();
    return true;
}

bool Report::emit_raw(std::string_view bytes) {
    out_.append(bytes);
    return out_.size() < kFlushAt || flush();
}

bool Report::emit_line(const BandLine& l) {
    // Laid out where its bytes go; a line with other characters than
    // printable ASCII is converted to the code page.
    const size_t at = out_.size();
    if (l.lay_out_ascii(out_, at, page_, scratch_)) {
        const std::string_view laid(out_.data() + at, out_.size() - at);
        if (printable_run(laid) != laid.size()) {
            line_text_.assign(laid);
            out_.resize(at);
            append_cp437(out_, line_text_);
        }
    } else {
        append_cp437(out_, l.render_wide(page_));
    }
    return line_done();
}

bool Report::emit_blank_line() { return line_done(); }

bool Report::line_done() {
    out_.append("\r\n");
    ++line_;
    counters();
    return out_.size() < kFlushAt || flush();
}

bool Report::emit(const Band& b) {
    for (const BandLine& l : b.lines)
        if (l.printed() && !emit_line(l)) return false;
    return b.tail.empty() || emit_raw(b.tail);
}

bool Report::start_page() {
    ++page_;
    line_ = 0;
    used_ = 0;
    in_page_ = true;
    restarted_ = false;
    counters();
    return !layout_.header || emit(*layout_.header);
}

bool Report::end_page() {
    // A page with nothing on it, neither a header nor a line of its body (a
    // report of no records that has no header), is not fed out as blank
    // lines; nor is one whose line counter was started again with nothing
    // counted since.
    if (layout_.body > 0 && (used_ > 0 || (layout_.header && !restarted_)))
        for (; used_ < layout_.body; ++used_)
            if (!emit_blank_line()) return false;
    in_page_ = false;
    return !layout_.footer || emit(*layout_.footer);
}

bool Report::print(const Band& detail) {
    if (failed_) return false;
    if (!is_open()) return fail("the report is not open");
    const int h = detail.height();
    if (!in_page_) {
        if (!start_page()) return false;
    } else if (layout_.body > 0 && used_ > 0 && used_ + h > layout_.body) {
        if (!end_page() || !start_page()) return false;
    }
    if (!emit(detail)) return false;
    used_ += h;
    return true;
}

void Report::restart_lines() {
    used_ = 0;
    line_ = 0;
    restarted_ = true;
    counters();
}

bool Report::break_page() {
    if (failed_) return false;
    if (!is_open()) return fail("the report is not open");
    if (in_page_ && !end_page()) return false;
    return start_page();
}

bool Report::finish(bool footer) {
    if (!is_open()) return !failed_;
    bool ok = !failed_;
    if (ok && footer && in_page_) ok = end_page();
    if (ok) ok = flush();
    if (::close(fd_) != 0 && ok) ok = fail(std::strerror(errno));
    fd_ = -1;
    out_.clear();
    return ok;
}

bool Report::close() { return finish(true); }

bool Report::abandon() { return finish(false); }

}  // namespace orb
