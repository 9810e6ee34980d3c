// Writing a new data file from a stream of records.
#include "runtime/storage/keyed_sqlite_store.hpp"

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

namespace orb {

using namespace keyed_detail;

// ---------------------------------------------------------------- bulk load
struct BulkLoad::Impl {
    // Held by pointer, so the caller's layout must outlive the load.
    const Layout* L;
    std::filesystem::path final_path;
    std::string tmp;
    sql::Db db;
    sql::Stmt ins;
    // Record numbers count up from 1 in the order of the add calls.
    int64_t next = 1;
    // Set only once the rename in finish has succeeded; until then the destructor deletes the
    // temporary file.
    bool done = false;
};

BulkLoad::BulkLoad(const std::filesystem::path& dir, const Layout& layout) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.L = &layout;
    m.final_path = dir / layout.disk;
    std::error_code ec;
    // symlink_status doesn't follow links, so even a dangling symlink counts as an existing file.
    if (std::filesystem::exists(std::filesystem::symlink_status(m.final_path, ec)))
        throw std::runtime_error(m.final_path.string() + " already exists");
    // Being in the target's directory lets finish publish the file with a plain rename; the
    // process id keeps loads by different processes apart.
    m.tmp = m.final_path.string() + ".load" + std::to_string(getpid());
    std::filesystem::remove(m.tmp, ec);
    if (m.db.open(m.tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) != SQLITE_OK)
        throw std::runtime_error(m.tmp + ": " + m.db.errmsg());
    // With no rollback journal a failed load can't be undone, only thrown away whole. The closing
    // BEGIN opens the one transaction that holds every added row until finish commits it.
    std::string script = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;"
                         " PRAGMA temp_store=MEMORY; PRAGMA threads=4; PRAGMA application_id=" +
                         std::to_string(ORB_APPLICATION_ID) + "; PRAGMA user_version=" +
                         std::to_string(layout.version) + "; " + sqlite_layout(layout).create_table + "; BEGIN;";
    if (m.db.exec(script) != SQLITE_OK) throw std::runtime_error(m.tmp + ": " + m.db.errmsg());
    m.ins = sql::Stmt(m.db.get(), sqlite_layout(layout).insert);
    if (!m.ins.ok()) throw std::runtime_error(m.db.errmsg());
}

BulkLoad::~BulkLoad() {
    if (!impl_->done) {
        impl_->ins = sql::Stmt();
        impl_->db.close();
        std::error_code ec;
        std::filesystem::remove(impl_->tmp, ec);
    }
}

int64_t BulkLoad::add(const void* rec) {
    Impl& m = *impl_;
    int64_t r = m.next++;
    m.ins.bind(1, r);
    // The record number fills parameters 1 and 2, so the record's own values start at 3.
    m.ins.bind(2, r);
    bind_record(m.ins, 3, *m.L, rec);
    int rc = m.ins.step();
    m.ins.reset();
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(m.L->disk) + ": " + m.db.errmsg());
    return r;
}

void BulkLoad::finish() {
    Impl& m = *impl_;
    // Indexes are built after the rows are committed, in one pass each rather than row by row. WAL
    // comes last because SQLite can't switch to it inside a transaction.
    m.ins = sql::Stmt();
    std::string script = "COMMIT; BEGIN;";
    for (const auto& ix : sqlite_layout(*m.L).indexes) script += ix.second + ";";
    script += "COMMIT; PRAGMA journal_mode=WAL;";
    if (m.db.exec(script) != SQLITE_OK) throw std::runtime_error(std::string(m.L->disk) + ": " + m.db.errmsg());
    m.db.close();
    // RENAME_NOREPLACE makes the rename fail if the target has appeared since the constructor's
    // check, so no existing file is overwritten.
    if (::renameat2(AT_FDCWD, m.tmp.c_str(), AT_FDCWD, m.final_path.c_str(), RENAME_NOREPLACE) != 0)
        throw std::runtime_error(m.final_path.string() + ": " + std::strerror(errno));
    m.done = true;
}

}  // namespace orb
