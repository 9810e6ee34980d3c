// Opening the twelve data files at start-up, and compacting the order files.
#pragma once
#include <string>

namespace orb {
struct Station;

// Opens all twelve files in order, creating missing ones and rebuilding keys
// that do not match their declaration. Messages go to line 25.
void G_OPENFILES(Station& st);

// Warning screen, then packs ITEM_ORD, INVNTORY, ORDERS, PAYMETHD, TERMS and VENDORS.
void PACKDATA(Station& st);

// The stop message: shows TEXT with "Press Esc to quit program, Enter to
// continue"; Esc ends the program (throws ProgramExit), Enter returns.
void stop_message(Station& st, const std::string& text);

// A failure the user can do something about (a report that could not be
// printed or saved): shows TEXT in the same window with "Press any key to
// continue..." and returns at the next key, Esc included.
void error_notice(Station& st, const std::string& text);
}  // namespace orb
