// MAIN_SCR, the opening screen.
#pragma once

namespace orb {

struct Station;

// The opening screen: reads COMPANY record 1, closes the files and opens them
// all again through G_OPENFILES, then waits at "Press ENTER to continue".
void MAIN_SCR(Station& st);

}  // namespace orb
