// Receiving purchase orders into stock: BACK_ORD marks a line back-ordered,
// ADJ_INV_PO transfers one line into the inventory, PO_TRANS_ALL every line
// of an order and closes it ("TRAN"); finish_receiving completes at start a
// line's receipt or a whole order's transfer a stopped station left.
//
// A line's receipt changes its item's on hand and on order in the stored
// record, in one movement of INVNTORY.DAT keyed by the line (ITEM_PO, order,
// line record number, "RECEIVED"): a line transferred twice (the key twice,
// two stations at once, a crash and a retry) moves its stock once, and in
// the same transaction settles what the line had on order
// (purchasing/on_order.hpp); a line whose item keeps no stock has what it
// had on order taken back. While work on a line is noted as not yet in step
// (a station stopped between writing the line and moving what it orders),
// its movement is first made again from the line as stored, so that what
// the receipt settles is what the line orders. The movement goes in first
// and the line's "T" after it, so a line marked "T" has always had its stock moved. A whole order is held while it is
// transferred and noted in COMPANY.DAT ("TRANSFER") from before its lines
// move until it is marked "TRAN"; a single line is held while it is
// transferred and noted ("ITEM_PO", order, line, "RECEIVING") from before
// its stock moves until it is "T". Only items whose stock is kept ("YES") change; on order never
// goes below 0. A failed write is the stop message; what was done is safe to
// do again.
#pragma once

namespace orb {

struct Station;

// ITEM_PO holds the line (read by the caller): unless it is "T" it becomes
// "B". No quantity changes.
void BACK_ORD(Station& st);

// ITEM_PO holds the line: unless it is "T", its quantity is received (on
// hand up, on order down to no lower than 0) when its item keeps stock, and
// the line becomes "T" whether or not it has an item. The order's status is
// not looked at. INVNTORY's buffer is left as the caller had it; ITEM_PO
// holds the line as written.
void ADJ_INV_PO(Station& st);

// PURC_ORD holds the order: unless it is "TRAN", every line of it not yet
// "T" is received (one transaction of the items' file for all of them), every
// line becomes "T" and the order "TRAN". The ITEM_PO and INVNTORY buffers
// are left as the caller had them (the line the caller had is read again, so
// that its new status shows); PURC_ORD holds the order as written.
void PO_TRANS_ALL(Station& st);

// Lines' receipts a stopped station left (noted, not yet "T") completed:
// the stock moved once, the line "T". Then whole-order transfers (noted and
// not yet "TRAN"): every line "T" with its stock moved once, the order
// "TRAN". A line or order another station holds is left to it; the note of
// one gone or already done is given up. The number of lines and orders
// completed.
int finish_receiving(Station& st);

}  // namespace orb
