// What the report benchmarks share: a report built to its file on a station
// every iteration, the routing step replaced by taking the file's size, with
// its pages and bytes as counters.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "data/station/station.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"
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

// PRINT (a report or document procedure) run every iteration on ST with
// LPT1 leading to a PDF directory of its data directory, the routing
// screen's keys (printer, one copy, LPT1, the closing notice) scripted on T
// and SETUP (untimed) before each; the last file's size and the pages as
// counters. The directory and the port's setting go afterwards.
inline void print_to_pdf(benchmark::State& state, Station& st, HeadlessTerminal& t,
                         const std::function<void()>& setup, const std::function<void()>& print) {
    const std::filesystem::path pdfs = st.dir / "PDFBENCH";
    std::filesystem::remove_all(pdfs);
    std::filesystem::create_directory(pdfs);
    const char* saved = std::getenv("ORB_LPT1");
    const std::string old = saved ? saved : "";
    setenv("ORB_LPT1", ("pdf:" + pdfs.string()).c_str(), 1);
    uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : std::filesystem::directory_iterator(pdfs)) {
            bytes = std::filesystem::file_size(e.path());
            std::filesystem::remove(e.path());
        }
        if (setup) setup();
        st.GLO.PORT = "LPT1";
        t.then([] {})
            .key('P')        // Printer
            .key(K_ENTER)
            .key(K_ENTER)    // one copy
            .key(K_ENTER)    // LPT1
            .key(K_ENTER);   // "Press ENTER to Continue": printed, and done
        state.ResumeTiming();
        print();
        if (t.keys_left() != 0 || std::filesystem::is_empty(pdfs)) {
            state.SkipWithError("the report did not become a PDF file");
            break;
        }
    }
    for (const auto& e : std::filesystem::directory_iterator(pdfs)) bytes = std::filesystem::file_size(e.path());
    state.counters["pages"] = st.GLO.PAGES;
    state.counters["bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(pdfs);
    if (saved) setenv("ORB_LPT1", old.c_str(), 1);
    else unsetenv("ORB_LPT1");
}

}  // namespace orb::bench
