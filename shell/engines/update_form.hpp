// The update form: one record of one file added, changed or deleted, the same
// way on every form of the system. A form is a declaration (FormDef); the
// whole protocol -- request codes, message line, entry point, save point and
// final stop, checks, the hold, re-read and compare, the stop message -- is
// run_form's.
//
//   enum class SalespField { Name, Count };
//
//   void UPD_SALESP(Station& st) {
//       static const FormDef form{
//           .file = &DataFiles::SALESPER,
//           .help = "USHELP",
//           .window = {.row = 8, .col = 18, .rows = 9, .cols = 44, .frame = Frame::Double,
//                      .title = " Salesperson Form "},
//           .message_row = 3,
//           .fields = {
//               entry(SalespField::Name, 6, 9, &SalesperRec::SALESPERSON, Picture::text(32))
//                   .label(6, 3, "Name:")
//                   .unique(SALESPER_KEYS::SALES_KEY),
//           },
//       };
//       run_form(st, form);
//   }
//
// Every field is declared with a handle, a value of the form's own enum of
// fields (which ends with Count); hooks, checks and follows name fields by
// handle only, and the engine finds where on the screen each one is. A form
// whose fields and handles do not match one to one (a handle no field has,
// a field without one or with another's, a handle of another enum) is
// refused when it is declared, with std::logic_error; so is a jump to a
// handle the form does not have. The entry point, the save point and the
// final stop have handles of their own (FieldId::entry_point() ...).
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
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "data/station/station.hpp"
#include "runtime/base/pictures.hpp"
#include "runtime/console/screen.hpp"

namespace orb {

// ---------------------------------------------------------------- files and variables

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
// Declares T on screen S (row 0: nothing), in T's own colours where it has them.
void add_text(Screen& s, const TextAt& t);

// A value shown (not edited) at a place of a screen, redrawn before every key.
struct ShowAt {
    int row = 0, col = 0;
    Picture pic = Picture::text(0);
    Var var{};
};

// ---------------------------------------------------------------- field handles

// A field's handle: a value of a form's enum of fields, whose last member
// Count says how many fields the form declares. Default-constructed: no
// field.
class FieldId {
public:
    constexpr FieldId() = default;
    template <class E>
        requires std::is_enum_v<E> && requires { E::Count; }
    constexpr FieldId(E e) : set_(&kSetOf<E>), value_(static_cast<int>(e)) {}

    // The invisible field before the first one (going there leaves the form
    // when it was reached with Esc), the save point after the last one, and
    // the delete's final stop.
    static constexpr FieldId entry_point() { return {&kPoints, 0}; }
    static constexpr FieldId save_point() { return {&kPoints, 1}; }
    static constexpr FieldId final_stop() { return {&kPoints, 2}; }

    explicit constexpr operator bool() const { return set_ != nullptr; }
    constexpr bool operator==(const FieldId&) const = default;

    // The enum a handle belongs to: how many fields it names, and its name
    // for messages.
    struct Set {
        int count;
        const char* (*name)();
    };
    constexpr const Set* set() const { return set_; }
    constexpr int value() const { return value_; }
    constexpr bool is_point() const { return set_ == &kPoints; }
    std::string describe() const;

private:
    friend class FormFields;
    constexpr FieldId(const Set* s, int v) : set_(s), value_(v) {}
    template <class E>
    static const char* name_of() {
        return typeid(E).name();
    }
    template <class E>
    static constexpr Set kSetOf{static_cast<int>(E::Count), &name_of<E>};
    static const char* points_name() { return "the form's points"; }
    static constexpr Set kPoints{3, &points_name};

    const Set* set_ = nullptr;
    int value_ = 0;
};

// ---------------------------------------------------------------- checks

// What a check says about a completed field.
struct Check {
    bool ok = true;
    std::string message{};  // put on the message line (until the next field is completed); "" none
    bool beep = false;
    FieldId field{};  // where the cursor goes: refused, none = back on the field; passed, none = onwards

    static Check pass() { return {}; }
    // Refused: a message (may be empty) and a beep, the cursor back on the field.
    static Check refuse(std::string message = {}, bool beep = true) { return {false, std::move(message), beep, {}}; }
    // Refused with only the bell.
    static Check bell() { return {false, {}, true, {}}; }
    // Refused quietly, the cursor back on the field (a lookup the user left).
    static Check stay() { return {false, {}, false, {}}; }
    // The cursor goes to FIELD (refused when OK is false: nothing is taken from it).
    static Check go(FieldId field, bool ok = false, bool beep = false) { return {ok, {}, beep, field}; }
};

struct FormDef;
class FormFields;

// What the hooks of a form see.
struct FormCtx {
    Station& st;
    const FormDef& def;
    Screen& screen;
    KeyedFile& file;
    Request action;  // Add, Change or Delete
    int64_t recno;  // the record's number (0 for an add)
    // The screen's number of the field being completed, or of the one the
    // key was pressed in (for a log; hooks ask by handle: current(), is()).
    int field = 0;
    bool keep_message = false;  // set by message(): the line is not reset before the next key
    const FormFields* fields = nullptr;  // the engine's: handles to the screen's fields

    void message(std::string_view text);  // on the message line until the next field is completed
    void display();  // every field and shown value again
    void display(FieldId field);  // that field again, from its variable
    void select(FieldId field);  // where the cursor goes next
    FieldId current() const;  // the field being completed, or the one the key was pressed in
    bool is(FieldId f) const { return current() == f; }
    bool cursor_on(FieldId f) const;  // the cursor is in F (it is being edited) or goes there next
    void enable(FieldId field, bool on = true);  // a disabled field is passed over
    Binding value(FieldId field) const;  // the variable the field shows
    // A following field (FormField::follows) the user has typed over.
    bool typed_over(FieldId field) const;
};

using FieldHook = std::function<Check(Station&, FormCtx&)>;
using FormHook = std::function<void(Station&, FormCtx&)>;

// ---------------------------------------------------------------- following a source

// How a following field tells a value of the user's from the form's.
enum class Typed {
    // Typed over while it holds a value of the user's: not empty (0, blank)
    // and not the value the form last put there. A value typed back to the
    // form's, or emptied, follows again.
    OtherValue,
    // Typed over from the first time the user leaves a value other than
    // the one the form left there (0 included), for the rest of the form.
    Once,
};

namespace detail {

// One run's state of a following field (see Follows).
struct FollowRun {
    virtual ~FollowRun() = default;
    virtual void notice() = 0;   // before the form's code runs: a change since it last ran is the user's
    virtual void formed() = 0;   // after it ran: a change it made is the form's
    virtual bool typed_over() const = 0;
    virtual bool take(Station& st) = 0;   // the source's value, unless typed over; true: the value changed
    virtual void restart() = 0;   // the record was read again: the user has typed nothing into it
};

struct FollowDecl {
    virtual ~FollowDecl() = default;
    virtual const std::type_info& type() const = 0;
    virtual std::unique_ptr<FollowRun> start(const Binding& field) const = 0;
    std::vector<FieldId> after{};
    bool every_key = false;
};

}  // namespace detail

// "Follows its source until typed over": a field declared with
// .follows(Follows<T>(source)...) takes the source's value at the moments
// the declaration names (after a field is completed, before every key),
// as long as the user has not typed over it in this form. The source says
// std::nullopt while there is nothing to follow. The value as the form
// finds it is not the form's (a stored value is the user's, as far as
// OtherValue goes); what the form's own hooks write into the field is, and
// so is what it takes from the source. When the record is read again after
// another station changed it, the field starts afresh: nothing typed.
template <class T>
class Follows {
public:
    using Source = std::function<std::optional<T>(Station&)>;
    explicit Follows(Source source) : d_(std::make_shared<Decl>()) { d_->source = std::move(source); }
    // A value of a record buffer: follows(&ClientsRec::TAXPCT).
    template <class R>
    explicit Follows(T R::*m)
        : Follows(Source([m](Station& st) { return std::optional<T>(file_of<R>(st).rec.*m); })) {}

    // Taken when FIELD has been completed (passed its checks and hooks).
    Follows&& after(FieldId field) && {
        d_->after.push_back(field);
        return std::move(*this);
    }
    // Taken before every key (after FormDef::on_refresh); a value taken
    // while the cursor is elsewhere is shown at once.
    Follows&& before_every_key() && {
        d_->every_key = true;
        return std::move(*this);
    }
    Follows&& typed(Typed t) && {
        d_->typed = t;
        return std::move(*this);
    }
    // Taken only into an empty field: a value taken stays until the form
    // empties it.
    Follows&& into_empty_only() && {
        d_->into_empty = true;
        return std::move(*this);
    }
    // How the field's value is compared with the form's (default ==).
    Follows&& compared(bool (*same)(const T&, const T&)) && {
        d_->same = same;
        return std::move(*this);
    }

    std::shared_ptr<const detail::FollowDecl> decl() const { return d_; }

private:
    struct Run;
    struct Decl : detail::FollowDecl {
        Source source{};
        Typed typed = Typed::OtherValue;
        bool into_empty = false;
        bool (*same)(const T&, const T&) = nullptr;
        const std::type_info& type() const override { return typeid(T); }
        std::unique_ptr<detail::FollowRun> start(const Binding& field) const override {
            return std::make_unique<Run>(*this, static_cast<T*>(const_cast<void*>(field.address())));
        }
    };
    struct Run : detail::FollowRun {
        Run(const Decl& decl_in, T* field) : d(decl_in), p(field), left(*field) {}
        bool same(const T& a, const T& b) const { return d.same ? d.same(a, b) : a == b; }
        static bool empty(const T& v) { return v == T{}; }
        void notice() override {
            if (!same(*p, left) && d.typed == Typed::Once) typed = true;
            left = *p;
        }
        void formed() override {
            if (!(*p == left)) put = *p;
            left = *p;
        }
        bool typed_over() const override {
            if (d.typed == Typed::Once) return typed;
            return !empty(*p) && !(put && same(*p, *put));
        }
        bool take(Station& st) override {
            std::optional<T> v = d.source(st);
            if (!v || typed_over() || (d.into_empty && !empty(*p))) return false;
            const bool changed = !(*p == *v);
            *p = *v;
            put = *v;
            left = *v;
            return changed;
        }
        void restart() override {
            typed = false;
            left = *p;
        }
        const Decl& d;
        T* p;
        T left;                 // the value as the form's code last left it
        std::optional<T> put{};  // the value the form last put there
        bool typed = false;     // Once: the user has typed over it
    };
    std::shared_ptr<Decl> d_;
};

// ---------------------------------------------------------------- fields

struct FormField {
    // How the user gives the field its value: typed (Entry), in a memo box,
    // by turning an option, or chosen (Lookup: no entry of its own; reached
    // going forward or by Ctrl-Enter its check runs at once, it opens a
    // choosing list; reached going back, the cursor passes over it).
    enum class Input { Entry, Memo, Option, Lookup };
    Input input = Input::Entry;
    FieldId id{};
    int row = 0, col = 0;
    Picture pic = Picture::text(0);
    Var var{};
    const std::type_info* value_type = nullptr;  // the variable's type, when declared by a record member
    int lines = 0, width = 0;  // memo box
    std::vector<std::string> choices{};  // option
    TextAt label_text{};  // row 0: none
    int unique_key = -1;  // key whose value must be unique
    bool ranged = false;
    double lo = 0, hi = 0;
    FieldHook check_fn{};  // runs after the unique and range tests
    FormHook complete_fn{};  // runs when the field has passed its checks
    std::shared_ptr<const detail::FollowDecl> follow{};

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
    // The field follows a source until the user types over it (Follows);
    // the source's type must be the field's.
    template <class T>
    FormField& follows(const Follows<T>& f) {
        follow = f.decl();
        return *this;
    }
};

FormField entry(FieldId id, int row, int col, Var v, Picture pic);
template <class R, class T>
FormField entry(FieldId id, int row, int col, T R::*m, Picture pic) {
    FormField f = entry(id, row, col, var(m), pic);
    f.value_type = &typeid(T);
    return f;
}
// A memo box of LINES lines of WIDTH characters.
FormField memo(FieldId id, int row, int col, int lines, int width, Var v);
template <class R, class T>
FormField memo(FieldId id, int row, int col, int lines, int width, T R::*m) {
    FormField f = memo(id, row, col, lines, width, var(m));
    f.value_type = &typeid(T);
    return f;
}
// One of CHOICES (space and the arrows turn it, a letter picks).
FormField option(FieldId id, int row, int col, std::vector<std::string> choices, Var v);
template <class R, class T>
FormField option(FieldId id, int row, int col, std::vector<std::string> choices, T R::*m) {
    FormField f = option(id, row, col, std::move(choices), var(m));
    f.value_type = &typeid(T);
    return f;
}

// A value chosen, never typed: CHOOSE runs on every pass forward over it.
FormField lookup(FieldId id, FieldHook choose);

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
    // Just before the record is added, changed or deleted: for a change or a
    // delete it is held and found as the form read it. False (the hook has
    // said why): nothing is written, the hold goes and the cursor goes back
    // to the first field (on a delete, to the confirmation).
    std::function<bool(Station&, FormCtx&)> before_write{};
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
    // With edit_only: a cancel (Esc on the first field, Ctrl-Esc) leaves the
    // edits in the working copy too, for the caller to store with its own.
    bool cancel_keeps_edits = false;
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

// The hold of FILE, let go however the scope ends.
struct HoldGuard {
    KeyedFile& f;
    ~HoldGuard() {
        if (f.held_recno()) f.release();
    }
};

// "Error: " + the file's error text + " " + "Adding to " / "Changing " /
// "Deleting from " (by REQUEST: Add, Delete, anything else a change) + the
// file name, as a stop message.
// A record FILE holds is released before the message waits for its key (the
// text is taken first: the release clears the error).
void stop_on_error(Station& st, KeyedFile& file, Request request);
// The same, with the holds of LET_GO (files of the same work) let go as well
// before the message waits.
void stop_on_error(Station& st, KeyedFile& file, Request request, std::initializer_list<KeyedFile*> let_go);

}  // namespace orb
