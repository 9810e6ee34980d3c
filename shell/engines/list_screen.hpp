// Screens that hold a list: a few header fields on top, the lines of the
// record they name in an embedded browse list, and values (totals) worked
// out again before every key. A screen is a declaration (ScreenDef) and the
// hooks of its own work; the key loop, the moves between header and list,
// the line form, help, Ctrl-Esc and GLO:REQUEST are run_screen's.
//
//   enum class LinesField { Order, Count };
//
//   ScreenDef lines_screen(LinesRun& run) {
//       return ScreenDef{
//           .help = "OEHELP",
//           .window = bare_screen(),
//           .texts = joined({{3, 3, "Order Number :"}}, {legend(24, {{3, "[F2]", "Details"}})}),
//           .shows = {{20, 68, Picture::money(13), var(&Glo::SUBTOTAL)}},
//           .header = {header_entry(LinesField::Order, 3, 20, &ItemOrdRec::ORDER_NUM, Picture::number(7))
//                          .on_complete([&run](ScreenCtx& c) { return run.choose(c); })},
//           .list = {.file = &DataFiles::ITEM_ORD, .key = ITEM_ORD_KEYS::ORD_KEY,
//                    .area = {.row = 10, .col = 1, .rows = 9, .cols = 80},
//                    .columns = {...},
//                    .form = UPDATE_ITEMS,
//                    .limit = {.parts = 1, .set = [&run](Station& s) { s.ITE.ORDER_NUM = run.order; }}},
//           .keys = {{K_F(2), KeyAt::List, [](ScreenCtx& c) { ... }}},
//           .on_refresh = [&run](ScreenCtx& c) { run.work_out_totals(c); },
//       };
//   }
//
// Header fields are named by handle; a screen whose header fields share a
// handle, or a hook that names a handle no header field has, is refused with
// std::logic_error.
//
// The cursor meets, in this order: the invisible entry point, the header
// fields, a hidden field between header and list, and the list. It starts
// on the first header field (on a screen without header fields, in the list).
//
// On a header field:
//   Enter, Tab, Down  complete it: its on_complete says where the cursor goes
//                     (by default on, and from the last header field into the list)
//   Ctrl-Enter        every field again from the first, as if each were completed
//   Esc               back a field; from the first header field the screen is
//                     left (so is it by Up there, which passes the entry point)
//   a key of the table accepted only in the list: the bell
// In the list:
//   Ins               a new line through the list's form (request 1, on a cleared
//                     record holding the limit's values)
//   Enter, Ctrl-Enter the highlighted line changed through the form (request 2)
//   Del               the highlighted line deleted through the form (request 3)
//   Up, Down, PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn  move, as in every list
//   a key of the table accepted in the list: its action, with the highlighted
//                     line read into the buffer first (the table comes first: a
//                     screen may take Ins, Enter or Del for its own action)
//   Esc               passes the hidden field before the list: on_leave_list
//                     runs and says where the cursor goes (by default the first
//                     header field)
//   anything else     the bell
// Anywhere: Ctrl-Esc leaves at once; F1 shows the help topic.
//
// A list that is empty when the cursor comes to it, or that a key left empty
// (its last line deleted, or all of them by another station), opens the form
// to add a line at once; when that is abandoned, on_list_empty says where the
// cursor goes (by default the first header field; into the list again when
// the hook chose other lines meanwhile).
//
// A list declared without a form shows lines it never changes: the cursor
// goes into it empty or not, and Ins, Enter, Ctrl-Enter and Del do nothing
// there (unless the key table gives them an action of the screen's own).
//
// An action of the key table may end the screen (ScreenCtx::leave): nothing
// more is done for its key, and the screen is left as by Go::leave().
//
// GLO:REQUEST as the screen was called is put back before every key, after
// every action and on leaving; the line form is called with the request it
// needs and the screen's given back afterwards. Of the list's declaration
// the screen uses the file, key, area, columns, limit and form (none: the
// lines are only shown).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "shell/engines/browse_list.hpp"
#include "shell/engines/update_form.hpp"

namespace orb {

// Where the cursor goes after a hook.
class Go {
public:
    enum class To { Next, Header, Field, List, Leave };

    // On as the cursor moves: after a header field the next one (after the
    // last, the list); back from the list, the last header field. (After
    // on_list_empty: the first header field.)
    static Go next() { return Go(To::Next); }
    // The first header field; on a screen without header fields, out of the screen.
    static Go header() { return Go(To::Header); }
    // The header field of that handle.
    static Go field(FieldId id) { return Go(To::Field, id); }
    // Into the list (an empty one opens the form to add a line first).
    static Go list() { return Go(To::List); }
    // Out of the screen.
    static Go leave() { return Go(To::Leave); }

    To to() const { return to_; }
    FieldId id() const { return id_; }

private:
    explicit Go(To to, FieldId id = {}) : to_(to), id_(id) {}
    To to_;
    FieldId id_;
};

// What the hooks of a screen see.
struct ScreenCtx {
    Station& st;
    Screen& screen;
    BrowseList& list;
    Request request;  // GLO:REQUEST as the screen was called
    bool in_list = false;  // the cursor is in the list (on_close: the screen is left from there)
    bool leaving = false;  // set by leave()

    // From a key's action: the screen is left once the action is done.
    void leave() { leaving = true; }
};

using ScreenHook = std::function<void(ScreenCtx&)>;
using ScreenGoHook = std::function<Go(ScreenCtx&)>;

// A header field: an entry, named by its handle (a value of the screen's
// own enum of header fields, as on forms).
struct ScreenField {
    FieldId id{};
    int row = 0, col = 0;
    Picture pic = Picture::text(0);
    Var var{};
    ScreenGoHook complete_fn{};  // the field completed: where the cursor goes

    ScreenField& on_complete(ScreenGoHook fn) {
        complete_fn = std::move(fn);
        return *this;
    }
};

inline ScreenField header_entry(FieldId id, int row, int col, Var v, Picture pic) {
    return ScreenField{.id = id, .row = row, .col = col, .pic = pic, .var = std::move(v)};
}
template <class R, class T>
ScreenField header_entry(FieldId id, int row, int col, T R::*m, Picture pic) {
    return header_entry(id, row, col, var(m), pic);
}

// Where a key of the table is accepted; elsewhere it sounds the bell.
enum class KeyAt : uint8_t { Header = 1, List = 2, Anywhere = 3 };

// A key of the screen (a function key on its legend) and what it does.
struct ScreenKey {
    int key = 0;
    KeyAt at = KeyAt::List;
    ScreenHook run{};
};

struct ScreenDef {
    std::string help{};
    WindowSpec window{};
    std::vector<TextAt> texts{};  // headings and legends (legend())
    std::vector<ShowAt> shows{};  // drawn before every key, after on_refresh
    std::vector<ScreenField> header{};
    ListDef list{};  // the lines: .form is the line form, .limit follows the header
    std::vector<ScreenKey> keys{};
    // Hooks, all optional.
    ScreenHook on_open{};  // before the screen is first drawn
    ScreenHook on_refresh{};  // before every key: the values the shows draw
    ScreenGoHook on_leave_list{};  // Esc from the list
    // The list is still empty after its add was abandoned: where the cursor
    // goes (Go::list(): into the list again, whose limit the hook changed).
    ScreenGoHook on_list_empty{};
    // The screen shown, before the first key: where the cursor goes (a
    // header field that opens its choosing list at once: its hook's answer).
    ScreenGoHook on_start{};
    ScreenHook on_close{};  // however the screen is left (ScreenCtx::in_list says from where)
};

void run_screen(Station& st, const ScreenDef& def);

// Puts values the screen worked out onto the stored record RECNO of FILE: it
// is held and read again first, so that what another station changed in it
// meanwhile is kept; SET then puts the values into the buffer, and the
// record is written. A failure is the stop message ("... Changing FILE");
// false then.
bool store_into(Station& st, KeyedFile& file, int64_t recno, const std::function<void()>& set);

}  // namespace orb
