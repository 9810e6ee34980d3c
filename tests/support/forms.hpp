// Stations for the form and list tests: several on one data directory, each
// with a headless terminal and a clock that never sleeps (a test may act when
// a station would sleep, e.g. release a hold the station waits for).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
#include "runtime/base/text.hpp"
#include "shell/engines/browse_list.hpp"
#include "shell/engines/update_form.hpp"
#include "station.hpp"
#include "data/records/layouts/company.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb::testing {

// Fixed date; time moves only by the station's own sleeps, and each sleep
// may run a test's action.
class HookClock : public FixedClock {
public:
    HookClock() : FixedClock(date_from_ymd(2026, 12, 22)) {}
    void sleep_ms(int64_t ms) override {
        FixedClock::sleep_ms(ms);
        if (on_sleep) on_sleep();
    }
    std::function<void()> on_sleep;
};

// One station on DIR with its files open.
struct Desk {
    explicit Desk(const std::filesystem::path& dir) : clock(std::make_shared<HookClock>()) {
        auto t = std::make_unique<HeadlessTerminal>();
        term = t.get();
        st = std::make_unique<Station>(dir, std::move(t), clock);
        st->COM.NETWORKED = "Y";   // shared with the other stations of the test
        G_OPENFILES(*st);
    }
    Station& operator*() { return *st; }
    Station* operator->() { return st.get(); }
    HeadlessTerminal& t() { return *term; }

    std::shared_ptr<HookClock> clock;
    HeadlessTerminal* term = nullptr;
    std::unique_ptr<Station> st;
};

// A data directory with station A on it; T is A's terminal.
struct DeskTest : ::testing::Test {
    DataDir dir;
    Desk a{dir.path()};
    HeadlessTerminal& t = a.t();
};

// Runs a procedure with the script (see run_script).
inline void drive(Desk& d, const std::function<void(Station&)>& proc) {
    run_script(*d.term, [&] { proc(*d); });
}

// The message line of a full-screen form with its message on ROW.
inline std::string message_line(const HeadlessTerminal& t, int row = 2) { return trimmed(t.text(row, 26, 30)); }

// Rows ROW.. ROW+ROWS-1 of a list area, from COL for WIDTH characters, trimmed.
inline std::vector<std::string> list_rows(const HeadlessTerminal& t, int row, int col, int width, int rows) {
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) {
        std::string s = trimmed(t.text(row + r, col, width));
        if (!s.empty()) out.push_back(s);
    }
    return out;
}

// The highlighted row (1..ROWS) of a list area drawn white on black, 0 none.
inline int highlighted_row(const HeadlessTerminal& t, int row, int col, int rows) {
    int found = 0;
    for (int r = 0; r < rows; ++r)
        if (t.cell(row + r, col).bg == 7) found = found ? -1 : r + 1;
    return found;
}

// ---- a small client form and list on the engines, for testing the engines

// The test form's fields, by handle: on the screen field 2 number (unique),
// 3 name, 4 price class 1..3, 5 a memo of 2 x 20.
enum class TestClientField { Number, Name, Class, Comments, Count };

inline FormDef make_client_form(bool unique_number) {
    using F = TestClientField;
    FormField number = entry(F::Number, 4, 27, &ClientsRec::CLIENT_NO, Picture::number(5)).label(4, 10, "NUMBER");
    if (unique_number) number.unique(CLIENTS_KEYS::CLI_NO_KEY);
    return FormDef{
        .file = &DataFiles::CLIENTS,
        .help = "UCHELP",
        .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double, .title = "TEST CLIENT"},
        .message_row = 2,
        .fields = {
            number,
            entry(F::Name, 5, 27, &ClientsRec::CLIENT, Picture::text(32)).label(5, 10, "NAME"),
            entry(F::Class, 6, 27, &ClientsRec::PRICECLASS, Picture::number(1)).label(6, 10, "CLASS").range(1, 3),
            memo(F::Comments, 8, 6, 2, 20, &ClientsRec::COMMENTS),
        },
    };
}

inline void TEST_CLI_FORM(Station& st) {
    static const FormDef form = make_client_form(true);
    run_form(st, form);
}

// Five rows from line 5, column 3; names at column 3, phones at column 42;
// the find field (8 wide) on line 2 at column 17.
constexpr int kListRow = 5, kListCol = 3, kListRows = 5;

inline ListDef make_client_list() {
    return ListDef{
        .file = &DataFiles::CLIENTS,
        .key = CLIENTS_KEYS::CLIENT_KEY,
        .help = "VCHELP",
        .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double},
        .texts = {{2, 3, "Find Client :"}},
        .area = {.row = kListRow, .col = kListCol, .rows = kListRows, .cols = 60},
        .columns = {column(1, &ClientsRec::CLIENT, Picture::text(32)),
                    column(40, &ClientsRec::DAYPHONE, Picture::phone())},
        .locator = {.row = 2, .col = 17, .width = 8, .field = CLIENTS_FIELDS::CLIENT},
        .form = TEST_CLI_FORM,
        .number_key = CLIENTS_KEYS::CLI_NO_KEY,
    };
}

inline void TEST_CLI_LIST(Station& st) {
    static const ListDef list = make_client_list();
    run_list(st, list);
}

inline std::vector<std::string> shown_names(const HeadlessTerminal& t) {
    return list_rows(t, kListRow, kListCol, 32, kListRows);
}
inline int shown_highlight(const HeadlessTerminal& t) { return highlighted_row(t, kListRow, kListCol, kListRows); }

}  // namespace orb::testing
