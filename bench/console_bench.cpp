// The console's speed on the real terminal backend, run against a pseudo
// terminal whose other end is read (and thrown away) by a thread, as a
// terminal emulator would read it:
//   - a full-screen redraw (every one of the 2000 cells changes);
//   - a key answered: its bytes arrive, are decoded, the accept loop of a
//     small screen handles the key and the screen is drawn again;
// and, for comparison, the same key on the headless terminal (no terminal
// output at all) and the decoder alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/base/clock.hpp"
#include "runtime/console/console.hpp"
#include "runtime/console/key_decoder.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/console/term_ncurses.hpp"
#include "runtime/console/term_headless.hpp"

namespace {

// A pty of 80 x 25 whose master side is drained by a thread.
class Pty {
public:
    Pty() {
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
        drain_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                struct pollfd p = {master_, POLLIN, 0};
                if (poll(&p, 1, 20) > 0) {
                    ssize_t n = read(master_, buf, sizeof buf);
                    if (n > 0) bytes_ += n;
                }
            }
        });
    }
    ~Pty() {
        stop_ = true;
        drain_.join();
        close(slave_);
        close(master_);
    }
    int slave() const { return slave_; }
    void type(const std::string& s) {
        ssize_t w = write(master_, s.data(), s.size());
        (void)w;
    }
    long bytes() const { return bytes_; }

private:
    int master_ = -1, slave_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0};
    std::thread drain_;
};

void setup_env() {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
}

orb::Grid pattern(int phase) {
    orb::Grid g;
    for (int r = 1; r <= orb::kRows; ++r)
        for (int c = 1; c <= orb::kCols; ++c) {
            orb::Cell& cell = g.at(r, c);
            cell.ch = static_cast<char32_t>('A' + (r + c + phase) % 26);
            cell.fg = static_cast<uint8_t>((r + phase) % 16);
            cell.bg = static_cast<uint8_t>((c + phase) % 8);
        }
    // a frame, as most screens have
    for (int c = 1; c <= orb::kCols; ++c) g.at(1, c).ch = g.at(orb::kRows, c).ch = U'═';
    return g;
}

void BM_FullRedrawOnTerminal(benchmark::State& state) {
    setup_env();
    Pty pty;
    auto term = orb::make_terminal_backend(pty.slave(), pty.slave());
    orb::Grid a = pattern(0), b = pattern(1);
    bool flip = false;
    for (auto _ : state) {
        term->present(flip ? a : b, {}, false);   // every cell differs from the last frame
        flip = !flip;
    }
    term->restore();
    state.counters["bytes_per_redraw"] =
        benchmark::Counter(static_cast<double>(pty.bytes()) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullRedrawOnTerminal)->Unit(benchmark::kMicrosecond);

// A full redraw as screens make them: every character changes, the colours
// are those of a window (white on blue) with one highlighted row.
void BM_FullRedrawTextOnTerminal(benchmark::State& state) {
    setup_env();
    Pty pty;
    auto term = orb::make_terminal_backend(pty.slave(), pty.slave());
    orb::Grid g[2];
    for (int phase = 0; phase < 2; ++phase)
        for (int r = 1; r <= orb::kRows; ++r)
            for (int c = 1; c <= orb::kCols; ++c) {
                orb::Cell& cell = g[phase].at(r, c);
                // no line is a shifted copy of the last frame's (curses would scroll or
                // shift characters instead of writing them)
                cell.ch = static_cast<char32_t>('a' + ((r * 31 + c * c * 17) ^ (phase * 13 + c)) % 26);
                cell.fg = r == 10 ? 1 : 15;
                cell.bg = r == 10 ? 7 : 1;
            }
    bool flip = false;
    for (auto _ : state) {
        term->present(g[flip], {}, false);
        flip = !flip;
    }
    term->restore();
    state.counters["bytes_per_redraw"] =
        benchmark::Counter(static_cast<double>(pty.bytes()) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullRedrawTextOnTerminal)->Unit(benchmark::kMicrosecond);

// A list of one filled row: every Down reaches its edge and goes back to the
// caller, which draws the row's text again, as the list engine does.
struct SmallScreen {
    explicit SmallScreen(orb::Console& con)
        : s(con, {.row = 5, .col = 10, .rows = 8, .cols = 50, .frame = orb::Frame::Single, .title = "Bench"}) {
        s.text(2, 3, "Find:");
        s.entry(2, 10, orb::Picture::text(20), &locator);
        list = s.list(4, 2, 3, 48, &row);
        s.set_list_filled(list, 1);
        s.open();
        s.select(list);
    }
    void answer(int n) {
        int k = s.accept();
        benchmark::DoNotOptimize(k);
        s.show(4, 2, "row drawn " + std::to_string(n % 10));
        s.console().refresh();
    }
    orb::Str<20> locator;
    int row = 1;
    orb::Screen s;
    int list = 0;
};

void BM_KeyAnsweredOnTerminal(benchmark::State& state) {
    setup_env();
    Pty pty;
    orb::FixedClock clock(1);
    orb::Console con(orb::make_terminal_backend(pty.slave(), pty.slave()), clock);
    SmallScreen small(con);
    int n = 0;
    for (auto _ : state) {
        pty.type("\x1b[B");   // Down, as a terminal sends it
        small.answer(++n);
    }
    con.terminal().restore();
}
BENCHMARK(BM_KeyAnsweredOnTerminal)->Unit(benchmark::kMicrosecond);

void BM_KeyAnsweredHeadless(benchmark::State& state) {
    orb::FixedClock clock(1);
    auto t = std::make_unique<orb::HeadlessTerminal>();
    orb::HeadlessTerminal* term = t.get();
    orb::Console con(std::move(t), clock);
    SmallScreen small(con);
    int n = 0;
    for (auto _ : state) {
        term->bytes("\x1b[B");
        small.answer(++n);
    }
}
BENCHMARK(BM_KeyAnsweredHeadless)->Unit(benchmark::kMicrosecond);

void BM_DecodeKeys(benchmark::State& state) {
    const std::string input = "abc\x1b[A\x1b[13;5u\x1b[27;5;13~\x1bOP\x1b[5;5~\xc3\xa9\r";
    orb::KeyDecoder d;
    int64_t keys = 0;
    for (auto _ : state) {
        d.feed(input, 0);
        while (d.has_key()) {
            benchmark::DoNotOptimize(d.next_key());
            ++keys;
        }
    }
    state.counters["keys_per_s"] = benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeKeys);

}  // namespace

BENCHMARK_MAIN();
