// What the report benchmarks share: a report built to its file on a station
// every iteration, the routing step replaced by taking the file's size, with
// its pages and bytes as counters.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "data/station/station.hpp"
#include "output/routing/report_build.hpp"

namespace orb::bench {

// BUILD (the report procedure, with whatever keys its windows need) run
// every iteration on ST, into the report file FILE of its data directory,
// which goes afterwards.
inline void report_to_file(benchmark::State& state, Station& st, const char* file, const std::function<void()>& build) {
    st.GLO.REPORTFILE = file;
    uintmax_t bytes = 0;
    RouteOverride measured([&](Station& s, const std::string& name) { bytes = std::filesystem::file_size(s.dir / name); });
    for (auto _ : state) build();
    std::filesystem::remove(st.dir / file);
    state.counters["pages"] = st.GLO.PAGES;
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace orb::bench
