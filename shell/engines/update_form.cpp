// The update-form protocol, written once for every form of the system.
#include "shell/engines/update_form.hpp"

#include <cstring>
#include <stdexcept>

#include "shell/engines/stop_message.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/base/memlist.hpp"
#include "runtime/base/text.hpp"

namespace orb {

// Runs a form on the record in a file's buffer: draws it, checks each field as it is completed
// and, at the save point, adds, changes or deletes the record. run_form builds a FormRun, whose
// key loop hands keys to the form's extra keys, a point or the field checks. FormFields turns
// handles into screen numbers and tracks the fields that follow a source; hooks reach it through
// FormCtx. Edits live in the buffer itself, so copies are put aside for cancelling and for
// comparing before a write. GLO.REQUEST brings the action in and becomes Done after a save.
RecordCopy copy_record(const KeyedFile& f) {
    const size_t size = f.layout().size;
    // Rounded up to whole 8-byte words: a record of 13 bytes takes (13 + 7) / 8 = 2 words, and the
    // spare bytes stay zero.
    RecordCopy c((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    std::memcpy(c.data(), f.buffer(), size);
    return c;
}

void restore_record(KeyedFile& f, const RecordCopy& c) { std::memcpy(f.buffer(), c.data(), f.layout().size); }

std::string FieldId::describe() const {
    if (!set_) return "no field";
    return std::string(set_->name()) + " #" + std::to_string(value_);
}

FormField entry(FieldId id, int row, int col, Var v, Picture pic) {
    FormField f;
    f.input = FormField::Input::Entry;
    f.id = id;
    f.row = row;
    f.col = col;
    f.pic = pic;
    f.var = std::move(v);
    return f;
}

FormField memo(FieldId id, int row, int col, int lines, int width, Var v) {
    FormField f;
    f.input = FormField::Input::Memo;
    f.id = id;
    f.row = row;
    f.col = col;
    f.lines = lines;
    f.width = width;
    f.var = std::move(v);
    return f;
}

// The choosing hook is kept as the field's check, so it runs when the cursor passes the hidden
// field going forward, and can refuse or redirect as other checks do.
FormField lookup(FieldId id, FieldHook choose) {
    FormField f;
    f.input = FormField::Input::Lookup;
    f.id = id;
    f.check_fn = std::move(choose);
    return f;
}

FormField option(FieldId id, int row, int col, std::vector<std::string> choices, Var v) {
    FormField f;
    f.input = FormField::Input::Option;
    f.id = id;
    f.row = row;
    f.col = col;
    f.choices = std::move(choices);
    f.var = std::move(v);
    return f;
}

// The fields of one run of a form: where on the screen each handle is, and
// the state of the fields that follow a source.
class FormFields {
public:
    FormFields(Station& st, const FormDef& def, Screen& s) : st_(st), def_(def), s_(s) {}

    // Called once the screen's fields are declared: entry point, the
    // form's fields from FIRST, save point, final stop.
    void resolve(int entry_point, int first, int save_point, int final_stop) {
        // The order matters: number() indexes this list by the point's value, and handle() turns
        // positions 0, 1 and 2 back into entry point, save point and final stop.
        points_ = {entry_point, save_point, final_stop};
        first_ = first;
        const FieldId::Set* set = nullptr;
        std::vector<int> at;
        for (size_t i = 0; i < def_.fields.size(); ++i) {
            const FieldId id = def_.fields[i].id;
            const std::string which = "form field " + std::to_string(i + 1) + ": ";
            if (!id || id.is_point()) fail(which + "declared without a handle");
            if (set && id.set() != set) fail(which + id.describe() + " is not of the form's handles");
            set = id.set();
            if (at.empty()) at.assign(static_cast<size_t>(set->count), 0);
            if (id.value() < 0 || id.value() >= set->count) fail(which + id.describe() + " is not a field");
            // Zero means not declared yet, which works because field numbers begin after the entry
            // point. With FIRST 2 and the handles of values 1 and 0 declared in that order, the
            // table becomes {3, 2}.
            int& n = at[static_cast<size_t>(id.value())];
            if (n) fail(which + id.describe() + " is declared twice");
            n = first + static_cast<int>(i);
        }
        for (size_t v = 0; v < at.size(); ++v)
            if (!at[v]) fail("form handle " + FieldId(set, static_cast<int>(v)).describe() + " has no field");
        set_ = set;
        at_ = std::move(at);
        for (const FormField& f : def_.fields) {
            if (!f.follow) continue;
            if (!f.value_type || *f.value_type != f.follow->type())
                fail("form field " + f.id.describe() + " follows a source of another type");
            for (FieldId a : f.follow->after) number(a);   // unknown: refused here
        }
    }

    // The field's screen number; a handle the form does not have fails.
    int number(FieldId id) const {
        if (id.is_point()) return points_.at(static_cast<size_t>(id.value()));
        if (!id || id.set() != set_ || id.value() < 0 || id.value() >= static_cast<int>(at_.size()))
            fail("no form field " + id.describe());
        return at_[static_cast<size_t>(id.value())];
    }
    FieldId handle(int n) const {
        for (size_t p = 0; p < points_.size(); ++p)
            if (points_[p] == n) return p == 0 ? FieldId::entry_point() : p == 1 ? FieldId::save_point() : FieldId::final_stop();
        const size_t i = static_cast<size_t>(n - first_);
        if (n < first_ || i >= def_.fields.size()) return {};
        return def_.fields[i].id;
    }
    // The handle of a point gives an index outside the fields, so at() throws instead of returning
    // a wrong field.
    const FormField& field(FieldId id) const { return def_.fields.at(static_cast<size_t>(number(id) - first_)); }

    // ---- following fields
    void start_follows() {
        follows_.clear();
        follows_.resize(def_.fields.size());
        for (size_t i = 0; i < def_.fields.size(); ++i)
            if (def_.fields[i].follow) follows_[i] = def_.fields[i].follow->start(def_.fields[i].var(st_));
    }
    // Runs the form's own code (a hook): what it writes into a following
    // field is the form's; what changed before it is the user's.
    template <class Fn>
    decltype(auto) by_form(Fn&& fn) {
        for (auto& f : follows_)
            if (f) f->notice();
        // A destructor does this so that formed() runs after the hook whatever it returns, void
        // included, and also when it throws.
        struct After {
            FormFields& self;
            ~After() {
                for (auto& f : self.follows_)
                    if (f) f->formed();
            }
        } after{*this};
        return fn();
    }
    // The following fields taken after field N was completed.
    void take_after(int n) {
        const FieldId done = handle(n);
        for (size_t i = 0; i < follows_.size(); ++i) {
            if (!follows_[i]) continue;
            for (FieldId a : def_.fields[i].follow->after)
                if (a == done) {
                    follows_[i]->take(st_);
                    break;
                }
        }
    }
    // The following fields taken before every key; one taken while the
    // cursor is elsewhere is shown at once.
    void take_before_key() {
        for (size_t i = 0; i < follows_.size(); ++i) {
            if (!follows_[i] || !def_.fields[i].follow->every_key) continue;
            const int n = first_ + static_cast<int>(i);
            // take() comes first in the test, so the value is taken even when the cursor is about
            // to enter the field; only the display is skipped then.
            if (follows_[i]->take(st_) && s_.next_field() != n) s_.display(n);
        }
    }
    void restart_follows() {
        for (auto& f : follows_)
            if (f) f->restart();
    }
    bool typed_over(FieldId id) const {
        const auto& f = follows_.at(static_cast<size_t>(number(id) - first_));
        if (!f) fail("form field " + id.describe() + " follows nothing");
        return f->typed_over();
    }

    Screen& screen() const { return s_; }

private:
    [[noreturn]] static void fail(const std::string& what) { throw std::logic_error(what); }

    Station& st_;
    const FormDef& def_;
    Screen& s_;
    const FieldId::Set* set_ = nullptr;
    std::vector<int> at_;   // by handle value: the screen's number
    std::vector<int> points_;
    int first_ = 0;
    std::vector<std::unique_ptr<detail::FollowRun>> follows_;   // by field
};

void FormCtx::message(std::string_view text) {
    st.GLO.MESSAGE = shorten_words(text, 30);   // the line holds 30: never a word cut in two
    // Spares the text from the default message on the next turn of the key loop, which clears the
    // flag again.
    keep_message = true;
}

void FormCtx::display() {
    screen.display();
    for (const ShowAt& v : def.shows) screen.show(v.row, v.col, v.pic, v.var(st));
}

void FormCtx::select(FieldId f) { screen.select(fields->number(f)); }
void FormCtx::display(FieldId f) { screen.display(fields->number(f)); }
FieldId FormCtx::current() const { return fields->handle(field); }
bool FormCtx::cursor_on(FieldId f) const { return screen.next_field() == fields->number(f); }
void FormCtx::enable(FieldId f, bool on) {
    if (on) screen.enable(fields->number(f));
    else screen.disable(fields->number(f));
}
Binding FormCtx::value(FieldId f) const {
    const FormField& d = fields->field(f);
    return d.var ? d.var(st) : Binding();
}
bool FormCtx::typed_over(FieldId f) const { return fields->typed_over(f); }

// Tries briefly first, so the waiting notice appears only when the record is really held
// elsewhere; a failure of another kind returns at once. The second try runs under a raised session
// limit, put back before returning. On success the stored record has replaced the buffer's
// contents, so edits must be copied away before the call.
bool hold_record(Station&, KeyedFile& file, int64_t recno, const std::function<void()>& waiting) {
    file.hold(0.5);
    if (file.get_recno(recno)) return true;
    if (file.errorcode() != ERR_HELD) return false;
    if (waiting) waiting();
    KeyedSession& session = file.session();
    const int before = session.hold_limit();
    session.set_hold_limit(120);
    file.hold(-1);
    const bool ok = file.get_recno(recno);
    session.set_hold_limit(before);
    return ok;
}

void stop_on_error(Station& st, KeyedFile& file, Request request) { stop_on_error(st, file, request, {}); }

void stop_on_error(Station& st, KeyedFile& file, Request request, std::initializer_list<KeyedFile*> let_go) {
    // The reason first: releasing the hold is an operation of its own and
    // clears the error.
    const std::string why = file.error();
    if (file.held_recno()) file.release();   // not kept while the message waits
    for (KeyedFile* f : let_go)
        if (f->held_recno()) f->release();
    const char* op = request == Request::Add      ? "Adding to "
                     : request == Request::Delete ? "Deleting from "
                                                  : "Changing ";
    stop_message(st, "Error: " + why + " " + op + file.name());
}

void add_text(Screen& s, const TextAt& t) {
    if (t.row <= 0) return;
    if (t.fg < 0 && t.bg < 0) s.text(t.row, t.col, t.text);
    else s.text(t.row, t.col, t.text, t.fg < 0 ? s.window().fg : t.fg, t.bg < 0 ? s.window().bg : t.bg);
}

namespace {

const char* request_message(Request request) {
    switch (request) {
        case Request::Add: return "Record will be Added";
        case Request::Change: return "Record will be Changed";
        case Request::Delete: return "Press Enter to Delete";
        default: return "";
    }
}

// Member order matters: fields_ and ctx_ refer to s_ and so come after it. The before_key hook
// captures this, so the object must stay where it was built for as long as its screen is used.
class FormRun {
public:
    FormRun(Station& st, const FormDef& def)
        : st_(st), def_(def), file_(def.file(st)), s_(st.con, def.window, def.help), fields_(st, def, s_),
          ctx_{st, def, s_, file_, Request::Done, 0} {
        ctx_.fields = &fields_;
    }

    void run();

private:
    enum class Saved { Leave, Stay };
    void declare();
    void draw_message();
    void draw_shows();
    Check field_checks(int n);
    void apply(const Check& c, int n);
    Saved save();
    void cancel();
    // Where the cursor returns after a refused save. On a delete the data fields are disabled, so
    // it is the final stop, where Enter confirms.
    int home_field() const { return ctx_.action == Request::Delete ? final_stop_ : first_data_; }

    Station& st_;
    const FormDef& def_;
    KeyedFile& file_;
    Screen s_;
    FormFields fields_;
    FormCtx ctx_;
    MemList<RecordCopy> save_area_;   // entry 1: the starting copy; entry 2: the edits while re-reading
    int entry_point_ = 1, first_data_ = 2, save_point_ = 0, final_stop_ = 0;
};

void FormRun::declare() {
    for (const TextAt& t : def_.texts) add_text(s_, t);
    for (const FormField& f : def_.fields) add_text(s_, f.label_text);
    entry_point_ = s_.hidden();
    for (const FormField& f : def_.fields) {
        Binding b = f.var ? f.var(st_) : Binding();
        // Each case must declare exactly one screen field, since numbers are reckoned by position:
        // with entry point 1 and three fields, the data fields are 2 to 4, the save point 5 and
        // the final stop 6.
        switch (f.input) {
            case FormField::Input::Entry: s_.entry(f.row, f.col, f.pic, b); break;
            case FormField::Input::Memo: s_.memo(f.row, f.col, f.lines, f.width, b); break;
            case FormField::Input::Option: s_.option(f.row, f.col, f.choices, b); break;
            case FormField::Input::Lookup: s_.hidden(); break;
        }
    }
    first_data_ = entry_point_ + 1;
    save_point_ = s_.hidden();
    final_stop_ = s_.pause(1, 1, "");
    fields_.resolve(entry_point_, first_data_, save_point_, final_stop_);
    for (const FormKey& k : def_.keys) s_.alert(k.key);
    s_.before_key = [this] {
        draw_message();
        draw_shows();
        fields_.by_form([this] {
            if (def_.on_refresh) def_.on_refresh(st_, ctx_);
        });
        // After on_refresh, so that a source sees the values the hook has just set.
        fields_.take_before_key();
    };
}

void FormRun::draw_message() {
    if (def_.message_row <= 0) return;
    constexpr int kWidth = 30;
    const int col = (def_.window.cols - kWidth) / 2 + 1;
    s_.show(def_.message_row, col, center(st_.GLO.MESSAGE.view(), kWidth));
}

void FormRun::draw_shows() {
    for (const ShowAt& v : def_.shows) s_.show(v.row, v.col, v.pic, v.var(st_));
}

// Range, duplicate key, the field's check and its completion run in that order and the first
// refusal ends them, so complete_fn can count on a value that passed. Following fields are taken
// only after a pass.
Check FormRun::field_checks(int n) {
    const FormField& f = def_.fields.at(static_cast<size_t>(n - first_data_));
    if (f.ranged) {
        // A value of 12.5 comes as 12500000 and is divided back to 12.5. The slack of 1e-9 is far
        // below the sixth decimal, so it forgives only rounding in the comparison.
        const double v = static_cast<double>(f.var(st_).scaled(6)) / 1e6;
        if (v < f.lo - 1e-9 || v > f.hi + 1e-9) return Check::bell();
    }
    if (f.unique_key >= 0 && file_.duplicate(f.unique_key, ctx_.recno)) return Check::refuse(kDuplicateEntry);
    Check c = fields_.by_form([&] {
        Check r = f.check_fn ? f.check_fn(st_, ctx_) : Check::pass();
        if (r.ok && f.complete_fn) f.complete_fn(st_, ctx_);
        return r;
    });
    if (c.ok) fields_.take_after(n);
    return c;
}

// A refusal sends the cursor to the field the check names, or keeps it on N. A pass that names no
// field leaves the cursor alone, so a select() made by the hook still counts.
void FormRun::apply(const Check& c, int n) {
    if (!c.message.empty()) ctx_.message(c.message);
    if (c.beep) s_.beep();
    if (!c.ok) s_.select(c.field ? fields_.number(c.field) : n);
    else if (c.field) s_.select(fields_.number(c.field));
}

// Leaves GLO.REQUEST as it stands, where save() sets it to Done. After a reload entry 1 is the
// record as read again, so that is what goes back into the buffer, not what the form opened with.
void FormRun::cancel() {
    if (def_.edit_only && def_.cancel_keeps_edits) return;
    RecordCopy start;
    if (save_area_.get(1, start)) restore_record(file_, start);
}

// Stay means the cursor has already been placed and the key loop goes on. A change or delete is
// compared with the stored record under a hold before writing: if this form read a price of 10 and
// another station has stored 12, the save shows 12 and stays; the next save compares with 12 and
// can write.
FormRun::Saved FormRun::save() {
    if (def_.before_save) {
        Check c = fields_.by_form([&] { return def_.before_save(st_, ctx_); });
        if (!c.ok) {
            apply(Check{false, c.message, c.beep, c.field}, home_field());
            return Saved::Stay;
        }
    }
    if (def_.edit_only) {   // the caller's save writes
        st_.GLO.REQUEST = Request::Done;
        if (def_.after_save) def_.after_save(st_, ctx_);
        return Saved::Leave;
    }
    enum { ADD, PUT, DEL } write = ctx_.action == Request::Add ? ADD : ctx_.action == Request::Change ? PUT : DEL;
    if (ctx_.action != Request::Add) {
        // The re-read below lands in the same buffer, so the edits are put aside first.
        RecordCopy start, edited = copy_record(file_);
        save_area_.get(1, start);
        save_area_.add(edited);   // entry 2
        restore_record(file_, start);
        bool read = hold_record(st_, file_, ctx_.recno, [this] {
            // No accept() runs while waiting, so before_key cannot draw the line; it is drawn and
            // refreshed by hand.
            st_.GLO.MESSAGE = "WAITING FOR ANOTHER STATION";
            draw_message();
            st_.con.refresh();
        });
        // Each outcome of the re-read has to call this once. An entry left behind would make the
        // edits of the next save entry 3, and get(2) would bring back the old ones.
        auto drop_edits = [&] {
            save_area_.get(2, edited);
            save_area_.del();
        };
        if (!read) {
            drop_edits();
            if (file_.errorcode() == ERR_RECORD_NOT_FOUND) {
                if (ctx_.action == Request::Delete) {   // deleted elsewhere: done
                    st_.GLO.REQUEST = Request::Done;
                    return Saved::Leave;
                }
                restore_record(file_, edited);   // deleted elsewhere: the change is added
                write = ADD;
            } else {
                restore_record(file_, edited);
                stop_on_error(st_, file_, st_.GLO.REQUEST);
                s_.select(home_field());
                return Saved::Stay;
            }
        } else if (!file_.layout().equal(file_.buffer(), start.data())) {
            // Changed elsewhere since the form read it: show what is stored now.
            drop_edits();
            file_.release();
            // Makes entry 1 the current one, which put() then replaces with the fresh record.
            // Without the replacement later saves would find the same difference and refuse again.
            save_area_.get(1, start);
            save_area_.put(copy_record(file_));
            fields_.restart_follows();
            if (def_.on_reload) fields_.by_form([&] { def_.on_reload(st_); });
            ctx_.message(kChangedElsewhere);
            s_.beep();
            s_.display();
            s_.select(home_field());
            return Saved::Stay;
        } else {
            drop_edits();
            restore_record(file_, edited);
        }
    }
    // A changed or deleted record is still held while this hook runs, so a refusal has to release
    // it before going back to the form.
    if (def_.before_write && !fields_.by_form([&] { return def_.before_write(st_, ctx_); })) {
        if (file_.held_recno()) file_.release();
        s_.display();
        s_.select(home_field());
        return Saved::Stay;
    }
    bool ok = write == ADD ? file_.add() : write == PUT ? file_.put() : file_.del();
    if (!ok) {
        if (file_.errorcode() == ERR_DUPLICATE_KEY) {
            // Taken before the release below, which clears the error.
            ctx_.message(file_.error());
            s_.beep();
            if (file_.held_recno()) file_.release();
            s_.select(home_field());
            return Saved::Stay;
        }
        stop_on_error(st_, file_, st_.GLO.REQUEST);
        s_.select(home_field());
        return Saved::Stay;
    }
    // Set before after_save, so the hook finds Done there; ctx_.action still tells what was done.
    st_.GLO.REQUEST = Request::Done;
    if (def_.after_save) def_.after_save(st_, ctx_);
    return Saved::Leave;
}

void FormRun::run() {
    HoldGuard guard{file_};
    declare();
    // The starting copy, the action, the defaults.
    save_area_.add(copy_record(file_));
    Request action = st_.GLO.REQUEST;
    // The record exists already, so it is held, compared and written like a change, while
    // GLO.REQUEST says Add: the defaults run and the message line speaks of adding.
    if (action == Request::AddReserved) {
        action = Request::Change;
        st_.GLO.REQUEST = Request::Add;
    }
    if (action != Request::Add && action != Request::Change && action != Request::Delete) return;
    ctx_.action = action;
    ctx_.recno = action == Request::Add ? 0 : file_.recno();
    // Started before on_open and the defaults, so what those put into a following field counts as
    // the form's, not the user's.
    fields_.start_follows();
    fields_.by_form([&] {
        if (def_.on_open) def_.on_open(st_);
    });
    fields_.by_form([&] {
        if (st_.GLO.REQUEST == Request::Add && def_.defaults) def_.defaults(st_);
    });
    if (action == Request::Delete)
        for (int n = first_data_; n < save_point_; ++n) s_.disable(n);
    s_.open();
    s_.select(action == Request::Delete ? final_stop_ : entry_point_);

    // Until the form is left: each key the screen returns goes to the form's
    // extra keys, the entry point, the save point, the final stop or the
    // checks of the field completed.
    for (;;) {
        if (!ctx_.keep_message) st_.GLO.MESSAGE = request_message(st_.GLO.REQUEST);
        ctx_.keep_message = false;
        const int k = s_.accept();
        const int n = s_.field();
        ctx_.field = n;
        if (k == K_CTRL_ESC) return cancel();
        bool extra = false;
        for (const FormKey& fk : def_.keys)
            if (fk.key == k && s_.alerted(k)) {
                fields_.by_form([&] { fk.run(st_, ctx_); });
                s_.display();
                extra = true;
                break;
            }
        if (extra) continue;
        if (n == entry_point_) {
            // Reached going back: Esc leaves; Up or Shift-Tab stays on the first field.
            if (k == K_ESC) {
                // Other moves back past the first field reach here as K_ESC too, so the console is
                // asked which key was really pressed.
                if (st_.con.last_key() == K_ESC) return cancel();
                s_.select(home_field());
            }
            continue;
        }
        if (n == save_point_) {
            if (k == K_ESC) continue;   // passed going back
            if (save() == Saved::Leave) return;
            continue;
        }
        if (n == final_stop_) {
            // The save itself happens on the next turn, when accept() comes back from the save
            // point.
            if (k == K_ENTER || k == K_CTRL_ENTER) s_.select(save_point_);
            continue;
        }
        if (n >= first_data_ && n < save_point_) {
            if (k == K_ESC && def_.fields.at(static_cast<size_t>(n - first_data_)).input == FormField::Input::Lookup)
                continue;   // passed going back
            Check c = field_checks(n);
            // Redrawn first because the hooks may have changed other fields; apply() comes last so
            // that its choice of field stands.
            s_.display();
            apply(c, n);
        }
    }
}

}  // namespace

// A definition whose handles do not fit throws std::logic_error from declare(), before the screen
// opens. The caller learns the outcome from GLO.REQUEST: Done after a save, otherwise still the
// request, with AddReserved turned into Add.
void run_form(Station& st, const FormDef& def) {
    FormRun r(st, def);
    r.run();
}

}  // namespace orb
