// Stations in child processes, for the tests of what a station that dies
// leaves behind. Needs nothing of the program.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

namespace orb::testing {

// Runs BODY in a child process and waits for it to end; its wait status. A
// body that returns ends the child with exit status 1: a test that wants the
// station killed where it stands has BODY raise SIGKILL there, and a child
// that did not get so far is told by WIFSIGNALED being false.
inline int in_child_process(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return 0;
    }
    if (child == 0) {
        body();
        _exit(1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// A station in a child process that stays alive, doing nothing, until the
// test kills it.
class ChildStation {
public:
    // What the body in the child calls once it has got as far as the test
    // needs: OK is told to the parent, then the child waits until it is
    // killed (ready never returns).
    using Ready = std::function<void(bool ok)>;

    // Forks; the child runs BODY. A child whose body returns without calling
    // ready ends at once, and the parent is told false.
    explicit ChildStation(const std::function<void(const Ready&)>& body) {
        if (pipe(fd_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(fd_[0]);
            body([this](bool ok) {
                const char c = ok ? 'y' : 'n';
                if (::write(fd_[1], &c, 1) != 1) _exit(2);
                for (;;) pause();
            });
            _exit(3);
        }
        ::close(fd_[1]);
        fd_[1] = -1;
    }
    ~ChildStation() {
        kill();
        if (fd_[0] >= 0) ::close(fd_[0]);
    }
    ChildStation(const ChildStation&) = delete;
    ChildStation& operator=(const ChildStation&) = delete;

    bool started() const { return pid_ > 0; }
    // True when the child said ready(true) within LIMIT; false when it said
    // false, ended first, or said nothing in time.
    bool ready(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        if (pid_ <= 0) return false;
        pollfd p = {fd_[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, static_cast<int>(limit.count())) != 1 || ::read(fd_[0], &c, 1) != 1) return false;
        return c == 'y';
    }
    // Kills the child with SIGKILL and waits for it; its wait status (0 when
    // there was no child any more).
    int kill() {
        int status = 0;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            pid_ = -1;
        }
        return status;
    }

private:
    int fd_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace orb::testing
