// Stations in child processes of the work-that-spans-files tests: a body run
// in a child whose exit status says whether it got to its end, why it did
// not on standard error, and a wait status told in words.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "data/station/station.hpp"

namespace orb::testing {

// BODY's answer; false, with the reason on standard error (which is the
// test's output), when it threw: a stop message on a terminal whose keys
// ran out, or the program ended.
inline bool said_why(const std::function<bool()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station %d: %s\n", static_cast<int>(getpid()), e.what());
    } catch (const ProgramExit& e) {
        std::fprintf(stderr, "station %d: the program was ended (%d)\n", static_cast<int>(getpid()), e.status);
    }
    return false;
}

// A station in a child process: BODY runs there and the child ends with exit
// status 0 when it answers true, 2 otherwise. The child's pid.
inline pid_t fork_station(const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child < 0) ADD_FAILURE() << "fork failed";
    if (child == 0) _exit(said_why(body) ? 0 : 2);
    return child;
}

inline std::string told(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
    return "wait status " + std::to_string(status);
}

}  // namespace orb::testing
