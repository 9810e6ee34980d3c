// The company's own settings.
#pragma once

namespace orb {

struct Station;

// "Update Company Information": the single COMPANY record (record number 1)
// on one screen. Whatever GLO:REQUEST holds on entry, the form changes
// record 1, re-reading it when saving so that another station's save is
// never overwritten ("CHANGED BY ANOTHER STATION"). On return GLO:REQUEST is
// 2 after a save and as it was after Esc or Ctrl-Esc.
void UPD_COMPANY(Station& st);

}  // namespace orb
