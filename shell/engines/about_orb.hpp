// ABOUT_ORB: the information window, from the main menu and the utilities.
//
// Names alike, which is which:
//   ORB        the program's entry procedure (shell/main/orb.cpp)
//   ABOUT_ORB  the information window (here)
#pragma once

namespace orb {
struct Station;

// The information window (rows 1 to 15), closed by Enter like MAIN_SCR.
void ABOUT_ORB(Station& st);

}  // namespace orb
