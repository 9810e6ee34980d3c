// This station's temporary report file, "RP3" + four digits + ".TMP" in the
// data directory.
//
// The name is claimed by creating the file with O_CREAT | O_EXCL: creation
// either makes a new file or fails because the name exists, in one step, so
// two stations starting at the same moment can never end with the same name.
// The (empty) file is kept for the whole run as the mark that the name is in
// use; at the end of the run it is removed, but only while it is still the
// file this claim created (never a file of another station that took the name
// after this station's file was deleted). The claim keeps the file open for
// the run so that its inode identifies it, with an exclusive flock on it
// that says the station is alive: the kernel drops it when the station's
// process dies. A claim first removes the report files whose lock it can
// take, those of stations that died without removing theirs.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace orb {

class ReportFileClaim {
public:
    // Draws numbers from 1000 to 9999 (uniformly, by default) until a name
    // can be created. Throws std::runtime_error when the directory cannot take
    // a file at all, or when every one of the 9000 names is taken.
    static ReportFileClaim claim(const std::filesystem::path& dir, std::function<int()> draw = {});

    ReportFileClaim() = default;
    ReportFileClaim(ReportFileClaim&& o) noexcept { *this = std::move(o); }
    ReportFileClaim& operator=(ReportFileClaim&& o) noexcept;
    ~ReportFileClaim() { release(); }

    const std::string& name() const { return name_; }          // "RP31234.TMP"
    const std::filesystem::path& path() const { return path_; }
    // Removes the file if it is still the one created by this claim.
    void release();

private:
    std::string name_;
    std::filesystem::path path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool held_ = false;
    int fd_ = -1;   // open for the run (see report_file.cpp)
};

}  // namespace orb
