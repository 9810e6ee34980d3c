// Small dialogs shared by screens of every part of the program.
#pragma once

namespace orb {
class Screen;
struct Station;

// The pause field of the opening screen and of the information window.
inline constexpr const char* kPressEnter = "      Press ENTER to continue      ";

// Waits at the screen's pause field: true when left with Enter or
// Ctrl-Enter, false with Esc or Ctrl-Esc. Other keys sound the bell (the
// pause field does that).
bool wait_at_pause(Screen& s);

// A one-line framed notice on row 21 that waits for a key (used for entries
// that are not available yet).
void not_available_notice(Station& st, const char* what);

}  // namespace orb
