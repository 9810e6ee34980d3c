// Fields by handle and the "follows its source until typed over" modifier of
// the form engine, on small client forms run on a headless station.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "support/forms.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {
namespace {

using namespace orb::testing;

// ---------------------------------------------------------------- handles

// Two versions of one form: the second has a field inserted before the
// price class. A check on the name jumps to the price class by handle.
enum class Short { Number, Name, Class, Count };
enum class Long { Number, Name, Inserted, Class, Count };
enum class Elsewhere { Field, Count };

template <class E>
FormDef jumping_form() {
    std::vector<FormField> fields = {
        entry(E::Number, 4, 27, &ClientsRec::CLIENT_NO, Picture::number(5)),
        entry(E::Name, 5, 27, &ClientsRec::CLIENT, Picture::text(32)).check([](Station& st, FormCtx&) {
            return st.CLI.CLIENT == "JUMP" ? Check::go(E::Class, true) : Check::pass();
        }),
    };
    if constexpr (requires { E::Inserted; })
        fields.push_back(entry(E::Inserted, 6, 27, &ClientsRec::ADD1, Picture::text(32)));
    fields.push_back(entry(E::Class, 8, 27, &ClientsRec::PRICECLASS, Picture::number(1)));
    return FormDef{
        .file = &DataFiles::CLIENTS,
        .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double},
        .fields = std::move(fields),
    };
}

struct Handles : DeskTest {
    void add_with(const FormDef& def) {
        a->CLIENTS.clear();
        a->GLO.REQUEST = Request::Add;
        drive(a, [&](Station& st) { run_form(st, def); });
    }
};

TEST_F(Handles, AJumpReachesItsFieldWhereverTheFieldStands) {
    for (const FormDef& def : {jumping_form<Short>(), jumping_form<Long>()}) {
        SCOPED_TRACE(def.fields.size());
        t.type("1").key(K_ENTER).type("JUMP").key(K_ENTER)
            .then([&] { EXPECT_EQ(t.cursor().row, 8); })   // the price class, past any field between
            .type("3").key(K_ENTER);
        add_with(def);
        ASSERT_EQ(a->GLO.REQUEST, Request::Done);
        EXPECT_EQ(stored_client(*a, a->CLIENTS.recno()).PRICECLASS, 3);
        EXPECT_TRUE(stored_client(*a, a->CLIENTS.recno()).ADD1.blank());
        a->CLIENTS.del();
    }
}

// A form whose fields and handles do not match one to one is refused
// before anything is shown or written.
TEST_F(Handles, AFormWhoseHandlesDoNotMatchItsFieldsIsRefusedWhenDeclared) {
    struct Case {
        const char* what;
        std::function<void(FormDef&)> spoil;
    };
    const std::vector<Case> cases = {
        {"a handle without its field (a field removed)", [](FormDef& d) { d.fields.pop_back(); }},
        {"a field declared twice", [](FormDef& d) { d.fields[2].id = Short::Name; }},
        {"a field without a handle", [](FormDef& d) { d.fields[0].id = FieldId(); }},
        {"a field with the handle of another form", [](FormDef& d) { d.fields[1].id = Elsewhere::Field; }},
        {"a field with a point's handle", [](FormDef& d) { d.fields[1].id = FieldId::save_point(); }},
        {"a follow taken after another form's field",
         [](FormDef& d) {
             d.fields[2].follows(Follows<uint8_t>([](Station&) { return std::optional<uint8_t>(2); })
                                     .after(Elsewhere::Field));
         }},
        {"a follow of another type than its field",
         [](FormDef& d) {
             d.fields[2].follows(Follows<double>([](Station&) { return std::optional<double>(2); })
                                     .after(Short::Name));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormDef def = jumping_form<Short>();
        c.spoil(def);
        a->CLIENTS.clear();
        a->GLO.REQUEST = Request::Add;
        EXPECT_THROW(run_form(*a, def), std::logic_error);
        EXPECT_FALSE(t.shows("Record will be Added"));
        EXPECT_EQ(a->CLIENTS.records(), 0);
    }
}

TEST_F(Handles, AJumpToAHandleTheFormDoesNotHaveFails) {
    FormDef def = jumping_form<Short>();
    def.fields[1].check([](Station&, FormCtx&) { return Check::go(Elsewhere::Field, true); });
    a->CLIENTS.clear();
    a->GLO.REQUEST = Request::Add;
    t.type("1").key(K_ENTER).type("ANY").key(K_ENTER);
    EXPECT_THROW(drive(a, [&](Station& st) { run_form(st, def); }), std::logic_error);
    EXPECT_EQ(a->CLIENTS.records(), 0);
}

// The hooks' view of the fields: the current one, the cursor, values,
// disabling, all by handle.
TEST_F(Handles, HooksAddressFieldsByHandle) {
    using E = Long;
    FormDef def = jumping_form<E>();
    std::vector<std::string> log;
    def.fields[0].on_complete([&](Station&, FormCtx& c) {
        log.push_back(c.is(E::Number) ? "number" : "?");
        c.enable(E::Inserted, false);   // passed over from now on
        c.value(E::Class).set_scaled(2, 0);
    });
    def.fields[1].check([&](Station&, FormCtx& c) {
        log.push_back(c.current() == E::Name ? "name" : "?");
        return Check::pass();
    });
    t.type("1").key(K_ENTER)
        .then([&] { EXPECT_EQ(trimmed(t.text(8, 27, 1)), "2"); })
        .type("X").key(K_ENTER)
        .then([&] { EXPECT_EQ(t.cursor().row, 8); })   // the disabled field passed over
        .key(K_ENTER);
    add_with(def);
    EXPECT_EQ(log, (std::vector<std::string>{"number", "name"}));
    EXPECT_EQ(stored_client(*a, a->CLIENTS.recno()).PRICECLASS, 2);
}

// ---------------------------------------------------------------- following a source

// Number, name, a tax that follows SOURCE when the name is completed, and
// the price class after it. The tax is on line 6.
enum class T { Number, Name, Tax, Class, Count };
constexpr int kTaxRow = 6;

struct Following : DeskTest {
    std::optional<double> source = 5;

    FormDef form(Typed typed, bool into_empty = false) {
        auto from_source = [this](Station&) { return source; };
        Follows<double> f = into_empty
                                ? Follows<double>(from_source).after(T::Name).typed(typed).into_empty_only()
                                : Follows<double>(from_source).after(T::Name).typed(typed);
        return FormDef{
            .file = &DataFiles::CLIENTS,
            .window = {.row = 1, .col = 1, .rows = 25, .cols = 80, .frame = Frame::Double},
            .message_row = 2,
            .fields = {
                entry(T::Number, 4, 27, &ClientsRec::CLIENT_NO, Picture::number(5)),
                entry(T::Name, 5, 27, &ClientsRec::CLIENT, Picture::text(32)),
                entry(T::Tax, kTaxRow, 27, &ClientsRec::TAXPCT, Picture::number(6, 2)).follows(f),
                entry(T::Class, 7, 27, &ClientsRec::PRICECLASS, Picture::number(1)),
            },
        };
    }
    std::string tax_shown() const { return trimmed(t.text(kTaxRow, 27, 6)); }
    // Runs DEF on the buffer at record RN (0: an add); the tax stored.
    double run(const FormDef& def, int64_t rn = 0) {
        if (rn) EXPECT_TRUE(a->CLIENTS.get_recno(rn));
        else a->CLIENTS.clear();
        a->GLO.REQUEST = rn ? Request::Change : Request::Add;
        drive(a, [&](Station& st) { run_form(st, def); });
        EXPECT_EQ(a->GLO.REQUEST, Request::Done);
        return stored_client(*a, a->CLIENTS.recno()).TAXPCT;
    }
};

// Keys from the tax field (the source 5 taken there) to the save; SOURCE
// is the test's, to change on the way.
using Steps = std::function<void(HeadlessTerminal&, std::optional<double>& source)>;

// Back to the name, the source changed, forward again over every field.
void source_becomes(HeadlessTerminal& k, std::optional<double>& source, std::optional<double> v) {
    k.keys({K_UP, K_UP}).then([&source, v] { source = v; }).keys({K_ENTER, K_ENTER, K_ENTER});
}

TEST_F(Following, AFieldFollowsItsSourceUntilTypedOver) {
    struct Case {
        const char* what;
        Steps steps;
        double other_value, once;   // stored tax with Typed::OtherValue, Typed::Once
    };
    const std::vector<Case> cases = {
        {"nothing typed: the new value is taken",
         [](HeadlessTerminal& k, auto& s) { k.key(K_ENTER); source_becomes(k, s, 7); }, 7, 7},
        {"typed over: the typed value stays",
         [](HeadlessTerminal& k, auto& s) { k.type("9").key(K_ENTER); source_becomes(k, s, 7); }, 9, 9},
        {"typed over and back to the form's value",
         [](HeadlessTerminal& k, auto& s) {
             k.type("9").key(K_ENTER).key(K_UP).type("5").key(K_ENTER);
             source_becomes(k, s, 7);
         },
         7, 5},
        {"emptied",
         [](HeadlessTerminal& k, auto& s) { k.type("0").key(K_ENTER); source_becomes(k, s, 7); }, 7, 0},
        {"typed over with the same value (nothing changes)",
         [](HeadlessTerminal& k, auto& s) { k.type("5").key(K_ENTER); source_becomes(k, s, 7); }, 7, 7},
        {"the source has nothing to follow",
         [](HeadlessTerminal& k, auto& s) { k.key(K_ENTER); source_becomes(k, s, std::nullopt); }, 5, 5},
    };
    for (Typed typed : {Typed::OtherValue, Typed::Once})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (typed == Typed::Once ? " (once)" : " (other value)"));
            source = 5;
            t.type("1").key(K_ENTER).type("ACME").key(K_ENTER)
                .then([&] { EXPECT_EQ(tax_shown(), "5.00"); });
            c.steps(t, source);
            EXPECT_DOUBLE_EQ(run(form(typed)), typed == Typed::Once ? c.once : c.other_value);
            a->CLIENTS.del();
        }
}

// The value the form finds is not the form's: with OtherValue a stored
// value stands as the user's; what the form's own hooks write follows.
TEST_F(Following, AStoredValueIsTheUsersAndAValueTheFormPutIsNot) {
    const int64_t rn = put_client(*a, 1, "ACME", 0, "", 3);
    struct Case {
        const char* what;
        Typed typed;
        bool hook_writes;
        double stored;
    };
    for (const Case& c : std::vector<Case>{{"stored, other value", Typed::OtherValue, false, 3},
                                           {"written by on_open, other value", Typed::OtherValue, true, 5},
                                           {"stored, once", Typed::Once, false, 5}}) {
        SCOPED_TRACE(c.what);
        FormDef def = form(c.typed);
        if (c.hook_writes) def.on_open = [](Station& st) { st.CLI.TAXPCT = 4; };
        t.keys({K_ENTER, K_ENTER, K_CTRL_ENTER});
        EXPECT_DOUBLE_EQ(run(def, rn), c.stored);
        a->CLIENTS.get_recno(rn);
        a->CLI.TAXPCT = 3;
        ASSERT_TRUE(a->CLIENTS.put());
    }
}

TEST_F(Following, IntoAnEmptyFieldOnlyAValueTakenStays) {
    t.type("1").key(K_ENTER).type("ACME").key(K_ENTER)
        .then([&] { EXPECT_EQ(tax_shown(), "5.00"); })
        .key(K_ENTER);
    source_becomes(t, source, 7);
    EXPECT_DOUBLE_EQ(run(form(Typed::Once, true)), 5);
}

// Taken before every key, a value is shown at once on the field the
// cursor is not in.
TEST_F(Following, BeforeEveryKeyTheValueIsTakenAndShown) {
    FormDef def = form(Typed::OtherValue);
    def.fields[2].follows(Follows<double>([this](Station&) { return source; }).before_every_key());
    t.then([&] { EXPECT_EQ(tax_shown(), "5.00"); })
        .type("1")
        .then([&] { source = 6; })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(tax_shown(), "6.00"); })
        .type("ACME").key(K_ENTER)
        .type("8").key(K_ENTER)   // typed over
        .then([&] { source = 9; })
        .key(K_CTRL_ENTER);
    EXPECT_DOUBLE_EQ(run(def), 8);
}

// After "CHANGED BY ANOTHER STATION" the record is read again and the
// follow starts afresh: what was typed before the reload no longer counts.
TEST_F(Following, AReloadRestartsFollowing) {
    Desk b{dir.path()};
    const int64_t rn = put_client(*a, 1, "ACME", 0, "", 3);
    t.keys({K_ENTER, K_ENTER})
        .then([&] { EXPECT_EQ(tax_shown(), "5.00"); })
        .type("9").key(K_ENTER)   // typed over
        .then([&] {
            ASSERT_TRUE(b->CLIENTS.get_recno(rn));
            b->CLI.CLIENT = "ACME EAST";
            ASSERT_TRUE(b->CLIENTS.put());
        })
        .key(K_CTRL_ENTER)
        .then([&] {
            EXPECT_EQ(message_line(t), kChangedElsewhere);
            EXPECT_EQ(tax_shown(), "3.00");   // as stored
            source = 7;
        })
        .keys({K_ENTER, K_ENTER})
        .then([&] { EXPECT_EQ(tax_shown(), "7.00"); })
        .key(K_CTRL_ENTER);
    EXPECT_DOUBLE_EQ(run(form(Typed::Once), rn), 7);
    EXPECT_EQ(stored_client(*a, rn).CLIENT, "ACME EAST");
}

}  // namespace
}  // namespace orb
