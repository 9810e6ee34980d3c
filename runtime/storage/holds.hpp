// Record holds shared by every station on a data directory: which station
// holds which record of which file, and whether a station that holds
// something is still running. Each storage has its own (see
// StoreBackend::open_holds); the SQLite one is described in holds.cpp, the
// PostgreSQL one in pg_holds.cpp.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace orb {

// A random 63-bit id, never 0 (a session, a hold's token). The generator is
// seeded from the system's entropy once per process: a forked station seeds
// its own, so that parent and child never draw the same ids.
int64_t random_id();

class HoldRegistry {
public:
    virtual ~HoldRegistry() = default;
    HoldRegistry(const HoldRegistry&) = delete;
    HoldRegistry& operator=(const HoldRegistry&) = delete;

    enum class Take { TAKEN, BUSY, ERROR };
    // Tries once to hold (FILE, RECNO). A hold of this station is renewed; a
    // hold of a dead station, or one older than LIMIT_S seconds (LIMIT_S > 0),
    // is taken over. NOW_MS is the station clock's time.
    virtual Take take(const std::string& file, int64_t recno, int64_t now_ms, int limit_s, int64_t& token) = 0;
    // Drops this station's hold TOKEN on (FILE, RECNO), if it still has it.
    virtual bool release(const std::string& file, int64_t recno, int64_t token) = 0;
    virtual void release_all() = 0;

    // For writes: inside begin()/commit() the holds cannot change under us.
    enum class State { FREE, MINE, LOST, FOREIGN };
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    // State of (FILE, RECNO) for a writer that believes it holds it with
    // TOKEN (0: holds nothing). LOST: the writer's hold was broken. FOREIGN:
    // another live station holds it and (with LIMIT_S > 0) not for longer
    // than the limit.
    virtual State state(const std::string& file, int64_t recno, int64_t token, int64_t now_ms, int limit_s) = 0;

    // Makes sure slot() and session_id() are those of a live session of
    // this station before they are written down (a reservation's mark): a
    // storage whose connection can be cut makes it anew when it was.
    virtual bool ready() { return true; }

    // True when holds this station took were lost with a cut connection
    // since it was last told (lost_holds_told): the work under way that
    // relied on them must write nothing more, for to every other station it
    // has ended (another station's start may finish or undo it meanwhile).
    // Its next write is refused, which stops it; the station's writes after
    // that are its next work's. Asks the storage when the station believes
    // it holds something.
    virtual bool lost_holds() { return false; }
    virtual void lost_holds_told() {}
    // The same, from what the storage knows already (no question asked of it).
    virtual bool lost_holds_known() const { return false; }

    // Why hold TOKEN, told LOST, was lost when the storage knows (null when
    // it does not: broken by another station after the hold limit).
    virtual const char* lost_text(int64_t /*token*/) const { return nullptr; }

    // True while the station of SLOT is running with SESSION (this station
    // included); false once it has gone.
    virtual bool alive(int slot, int64_t session) = 0;

    int slot() const { return slot_; }
    int64_t session_id() const { return session_; }
    const std::string& last_error() const { return err_; }

protected:
    HoldRegistry() = default;
    int slot_ = -1;
    int64_t session_ = 0;
    std::string err_;
};

}  // namespace orb
