// The client list report over a large CLIENTS file: PRINT_CLIENT building
// its whole report file (reading every client by name, laying out its block,
// paging, writing the bytes), beside a streaming SELECT of the same rows and
// columns in the same order, the floor any report over the file stands on
// (on a server, ORB_BENCH_SERVER: the rows streamed by the server one by one).
//
// Then the whole report where it goes (20,000 pages at the default size):
//   BM_PrintClient_ToDiskFile  built and routed to "Disk": the file copied
//                              to a file the user names
//   BM_PrintClient_ToPdf       built and routed to "Printer" on a PDF port
//                              (ORB_LPT1=pdf:DIR): every page drawn into
//                              one PDF file, which is then named
// and the port's part alone, on the report file built once:
//   BM_ClientListJob/file      the bytes written to a file port
//   BM_ClientListJob/pdf       the bytes made into a PDF file
//
// The data directory holds ORB_BENCH_CLIENTS clients (default 100,000), see
// bench/demo_dirs.hpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "demo_dirs.hpp"
#include "direct_db.hpp"
#include "report_bench.hpp"
#include "shell/engines/open_files.hpp"
#include "data/station/station.hpp"
#include "output/reports/client_reports.hpp"
#include "output/routing/report_build.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/printing/printer_port.hpp"
#include "runtime/console/term_headless.hpp"

namespace {

std::filesystem::path bench_dir() { return orb::bench::many_clients(100000); }

void BM_PrintClient(benchmark::State& state) {
    orb::Station st(bench_dir(), std::make_unique<orb::HeadlessTerminal>(), orb::system_clock());
    orb::G_OPENFILES(st);
    orb::bench::report_to_file(state, st, "RP39999.TMP", [&] { orb::PRINT_CLIENT(st); });
}
BENCHMARK(BM_PrintClient)->Unit(benchmark::kMillisecond);

// A station on the bench directory with its headless terminal, for keys.
struct RoutedStation {
    orb::HeadlessTerminal* term = new orb::HeadlessTerminal();
    orb::Station st{bench_dir(), std::unique_ptr<orb::HeadlessTerminal>(term), orb::system_clock()};
    RoutedStation() {
        orb::G_OPENFILES(st);
        st.GLO.REPORTFILE = "RP39998.TMP";
    }
    ~RoutedStation() { std::filesystem::remove(st.dir / st.GLO.REPORTFILE.str()); }
};

void BM_PrintClient_ToDiskFile(benchmark::State& state) {
    RoutedStation r;
    const std::filesystem::path out = r.st.dir / "CLIBENCH.TXT";
    for (auto _ : state) {
        r.term->then([] {})
            .key('D')   // Disk
            .key(orb::K_ENTER)
            .type("CLIBENCH.TXT")
            .key(orb::K_ENTER)
            .key(orb::K_ENTER)   // "Press ENTER to continue"
            .key(orb::K_ESC);    // done
        orb::PRINT_CLIENT(r.st);
        if (r.term->keys_left() != 0 || !std::filesystem::exists(out)) {
            state.SkipWithError("the report did not reach the disk file");
            break;
        }
    }
    state.counters["pages"] = r.st.GLO.PAGES;
    state.counters["bytes"] = std::filesystem::exists(out) ? static_cast<double>(std::filesystem::file_size(out)) : 0;
    std::filesystem::remove(out);
}
BENCHMARK(BM_PrintClient_ToDiskFile)->Unit(benchmark::kMillisecond);

void BM_PrintClient_ToPdf(benchmark::State& state) {
    RoutedStation r;
    orb::bench::print_to_pdf(state, r.st, *r.term, {}, [&] { orb::PRINT_CLIENT(r.st); });
}
BENCHMARK(BM_PrintClient_ToPdf)->Unit(benchmark::kMillisecond);

// On a server: the same rows and columns in the order of the index of
// CLIENT_KEY, each field taken in the text form the server sends.
void server_streaming_select(benchmark::State& state) {
    orb::bench::server_stream(state, bench_dir(),
                              "SELECT \"CLIENT\", \"ADD1\", \"ADD2\", \"CITY\", \"STATE\", \"ZIP\", "
                              "\"ORDEREDBY\", \"DAYPHONE\", \"EXTENSION\", \"EVEPHONE\", \"FAXPHONE\", "
                              "\"PRICECLASS\" FROM orb.\"CLIENTS\" ORDER BY lower(\"CLIENT\"), recno",
                              [](const PGresult* r) {
                                  size_t chars = 0;
                                  for (int c = 0; c < 11; ++c) chars += static_cast<size_t>(PQgetlength(r, 0, c));
                                  return chars + static_cast<size_t>(std::atoi(PQgetvalue(r, 0, 11)));
                              });
}

void BM_StreamingSelectOfTheSameRows(benchmark::State& state) {
    if (orb::is_server_directory(bench_dir())) return server_streaming_select(state);
    sqlite3* db = nullptr;
    sqlite3_open_v2((bench_dir() / "CLIENTS.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT CLIENT, ADD1, ADD2, CITY, STATE, ZIP, ORDEREDBY, DAYPHONE, EXTENSION, EVEPHONE, "
                       "FAXPHONE, PRICECLASS FROM CLIENTS ORDER BY CLIENT, rk",
                       -1, &q, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        size_t chars = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int c = 0; c < 11; ++c) chars += static_cast<size_t>(sqlite3_column_bytes(q, c));
            chars += static_cast<size_t>(sqlite3_column_int(q, 11));
            ++rows;
        }
        sqlite3_reset(q);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StreamingSelectOfTheSameRows)->Unit(benchmark::kMillisecond);

// The client list's bytes, built once.
const std::string& client_list_bytes() {
    static const std::string bytes = [] {
        RoutedStation r;
        std::string got;
        orb::RouteOverride keep([&](orb::Station& s, const std::string& name) {
            std::ifstream in(s.dir / name, std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), {});
        });
        orb::PRINT_CLIENT(r.st);
        return got;
    }();
    return bytes;
}

void BM_ClientListJob(benchmark::State& state) {
    const std::string& bytes = client_list_bytes();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orb-bench-port";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const bool pdf = state.range(0) == 1;
    const orb::PortTarget target =
        orb::parse_port_setting(pdf ? "pdf:" + dir.string() : "file:" + (dir / "LPT.PRN").string());
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        state.ResumeTiming();
        std::string err;
        std::unique_ptr<orb::PortOutput> out = orb::open_port(target, err);
        bool ok = out != nullptr;
        for (size_t at = 0; ok && at < bytes.size(); at += 255)
            ok = out->write(bytes.data() + at, std::min<size_t>(255, bytes.size() - at));
        if (!ok || !out->finish()) {
            state.SkipWithError(out ? out->error().c_str() : err.c_str());
            break;
        }
    }
    state.SetLabel(pdf ? "pdf" : "file");
    state.counters["bytes in"] = static_cast<double>(bytes.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ClientListJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
