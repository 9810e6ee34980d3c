// The browse list: a file shown page by page in the order of a key, with a
// locator, handing records to its update form or back to its caller. A list
// is a declaration (ListDef); paging, the locator, Ins/Enter/Del, choosing
// mode, number reservation and limits are run_list's.
//
//   void VIEW_SALESP(Station& st) {
//       static const ListDef list{
//           .file = &DataFiles::SALESPER,
//           .key = SALESPER_KEYS::SALES_KEY,
//           .help = "VSHELP",
//           .window = {.row = 5, .col = 20, .rows = 15, .cols = 40, .frame = Frame::Double},
//           .texts = {{3, 4, "Salesperson Name"}},
//           .area = {.row = 5, .col = 4, .rows = 7, .cols = 34},
//           .columns = {column(1, &SalesperRec::SALESPERSON, Picture::text(32))},
//           .locator = {.row = 2, .col = 4, .width = 32, .field = SALESPER_FIELDS::SALESPERSON},
//           .form = UPD_SALESP,
//       };
//       run_list(st, list);
//   }
//
// Screen fields: 1 the invisible entry point, 2 the find field, 3 the list.
// Esc on the list clears the locator and puts the cursor on the find field;
// there printable keys and Backspace edit the locator as on the list, any
// other key goes back to the list and acts there, and Esc leaves through
// field 1. Ctrl-Esc leaves at once from either. (A list without a find field
// has nowhere to stop: Esc leaves it at once.)
// GLO:REQUEST on entry: 4 for choosing (Enter returns the highlighted record
// in the buffer and 0), anything else for maintenance. The value is restored
// before every wait for a key; on leaving it is the value the list was called
// with, unless a record was chosen. On leaving, the buffer holds the
// highlighted record.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/base/memlist.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

// One column of a row: the value at column COL of the list area (1 = its
// first column), through a picture.
struct ListColumn {
    int col = 1;
    Picture pic = Picture::text(0);
    Var var{};
    // A column of one field of a record (column(col, &R::M, pic)): the
    // record's layout and the field's place in it. A list whose columns
    // all name their fields reads those alone; a column without one may
    // show anything, and its list reads whole records.
    const Layout* layout = nullptr;
    size_t offset = 0;
};
inline ListColumn column(int col, Var v, Picture pic) { return ListColumn{col, pic, std::move(v)}; }
template <class R, class T>
ListColumn column(int col, T R::*m, Picture pic) {
    ListColumn c = column(col, var(m), pic);
    if constexpr (!std::is_same_v<R, Glo>) {
        static const R probe{};
        c.layout = &layout_of<R>();
        c.offset = static_cast<size_t>(reinterpret_cast<const char*>(&(probe.*m)) -
                                       reinterpret_cast<const char*>(&probe));
    }
    return c;
}

// The find field at the top. Printable keys collect in it (up to WIDTH
// characters) and the list goes to the first record not below it in FIELD,
// a component of the list's key. NUMERIC: digits only, read as a number.
struct Locator {
    int row = 0, col = 0;  // window position of the find field; row 0: no locator
    int width = 0;
    int field = -1;  // field index of the layout (CLIENTS_FIELDS::CLIENT)
    bool numeric = false;
    // The key's components before FIELD, which the find keeps to (the
    // purchase orders by status and number: the open ones), put into the
    // record buffer; none: they are blank, so the find runs from the first.
    std::function<void(Station&)> fixed{};
};

// A list of only the records whose first PARTS key components have the values
// SET writes into the record buffer (PICK_CLI: ORD:OPEN = "OPEN").
struct ListLimit {
    int parts = 0;
    std::function<void(Station&)> set{};
};

// The list area: window positions of its top-left cell, its rows (R) and width.
struct ListArea {
    int row = 0, col = 0, rows = 0, cols = 0;
};

// What Ctrl-Enter does: change the highlighted record through the form (the
// rule, and PICK_VENDORS'), or the same as Enter.
enum class CtrlEnter { Change, AsEnter };

class BrowseList;

// An extra key of a list (a function key on its legend).
struct ListKey {
    int key = 0;
    std::function<void(Station&, BrowseList&)> run{};
};

struct ListDef {
    FileSel file{};
    int key = 0;  // the key the list follows
    std::string help{};
    WindowSpec window{};
    std::vector<TextAt> texts{};  // headings, the locator's label, the legend
    ListArea area{};
    std::vector<ListColumn> columns{};
    Locator locator{};
    // The update form, called with request 1 (or 5), 2 and 3. Empty: a list
    // only for choosing, where Ins, Del and Ctrl-Enter change nothing.
    std::function<void(Station&)> form{};
    // Numbered files: Ins reserves the highest number + 1 in this unique key
    // (its first component is the number) and calls the form with request 5.
    int number_key = -1;
    // An empty file opens the form to add the first record (request 1, on a
    // cleared record) before the list is shown; abandoning that add leaves
    // the list at once. Not in choosing mode.
    bool add_first_when_empty = false;
    ListLimit limit{};
    CtrlEnter ctrl_enter = CtrlEnter::Change;
    // Hooks, all optional.
    // Ins done otherwise than by the form: true when a record was added (it
    // is then in the buffer and becomes the highlighted row).
    std::function<bool(Station&, BrowseList&)> on_insert{};
    std::function<void(Station&, BrowseList&)> on_refresh{};  // before every key
    std::vector<ListKey> keys{};
    std::vector<ShowAt> shows{};

    bool choosing_only() const { return !form && !on_insert; }
};

void run_list(Station& st, const ListDef& def);

// The page of a list and every move on it. run_list drives one on its own
// screen; it is public so that a bigger screen can hold a list and so that
// its work can be measured.
//
// Each fill and move reads its records as pages of the file, of the fields
// the columns show when they all name theirs. The file's buffer is left as
// the positioning left it, not holding a record read: read_highlighted()
// gives the highlighted record whole.
class BrowseList {
public:
    struct Entry {
        int64_t recno = 0;
        std::string row{};  // the row's text, as shown
        RecordCopy rec{};  // the record, for positioning next to it
    };

    BrowseList(Station& st, const ListDef& def);
    BrowseList(const BrowseList&) = delete;
    BrowseList& operator=(const BrowseList&) = delete;

    Station& station() { return st_; }
    const ListDef& def() const { return def_; }
    KeyedFile& file() { return file_; }

    // ---- the page ----
    int count() const { return static_cast<int>(page_.count()); }
    int rows() const { return def_.area.rows; }
    const Entry* entry(int row) const { return page_.at(static_cast<size_t>(row)); }
    int highlighted() const { return hl_; }
    void set_highlighted(int row);
    int64_t highlighted_recno() const;
    // The record of the highlighted row into the buffer (false: none, or it is gone).
    bool read_highlighted();

    // ---- filling ----
    // Takes the limit's values again (a list inside a screen whose limit
    // follows the screen: the lines of the order being edited). The page is
    // emptied; fill it afterwards.
    void renew_limit();
    void first_page();  // Ctrl-PgUp: first row highlighted
    void last_page();  // Ctrl-PgDn: last row highlighted
    // The page from the buffer's record (its record number when it has one,
    // else the first record at or after its key value), that record first.
    void page_from_buffer();
    // The page again from its first row, the highlighted row number kept.
    void refill();
    // The page around record RECNO, which is highlighted (kept on the
    // highlighted row when the records before it allow).
    void page_around(int64_t recno);

    // ---- moving ----
    bool down();  // false: nothing below (the last record of the file)
    bool up();
    void page_down();
    void page_up();
    // Down, Up, PgDn, PgUp, Ctrl-PgDn (last page), Ctrl-PgUp (first page);
    // false when KEY is none of them.
    bool move(int key);

    // ---- the locator ----
    const std::string& locator() const { return loc_; }
    std::string* locator_var() { return &loc_; }
    // Whether on_key takes KEY as an edit of the locator (a printable key or
    // Backspace on a list with entries, not one of the declaration's keys).
    bool edits_locator(int key) const;
    // A key for the locator: printable keys add (up to its width), Backspace
    // removes the last one, anything else clears it. True when it changed.
    bool locator_key(int key);
    void clear_locator() { loc_.clear(); }
    // Goes to the first record not below the locator (the last record when
    // none is), which becomes the first row. Nothing when the locator is empty.
    void search();

    // ---- drawing ----
    void attach(Screen& s, int list_field) {
        screen_ = &s;
        field_ = list_field;
    }
    void draw();
    int* highlight_var() { return &hl_; }
    // The record that the next draw highlights (0: none).
    void set_wanted(int64_t recno) { wanted_ = recno; }

    // GLO:REQUEST as the list was called (4: choosing).
    Request request() const { return request_; }
    // The list's answer to a key pressed on it, as run_list gives it: an
    // extra key of the declaration, the locator, the moves, Ins, Enter,
    // Ctrl-Enter and Del (any key on an empty list adds). True when the key
    // chose the highlighted record (choosing mode): it is in the buffer.
    // The caller draws afterwards.
    bool on_key(int key);
    // An extra key of the declaration may end the list: leave() as Esc
    // does, leave(true) with the record in the buffer chosen (choosing
    // mode: the caller gets it and GLO:REQUEST 0).
    void leave(bool chosen = false) {
        leaving_ = true;
        leave_chosen_ = chosen;
    }
    bool leaving() const { return leaving_; }
    // The list's own Ins/Enter/Del.
    bool call_form(Request request);
    void insert();
    void change();
    void remove();

private:
    bool position_first();
    bool position_last();
    // Up to WANT records from the file's position in direction DIR, within
    // the limit, as entries in the order read (one page read of the file).
    // The record numbered SKIP is passed over when it comes first. Only the
    // end of the file or of the limit ends the list: a read that failed (a
    // damaged file) is said, before the next key.
    std::vector<Entry> read_entries(int dir, int want, int64_t skip = 0);
    std::vector<Entry> read_beside(const Entry& e, int dir, int want);  // the records after/before E
    Entry make_entry(int64_t recno);  // of the record in the buffer
    void row_text(std::string& row);  // the row's text for the record in the buffer
    void clear_page();  // every row goes
    // The page becomes R rows of all_ from FIRST on; the others go.
    void set_page(size_t first);
    void append(std::vector<Entry> more);  // below the last row; rows past R go from the top
    void prepend(std::vector<Entry> more);  // each above the first row; rows past R go from the bottom
    void top_up();  // page short of R: fill from above
    bool within_limit();

    Station& st_;
    const ListDef& def_;
    KeyedFile& file_;
    MemList<Entry> page_;
    int hl_ = 1;
    int64_t wanted_ = 0;
    std::string loc_{};
    RecordCopy probe_{};  // a record holding the limit's values
    // The fields the rows show, when every column names its own: pages read
    // those (and the key) alone. None: whole records.
    std::optional<std::vector<int>> shown_fields_{};
    std::vector<uint64_t> read_recs_{};  // what a page read brings: the records
    std::vector<int64_t> read_recnos_{};  // and their numbers
    RecordCopy position_{};  // the buffer while a page is made in it
    std::vector<Entry> spare_{};  // rows that went, whose storage the next rows take
    std::vector<Entry> all_{};  // the old and new rows while the page is made anew
    std::string cell_{};  // a column's text while a row is made
    Screen* screen_ = nullptr;
    int field_ = 0;
    Request request_ = Request::Done;  // GLO:REQUEST as the list was called
    bool search_pending_ = false;  // the locator changed while keys were waiting
    bool leaving_ = false;  // an extra key ended the list
    bool leave_chosen_ = false;
};

// Number reservation: adds a record to FILE holding only the highest number
// in NUMBER_KEY + 1 (1 in an empty file), trying the next number while
// another station takes it first. The record stays in the buffer; returns its
// number, or 0 with the file's error set when it could not be added.
int64_t reserve_number(KeyedFile& file, int number_key);

// Choosing through a list: the caller has put the typed value into FILE's
// key fields of KEY. Tries an exact read by it, calls LIST with GLO:REQUEST 4
// (it opens at that record or the nearest one) and restores GLO:REQUEST.
// True when a record was chosen: it is in FILE's buffer.
bool choose_through_list(Station& st, KeyedFile& file, int key, const std::function<void(Station&)>& list);

}  // namespace orb
