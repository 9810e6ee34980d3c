// ABOUT_ORB: the information window, from the main menu and the utilities.
#pragma once

namespace orb {
struct Station;

// The information window (rows 1 to 15), closed by Enter like MAIN_SCR.
void ABOUT_ORB(Station& st);

}  // namespace orb
