// The engine of screens that hold a list, on a small screen of its own: the
// payments of one order. Its header field is the order number; the list
// shows the order's payments (PAYMENTS by PMT:ORDER_KEY, limited to that
// number) and adds, changes and deletes them through a small payment form;
// the totals hook sums the order's payments before every key and fills the
// rows again when they changed on file; F2 acts on the highlighted payment
// (in the list only), F5 anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/console/palette.hpp"
#include "runtime/console/windows.hpp"
#include "shell/engines/legend.hpp"
#include "shell/engines/list_screen.hpp"
#include "support/forms.hpp"
#include "data/records/layouts/payments.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Rows = std::vector<std::string>;

constexpr int kOrderRow = 2, kOrderCol = 12;   // the header field
constexpr int kNoteRow = 3;                    // the second header field of the two-field screen
constexpr int kFirstRow = 5, kRows = 5;        // the list area
constexpr int kTotalRow = 12, kTotalCol = 20;

// The fields of the payment form and the header fields of the screen, by handle.
enum class PaymentField { Reference, Amount, Count };
enum class HeaderField { Order, Note, Count };

template <class T>
Var held(T& v) {
    return [&v](Station&) { return Binding(&v); };
}

struct PaymentsScreen : DeskTest {
    // What the hooks saw.
    int32_t order = 0;
    double total = 0;
    uint64_t rows_of = 0;
    int refreshes = 0, completes = 0, leave_list = 0, list_empty = 0, closes = 0, f2_runs = 0, f5_runs = 0;
    bool closed_in_list = false;
    std::string f2_saw;
    std::vector<Request> form_requests;
    Request request_at_key = Request::Done;
    // Where the hooks send the cursor, and the order the header's hook
    // picks in place of the one typed (0: the one typed), as a choosing list would.
    Go after_order = Go::list();
    int32_t picks = 0;
    Go after_list = Go::header();
    Str<15> note{};

    FormDef payment_form{
        .file = &DataFiles::PAYMENTS,
        .help = "OEHELP",
        .window = {.row = 14, .col = 10, .rows = 7, .cols = 50, .frame = Frame::Double, .title = " Payment "},
        .message_row = 2,
        .fields = {entry(PaymentField::Reference, 4, 15, &PaymentsRec::REFERENCE, Picture::text(15))
                       .label(4, 3, "REFERENCE"),
                   entry(PaymentField::Amount, 5, 15, &PaymentsRec::PAYMENT, Picture::number(10, 2))
                       .label(5, 3, "AMOUNT")},
    };

    ScreenDef def() {
        return ScreenDef{
            .help = "OEHELP",
            .window = bare_screen(),
            .texts = joined({{kOrderRow, 3, "Order :"}, {kTotalRow, 3, "TOTAL"}},
                            {legend(24, {{3, "[F2]", "Mark"}, {20, "[F5]", "Count"}})}),
            .shows = {{kTotalRow, kTotalCol, Picture::money(12), held(total)}},
            .header = {header_entry(HeaderField::Order, kOrderRow, kOrderCol, held(order), Picture::number(5))
                           .on_complete([this](ScreenCtx& c) {
                               ++completes;
                               c.st.GLO.REQUEST = Request::Done;   // as a choosing list leaves it
                               if (picks) order = picks;
                               c.list.renew_limit();
                               c.list.first_page();
                               return after_order;
                           })},
            .list = {.file = &DataFiles::PAYMENTS,
                     .key = PAYMENTS_KEYS::ORDER_KEY,
                     .area = {.row = kFirstRow, .col = 1, .rows = kRows, .cols = 60},
                     .columns = {column(1, &PaymentsRec::REFERENCE, Picture::text(15)),
                                 column(20, &PaymentsRec::PAYMENT, Picture::money(12))},
                     .form = [this](Station& st) {
                         form_requests.push_back(st.GLO.REQUEST);
                         run_form(st, payment_form);
                     },
                     .limit = {.parts = 1, .set = [this](Station& st) { st.PMT.ORDER_NUM = order; }}},
            .keys = {{K_F(2), KeyAt::List, [this](ScreenCtx& c) {
                          ++f2_runs;
                          f2_saw = c.st.PMT.REFERENCE.view();
                      }},
                     {K_F(5), KeyAt::Anywhere, [this](ScreenCtx&) { ++f5_runs; }}},
            .on_refresh = [this](ScreenCtx& c) {
                ++refreshes;
                request_at_key = c.st.GLO.REQUEST;
                uint64_t rows = 0;
                total = 0;
                for (const auto& [rn, p] : payments(c.st, order)) {
                    total += p.PAYMENT;
                    rows = rows * 1000003 + static_cast<uint64_t>(rn) * 31 + static_cast<uint64_t>(p.PAYMENT * 100);
                }
                if (rows != rows_of) {
                    rows_of = rows;
                    c.list.refill();
                    c.list.draw();
                }
            },
            .on_leave_list = [this](ScreenCtx&) {
                ++leave_list;
                return after_list;
            },
            .on_list_empty = [this](ScreenCtx&) {
                ++list_empty;
                return Go::header();
            },
            .on_close = [this](ScreenCtx& c) {
                ++closes;
                closed_in_list = c.in_list;
            },
        };
    }

    void SetUp() override {
        a->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    }

    // The payments of order NUM on file, with their record numbers; the buffer is kept.
    static std::vector<std::pair<int64_t, PaymentsRec>> payments(Station& st, int32_t num) {
        const RecordCopy was = copy_record(st.PAYMENTS);
        std::vector<std::pair<int64_t, PaymentsRec>> out;
        st.PAYMENTS.clear();
        st.PMT.ORDER_NUM = num;
        st.PAYMENTS.set_from(PAYMENTS_KEYS::ORDER_KEY);
        while (st.PAYMENTS.next() && st.PMT.ORDER_NUM == num) out.emplace_back(st.PAYMENTS.recno(), st.PMT);
        restore_record(st.PAYMENTS, was);
        return out;
    }
    void pay(int32_t num, const char* reference, double amount) {
        put_record(a->PAYMENTS, [&](PaymentsRec& p) {
            p.ORDER_NUM = num;
            p.REFERENCE = reference;
            p.PAYMENT = amount;
        });
    }
    void run(Request request = Request::Done) {
        a->GLO.REQUEST = request;
        const ScreenDef screen = def();
        drive(a, [&](Station& st) { run_screen(st, screen); });
    }
    // A payment entered on the form: its reference and amount.
    HeadlessTerminal& new_payment(const char* reference, const char* amount) {
        return t.type(reference).key(K_ENTER).type(amount).key(K_ENTER);
    }

    Rows shown() const { return list_rows(t, kFirstRow, 1, 40, kRows); }
    int hl() const { return highlighted_row(t, kFirstRow, 1, kRows); }
    std::string total_shown() const { return trimmed(t.text(kTotalRow, kTotalCol, 12)); }
    bool form_open() const { return t.shows(" Payment "); }
    // The cursor waits on a header field (the list shows none).
    bool on_header(int row = kOrderRow) const { return t.cursor().row == row; }
    bool on_list() const { return t.cursor().row == 0; }
};

std::string row(const char* reference, const char* amount) {
    std::string r = reference;
    r.resize(19, ' ');
    return r + std::string(12 - std::string(amount).size(), ' ') + amount;
}

// ---------------------------------------------------------------- focus

TEST_F(PaymentsScreen, TheCursorGoesFromTheHeaderIntoTheListAndBack) {
    pay(7, "CHECK 1", 10);
    pay(7, "CHECK 2", 20);
    pay(8, "CASH", 5);
    t.then([&] {
         EXPECT_TRUE(on_header());
         EXPECT_EQ(shown(), Rows{}) << "no order yet";
         EXPECT_EQ(t.text(24, 3, 9), "[F2] Mark");
         EXPECT_EQ(t.cell(24, 3).fg, kKeyFg);
         EXPECT_EQ(t.cell(24, 8).fg, kPlainFg);
     })
        .type("7")
        .key(K_ENTER)   // completed: the list of order 7
        .then([&] {
            EXPECT_TRUE(on_list());
            EXPECT_EQ(shown(), (Rows{row("CHECK 1", "$10.00"), row("CHECK 2", "$20.00")}));
            EXPECT_EQ(hl(), 1);
        })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(hl(), 2); })
        .key(K_ESC)   // out of the list: the leave hook, then the order number
        .then([&] {
            EXPECT_EQ(leave_list, 1);
            EXPECT_TRUE(on_header());
        })
        .type("8")
        .key(K_CTRL_ENTER)   // every field from the first, the one typed in taken first
        .then([&] {
            EXPECT_EQ(completes, 2);
            EXPECT_TRUE(on_list());
            EXPECT_EQ(shown(), Rows{row("CASH", "$5.00")}) << "the limit follows the header";
        })
        .then([&] { picks = 7; })
        .key(K_ESC)
        .key(K_ENTER)   // the hook picks order 7 in place of 8: the header shows it
        .then([&] {
            EXPECT_EQ(trimmed(t.text(kOrderRow, kOrderCol, 5)), "7");
            EXPECT_EQ(shown().size(), 2u);
        })
        .key(K_ESC)
        .key(K_ESC);   // from the order number: out
    run();
    EXPECT_EQ(leave_list, 3);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(closed_in_list);
}

TEST_F(PaymentsScreen, HooksSendTheCursorToTheFieldTheyName) {
    pay(7, "CHECK 1", 10);
    struct Case {
        const char* what;
        Go after_list;
        int row;   // where the cursor waits after Esc from the list; 0: the screen is left
    };
    const Case cases[] = {
        {"on, backwards: the last header field", Go::next(), kNoteRow},
        {"a field by its handle", Go::field(HeaderField::Order), kOrderRow},
        {"the first header field", Go::header(), kOrderRow},
        {"out of the screen", Go::leave(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        after_order = Go::next();   // on to the note, and from there into the list
        after_list = c.after_list;
        closes = 0;
        ScreenDef screen = def();
        screen.header.push_back(header_entry(HeaderField::Note, kNoteRow, kOrderCol, held(note), Picture::text(15)));
        t.type("7")
            .key(K_ENTER)
            .then([&] { EXPECT_TRUE(on_header(kNoteRow)); })
            .key(K_ENTER)
            .then([&] { EXPECT_EQ(shown(), Rows{row("CHECK 1", "$10.00")}); })
            .key(K_ESC);
        if (c.row) t.then([&] { EXPECT_TRUE(on_header(c.row)) << t.cursor().row; }).key(K_CTRL_ESC);
        drive(a, [&](Station& st) { run_screen(st, screen); });
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(PaymentsScreen, HandlesThatNameNoFieldOrTwoAreFaultsOfTheDeclaration) {
    {
        SCOPED_TRACE("a hook names a handle no header field has");
        after_order = Go::field(HeaderField::Note);
        t.type("7").key(K_ENTER);
        const ScreenDef screen = def();
        EXPECT_THROW(run_screen(*a, screen), std::logic_error);
        EXPECT_EQ(t.keys_left(), 0u) << "refused when the hook sent the cursor there";
    }
    for (FieldId second : {FieldId(HeaderField::Order), FieldId()}) {
        SCOPED_TRACE(second ? "two fields with one handle" : "a field without a handle");
        ScreenDef screen = def();
        screen.header.push_back(header_entry(second, kNoteRow, kOrderCol, held(note), Picture::text(15)));
        EXPECT_THROW(run_screen(*a, screen), std::logic_error) << "refused before the first key";
    }
}

// ---------------------------------------------------------------- the totals and the line form

TEST_F(PaymentsScreen, TheTotalsHookRunsBeforeEveryKeyAndFollowsEveryLine) {
    pay(7, "CHECK 1", 10);
    pay(7, "CHECK 2", 20);
    int before = 0;
    t.type("7")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(total_shown(), "$30.00");
            EXPECT_EQ(request_at_key, Request::Change) << "the screen's request, put back before every key";
            before = refreshes;
        })
        .keys({K_DOWN, K_UP, 'x'})   // a move inside the page, another, a bell
        .then([&] {
            EXPECT_EQ(refreshes - before, 3);
        })
        .key(K_INS);   // a new payment, on a record of order 7
    new_payment("CHECK 3", "40")
        .then([&] {
            EXPECT_EQ(total_shown(), "$70.00");
            EXPECT_EQ(shown().size(), 3u);
            EXPECT_EQ(hl(), 3) << "the new line";
        })
        .key(K_ENTER)   // changed: 40 becomes 45
        .key(K_ENTER)
        .type("45")
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(total_shown(), "$75.00");
            EXPECT_EQ(shown()[2], row("CHECK 3", "$45.00"));
        })
        .key(K_UP)
        .key(K_DEL)   // CHECK 2 deleted
        .key(K_ENTER)
        .then([&] {
            EXPECT_EQ(total_shown(), "$55.00");
            EXPECT_EQ(shown(), (Rows{row("CHECK 1", "$10.00"), row("CHECK 3", "$45.00")}));
        })
        .key(K_ENTER)   // a change abandoned
        .key(K_ESC)
        .then([&] { EXPECT_EQ(total_shown(), "$55.00"); })
        .keys({K_ESC, K_ESC});
    run(Request::Change);
    EXPECT_EQ(form_requests, (std::vector<Request>{Request::Add, Request::Change, Request::Delete, Request::Change}));
    EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    const auto stored = payments(*a, 7);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].second.REFERENCE, "CHECK 3");
    EXPECT_DOUBLE_EQ(stored[1].second.PAYMENT, 45);
}

TEST_F(PaymentsScreen, AnEmptyListOpensTheFormAtOnce) {
    t.type("9")
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(form_open());
            EXPECT_EQ(a->PMT.ORDER_NUM, 9) << "a new line carries the limit's value";
        })
        .key(K_ESC)   // abandoned: back on the header
        .then([&] {
            EXPECT_FALSE(form_open());
            EXPECT_EQ(list_empty, 1);
            EXPECT_TRUE(on_header());
        })
        .key(K_ENTER);   // again, and this time a payment is entered
    new_payment("FIRST", "12.5")
        .then([&] {
            EXPECT_TRUE(on_list());
            EXPECT_EQ(shown(), Rows{row("FIRST", "$12.50")});
            EXPECT_EQ(total_shown(), "$12.50");
        })
        .key(K_DEL)   // its only line deleted: the form opens again by itself
        .key(K_ENTER)
        .then([&] { EXPECT_TRUE(form_open()); })
        .key(K_ESC)
        .then([&] {
            EXPECT_EQ(list_empty, 2);
            EXPECT_TRUE(on_header());
            EXPECT_EQ(total_shown(), "$0.00");
        })
        .key(K_ESC);
    run();
    EXPECT_EQ(form_requests,
              (std::vector<Request>{Request::Add, Request::Add, Request::Delete, Request::Add}));
    EXPECT_EQ(leave_list, 0) << "the list was never left with Esc";
}

TEST_F(PaymentsScreen, AListEmptiedByAnotherStation) {
    struct Case {
        const char* what;
        std::vector<int> keys;   // pressed once the other station has deleted the lines
        int beeps;
    };
    const Case cases[] = {
        {"Enter on a line gone meanwhile", {K_ENTER}, 0},
        {"Del on a line gone meanwhile", {K_DEL}, 0},
        {"a move once the rows are gone", {'x', K_DOWN}, 2},
    };
    Desk b{dir.path()};
    int32_t num = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++num;
        pay(num, "CHECK 1", 10);
        pay(num, "CHECK 2", 20);
        form_requests.clear();
        list_empty = 0;
        const int beeps = t.beeps();
        t.type(std::to_string(num))
            .key(K_ENTER)
            .then([&] {
                for (const auto& [rn, p] : payments(*b, num)) {
                    ASSERT_TRUE(b->PAYMENTS.get_recno(rn));
                    ASSERT_TRUE(b->PAYMENTS.del()) << b->error();
                }
            });
        for (int k : c.keys) t.key(k);
        t.then([&] {
             EXPECT_TRUE(form_open()) << t.screen_text();
             EXPECT_EQ(shown(), Rows{});
             EXPECT_EQ(a->PMT.ORDER_NUM, num);
         })
            .key(K_ESC)   // the add abandoned: back on the header
            .then([&] {
                EXPECT_TRUE(on_header());
                EXPECT_EQ(total_shown(), "$0.00");
            })
            .key(K_ESC);
        run();
        EXPECT_EQ(form_requests, std::vector<Request>{Request::Add});
        EXPECT_EQ(list_empty, 1);
        EXPECT_EQ(t.beeps() - beeps, c.beeps);
    }
}

// ---------------------------------------------------------------- the key table

TEST_F(PaymentsScreen, KeysOfTheTableActOnlyWhereTheyAreAccepted) {
    pay(7, "CHECK 1", 10);
    pay(7, "CHECK 2", 20);
    t.key(K_F(2))   // a key of the lines, on the header: the bell
        .key(K_F(5))
        .then([&] {
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_EQ(f2_runs, 0);
            EXPECT_EQ(f5_runs, 1);
            EXPECT_TRUE(on_header());
        })
        .type("7")
        .key(K_ENTER)
        .key(K_F(2))   // in the list: on the highlighted payment
        .then([&] { EXPECT_EQ(f2_saw, "CHECK 1"); })
        .key(K_DOWN)
        .key(K_F(2))
        .key(K_F(5))
        .then([&] {
            EXPECT_EQ(f2_runs, 2);
            EXPECT_EQ(f2_saw, "CHECK 2");
            EXPECT_EQ(f5_runs, 2);
            EXPECT_EQ(t.beeps(), 1);
            EXPECT_TRUE(on_list());
            EXPECT_EQ(hl(), 2);
        })
        .key(K_F(9))   // no key of the table, nor of the list
        .then([&] { EXPECT_EQ(t.beeps(), 2); })
        .key(K_F(1))
        .then([&] { EXPECT_TRUE(t.shows("This is where an order is taken")); })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(on_list()); })
        .keys({K_ESC, K_ESC});
    run();
}

// ---------------------------------------------------------------- lines only shown

// Without a form the lines are only shown: an empty list is entered as it
// is, and Ins, Enter, Ctrl-Enter and Del do nothing there.
TEST_F(PaymentsScreen, AListWithoutAFormOnlyShowsItsLines) {
    pay(7, "CHECK 1", 10);
    pay(7, "CHECK 2", 20);
    ScreenDef d = def();
    d.list.form = nullptr;
    t.type("9")
        .key(K_ENTER)   // no payments: into the empty list all the same
        .then([&] {
            EXPECT_TRUE(on_list());
            EXPECT_FALSE(form_open());
            EXPECT_TRUE(shown().empty());
        })
        .keys({K_INS, K_ENTER, K_DEL})
        .then([&] {
            EXPECT_FALSE(form_open());
            EXPECT_TRUE(on_list());
        })
        .key(K_ESC)
        .then([&] { EXPECT_TRUE(on_header()); })
        .type("7")
        .key(K_ENTER)
        .keys({K_INS, K_ENTER, K_CTRL_ENTER, K_DEL})
        .then([&] {
            EXPECT_FALSE(form_open());
            EXPECT_EQ(shown(), (Rows{row("CHECK 1", "$10.00"), row("CHECK 2", "$20.00")}));
        })
        .key(K_DOWN)
        .then([&] { EXPECT_EQ(hl(), 2); })
        .keys({K_ESC, K_ESC});
    a->GLO.REQUEST = Request::Done;
    drive(a, [&](Station& st) { run_screen(st, d); });
    EXPECT_TRUE(form_requests.empty());
    EXPECT_EQ(list_empty, 0);
    EXPECT_EQ(payments(*a, 7).size(), 2u);
    EXPECT_TRUE(payments(*a, 9).empty());
}

// A key's action may end the screen: nothing more is done for its key --
// not even the form that a list emptied by the action would open -- and
// the screen is left with its request as it was called.
TEST_F(PaymentsScreen, AKeysActionMayLeaveTheScreen) {
    const int64_t only = put_record(a->PAYMENTS, [](PaymentsRec& p) {
        p.ORDER_NUM = 7;
        p.REFERENCE = "CHECK 1";
        p.PAYMENT = 10;
    });
    ScreenDef d = def();
    int runs = 0;
    d.keys.push_back({K_F(6), KeyAt::Anywhere, [&](ScreenCtx& c) {
                          ++runs;
                          c.st.GLO.REQUEST = Request::Add;
                          if (c.in_list && c.st.PAYMENTS.get_recno(only)) c.st.PAYMENTS.del();
                          c.leave();
                      }});
    struct Case {
        const char* what;
        bool in_list;
    };
    for (const Case c : {Case{"from the header", false}, Case{"from the list, emptying it", true}}) {
        SCOPED_TRACE(c.what);
        closes = 0;
        form_requests.clear();
        if (c.in_list) t.type("7").key(K_ENTER);
        t.key(K_F(6));
        a->GLO.REQUEST = Request::Change;
        drive(a, [&](Station& st) { run_screen(st, d); });
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(closed_in_list, c.in_list);
        EXPECT_TRUE(form_requests.empty()) << "no form opened after the key";
        EXPECT_EQ(a->GLO.REQUEST, Request::Change);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(payments(*a, 7).empty());
}

// ---------------------------------------------------------------- leaving

TEST_F(PaymentsScreen, EscAndCtrlEscLeaveAndSayFromWhere) {
    pay(7, "CHECK 1", 10);
    struct Case {
        const char* what;
        Go after_order;
        std::vector<int> keys;   // after the order is chosen
        int leave_list;
        bool in_list;
    };
    const Case cases[] = {
        {"Ctrl-Esc in the list", Go::list(), {K_CTRL_ESC}, 0, true},
        {"Ctrl-Esc on the header", Go::list(), {K_ESC, K_CTRL_ESC}, 1, false},
        {"Esc from the list, Esc on the header", Go::list(), {K_ESC, K_ESC}, 1, false},
        {"the header field's hook leaves", Go::leave(), {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leave_list = closes = 0;
        after_order = c.after_order;
        t.type("7").key(K_ENTER);
        for (int k : c.keys) t.key(k);
        run(Request::Delete);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(leave_list, c.leave_list);
        EXPECT_EQ(closed_in_list, c.in_list);
        EXPECT_EQ(a->GLO.REQUEST, Request::Delete) << "as the screen was called";
        EXPECT_EQ(payments(*a, 7).size(), 1u);
    }
}

}  // namespace
}  // namespace orb
