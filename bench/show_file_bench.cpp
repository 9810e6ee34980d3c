// The report viewer on report files of 6,000 and 600,000 lines (80-byte
// lines, CR LF):
//   - opening: the count and index passes, the first page drawn, Esc;
//   - a page down redrawn (24 lines read from their stored starts);
// and, for comparison, the same file read whole into memory and split into
// lines, as a viewer that loads the file would do.
//
// The "peak_heap" counter is the most memory the heap held at once while the
// viewer ran, above what it held before: it is the same for both file sizes.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "data/station/station.hpp"
#include "output/routing/show_file.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/term_headless.hpp"

// ---- heap accounting for the whole binary
namespace {
std::atomic<long long> g_heap{0};
std::atomic<long long> g_peak{0};

void* counted_alloc(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    long long now = g_heap += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
    return p;
}
void counted_free(void* p) {
    if (!p) return;
    g_heap -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) { return counted_alloc(n); }
void* operator new[](size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

namespace {

using namespace orb;

// A data directory with one report file of N lines.
struct ReportDir {
    explicit ReportDir(int lines) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orbbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        std::ofstream out(dir / "RP31234.TMP", std::ios::binary);
        char buf[128];
        for (int i = 1; i <= lines; ++i) {
            std::snprintf(buf, sizeof buf, "%06d  %-30s%12.2f  \xb3 %-20s \xfb\r\n", i, "ACME TOOLS AND SUPPLIES",
                          i * 1.25, "SPRINGFIELD");
            out << buf;
            if (i % 58 == 0) out << "\f";
        }
        bytes = static_cast<long long>(out.tellp());
    }
    ~ReportDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    long long bytes = 0;
};

struct Viewer {
    explicit Viewer(const std::filesystem::path& dir) {
        auto t = std::make_unique<HeadlessTerminal>();
        term = t.get();
        st = std::make_unique<Station>(dir, std::move(t), std::make_shared<FixedClock>(date_from_ymd(2026, 12, 22)));
    }
    HeadlessTerminal* term = nullptr;
    std::unique_ptr<Station> st;
};

void BM_ViewerOpen(benchmark::State& state) {
    ReportDir files(static_cast<int>(state.range(0)));
    Viewer v(files.dir);
    long long peak = 0;
    for (auto _ : state) {
        v.term->key(K_ESC);
        const long long before = g_heap.load();
        g_peak = before;
        SHOWTEXT(*v.st, "RP31234.TMP", 1, 1, 24, 80, 15, 1);
        peak = std::max(peak, g_peak.load() - before);
        if (v.st->errorcode() != 0) state.SkipWithError(v.st->error().c_str());
    }
    state.counters["file_bytes"] = static_cast<double>(files.bytes);
    state.counters["peak_heap"] = static_cast<double>(peak);
}
BENCHMARK(BM_ViewerOpen)->Arg(6000)->Arg(600000)->Unit(benchmark::kMillisecond);

void BM_ViewerPageDown(benchmark::State& state) {
    ReportDir files(6000);
    Viewer v(files.dir);
    constexpr int kPages = 240;   // 24 lines each: the whole file
    long long keys = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i) v.term->key(K_PGDN);
        v.term->key(K_ESC);
        SHOWTEXT(*v.st, "RP31234.TMP", 1, 1, 24, 80, 15, 1);
        keys += kPages;
    }
    state.counters["per_page"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_ViewerPageDown)->Unit(benchmark::kMillisecond);

// For comparison: the file read whole and split into lines.
void BM_LoadWholeFile(benchmark::State& state) {
    ReportDir files(static_cast<int>(state.range(0)));
    long long peak = 0;
    for (auto _ : state) {
        const long long before = g_heap.load();
        g_peak = before;
        {
            std::ifstream in(files.dir / "RP31234.TMP", std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            std::string all = ss.str();
            std::vector<std::string> lines;
            size_t at = 0;
            for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
                lines.emplace_back(all, at, nl - at);
            benchmark::DoNotOptimize(lines.data());
        }
        peak = std::max(peak, g_peak.load() - before);
    }
    state.counters["file_bytes"] = static_cast<double>(files.bytes);
    state.counters["peak_heap"] = static_cast<double>(peak);
}
BENCHMARK(BM_LoadWholeFile)->Arg(6000)->Arg(600000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
