// The quantity on order of each stock-kept item, in step with the
// purchase-order lines that order it.
//
// What a line adds to its item's INV:ON_ORDER is one movement of
// INVNTORY.DAT recorded under the line ("ITEM_PO", 0, line record number,
// "ORDERED"). Whenever a line is saved, deleted or given another item, the
// movement is made again from the line as it is stored: what it added
// before is taken back, from whichever item it went to, and the line's
// quantity added to its item now, in one transaction. A line of an item that
// keeps no stock ("NO"), a line gone, and a line received ("T") add nothing;
// receiving a line settles its movement (purchasing/receiving.hpp). So an
// item's on order is the sum of what its open lines order, whichever station
// changed them and however often.
//
// A line and its item are two files: the work on a line is noted in
// COMPANY.DAT ("ITEM_PO", order, line or 0 for a new one, "ORDERING") before
// the line is written and given up after its movement; a purchase order's
// deletion likewise ("PURC_ORD", order, 0, "PO_DELETE"), and a change of its
// number ("PURC_ORD", new number, old number, "RENUMBER"). finish_ordering
// completes at start what a stopped station left.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/storage/keyed.hpp"

namespace orb {

struct Station;

// The movement of what line LINE (its record number) has on order.
KeyedFile::MoveSource ordered_by(int64_t line);
// The movement of line LINE of order PO received into stock.
KeyedFile::MoveSource received_by(int32_t po, int64_t line);

// The record number of the item of PART when it keeps stock ("YES"); 0 when
// there is no such item or it keeps none; -1 when it could not be read
// (INVNTORY's error): nothing is done for want of reading an item. The
// INVNTORY buffer holds the item read.
int64_t stock_kept_item(Station& st, const std::string& part);

// Line LINE's movement made again from the line as stored (held while it is
// read and moved). False with the error of the file that failed (not shown).
bool line_on_order_in_step(Station& st, int64_t line);

// Whether work on lines of purchase order PO is noted (under way at a
// station, or left by a stopped one): the line LINE's, a new line's, or
// with LINE 0 any line's. While it is, a line as stored may order more or
// less than its movement says. 1, 0, -1 (COMPANY's error).
int line_work_noted(Station& st, int32_t po, int64_t line);
// Line LINE's movement made again for ITEM (0: none) and QTY, as the caller
// read the line it holds (or whose order it holds). False with INVNTORY's
// error (ERR_RECORD_NOT_FOUND: the item went).
bool line_on_order_as(Station& st, int64_t line, int64_t item, int32_t qty);

// The work on a line of purchase order PO, noted (LINE 0: a new line, not
// yet added). True when noted (or noted already); false with COMPANY's error.
bool note_line_work(Station& st, int32_t po, int64_t line);
// The note given up once the line's movement is in step.
void line_work_done(Station& st, int32_t po, int64_t line);

// Every line of purchase order PO deleted, each with what it had on order
// taken back first. False with the error of the file that failed (not
// shown): what is left is done by a second call.
bool delete_po_lines(Station& st, int32_t po);
// The deletion of purchase order PO, noted before its header goes, and given up.
bool note_po_deletion(Station& st, int32_t po);
void po_deletion_done(Station& st, int32_t po);

// A change of purchase order number FROM to TO: its lines take the new
// number (one transaction of ITEM_PO.DAT). The note is made before the
// header is written and given up after the lines.
bool note_po_renumber(Station& st, int32_t from, int32_t to);
bool renumber_po_lines(Station& st, int32_t from, int32_t to);
void po_renumber_done(Station& st, int32_t from, int32_t to);

// What stopped stations left, completed: lines' movements brought in step,
// deleted orders' lines deleted, renumbered orders' lines renumbered. The
// work on the lines of an order another station holds is left to it (a
// station holds the order throughout its own work on a line). The number of
// notes completed.
int finish_ordering(Station& st);

}  // namespace orb
