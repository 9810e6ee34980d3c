// The on-screen report viewer: SHOW_FILE's frame and SHOWTEXT, the scrolling
// window over a report file.
//
// A report file is printer bytes in the PC character set (code page 437): CR
// LF line ends, form feeds, box-drawing and check-mark characters. The viewer
// never loads it. It reads the file twice at the start (once to count the
// line feeds, once to note where every line starts, in blocks of a fixed
// size), keeps one 4-byte start position per line for at most 6000 lines, and
// reads each line again when it is drawn. Lines drawn one after the other are
// read without repositioning the file. So the memory the viewer takes is the
// same for a file of 6,000 lines as for one of 600,000.
//
// Names alike, which is which:
//   SHOW_FILE  the viewer's full-screen frame and legend (here)
//   SHOWTEXT   the scrolling window over the file, inside it (here)
#include "output/routing/show_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"
#include "runtime/console/windows.hpp"

namespace orb {

namespace {

constexpr int kMaxLines = 6000;        // text lines the table can hold
constexpr int kSpareEntries = 2;
constexpr int kRowChars = 300;         // characters of a line kept, and of the end row
constexpr int kLineBytes = 299;        // bytes of a line read
constexpr int kScrollStep = 10;        // columns per Left / Right
constexpr size_t kBlock = 64 * 1024;   // bytes read at a time by the two passes

constexpr int ERR_NO_MEMORY = 8;
constexpr int ERR_BAD_WINDOW = 13;
constexpr int ERR_PATH_NOT_FOUND = 3;
constexpr int ERR_TOO_MANY_OPEN = 4;
constexpr int ERR_READ_FAULT = 30;

const char* const kEndText = " End of File ";
const char* const kPrematureText = " PREMATURE END -- File is to large to show on screen ";

// The system's code and text for a failed open or read.
void fail_errno(Station& st, int e) {
    switch (e) {
        case ENOENT: st.session.fail(ERR_FILE_NOT_FOUND, "FILE NOT FOUND"); return;
        case ENOTDIR:
        case ENAMETOOLONG: st.session.fail(ERR_PATH_NOT_FOUND, "PATH NOT FOUND"); return;
        case EMFILE:
        case ENFILE: st.session.fail(ERR_TOO_MANY_OPEN, "TOO MANY OPEN FILES"); return;
        case EACCES:
        case EPERM:
        case EISDIR: st.session.fail(ERR_ACCESS_DENIED, "ACCESS DENIED"); return;
        case EIO: st.session.fail(ERR_READ_FAULT, "READ FAULT"); return;
        default: {
            std::string text = std::strerror(e);
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            st.session.fail(ERR_DATABASE, text);
        }
    }
}

// read() that goes on after a signal.
ssize_t read_some(int fd, char* buf, size_t n) {
    for (;;) {
        ssize_t got = ::read(fd, buf, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// The first line feed in [p, end), or nullptr.
const char* next_lf(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
}

// The report file, read only. Lines are read through a small buffer that
// follows the file: a line that starts where the last one ended is read on
// without moving the file's position.
class ReportFile {
public:
    ~ReportFile() { close(); }
    bool open(const std::filesystem::path& p, int& err) {
        fd_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) { err = errno; return false; }
        struct stat sb {};
        if (::fstat(fd_, &sb) != 0) { err = errno; close(); return false; }
        if (S_ISDIR(sb.st_mode)) { err = EISDIR; close(); return false; }
        return true;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The next block of the file, for the passes that read it through.
    ssize_t read_block(char* buf, size_t n) {
        drop();
        ssize_t got = read_some(fd_, buf, n);
        if (got > 0) pos_ += static_cast<uint64_t>(got);
        drop();
        return got;
    }
    bool rewind(int& err) {
        drop();
        if (::lseek(fd_, 0, SEEK_SET) < 0) { err = errno; return false; }
        pos_ = 0;
        return true;
    }

    // Up to n bytes from position `at` into out (fewer at the end of the file
    // or on a read error).
    void read_at(uint64_t at, size_t n, std::string& out) {
        out.clear();
        if (at < buf_at_ || at > buf_at_ + buf_len_) {
            // not in (or just after) the buffer: go there
            drop();
            if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return;
            pos_ = buf_at_ = at;
        }
        while (out.size() < n) {
            uint64_t off = at + out.size();
            if (off >= buf_at_ + buf_len_) {
                // the buffer is used up; the file stands just after it
                buf_at_ = pos_;
                buf_len_ = 0;
                ssize_t got = read_some(fd_, buf_.data(), buf_.size());
                if (got <= 0) return;
                buf_len_ = static_cast<size_t>(got);
                pos_ += buf_len_;
                continue;
            }
            size_t from = static_cast<size_t>(off - buf_at_);
            size_t take = std::min(n - out.size(), buf_len_ - from);
            out.append(buf_.data() + from, take);
        }
    }

private:
    void drop() { buf_at_ = pos_; buf_len_ = 0; }
    int fd_ = -1;
    uint64_t pos_ = 0;      // where the file stands
    uint64_t buf_at_ = 0;   // file position of buf_[0]
    size_t buf_len_ = 0;
    std::array<char, 4096> buf_{};
};

struct Viewer {
    Viewer(Console& c, int r, int cl, int h, int w, int f, int b)
        : con(c), row(r), col(cl), height(h), width(w), fg(f & 15), bg(b & 15) {}
    Console& con;
    int row, col, height, width, fg, bg;
    ReportFile file;
    std::vector<uint32_t> starts;   // start of every line, 0 .. last
    int last = 0;                   // L: lines 0 .. L-1 are text, L is the end row
    bool too_large = false;
    std::u32string end_row;
    int top = 0;                    // line shown in the window's first row
    int left = 1;                   // first column shown, counted from 1
    std::string bytes;              // the line being drawn, as read
    std::u32string line;            // ... and as shown

    int max_left() const { return kRowChars - width + kScrollStep; }

    // Count pass: the line feeds of the file, as far as they matter for the
    // size of the table (past 6000 lines the table is full anyway).
    bool count_lines(int& lines, std::vector<char>& block, int& err) {
        int64_t count = 0;
        for (;;) {
            ssize_t got = file.read_block(block.data(), block.size());
            if (got < 0) { err = errno; return false; }
            if (got == 0) break;
            const char* end = block.data() + got;
            for (const char* p = block.data(); (p = next_lf(p, end)); ++p) ++count;
            if (count >= kMaxLines) break;
        }
        lines = static_cast<int>(std::min<int64_t>(count + 1, kMaxLines));
        return true;
    }

    // Index pass: entry 0 is position 0; after every line feed the position
    // of the next byte starts the next line. The file is too large when it has
    // a line feed past the ones the table holds: then the lines that fit are
    // shown and the end row says the rest is missing. A file that ends after
    // its 6000th line feed is complete.
    bool index_lines(int lines, std::vector<char>& block, int& err) {
        if (!file.rewind(err)) return false;
        starts[0] = 0;
        int k = 0;   // line feeds read
        uint64_t at = 0;
        for (;;) {
            ssize_t got = file.read_block(block.data(), block.size());
            if (got < 0) { err = errno; return false; }
            if (got == 0) break;
            const char* base = block.data();
            const char* end = base + got;
            for (const char* p = base; (p = next_lf(p, end)); ++p) {
                uint64_t next = at + static_cast<uint64_t>(p - base) + 1;
                if (k >= lines || next > std::numeric_limits<uint32_t>::max()) {
                    // no room for another line (or a start a 4-byte entry cannot hold)
                    too_large = true;
                    last = k;
                    return true;
                }
                starts[static_cast<size_t>(++k)] = static_cast<uint32_t>(next);
            }
            at += static_cast<uint64_t>(got);
        }
        last = k;
        return true;
    }

    void build_end_row() {
        end_row.assign(kRowChars, too_large ? U'═' : U'─');
        const std::string text = too_large ? kPrematureText : kEndText;
        int at = too_large ? (width - 54) / 2 : (width - 14) / 2;
        at = std::max(at, 0);
        for (size_t i = 0; i < text.size() && at + static_cast<int>(i) < kRowChars; ++i)
            end_row[static_cast<size_t>(at) + i] = static_cast<char32_t>(text[i]);
    }

    // Line i as shown: tabs to the next multiple of 8, the bytes 1 to 25
    // dropped, every other byte the glyph it stands for, at most 300 characters.
    const std::u32string& text_line(int i) {
        const uint64_t from = starts[static_cast<size_t>(i)];
        const uint64_t len = static_cast<uint64_t>(starts[static_cast<size_t>(i) + 1]) - from;
        file.read_at(from, static_cast<size_t>(std::min<uint64_t>(len, kLineBytes)), bytes);
        line.clear();
        for (const char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            if (line.size() >= kRowChars) break;
            if (b == '\t') {
                do line.push_back(U' ');
                while (line.size() % 8 != 0 && line.size() < kRowChars);
            } else if (b >= 1 && b <= 25) {
                continue;
            } else {
                line.push_back(cp437_glyph(b));
            }
        }
        return line;
    }

    // Window row r (1 .. height) with the line that belongs there.
    void draw_row(int r) {
        const int screen_row = row + r - 1;
        con.set_colors(fg, bg);
        con.blank(screen_row, col, 1, width);
        const int i = top + r - 1;
        if (i > last) return;
        const std::u32string& s = i == last ? end_row : text_line(i);
        for (int c = 0; c < width; ++c) {
            const size_t at = static_cast<size_t>(left - 1 + c);
            if (at >= s.size()) break;
            con.show_char(screen_row, col + c, s[at]);
        }
    }

    void draw_page() {
        for (int r = 1; r <= height; ++r) draw_row(r);
    }

    void run() {
        con.set_colors(fg, bg);
        con.blank(row, col, height, width);
        top = 0;
        left = 1;
        draw_page();
        for (;;) {
            switch (con.wait_key()) {
                case K_UP:
                    if (top == 0) { con.beep(); break; }
                    --top;
                    con.set_colors(fg, bg);
                    con.scroll(row, col, height, width, -1);
                    draw_row(1);
                    break;
                case K_DOWN:
                    if (top == last) { con.beep(); break; }
                    ++top;
                    con.set_colors(fg, bg);
                    con.scroll(row, col, height, width, 1);
                    draw_row(height);
                    break;
                case K_PGUP:
                    top = std::max(0, top - height);
                    draw_page();
                    break;
                case K_PGDN:
                    if (top + height <= last) top += height;
                    draw_page();
                    break;
                case K_HOME:
                case K_CTRL_PGUP:
                    top = 0;
                    draw_page();
                    break;
                case K_END:
                case K_CTRL_PGDN:
                    top = std::max(0, last - height + 1);
                    draw_page();
                    break;
                case K_LEFT:
                    if (left == 1) break;
                    left = std::max(1, left - kScrollStep);
                    draw_page();
                    break;
                case K_RIGHT:
                    left = std::min(left + kScrollStep, max_left());
                    draw_page();
                    break;
                case K_CTRL_LEFT:
                    left = 1;
                    draw_page();
                    break;
                case K_CTRL_RIGHT:
                    left = max_left();
                    draw_page();
                    break;
                case K_F(1):
                    con.show_help("showfil");
                    break;
                case K_ESC:
                    return;
                default:
                    con.beep();
                    break;
            }
        }
    }
};

// The file name as SHOWTEXT takes it: at most 79 characters, up to the
// first blank; a relative name is in the data directory.
std::filesystem::path file_path(const Station& st, const std::string& name) {
    std::string n = name.substr(0, std::min<size_t>(name.size(), 79));
    n = n.substr(0, n.find(' '));
    std::filesystem::path p(n);
    return p.is_absolute() ? p : st.dir / p;
}

}  // namespace

void SHOWTEXT(Station& st, const std::string& name, int16_t row, int16_t col, int16_t height, int16_t width,
              int16_t fg, int16_t bg) {
    st.session.ok();
    const std::filesystem::path path = file_path(st, name);
    if (row < 1 || col < 1 || height < 3 || width < 3 || row + height - 1 > 24 || col + width - 1 > 80) {
        st.session.fail(ERR_BAD_WINDOW, "INVALID WINDOW SIZE OR POSITION");
        return;
    }
    if (path.filename().empty()) {   // no name at all
        st.session.fail(ERR_FILE_NOT_FOUND, "FILE NOT FOUND");
        return;
    }
    Viewer v(st.con, row, col, height, width, fg, bg);
    int err = 0;
    if (!v.file.open(path, err)) { fail_errno(st, err); return; }
    int lines = 0;
    {
        std::vector<char> block;
        try {
            block.resize(kBlock);
            if (!v.count_lines(lines, block, err)) { fail_errno(st, err); return; }
            v.starts.assign(static_cast<size_t>(lines + kSpareEntries), 0);
        } catch (const std::bad_alloc&) {
            st.session.fail(ERR_NO_MEMORY, "NOT ENOUGH MEMORY");
            return;
        }
        if (!v.index_lines(lines, block, err)) { fail_errno(st, err); return; }
    }
    v.build_end_row();

    const int ofg = st.con.fg(), obg = st.con.bg();
    const CursorPos cur = st.con.cursor();
    st.con.hide_cursor();
    v.run();
    st.con.set_colors(ofg, obg);
    if (cur.visible()) st.con.set_cursor(cur.row, cur.col);
}

void SHOW_FILE(Station& st, uint8_t mode, const std::string& name) {
    (void)mode;   // full screen is the only mode
    constexpr int kFg = kPanelFg, kBg = kPanelBg;           // the report's text
    Console& con = st.con;
    Window frame = con.open_window(bare_screen(kFg, kBg));
    con.hide_cursor();
    con.frame(1, 1, 24, 80, Frame::Double);
    // the legend on row 25
    con.set_colors(kFg, kBg);
    con.blank(25, 1, 1, 80);
    struct Part { int col; const char* text; bool key; };
    static const Part legend[] = {
        {2, "\u2191\u2193\u2190\u2192", true}, {7, "Scroll", false}, {16, "PGUP", true}, {21, "Page up", false},
        {31, "PGDN", true}, {36, "Page down", false}, {48, "END", true}, {52, "bottom", false},
        {61, "HOME", true}, {66, "top", false}, {72, "ESC", true}, {76, "Quit", false},
    };
    for (const Part& p : legend) {
        con.set_colors(p.key ? kKeyFg : kFg, kBg);
        con.show(25, p.col, p.text);
    }
    // the box while the file is read; the console has no blinking cells, so
    // "Reading File..." stands out in bright yellow instead
    con.set_colors(kFg, kBg);
    con.blank(8, 28, 5, 23);
    con.frame(8, 28, 5, 23, Frame::Single);
    con.show(9, 33, "Please Wait");
    con.set_colors(kKeyFg, kBg);
    con.show(11, 32, "Reading File...");
    con.refresh();

    SHOWTEXT(st, name, 1, 1, 24, 80, kFg, kBg);
    if (st.errorcode() != 0) {
        Window err = con.open_window(alert_box(9, 7, 42));
        con.hide_cursor();
        con.show(10, 21, center("**ERROR **", 40));
        con.show(12, 21, center(st.error(), 40));
        con.show(14, 21, center("Press any key to continue...", 40));
        con.wait_key();
    }
}

}  // namespace orb
