// The help file (parsing, finding a topic, where the file is) and the
// scrolling help window.
#include "runtime/console/help.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "runtime/console/console.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {
// Compares byte by byte. The casts to unsigned char are needed because toupper is undefined for
// negative values, which UTF-8 bytes can be where char is signed.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

// Columns are counted in characters, not bytes. In "ab", tab, "c" the tab starts at column 2 and
// becomes six blanks. A tab already at a multiple of 8 gives eight, since the do loop runs at
// least once.
std::string expand_tabs(std::string_view s) {
    std::string out;
    size_t col = 0;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\t') {
            do { out.push_back(' '); ++col; } while (col % 8 != 0);
            ++i;
            continue;
        }
        size_t j = i;
        utf8_next(s, j);
        out.append(s.substr(i, j - i));
        i = j;
        ++col;
    }
    return out;
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Blank lines between text lines stay. If every line is blank, the first loop empties the list and
// the erase has nothing to remove.
void finish(HelpTopic& t) {
    while (!t.lines.empty() && trim(t.lines.back()).empty()) t.lines.pop_back();
    auto first = std::find_if(t.lines.begin(), t.lines.end(), [](const std::string& l) { return !trim(l).empty(); });
    t.lines.erase(t.lines.begin(), first);
}
}  // namespace

HelpFile HelpFile::parse(std::string_view text) {
    HelpFile f;
    HelpTopic* cur = nullptr;
    size_t pos = 0;
    // The test is <= because pos becomes size + 1 after the last line. A text ending in a line
    // feed therefore yields one more empty line, which finish() drops from the last topic.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(";;")) continue;
        if (line.starts_with("@@")) {
            // The previous topic must be finished before push_back below, which may move the
            // topics and leave cur dangling; cur is set again right after it.
            if (cur) finish(*cur);
            std::string_view rest = trim(line.substr(2));
            // The first blank ends the name list. "VCHELP,LCHELP Choosing" gives two names and the
            // title "Choosing", while a blank after the comma would push the second name into the
            // title.
            size_t sp = rest.find_first_of(" \t");
            std::string_view names = rest.substr(0, sp);
            HelpTopic t;
            while (!names.empty()) {
                size_t comma = names.find(',');
                std::string_view n = trim(names.substr(0, comma));
                if (!n.empty()) t.names.emplace_back(n);
                if (comma == std::string_view::npos) break;
                names.remove_prefix(comma + 1);
            }
            t.title = sp == std::string_view::npos ? std::string() : std::string(trim(rest.substr(sp)));
            f.topics_.push_back(std::move(t));
            cur = &f.topics_.back();
            continue;
        }
        // Text before the first "@@" line belongs to no topic and is dropped.
        if (cur) cur->lines.push_back(expand_tabs(line));
    }
    if (cur) finish(*cur);
    return f;
}

// Only a failed open sets error_, and loaded() tests nothing else. An empty file that opens counts
// as loaded and simply has no topics.
HelpFile HelpFile::load(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        HelpFile f;
        f.error_ = "The help file " + p.filename().string() + " was not found.";
        return f;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse(ss.str());
}

// When two topics share a name, the earlier one in the file wins. The pointer refers into topics_,
// so it must not outlive this HelpFile.
const HelpTopic* HelpFile::find(std::string_view name) const {
    for (const HelpTopic& t : topics_)
        for (const std::string& n : t.names)
            if (same_name(n, name)) return &t;
    return nullptr;
}

std::filesystem::path program_dir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

std::filesystem::path locate_help_file(std::string_view name, const std::filesystem::path& data_dir) {
    std::error_code ec;
    // An absolute name replaces data_dir altogether, as path's operator/ does, so it is looked up
    // as given.
    std::filesystem::path in_data = data_dir / std::string(name);
    if (std::filesystem::is_regular_file(in_data, ec)) return in_data;
    std::filesystem::path dir = program_dir();
    // With an empty directory the joined path would be the bare name, which would be searched in
    // the current directory.
    if (!dir.empty()) {
        std::filesystem::path beside = dir / std::string(name);
        if (std::filesystem::is_regular_file(beside, ec)) return beside;
    }
    return in_data;
}

// Works on decoded characters, so a multi-byte character counts as one. The width must be at least
// 1, or start would not move forward.
std::vector<std::string> wrap_text(std::string_view line, int width) {
    std::vector<std::string> out;
    std::u32string u = utf8_decode(line);
    // An empty line gives one empty line, which keeps the blank lines inside a topic.
    if (u.empty()) { out.emplace_back(); return out; }
    size_t start = 0;
    while (start < u.size()) {
        size_t left = u.size() - start;
        if (left <= static_cast<size_t>(width)) {
            out.push_back(utf8_encode(u.substr(start)));
            break;
        }
        size_t cut = start + static_cast<size_t>(width);
        // The search includes position cut itself, so a word that exactly fills the width stays
        // whole. With width 5, "hello world" has its blank at 5 and gives "hello" and "world".
        size_t brk = u.rfind(U' ', cut);
        if (brk == std::u32string::npos || brk <= start) brk = cut;   // one long word: cut it
        std::u32string piece = u.substr(start, brk - start);
        while (!piece.empty() && piece.back() == U' ') piece.pop_back();
        out.push_back(utf8_encode(piece));
        start = brk;
        // the continuation keeps the line's indent
        while (start < u.size() && u[start] == U' ') ++start;
    }
    return out;
}

void run_help_window(Console& con, const HelpFile* file, const std::filesystem::path& where,
                     std::string_view topic) {
    constexpr int kTop = 3, kLeft = 5, kHeight = 21, kWidth = 72;
    // The frame covers rows 3 to 23 and columns 5 to 76. Text fills rows 4 to 21 (18 rows) and
    // columns 7 to 74; row 22 is left for the key hints.
    constexpr int kTextRow = kTop + 1, kTextCol = kLeft + 2, kTextRows = kHeight - 3, kTextWidth = kWidth - 4;
    std::string title = "Help";
    std::vector<std::string> lines;
    const HelpTopic* t = file ? file->find(topic) : nullptr;
    if (!file || !file->loaded()) {
        std::string name = where.empty() ? std::string("ORBHELP.HLP") : where.filename().string();
        lines = wrap_text("The help file " + name + " was not found, so no help can be shown for \"" +
                              std::string(topic) + "\".", kTextWidth);
        lines.emplace_back();
        for (auto& l : wrap_text("It belongs in the data directory or next to the program.", kTextWidth)) lines.push_back(l);
    } else if (!t) {
        lines = wrap_text("There is no help on \"" + std::string(topic) + "\" in the help file.", kTextWidth);
    } else {
        if (!t->title.empty()) title = "Help: " + t->title;
        for (const std::string& l : t->lines)
            for (auto& w : wrap_text(l, kTextWidth)) lines.push_back(std::move(w));
    }
    // The handle must live until the function returns, because its destructor puts back the screen
    // and cursor.
    Window w = con.open_window({kTop, kLeft, kHeight, kWidth, Frame::Double, title, 15, 1, true});
    con.hide_cursor();
    con.show(kTop + kHeight - 2, kTextCol, fit("Up/Down PgUp/PgDn Home/End: scroll     Esc: close", kTextWidth));
    const int total = static_cast<int>(lines.size());
    const int last_top = std::max(0, total - kTextRows);
    int top = 0;
    for (;;) {
        con.set_colors(kPanelFg, kPanelBg);
        for (int r = 0; r < kTextRows; ++r) {
            int i = top + r;
            con.show(kTextRow + r, kTextCol, fit(i < total ? lines[static_cast<size_t>(i)] : std::string(), kTextWidth));
        }
        // where the text stands, in the bottom frame line
        con.frame(kTop, kLeft, kHeight, kWidth, Frame::Double, title);
        // Stays empty when all the text fits. The frame just redrawn has covered the previous
        // position, which may have been longer.
        std::string where_text;
        if (total > kTextRows)
            where_text = " " + std::to_string(top + 1) + "-" + std::to_string(std::min(total, top + kTextRows)) +
                         " of " + std::to_string(total) + " ";
        // Ends the text two columns before the right edge. " 13-30 of 30 " has 13 characters, so
        // it starts at column 62 and ends at 74.
        con.show(kTop + kHeight - 1, kLeft + kWidth - 2 - static_cast<int>(where_text.size()), where_text);
        int k = con.wait_key();
        switch (k) {
            case K_ESC: case K_ENTER: case K_CTRL_ESC: case K_CTRL_ENTER: return;
            case K_UP: if (top > 0) --top; else con.beep(); break;
            case K_DOWN: if (top < last_top) ++top; else con.beep(); break;
            // Paging stops at the ends without a bell, unlike the arrows. With a last top of 12,
            // PgDn from 0 goes to 12, not 18.
            case K_PGUP: top = std::max(0, top - kTextRows); break;
            case K_PGDN: top = std::min(last_top, top + kTextRows); break;
            case K_HOME: case K_CTRL_PGUP: top = 0; break;
            case K_END: case K_CTRL_PGDN: top = last_top; break;
            default: con.beep(); break;
        }
    }
}

}  // namespace orb
