// The banded report writer: printer bytes into a file.
//
// A report has a page header band, a page footer band and a body of N lines
// between them; the caller prints detail bands into the body. A band is a
// block of lines, each line made of fixed texts and values placed at columns
// (counted from 1), and may end with raw bytes (a form feed, a lone carriage
// return). Values are read when the band is printed.
//
//   const Band header = band({
//       blank(),
//       line().at(36, "CLIENT LIST"),
//       line().at(1, " DATE : ").at(9, Picture::date(), &today).at(68, "PAGE # : ").page(77),
//       blank(),
//   });
//   const Band footer = band({blank(), blank()}, kFormFeed);
//   Report rpt({.header = &header, .footer = &footer, .body = 53});
//   rpt.open("+RP31234.TMP", dir);
//   rpt.print(client_block);   ...   rpt.close();
//
// Pages: the header is printed before the first detail band. A detail band
// that does not fit in what is left of the body first ends the page -- the
// rest of the body is filled with empty lines, so that every footer stands
// at the same line of its page, and the footer is printed (its form feed
// ends the page) -- then the next page's header is printed. A band taller
// than the whole body is printed on a page of its own, running past the
// body. close() ends the last page the same way, except that a page with
// neither a header nor any body line is not filled. A body of 0 lines is one
// continuous stream: the header once at the start, the footer once at the
// end, no page breaks and no filling.
//
// A report that prints several documents one after another (statements)
// may start the line counter again: after restart_lines() the lines printed
// so far no longer count towards the page's body, so the next page break
// comes only after a whole body of lines more, and a page ended while
// nothing has been counted since is not filled. break_page() ends the page
// there and then (its filling, as above, and its footer) and prints the
// next page's header.
//
// Bytes: every line ends with CR LF; trailing blanks of a line are not
// written. Text is UTF-8 (a byte that is not UTF-8 stands for itself, as
// everywhere in the system) and is written in the IBM PC character set,
// code page 437: box-drawing characters, the check mark (√, byte 251) and
// accented letters come out as their single CP437 bytes; a character the
// set does not have, or a control character inside a value, becomes '?'.
//
// Devices: a name beginning with "+" appends to the file named by the rest
// (creating it when missing); any other name empties the file, which keeps
// its identity (the same inode: it is truncated, never removed and made
// again), or creates it. A relative name is taken in the directory given to
// open().
//
// Write errors are never ignored: open, print and close return false and
// error() is the system's text for the failure ("No space left on device");
// after a failure nothing more is written.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/pictures.hpp"

namespace orb {

constexpr char kFormFeed[] = "\f";
constexpr char kCarriageReturn[] = "\r";

// One line of a band.
class BandLine {
public:
    // Fixed text, as long as it is.
    BandLine& at(int col, std::string_view text);
    // A variable shown through a picture, pic.width() columns.
    BandLine& at(int col, Picture pic, Binding var);
    // A worked-out text, cut or padded to WIDTH columns.
    BandLine& at(int col, int width, std::function<std::string()> value);
    // The report's page number from COL: as many digits as it has, or
    // right-aligned in WIDTH columns.
    BandLine& page(int col, int width = 0);
    // The line is printed only while COND() holds (read at print time).
    BandLine& when(std::function<bool()> cond);

    bool printed() const { return !cond_ || cond_(); }
    // The line's characters (UTF-8), trailing blanks removed.
    std::string render(int page) const;
    // The same into OUT; OUT and SCRATCH keep their room for the next line
    // (a report lays out many).
    void render_into(std::string& out, int page, std::string& scratch) const;

private:
    // What stands at a column of the line.
    enum class Kind : unsigned char {
        Text,     // a fixed text
        Shown,    // a variable through a picture
        Worked,   // a worked-out text
        Page,     // the page number
    };
    struct Piece {
        int col = 1;
        int width = -1;                    // -1: the text as long as it is
        Kind kind = Kind::Text;
        bool ascii = true;                 // the fixed text is plain ASCII
        std::string text{};                // fixed text
        Picture pic{};                     // Shown
        Binding var{};                     // Shown
        std::function<std::string()> value{};   // Worked
    };
    // The text a value piece shows, cut or padded to its width, into OUT;
    // whether it is plain ASCII.
    static bool value_into(const Piece& it, int page, std::string& out);
    // The line laid out byte for byte after the first AT bytes of OUT
    // (trailing blanks removed); false, OUT cut back to AT, when a text is
    // not plain ASCII: the line must then be laid out by characters.
    bool lay_out_ascii(std::string& out, size_t at, int page, std::string& scratch) const;
    std::string render_wide(int page) const;
    friend class Report;   // lays its lines out straight into its output

    std::vector<Piece> pieces_;
    std::function<bool()> cond_{};
};

inline BandLine line() { return BandLine{}; }
inline BandLine blank() { return BandLine{}; }
// A text of N times C ("-" rules, "=" separators).
inline std::string rule(char c, int n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, c); }

struct Band {
    std::vector<BandLine> lines;
    std::string tail;   // bytes written after the lines, not a line of their own

    // Lines this band takes now (those whose condition holds).
    int height() const;
};

inline Band band(std::initializer_list<BandLine> lines, std::string_view tail = {}) {
    return Band{std::vector<BandLine>(lines), std::string(tail)};
}

// The shape of a report's pages. Null bands print nothing.
struct PageLayout {
    const Band* header = nullptr;
    const Band* footer = nullptr;
    int body = 0;                   // lines between header and footer; 0: one continuous stream
};

// Text (UTF-8) as CP437 bytes.
std::string to_cp437(std::string_view utf8);
// The same, appended to OUT.
void append_cp437(std::string& out, std::string_view utf8);

class Report {
public:
    explicit Report(PageLayout layout = {});
    ~Report();   // closes without the last footer if close() was not called
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The counters are also written to these variables whenever they change
    // (the page counter before a header is printed, so a header may show it
    // through a bound variable).
    void bind_counters(int16_t* page, int16_t* line) {
        page_var_ = page;
        line_var_ = line;
    }

    bool open(std::string_view device, const std::filesystem::path& dir = {});
    bool print(const Band& detail);
    // The line counter at 0 again (see above).
    void restart_lines();
    // The page footer and the next page's header, now.
    bool break_page();
    // Ends the last page (its filling and footer), writes everything out and
    // closes the file.
    bool close();
    // Closes at once: what was printed so far is written, no last footer.
    bool abandon();

    bool is_open() const { return fd_ >= 0; }
    int page() const { return page_; }        // the page being printed (0 before the first)
    int line() const { return line_; }        // lines printed on it so far, header included
    int body_used() const { return used_; }   // lines of the body printed on it so far
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    bool start_page();
    bool end_page();
    bool emit(const Band& b);
    bool emit_line(const BandLine& l);
    bool emit_blank_line();
    bool line_done();
    bool emit_raw(std::string_view bytes);
    bool flush();
    bool fail(const std::string& what);
    bool finish(bool footer);
    void counters();

    PageLayout layout_;
    std::filesystem::path path_;
    int fd_ = -1;
    std::string out_;          // bytes not yet written
    std::string line_text_;    // a line being converted to the code page (its room kept)
    std::string scratch_;      // a value being shown (its room kept)
    std::string error_;
    bool failed_ = false;
    bool in_page_ = false;
    bool restarted_ = false;   // the line counter was started again on this page
    int page_ = 0;
    int line_ = 0;
    int used_ = 0;
    int16_t* page_var_ = nullptr;
    int16_t* line_var_ = nullptr;
};

}  // namespace orb
