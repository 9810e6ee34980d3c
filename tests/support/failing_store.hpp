// A storage that fails once, as the disk or another station makes SQLite
// fail: the station's Nth storage call after the plan is armed returns the
// failure instead of doing anything; every other call passes through.
//
// Every call that can fail is counted, reads as well as writes, over all
// the files of the station: a read that fails in the middle of work that
// spans files (the lines of an order, an item, the payments) is as likely
// as a write that does, and the work must not mistake it for "nothing
// there". Calls that cannot fail (close, is_open, end_reads, rollback) and
// version() (which has no failure, only "unknown") are not counted. The
// holds pass through untouched.
//
// A failed call leaves the storage as SQLite leaves it: the statement undone
// and the transaction it was in still open (a failed COMMIT included, as
// with a lock held past the wait), for the keyed layer to roll back.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/store.hpp"

namespace orb::testing {

// Lost: the call is done, and then fails as an I/O error would, as a write
// whose commit reached the disk while its reply did not (the keyed layer
// then takes the work for not done).
enum class StoreFailure { DiskFull, IoError, Busy, Lost };

inline const char* failure_name(StoreFailure f) {
    switch (f) {
        case StoreFailure::DiskFull: return "disk full";
        case StoreFailure::IoError: return "I/O error";
        case StoreFailure::Busy: return "busy";
        case StoreFailure::Lost: return "done, its reply lost";
    }
    return "?";
}

// The fault the SQLite storage reports for FAILURE (see SqliteStore::fail_db):
// a full disk with the room a step needs and what the session finds free, an
// I/O error and a lock held past the wait with SQLite's own texts.
inline StoreFault fault_of(StoreFailure failure, KeyedSession& session) {
    switch (failure) {
        case StoreFailure::DiskFull: return {ERR_DISK_FULL, disk_full_text(ROOM_TO_OPEN, session.free_space())};
        case StoreFailure::IoError: return {ERR_DATABASE, "disk I/O error"};
        case StoreFailure::Busy: return {ERR_DATABASE, "database is locked"};
        case StoreFailure::Lost: return {ERR_DATABASE, "disk I/O error"};
    }
    return {};
}

// The calls of one station and the one that fails.
class FailPlan {
public:
    // Counting from 0; call FAIL_AT (from 1) fails with FAILURE (0: none).
    void arm(int fail_at, StoreFailure failure = StoreFailure::IoError) {
        calls_ = 0;
        fail_at_ = fail_at;
        failure_ = failure;
        armed_ = true;
        failed_call_.clear();
        log_.clear();
    }
    // Counting stops; the calls counted since arm().
    int disarm() {
        armed_ = false;
        return calls_;
    }
    // Whether the call WHAT of FILE, counted now, is the one to fail.
    bool due(std::string_view file, const char* what) {
        if (!armed_) return false;
        ++calls_;
        std::string call = std::string(file) + " " + what;
        if (calls_ != fail_at_) {
            log_.push_back(std::move(call));
            return false;
        }
        failed_call_ = call;
        log_.push_back(call + " (failed)");
        return true;
    }
    StoreFailure failure() const { return failure_; }
    int calls() const { return calls_; }
    // The call that failed ("" none yet), and every call counted, in order.
    const std::string& failed_call() const { return failed_call_; }
    const std::vector<std::string>& log() const { return log_; }

private:
    bool armed_ = false;
    int calls_ = 0;
    int fail_at_ = 0;
    StoreFailure failure_ = StoreFailure::IoError;
    std::string failed_call_;
    std::vector<std::string> log_;
};

class FailingStore final : public FileStore {
public:
    FailingStore(std::unique_ptr<FileStore> inner, FailPlan& plan, KeyedSession& session, std::string disk)
        : in_(std::move(inner)), plan_(plan), session_(session), disk_(std::move(disk)) {}

    bool open(Access m, bool r, bool& k, const std::function<void()>& c) override {
        return call("open", [&] { return in_->open(m, r, k, c); });
    }
    void close() override { in_->close(); }
    bool is_open() const override { return in_->is_open(); }
    bool create() override { return call("create", [&] { return in_->create(); }); }
    bool rebuild_keys() override { return call("rebuild_keys", [&] { return in_->rebuild_keys(); }); }
    bool compact() override { return call("compact", [&] { return in_->compact(); }); }
    int read(const StoreSeek& s, int l, void* r, size_t st, int64_t* n, const std::vector<int>* f, bool& ok) override {
        if (due("read")) {
            if (plan_.failure() == StoreFailure::Lost) in_->read(s, l, r, st, n, f, ok);
            ok = failed();
            return 0;
        }
        return pass(in_->read(s, l, r, st, n, f, ok));
    }
    int64_t version() override { return in_->version(); }
    int find(int k, const void* r, void* i, int64_t& n) override {
        return call("find", [&] { return in_->find(k, r, i, n); });
    }
    int find_each(int k, int c, void* r, size_t st, int64_t* n) override {
        return call("find_each", [&] { return in_->find_each(k, c, r, st, n); });
    }
    int fetch(int64_t n, void* i) override { return call("fetch", [&] { return in_->fetch(n, i); }); }
    int duplicate(int k, const void* r, int64_t e) override {
        return call("duplicate", [&] { return in_->duplicate(k, r, e); });
    }
    int64_t count() override { return call("count", [&] { return in_->count(); }); }
    int begin_reads() override { return call("begin_reads", [&] { return in_->begin_reads(); }); }
    void end_reads() override { in_->end_reads(); }
    bool begin_write() override { return call("begin_write", [&] { return in_->begin_write(); }); }
    bool commit() override { return call("commit", [&] { return in_->commit(); }); }
    void rollback() override { in_->rollback(); }
    bool insert(const void* r, int64_t& n) override { return call("insert", [&] { return in_->insert(r, n); }); }
    int update(int64_t n, const void* r) override { return call("update", [&] { return in_->update(n, r); }); }
    int remove(int64_t n) override { return call("remove", [&] { return in_->remove(n); }); }
    bool ready_marks() override { return call("ready_marks", [&] { return in_->ready_marks(); }); }
    bool mark(int64_t n, int64_t s, int64_t e) override { return call("mark", [&] { return in_->mark(n, s, e); }); }
    bool unmark(int64_t n) override { return call("unmark", [&] { return in_->unmark(n); }); }
    int marked(int64_t n) override { return call("marked", [&] { return in_->marked(n); }); }
    bool marks(std::vector<StoreMark>& o) override { return call("marks", [&] { return in_->marks(o); }); }
    bool drop_marked(int64_t s) override { return call("drop_marked", [&] { return in_->drop_marked(s); }); }
    int64_t given(int k) override { return call("given", [&] { return in_->given(k); }); }
    bool give(int k, int64_t n) override { return call("give", [&] { return in_->give(k, n); }); }
    int read_after(int64_t a, int l, void* r, size_t s, int64_t* n) override {
        return call("read_after", [&] { return in_->read_after(a, l, r, s, n); });
    }
    int any_after(int64_t a) override { return call("any_after", [&] { return in_->any_after(a); }); }
    bool prepare_fields(const std::vector<int>& f) override {
        return call("prepare_fields", [&] { return in_->prepare_fields(f); });
    }
    bool update_fields(const void* r, int64_t n) override {
        return call("update_fields", [&] { return in_->update_fields(r, n); });
    }
    bool save_pass(std::string_view n, const KeyedFile::PassProgress* p) override {
        return call("save_pass", [&] { return in_->save_pass(n, p); });
    }
    int load_pass(std::string_view n, KeyedFile::PassProgress& o) override {
        return call("load_pass", [&] { return in_->load_pass(n, o); });
    }
    int move(int64_t n, const std::vector<KeyedFile::FieldMove>& c, const KeyedFile::MoveSource& s) override {
        return call("move", [&] { return in_->move(n, c, s); });
    }
    int moved(const KeyedFile::MoveSource& s, int64_t& n) override {
        return call("moved", [&] { return in_->moved(s, n); });
    }
    int move_back(const KeyedFile::MoveSource& s) override {
        return call("move_back", [&] { return in_->move_back(s); });
    }
    int increment(int64_t n, int f, int64_t& v) override {
        return call("increment", [&] { return in_->increment(n, f, v); });
    }
    int number(int64_t n, int f, const KeyedFile::MoveSource& s, int64_t& v) override {
        return call("number", [&] { return in_->number(n, f, s, v); });
    }
    int forget(const KeyedFile::MoveSource& s) override { return call("forget", [&] { return in_->forget(s); }); }
    int sources(std::string_view w, std::vector<KeyedFile::MoveSource>& o) override {
        return call("sources", [&] { return in_->sources(w, o); });
    }
    bool insert_at(int64_t n, const void* r) override { return call("insert_at", [&] { return in_->insert_at(n, r); }); }
    int64_t highest_recno() override { return call("highest_recno", [&] { return in_->highest_recno(); }); }
    bool give_recnos(int64_t h) override { return call("give_recnos", [&] { return in_->give_recnos(h); }); }
    bool move_rows(std::vector<StoreMoveRow>& o) override { return call("move_rows", [&] { return in_->move_rows(o); }); }
    bool add_move_rows(const std::vector<StoreMoveRow>& rows) override {
        return call("add_move_rows", [&] { return in_->add_move_rows(rows); });
    }

private:
    bool due(const char* what) { return plan_.due(disk_, what); }
    // CALL, unless it is the one to fail: then its failure (false, or -1),
    // after doing it all the same when the reply is the one lost.
    template <class Call>
    auto call(const char* what, Call&& c) -> decltype(c()) {
        using T = decltype(c());
        if (!due(what)) return pass(c());
        if (plan_.failure() == StoreFailure::Lost) (void)c();
        failed();
        if constexpr (std::is_same_v<T, bool>) return false;
        else return T(-1);
    }
    bool failed() {
        fault_ = fault_of(plan_.failure(), session_);
        return false;
    }
    // The inner storage's result, its fault with it.
    template <class T>
    T pass(T result) {
        fault_ = in_->fault();
        return result;
    }
    std::unique_ptr<FileStore> in_;
    FailPlan& plan_;
    KeyedSession& session_;
    std::string disk_;
};

// The holds of the station, their calls counted with the files' ("ORBHOLDS
// take" ...): a hold taken, given up, and the holds' transaction of a write.
// What has no failure to report (a hold's state, whether a station is
// alive) passes through uncounted.
class FailingHolds final : public HoldRegistry {
public:
    FailingHolds(std::unique_ptr<HoldRegistry> inner, FailPlan& plan, KeyedSession* const& station)
        : in_(std::move(inner)), plan_(plan), station_(station) {
        slot_ = in_->slot();
        session_ = in_->session_id();
    }
    // A take is one transaction of the holds, which commits or leaves
    // nothing: it is never done with its reply lost.
    Take take(const std::string& f, int64_t r, int64_t now, int limit, int64_t& token) override {
        if (!due("take")) return pass(in_->take(f, r, now, limit, token));
        return failed(), Take::ERROR;
    }
    bool release(const std::string& f, int64_t r, int64_t token) override {
        return call("release", [&] { return in_->release(f, r, token); });
    }
    void release_all() override { in_->release_all(); }
    bool begin() override { return call("begin", [&] { return in_->begin(); }); }
    bool commit() override { return call("commit", [&] { return in_->commit(); }); }
    void rollback() override { in_->rollback(); }
    State state(const std::string& f, int64_t r, int64_t token, int64_t now, int limit) override {
        return in_->state(f, r, token, now, limit);
    }
    bool alive(int slot, int64_t session) override { return in_->alive(slot, session); }

private:
    bool due(const char* what) { return plan_.due("ORBHOLDS", what); }
    template <class Call>
    bool call(const char* what, Call&& c) {
        if (!due(what)) return pass(c());
        if (plan_.failure() == StoreFailure::Lost) (void)c();
        return failed();
    }
    bool failed() {
        err_ = station_ ? fault_of(plan_.failure(), *station_).text : "disk I/O error";
        return false;
    }
    template <class T>
    T pass(T result) {
        err_ = in_->last_error();
        return result;
    }
    std::unique_ptr<HoldRegistry> in_;
    FailPlan& plan_;
    KeyedSession* const& station_;
};

// The calls are counted across all the files of the station and its holds.
class FailingBackend final : public StoreBackend {
public:
    explicit FailingBackend(StoreBackend& inner) : in_(inner) {}
    FailPlan& plan() { return plan_; }
    std::unique_ptr<FileStore> file(KeyedSession& s, const Layout& l) override {
        session_ = &s;
        return std::make_unique<FailingStore>(in_.file(s, l), plan_, s, std::string(l.disk));
    }
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& d, int& c, std::string& t) override {
        std::unique_ptr<HoldRegistry> h = in_.open_holds(d, c, t);
        if (!h) return h;
        return std::make_unique<FailingHolds>(std::move(h), plan_, session_);
    }
    FileCheck check(const std::filesystem::path& d, const Layout& l) override { return in_.check(d, l); }

private:
    StoreBackend& in_;
    FailPlan plan_;
    KeyedSession* session_ = nullptr;   // the station's, once it has a file
};

}  // namespace orb::testing
