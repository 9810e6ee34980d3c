// Printing through a real spooler in a test: a private cupsd with its own
// configuration, spool and socket in a temporary directory (no system
// spooler is touched), and a "printer" that is a TCP listener of the test on
// 127.0.0.1, reached by a raw queue through the socket backend. Also a
// scoped environment variable, restored when the test ends.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"

extern char** environ;

namespace orb::testing {

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) setenv(name_.c_str(), value->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The program NAME on PATH or in the usual system directories; "" if none.
inline std::string find_program(const std::string& name) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string p = path;
        size_t start = 0;
        while (start <= p.size()) {
            size_t colon = p.find(':', start);
            dirs.push_back(p.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const char* d : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) dirs.emplace_back(d);
    for (const std::string& d : dirs) {
        if (d.empty()) continue;
        std::string f = d + "/" + name;
        if (::access(f.c_str(), X_OK) == 0) return f;
    }
    return {};
}

// How the spooler's tools are run: in the C locale, their errors kept.
inline RunOutput run_tool(const std::vector<std::string>& argv) {
    return run_process(argv, {.locale = "C", .with_stderr = true});
}

// A printer on 127.0.0.1: every connection is one job, its bytes kept in
// the order the connections arrived.
class TestPrinter {
public:
    TestPrinter() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TestPrinter() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

    // Waits until COUNT jobs have been received whole; the jobs received.
    std::vector<std::string> wait_jobs(size_t count, std::chrono::seconds limit = std::chrono::seconds(180)) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
        return jobs_;
    }
    size_t jobs() {
        std::lock_guard<std::mutex> lock(m_);
        return jobs_.size();
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string job;
            char buf[4096];
            for (;;) {
                pollfd q{c, POLLIN, 0};
                int r = ::poll(&q, 1, 100);
                if (r == 0) {
                    if (stop_) break;
                    continue;
                }
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                job.append(buf, static_cast<size_t>(n));
            }
            ::close(c);
            std::lock_guard<std::mutex> lock(m_);
            jobs_.push_back(std::move(job));
            cv_.notify_all();
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> jobs_;
};

// A private cupsd. missing() says why the tests cannot run here; otherwise
// start() starts it and points CUPS_SERVER (for lp, lpstat and lpadmin) at
// its socket until the object is destroyed.
class PrivateCups {
public:
    // The reason the spooler cannot be run here, or "".
    static std::string missing() {
        for (const char* p : {"cupsd", "lp", "lpstat", "lpadmin", "cupsdisable", "cupsenable", "cupsreject"})
            if (find_program(p).empty()) return std::string(p) + " is not installed (tools/install-deps.sh installs cups)";
        if (::access("/usr/lib/cups/backend/socket", X_OK) != 0)
            return "the socket backend of cups is not installed (Debian package cups)";
        return {};
    }

    PrivateCups() = default;
    ~PrivateCups() { stop(); }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the daemon and waits until it answers; "" or what went wrong.
    std::string start() {
        std::string tmpl = "/tmp/orbcups-XXXXXX";
        if (!mkdtemp(tmpl.data())) return "cannot make a temporary directory";
        dir_ = tmpl;
        // the backends run as the spooler's own user: they must reach the spool
        ::chmod(dir_.c_str(), 0755);
        for (const char* d : {"spool", "spool/tmp", "cache", "state", "log", "root"})
            std::filesystem::create_directories(dir_ / d);
        socket_ = (dir_ / "cups.sock").string();
        {
            std::ofstream c(dir_ / "cupsd.conf");
            c << "Listen " << socket_ << "\n"
              << "Browsing Off\nDefaultAuthType None\nLogLevel warn\nWebInterface No\n"
              << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n"
              << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
            std::ofstream f(dir_ / "cups-files.conf");
            f << "ServerRoot " << (dir_ / "root").string() << "\n"
              << "RequestRoot " << (dir_ / "spool").string() << "\n"
              << "TempDir " << (dir_ / "spool/tmp").string() << "\n"
              << "CacheDir " << (dir_ / "cache").string() << "\n"
              << "StateDir " << (dir_ / "state").string() << "\n"
              << "ErrorLog " << (dir_ / "log/error_log").string() << "\n"
              << "AccessLog " << (dir_ / "log/access_log").string() << "\n"
              << "PageLog " << (dir_ / "log/page_log").string() << "\n";
        }
        env_.emplace("CUPS_SERVER", socket_);
        std::vector<std::string> argv = {find_program("cupsd"), "-f", "-c", (dir_ / "cupsd.conf").string(), "-s",
                                         (dir_ / "cups-files.conf").string()};
        std::vector<char*> args;
        for (std::string& s : argv) args.push_back(s.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, (dir_ / "log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            pid_ = -1;
            return "cannot start cupsd";
        }
        // until the scheduler answers on its socket
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return "cupsd ended at start: " + log();
            }
            RunOutput r = run_tool({find_program("lpstat"), "-r"});
            if (r.status == 0 && r.out.find("scheduler is running") != std::string::npos) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "cupsd did not answer within 120 s: " + log();
    }

    // A raw queue NAME whose device is the test printer on PORT.
    std::string add_raw_queue(const std::string& name, int port) {
        RunOutput r = run_tool(
            {find_program("lpadmin"), "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port)});
        return r.status == 0 ? std::string() : "lpadmin: " + r.out;
    }
    // Runs one of the spooler's tools (cupsdisable, lpadmin ...) on it.
    RunOutput tool(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), find_program(program));
        return run_tool(args);
    }
    // Waits until no job of QUEUE is pending or printing; false at the limit.
    bool wait_queue_empty(const std::string& queue, std::chrono::seconds limit = std::chrono::seconds(180)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            RunOutput r = tool("lpstat", {"-o", queue});
            if (r.status == 0 && r.out.find_first_not_of(" \n") == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string log() const {
        std::ifstream in(dir_ / "log/error_log");
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream out(dir_ / "log/cupsd.out");
        s += std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        return s;
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            int st = 0;
            for (;;) {
                pid_t r = waitpid(pid_, &st, WNOHANG);
                if (r == pid_ || (r < 0 && errno != EINTR)) break;
                if (std::chrono::steady_clock::now() >= deadline) {
                    ::kill(pid_, SIGKILL);
                    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            pid_ = -1;
        }
        env_.reset();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

private:
    std::filesystem::path dir_;
    std::string socket_;
    pid_t pid_ = -1;
    std::optional<ScopedEnv> env_;
};

}  // namespace orb::testing
