// A disk without room for what opening a file needs (its shared-memory index
// and the start of its journal) says that the disk is full and how much room
// is needed, not "disk I/O error".
//
// The failure is real: a child process runs with a file size limit
// (RLIMIT_FSIZE), so that SQLite cannot make the index, as on a full disk;
// what the disk has free comes from the session's probe, so the test needs no
// small file system of its own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb {
namespace {

using testing::TempDir;

struct Outcome {
    int code = -1;
    std::string text;
};

// Runs STEP on CLIENTS in a child limited to LIMIT bytes per file, the probe
// saying FREE bytes are free; its error code and text.
Outcome in_child(const std::filesystem::path& dir, uint64_t free, rlim_t limit,
                 bool (*step)(KeyedFile&)) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        alarm(30);                  // never left hanging
        signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails with EFBIG
        struct rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        FixedClock clock(date_from_ymd(2026, 12, 22));
        DataFiles d(dir, clock);
        d.session.set_free_space_probe([free](const std::filesystem::path&) { return std::optional<uint64_t>(free); });
        step(d.CLIENTS);
        std::string r = std::to_string(d.errorcode()) + "\n" + d.error();
        ssize_t n = write(out[1], r.data(), r.size());
        _exit(n == static_cast<ssize_t>(r.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Outcome o;
    const size_t nl = got.find('\n');
    if (nl == std::string::npos) return o;
    o.code = std::stoi(got.substr(0, nl));
    o.text = got.substr(nl + 1);
    return o;
}

TEST(FullDisk, OpeningOrCreatingAFileSaysTheDiskIsFullAndHowMuchRoomIsNeeded) {
    struct Case {
        const char* what;
        bool existing;            // the file is there (open) or not (create)
        uint64_t free;            // what the probe says is free
        int code;
        const char* text;         // the start of the error text
    };
    const Case cases[] = {
        {"open, 12 KB free", true, 12 * 1024, ERR_DISK_FULL, "DISK IS FULL: NEED 64 KB, 12 KB FREE"},
        {"open, room enough", true, uint64_t{1} << 30, ERR_DATABASE, "open: disk I/O error"},
        {"create, nothing free", false, 0, ERR_DISK_FULL, "DISK IS FULL: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FixedClock clock(date_from_ymd(2026, 12, 22));
        if (c.existing) {
            DataFiles d(dir.path(), clock);
            ASSERT_TRUE(d.CLIENTS.create()) << d.error();
        }
        const Outcome o = in_child(dir.path(), c.free, 8 * 1024, [](KeyedFile& f) {
            return f.is_open() || std::filesystem::exists(f.path()) ? f.open(Access::Shared) : f.create();
        });
        EXPECT_EQ(o.code, c.code) << o.text;
        EXPECT_EQ(o.text.rfind(c.text, 0), 0u) << o.text;
        if (c.code == ERR_DISK_FULL) {
            EXPECT_NE(o.text.find("KB FREE"), std::string::npos) << o.text;
        }
    }
}

}  // namespace
}  // namespace orb
