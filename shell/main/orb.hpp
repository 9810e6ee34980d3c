// ORB, the entry procedure of the program. The main menu it runs is
// shell/main/main_menu.hpp, the opening screen shell/main/main_scr.hpp, the
// information window shell/engines/about_orb.hpp.
//
// Names alike, which is which:
//   ORB        the program's entry procedure (here)
//   ABOUT_ORB  the information window (shell/engines/about_orb.cpp)
#pragma once

namespace orb {

struct Station;

// Prepares the run (report file name, colours, help file) and runs the main
// menu until "Exit- DOS" or Ctrl-Esc. The report file is removed when ORB
// returns or is left by ProgramExit.
void ORB(Station& st);

}  // namespace orb
