// The printed documents of one order: the invoice or quotation (two
// character sets), the choice between them by the company's printer type,
// the packing list, the detail ticket, the label and the envelope.
//
// Names alike, which is which:
//   PRINT_ORDER   the invoice/quotation with drawn boxes and rules, IBM PC characters (here)
//   PRINT_ORDERE  the same with plain characters ("=", "|", "-") (here)
//   PRINT_PACK    the packing list: the lines with location and size, no prices (here)
//   PRINT_TICKET  the order detail ticket with drawn rules and check boxes (here)
//   PRINT_TICKEE  the same with plain characters (here)
//   PRINT_TICHOW  PRINT_TICKET for COM:PRINTER "IBM", PRINT_TICKEE for "EPSON", else nothing (here)
//   PRINT_LABEL   a mailing label for the order's client (here)
//   PRINT_ENVLOP  an envelope: the company's address and the client's (here)
//   PRINT_ORDHOW  PRINT_ORDER for COM:PRINTER "IBM", PRINT_ORDERE for "EPSON", else nothing (here)
//
// Each prints the order whose header is in the ORDERS buffer (the label and
// the envelope read it again by ORD:ORDER_NUM), with its lines
// read from ITEM_ORD by ITE:ORD_KEY, and routes the finished file through
// ROUTE_FILE. The ITEM_ORD and CLIENTS buffers are changed, and by the
// ticket the INVNTORY and VENDORS buffers.
#pragma once
#include <string>
#include <string_view>

namespace orb {

struct Station;

void PRINT_ORDER(Station& st);
void PRINT_ORDERE(Station& st);
void PRINT_ORDHOW(Station& st);
void PRINT_PACK(Station& st);
void PRINT_TICKET(Station& st);
void PRINT_TICKEE(Station& st);
void PRINT_TICHOW(Station& st);
void PRINT_LABEL(Station& st);
void PRINT_ENVLOP(Station& st);

// A card number as printed: its last four digits, every other character
// "*" (a number that is stored masked already comes out the same).
std::string masked_card(std::string_view ccnum);

}  // namespace orb
