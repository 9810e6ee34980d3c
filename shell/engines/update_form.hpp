// The update form: one record of one file added, changed or deleted, the same
// way on every form of the system. A form is a declaration (FormDef); the
// whole protocol -- request codes, message line, entry point, save point and
// final stop, checks, the hold, re-read and compare, the stop message -- is
// run_form's.
//
//   void UPD_SALESP(Station& st) {
//       static const FormDef form{
//           .file = &DataFiles::SALESPER,
//           .help = "USHELP",
//           .window = {.row = 8, .col = 18, .rows = 9, .cols = 44, .frame = Frame::Double,
//                      .title = " Salesperson Form "},
//           .message_row = 3,
//           .fields = {
//               entry(6, 9, &SalesperRec::SALESPERSON, Picture::text(32))   // field 2
//                   .label(6, 3, "Name:")
//                   .unique(SALESPER_KEYS::SALES_KEY),
//           },
//       };
//       run_form(st, form);
//   }
//
// Fields are numbered as on the screen: field 1 is the invisible entry point,
// the declared fields are 2, 3, ..., then come the save point and the final
// stop. Hooks and Check::go() use these numbers.
//
// GLO:REQUEST on entry: 1 add, 2 change, 3 delete the record in the buffer,
// 5 change the record a list has just reserved, presented as an add (the form
// sets GLO:REQUEST to 1 at once); any other value: the form returns at once.
// On return: 0 when the form wrote (or found the record already deleted
// elsewhere, for a delete), else unchanged.
// After a save the written record is in the buffer; after a cancel the buffer
// holds the record as the form found it.
//
// Positions (rows, columns) are window positions: row 1, column 1 is the
// window's top-left corner; for a full-screen window they are screen positions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/station/station.hpp"
#include "runtime/base/pictures.hpp"
#include "runtime/console/screen.hpp"

namespace orb {

// ---------------------------------------------------------------- files and variables

// The file of a record type: file_of<ClientsRec>(st) is st.CLIENTS.
template <class R>
File<R>& file_of(DataFiles& d);
#define ORB_GEN_FILE_OF(Rec, FILE, ...) \
    template <>                         \
    inline File<Rec>& file_of<Rec>(DataFiles& d) { return d.FILE; }
ORB_DATA_FILES(ORB_GEN_FILE_OF)
#undef ORB_GEN_FILE_OF

// Which of the station's files a declaration works on: `.file = &DataFiles::CLIENTS`.
class FileSel {
public:
    FileSel() = default;
    template <class R>
    FileSel(File<R> DataFiles::*m) : pick_([m](DataFiles& d) -> KeyedFile& { return d.*m; }) {}
    KeyedFile& operator()(DataFiles& d) const { return pick_(d); }
    explicit operator bool() const { return static_cast<bool>(pick_); }

private:
    std::function<KeyedFile&(DataFiles&)> pick_{};
};

// A variable a field shows, found on the station at run time (two stations in
// one process each have their own buffers).
using Var = std::function<Binding(Station&)>;
// A field of a record buffer: var(&ClientsRec::CLIENT) is CLI:CLIENT.
template <class R, class T>
Var var(T R::*m) {
    return [m](Station& st) { return Binding(&(file_of<R>(st).rec.*m)); };
}
// A global: var(&Glo::CLIENT_NAME) is GLO:CLIENT_NAME.
template <class T>
Var var(T Glo::*m) {
    return [m](Station& st) { return Binding(&(st.GLO.*m)); };
}

// A copy of a whole record (with its memo), aligned as the record struct.
using RecordCopy = std::vector<uint64_t>;
RecordCopy copy_record(const KeyedFile& f);
void restore_record(KeyedFile& f, const RecordCopy& c);   // into the buffer; the record number is kept

// A fixed text of a screen; fg/bg -1: the window's colours.
struct TextAt {
    int row = 0, col = 0;
    std::string text{};
    int fg = -1, bg = -1;
};

// A value shown (not edited) at a place of a screen, redrawn before every key.
struct ShowAt {
    int row = 0, col = 0;
    Picture pic = Picture::text(0);
    Var var{};
};

// ---------------------------------------------------------------- checks

// What a check says about a completed field.
struct Check {
    bool ok = true;
    std::string message{};  // put on the message line (until the next field is completed); "" none
    bool beep = false;
    int field = 0;  // where the cursor goes: refused, 0 = back on the field; passed, 0 = onwards

    static Check pass() { return {}; }
    // Refused: a message (may be empty) and a beep, the cursor back on the field.
    static Check refuse(std::string message = {}, bool beep = true) { return {false, std::move(message), beep, 0}; }
    // Refused with only the bell.
    static Check bell() { return {false, {}, true, 0}; }
    // Refused quietly, the cursor back on the field (a lookup the user left).
    static Check stay() { return {false, {}, false, 0}; }
    // The cursor goes to FIELD (refused when OK is false: nothing is taken from it).
    static Check go(int field, bool ok = false, bool beep = false) { return {ok, {}, beep, field}; }
};

struct FormDef;

// What the hooks of a form see.
struct FormCtx {
    Station& st;
    const FormDef& def;
    Screen& screen;
    KeyedFile& file;
    Request action;  // Add, Change or Delete
    int64_t recno;  // the record's number (0 for an add)
    int field = 0;  // the field being completed, or where the key was pressed
    bool keep_message = false;  // set by message(): the line is not reset before the next key

    void message(std::string_view text);  // on the message line until the next field is completed
    void display();  // every field and shown value again
    void select(int field);  // where the cursor goes next
};

using FieldHook = std::function<Check(Station&, FormCtx&)>;
using FormHook = std::function<void(Station&, FormCtx&)>;

// ---------------------------------------------------------------- fields

struct FormField {
    // Lookup: no entry of its own (nothing is typed); reached going forward
    // or by Ctrl-Enter its check runs at once (it opens a choosing list);
    // reached going back, the cursor passes over it.
    enum class Kind { Entry, Memo, Option, Lookup };
    Kind kind = Kind::Entry;
    int row = 0, col = 0;
    Picture pic = Picture::text(0);
    Var var{};
    int lines = 0, width = 0;  // memo box
    std::vector<std::string> choices{};  // option
    TextAt label_text{};  // row 0: none
    int unique_key = -1;  // key whose value must be unique
    bool ranged = false;
    double lo = 0, hi = 0;
    FieldHook check_fn{};  // runs after the unique and range tests
    FormHook complete_fn{};  // runs when the field has passed its checks

    // The field's label.
    FormField& label(int r, int c, std::string text) {
        label_text = TextAt{r, c, std::move(text)};
        return *this;
    }
    // Leaving it with a value another record has in KEY: "CREATES DUPLICATE
    // ENTRY", a beep, the cursor stays.
    FormField& unique(int key) {
        unique_key = key;
        return *this;
    }
    // A number outside LO..HI: the bell, the cursor stays.
    FormField& range(double l, double h) {
        ranged = true;
        lo = l;
        hi = h;
        return *this;
    }
    FormField& check(FieldHook fn) {
        check_fn = std::move(fn);
        return *this;
    }
    FormField& on_complete(FormHook fn) {
        complete_fn = std::move(fn);
        return *this;
    }
};

FormField entry(int row, int col, Var v, Picture pic);
template <class R, class T>
FormField entry(int row, int col, T R::*m, Picture pic) {
    return entry(row, col, var(m), pic);
}
// A memo box of LINES lines of WIDTH characters.
FormField memo(int row, int col, int lines, int width, Var v);
template <class R, class T>
FormField memo(int row, int col, int lines, int width, T R::*m) {
    return memo(row, col, lines, width, var(m));
}
// One of CHOICES (space and the arrows turn it, a letter picks).
FormField option(int row, int col, std::vector<std::string> choices, Var v);
template <class R, class T>
FormField option(int row, int col, std::vector<std::string> choices, T R::*m) {
    return option(row, col, std::move(choices), var(m));
}

// A value chosen, never typed: CHOOSE runs on every pass forward over it.
FormField lookup(FieldHook choose);

// ---------------------------------------------------------------- the form

// An extra key of a form (a function key on its legend).
struct FormKey {
    int key = 0;
    FormHook run{};
};

struct FormDef {
    FileSel file{};
    std::string help{};
    WindowSpec window{};
    int message_row = 0;  // window row of the message line; 0: none
    std::vector<TextAt> texts{};
    std::vector<FormField> fields{};  // fields 2, 3, ...
    std::vector<ShowAt> shows{};
    // Hooks, all optional.
    std::function<void(Station&)> on_open{};  // after the starting copy is taken
    std::function<void(Station&)> defaults{};  // an add (request 1 or 5): the form's defaults
    FieldHook before_save{};  // refused: nothing is written, the cursor goes as it says
    FormHook after_save{};  // the record is written
    FormHook on_refresh{};  // before every key
    // The record was read again after another station changed it: the
    // user's edits are dropped and the stored record is in the buffer (the
    // form's own state about the record starts afresh from it).
    std::function<void(Station&)> on_reload{};
    std::vector<FormKey> keys{};
    // A window editing its caller's working copy: the save point writes
    // nothing and leaves with the edits in the buffer and GLO:REQUEST 0 (the
    // caller's own save writes them with its compare); a cancel puts the
    // working copy back as it was.
    bool edit_only = false;
};

void run_form(Station& st, const FormDef& def);

// The message texts of the form protocol.
inline constexpr const char* kDuplicateEntry = "CREATES DUPLICATE ENTRY";
inline constexpr const char* kChangedElsewhere = "CHANGED BY ANOTHER STATION";

// Holds and reads record RECNO of FILE the way a save does: a wait of half a
// second, then, while another station still holds it, a wait without limit
// under the 120-second hold limit (a hold older than that is broken).
// False with the file's error set when it cannot be read (ERR_RECORD_NOT_FOUND:
// it is gone).
// WAITING runs before the wait without limit (to say so on the screen).
bool hold_record(Station& st, KeyedFile& file, int64_t recno, const std::function<void()>& waiting = {});

// "Error: " + the file's error text + " " + "Adding to " / "Changing " /
// "Deleting from " (by REQUEST: Add, Delete, anything else a change) + the
// file name, as a stop message.
// A record FILE holds is released before the message waits for its key (the
// text is taken first: the release clears the error).
void stop_on_error(Station& st, KeyedFile& file, Request request);

}  // namespace orb
