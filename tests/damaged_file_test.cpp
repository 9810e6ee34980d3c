// A data file damaged while no station ran, met by the screens: the client
// list says so where the reading stops (not as if the file had ended), the
// alert names the file, an add through the list is refused without writing
// to the file, and a report over the file stops and says why.
#include <gtest/gtest.h>

#include "support/damage.hpp"
#include "support/forms.hpp"
#include "output/reports/client_reports.hpp"
#include "output/routing/report_build.hpp"
#include "parties/clients.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {
namespace {

using namespace orb::testing;
using Names = std::vector<std::string>;

constexpr int kClients = 200;

// VIEW_CLI shows names from line 5, column 4, 16 rows.
Names cli_names(const HeadlessTerminal& t) { return list_rows(t, 5, 4, 32, 16); }
size_t shown(const Names& names) {
    size_t n = 0;
    for (const std::string& s : names) n += !s.empty();
    return n;
}

struct DamagedClients : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Desk> a;
    std::filesystem::path dat() const { return dir / "CLIENTS.DAT"; }

    void SetUp() override {
        {
            Desk fill(dir.path());
            for (int i = 1; i <= kClients; ++i) {
                fill->CLIENTS.clear();
                fill->CLI.CLIENT_NO = i;
                char name[40];
                std::snprintf(name, sizeof name, "CLIENT %03d", i);
                fill->CLI.CLIENT = name;
                fill->CLI.ADD1 = std::string(30, static_cast<char>('A' + i % 26));
                fill->CLI.COMMENTS = std::string(400, 'c');   // a few clients to a page
                ASSERT_TRUE(fill->CLIENTS.add()) << fill->error();
            }
        }   // a clean stop: the next start does not check the files
        ASSERT_TRUE(damage_table_page(dat(), "CLIENTS", 1));
        a = std::make_unique<Desk>(dir.path());
    }
    bool alert_shown(const HeadlessTerminal& t) const {
        return t.shows("DATA FILE IS DAMAGED: CLIENTS.DAT") && t.shows("Press Enter to continue");
    }
};

TEST_F(DamagedClients, TheListSaysWhereTheReadingStopsAndTakesNoAdd) {
    HeadlessTerminal& t = a->t();
    size_t first_page = 0;
    t.then([&] {
         EXPECT_TRUE(alert_shown(t)) << t.screen_text();
         EXPECT_TRUE(t.shows("database disk image is malformed")) << t.screen_text();
     })
        .key(K_ENTER)
        .then([&] {
            EXPECT_FALSE(alert_shown(t)) << t.screen_text();
            first_page = shown(cli_names(t));
            EXPECT_GT(first_page, 0u);
            EXPECT_LT(first_page, 16u) << "the list went past the damage";
            EXPECT_EQ(cli_names(t)[0], "CLIENT 001");
        })
        // PgDn meets the damage again: said again, not taken for the end.
        .key(K_PGDN)
        .then([&] { EXPECT_TRUE(alert_shown(t)) << t.screen_text(); })
        .key(K_ENTER)
        .then([&] { EXPECT_EQ(shown(cli_names(t)), first_page); })
        // Ins: the new client's number cannot be reserved in a damaged file.
        .key(K_INS)
        .then([&] { EXPECT_TRUE(t.shows("Error: DATA FILE IS DAMAGED: CLIENTS.DAT")) << t.screen_text(); })
        .key(K_ENTER)
        .then([&] { EXPECT_TRUE(alert_shown(t)) << t.screen_text(); })   // the list reads again
        .key(K_ENTER)
        .keys({K_ESC, K_ESC});
    (*a)->CLIENTS.close();
    const std::string before = read_file(dat());
    (*a)->GLO.REQUEST = Request::Done;
    drive(*a, VIEW_CLI);
    (*a)->CLIENTS.close();
    EXPECT_EQ(read_file(dat()), before) << "the damaged file was written";
}

TEST_F(DamagedClients, AReportOverTheFileStopsAndNamesTheDamagedFile) {
    HeadlessTerminal& t = a->t();
    std::vector<std::string> routed;
    RouteOverride route{[&](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
    (*a)->GLO.REPORTFILE = "RP35555.TMP";
    t.then([&] { EXPECT_TRUE(alert_shown(t)) << t.screen_text(); })
        .key(K_ENTER)
        .then([&] {
            EXPECT_TRUE(t.shows("Error: DATA FILE IS DAMAGED: CLIENTS.DAT")) << t.screen_text();
            EXPECT_TRUE(t.shows("Press Esc to quit program, Enter to continue")) << t.screen_text();
        })
        .key(K_ENTER);
    drive(*a, PRINT_CLIENT);
    EXPECT_TRUE(routed.empty()) << "a report of part of the file was printed as if whole";
}

}  // namespace
}  // namespace orb
