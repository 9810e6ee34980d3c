// Print jobs as PDF files: the port target "pdf:DIR".
//
// A job's bytes are made into pages as a printer makes them
// (printed_pages.hpp) and each page is drawn with cairo in a monospaced font
// (DejaVu Sans Mono, found through fontconfig) at 10 characters an inch and
// 6 lines an inch: 66 lines on US Letter (the whole height of the sheet, as
// on continuous forms) or on A4 (centred, with a margin above and below).
// Every character is real text in the PDF, so it can be selected and
// searched; the characters of code page 437 (box drawing, blocks, accented
// letters, Greek) are drawn as their glyphs.
//
// A page with a line longer than 80 columns is drawn condensed across, as a
// printer's condensed mode would print it: the page's columns are narrowed
// so that its longest line fits the width of 80, and nothing is cut.
//
// The file is written without a name in DIR (O_TMPFILE; where the file
// system cannot do that, under a passing name ".orbpdf-XXXXXX" that does not
// end in .pdf) and given its name only when the job is complete, so that a
// program watching DIR never sees half a file. Its name is
//
//     TITLE_YYYYMMDD-HHMMSS.pdf        (then TITLE_YYYYMMDD-HHMMSS-2.pdf, ...)
//
// TITLE being the first words of the job's first line that has a letter or
// a digit (file_title), the time the job was opened (local time). The name
// is taken with link(), which never replaces a file: a station that finds
// the name taken (another station printing in the same second) takes the
// next number. A job that fails (a full disk, a directory that went away, a
// drawing error) leaves no file, and a cancelled job is thrown away.
#pragma once
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/printing/printer_port.hpp"

namespace orb {

// The words of a printed line (code page 437 bytes) that name its file:
// ASCII letters and digits kept as they are, every other character a gap
// between words, words joined by "-", at most 40 characters (whole words;
// a first word longer than that is cut). Letters spaced out one by one
// ("B I L L I N G  S T A T E M E N T") are read as the words they spell.
// "" when the line has no letter or digit.
std::string file_title(std::string_view line);

// The name of a PDF file: TITLE ("REPORT" when empty), the time stamp of
// WHEN in local time, and "-ATTEMPT" from the second attempt on.
std::string pdf_file_name(const std::string& title, std::time_t when, int attempt);

// The font PDF files are drawn with: its family and file, and the bytes of
// code page 437 (0x20 .. 0xFF) it has no glyph for (drawn as '?'). ERROR
// says why there is no font (none of it set then).
struct PdfFont {
    std::string family, file, missing, error;
};
const PdfFont& pdf_font();

// A job that becomes a PDF file in DIR; nullptr with ERROR set when it
// cannot be started (DIR cannot be written in, no font).
std::unique_ptr<PortOutput> open_pdf_job(const std::string& dir, Paper paper, std::string& error);

}  // namespace orb
