// ReportFileClaim: this station's report file name, claimed for the run, and
// the sweep of the report files that dead stations left behind.
#include "output/routing/report_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

namespace orb {

namespace {
std::string name_of(int n) { return "RP3" + std::to_string(n) + ".TMP"; }

bool is_report_name(const std::string& n) {
    if (n.size() != 11 || n.compare(0, 3, "RP3") != 0 || n.compare(7, 4, ".TMP") != 0) return false;
    for (size_t i = 3; i < 7; ++i)
        if (n[i] < '0' || n[i] > '9') return false;
    return true;
}

bool same_file(const std::filesystem::path& p, int fd) {
    struct stat by_name {}, by_fd {};
    return ::stat(p.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
           by_name.st_ino == by_fd.st_ino;
}

// Tries to create the file; true when this call created it. The descriptor
// stays open for the run, with an exclusive flock on it: the lock is the
// mark that the station is alive (the kernel drops it when the process
// dies, however it dies), and while the descriptor is open the file's inode
// cannot be given to another file, so the inode tells this file from any
// later one of the same name.
bool try_create(const std::filesystem::path& p, int& fd_out, dev_t& dev, ino_t& ino) {
    int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw std::runtime_error("cannot create the report file " + p.string() + ": " + std::strerror(errno));
    }
    // Between the creation and the lock another station's sweep may take
    // the new file for a dead station's and remove it: then the name is
    // not ours after all, and another is drawn.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !same_file(p, fd)) {
        ::close(fd);
        return false;
    }
    struct stat sb {};
    fstat(fd, &sb);
    dev = sb.st_dev;
    ino = sb.st_ino;
    fd_out = fd;
    return true;
}

// Removes the report files of stations that have gone: a file whose lock
// can be taken has no living station. It is removed only while its name
// still leads to the file that was locked.
void sweep_dead(const std::filesystem::path& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_report_name(name)) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat sb {};
        if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            same_file(it->path(), fd))
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}
}  // namespace

ReportFileClaim ReportFileClaim::claim(const std::filesystem::path& dir, std::function<int()> draw) {
    if (!draw) {
        auto gen = std::make_shared<std::mt19937>(std::random_device{}());
        draw = [gen] { return std::uniform_int_distribution<int>(1000, 9999)(*gen); };
    }
    sweep_dead(dir);
    ReportFileClaim c;
    auto take = [&](int n) {
        std::filesystem::path p = dir / name_of(n);
        if (!try_create(p, c.fd_, c.dev_, c.ino_)) return false;
        c.name_ = name_of(n);
        c.path_ = p;
        c.held_ = true;
        return true;
    };
    // Random draws find a free name at once unless nearly all are taken; then
    // a sweep settles it in a bounded time.
    for (int i = 0; i < 20000; ++i) {
        int n = draw();
        if (n < 1000 || n > 9999) continue;
        if (take(n)) return c;
    }
    for (int n = 1000; n <= 9999; ++n)
        if (take(n)) return c;
    throw std::runtime_error("every report file name RP31000.TMP to RP39999.TMP is in use in " + dir.string());
}

ReportFileClaim& ReportFileClaim::operator=(ReportFileClaim&& o) noexcept {
    if (this != &o) {
        release();
        name_ = std::move(o.name_);
        path_ = std::move(o.path_);
        dev_ = o.dev_;
        ino_ = o.ino_;
        held_ = o.held_;
        fd_ = o.fd_;
        o.held_ = false;
        o.fd_ = -1;
    }
    return *this;
}

void ReportFileClaim::release() {
    if (!held_) return;
    held_ = false;
    struct stat sb {};
    if (::stat(path_.c_str(), &sb) == 0 && sb.st_dev == dev_ && sb.st_ino == ino_) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace orb
