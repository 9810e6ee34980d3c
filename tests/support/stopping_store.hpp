// Stations in child processes for the tests of work that spans files: a
// storage that stops its station at a chosen write point (dead, or paused
// until the test lets it go on), stations started together, and waiting for
// a child no longer than a test may.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/storage/holds.hpp"
#include "runtime/storage/store.hpp"

namespace orb::testing {

// ---------------------------------------------------------------- stopping at a write point
// The storage of the data directory with every commit made a write point on
// each side: the station stops at write point STOP_AT, counting from 1, by
// raising SIGNAL. SIGKILL stops it dead where it stands: before the commit
// (its transaction open, and lost) or after it (kept). SIGSTOP pauses it
// until it is sent SIGCONT, after which it goes on as if nothing had
// happened; a pause waits until the station is between writes (the write of
// the point over, the holds' transaction that went with it committed too),
// so that a paused station keeps no other station waiting for a lock.
// Nothing else changes.
//
// What the files and holds of one station share: the points so far and the
// transactions open.
class StopPlan {
public:
    StopPlan(int stop_at, int signal) : stop_at_(stop_at), signal_(signal) {}

    void point() {
        if (++points_ != stop_at_) return;
        if (signal_ != SIGSTOP) {
            raise(signal_);
            return;
        }
        pending_ = true;
        settle();
    }
    void write_begun() { ++writes_; }
    void write_ended() { --writes_; }
    void holds_open(bool open) {
        holds_ = open;
        settle();
    }
    // A pause that is due, once no transaction is open.
    void settle() {
        if (!pending_ || writes_ > 0 || holds_) return;
        pending_ = false;
        raise(signal_);
    }

private:
    const int stop_at_;
    const int signal_;
    int points_ = 0;
    bool pending_ = false;
    int writes_ = 0;      // writes of the files begun and not yet ended
    bool holds_ = false;  // the holds' transaction open
};

class StoppingStore final : public FileStore {
public:
    StoppingStore(std::unique_ptr<FileStore> inner, StopPlan& plan) : in_(std::move(inner)), plan_(plan) {}

    bool open(Access m, bool r, bool& k, const std::function<void()>& c) override { return pass(in_->open(m, r, k, c)); }
    void close() override { in_->close(); }
    bool is_open() const override { return in_->is_open(); }
    bool create() override { return pass(in_->create()); }
    bool rebuild_keys() override { return pass(in_->rebuild_keys()); }
    bool compact() override { return pass(in_->compact()); }
    int read(const StoreSeek& s, int l, void* r, size_t st, int64_t* n, const std::vector<int>* f, bool& ok) override {
        return pass(in_->read(s, l, r, st, n, f, ok));
    }
    int64_t version() override { return in_->version(); }
    int find(int k, const void* r, void* i, int64_t& n) override { return pass(in_->find(k, r, i, n)); }
    int find_each(int k, int c, void* r, size_t st, int64_t* n) override { return pass(in_->find_each(k, c, r, st, n)); }
    int fetch(int64_t n, void* i) override { return pass(in_->fetch(n, i)); }
    int duplicate(int k, const void* r, int64_t e) override { return pass(in_->duplicate(k, r, e)); }
    int64_t count() override { return pass(in_->count()); }
    int begin_reads() override { return pass(in_->begin_reads()); }
    void end_reads() override { in_->end_reads(); }
    bool begin_write() override {
        const bool ok = pass(in_->begin_write());
        if (ok && !writing_) {
            writing_ = true;
            plan_.write_begun();
        }
        return ok;
    }
    bool commit() override {
        plan_.point();
        const bool ok = pass(in_->commit());
        if (ok) end_write();
        plan_.point();
        return ok;
    }
    void rollback() override {
        in_->rollback();
        end_write();
        plan_.settle();
    }
    bool insert(const void* r, int64_t& n) override { return pass(in_->insert(r, n)); }
    int update(int64_t n, const void* r) override { return pass(in_->update(n, r)); }
    int remove(int64_t n) override { return pass(in_->remove(n)); }
    bool ready_marks() override { return pass(in_->ready_marks()); }
    bool mark(int64_t n, int64_t s, int64_t e) override { return pass(in_->mark(n, s, e)); }
    bool unmark(int64_t n) override { return pass(in_->unmark(n)); }
    int marked(int64_t n) override { return pass(in_->marked(n)); }
    bool marks(std::vector<StoreMark>& o) override { return pass(in_->marks(o)); }
    bool drop_marked(int64_t s) override { return pass(in_->drop_marked(s)); }
    int64_t given(int k) override { return pass(in_->given(k)); }
    bool give(int k, int64_t n) override { return pass(in_->give(k, n)); }
    int read_after(int64_t a, int l, void* r, size_t s, int64_t* n) override { return pass(in_->read_after(a, l, r, s, n)); }
    int any_after(int64_t a) override { return pass(in_->any_after(a)); }
    bool prepare_fields(const std::vector<int>& f) override { return pass(in_->prepare_fields(f)); }
    bool update_fields(const void* r, int64_t n) override { return pass(in_->update_fields(r, n)); }
    bool save_pass(std::string_view n, const KeyedFile::PassProgress* p) override { return pass(in_->save_pass(n, p)); }
    int load_pass(std::string_view n, KeyedFile::PassProgress& o) override { return pass(in_->load_pass(n, o)); }
    int move(int64_t n, const std::vector<KeyedFile::FieldMove>& c, const KeyedFile::MoveSource& s) override {
        return pass(in_->move(n, c, s));
    }
    int moved(const KeyedFile::MoveSource& s, int64_t& n) override { return pass(in_->moved(s, n)); }
    int move_back(const KeyedFile::MoveSource& s) override { return pass(in_->move_back(s)); }
    int increment(int64_t n, int f, int64_t& v) override { return pass(in_->increment(n, f, v)); }
    int number(int64_t n, int f, const KeyedFile::MoveSource& s, int64_t& v) override {
        return pass(in_->number(n, f, s, v));
    }
    int forget(const KeyedFile::MoveSource& s) override { return pass(in_->forget(s)); }
    int sources(std::string_view w, std::vector<KeyedFile::MoveSource>& o) override { return pass(in_->sources(w, o)); }
    bool insert_at(int64_t n, const void* r) override { return pass(in_->insert_at(n, r)); }
    int64_t highest_recno() override { return pass(in_->highest_recno()); }
    bool give_recnos(int64_t h) override { return pass(in_->give_recnos(h)); }
    bool move_rows(std::vector<StoreMoveRow>& o) override { return pass(in_->move_rows(o)); }
    bool add_move_rows(const std::vector<StoreMoveRow>& rows) override { return pass(in_->add_move_rows(rows)); }

private:
    // The inner storage's result, its fault with it.
    template <class T>
    T pass(T result) {
        fault_ = in_->fault();
        return result;
    }
    void end_write() {
        if (!writing_) return;
        writing_ = false;
        plan_.write_ended();
    }
    std::unique_ptr<FileStore> in_;
    StopPlan& plan_;
    bool writing_ = false;
};

// The holds of the directory, telling the plan when their transaction is open.
class StoppingHolds final : public HoldRegistry {
public:
    StoppingHolds(std::unique_ptr<HoldRegistry> inner, StopPlan& plan) : in_(std::move(inner)), plan_(plan) {
        slot_ = in_->slot();
        session_ = in_->session_id();
    }
    Take take(const std::string& f, int64_t r, int64_t now, int limit, int64_t& token) override {
        return pass(in_->take(f, r, now, limit, token));
    }
    bool release(const std::string& f, int64_t r, int64_t token) override { return pass(in_->release(f, r, token)); }
    void release_all() override {
        in_->release_all();
        err_ = in_->last_error();
    }
    bool begin() override {
        const bool ok = pass(in_->begin());
        if (ok) plan_.holds_open(true);
        return ok;
    }
    bool commit() override {
        const bool ok = pass(in_->commit());
        if (ok) plan_.holds_open(false);
        return ok;
    }
    void rollback() override {
        in_->rollback();
        err_ = in_->last_error();
        plan_.holds_open(false);
    }
    State state(const std::string& f, int64_t r, int64_t token, int64_t now, int limit) override {
        return pass(in_->state(f, r, token, now, limit));
    }
    bool alive(int slot, int64_t session) override { return pass(in_->alive(slot, session)); }

private:
    template <class T>
    T pass(T result) {
        err_ = in_->last_error();
        return result;
    }
    std::unique_ptr<HoldRegistry> in_;
    StopPlan& plan_;
};

// The write points are counted across all the files of the station.
class StoppingBackend final : public StoreBackend {
public:
    StoppingBackend(StoreBackend& inner, int stop_at, int signal = SIGKILL) : in_(inner), plan_(stop_at, signal) {}
    std::unique_ptr<FileStore> file(KeyedSession& s, const Layout& l) override {
        return std::make_unique<StoppingStore>(in_.file(s, l), plan_);
    }
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& d, int& c, std::string& t) override {
        std::unique_ptr<HoldRegistry> holds = in_.open_holds(d, c, t);
        if (!holds) return nullptr;
        return std::make_unique<StoppingHolds>(std::move(holds), plan_);
    }
    FileCheck check(const std::filesystem::path& d, const Layout& l) override { return in_.check(d, l); }

private:
    StoreBackend& in_;
    StopPlan plan_;
};

// ---------------------------------------------------------------- children of a test
// How long a child station may take before the test gives up on it: far
// more than any of them needs, even under the sanitizers, and well inside
// the process tests' own timeout.
inline constexpr std::chrono::seconds kChildLimit{120};

// The wait status of child CHILD once it has ended, or, with STOPPED, also
// once it has been stopped by a signal; waited for until DEADLINE. A child
// still going then is killed and waited for, and the answer is nullopt (a
// test failure says so).
inline std::optional<int> wait_child(pid_t child, std::chrono::steady_clock::time_point deadline,
                                     bool stopped = false) {
    if (child <= 0) return std::nullopt;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(child, &status, WNOHANG | (stopped ? WUNTRACED : 0));
        if (r == child) return status;
        if (r < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid " << child << ": " << std::strerror(errno);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "child " << child << " was still going when its time was up: killed";
            ::kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
inline std::optional<int> wait_child(pid_t child, bool stopped = false) {
    return wait_child(child, std::chrono::steady_clock::now() + kChildLimit, stopped);
}

// ---------------------------------------------------------------- stations at once
// Runs BODY(i) for i = 0 .. N-1 in N child processes that start together;
// true when every one ended with exit status 0 within LIMIT (those still
// going then are killed).
inline bool at_once(int n, const std::function<bool(int)>& body, std::chrono::seconds limit = kChildLimit) {
    int gate[2];
    if (pipe(gate) != 0) return false;
    std::vector<pid_t> kids;
    for (int i = 0; i < n; ++i) {
        const pid_t p = fork();
        if (p < 0) break;
        if (p == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {}   // until the gate closes
            _exit(body(i) ? 0 : 1);
        }
        kids.push_back(p);
    }
    ::close(gate[0]);
    ::close(gate[1]);   // all of them go
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ok = static_cast<int>(kids.size()) == n;
    for (const pid_t p : kids) {
        const std::optional<int> status = wait_child(p, deadline);
        ok = ok && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }
    return ok;
}

}  // namespace orb::testing
