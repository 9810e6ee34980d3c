// The readers of what comes from outside the program, on inputs from a fixed
// seed: the key decoder (the terminal's bytes), the pictures (what is typed
// into a field), the help file. The checks are those of the fuzz targets in
// fuzz/, which run the same properties for as long as one likes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/help_checks.hpp"
#include "support/key_decoder_checks.hpp"
#include "support/picture_checks.hpp"
#include "support/random_runs.hpp"

namespace orb::testing {
namespace {

TEST(RandomInput, KeyDecoderGivesKnownKeysWhereverTheReadsAreCut) {
    const std::vector<std::string> seeds = {
        "",
        std::string("\x03") + "\x1b[A\x1bOP\x1b[15;5~\x1b[27;5;13~\x1b[13;5u\x1b[5;3~az\xc3\xa9\xe2\x82\xac",
        std::string("\x05") + "\x1b[200~line one\r\nline two\x1b\x1b[201~\x1b",
        std::string("\x07") + "\x1b[200~" + std::string(600, 'x') + "\x1b[2",
        std::string("\x01") + "\x1b\x1b[\x1bO\x1bx\x1b\r\x1b\x7f",
    };
    run_random_inputs(check_key_decoder, seeds, key_decoder_words(), 120, 4000, 20261222);
}

TEST(RandomInput, PicturesShowTheirWidthAndWhatIsTypedComesBack) {
    const std::vector<std::string> seeds = {
        std::string("\x01\x00\x05\x02", 4) + std::string(9, '\x00') + "1.25",      // number(6, 2)
        std::string("\x02\x01\x0b\x02", 4) + std::string("\xff\xff\xff\xff\xff\xff\xff\xff\x00", 9) + "\x0b" "12",  // money(12)
        std::string("\x03\x00\x00\x00", 4) + std::string(9, '\x05') + "12/25/26",  // date
        std::string("\x04\x00\x00\x00", 4) + std::string(9, '\x07') + "5551234",   // phone
        std::string("\x00\x20\x09\x00", 4) + "caf\xc3\xa9 text",                   // upper-case text(10)
    };
    run_random_inputs(check_picture, seeds, picture_words(), 40, 6000, 19890101);
}

TEST(RandomInput, HelpFilesGiveFindableTopicsAndLinesThatWrap) {
    std::ifstream in(std::string(ORB_SOURCE_DIR) + "/help/ORBHELP.HLP", std::ios::binary);
    std::ostringstream shipped;
    shipped << in.rdbuf();
    ASSERT_FALSE(shipped.str().empty());
    const std::vector<std::string> seeds = {
        "", "@@", "@@ ,,", "@@ A,a Title\n\n\ttext\n\n@@ B\n;; note\nx\r\n", shipped.str().substr(0, 1200)};
    run_random_inputs(check_help_file, seeds, help_words(), 200, 2000, 4711);
    EXPECT_EQ(check_help_file(shipped.str()), "");
}

}  // namespace
}  // namespace orb::testing
