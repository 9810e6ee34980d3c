// call_with: a procedure called with a request, the caller's put back.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "data/station/station.hpp"
#include "support/station.hpp"

namespace orb {
namespace {

// The directory is declared before the station because the station is built on its path; members
// are destroyed in reverse order, so the station goes first.
struct CallWith : ::testing::Test {
    testing::TempDir dir;
    testing::TestStation st{dir.path()};
};

TEST_F(CallWith, TheCalleeSeesTheRequestAndTheCallerGetsItsOwnBack) {
    struct Case {
        const char* what;
        Request caller, given;
        std::optional<Request> left;   // what the callee sets; none: it sets nothing
    } cases[] = {
        {"chosen", Request::Change, Request::Choose, Request::Done},
        {"abandoned, nothing set", Request::Change, Request::Choose, std::nullopt},
        {"a form that sets its own", Request::Choose, Request::AddReserved, Request::Add},
        {"a value outside the names", Request{9}, Request::Done, Request{7}},
        {"the same request", Request::Delete, Request::Delete, Request::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st->GLO.REQUEST = c.caller;
        // Each call adds an entry, so comparing with a one-element list catches a second call as
        // well as a wrong request.
        std::vector<Request> seen;
        const Request got = call_with(*st, c.given, [&](Station& s) {
            seen.push_back(s.GLO.REQUEST);
            if (c.left) s.GLO.REQUEST = *c.left;
        });
        EXPECT_EQ(seen, std::vector<Request>{c.given}) << "called once, with the request given";
        // When the callee sets nothing, the request it was given comes back: the abandoned row is
        // given Choose and returns Choose, while the station goes back to Change.
        EXPECT_EQ(got, c.left.value_or(c.given)) << "what the callee left";
        EXPECT_EQ(st->GLO.REQUEST, c.caller) << "the caller's request is back";
    }
}

// The optional last argument is put back in place of the value held at the call: the station holds
// Done before and Choose after, and the callee's Done is still returned.
TEST_F(CallWith, AGivenBackRequestReplacesTheCallersOwn) {
    st->GLO.REQUEST = Request::Done;   // changed by a key since the list was called
    const Request got =
        call_with(*st, Request::Change, [](Station& s) { s.GLO.REQUEST = Request::Done; }, Request::Choose);
    EXPECT_EQ(got, Request::Done);
    EXPECT_EQ(st->GLO.REQUEST, Request::Choose);
}

TEST_F(CallWith, TheRequestComesBackWhenTheCalleeEndsTheProgram) {
    st->GLO.REQUEST = Request::Choose;
    try {
        call_with(*st, Request::Add, [](Station& s) {
            s.GLO.REQUEST = Request::Done;
            throw ProgramExit{3};
        });
        // Reached only if the call returns normally; without it a swallowed exception would go
        // unnoticed, since the request would still be back.
        ADD_FAILURE() << "ProgramExit was swallowed";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
    }
    EXPECT_EQ(st->GLO.REQUEST, Request::Choose);

    // The replacement also holds when the callee throws: Change is left, not the earlier Delete.
    st->GLO.REQUEST = Request::Delete;
    EXPECT_THROW(call_with(
                     *st, Request::Add, [](Station&) { throw ProgramExit{}; }, Request::Change),
                 ProgramExit);
    EXPECT_EQ(st->GLO.REQUEST, Request::Change);
}

}  // namespace
}  // namespace orb
