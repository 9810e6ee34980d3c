// Another program run from a test with an argument vector, never through a
// shell of ours: its exit status and what it wrote. Needs nothing of the
// program, so tests of every layer may use it.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace orb::testing {

struct RunOutput {
    int status = -1;   // the exit status; -1 when it could not be run or did not exit
    std::string out;
};

struct RunOptions {
    // LANG and LC_ALL of the program: the frame glyphs want a UTF-8 locale,
    // the spooler's tools answer in English in "C".
    const char* locale = "C.UTF-8";
    bool with_stderr = false;   // standard error into OUT too, else thrown away
    // False for a program that leaves a daemon behind (the tmux server): the
    // daemon would hold the pipe open, so standard output goes nowhere.
    bool capture = true;
};

// Runs ARGV (argv[0] looked up on PATH unless it has a slash) with standard
// input from /dev/null, outside any tmux of the caller, and waits for it.
inline RunOutput run_process(const std::vector<std::string>& argv, const RunOptions& opt = {}) {
    RunOutput r;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (opt.capture) posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (opt.with_stderr && opt.capture) posix_spawn_file_actions_adddup2(&fa, p[1], 2);
    else posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v = *e;
        if (v.starts_with("LANG=") || v.starts_with("LC_ALL=") || v.starts_with("TMUX")) continue;
        env.emplace_back(v);
    }
    env.push_back(std::string("LANG=") + opt.locale);
    env.push_back(std::string("LC_ALL=") + opt.locale);
    std::vector<std::string> a = argv;
    std::vector<char*> args, envp;
    for (std::string& s : a) args.push_back(s.data());
    args.push_back(nullptr);
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[1]);
    if (rc != 0) {
        ::close(p[0]);
        r.out = "cannot run " + argv[0];
        return r;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) r.out.append(buf, static_cast<size_t>(n));
    ::close(p[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace orb::testing
