// The update-form protocol, written once for every form of the system.
#include "shell/engines/update_form.hpp"

#include <cstring>

#include "shell/engines/stop_message.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/base/memlist.hpp"
#include "runtime/base/text.hpp"

namespace orb {

RecordCopy copy_record(const KeyedFile& f) {
    const size_t size = f.layout().size;
    RecordCopy c((size + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
    std::memcpy(c.data(), f.buffer(), size);
    return c;
}

void restore_record(KeyedFile& f, const RecordCopy& c) { std::memcpy(f.buffer(), c.data(), f.layout().size); }

FormField entry(int row, int col, Var v, Picture pic) {
    FormField f;
    f.kind = FormField::Kind::Entry;
    f.row = row;
    f.col = col;
    f.pic = pic;
    f.var = std::move(v);
    return f;
}

FormField memo(int row, int col, int lines, int width, Var v) {
    FormField f;
    f.kind = FormField::Kind::Memo;
    f.row = row;
    f.col = col;
    f.lines = lines;
    f.width = width;
    f.var = std::move(v);
    return f;
}

FormField lookup(FieldHook choose) {
    FormField f;
    f.kind = FormField::Kind::Lookup;
    f.check_fn = std::move(choose);
    return f;
}

FormField option(int row, int col, std::vector<std::string> choices, Var v) {
    FormField f;
    f.kind = FormField::Kind::Option;
    f.row = row;
    f.col = col;
    f.choices = std::move(choices);
    f.var = std::move(v);
    return f;
}

void FormCtx::message(std::string_view text) {
    st.GLO.MESSAGE = shorten_words(text, 30);   // the line holds 30: never a word cut in two
    keep_message = true;
}

void FormCtx::display() {
    screen.display();
    for (const ShowAt& v : def.shows) screen.show(v.row, v.col, v.pic, v.var(st));
}

void FormCtx::select(int n) { screen.select(n); }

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

void stop_on_error(Station& st, KeyedFile& file, Request request) {
    // The reason first: releasing the hold is an operation of its own and
    // clears the error.
    const std::string why = file.error();
    if (file.held_recno()) file.release();   // not kept while the message waits
    const char* op = request == Request::Add      ? "Adding to "
                     : request == Request::Delete ? "Deleting from "
                                                  : "Changing ";
    stop_message(st, "Error: " + why + " " + op + file.name());
}

namespace {

void add_text(Screen& s, const TextAt& t) {
    if (t.row <= 0) return;
    if (t.fg < 0 && t.bg < 0) s.text(t.row, t.col, t.text);
    else s.text(t.row, t.col, t.text, t.fg < 0 ? s.window().fg : t.fg, t.bg < 0 ? s.window().bg : t.bg);
}

const char* request_message(Request request) {
    switch (request) {
        case Request::Add: return "Record will be Added";
        case Request::Change: return "Record will be Changed";
        case Request::Delete: return "Press Enter to Delete";
        default: return "";
    }
}

// A record's hold is never kept past the form.
struct HoldGuard {
    KeyedFile& f;
    ~HoldGuard() {
        if (f.held_recno()) f.release();
    }
};

class FormRun {
public:
    FormRun(Station& st, const FormDef& def)
        : st_(st), def_(def), file_(def.file(st)), s_(st.con, def.window, def.help),
          ctx_{st, def, s_, file_, Request::Done, 0} {}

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
    int home_field() const { return ctx_.action == Request::Delete ? final_stop_ : first_data_; }

    Station& st_;
    const FormDef& def_;
    KeyedFile& file_;
    Screen s_;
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
        switch (f.kind) {
            case FormField::Kind::Entry: s_.entry(f.row, f.col, f.pic, b); break;
            case FormField::Kind::Memo: s_.memo(f.row, f.col, f.lines, f.width, b); break;
            case FormField::Kind::Option: s_.option(f.row, f.col, f.choices, b); break;
            case FormField::Kind::Lookup: s_.hidden(); break;
        }
    }
    first_data_ = entry_point_ + 1;
    save_point_ = s_.hidden();
    final_stop_ = s_.pause(1, 1, "");
    for (const FormKey& k : def_.keys) s_.alert(k.key);
    s_.before_key = [this] {
        draw_message();
        draw_shows();
        if (def_.on_refresh) def_.on_refresh(st_, ctx_);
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

Check FormRun::field_checks(int n) {
    const FormField& f = def_.fields.at(static_cast<size_t>(n - first_data_));
    if (f.ranged) {
        const double v = static_cast<double>(f.var(st_).scaled(6)) / 1e6;
        if (v < f.lo - 1e-9 || v > f.hi + 1e-9) return Check::bell();
    }
    if (f.unique_key >= 0 && file_.duplicate(f.unique_key, ctx_.recno)) return Check::refuse(kDuplicateEntry);
    if (f.check_fn) {
        Check c = f.check_fn(st_, ctx_);
        if (!c.ok) return c;
        if (f.complete_fn) f.complete_fn(st_, ctx_);
        return c;
    }
    if (f.complete_fn) f.complete_fn(st_, ctx_);
    return Check::pass();
}

void FormRun::apply(const Check& c, int n) {
    if (!c.message.empty()) ctx_.message(c.message);
    if (c.beep) s_.beep();
    if (!c.ok) s_.select(c.field ? c.field : n);
    else if (c.field) s_.select(c.field);
}

void FormRun::cancel() {
    RecordCopy start;
    if (save_area_.get(1, start)) restore_record(file_, start);
}

FormRun::Saved FormRun::save() {
    if (def_.before_save) {
        Check c = def_.before_save(st_, ctx_);
        if (!c.ok) {
            apply(Check{false, c.message, c.beep, c.field ? c.field : home_field()}, home_field());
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
        RecordCopy start, edited = copy_record(file_);
        save_area_.get(1, start);
        save_area_.add(edited);   // entry 2
        restore_record(file_, start);
        bool read = hold_record(st_, file_, ctx_.recno, [this] {
            st_.GLO.MESSAGE = "WAITING FOR ANOTHER STATION";
            draw_message();
            st_.con.refresh();
        });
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
            save_area_.get(1, start);
            save_area_.put(copy_record(file_));
            if (def_.on_reload) def_.on_reload(st_);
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
    bool ok = write == ADD ? file_.add() : write == PUT ? file_.put() : file_.del();
    if (!ok) {
        if (file_.errorcode() == ERR_DUPLICATE_KEY) {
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
    st_.GLO.REQUEST = Request::Done;
    if (def_.after_save) def_.after_save(st_, ctx_);
    return Saved::Leave;
}

void FormRun::run() {
    HoldGuard guard{file_};
    declare();
    // 1.-3. The starting copy, the action, the defaults.
    save_area_.add(copy_record(file_));
    Request action = st_.GLO.REQUEST;
    if (action == Request::AddReserved) {
        action = Request::Change;
        st_.GLO.REQUEST = Request::Add;
    }
    if (action != Request::Add && action != Request::Change && action != Request::Delete) return;
    ctx_.action = action;
    ctx_.recno = action == Request::Add ? 0 : file_.recno();
    if (def_.on_open) def_.on_open(st_);
    if (st_.GLO.REQUEST == Request::Add && def_.defaults) def_.defaults(st_);
    if (action == Request::Delete)
        for (int n = first_data_; n < save_point_; ++n) s_.disable(n);
    s_.open();
    s_.select(action == Request::Delete ? final_stop_ : entry_point_);

    // 4. The loop.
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
                fk.run(st_, ctx_);
                s_.display();
                extra = true;
                break;
            }
        if (extra) continue;
        if (n == entry_point_) {
            // Reached going back: Esc leaves; Up or Shift-Tab stays on the first field.
            if (k == K_ESC) {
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
            if (k == K_ENTER || k == K_CTRL_ENTER) s_.select(save_point_);
            continue;
        }
        if (n >= first_data_ && n < save_point_) {
            if (k == K_ESC && def_.fields.at(static_cast<size_t>(n - first_data_)).kind == FormField::Kind::Lookup)
                continue;   // passed going back
            Check c = field_checks(n);
            s_.display();
            apply(c, n);
        }
    }
}

}  // namespace

void run_form(Station& st, const FormDef& def) {
    FormRun r(st, def);
    r.run();
}

}  // namespace orb
