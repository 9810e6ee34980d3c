// The file-name rules of the disk destination on any typed name
// (support/file_name_checks.hpp), on a station of an empty data directory
// made once for the run.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "runtime/base/clock.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/term_headless.hpp"
#include "support/file_name_checks.hpp"

namespace {
orb::Station* station = nullptr;
std::filesystem::path data_dir;

void remove_data_dir() { std::filesystem::remove_all(data_dir); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orbfuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    data_dir = tmpl;
    std::atexit(remove_data_dir);
    station = new orb::Station(data_dir, std::make_unique<orb::HeadlessTerminal>(),
                               std::make_shared<orb::FixedClock>(orb::date_from_ymd(2026, 12, 22)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string why =
        orb::testing::check_file_name(*station, std::string_view(reinterpret_cast<const char*>(data), size));
    if (!why.empty()) {
        std::fprintf(stderr, "file name: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
