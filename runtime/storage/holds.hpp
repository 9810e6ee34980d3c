// Record holds shared by every station on a data directory.
//
// A small SQLite database beside the data files (ORBHOLDS.DB) lists the held
// records: file, record number, the holding station, when it took the hold
// and a token. Each station owns a slot in ORBSTATN.LCK for as long as it
// runs: an OFD write lock on the slot's byte. The kernel drops that lock when
// the station's process dies, so a waiter that finds a hold whose slot byte is
// free knows the holder is gone and takes the record at once. A hold older
// than the waiter's hold limit is broken the same way; the old holder's later
// write then fails on its token.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/storage/sqlite.hpp"

namespace orb {

class HoldRegistry {
public:
    // Opens (creating when needed) the holds of DIR and claims a station
    // slot. On failure returns nullptr and sets CODE and TEXT.
    static std::unique_ptr<HoldRegistry> open(const std::filesystem::path& dir, int& code, std::string& text);
    ~HoldRegistry();
    HoldRegistry(const HoldRegistry&) = delete;
    HoldRegistry& operator=(const HoldRegistry&) = delete;

    enum class Take { TAKEN, BUSY, ERROR };
    // Tries once to hold (FILE, RECNO). A hold of this station is renewed; a
    // hold of a dead station, or one older than LIMIT_S seconds (LIMIT_S > 0),
    // is taken over. NOW_MS is the station clock's time.
    Take take(const std::string& file, int64_t recno, int64_t now_ms, int limit_s, int64_t& token);
    // Drops this station's hold TOKEN on (FILE, RECNO), if it still has it.
    bool release(const std::string& file, int64_t recno, int64_t token);
    void release_all();

    // For writes: inside begin()/commit() the holds cannot change under us.
    enum class State { FREE, MINE, LOST, FOREIGN };
    bool begin();
    bool commit();
    void rollback();
    // State of (FILE, RECNO) for a writer that believes it holds it with
    // TOKEN (0: holds nothing). LOST: the writer's hold was broken. FOREIGN:
    // another live station holds it and (with LIMIT_S > 0) not for longer
    // than the limit.
    State state(const std::string& file, int64_t recno, int64_t token, int64_t now_ms, int limit_s);

    // True while the station of SLOT is running with SESSION (this station
    // included); false once it has gone.
    bool alive(int slot, int64_t session);

    int slot() const { return slot_; }
    int64_t session_id() const { return session_; }
    const std::string& last_error() const { return err_; }

private:
    HoldRegistry() = default;
    bool fail(const char* what);
    // The station holding FILE's record RECNO, when one does.
    struct Holder {
        int slot = 0;
        int64_t session = 0, since = 0, token = 0;
    };
    // SQLITE_ROW with the holder read, SQLITE_DONE when the record is not
    // held, another code when the read failed.
    int read_holder(const std::string& file, int64_t recno, Holder& h);

    sql::Db db_;
    sql::Stmt q_get_, q_insert_, q_takeover_, q_delete_, q_delete_all_, q_station_;
    sql::Stmt q_begin_, q_commit_, q_rollback_;
    int lock_fd_ = -1;
    int slot_ = -1;
    int64_t session_ = 0;
    int64_t next_token_ = 1;
    std::string host_;
    std::string err_;
};

}  // namespace orb
