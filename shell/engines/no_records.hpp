// NO_RECORDS: the notice shown instead of a screen that has nothing to show
// (past invoices, open invoices, the client of a statement).
#pragma once

namespace orb {

struct Station;

// A small framed window, "YOU HAVE NO RECORDS TO DISPLAY!" and
// "[ESC]TO EXIT THIS SCREEN", that waits for Esc (or Ctrl-Esc); other keys
// sound the bell, F1 shows the help topic "NORECORDS". Changes nothing,
// GLO:REQUEST included.
void NO_RECORDS(Station& st);

}  // namespace orb
