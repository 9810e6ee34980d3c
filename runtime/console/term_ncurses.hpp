// The real terminal backend (ncurses draws, our KeyDecoder reads the keys),
// and the stop signals it turns into a normal end of the run.
#pragma once
#include <memory>

#include "runtime/console/term.hpp"

namespace orb {

// Thrown by the real terminal's key reading once SIGINT, SIGTERM or SIGHUP
// has arrived (the terminal is given back at once, in the signal handler):
// the run ends through its normal way out, so that the station gives back
// what it holds, and main() then ends the program with that signal. A
// program that does not come to read a key soon is ended by the signal all
// the same.
struct StopSignal {
    int signal = 0;
};
// The stop signal that came since the real terminal was first opened
// (0: none), also one that came while the program was already ending.
int stop_signal_received();

// The real terminal on the program's standard input and output.
std::unique_ptr<Terminal> make_terminal_backend();
// The real terminal on other descriptors (benchmarks run it on a pty).
std::unique_ptr<Terminal> make_terminal_backend(int in_fd, int out_fd);

}  // namespace orb
