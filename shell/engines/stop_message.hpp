// The stop message and the error notice: the white-on-red window every
// screen shows when a data file or a report could not be written.
#pragma once
#include <string>

#include "runtime/console/console.hpp"

namespace orb {
struct Station;

// A framed white-on-red window with a message and what the user may do. A
// message longer than a line wraps at blanks over as many lines as it needs,
// the window growing around it; one that would not fit on the screen ends
// with "..." after its last whole word.
Window alert_window(Station& st, const std::string& title, const std::string& text,
                    const std::string& keys);

// The stop message: shows TEXT with "Press Esc to quit program, Enter to
// continue"; Esc ends the program (throws ProgramExit), Enter returns.
void stop_message(Station& st, const std::string& text);

// A failure the user can do something about (a report that could not be
// printed or saved): shows TEXT in the same window with "Press any key to
// continue..." and returns at the next key, Esc included.
void error_notice(Station& st, const std::string& text);
}  // namespace orb
