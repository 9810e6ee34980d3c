// orb: the ORBWORKS program.
//
//   orb            runs on the data files of the current directory
//   orb DIR        runs on the data files of DIR
//   orb --check [DIR]  checks every data file of DIR (or of the current directory)
//   orb --copy FROM TO copies every data file of FROM into the empty files of TO
//   orb --help     tells how to start it
//   orb --version  tells its version
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "data/records/check_files.hpp"
#include "data/records/copy_files.hpp"
#include "data/records/demo.hpp"
#include "data/station/station.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/console/term_ncurses.hpp"
#include "shell/main/orb.hpp"
#include "shell/engines/version.hpp"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: orb [DIR]\n"
                 "       orb --demo DIR [ORDERS]   fill an empty DIR with a demo company\n"
                 "       orb --check [DIR]         check every data file of DIR for damage\n"
                 "       orb --copy FROM TO        copy the company of FROM into TO, whose files are empty\n"
                 "       orb --help | --version\n"
                 "\n"
                 "ORBWORKS, order processing and sales administration, in an 80 x 25 terminal.\n"
                 "It works on the twelve data files (COMPANY.DAT, CLIENTS.DAT, ...) of DIR,\n"
                 "or of the current directory; missing files are created.\n"
                 "\n"
                 "Keys that always work: F1 help, Esc back, Ctrl-Enter take all fields\n"
                 "(also Ctrl-S, F12 or Alt-Enter), Ctrl-Esc leave at once (also Ctrl-Q),\n"
                 "Ctrl-PgUp/PgDn first/last page (also Alt-PgUp/PgDn).\n"
                 "Inside tmux: set -s extended-keys on, and set -s escape-time 10.\n");
}

// The run on the current directory; its exit status.
int run_station() {
    try {
        // The station (and with it the terminal) is gone before any message
        // below is printed: the terminal is restored first.
        orb::Station st(std::filesystem::current_path(), orb::make_terminal_backend(), orb::system_clock());
        orb::ORB(st);
    } catch (const orb::StopSignal& e) {
        return 128 + e.signal;   // the station has ended in order
    } catch (const orb::ProgramExit& e) {
        return e.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orb: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "orb: stopped by an unexpected error\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("ORBWORKS %s\n", orb::program_version());
            return 0;
        }
        if (a == "--check") {
            // orb --check [DIR]: the full check of every data file, one line each.
            if (i + 2 < argc) {
                usage(stderr);
                return 2;
            }
            const std::filesystem::path where = i + 1 < argc ? argv[i + 1] : ".";
            std::error_code ec;
            if (!std::filesystem::is_directory(where, ec)) {
                std::fprintf(stderr, "orb: %s is not a directory\n", where.c_str());
                return 2;
            }
            return orb::check_data_files(where, stdout);
        }
        if (a == "--copy") {
            // orb --copy FROM TO: either directory on either storage.
            if (i + 3 != argc) {
                usage(stderr);
                return 2;
            }
            for (int d = i + 1; d < argc; ++d) {
                std::error_code ec;
                if (!std::filesystem::is_directory(argv[d], ec)) {
                    std::fprintf(stderr, "orb: %s is not a directory\n", argv[d]);
                    return 2;
                }
            }
            return orb::copy_data_files(argv[i + 1], argv[i + 2], stdout);
        }
        if (a == "--demo") {
            // orb --demo DIR [ORDERS]: a demo company in an empty directory.
            if (i + 1 >= argc) {
                usage(stderr);
                return 2;
            }
            orb::DemoScale scale;
            if (i + 2 < argc) {
                char* end = nullptr;
                long n = std::strtol(argv[i + 2], &end, 10);
                if (!end || *end || n < 1 || n > 100000000) {
                    std::fprintf(stderr, "orb: the number of orders must be 1 to 100000000\n");
                    return 2;
                }
                // the rest of the company grows with the orders
                scale.orders = static_cast<int>(n);
                scale.clients = std::max<int>(scale.clients, static_cast<int>(n / 20));
                scale.items = std::max<int>(scale.items, static_cast<int>(std::min<long>(n / 10, 100000)));
                scale.purchase_orders = std::max<int>(scale.purchase_orders, static_cast<int>(n / 100));
            }
            try {
                orb::generate_demo(argv[i + 1], scale);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "orb: %s\n", e.what());
                return 1;
            }
            std::printf("A demo company is in %s; start it with: orb %s\n", argv[i + 1], argv[i + 1]);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "orb: unknown option %s\n\n", a.c_str());
            usage(stderr);
            return 2;
        }
        if (dir) {
            std::fprintf(stderr, "orb: one data directory only\n\n");
            usage(stderr);
            return 2;
        }
        dir = argv[i];
    }
    // A demo company that is not complete is never opened (its missing
    // files would be made empty).
    const std::string demo = orb::unfinished_demo(dir ? std::filesystem::path(dir) : std::filesystem::path("."));
    if (!demo.empty()) {
        std::fprintf(stderr, "orb: %s\n", demo.c_str());
        return 1;
    }
    if (dir && ::chdir(dir) != 0) {
        std::fprintf(stderr, "orb: cannot use the data directory %s: %s\n", dir, std::strerror(errno));
        return 1;
    }
    const int status = run_station();
    // A stop signal (SIGTERM, SIGHUP, SIGINT) ends the program by that
    // signal once the station has ended in order, as it would have ended
    // without a handler.
    if (const int sig = orb::stop_signal_received()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return 128 + sig;
    }
    return status;
}
