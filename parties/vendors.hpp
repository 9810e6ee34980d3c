// The vendors: two browse lists, a list for choosing, and the vendor form.
//
// Names alike, which is which:
//   VIEW_VENDORS  the vendor list by name (here)
//   VIEW_VEN_NUM  the vendor list by number (here)
//   PICK_VENDORS  a window of vendors, for the item form to choose from (here)
#pragma once

namespace orb {

struct Station;

// The vendor list by name (VEN:VEN_KEY), 16 rows, locator "Find Vendor :".
void VIEW_VENDORS(Station& st);
// The vendor list by number (VEN:VEN_NUM_KEY), 16 rows; the locator takes
// digits and goes to the first vendor with that number or a higher one.
void VIEW_VEN_NUM(Station& st);
// The vendor list by name in a window of 8 rows, for the inventory item form:
// called with GLO:REQUEST 4 it opens at the vendor in the buffer, Enter picks
// the highlighted vendor (GLO:REQUEST 0, the vendor in the buffer) and
// Ctrl-Enter opens it on the vendor form. Ins and Del maintain, as in the
// other lists.
void PICK_VENDORS(Station& st);
// The vendor form (requests 1, 2, 3 and 5 of the form protocol). A vendor
// number another vendor has is refused with "CREATES DUPLICATE ENTRY".
void EDIT_VENDORS(Station& st);

}  // namespace orb
