// A data directory of its own and stations on it, driven by scripted keys.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/station.hpp"
#include "runtime/dates.hpp"
#include "runtime/term_headless.hpp"

namespace orb::testing {

// Makes a uniquely named directory and deletes it with all its contents on destruction, so declare
// it before any station that uses it.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X's in this buffer with the name it created, so the path can
        // only be taken after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "orbtest-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error code, remove_all reports a filesystem failure here instead of throwing out
        // of the destructor; the result is ignored.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A station with a headless terminal and a clock fixed at 12/22/26.
struct TestStation {
    explicit TestStation(const std::filesystem::path& dir)
        : clock(std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22))) {
        auto t = std::make_unique<HeadlessTerminal>();
        // Taken before the move, which leaves t null.
        term = t.get();
        st = std::make_unique<Station>(dir, std::move(t), clock);
    }
    Station& operator*() { return *st; }
    Station* operator->() { return st.get(); }

    std::shared_ptr<FixedClock> clock;
    // Not owned: the terminal's unique_ptr goes to the station.
    HeadlessTerminal* term = nullptr;
    std::unique_ptr<Station> st;
};

// Returns the bytes without newline translation; a file that can't be opened gives an empty
// string, just as an empty one does.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace orb::testing
