// PDF files read back with poppler's tools (poppler-utils): the page count,
// the text of a page as pdftotext lays it out, the words of a page with
// their places, the dark pixels of a page rendered by pdftoppm; and the
// the pages of printer bytes as a sheet shows them, to compare with. Needs
// the base layer (UTF-8).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "process.hpp"
#include "runtime/base/text.hpp"
#include "tempdir.hpp"

namespace orb::testing {

// Whether pdftotext, pdfinfo and pdftoppm can be run ("" when they can).
inline std::string pdf_tools_missing() {
    for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (run_process({tool, "-v"}).status < 0)
            return std::string(tool) + " is not installed (poppler-utils, see tools/install-deps.sh)";
    return {};
}

// The names of everything in DIR (the PDF files, and whatever else a job
// may have left there), sorted.
inline std::vector<std::string> pdf_files(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The number of pages pdfinfo counts; -1 when it cannot read the file.
inline int pdf_page_count(const std::filesystem::path& pdf) {
    RunOutput r = run_process({"pdfinfo", pdf.string()}, {.locale = "C"});
    if (r.status != 0) return -1;
    const size_t at = r.out.find("\nPages:");
    if (at == std::string::npos) return -1;
    return std::atoi(r.out.c_str() + at + 7);
}

// A line with its trailing blanks removed and every run of blanks inside it
// made one: pdftotext guesses the widths of gaps between words.
inline std::string words_of(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The lines of page PAGE (from 1) that are not blank, as pdftotext -layout
// gives them, each through words_of.
inline std::vector<std::string> pdf_layout_lines(const std::filesystem::path& pdf, int page) {
    const std::string p = std::to_string(page);
    RunOutput r = run_process({"pdftotext", "-layout", "-f", p, "-l", p, pdf.string(), "-"});
    EXPECT_EQ(r.status, 0) << "pdftotext " << pdf;
    std::vector<std::string> out;
    for (const std::string& l : split_lines(r.out)) {
        std::string w = words_of(l);
        if (!w.empty() && w[0] == ' ') w.erase(0, 1);
        if (w.empty() || w == "\f") continue;
        if (w[0] == '\f') w.erase(0, 1);
        out.push_back(w);
    }
    return out;
}

// Page PAGE as a sheet of 66 lines of 80 columns from where pdftotext
// -bbox finds each word: its line from the top of the word's box, its column
// from its left edge, for a page of 10 characters an inch and 6 lines an
// inch centred on a sheet of WIDTH x HEIGHT points. A word that is not on a
// line and column of that grid is added to OFF_GRID.
inline std::vector<std::string> pdf_sheet(const std::filesystem::path& pdf, int page, double width, double height,
                                          std::vector<std::string>& off_grid) {
    const std::string p = std::to_string(page);
    RunOutput r = run_process({"pdftotext", "-bbox", "-f", p, "-l", p, pdf.string(), "-"});
    EXPECT_EQ(r.status, 0) << "pdftotext -bbox " << pdf;
    const double left = (width - 80 * 7.2) / 2, top = (height - 66 * 12.0) / 2;
    std::vector<std::string> sheet;
    auto attr = [](const std::string& s, size_t from, const char* name) {
        const size_t at = s.find(std::string(name) + "=\"", from);
        return at == std::string::npos ? -1e9 : std::atof(s.c_str() + at + std::strlen(name) + 2);
    };
    size_t at = 0;
    while ((at = r.out.find("<word ", at)) != std::string::npos) {
        const size_t gt = r.out.find('>', at), end = r.out.find("</word>", gt);
        if (gt == std::string::npos || end == std::string::npos) break;
        std::string word = r.out.substr(gt + 1, end - gt - 1);
        for (auto [entity, c] : {std::pair{"&amp;", "&"}, std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"},
                                 std::pair{"&quot;", "\""}, std::pair{"&apos;", "'"}}) {
            for (size_t k; (k = word.find(entity)) != std::string::npos;) word.replace(k, std::strlen(entity), c);
        }
        const double col_f = (attr(r.out, at, "xMin") - left) / 7.2, row_f = (attr(r.out, at, "yMin") - top) / 12.0;
        const long col = std::lround(col_f), row = std::lround(row_f);
        at = end;
        if (std::fabs(col_f - static_cast<double>(col)) > 0.1 || std::fabs(row_f - static_cast<double>(row)) > 0.25 ||
            col < 0 || row < 0 || row >= 66) {
            off_grid.push_back(word + " at " + std::to_string(col_f) + ", " + std::to_string(row_f));
            continue;
        }
        if (sheet.size() <= static_cast<size_t>(row)) sheet.resize(static_cast<size_t>(row) + 1);
        // columns count characters; the words are UTF-8
        std::u32string line = utf8_decode(sheet[static_cast<size_t>(row)]);
        const std::u32string w = utf8_decode(word);
        line.resize(std::max(line.size(), static_cast<size_t>(col) + w.size()), U' ');
        std::copy(w.begin(), w.end(), line.begin() + col);
        sheet[static_cast<size_t>(row)] = utf8_encode(line);
    }
    return sheet;
}

// Report bytes (lines ended by CR LF, pages by form feeds, code page 437)
// as the sheets they fill: the lines of each page in UTF-8, trailing blanks
// and trailing empty lines removed. What follows the last form feed is a
// page only when it holds more than carriage returns.
inline std::vector<std::vector<std::string>> sheets_of(const std::string& report) {
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    bool something = false;
    auto end_line = [&] {
        std::string utf8;
        for (char c : line) utf8_append(utf8, cp437_glyph(static_cast<uint8_t>(c)));
        while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
        pages.back().push_back(utf8);
        line.clear();
    };
    for (char c : report) {
        if (c == '\r') continue;
        if (c == '\n') { end_line(); something = true; continue; }
        if (c == '\f') {
            if (!line.empty()) end_line();
            pages.emplace_back();
            something = false;
            continue;
        }
        line.push_back(c);
        something = true;
    }
    if (!line.empty()) end_line();
    if (!something) pages.pop_back();
    for (auto& p : pages)
        while (!p.empty() && p.back().empty()) p.pop_back();
    return pages;
}

// The pixels of page PAGE, rendered in grey at 30 dots an inch, darker than
// half; -1 when it cannot be rendered.
inline long pdf_dark_pixels(const std::filesystem::path& pdf, int page) {
    TempDir out;
    const std::string p = std::to_string(page);
    RunOutput r = run_process({"pdftoppm", "-gray", "-r", "30", "-f", p, "-l", p, "-singlefile", pdf.string(),
                               (out / "page").string()});
    if (r.status != 0) return -1;
    const std::string pgm = read_file(out / "page.pgm");
    // P5 WIDTH HEIGHT MAXVAL, one blank, then the pixels
    size_t i = 0;
    std::vector<long> header;
    while (header.size() < 4 && i < pgm.size()) {
        while (i < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[i]))) ++i;
        size_t j = i;
        while (j < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[j]))) ++j;
        header.push_back(header.empty() ? (pgm.substr(i, j - i) == "P5" ? 5 : -1) : std::atol(pgm.c_str() + i));
        i = j;
    }
    if (header.size() < 4 || header[0] != 5) return -1;
    ++i;
    const long pixels = header[1] * header[2];
    if (static_cast<long>(pgm.size() - i) < pixels) return -1;
    long dark = 0;
    for (long k = 0; k < pixels; ++k)
        if (static_cast<unsigned char>(pgm[i + static_cast<size_t>(k)]) < header[3] / 2) ++dark;
    return dark;
}

}  // namespace orb::testing
