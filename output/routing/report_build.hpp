// Building a report: the steps every report and document procedure shares,
// around its own bands and reading loop.
//
//   ReportBuild rb(st);
//   if (!rb.start({.header = &header, .footer = &footer, .body = 50})) return;
//   if (!rb.each(st.CLIENTS, CLIENTS_KEYS::CLIENT_KEY, [&] { return rb.print(block); })) return;
//   rb.finish();
//
// start()   GLO:PAGES 0; the progress window ("Building report ...." and
//           "(Press ESC to Cancel)"); the reset band through a report on
//           GLO:REPORTFILE, which empties the file; "+" in front of
//           GLO:REPORTFILE (unless it is there already), so that the real
//           report, opened next, appends to it.
// print()   a band of the real report; the page and line counters follow in
//           GLO:PAGE and GLO:LINE.
// poll()    after every record: every key waiting is read, and Esc or
//           Ctrl-Esc cancels the build.
// finish()  the closing band (one carriage return), the last footer, "+"
//           off, GLO:PAGES = the page counter, the window closed, and the
//           routing step: ROUTE_FILE with GLO:REPORTFILE.
// cancel()  the report closed, "+" off, the window closed, no routing; the
//           partial file stays until the next report empties it.
//
// The report file is GLO:REPORTFILE in the station's data directory. A file
// that cannot be written (or a data file that cannot be read) stops the build
// with the stop message "Error: " + the error text + " Writing " (or
// " Reading ") + the file's name, then cancels it. start(), print(), poll()
// and each() return false once the build is over (cancelled or failed): the
// procedure then simply returns. A build left without finish() is cancelled.
#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/console.hpp"
#include "runtime/printing/report.hpp"

namespace orb {

struct Station;
class KeyedFile;

// What finish() does with the finished file. ROUTE_FILE, unless replaced.
using RouteStep = std::function<void(Station&, const std::string&)>;

// Puts another routing step in place of ROUTE_FILE while it lives (tests
// read the finished file instead of choosing a destination).
class RouteOverride {
public:
    explicit RouteOverride(RouteStep step);
    ~RouteOverride();
    RouteOverride(const RouteOverride&) = delete;
    RouteOverride& operator=(const RouteOverride&) = delete;

private:
    RouteStep saved_;
};

// The reset band: a single carriage return.
const Band& reset_band();
// The closing band: a single carriage return.
const Band& closing_band();

class ReportBuild {
public:
    explicit ReportBuild(Station& st);
    ~ReportBuild();
    ReportBuild(const ReportBuild&) = delete;
    ReportBuild& operator=(const ReportBuild&) = delete;

    // GLO:PAGES 0, the progress window, the reset band and the "+" (see
    // start() above), then the real report opened with LAYOUT. RESET replaces
    // the reset band for a report whose first lines come before its pages.
    bool start(const PageLayout& layout, const Band& reset = reset_band());
    bool print(const Band& b);
    bool poll();
    // Every record of FILE in the order of KEY, from its first: EACH (false:
    // the build is over) and then poll().
    bool each(KeyedFile& file, int key, const std::function<bool()>& each);
    // Every record of FILE in the order of KEY, from its first, read a page
    // at a time as each_from() reads them: each is put into the file's
    // buffer (its recno() is not set) for EACH, then poll(). FIELDS, when
    // given, are the only fields read besides KEY's components; the others
    // are blank.
    bool each_page(KeyedFile& file, int key, const std::function<bool()>& each,
                   const std::vector<int>* fields = nullptr);
    // The records of FILE in the order of KEY from the buffer's key value on
    // (as set_from() positions) whose first WITHIN components of KEY have
    // the buffer's values (0: to the end of the file), read a page at a
    // time: each is put into the file's buffer (its recno() is not set) for
    // EACH, then poll(). FIELDS, when given, are the only fields read besides
    // KEY's components; the others are blank. The files of ALSO, read by
    // EACH, share the passes of read transactions with FILE.
    bool each_from(KeyedFile& file, int key, int within, const std::function<bool()>& each,
                   const std::vector<int>* fields = nullptr, std::initializer_list<KeyedFile*> also = {});
    // The page footer and the next page's header, now (Report::break_page).
    bool break_page();
    void finish();
    void cancel();

    bool building() const { return phase_ == Phase::Building; }
    bool cancelled() const { return phase_ == Phase::Cancelled; }
    Report& report() { return *report_; }   // after start()

    // The stop message for a data file that could not be read, then cancel().
    bool read_failed(KeyedFile& file);

private:
    enum class Phase { Idle, Building, Finished, Cancelled };
    bool write_failed(const std::string& error);
    void plus_off();
    bool read_pass(KeyedFile& file, const std::function<bool()>& each);
    bool read_pages(KeyedFile& file, int within, const std::function<bool()>& each, const std::vector<int>* fields,
                    std::initializer_list<KeyedFile*> also);

    Station& st_;
    std::optional<Report> report_;
    Window window_;
    Phase phase_ = Phase::Idle;
    bool plus_added_ = false;
};

// ---- pieces that many reports share

// The whole build of a report that prints every record of FILE, in the order
// of KEY, as BLOCK. DAY, when given, is today's date for the page headers:
// read when the report starts and again after every record. The records are
// read a page at a time (each_page()); FIELDS, when given, are the fields
// BLOCK shows, the only ones read besides KEY's components.
void print_each_record(Station& st, const PageLayout& layout, KeyedFile& file, int key, const Band& block,
                       int32_t* day = nullptr, const std::vector<int>* fields = nullptr);

// The line " DATE : " with DAY at column 9 and "PAGE # : " with the page
// number at column 77.
BandLine dated_page_line(int32_t* day);

// A memo seen as lines of WIDTH characters: line N (from 1), and the number
// of the last of the first LINES lines that is not blank (0: all blank).
std::string memo_line(std::string_view memo, int n, int width);
int memo_last_line(std::string_view memo, int lines, int width);

}  // namespace orb
