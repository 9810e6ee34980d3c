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

}  // namespace orb
