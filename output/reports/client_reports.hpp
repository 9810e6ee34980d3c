// The client reports and their menu, and the pieces the vendor reports share
// with them (the mailing-label notice and band, the comment lines).
//
// Names alike, which is which:
//   REPORT_MENU   the reports menu of the main menu (output/reports/report_menu.cpp)
//   CLI_RPT_MNU   the client reports menu, from REPORT_MENU (here)
//   VEN_RPT_MNU   the vendor reports menu, from REPORT_MENU (output/reports/vendor_reports.cpp)
//   PRINT_CLIENT  the client list by name, a block a client (here)
//   PRT_CLI_COM   the client list by name with the comment lines (here)
//   PRT_CLI_HIST  the purchasing history of one client (here)
//   CLI_REP_1LN   the client list by number, two lines a client (here)
//   LABELS        the notice before mailing labels are printed (here)
//   CLIENT_LAB    the clients' mailing labels (here)
//   VENDOR_LAB    the vendors' mailing labels (output/reports/vendor_reports.cpp)
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "runtime/printing/report.hpp"

namespace orb {

struct Station;

// The client reports menu: the five reports below; Esc or Ctrl-Esc goes back.
void CLI_RPT_MNU(Station& st);

// The client list by name (CLI:CLIENT_KEY): a 10-line block per client,
// five to a page of 59 lines.
void PRINT_CLIENT(Station& st);
// The client list by name with each client's comment lines.
void PRT_CLI_COM(Station& st);
// Mailing labels of every client in ZIP order (CLI:ZIP_KEY), after LABELS.
void CLIENT_LAB(Station& st);
// The purchasing history of the client chosen on VIEW_CLI: every line of
// that client's quotations and invoices, by order number, and their total.
// Nothing is printed when there is no client to choose.
void PRT_CLI_HIST(Station& st);
// The client list by number (CLI:CLI_NO_KEY), two lines a client.
void CLI_REP_1LN(Station& st);

// The notice before mailing labels are printed: load the labels, then Enter
// (or Ctrl-Enter). Other keys sound the bell; Esc or Ctrl-Esc close it too.
// The labels are printed in every case.
void LABELS(Station& st);

// ---- shared with the vendor reports

// The city line of a list: the city without trailing blanks, ", ", the state.
std::string list_city_line(std::string_view city, std::string_view state);
// The city line of a label: the city without trailing blanks, ", ", the
// state in its 3 columns, three blanks, the ZIP.
std::string label_city_line(std::string_view city, std::string_view state, std::string_view zip);

// A mailing label: exactly 6 lines from column 6 -- the contact (blank when
// there is none), the name, the first address line, the second address
// line, the city line, a blank line; when the second address line is blank
// the city line takes its place and the fifth line is blank.
struct LabelText {
    std::function<std::string()> contact, name, add1, add2, city_line;
    int name_width = 32;
};
Band label_band(LabelText text);

// Comment lines of a memo of LINES lines of 70 characters at column COL:
// line 1 always, then lines 2 up to the last line that is not blank.
void add_comment_lines(Band& b, int col, int lines, std::function<std::string_view()> memo);

}  // namespace orb
