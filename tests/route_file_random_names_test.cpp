// The file-name rules of the disk destination on names from a fixed seed:
// the checks of fuzz/file_name_fuzz.cpp, which runs them for longer.
#include <gtest/gtest.h>

#include "support/file_name_checks.hpp"
#include "support/random_runs.hpp"
#include "support/station.hpp"
#include "support/tempdir.hpp"

namespace orb::testing {
namespace {

TEST(RandomInput, FileNamesAreRefusedOrTakenAsPlainDosNames) {
    TempDir dir;
    TestStation ts(dir.path());
    const std::vector<std::string> seeds = {"REPORT.TXT", "..", ".", "sub/../A.B", "/tmp//x/../R.TXT", "A.TXT   ",
                                            "   ", std::string("A\0B", 3), "A" + std::string(100, 'x'), "~$!#%&'(.@^_"};
    run_random_inputs([&](std::string_view name) { return check_file_name(*ts, name); }, seeds, file_name_words(), 90,
                      4000, 8086);
}

}  // namespace
}  // namespace orb::testing
