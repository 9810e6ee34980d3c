// The state of an open keyed file above its storage (KeyedFile::Impl): the
// file's store, the cursor and the records read ahead; and the write
// transaction joining the file's and the holds'. Private to the keyed files
// (keyed_file.cpp, keyed_file_cursor.cpp).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/store.hpp"

namespace orb {

namespace keyed_detail {

constexpr int kBatchMax = 64;
constexpr int64_t kHoldRetryMs = 50;

inline int64_t now_ms_of(Clock& c) { return c.now_ms(); }

// "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM (NFS): ..."
std::string network_fs_text(const std::string& fs);
// Marks the file damaged and sets the session's error: "DATA FILE IS
// DAMAGED: CLIENTS.DAT (WHY)".
bool fail_damaged(KeyedSession& session, const Layout& L, const std::string& why);
// FAULT as the session's error.
bool fail_fault(KeyedSession& session, const Layout& L, const StoreFault& fault);

}  // namespace keyed_detail

struct KeyedFile::Impl {
    Impl(KeyedSession& session, const Layout& L)
        : store(StoreAccess::backend(session).file(session, L)), slot_words((L.size + 7) / 8) {
        pos_rec.assign(slot_words, 0);
    }
    std::unique_ptr<FileStore> store;
    std::vector<int> page_fields;   // the fields of the page being read
    // The session of this station's reservations in the file, if any.
    int64_t resv_session = 0;

    // Cursor: the key, and where reading goes on from.
    enum class Pos { BOTH, BEGIN, END, INCL, EXCL };
    int seq_key = RECORD_ORDER;
    Pos pos = Pos::BOTH;
    size_t slot_words;
    std::vector<uint64_t> pos_rec;   // the key value of the position (a whole record)
    int64_t pos_lo = 0, pos_hi = 0;  // record numbers bound for next / previous

    // Records read ahead in the direction of reading.
    std::vector<uint64_t> batch;
    std::vector<int64_t> batch_recno;
    int batch_n = 0, batch_i = 0, batch_dir = 0, next_fill = 1;
    int64_t batch_ver = -1;

    void drop_batch() { batch_n = batch_i = batch_dir = 0; next_fill = 1; }
    void* slot(int i) { return batch.data() + static_cast<size_t>(i) * slot_words; }
    void close_all() {
        store->close();
        drop_batch();
    }
};

// A write transaction of an open file and, once begin_holds() has joined
// it, the holds' transaction with it: whatever is not committed when it goes
// out of scope is rolled back, the holds first (the reverse of the lock
// order: the data file first, then the holds).
class WriteTxn {
public:
    explicit WriteTxn(FileStore& s) : s_(s) {}
    ~WriteTxn() { rollback(); }
    WriteTxn(const WriteTxn&) = delete;
    WriteTxn& operator=(const WriteTxn&) = delete;

    // Ends a pass of reads and begins the write. A begin reported failed
    // is rolled back all the same, in case it began: a transaction left
    // open would keep every other station out of the file.
    bool begin() {
        file_ = true;
        return s_.begin_write();
    }
    // A begin that found the holds' connection cut, and so lost this
    // station's holds, is refused: the work that relied on them writes
    // nothing more (as a write begun after the loss is refused).
    bool begin_holds(HoldRegistry& h) {
        holds_ = &h;   // rolled back even when the begin says it failed, as above
        const bool lost_before = h.lost_holds_known();
        if (!h.begin()) return false;
        if (lost_before || !h.lost_holds_known()) return true;
        h.lost_holds_told();
        lost_ = true;
        return false;
    }
    // Whether begin_holds() was refused for holds lost on the way.
    bool holds_lost() const { return lost_; }
    // Commits the file's transaction; when that fails it stays open, to be
    // rolled back.
    bool commit() {
        if (!s_.commit()) return false;
        file_ = false;
        return true;
    }
    // Commits the holds' transaction; a failed commit is rolled back.
    bool commit_holds() {
        HoldRegistry* h = holds_;
        holds_ = nullptr;
        if (h->commit()) return true;
        h->rollback();
        return false;
    }
    void rollback() {
        if (holds_) holds_->rollback();
        holds_ = nullptr;
        if (file_) s_.rollback();
        file_ = false;
    }

private:
    FileStore& s_;
    HoldRegistry* holds_ = nullptr;
    bool lost_ = false;
    bool file_ = false;
};

}  // namespace orb
