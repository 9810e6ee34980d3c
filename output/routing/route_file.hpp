// Where a finished report goes: the screen, a printer port or a disk file.
// Every report and document builds its file first (GLO:REPORTFILE) and then
// calls ROUTE_FILE.
#pragma once
#include <cstdint>
#include <string>

namespace orb {

struct Station;

// The destination window: "Screen" (the viewer, then back to the choices),
// "Printer" (copies and port, the readiness check, every copy in blocks of
// up to 255 bytes; Esc while printing sends the cancel block), "Disk" (a
// checked file name, the report copied there, back to the choices). Esc on
// the choices, and the end of printing, empty the report file (it is this
// station's claimed name for the run, so it is emptied, never removed).
void ROUTE_FILE(Station& st, const std::string& name);

// Copies (1 to 9) and GLO:PORT; 0 when left with Esc or Ctrl-Esc.
uint8_t GET_CPY(Station& st);

// 1 when the printer of GLO:PORT is ready (at once, or after "Retry" in the
// not-ready window), 0 when the user cancelled.
uint8_t PRINTR_READY(Station& st);

// The full name of the target file, or "" when Esc was pressed.
std::string GET_FILENAME(Station& st);

// NAME in its full form (directory supplied where missing, relative to the
// station's data directory). Sets the station's error: 0 when the name
// follows the 8.3 rules, 3 when it cannot be expanded (the result is then
// empty), 45 when a rule fails (the full form is still returned).
std::string FILEVALID(Station& st, const std::string& name);

}  // namespace orb
