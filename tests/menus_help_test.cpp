// The shipped help file has a real topic for every screen of client and
// vendor data, the lookup tables, company settings and the utilities.
#include <gtest/gtest.h>

#include <map>

#include "runtime/console/help.hpp"

namespace orb {
namespace {

TEST(MasterDataHelp, EveryScreenOfTheMasterDataHasItsTopic) {
    HelpFile h = HelpFile::load(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    ASSERT_TRUE(h.loaded()) << h.error();
    for (const char* topic : {"VCHELP", "LCHELP", "UCHELP", "PIKCLI", "VVHELP", "VVNMHELP", "PVHELP", "EVHELP",
                              "VSHELP", "USHELP", "VTHELP", "ETHELP", "VMHELP", "EMHELP", "COMPANY", "CLI_VENM",
                              "MUHELP", "TAXUPD", "NORECORDS", "FORMHELP"}) {
        const HelpTopic* t = h.find(topic);
        ASSERT_NE(t, nullptr) << topic;
        EXPECT_FALSE(t->title.empty()) << topic;
        EXPECT_GE(t->lines.size(), 8u) << topic << ": a topic should explain its screen, not name it";
    }
}

TEST(MasterDataHelp, NoTopicNameIsUsedTwice) {
    HelpFile h = HelpFile::load(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    ASSERT_TRUE(h.loaded()) << h.error();
    std::map<std::string, int> seen;
    for (const HelpTopic& t : h.topics())
        for (std::string n : t.names) {
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(++seen[n], 1) << n << " would hide another topic";
        }
}

}  // namespace
}  // namespace orb
