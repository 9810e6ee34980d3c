// MAIN_SCR, the opening screen.
//
// Names alike, which is which:
//   MAIN_MENU  the main menu (shell/main/main_menu.cpp)
//   MAIN_SCR   the opening screen, shown once by MAIN_MENU (here)
#pragma once

namespace orb {

struct Station;

// The opening screen: reads COMPANY record 1, closes the files and opens them
// all again through G_OPENFILES, then waits at "Press ENTER to continue".
void MAIN_SCR(Station& st);

}  // namespace orb
