// The help file reader on any file (support/help_checks.hpp). The shipped
// help file makes a good start: tools/fuzz.sh gives each of its topics as an
// input.
#include <cstdio>
#include <cstdlib>

#include "support/help_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string why = orb::testing::check_help_file(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "help file: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
