// The main menu's "Client/Vendor Data" and "Utilities" entries, from the
// start of the program.
#include "support/screens.hpp"
#include "shell/main/orb.hpp"

namespace orb {
namespace {

using MainMenuEntries = testing::ScreenTest;

TEST_F(MainMenuEntries, ClientVendorDataAndUtilitiesOpenTheirMenusAndComeBack) {
    struct Case { int downs; const char* shows; };
    for (const Case& c : {Case{1, "VIEW VENDORS BY NUMBER"}, Case{10, "Mass Update Client Tax Rate"}}) {
        t.key(K_ENTER);   // the opening screen
        for (int i = 0; i < c.downs; ++i) t.key(K_DOWN);
        t.key(K_ENTER)
            .then([&] {
                EXPECT_TRUE(t.shows(c.shows)) << t.screen_text();
                EXPECT_FALSE(t.shows("not available yet"));
            })
            .key(K_ESC)
            .then([&] {
                EXPECT_FALSE(t.shows(c.shows));
                EXPECT_TRUE(t.shows("THE COMPLETE ORBWORKS"));
            })
            .key(K_CTRL_ESC);
        run(ORB);
    }
}

}  // namespace
}  // namespace orb
