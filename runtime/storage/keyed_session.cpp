// The station on one data directory: its holds, damaged files and disk.
#include "runtime/storage/keyed_sqlite_store.hpp"
#include "runtime/storage/store.hpp"
#include "runtime/storage/pg_store.hpp"

#include <sys/statvfs.h>
#include <sys/vfs.h>


namespace orb {

// Holds a station's state for one data directory: the storage chosen for it, the registry of
// holds, the files found damaged, and facts about the disk. The registry and the file system's
// name are looked up on first use and then kept. A hold that could not be released is queued, and
// each later call that reaches the registry tries it again.
const char* network_fs_name(int64_t t) {
    switch (static_cast<uint32_t>(t)) {
        case 0x6969: return "NFS";
        case 0x517B: return "SMB";
        case 0xFF534D42u: return "CIFS";
        case 0xFE534D42u: return "SMB2";
        case 0x5346414F: return "AFS";
        case 0x00C36400: return "CEPH";
        case 0x01021997: return "9P";
        case 0x0BD00BD0: return "LUSTRE";
        case 0x47504653: return "GPFS";
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- session
// A data directory with a server's settings file is kept on that server;
// any other by the SQLite storage, in its own files.
StoreBackend& store_backend_for(const std::filesystem::path& dir) {
    return is_server_directory(dir) ? pg_store_backend() : sqlite_store_backend();
}

// The storage is chosen once here, so a settings file that appears later does not change it for
// this session.
KeyedSession::KeyedSession(const std::filesystem::path& dir, Clock& clock)
    : dir_(dir), clock_(clock), backend_(&store_backend_for(dir)) {}

KeyedSession::~KeyedSession() = default;

HoldRegistry* KeyedSession::holds() {
    // A failed open leaves holds_ null, so the next call tries again.
    if (!holds_) {
        int code = 0;
        std::string text;
        holds_ = backend_->open_holds(dir_, code, text);
        if (!holds_) fail(code, "HOLDS: " + text);
    }
    if (holds_ && !unreleased_.empty()) {
        // Only releases that succeed leave the queue.
        std::erase_if(unreleased_, [&](const Unreleased& u) { return holds_->release(u.disk, u.recno, u.token); });
    }
    return holds_.get();
}

bool KeyedSession::release_hold(const std::string& disk, int64_t recno, int64_t token) {
    HoldRegistry* h = holds();
    if (!h) return false;
    // A second try follows at once; if that fails too, the hold is queued and the caller still
    // gets false.
    if (h->release(disk, recno, token) || h->release(disk, recno, token)) return true;
    unreleased_.push_back({disk, recno, token});
    return fail(ERR_DATABASE, h->last_error());
}

bool KeyedSession::damaged(std::string_view disk) const { return !damage_text(disk).empty(); }

const std::string& KeyedSession::damage_text(std::string_view disk) const {
    static const std::string none;
    for (const auto& d : damaged_)
        if (d.first == disk) return d.second;
    return none;
}

void KeyedSession::mark_damaged(const std::string& disk, const std::string& text) {
    // The first text for a file stays and on_damaged is not called again for it. The text must not
    // be empty, since damaged() goes by it.
    if (damaged(disk)) return;
    damaged_.emplace_back(disk, text);
    if (on_damaged) on_damaged(disk, text);
}

std::optional<uint64_t> KeyedSession::free_space() {
    if (free_space_) return free_space_(dir_);
    struct statvfs sv;
    // No value means the space is unknown, not that the disk is full.
    if (::statvfs(dir_.c_str(), &sv) != 0) return std::nullopt;
    // Blocks are counted in f_frsize units: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize);
}

const std::string& KeyedSession::network_fs() {
    if (!netfs_) {
        struct statfs sf;
        const char* n = nullptr;
        // A directory kept on a server holds only its settings there.
        if (!is_server_directory(dir_) && statfs(dir_.c_str(), &sf) == 0)
            n = network_fs_name(static_cast<int64_t>(sf.f_type));
        // An empty name is kept too, also after a failed statfs, so the lookup is not repeated.
        netfs_ = n ? n : "";
    }
    return *netfs_;
}

}  // namespace orb
