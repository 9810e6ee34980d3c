// The key decoder on any bytes a terminal may send (support/key_decoder_checks.hpp).
#include <cstdio>
#include <cstdlib>

#include "support/key_decoder_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string why = orb::testing::check_key_decoder(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "key decoder: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
