// The printer ports: where each leads, the status byte of a device, a queue
// or a file, and a job written to each (queue jobs through lp).
#include "runtime/printing/printer_port.hpp"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/printing/pdf_output.hpp"

extern char** environ;

namespace orb {

namespace {

// How long lpstat may take before it is given up (a spooler that does not
// answer): long enough for a loaded machine.
constexpr int kLpstatTimeoutMs = 30000;

std::string sys_error(int err) { return std::strerror(err); }

// ASCII only and independent of the locale; bytes above 0x7F compare as they are.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

// ---------------------------------------------------------------- child processes

// The environment of the program, with NAME=VALUE put in (or replaced).
std::vector<std::string> environment_with(const std::string& name, const std::string& value) {
    std::vector<std::string> env;
    const std::string prefix = name + "=";
    // The prefix includes the "=", so replacing LC_ALL drops the old "LC_ALL=..." entry but keeps
    // a variable whose name merely begins the same way. Dropping it first avoids two entries for
    // one name.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
    env.push_back(prefix + value);
    return env;
}

// The pointers lead into the strings of V, so V must outlive the result and stay unchanged while
// it is used. The null at the end is what marks the end of an argument or environment list.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts ARGV[0] (looked up on PATH) with the given descriptors as its
// standard input, output and error (-1: /dev/null). Returns the process id,
// or -1 with ERR set.
pid_t spawn(std::vector<std::string> argv, int in_fd, int out_fd, int err_fd, std::vector<std::string>* env,
            int& err) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const int fds[3] = {in_fd, out_fd, err_fd};
    for (int i = 0; i < 3; ++i) {
        // The pipes are made with O_CLOEXEC; the copy made by dup2 does not carry that flag, so
        // the child keeps its three standard descriptors and not the other pipe ends.
        if (fds[i] >= 0) posix_spawn_file_actions_adddup2(&fa, fds[i], i);
        else posix_spawn_file_actions_addopen(&fa, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dfl;
    sigemptyset(&none);
    sigemptyset(&dfl);
    sigaddset(&dfl, SIGPIPE);
    // A signal mask and ignored signals survive exec. The child gets an empty mask and the default
    // SIGPIPE, whatever the calling thread has blocked or ignored at the time.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> envp;
    if (env) envp = c_strings(*env);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), env ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself; it is not read from errno.
    if (rc != 0) {
        err = rc;
        return -1;
    }
    return pid;
}

// Waits for PID; its exit status, or -1 when it did not exit normally.
int wait_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// When ran is false, no process was started (no pipe or no spawn) and the other fields mean
// nothing.
struct Captured {
    bool ran = false;
    int exit_status = -1;   // -1: killed, or did not end normally
    std::string out;
};

// Runs ARGV in the C locale and collects its standard output; a run that
// takes longer than TIMEOUT_MS is killed.
Captured run_capture(const std::vector<std::string>& argv, int timeout_ms) {
    Captured c;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return c;
    std::vector<std::string> env = environment_with("LC_ALL", "C");
    int err = 0;
    // The parent must close its copy of the write end right after this: while it stays open, the
    // read below never sees the end of the output.
    pid_t pid = spawn(argv, -1, p[1], -1, &env, err);
    ::close(p[1]);
    if (pid < 0) {
        ::close(p[0]);
        return c;
    }
    c.ran = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool killed = false;
    char buf[4096];
    for (;;) {
        // The time left is worked out afresh on each turn against a fixed deadline, so a program
        // that trickles output cannot extend its limit. The steady clock keeps changes of the
        // system time out of it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd pfd{p[0], POLLIN, 0};
        int r = poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // A poll that timed out goes round again, and the test of the deadline at the top then
        // kills the child.
        if (r <= 0) continue;
        ssize_t n = ::read(p[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        c.out.append(buf, static_cast<size_t>(n));
    }
    ::close(p[0]);
    // Also needed after the kill: without a wait the ended child would remain as a zombie.
    const int status = wait_exit(pid);
    c.exit_status = killed ? -1 : status;
    return c;
}

// SIGPIPE held back while writing to a pipe whose reader may have gone: the
// write then fails with EPIPE instead of ending the program.
class NoSigpipe {
public:
    // Whether a SIGPIPE is already pending is noted before blocking, so that the destructor can
    // tell such a signal from one raised by the guarded write.
    NoSigpipe() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~NoSigpipe() {
        if (!was_pending_) {
            sigset_t pending;
            sigpending(&pending);
            // A SIGPIPE raised by the write is still pending here and would be delivered as soon
            // as the old mask is back. It is taken off first, with a zero timeout so that this
            // never waits; one that was pending before is left for its owner.
            if (sigismember(&pending, SIGPIPE) == 1) {
                timespec zero{0, 0};
                sigtimedwait(&set_, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    NoSigpipe(const NoSigpipe&) = delete;
    NoSigpipe& operator=(const NoSigpipe&) = delete;

private:
    sigset_t set_{}, old_{};
    bool was_pending_ = false;
};

// ---------------------------------------------------------------- outputs

// A device or a file: the bytes go straight to it.
class FdOutput : public PortOutput {
public:
    // Takes ownership of FD, which finish or the destructor closes. WHERE is used only to begin
    // the error messages.
    FdOutput(int fd, std::string where) : fd_(fd), where_(std::move(where)) {}
    ~FdOutput() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool write(const char* data, size_t size) override {
        if (fd_ < 0) return fail(where_ + ": the job has ended");
        NoSigpipe guard;
        if (int e = write_all(fd_, data, size)) return fail(where_ + ": " + sys_error(e));
        return true;
    }
    bool finish() override {
        // A second finish closes nothing and repeats the first result, since fail keeps the first
        // error and error_ is not cleared here.
        if (fd_ < 0) return error_.empty();
        int fd = fd_;
        // Cleared before the close, so the destructor cannot close the same number again after it
        // may have been given to another file. EINTR is no failure below because Linux has
        // released the descriptor by then.
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return fail(where_ + ": " + sys_error(errno));
        return error_.empty();
    }

private:
    bool fail(std::string e) {
        if (error_.empty()) error_ = std::move(e);
        return false;
    }
    int fd_;
    std::string where_;
};

// A queue job: lp reads the bytes from its standard input; closing the pipe
// ends the job, and lp's exit status says whether the spooler took it.
class QueueOutput : public PortOutput {
public:
    static std::unique_ptr<QueueOutput> start(const std::string& queue, std::string& error) {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            error = "no print job: " + sys_error(errno);
            return nullptr;
        }
        // lp's messages, kept to tell the user why a job failed
        int err_fd = memfd_create("orb-lp-messages", MFD_CLOEXEC);
        int e = 0;
        // If memfd_create failed, err_fd is -1 and spawn gives lp /dev/null instead: the job still
        // runs, only without lp's messages. The parent then closes its read end, so that a write
        // fails with EPIPE once lp is gone.
        pid_t pid = spawn({"lp", "-d", queue, "-o", "raw"}, p[0], -1, err_fd, nullptr, e);
        ::close(p[0]);
        if (pid < 0) {
            ::close(p[1]);
            if (err_fd >= 0) ::close(err_fd);
            error = "cannot run lp: " + sys_error(e);
            return nullptr;
        }
        // The object now owns the process, the write end of the pipe and the message file; end()
        // releases all three.
        return std::unique_ptr<QueueOutput>(new QueueOutput(queue, pid, p[1], err_fd));
    }
    // Closes the pipe and waits for lp even when finish was not called, so no process or
    // descriptor is left behind. It can therefore take as long as lp does.
    ~QueueOutput() override { end(); }

    bool write(const char* data, size_t size) override {
        if (fd_ < 0) return fail(queue_ + ": the job has ended");
        NoSigpipe guard;
        if (int e = write_all(fd_, data, size)) {
            // lp has gone: its own words say why
            end();
            // The call of end() has to come first, because it is what fills lp_said_. lp's words
            // replace only the bare EPIPE; another error, such as EIO, is reported as it is.
            return fail(e == EPIPE && !lp_said_.empty() ? lp_said_ : queue_ + ": " + sys_error(e));
        }
        return true;
    }
    bool finish() override {
        // The process has already been waited for, by an earlier finish or by a failed write, and
        // error_ holds the outcome.
        if (pid_ < 0) return error_.empty();
        const int status = end();
        // lp's own message is preferred; without one, a negative status (killed by a signal, or
        // the wait failed) is told apart from a nonzero exit.
        if (status != 0 && error_.empty()) {
            error_ = !lp_said_.empty() ? lp_said_
                     : status < 0     ? "lp did not end normally (queue " + queue_ + ")"
                                      : "lp ended with status " + std::to_string(status) + " (queue " + queue_ + ")";
        }
        return error_.empty();
    }

private:
    QueueOutput(std::string queue, pid_t pid, int fd, int err_fd)
        : queue_(std::move(queue)), pid_(pid), fd_(fd), err_fd_(err_fd) {}

    bool fail(std::string e) {
        if (error_.empty()) error_ = std::move(e);
        return false;
    }

    // Closes the job's input, waits for lp and keeps the first line it wrote.
    int end() {
        // The pipe must be closed before the wait: lp reads to the end of its input, and with the
        // write end still open both sides would wait for each other. Each part is done once, so
        // end() may be called again.
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        int status = status_;
        if (pid_ >= 0) {
            // Kept in status_ so that a later call returns the same status without waiting for a
            // process that is gone.
            status = status_ = wait_exit(pid_);
            pid_ = -1;
        }
        if (err_fd_ >= 0) {
            std::string said;
            char buf[512];
            ssize_t n;
            // The descriptor shares its file position with lp, which left it behind its last
            // message. pread with an explicit offset reads from the start regardless. Reading
            // stops at about 4096 bytes, as only the first line is used.
            while ((n = ::pread(err_fd_, buf, sizeof buf, static_cast<off_t>(said.size()))) > 0 && said.size() < 4096)
                said.append(buf, static_cast<size_t>(n));
            ::close(err_fd_);
            err_fd_ = -1;
            // its first line, without lp's own name: "lp: Error - Destination ..."
            std::string_view line = std::string_view(said).substr(0, said.find('\n'));
            // The prefixes are tried in this order, each at most once: "lp: Error - no such queue"
            // loses "lp: ", then "Error - ", and "no such queue" remains.
            for (std::string_view prefix : {"lp: ", "Error - ", "error - "})
                if (line.substr(0, prefix.size()) == prefix) line.remove_prefix(prefix.size());
            lp_said_ = std::string(line);
        }
        return status;
    }

    std::string queue_;
    pid_t pid_;
    int fd_;
    int err_fd_;
    int status_ = -1;
    std::string lp_said_;
};

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Returns 0 when all bytes are written, otherwise the errno of the write that failed; part of the
// data may have gone out by then. A short write goes on with the rest, and an interrupted one is
// tried again.
int write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// ---------------------------------------------------------------- ports

int port_number(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Trailing blanks are gone by now and case does not matter: "lpt2  " gives 1, while "LPT5",
    // "LPT" and "LPT1:" give -1.
    if (name.size() != 4 || !starts_with_nocase(name, "LPT")) return -1;
    if (name[3] < '1' || name[3] > '4') return -1;
    return name[3] - '1';
}

// The prefix must be in lower case, but the paper option may be in either: "pdf:/out;A4" gives
// Place::Pdf, where "/out" and Paper::A4. On failure why is set and place keeps its default.
PortTarget parse_port_setting(std::string_view value) {
    PortTarget t;
    struct Setting { std::string_view prefix; PortTarget::Place place; };
    static constexpr Setting settings[] = {{"device:", PortTarget::Place::Device},
                                           {"queue:", PortTarget::Place::Queue},
                                           {"file:", PortTarget::Place::File},
                                           {"pdf:", PortTarget::Place::Pdf}};
    for (const Setting& s : settings) {
        if (value.substr(0, s.prefix.size()) != s.prefix) continue;
        std::string_view rest = value.substr(s.prefix.size());
        if (s.place == PortTarget::Place::Pdf) {
            // "pdf:DIR;a4": the paper after the directory
            struct Option { std::string_view text; Paper paper; };
            for (const Option o : {Option{";a4", Paper::A4}, Option{";letter", Paper::Letter}}) {
                if (rest.size() >= o.text.size() && equal_nocase(rest.substr(rest.size() - o.text.size()), o.text)) {
                    rest.remove_suffix(o.text.size());
                    t.paper = o.paper;
                    break;
                }
            }
        }
        if (rest.empty()) {
            t.why = "the setting \"" + std::string(value) + "\" names no " +
                    (s.place == PortTarget::Place::Queue  ? "queue"
                     : s.place == PortTarget::Place::File ? "file"
                     : s.place == PortTarget::Place::Pdf  ? "directory"
                                                          : "device");
            // For "pdf:;a4" the paper was already taken from the option; it is put back, so a
            // refused setting leaves no trace but why.
            t.paper = Paper::Letter;
            return t;
        }
        t.place = s.place;
        t.where = std::string(rest);
        return t;
    }
    t.why = "the setting \"" + std::string(value) + "\" is not device:PATH, queue:NAME, file:PATH or pdf:DIR";
    return t;
}

std::string default_print_queue() {
    Captured c = run_capture({"lpstat", "-d"}, kLpstatTimeoutMs);
    // A missing lpstat, a timeout and a failing exit all count as no default queue. The text match
    // below relies on run_capture setting the C locale.
    if (!c.ran || c.exit_status != 0) return {};
    // "system default destination: NAME" (or "no system default destination")
    constexpr std::string_view mark = "system default destination:";
    size_t at = c.out.find(mark);
    // The mark counts only at the start of a line; inside a longer sentence it does not name a
    // queue.
    if (at == std::string::npos || (at > 0 && c.out[at - 1] != '\n')) return {};
    size_t end = c.out.find('\n', at);
    // The length is what lies between the mark and the line end. From "system default destination:
    // office/draft" this leaves "office/draft", which is cut to "office" below.
    std::string name = trim(std::string_view(c.out).substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size()));
    // "NAME/INSTANCE" names an instance of the queue NAME
    if (size_t slash = name.find('/'); slash != std::string::npos) name.resize(slash);
    return name;
}

// The first source that answers wins: the environment variable, then a device node, then the
// default queue. Nothing is remembered between calls, so a change of any of them takes effect at
// the next call.
PortTarget port_target(int port) {
    PortTarget t;
    if (port < 0 || port > 3) {
        t.why = "there is no printer port " + std::to_string(port + 1);
        return t;
    }
    const std::string n = std::to_string(port);
    // The variable counts from 1 and the device nodes from 0: port 0 is ORB_LPT1 but /dev/lp0.
    const std::string var = "ORB_LPT" + std::to_string(port + 1);
    // A variable that is set but empty counts as not set. One with a faulty value does not fall
    // back to a device or queue; the caller gets Place::None and the reason.
    if (const char* v = std::getenv(var.c_str()); v && *v) {
        t = parse_port_setting(v);
        if (t.place == PortTarget::Place::None) t.why = var + ": " + t.why;
        return t;
    }
    for (const std::string& dev : {"/dev/lp" + n, "/dev/usb/lp" + n}) {
        struct stat sb {};
        // Only a character device is taken, so a plain file left under that name is passed over.
        // The node is not opened here; whether a printer answers is for target_status to find out.
        if (::stat(dev.c_str(), &sb) == 0 && S_ISCHR(sb.st_mode)) {
            t.place = PortTarget::Place::Device;
            t.where = dev;
            return t;
        }
    }
    // This runs lpstat, so with a spooler that does not answer the call can take up to
    // kLpstatTimeoutMs.
    if (std::string q = default_print_queue(); !q.empty()) {
        t.place = PortTarget::Place::Queue;
        t.where = q;
        return t;
    }
    t.why = "LPT" + std::to_string(port + 1) + " has no printer: no /dev/lp" + n + " or /dev/usb/lp" + n +
            ", no default print queue, and " + var + " is not set";
    return t;
}

// ---------------------------------------------------------------- status

uint8_t queue_status_from_lpstat(std::string_view queue, std::string_view output, int exit_status) {
    if (exit_status != 0) return LPT_NOWHERE;
    // The answer needs two kinds of line: the printer line sets known, the accepting line sets
    // accept_seen. If either is absent, the result is LPT_NOWHERE.
    bool known = false, stopped = false, accepting = false, accept_seen = false, paper_out = false;
    bool in_printer = false;
    size_t start = 0;
    while (start < output.size()) {
        size_t nl = output.find('\n', start);
        std::string_view line = output.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? output.size() : nl + 1;
        if (line.empty()) continue;
        // An unindented line begins a new entry and the indented ones after it belong to it.
        // Resetting in_printer keeps the alerts of another printer from being counted for this
        // queue.
        if (line[0] != '\t' && line[0] != ' ') {
            in_printer = false;
            // "printer NAME is idle.  enabled since ...", "printer NAME now printing NAME-3.  enabled ...",
            // "printer NAME disabled since ... -"
            if (line.substr(0, 8) == "printer ") {
                std::string_view rest = line.substr(8);
                // The blank required after the name keeps queue "office" from matching "office2".
                if (starts_with_nocase(rest, queue) && rest.size() > queue.size() && rest[queue.size()] == ' ') {
                    std::string_view state = rest.substr(queue.size() + 1);
                    known = in_printer = true;
                    if (state.substr(0, 8) == "disabled") stopped = true;
                }
                continue;
            }
            // "NAME accepting requests since ...", "NAME not accepting requests since ... -"
            if (starts_with_nocase(line, queue) && line.size() > queue.size() && line[queue.size()] == ' ') {
                std::string_view state = line.substr(queue.size() + 1);
                if (state.substr(0, 19) == "accepting requests ") { accept_seen = true; accepting = true; }
                if (state.substr(0, 23) == "not accepting requests ") { accept_seen = true; accepting = false; }
            }
            continue;
        }
        // "\tAlerts: media-empty-error paused" -- the printer's state reasons
        std::string t = trim(line);
        if (in_printer && t.substr(0, 7) == "Alerts:") {
            std::string_view reasons = std::string_view(t).substr(7);
            size_t i = 0;
            while (i < reasons.size()) {
                while (i < reasons.size() && reasons[i] == ' ') ++i;
                size_t j = reasons.find(' ', i);
                std::string_view r = reasons.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
                // Compared by prefix, so that reasons with a suffix count as well, such as
                // "media-empty-error" or "media-needed-warning".
                if (r.substr(0, 11) == "media-empty" || r.substr(0, 12) == "media-needed") paper_out = true;
                i = j == std::string_view::npos ? reasons.size() : j;
            }
        }
    }
    if (!known || !accept_seen) return LPT_NOWHERE;
    uint8_t status = 0;
    // A stopped printer and a queue that refuses jobs both give LPT_IO_ERROR, and paper out may be
    // added to it. LPT_READY is returned only when neither bit is set.
    if (stopped || !accepting) status |= LPT_IO_ERROR;
    if (paper_out) status |= LPT_PAPER_OUT;
    return status ? status : LPT_READY;
}

uint8_t target_status(const PortTarget& target) {
    switch (target.place) {
        case PortTarget::Place::None: return LPT_NOWHERE;
        // The file is not looked at here; one that cannot be opened shows up only in open_port.
        case PortTarget::Place::File: return LPT_READY;
        case PortTarget::Place::Pdf: {
            struct stat sb {};
            // Making a file in a directory takes both write and search permission, hence W_OK and
            // X_OK together.
            const bool usable = ::stat(target.where.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) &&
                                ::access(target.where.c_str(), W_OK | X_OK) == 0;
            return usable ? LPT_READY : LPT_NOWHERE;
        }
        case PortTarget::Place::Device: {
            // O_NONBLOCK: the driver does not wait for the printer at open
            int fd = ::open(target.where.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return errno == EBUSY ? LPT_SELECTED : LPT_NOWHERE;   // busy: in use by another program
            int st = 0;
            const int rc = ::ioctl(fd, LPGETSTATUS, &st);
            ::close(fd);
            // A device that opens but does not know the printer status request, such as a
            // terminal, counts as no printer.
            if (rc != 0) return LPT_NOWHERE;
            return bios_from_lp_status(st, false);
        }
        case PortTarget::Place::Queue: {
            // Both options are needed: -p with -l gives the printer's state and its alerts, -a the
            // line that says whether the queue accepts jobs. queue_status_from_lpstat reports
            // LPT_NOWHERE without either.
            Captured c = run_capture({"lpstat", "-l", "-p", target.where, "-a", target.where}, kLpstatTimeoutMs);
            if (!c.ran) return LPT_NOWHERE;
            return queue_status_from_lpstat(target.where, c.out, c.exit_status);
        }
    }
    return LPT_NOWHERE;
}

uint8_t port_status(int port) { return target_status(port_target(port)); }

// ---------------------------------------------------------------- jobs

std::unique_ptr<PortOutput> open_port(const PortTarget& target, std::string& error) {
    error.clear();
    switch (target.place) {
        case PortTarget::Place::None:
            error = target.why.empty() ? "the port leads to no printer" : target.why;
            return nullptr;
        case PortTarget::Place::Device: {
            // Opened without O_NONBLOCK, unlike in target_status: a write then waits while the
            // printer is busy, where it would otherwise fail with EAGAIN, which write_all returns
            // as an error.
            int fd = ::open(target.where.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                error = target.where + ": " + sys_error(errno);
                return nullptr;
            }
            return std::make_unique<FdOutput>(fd, target.where);
        }
        case PortTarget::Place::File: {
            // a printer that keeps what it gets: every job is appended
            int fd = ::open(target.where.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
            // messages name the file alone: its directory is the user's own setting
            const std::string shown = std::filesystem::path(target.where).filename().string();
            if (fd < 0) {
                error = shown + ": " + sys_error(errno);
                return nullptr;
            }
            return std::make_unique<FdOutput>(fd, shown);
        }
        case PortTarget::Place::Queue: {
            // A null result comes with ERROR already set by start. A queue that does not exist is
            // not noticed here, since lp is running by then; it shows up in a write or in finish.
            std::unique_ptr<QueueOutput> q = QueueOutput::start(target.where, error);
            return q;
        }
        case PortTarget::Place::Pdf: return open_pdf_job(target.where, target.paper, error);
    }
    error = "the port leads to no printer";
    return nullptr;
}

}  // namespace orb
