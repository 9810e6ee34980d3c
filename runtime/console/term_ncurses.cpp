// The real terminal: ncurses (wide-character build) draws, and we read the
// input bytes ourselves in raw mode and decode them with KeyDecoder, since
// curses' own key reading cannot tell the modified keys apart.
//
// At start (after entering the alternate screen) the extended key protocols
// are switched on: kitty's disambiguation (CSI > 1 u), xterm's
// modifyOtherKeys (CSI > 4 ; 1 m), Alt sends Esc (CSI ? 1036 h) and bracketed
// paste (CSI ? 2004 h). They are switched off in the reverse order before the
// terminal is given back: on exit, before a fatal message, and on SIGINT,
// SIGTERM and SIGHUP (from the signal handler, with async-signal-safe calls
// only). After such a signal the next key read throws StopSignal, so that
// the station ends in order (its reservations, holds and report file go
// with it); if it does not come to read a key and end within a few
// seconds, the signal ends the program all the same. SIGWINCH makes the
// next read report K_RESIZE; while the terminal is smaller than 80 x 25 a
// notice says so and keys are ignored.
#include "runtime/console/term_ncurses.hpp"

#include <curses.h>
#include <term.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string>

#include "runtime/console/key_decoder.hpp"
#include "runtime/console/keys.hpp"

#undef lines
#undef columns

namespace orb {

namespace {

constexpr const char* kProtocolsOn = "\x1b[>1u\x1b[>4;1m\x1b[?1036h\x1b[?2004h";
constexpr const char* kProtocolsOff = "\x1b[?2004l\x1b[?1036l\x1b[>4;0m\x1b[<u";

// What the signal handler needs to give the terminal back.
struct RestoreState {
    std::atomic<bool> active{false};
    int in_fd = 0;
    int out_fd = 1;
    struct termios saved {};
    char reset[256] = {0};   // protocols off, attributes off, cursor on, leave the alternate screen
    size_t reset_len = 0;
    int wake_pipe[2] = {-1, -1};
    std::atomic<bool> resized{false};
    struct sigaction old_winch {};
    volatile sig_atomic_t stop_signal = 0;   // SIGINT, SIGTERM or SIGHUP received
};
// How long a stop signal waits for the program to end in order.
constexpr unsigned kStopGraceSeconds = 3;
RestoreState g_state;

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Async-signal-safe: write() and tcsetattr() only.
void emergency_restore() {
    bool was = g_state.active.exchange(false);
    if (!was) return;
    write_all(g_state.out_fd, g_state.reset, g_state.reset_len);
    tcsetattr(g_state.in_fd, TCSANOW, &g_state.saved);
}

void wake_reader() {
    if (g_state.wake_pipe[1] >= 0) {
        char b = 1;
        ssize_t r = ::write(g_state.wake_pipe[1], &b, 1);
        (void)r;
    }
}

void die_by(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_stop_signal(int sig) {
    emergency_restore();
    // A closing terminal window can send SIGHUP more than once: the first
    // one counts, and the time limit below stays.
    if (g_state.stop_signal != 0) return;
    g_state.stop_signal = sig;
    alarm(kStopGraceSeconds);
    wake_reader();
}

// The program did not end in time after a stop signal.
void on_stop_overdue(int) {
    if (g_state.stop_signal != 0) die_by(g_state.stop_signal);
}

void on_winch(int) {
    g_state.resized = true;
    wake_reader();
}

std::string term_name() {
    const char* t = getenv("TERM");
    return t && *t ? t : "(not set)";
}

// The screen needs a terminal type that is known and can move the cursor and
// clear the screen; a dumb terminal (TERM=dumb, an editor's shell buffer) or
// a printing one would show a heap of unplaced text.
void check_terminal_type(int out_fd) {
    int err = 0;
    if (setupterm(nullptr, out_fd, &err) != OK)
        throw std::runtime_error("this terminal type is not known: TERM=" + term_name());
    auto has = [](const char* cap) {
        const char* v = tigetstr(const_cast<char*>(cap));
        return v && v != reinterpret_cast<char*>(-1) && *v;
    };
    bool usable = has("cup") && has("clear") && tigetflag(const_cast<char*>("hc")) <= 0;
    del_curterm(cur_term);
    if (!usable)
        throw std::runtime_error("this terminal type cannot draw the screen (it cannot move the cursor): TERM=" +
                                 term_name() + "; use a terminal such as xterm");
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// PC colour numbers to curses colours.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

wchar_t ascii_fallback(char32_t ch) {
    switch (ch) {
        case U'─': case U'═': return L'-';
        case U'│': case U'║': return L'|';
        case U'┌': case U'┐': case U'└': case U'┘': case U'╔': case U'╗': case U'╚': case U'╝':
        case U'├': case U'┤': case U'┬': case U'┴': case U'┼': return L'+';
        default: return ch < 128 ? static_cast<wchar_t>(ch) : L'?';
    }
}

class NcursesTerminal : public Terminal {
public:
    NcursesTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
        if (g_state.active) throw std::runtime_error("the terminal is already in use");
        if (!isatty(in_fd_)) throw std::runtime_error("the standard input is not a terminal");
        if (!isatty(out_fd_))
            throw std::runtime_error("the standard output is not a terminal: the screen can only be drawn on a terminal");
        check_terminal_type(out_fd_);
        if (tcgetattr(in_fd_, &g_state.saved) != 0) throw std::runtime_error("cannot read the terminal's settings");
        const char* cs = nl_langinfo(CODESET);
        utf8_ = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
        out_ = fdopen(dup(out_fd_), "w");
        in_ = fdopen(dup(in_fd_), "r");
        if (!out_ || !in_) throw std::runtime_error("cannot open the terminal");
        screen_ = newterm(nullptr, out_, in_);
        if (!screen_) {
            fclose(out_);
            fclose(in_);
            throw std::runtime_error("this terminal type is not known: TERM=" + term_name());
        }
        set_term(screen_);
        if (has_colors()) {
            start_color();
            colors_ = COLORS;
            pairs_ = COLOR_PAIRS;
        }
        noecho();
        raw();
        nonl();
        keypad(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        scrollok(stdscr, FALSE);
        curs_set(0);
        refresh();   // enters the alternate screen
        fflush(out_);

        // the reset string for the signal handler
        std::string reset = kProtocolsOff;
        reset += "\x1b[0m";
        if (const char* cnorm = tigetstr(const_cast<char*>("cnorm")); cnorm && cnorm != reinterpret_cast<char*>(-1)) reset += cnorm;
        if (const char* rmcup = tigetstr(const_cast<char*>("rmcup")); rmcup && rmcup != reinterpret_cast<char*>(-1)) reset += rmcup;
        g_state.reset_len = std::min(reset.size(), sizeof g_state.reset - 1);
        std::memcpy(g_state.reset, reset.data(), g_state.reset_len);
        g_state.in_fd = in_fd_;
        g_state.out_fd = out_fd_;

        struct termios t = g_state.saved;
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(in_fd_, TCSANOW, &t);
        g_state.active = true;

        if (pipe(g_state.wake_pipe) == 0) {
            fcntl(g_state.wake_pipe[0], F_SETFL, O_NONBLOCK);
            fcntl(g_state.wake_pipe[1], F_SETFL, O_NONBLOCK);
            fcntl(g_state.wake_pipe[0], F_SETFD, FD_CLOEXEC);
            fcntl(g_state.wake_pipe[1], F_SETFD, FD_CLOEXEC);
        }
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
        struct sigaction sl {};
        sl.sa_handler = on_stop_overdue;
        sigemptyset(&sl.sa_mask);
        sigaction(SIGALRM, &sl, nullptr);
        struct sigaction sw {};
        sw.sa_handler = on_winch;
        sigemptyset(&sw.sa_mask);
        sw.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &sw, &g_state.old_winch);
        // exit() without the destructors, and std::terminate, give the terminal back too
        static bool hooks_done = false;
        if (!hooks_done) {
            hooks_done = true;
            std::atexit(emergency_restore);
            static std::terminate_handler previous = std::set_terminate([] {
                emergency_restore();
                if (previous) previous();
                std::abort();
            });
        }

        write_all(out_fd_, kProtocolsOn, std::strlen(kProtocolsOn));
        check_size();
    }

    ~NcursesTerminal() override { restore(); }

    void restore() override {
        if (!screen_) return;
        if (g_state.active.exchange(false)) {
            write_all(out_fd_, kProtocolsOff, std::strlen(kProtocolsOff));
            curs_set(1);
            endwin();
            fflush(out_);
            tcsetattr(in_fd_, TCSANOW, &g_state.saved);
        }
        // The stop signals keep their handler (and a stop its time limit):
        // one that comes while the program ends (a closing window sends
        // SIGHUP more than once) must not cut that end short. main() ends
        // the program by it afterwards (stop_signal_received()).
        sigaction(SIGWINCH, &g_state.old_winch, nullptr);
        for (int& fd : g_state.wake_pipe)
            if (fd >= 0) { close(fd); fd = -1; }
        delscreen(screen_);
        screen_ = nullptr;
        fclose(out_);
        fclose(in_);
    }

    void present(const Grid& grid, CursorPos cursor, bool full) override {
        // After a stop signal the terminal is given back: nothing more is drawn.
        if (!screen_ || g_state.stop_signal != 0) return;
        if (too_small_) { show_notice(); return; }
        if (full || !drawn_) {
            clearok(curscr, TRUE);
            drawn_ = true;
            full = true;
        }
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kCols; ++c) {
                const Cell& cell = grid.at(r, c);
                Cell& old = last_.at(r, c);
                if (!full && cell == old) continue;
                old = cell;
                put_cell(r, c, cell);
            }
        }
        if (cursor.visible()) {
            move(cursor.row - 1, cursor.col - 1);
            if (cursor_shown_ != 1) { curs_set(1); cursor_shown_ = 1; }
        } else if (cursor_shown_ != 0) {
            curs_set(0);
            cursor_shown_ = 0;
        }
        refresh();
    }

    int read_key(int timeout_ms) override {
        const int64_t until = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
        for (;;) {
            if (stopping()) return K_ESC;
            if (g_state.resized.exchange(false)) {
                drain_wake();
                bool was_small = too_small_;
                check_size();
                if (too_small_) { show_notice(); continue; }
                (void)was_small;
                drawn_ = false;
                return K_RESIZE;
            }
            if (decoder_.has_key()) {
                int k = decoder_.next_key();
                if (too_small_) continue;   // nothing can be seen: keys would act blindly
                return k;
            }
            int wait = -1;
            int64_t now = now_ms();
            if (decoder_.holding()) wait = static_cast<int>(std::max<int64_t>(0, decoder_.due_ms() - now));
            if (until >= 0) {
                int left = static_cast<int>(std::max<int64_t>(0, until - now));
                wait = wait < 0 ? left : std::min(wait, left);
            }
            struct pollfd p[2] = {{in_fd_, POLLIN, 0}, {g_state.wake_pipe[0], POLLIN, 0}};
            int n = poll(p, g_state.wake_pipe[0] >= 0 ? 2 : 1, wait);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error("cannot read the keyboard");
            }
            if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                if (!read_input()) {
                    if (stopping()) return K_ESC;   // the hangup's signal came with it
                    throw std::runtime_error("the terminal was closed");
                }
                continue;
            }
            if (n > 0 && (p[1].revents & POLLIN)) continue;   // a resize: handled above
            // the time ran out
            if (decoder_.holding() && decoder_.flush_if_due(now_ms())) continue;
            if (until >= 0 && now_ms() >= until) return K_NONE;
        }
    }

    bool key_waiting() override {
        if (stopping()) return true;
        if (decoder_.has_key()) return true;
        struct pollfd p = {in_fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) read_input();
        // a lone Esc is a key once its wait is over, for a program that polls
        if (!decoder_.has_key() && decoder_.holding()) decoder_.flush_if_due(now_ms());
        return decoder_.has_key();
    }

    void beep() override {
        if (screen_ && g_state.stop_signal == 0) ::beep();
    }

private:
    // Once a stop signal has come, throws StopSignal (keys read while the
    // program unwinds are Esc).
    bool stopping() {
        if (g_state.stop_signal == 0) return false;
        if (std::uncaught_exceptions() == 0) throw StopSignal{g_state.stop_signal};
        return true;
    }

    bool read_input() {
        char buf[4096];
        ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), now_ms());
        return true;
    }

    void drain_wake() {
        char b[64];
        while (g_state.wake_pipe[0] >= 0 && ::read(g_state.wake_pipe[0], b, sizeof b) > 0) {}
    }

    void check_size() {
        struct winsize ws {};
        int rows = LINES, cols = COLS;
        if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
        }
        if (rows != LINES || cols != COLS) resize_term(rows, cols);
        too_small_ = rows < kRows || cols < kCols;
    }

    void show_notice() {
        erase();
        attrset(A_NORMAL);
        std::string l1 = "ORBWORKS needs a terminal of at least 80 columns and 25 rows.";
        std::string l2 = "This one has " + std::to_string(COLS) + " columns and " + std::to_string(LINES) + " rows.";
        std::string l3 = "Please make it larger.";
        int y = 0;
        for (const std::string* l : {&l1, &l2, &l3}) {
            // cut into pieces as wide as the terminal
            for (size_t i = 0; i < l->size() && y < LINES; i += static_cast<size_t>(std::max(COLS, 1)))
                mvaddnstr(y++, 0, l->c_str() + i, std::max(COLS, 1));
        }
        curs_set(0);
        cursor_shown_ = 0;
        refresh();
        drawn_ = false;
    }

    int pair_for(int fg, int bg, attr_t& attr) {
        attr = A_NORMAL;
        if (colors_ <= 0) {
            if (bg != 0 && bg != 8) attr |= A_REVERSE;
            if (fg >= 8) attr |= A_BOLD;
            return 0;
        }
        short cf, cb;
        int idx;
        if (colors_ >= 16 && pairs_ > 256) {
            cf = static_cast<short>(kPcToCurses[fg & 7] + (fg >= 8 ? 8 : 0));
            cb = static_cast<short>(kPcToCurses[bg & 7] + (bg >= 8 ? 8 : 0));
            idx = fg * 16 + bg + 1;
        } else {
            cf = kPcToCurses[fg & 7];
            cb = kPcToCurses[bg & 7];
            if (fg >= 8) attr |= A_BOLD;
            idx = cf * 8 + cb + 1;
            if (idx >= pairs_) { if (bg != 0) attr |= A_REVERSE; return 0; }
        }
        if (!pair_ready_[idx]) {
            init_pair(static_cast<short>(idx), cf, cb);
            pair_ready_[idx] = true;
        }
        return idx;
    }

    void put_cell(int r, int c, const Cell& cell) {
        wchar_t wc[2] = {0, 0};
        char32_t ch = cell.ch;
        if (ch < 32 || (ch >= 127 && ch < 160)) ch = U' ';
        if (utf8_) wc[0] = wcwidth(static_cast<wchar_t>(ch)) == 1 ? static_cast<wchar_t>(ch) : L'?';
        else wc[0] = ascii_fallback(ch);
        attr_t attr;
        int pair = pair_for(cell.fg, cell.bg, attr);
        cchar_t cc;
        setcchar(&cc, wc, attr, static_cast<short>(pair), nullptr);
        mvadd_wch(r - 1, c - 1, &cc);
    }

    int in_fd_, out_fd_;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
    bool utf8_ = true;
    int colors_ = 0, pairs_ = 0;
    bool pair_ready_[16 * 16 + 2] = {};
    bool too_small_ = false;
    bool drawn_ = false;
    int cursor_shown_ = -1;
    Grid last_{};
    KeyDecoder decoder_;
};

}  // namespace

int stop_signal_received() { return g_state.stop_signal; }

std::unique_ptr<Terminal> make_terminal_backend(int in_fd, int out_fd) {
    return std::make_unique<NcursesTerminal>(in_fd, out_fd);
}

std::unique_ptr<Terminal> make_terminal_backend() { return make_terminal_backend(0, 1); }

}  // namespace orb
