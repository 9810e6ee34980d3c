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
#include <vector>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/store.hpp"

namespace orb::testing {

enum class StoreFailure { DiskFull, IoError, Busy };

inline const char* failure_name(StoreFailure f) {
    switch (f) {
        case StoreFailure::DiskFull: return "disk full";
        case StoreFailure::IoError: return "I/O error";
        case StoreFailure::Busy: return "busy";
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
        return due("open") ? failed() : pass(in_->open(m, r, k, c));
    }
    void close() override { in_->close(); }
    bool is_open() const override { return in_->is_open(); }
    bool create() override { return due("create") ? failed() : pass(in_->create()); }
    bool rebuild_keys() override { return due("rebuild_keys") ? failed() : pass(in_->rebuild_keys()); }
    bool compact() override { return due("compact") ? failed() : pass(in_->compact()); }
    int read(const StoreSeek& s, int l, void* r, size_t st, int64_t* n, const std::vector<int>* f, bool& ok) override {
        if (due("read")) {
            ok = failed();
            return 0;
        }
        return pass(in_->read(s, l, r, st, n, f, ok));
    }
    int64_t version() override { return in_->version(); }
    int find(int k, const void* r, void* i, int64_t& n) override {
        return due("find") ? failed_int() : pass(in_->find(k, r, i, n));
    }
    int fetch(int64_t n, void* i) override { return due("fetch") ? failed_int() : pass(in_->fetch(n, i)); }
    int duplicate(int k, const void* r, int64_t e) override {
        return due("duplicate") ? failed_int() : pass(in_->duplicate(k, r, e));
    }
    int64_t count() override { return due("count") ? failed_int() : pass(in_->count()); }
    int begin_reads() override { return due("begin_reads") ? failed_int() : pass(in_->begin_reads()); }
    void end_reads() override { in_->end_reads(); }
    bool begin_write() override { return due("begin_write") ? failed() : pass(in_->begin_write()); }
    bool commit() override { return due("commit") ? failed() : pass(in_->commit()); }
    void rollback() override { in_->rollback(); }
    bool insert(const void* r, int64_t& n) override { return due("insert") ? failed() : pass(in_->insert(r, n)); }
    int update(int64_t n, const void* r) override { return due("update") ? failed_int() : pass(in_->update(n, r)); }
    int remove(int64_t n) override { return due("remove") ? failed_int() : pass(in_->remove(n)); }
    bool ready_marks() override { return due("ready_marks") ? failed() : pass(in_->ready_marks()); }
    bool mark(int64_t n, int64_t s, int64_t e) override { return due("mark") ? failed() : pass(in_->mark(n, s, e)); }
    bool unmark(int64_t n) override { return due("unmark") ? failed() : pass(in_->unmark(n)); }
    int marked(int64_t n) override { return due("marked") ? failed_int() : pass(in_->marked(n)); }
    bool marks(std::vector<StoreMark>& o) override { return due("marks") ? failed() : pass(in_->marks(o)); }
    bool drop_marked(int64_t s) override { return due("drop_marked") ? failed() : pass(in_->drop_marked(s)); }
    int64_t given(int k) override { return due("given") ? failed_int() : pass(in_->given(k)); }
    bool give(int k, int64_t n) override { return due("give") ? failed() : pass(in_->give(k, n)); }
    int read_after(int64_t a, int l, void* r, size_t s, int64_t* n) override {
        return due("read_after") ? failed_int() : pass(in_->read_after(a, l, r, s, n));
    }
    int any_after(int64_t a) override { return due("any_after") ? failed_int() : pass(in_->any_after(a)); }
    bool prepare_fields(const std::vector<int>& f) override {
        return due("prepare_fields") ? failed() : pass(in_->prepare_fields(f));
    }
    bool update_fields(const void* r, int64_t n) override {
        return due("update_fields") ? failed() : pass(in_->update_fields(r, n));
    }
    bool save_pass(std::string_view n, const KeyedFile::PassProgress* p) override {
        return due("save_pass") ? failed() : pass(in_->save_pass(n, p));
    }
    int load_pass(std::string_view n, KeyedFile::PassProgress& o) override {
        return due("load_pass") ? failed_int() : pass(in_->load_pass(n, o));
    }
    int move(int64_t n, const std::vector<KeyedFile::FieldMove>& c, const KeyedFile::MoveSource& s) override {
        return due("move") ? failed_int() : pass(in_->move(n, c, s));
    }
    int moved(const KeyedFile::MoveSource& s, int64_t& n) override {
        return due("moved") ? failed_int() : pass(in_->moved(s, n));
    }
    int move_back(const KeyedFile::MoveSource& s) override {
        return due("move_back") ? failed_int() : pass(in_->move_back(s));
    }
    int increment(int64_t n, int f, int64_t& v) override {
        return due("increment") ? failed_int() : pass(in_->increment(n, f, v));
    }
    int number(int64_t n, int f, const KeyedFile::MoveSource& s, int64_t& v) override {
        return due("number") ? failed_int() : pass(in_->number(n, f, s, v));
    }
    int forget(const KeyedFile::MoveSource& s) override { return due("forget") ? failed_int() : pass(in_->forget(s)); }
    int sources(std::string_view w, std::vector<KeyedFile::MoveSource>& o) override {
        return due("sources") ? failed_int() : pass(in_->sources(w, o));
    }

private:
    bool due(const char* what) { return plan_.due(disk_, what); }
    bool failed() {
        fault_ = fault_of(plan_.failure(), session_);
        return false;
    }
    int failed_int() { return failed(), -1; }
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

// The calls are counted across all the files of the station.
class FailingBackend final : public StoreBackend {
public:
    explicit FailingBackend(StoreBackend& inner) : in_(inner) {}
    FailPlan& plan() { return plan_; }
    std::unique_ptr<FileStore> file(KeyedSession& s, const Layout& l) override {
        return std::make_unique<FailingStore>(in_.file(s, l), plan_, s, std::string(l.disk));
    }
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& d, int& c, std::string& t) override {
        return in_.open_holds(d, c, t);
    }
    FileCheck check(const std::filesystem::path& d, const Layout& l) override { return in_.check(d, l); }

private:
    StoreBackend& in_;
    FailPlan plan_;
};

}  // namespace orb::testing
