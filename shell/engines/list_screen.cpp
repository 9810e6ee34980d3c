// The screens that hold a list, run once for all of them on the screen,
// form and list engines.
#include "shell/engines/list_screen.hpp"

#include <stdexcept>

#include "runtime/console/keys.hpp"

namespace orb {

bool store_into(Station& st, KeyedFile& file, int64_t recno, const std::function<void()>& set) {
    if (!hold_record(st, file, recno)) {
        stop_on_error(st, file, Request::Change);
        return false;
    }
    set();
    if (!file.put()) {
        stop_on_error(st, file, Request::Change);
        return false;
    }
    return true;
}

namespace {

class ScreenRun {
public:
    ScreenRun(Station& st, const ScreenDef& def)
        : st_(st), def_(def), request_(st.GLO.REQUEST), s_(st.con, def.window, def.help), bl_(st, def.list),
          ctx_{st, s_, bl_, request_} {}

    void run();

private:
    void declare();
    int field_of(FieldId id) const;
    const ScreenKey* table_key(int key) const;
    static bool accepted(const ScreenKey& k, KeyAt where) {
        return (static_cast<int>(k.at) & static_cast<int>(where)) != 0;
    }
    void display_header();
    void go(const Go& where);
    void header_key(int n, int key);
    void enter_list();
    void list_key(int key);
    bool line_form(Request request);

    Station& st_;
    const ScreenDef& def_;
    const Request request_;
    Screen s_;
    BrowseList bl_;
    ScreenCtx ctx_;
    int entry_ = 0, between_ = 0, list_ = 0;
    std::vector<int> header_;  // the screen's field of each header field
    bool leaving_ = false;
};

void ScreenRun::declare() {
    for (const TextAt& t : def_.texts) add_text(s_, t);
    entry_ = s_.hidden();
    for (size_t i = 0; i < def_.header.size(); ++i) {
        const ScreenField& f = def_.header[i];
        // Hooks name the header fields by handle: each has one of its own.
        if (!f.id) throw std::logic_error("a header field without a handle");
        for (size_t j = 0; j < i; ++j)
            if (def_.header[j].id == f.id)
                throw std::logic_error("header field " + f.id.describe() + " declared twice");
        header_.push_back(s_.entry(f.row, f.col, f.pic, f.var(st_)));
    }
    between_ = s_.hidden();
    const ListArea& a = def_.list.area;
    list_ = s_.list(a.row, a.col, a.rows, a.cols, bl_.highlight_var());
    bl_.attach(s_, list_);
    for (const ScreenKey& k : def_.keys) s_.alert(k.key);
    s_.alert(K_CTRL_ENTER);   // on a header field: every field again from the first
    s_.before_key = [this] {
        st_.GLO.REQUEST = request_;
        if (def_.on_refresh) def_.on_refresh(ctx_);
        for (const ShowAt& v : def_.shows) s_.show(v.row, v.col, v.pic, v.var(st_));
    };
}

int ScreenRun::field_of(FieldId id) const {
    for (size_t i = 0; i < def_.header.size(); ++i)
        if (def_.header[i].id == id) return header_[i];
    throw std::logic_error("no header field " + id.describe() + " on the screen");
}

const ScreenKey* ScreenRun::table_key(int key) const {
    for (const ScreenKey& k : def_.keys)
        if (k.key == key) return &k;
    return nullptr;
}

void ScreenRun::display_header() {
    for (int n : header_) s_.display(n);
}

void ScreenRun::go(const Go& where) {
    display_header();   // a hook may have changed what the header shows
    switch (where.to()) {
        case Go::To::Next: break;   // where the screen has put the cursor
        case Go::To::Header:
            if (header_.empty()) leaving_ = true;
            else s_.select(header_.front());
            break;
        case Go::To::Field: s_.select(field_of(where.id())); break;
        case Go::To::List: enter_list(); break;
        case Go::To::Leave: leaving_ = true; break;
    }
}

void ScreenRun::header_key(int n, int key) {
    if (key == K_CTRL_ENTER && !s_.selecting_all()) {
        s_.update();
        s_.select(entry_);
        s_.select_all();
        return;
    }
    if (const ScreenKey* k = table_key(key)) {
        if (accepted(*k, KeyAt::Header)) {
            k->run(ctx_);
            st_.GLO.REQUEST = request_;
            if (ctx_.leaving) return;
            display_header();
        } else {
            s_.beep();   // it acts on the lines
        }
        s_.select(n);
        return;
    }
    // Completed (Enter, Tab, Down, or Ctrl-Enter passing every field).
    const ScreenField& f = def_.header.at(static_cast<size_t>(n - header_.front()));
    const Go where = f.complete_fn ? f.complete_fn(ctx_) : Go::next();
    display_header();
    go(where);
}

// The cursor into the list; an empty list gets its first line at once, and
// one that still has none sends the cursor where on_list_empty says.
void ScreenRun::enter_list() {
    for (;;) {
        bl_.draw();
        if (bl_.count() == 0 && def_.list.form && !line_form(Request::Add)) {
            ctx_.in_list = false;
            const Go where = def_.on_list_empty ? def_.on_list_empty(ctx_) : Go::header();
            if (where.to() == Go::To::List) continue;   // other lines to go to (another order chosen)
            go(where.to() == Go::To::Next ? Go::header() : where);
            return;
        }
        bl_.draw();
        ctx_.in_list = true;
        s_.select(list_);
        return;
    }
}

// The list's form on a new line (a cleared record with the limit's values)
// or on the highlighted one; the page follows what it wrote. True when it
// wrote. A list without a form writes nothing.
bool ScreenRun::line_form(Request request) {
    if (!def_.list.form) return false;
    KeyedFile& file = bl_.file();
    if (request == Request::Add) {
        file.clear();
        if (def_.list.limit.set) def_.list.limit.set(st_);
    } else if (!bl_.read_highlighted()) {   // gone meanwhile
        bl_.refill();
        return false;
    }
    if (!bl_.call_form(request)) return false;
    if (request == Request::Delete) bl_.refill();
    else bl_.page_around(file.recno());
    return true;
}

void ScreenRun::list_key(int key) {
    const ScreenKey* k = table_key(key);
    if (k && accepted(*k, KeyAt::List)) {
        if (bl_.count() > 0) bl_.read_highlighted();   // the keys act on the line under the cursor
        k->run(ctx_);
        if (ctx_.leaving) {
            st_.GLO.REQUEST = request_;
            return;
        }
    } else if (key == K_INS) {
        line_form(Request::Add);
    } else if (key == K_ENTER || key == K_CTRL_ENTER) {
        line_form(Request::Change);
    } else if (key == K_DEL) {
        line_form(Request::Delete);
    } else if (bl_.count() == 0 || !bl_.move(key)) {
        s_.beep();
    }
    st_.GLO.REQUEST = request_;
    bl_.draw();
    if (bl_.count() == 0) enter_list();   // its last line gone
    else s_.select(list_);
}

void ScreenRun::run() {
    declare();
    if (def_.on_open) def_.on_open(ctx_);
    s_.open();
    bl_.draw();
    if (def_.on_start) go(def_.on_start(ctx_));
    else if (header_.empty()) enter_list();
    else s_.select(header_.front());
    while (!leaving_ && !ctx_.leaving) {
        const int k = s_.accept();
        const int n = s_.field();
        if (k == K_CTRL_ESC) break;
        if (n == entry_) {
            if (k == K_ESC) break;
            continue;   // a Ctrl-Enter pass goes on to the header
        }
        if (n == between_) {
            if (k == K_ESC) {   // back from the list
                ctx_.in_list = false;
                go(def_.on_leave_list ? def_.on_leave_list(ctx_) : Go::header());
            } else {
                enter_list();
            }
            continue;
        }
        if (n == list_) {
            if (k != K_ESC) list_key(k);   // Esc: on to the field before the list
            continue;
        }
        header_key(n, k);
    }
    if (def_.on_close) def_.on_close(ctx_);
    st_.GLO.REQUEST = request_;
}

}  // namespace

void run_screen(Station& st, const ScreenDef& def) {
    ScreenRun r(st, def);
    r.run();
}

}  // namespace orb
