// The data directory of a scenario test. The scenario tests run twice: on a
// directory of their own files, and once more on the test server
// (ORB_TEST_STORAGE=server, set by CTest for the run named "OnServer."),
// each test with a database of its own there. A test of what only files of
// a directory do (their bytes, their permissions) says so with
// ORB_FILES_ONLY() and is skipped on the server.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "pg_server.hpp"
#include "tempdir.hpp"

namespace orb::testing {

// Whether this run of the scenario tests is the one on the server.
inline bool server_run() {
    const char* e = std::getenv("ORB_TEST_STORAGE");
    return e && std::strcmp(e, "server") == 0;
}

// The run on the server needs the test server: without one every test of
// the run is skipped, with the reason.
class ServerRunCheck : public ::testing::Environment {
public:
    void SetUp() override {
        if (!server_run()) return;
        const std::string why = pg_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};
inline ::testing::Environment* const server_run_check = ::testing::AddGlobalTestEnvironment(new ServerRunCheck);

class DataDir {
public:
    DataDir() : storage_(dir_.path(), server_run() ? Storage::SERVER : Storage::SQLITE) {
        if (!storage_.unavailable.empty()) ADD_FAILURE() << "no database on the test server: " << storage_.unavailable;
    }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    // The connection string of the test's database; "" on files.
    std::string conninfo() const { return storage_.db ? storage_.db->conninfo() : std::string(); }

private:
    TempDir dir_;
    StorageDir storage_;
};

}  // namespace orb::testing

// The test is about files of a data directory: skipped in the run on the server.
#define ORB_FILES_ONLY()                                                                    \
    do {                                                                                    \
        if (::orb::testing::server_run()) GTEST_SKIP() << "a test of a directory's files"; \
    } while (0)
