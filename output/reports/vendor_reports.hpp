// The vendor reports and their menu.
#pragma once

namespace orb {

struct Station;

// The vendor reports menu: the three reports below; Esc or Ctrl-Esc goes back.
void VEN_RPT_MNU(Station& st);

// The vendor list by name (VEN:VEN_KEY): a 10-line block per vendor, five
// to a page of 59 lines.
void PRINT_VENDOR(Station& st);
// The vendor list by name with each vendor's comment lines.
void PRT_VEN_COM(Station& st);
// Mailing labels of every vendor in ZIP order (VEN:ZIP_KEY), after LABELS.
void VENDOR_LAB(Station& st);

}  // namespace orb
