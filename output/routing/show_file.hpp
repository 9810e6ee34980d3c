// The on-screen report viewer.
//
// Names alike, which is which:
//   SHOW_FILE  the viewer's full-screen frame and legend (here)
//   SHOWTEXT   the scrolling window over the file, inside it (here)
#pragma once
#include <cstdint>
#include <string>

namespace orb {

struct Station;

// MODE 1 (the only one): the full-screen viewer frame with its legend on row
// 25, the file shown through SHOWTEXT; an error of SHOWTEXT is shown in a
// small "**ERROR **" window until a key is pressed.
void SHOW_FILE(Station& st, uint8_t mode, const std::string& name);

// Shows the file NAME in the window at ROW, COL of HEIGHT x WIDTH cells in
// the colours FG on BG, scrolling on the keys until Esc. Never loads the
// file: one 4-byte start position per line, at most 6000 lines. Sets the
// station's error: 0, 13 (a window off the screen), 8 (no memory for the
// line table) or the system's code when the file cannot be opened (2 when
// it does not exist).
void SHOWTEXT(Station& st, const std::string& name, int16_t row, int16_t col, int16_t height, int16_t width,
              int16_t fg, int16_t bg);

}  // namespace orb
