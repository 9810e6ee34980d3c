// ROUTE_FILE and the small windows it opens: GET_CPY, PRINTR_READY,
// GET_FILENAME; FILEVALID, the file-name rules of the disk destination.
#include "output/routing/route_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "shell/engines/stop_message.hpp"
#include "data/station/station.hpp"
#include "output/routing/show_file.hpp"
#include "runtime/printing/interrupt.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/printing/printer_port.hpp"
#include "runtime/console/screen.hpp"
#include "runtime/base/text.hpp"
#include "shell/engines/dialogs.hpp"
#include "shell/engines/legend.hpp"

namespace orb {

namespace fs = std::filesystem;

namespace {


// The system's error codes for file names.
constexpr int kErrPathNotFound = 3;
constexpr int kErrBadName = 45;

constexpr int kBlock = 255;            // bytes sent to the printer at a time
constexpr size_t kMaxName = 78;        // characters of the target file name

// What the printer gets when printing is cancelled: a new line, the notice,
// a new line, DC2 (back to normal print) and a form feed.
constexpr char kCancelBlock[] = "\r\n\n((Cancelled))\r\n\x12\f";
constexpr size_t kCancelSize = sizeof kCancelBlock - 1;
static_assert(kCancelSize == 20);

const char* const kPorts[] = {"LPT1", "LPT2", "LPT3", "LPT4"};

WindowSpec centered(int rows, int cols) {
    return {.row = 1 + (kRows - rows) / 2, .col = 1 + (kCols - cols) / 2, .rows = rows, .cols = cols,
            .frame = Frame::Double};
}

// A single-line separator across a double-framed window.
void separator(Screen& s, int row) {
    std::string line = "╟";
    for (int i = 0; i < s.window().cols - 2; ++i) line += "─";
    s.text(row, 1, line + "╢");
}

std::string trim_blanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Names are relative to the station's data directory.
fs::path in_data_dir(const Station& st, const std::string& name) {
    fs::path p(name);
    return p.is_absolute() ? p : st.dir / p;
}

// The report file is emptied, never removed: its name is this station's
// claim for the run (output/routing/report_file.hpp).
void empty_report(const fs::path& report) { (void)::truncate(report.c_str(), 0); }

// "Printing report ...." while a copy goes out; the cancel line only while
// printing (Esc cancels there).
Window printing_window(Station& st, bool printer) {
    WindowSpec ws = centered(printer ? 6 : 5, 38);
    Window w = st.con.open_window(ws);
    st.con.set_colors(ws.fg, ws.bg);
    st.con.show(ws.row + 2, ws.col + 11, "Printing report ....");
    if (printer) st.con.show(ws.row + 4, ws.col + 9, "(Press ESC to Cancel)");
    st.con.hide_cursor();
    st.con.refresh();
    return w;
}

// A failure on the way out: "Error: " + what went wrong + the operation and
// its file, in a notice that any key closes (the user is then back on the
// routing choices, the report file kept). Nothing here ends the program.
void show_failure(Station& st, const std::string& why, const std::string& operation, const std::string& file) {
    error_notice(st, "Error: " + why + " " + operation + " " + file);
}

// What a failed write to a disk file means for the user.
std::string disk_error_text(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return "The disk is full";
        case EISDIR: return "The name is a directory, not a file";
        case EROFS: return "The disk is read-only";
        case EFBIG: return "The file is too large for the disk";
        default: return std::strerror(err);
    }
}

// True when FULL (a full form) names the station's report file.
bool names_report_file(Station& st, const std::string& full) {
    std::error_code ec;
    fs::path report = fs::absolute(in_data_dir(st, st.GLO.REPORTFILE.str()), ec).lexically_normal();
    if (!ec && report.string() == full) return true;
    return fs::equivalent(fs::path(full), report, ec) && !ec;
}

// Files the system keeps in the data directory besides the twelve data files.
const char* const kSystemFiles[] = {"ORBHOLDS.DB", "ORBSTATN.LCK", "ORBHELP.HLP"};

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// True when FULL names one of the system's own files in the data directory
// (a data file, the holds, the help, any station's report file): a copy of a
// report must never replace one. Names there are compared without regard to
// case, as the data directory may be on a disk that ignores it.
bool names_system_file(Station& st, const std::string& full) {
    std::error_code ec;
    const fs::path p(full);
    const fs::path dir = fs::absolute(st.dir, ec).lexically_normal();
    if (ec) return false;
    auto bare = [](std::string d) {
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    };
    const fs::path parent = p.parent_path();
    const bool in_dir = bare(parent.string()) == bare(dir.string()) || (fs::equivalent(parent, dir, ec) && !ec);
    const std::string name = upper_ascii(p.filename().string());
    auto is = [&](const std::string& own) {
        std::error_code e;
        return (in_dir && name == upper_ascii(own)) || (fs::equivalent(p, dir / own, e) && !e);
    };
    for (KeyedFile* f : st.all())
        if (is(f->layout().disk)) return true;
    for (const char* own : kSystemFiles)
        if (is(own)) return true;
    // "RP3" + four digits + ".TMP"
    if (in_dir && name.size() == 11 && name.compare(0, 3, "RP3") == 0 && name.compare(7, 4, ".TMP") == 0) {
        bool digits = true;
        for (size_t i = 3; i < 7; ++i) digits = digits && name[i] >= '0' && name[i] <= '9';
        if (digits) return true;
    }
    return false;
}

// The 8.3 rule that the last part of a full name breaks, or nullptr when it
// keeps them all: a name part of 1 to 8 characters, an extension of at most
// 3 after its dot, and none of the characters DOS refuses.
const char* broken_rule(std::string_view last) {
    const size_t dot = last.rfind('.');
    const std::string_view part = last.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : last.substr(dot);
    auto allowed = [](std::string_view s) {
        for (char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c < 33 || c > 127 || std::strchr("\"*+,./:;<=>?[\\]|", ch)) return false;
        }
        return true;
    };
    if (part.empty()) return last.empty() ? "A DIRECTORY, NOT A FILE NAME" : "NO NAME BEFORE THE DOT";
    if (part.size() > 8 || ext.size() > 4) return "8 CHARACTERS . 3 AT MOST";
    if (!allowed(part) || (!ext.empty() && !allowed(ext.substr(1)))) return "A CHARACTER NOT ALLOWED";
    return nullptr;
}

// Why no report can be written under FULL (a full form), or "" when it can:
// its directory must exist, and the name must be a regular file or new.
std::string unwritable(const std::string& full) {
    const fs::path p(full);
    struct stat sb {};
    if (::stat(p.parent_path().c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return "NO SUCH DIRECTORY";
    if (::access(p.parent_path().c_str(), W_OK | X_OK) != 0 && errno == EROFS) return "THE DISK IS READ-ONLY";
    if (::stat(p.c_str(), &sb) == 0) {
        if (S_ISDIR(sb.st_mode)) return "THE NAME IS A DIRECTORY, NOT A FILE";
        if (!S_ISREG(sb.st_mode)) return "NOT A REGULAR FILE (A DEVICE OR PIPE)";
    }
    // a new file goes into the directory through a passing name, then renamed
    if (::access(p.parent_path().c_str(), W_OK | X_OK) != 0) return "ACCESS DENIED";
    return {};
}

// Sends every copy to the port: a job each, or all of them in one job where
// the port's job holds copies (a PDF file). True when ROUTE_FILE is done (all
// copies printed, or printing cancelled); false to go back to the choices
// with the report file kept (the copies window or the not-ready window was
// left, or the printer failed: the failure has been shown).
bool print_report(Station& st, const fs::path& report, const std::string& name) {
    uint8_t copies = GET_CPY(st);
    if (st.con.last_key() == K_ESC) return false;
    if (!PRINTR_READY(st)) return false;
    if (copies < 2) copies = 1;
    const std::string port = st.GLO.PORT.str();
    const PortTarget target = port_target(port_number(port));
    auto failed = [&](const std::string& why) {
        show_failure(st, why, "Printing to", port);
        return false;
    };
    std::unique_ptr<PortOutput> out;   // the job of the copy, or of them all
    for (int copy = 1; copy <= copies; ++copy) {
        Window w = printing_window(st, true);
        int fd = ::open(report.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const std::string why = std::strerror(errno);
            w.close();
            show_failure(st, why, "Reading", name);
            return false;
        }
        std::string why;
        if (!out) {
            out = open_port(target, why);
            if (!out) {
                ::close(fd);
                w.close();
                return failed(why);
            }
        } else if (!out->next_copy()) {
            ::close(fd);
            w.close();
            return failed(out->error());
        }
        char buf[kBlock];
        for (;;) {
            if (st.con.key_waiting()) {
                const int k = st.con.wait_key();
                if (k == K_ESC || k == K_CTRL_ESC) {
                    const bool sent = out->cancel(std::string_view(kCancelBlock, kCancelSize));
                    ::close(fd);
                    w.close();
                    if (!sent) failed(out->error());
                    empty_report(report);
                    return true;
                }
            }
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const std::string read_error = std::strerror(errno);
                ::close(fd);
                w.close();
                show_failure(st, read_error, "Reading", name);
                return false;
            }
            if (n == 0) break;
            if (!out->write(buf, static_cast<size_t>(n))) {
                ::close(fd);
                w.close();
                return failed(out->error());
            }
        }
        ::close(fd);
        if (out->holds_copies() && copy < copies) continue;
        const bool done = out->finish();
        w.close();
        if (!done) return failed(out->error());
        out.reset();
    }
    empty_report(report);
    return true;
}

// Copies the report into TARGET; "" when done, else what went wrong. The
// copy is written beside the target under a passing name and then renamed
// over it, so a copy that fails half-way (a full disk) leaves an earlier file
// of that name as it was, and nothing of its own behind.
std::string copy_report(const fs::path& report, const fs::path& target_name) {
    fs::path target = target_name;
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ec;
        target = fs::weakly_canonical(target, ec);   // the file it names is replaced, not the link
        if (ec) return disk_error_text(ec.value());
    }
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? disk_error_text(EISDIR) : "Not a regular file";

    const int in = ::open(report.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "Reading the report file: " + std::string(std::strerror(errno));
    // The copy is written without a name (O_TMPFILE) where the file system
    // allows it, so that a station killed while copying leaves nothing behind;
    // it gets its passing name only once it is complete.
    const std::string dir = target.parent_path().string();
    std::string temp;
    bool unnamed = true;
    int out = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (out < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        unnamed = false;
        temp = (target.parent_path() / ".orbcopy-XXXXXX").string();
        out = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return disk_error_text(err);
    }
    int err = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { err = errno; break; }
        if (n == 0) break;
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) err = errno;
            else done += w;
        }
        if (err) break;
    }
    ::close(in);
    if (!err) {
        // the mode a new file would get, or the old file's own
        mode_t mode = 0666;
        if (existed) mode = old.st_mode & 07777;
        else { const mode_t mask = ::umask(0); ::umask(mask); mode &= ~mask; }
        if (::fchmod(out, mode) != 0 || ::fsync(out) != 0) err = errno;
    }
    if (!err && unnamed) {
        // a name of its own beside the target, at once renamed over it
        const std::string fd_path = "/proc/self/fd/" + std::to_string(out);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp = (target.parent_path() / (".orbcopy-" + std::to_string(::getpid()) + "-" + std::to_string(attempt))).string();
            if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            temp.clear();
            if (errno != EEXIST) { err = errno; break; }
        }
        if (!err && temp.empty()) err = EEXIST;
    }
    if (::close(out) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        if (!temp.empty()) ::unlink(temp.c_str());
        return disk_error_text(err);
    }
    return {};
}

// The report file copied to a file the user names; back to the choices.
void save_to_disk(Station& st, const fs::path& report) {
    const std::string target = GET_FILENAME(st);
    if (target.empty() || st.con.last_key() == K_ESC || st.con.last_key() == K_CTRL_ESC) return;
    std::string why;
    {
        Window w = printing_window(st, false);
        if (names_report_file(st, target) || names_system_file(st, target)) why = "the system's own file";
        else why = copy_report(report, target);
    }
    if (!why.empty()) show_failure(st, why, "Copying to", target);
}

}  // namespace

void ROUTE_FILE(Station& st, const std::string& name) {
    const fs::path report = in_data_dir(st, name);
    Screen s(st.con, centered(7, 47), "ROUTE");
    s.text(3, 6, "Send report to:");
    s.text(3, 29, ",");
    s.text(3, 38, ",");
    separator(s, 5);
    legend(s, 6, {{3, "F1", "Help"}, {38, "ESC", "Quit"}});
    const int chosen = run_menu_dialog(s, {
        .choices = {{3, 23, "Screen", "Send Report to Screen for Viewing"},
                    {3, 31, "Printer", "Print the Report on the Printer"},
                    {3, 40, "Disk", "Print the report to a file"}},
        .description_row = 4, .description_col = 8, .description_width = 39,
        .picked = [&](int choice) {
            switch (choice) {
                case 1: SHOW_FILE(st, 1, name); return false;
                case 2: return print_report(st, report, name);
                case 3: save_to_disk(st, report); return false;
                default: return false;
            }
        },
    });
    if (chosen == 0) empty_report(report);   // left with Esc
}

uint8_t GET_CPY(Station& st) {
    uint8_t copies = 1;
    int port = port_number(st.GLO.PORT.view()) + 1;
    if (port < 1) port = 1;
    Screen s(st.con, centered(9, 49), "GET_CPY2");
    s.text(3, 5, "# of Copies? :");
    s.text(3, 25, "(1 to 9)");
    s.text(4, 5, "Printer Port :");
    s.text(4, 25, "(");
    s.text(4, 45, ")");
    s.text(6, 15, "(Number of pages:");
    s.text(6, 35, ")");
    separator(s, 7);
    legend(s, 8, {{3, "F1", "Help"}, {40, "ESC", "Quit"}});
    const int copies_field = s.entry(3, 20, Picture::number(1), &copies);
    const int port_field = s.menu({{4, 26, kPorts[0]}, {4, 31, kPorts[1]}, {4, 36, kPorts[2]}, {4, 41, kPorts[3]}}, &port);
    const int go_on = s.pause(8, 14, "Press ENTER to Continue");
    // three digits as a rule; a larger count takes the room it needs, the
    // closing parenthesis after it, never "###"
    auto show_pages = [&] {
        const int64_t pages = int64_t{st.GLO.PAGES} * copies;
        const std::string n = pages >= 0 && pages <= 999 ? Picture::number(3).format_scaled(pages) : std::to_string(pages);
        s.show(6, 32, fit(n + ")", s.window().cols - 32));
    };
    s.open();
    show_pages();
    const bool chosen = run_entry_dialog(st, s, {
        .pause = go_on,
        .completed = [&](int n, int) {
            if (n == copies_field && (copies < 1 || copies > 9)) {
                s.beep();
                s.select(copies_field);
                return false;
            }
            if (n == port_field && port >= 1 && port <= 4) st.GLO.PORT = kPorts[port - 1];
            show_pages();
            return true;
        },
        .select_all_from_first = true,
    });
    return chosen ? copies : 0;
}

uint8_t PRINTR_READY(Station& st) {
    const std::string port = st.GLO.PORT.str();
    auto ready = [&] {
        Registers r;
        r.AX = 0x0200;
        r.DX = static_cast<uint16_t>(port_number(port));   // an unknown port: no printer service
        r.INTNO = 0x17;
        INTERRUPT(r);
        const uint16_t ax = r.AX;
        return !(ax & 0x2000) && (ax & 0x8000) && !(ax & 0x0100) && !(ax & 0x0800);
    };
    if (ready()) return 1;

    Screen s(st.con, centered(9, 37), "PRNT_ERR");
    s.text(2, 8, "PRINTER");
    s.text(2, 16, "(" + port + ")");
    s.text(2, 23, "NOT");
    s.text(2, 27, "READY");
    s.text(4, 5, "Select Action:");
    s.text(4, 26, "or");
    separator(s, 7);
    legend(s, 8, {{3, "F1", "Help"}, {26, "ESC", "Cancel"}});
    const int chosen = run_menu_dialog(s, {
        .choices = {{4, 20, "Retry", "Attempt to print the report"},
                    {4, 29, "Cancel", "Cancel the report and quit"}},
        .description_row = 5, .description_col = 6, .description_width = 30,
        .picked = [&](int choice) {
            if (choice != 1 || ready()) return true;
            s.beep();   // still not ready: the window stays
            return false;
        },
    });
    return chosen == 1 ? 1 : 0;
}

std::string GET_FILENAME(Station& st) {
    constexpr int kMessageRow = 4;
    std::string name;
    Screen s(st.con, centered(6, 49), "FILENAME");
    s.text(3, 4, "File Name:");
    legend(s, 5, {{3, "F1", "Help"}, {40, "ESC", "Quit"}});
    const int name_field = s.entry(3, 15, Picture::text(static_cast<int>(kMaxName)), &name, 30);
    const int go_on = s.pause(5, 14, "Press ENTER to continue");
    // why the name was refused, on the row between the name and the legend
    std::string message;
    s.before_key = [&] {
        const int width = s.window().cols - 2;
        s.show(kMessageRow, 2, center(shorten_words(message, width), width));
    };
    s.open();
    auto refuse = [&](std::string why) {
        message = std::move(why);
        s.beep();
        s.select(name_field);
        return false;
    };
    const bool chosen = run_entry_dialog(st, s, {.pause = go_on, .completed = [&](int, int) {
        // the name is the only field before the pause
        message.clear();
        name = trim_blanks(name);
        if (name == st.GLO.REPORTFILE.str()) return refuse("THAT IS THE REPORT FILE ITSELF");
        name = FILEVALID(st, name);
        s.display(name_field);
        const int error = st.errorcode();
        const std::string last = name.substr(name.rfind('/') + 1);
        if (error == kErrPathNotFound) return refuse(trim_blanks(name).empty() ? "TYPE THE NAME OF A FILE" : st.error());
        if (error != 0) return refuse(std::string("INVALID FILE NAME: ") + (broken_rule(last) ? broken_rule(last) : st.error()));
        // the report file in another form, a file of the system, a full
        // name that the field cannot hold, a place no file can be written
        if (names_report_file(st, name)) return refuse("THAT IS THE REPORT FILE ITSELF");
        if (names_system_file(st, name)) return refuse("A FILE OF THE SYSTEM: CHOOSE ANOTHER NAME");
        if (name.size() > kMaxName) return refuse("THE FULL NAME IS LONGER THAN 78 CHARACTERS");
        if (std::string why = unwritable(name); !why.empty()) return refuse(why);
        return true;
    }});
    return chosen ? name : std::string();
}

std::string FILEVALID(Station& st, const std::string& arg) {
    st.session.ok();
    std::string name = arg.substr(0, 79);
    while (!name.empty() && name.back() == ' ') name.pop_back();

    // The full form: the name made absolute against the data directory.
    std::string full;
    if (!name.empty() && name.find('\0') == std::string::npos) {
        std::error_code ec;
        fs::path p = fs::absolute(in_data_dir(st, name), ec);
        if (!ec) full = p.lexically_normal().string();
    }
    if (full.empty()) {
        st.session.fail(kErrPathNotFound, "PATH NOT FOUND");
        return {};
    }

    const bool valid = broken_rule(std::string_view(full).substr(full.rfind('/') + 1)) == nullptr;
    if (!valid) st.session.fail(kErrBadName, "INVALID FILE NAME");
    return full;
}

}  // namespace orb
