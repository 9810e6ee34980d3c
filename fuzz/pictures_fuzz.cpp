// The pictures on any picture, value and typed text (support/picture_checks.hpp).
#include <cstdio>
#include <cstdlib>

#include "support/picture_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string why = orb::testing::check_picture(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "pictures: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
