// The keyed files on a storage of the tests' own: a small in-memory storage
// (records in a map, orders worked out with the layout's own key comparison)
// written against store.hpp alone. The same behaviours of KeyedFile run on it
// and on SQLite and must come out the same: key order both ways with the
// record number between equal values, exact reads, put and delete and their
// errors, a hold refused to another station, exclusive use refused while
// another station has the file open, movements once per source and taken
// back once, the counter. Damage that a storage reports is the
// file's for the rest of the run, whichever storage met it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/records/layouts.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/store.hpp"
#include "support/pg_server.hpp"
#include "support/tempdir.hpp"
#include "data/records/layouts/clients.hpp"

namespace orb::testing {
namespace {

// ---------------------------------------------------------------- the storage
class MemoryBackend;

// One file as the storage keeps it, shared by every station's store of it.
struct MemFile {
    bool exists = false;
    std::map<int64_t, std::vector<char>> recs;
    std::map<int64_t, StoreMark> marks;
    std::map<int, int64_t> given;   // the highest number reserved, by key
    std::map<std::string, KeyedFile::PassProgress, std::less<>> passes;
    // Movements by source (file, record, line, way): each field's record
    // number and what was added.
    struct Moved {
        int field;
        int64_t recno;
        double delta;
    };
    std::map<std::tuple<std::string, int64_t, int64_t, std::string>, std::vector<Moved>> moves;
    int64_t next = 1;
    int64_t version = 0;
    int shared = 0;
    bool exclusive = false;
    std::string damage;   // not empty: every read meets it
};

struct MemHold {
    int slot;
    int64_t token;
};

class MemoryBackend final : public StoreBackend {
public:
    std::unique_ptr<FileStore> file(KeyedSession& session, const Layout& layout) override;
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& dir, int& code,
                                             std::string& text) override;
    FileCheck check(const std::filesystem::path& dir, const Layout& layout) override {
        const auto it = files.find((dir / layout.disk).string());
        if (it == files.end() || !it->second.exists) return {FileCheck::MISSING, ""};
        return {it->second.damage.empty() ? FileCheck::OK : FileCheck::DAMAGED, it->second.damage};
    }

    std::map<std::string, MemFile> files;   // by path
    std::map<std::pair<std::string, int64_t>, MemHold> holds;
    int next_slot = 0;
    int inserts = 0;   // records the stores were asked to add
};

class MemHolds final : public HoldRegistry {
public:
    explicit MemHolds(MemoryBackend& b) : b_(b) {
        slot_ = b.next_slot++;
        session_ = 1000 + slot_;
    }
    ~MemHolds() override { release_all(); }
    Take take(const std::string& file, int64_t recno, int64_t, int, int64_t& token) override {
        auto [it, fresh] = b_.holds.try_emplace({file, recno}, MemHold{slot_, 0});
        if (!fresh && it->second.slot != slot_) return Take::BUSY;
        it->second.token = token = next_token_++;
        return Take::TAKEN;
    }
    bool release(const std::string& file, int64_t recno, int64_t token) override {
        const auto it = b_.holds.find({file, recno});
        if (it != b_.holds.end() && it->second.slot == slot_ && it->second.token == token) b_.holds.erase(it);
        return true;
    }
    void release_all() override {
        std::erase_if(b_.holds, [&](const auto& h) { return h.second.slot == slot_; });
    }
    bool begin() override { return true; }
    bool commit() override { return true; }
    void rollback() override {}
    State state(const std::string& file, int64_t recno, int64_t token, int64_t, int) override {
        const auto it = b_.holds.find({file, recno});
        const bool have = it != b_.holds.end();
        if (token != 0) return have && it->second.slot == slot_ && it->second.token == token ? State::MINE : State::LOST;
        return !have || it->second.slot == slot_ ? State::FREE : State::FOREIGN;
    }
    bool alive(int, int64_t) override { return true; }

private:
    MemoryBackend& b_;
    int64_t next_token_ = 1;
};

std::unique_ptr<HoldRegistry> MemoryBackend::open_holds(const std::filesystem::path&, int&, std::string&) {
    return std::make_unique<MemHolds>(*this);
}

// A field of one record into another.
void copy_field(const FieldDef& f, const void* from, void* to) {
    const char* src = static_cast<const char*>(from) + f.offset;
    char* dst = static_cast<char*>(to) + f.offset;
    switch (f.kind) {
        case FieldType::STRING: f.set_text(dst, f.get_text(src)); break;
        case FieldType::DECIMAL: f.set_scaled(dst, f.get_scaled(src)); break;
        case FieldType::LONG: std::memcpy(dst, src, sizeof(int32_t)); break;
        case FieldType::REAL: std::memcpy(dst, src, sizeof(double)); break;
        case FieldType::BYTE: std::memcpy(dst, src, 1); break;
    }
}

class MemStore final : public FileStore {
public:
    MemStore(MemoryBackend& b, KeyedSession& s, const Layout& L)
        : b_(b), L_(L), path_((s.dir() / L.disk).string()) {}
    ~MemStore() override { close(); }

    bool open(Access mode, bool, bool& keys_ok, const std::function<void()>&) override {
        MemFile& f = b_.files[path_];
        if (!f.exists) return fail(ERR_FILE_NOT_FOUND);
        if (f.exclusive || (mode == Access::Exclusive && f.shared > 0)) return fail(ERR_SHARING_VIOLATION);
        if (mode == Access::Exclusive) f.exclusive = true;
        else ++f.shared;
        mode_ = mode;
        open_ = true;
        keys_ok = true;
        return true;
    }
    void close() override {
        if (!open_) return;
        MemFile& f = file();
        if (mode_ == Access::Exclusive) f.exclusive = false;
        else --f.shared;
        open_ = false;
    }
    bool is_open() const override { return open_; }
    bool create() override {
        MemFile& f = b_.files[path_];
        if (f.exists) return fail(ERR_FILE_EXISTS);
        f.exists = true;
        return true;
    }
    bool rebuild_keys() override { return true; }
    bool compact() override { return true; }

    int read(const StoreSeek& seek, int limit, void* recs, size_t stride, int64_t* recnos,
             const std::vector<int>* fields, bool& ok) override {
        ok = true;
        if (!file().damage.empty()) return ok = fail(ERR_DAMAGED, file().damage), 0;
        std::vector<std::pair<const std::vector<char>*, int64_t>> rows;
        for (const auto& [rn, rec] : file().recs)
            if (wanted(seek, rec.data(), rn)) rows.emplace_back(&rec, rn);
        const bool back = seek.read == StoreRead::LAST || seek.read == StoreRead::LT || seek.read == StoreRead::LE ||
                          seek.read == StoreRead::LE_VALUE;
        std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            const int c = order(seek.key, a.first->data(), a.second, b.first->data(), b.second);
            return back ? c > 0 : c < 0;
        });
        int n = 0;
        for (const auto& [rec, rn] : rows) {
            if (n == limit) break;
            char* out = static_cast<char*>(recs) + static_cast<size_t>(n) * stride;
            if (fields) {
                for (int f : *fields) copy_field(L_.fields[static_cast<size_t>(f)], rec->data(), out);
            } else {
                std::memcpy(out, rec->data(), L_.size);
            }
            recnos[n++] = rn;
        }
        return n;
    }
    int64_t version() override { return file().version; }
    int find(int key, const void* rec, void* into, int64_t& recno) override {
        if (!file().damage.empty()) return fail(ERR_DAMAGED, file().damage), -1;
        for (const auto& [rn, r] : file().recs) {   // record-number order: the first of equal values
            if (L_.compare_key(key, r.data(), rec) != 0) continue;
            if (into) std::memcpy(into, r.data(), L_.size);
            recno = rn;
            return 1;
        }
        return 0;
    }
    int fetch(int64_t recno, void* into) override {
        if (!file().damage.empty()) return fail(ERR_DAMAGED, file().damage), -1;
        const auto it = file().recs.find(recno);
        if (it == file().recs.end()) return 0;
        std::memcpy(into, it->second.data(), L_.size);
        return 1;
    }
    int duplicate(int key, const void* rec, int64_t except) override {
        for (const auto& [rn, r] : file().recs)
            if (rn != except && L_.compare_key(key, r.data(), rec) == 0) return 1;
        return 0;
    }
    int64_t count() override { return static_cast<int64_t>(file().recs.size()); }
    int begin_reads() override { return 1; }
    void end_reads() override {}

    bool begin_write() override {
        saved_ = std::make_unique<MemFile>(file());
        return true;
    }
    bool commit() override {
        saved_.reset();
        ++file().version;
        return true;
    }
    void rollback() override {
        if (!saved_) return;
        MemFile& f = file();
        f.recs = std::move(saved_->recs);
        f.marks = std::move(saved_->marks);
        f.passes = std::move(saved_->passes);
        f.moves = std::move(saved_->moves);
        f.next = saved_->next;
        saved_.reset();
    }
    bool insert(const void* rec, int64_t& recno) override {
        ++b_.inserts;
        if (clashes(rec, 0)) return fail(ERR_DUPLICATE_KEY);
        recno = file().next++;
        file().recs[recno].assign(static_cast<const char*>(rec), static_cast<const char*>(rec) + L_.size);
        return true;
    }
    int update(int64_t recno, const void* rec) override {
        const auto it = file().recs.find(recno);
        if (it == file().recs.end()) return 0;
        if (clashes(rec, recno)) return fail(ERR_DUPLICATE_KEY), -1;
        it->second.assign(static_cast<const char*>(rec), static_cast<const char*>(rec) + L_.size);
        return 1;
    }
    int remove(int64_t recno) override { return file().recs.erase(recno) ? 1 : 0; }

    bool ready_marks() override { return true; }
    int64_t given(int key) override {
        const auto it = file().given.find(key);
        return it == file().given.end() ? 0 : it->second;
    }
    bool give(int key, int64_t number) override {
        int64_t& high = file().given[key];
        high = std::max(high, number);
        return true;
    }
    bool mark(int64_t recno, int64_t slot, int64_t session) override {
        file().marks[recno] = StoreMark{recno, slot, session};
        return true;
    }
    bool unmark(int64_t recno) override {
        file().marks.erase(recno);
        return true;
    }
    int marked(int64_t recno) override { return file().marks.count(recno) ? 1 : 0; }
    bool marks(std::vector<StoreMark>& out) override {
        out.clear();
        for (const auto& m : file().marks) out.push_back(m.second);
        return true;
    }
    bool drop_marked(int64_t session) override {
        for (auto it = file().marks.begin(); it != file().marks.end();) {
            if (it->second.session != session) {
                ++it;
                continue;
            }
            file().recs.erase(it->first);
            it = file().marks.erase(it);
        }
        return true;
    }

    int read_after(int64_t after, int limit, void* recs, size_t stride, int64_t* recnos) override {
        int n = 0;
        for (auto it = file().recs.upper_bound(after); it != file().recs.end() && n < limit; ++it, ++n) {
            std::memcpy(static_cast<char*>(recs) + static_cast<size_t>(n) * stride, it->second.data(), L_.size);
            recnos[n] = it->first;
        }
        return n;
    }
    int any_after(int64_t after) override { return file().recs.upper_bound(after) != file().recs.end() ? 1 : 0; }
    bool prepare_fields(const std::vector<int>& fields) override {
        fields_ = fields;
        return true;
    }
    bool update_fields(const void* rec, int64_t recno) override {
        const auto it = file().recs.find(recno);
        if (it == file().recs.end()) return true;
        for (int f : fields_) copy_field(L_.fields[static_cast<size_t>(f)], rec, it->second.data());
        return true;
    }
    bool save_pass(std::string_view name, const KeyedFile::PassProgress* p) override {
        if (p) file().passes[std::string(name)] = *p;
        else file().passes.erase(std::string(name));
        return true;
    }
    int load_pass(std::string_view name, KeyedFile::PassProgress& out) override {
        const auto it = file().passes.find(name);
        if (it == file().passes.end()) return 0;
        out = it->second;
        return 1;
    }

    int move(int64_t recno, const std::vector<KeyedFile::FieldMove>& changes,
             const KeyedFile::MoveSource& source) override {
        const auto it = file().recs.find(recno);
        if (it == file().recs.end()) return fail(ERR_RECORD_NOT_FOUND), -1;
        auto [row, fresh] = file().moves.try_emplace(key_of(source));
        if (!fresh) return 0;
        if (changes.empty()) row->second.push_back({kNote, recno, 0});
        for (const KeyedFile::FieldMove& c : changes) {
            const double before = number(it->second, c.field);
            double after = before + c.delta;
            if (c.floor && after < *c.floor) after = *c.floor;
            set_number(it->second, c.field, after);
            row->second.push_back({c.field, recno, after - before});
        }
        return 1;
    }
    int moved(const KeyedFile::MoveSource& source, int64_t& recno) override {
        const auto it = file().moves.find(key_of(source));
        if (it == file().moves.end()) return 0;
        recno = it->second.front().recno;
        return 1;
    }
    int move_back(const KeyedFile::MoveSource& source) override {
        const auto it = file().moves.find(key_of(source));
        if (it == file().moves.end()) return 0;
        for (const MemFile::Moved& m : it->second) {
            const auto rec = file().recs.find(m.recno);
            if (rec != file().recs.end() && m.field != kNote)
                set_number(rec->second, m.field, number(rec->second, m.field) - m.delta);
        }
        file().moves.erase(it);
        return 1;
    }
    int increment(int64_t recno, int field, int64_t& value) override {
        const auto it = file().recs.find(recno);
        if (it == file().recs.end()) return 0;
        value = static_cast<int64_t>(number(it->second, field)) + 1;
        set_number(it->second, field, static_cast<double>(value));
        return 1;
    }

    int number(int64_t recno, int field, const KeyedFile::MoveSource& source, int64_t& value) override {
        const auto it = file().moves.find(key_of(source));
        if (it != file().moves.end()) {
            value = static_cast<int64_t>(it->second.front().delta);
            return 0;
        }
        if (increment(recno, field, value) == 0) return fail(ERR_RECORD_NOT_FOUND), -1;
        file().moves[key_of(source)].push_back({field, recno, static_cast<double>(value)});
        return 1;
    }
    int forget(const KeyedFile::MoveSource& source) override { return file().moves.erase(key_of(source)) ? 1 : 0; }
    int sources(std::string_view way, std::vector<KeyedFile::MoveSource>& out) override {
        out.clear();
        for (const auto& [k, rows] : file().moves)
            if (std::get<3>(k) == way) out.push_back({std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)});
        std::sort(out.begin(), out.end(), [](const KeyedFile::MoveSource& a, const KeyedFile::MoveSource& b) {
            return std::tie(a.record, a.line, a.file) < std::tie(b.record, b.line, b.file);
        });
        return 0;
    }

    bool insert_at(int64_t recno, const void* rec) override {
        file().recs[recno].assign(static_cast<const char*>(rec), static_cast<const char*>(rec) + L_.size);
        file().next = std::max(file().next, recno + 1);
        return true;
    }
    int64_t highest_recno() override { return file().next - 1; }
    bool give_recnos(int64_t high) override {
        file().next = std::max(file().next, high + 1);
        return true;
    }
    bool move_rows(std::vector<StoreMoveRow>& out) override {
        out.clear();
        for (const auto& [k, rows] : file().moves)
            for (const MemFile::Moved& m : rows)
                out.push_back({{std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)},
                               m.field == kNote ? "" : L_.fields[static_cast<size_t>(m.field)].name, m.recno, m.delta});
        return true;
    }
    bool add_move_rows(const std::vector<StoreMoveRow>& rows) override {
        for (const StoreMoveRow& r : rows)
            file().moves[key_of(r.source)].push_back(
                {r.field.empty() ? kNote : L_.field_index(r.field), r.recno, r.delta});
        return true;
    }

private:
    static constexpr int kNote = -1;   // the field of a note's row
    MemFile& file() { return b_.files[path_]; }
    static std::tuple<std::string, int64_t, int64_t, std::string> key_of(const KeyedFile::MoveSource& s) {
        return {s.file, s.record, s.line, s.way};
    }
    // A LONG or REAL field of a stored record.
    double number(const std::vector<char>& rec, int field) const {
        const FieldDef& f = L_.fields[static_cast<size_t>(field)];
        if (f.kind == FieldType::REAL) {
            double d;
            std::memcpy(&d, rec.data() + f.offset, sizeof d);
            return d;
        }
        int32_t v;
        std::memcpy(&v, rec.data() + f.offset, sizeof v);
        return v;
    }
    void set_number(std::vector<char>& rec, int field, double value) const {
        const FieldDef& f = L_.fields[static_cast<size_t>(field)];
        if (f.kind == FieldType::REAL) {
            std::memcpy(rec.data() + f.offset, &value, sizeof value);
            return;
        }
        const auto v = static_cast<int32_t>(std::llround(value));
        std::memcpy(rec.data() + f.offset, &v, sizeof v);
    }
    // The order of KEY: its components, then the record number (a unique
    // key has no equal values to tell apart).
    int order(int key, const void* a, int64_t ra, const void* b, int64_t rb) const {
        if (key != KeyedFile::RECORD_ORDER) {
            const int c = L_.compare_key(key, a, b);
            if (c != 0 || L_.keys[static_cast<size_t>(key)].uniq == Uniq::UNIQUE) return c;
        }
        return ra < rb ? -1 : ra > rb ? 1 : 0;
    }
    bool wanted(const StoreSeek& s, const void* rec, int64_t rn) const {
        if (s.within > 0 && L_.compare_key(s.key, rec, s.rec, s.within) != 0) return false;
        switch (s.read) {
            case StoreRead::FIRST:
            case StoreRead::LAST: return true;
            case StoreRead::GT: return order(s.key, rec, rn, s.rec, s.recno) > 0;
            case StoreRead::GE: return order(s.key, rec, rn, s.rec, s.recno) >= 0;
            case StoreRead::LT: return order(s.key, rec, rn, s.rec, s.recno) < 0;
            case StoreRead::LE: return order(s.key, rec, rn, s.rec, s.recno) <= 0;
            case StoreRead::GE_VALUE: return L_.compare_key(s.key, rec, s.rec) >= 0;
            case StoreRead::LE_VALUE: return L_.compare_key(s.key, rec, s.rec) <= 0;
        }
        return false;
    }
    // Another record with REC's value in a unique key.
    bool clashes(const void* rec, int64_t self) const {
        for (size_t k = 0; k < L_.keys.size(); ++k) {
            const KeyDef& key = L_.keys[k];
            if (key.uniq == Uniq::DUPS) continue;
            if (key.uniq == Uniq::UNIQUE_NONBLANK) {
                const FieldDef& f = L_.fields[static_cast<size_t>(key.parts[0])];
                if (f.get_text(static_cast<const char*>(rec) + f.offset).empty()) continue;
            }
            for (const auto& [rn, r] : b_.files.at(path_).recs)
                if (rn != self && L_.compare_key(static_cast<int>(k), r.data(), rec) == 0) return true;
        }
        return false;
    }

    MemoryBackend& b_;
    const Layout& L_;
    std::string path_;
    bool open_ = false;
    Access mode_ = Access::Shared;
    std::unique_ptr<MemFile> saved_;   // the file as the write found it
    std::vector<int> fields_;
};

std::unique_ptr<FileStore> MemoryBackend::file(KeyedSession& session, const Layout& layout) {
    return std::make_unique<MemStore>(*this, session, layout);
}

// ---------------------------------------------------------------- the tests
struct SeamStorage {
    const char* name;
    bool memory;
    bool server = false;   // a database of its own on the test server
};

void PrintTo(const SeamStorage& s, std::ostream* os) { *os << s.name; }

class StoreSeam : public ::testing::TestWithParam<SeamStorage> {
protected:
    TempDir dir;
    FixedClock clock{date_from_ymd(2024, 5, 17)};
    MemoryBackend memory;
    StorageDir server{dir.path(), GetParam().server ? Storage::SERVER : Storage::SQLITE};

    // A station on the directory, on the storage of the test.
    std::unique_ptr<KeyedSession> station() {
        auto s = std::make_unique<KeyedSession>(dir.path(), clock);
        if (GetParam().memory) StoreAccess::use(*s, memory);
        s->set_write_wait_ms(0);
        return s;
    }
    std::unique_ptr<KeyedSession> st = station();
    File<ClientsRec> cli{*st, layout_of<ClientsRec>()};
    // The same file of another station.
    std::unique_ptr<KeyedSession> other = station();
    File<ClientsRec> theirs{*other, layout_of<ClientsRec>()};

    void SetUp() override {
        if (!server.unavailable.empty()) GTEST_SKIP() << server.unavailable;
        ASSERT_TRUE(cli.create()) << cli.error();
    }

    int64_t add(const char* name, int32_t number) {
        cli.clear();
        cli.rec.CLIENT = name;
        cli.rec.CLIENT_NO = number;
        EXPECT_TRUE(cli.add()) << cli.error();
        return cli.recno();
    }
    std::string label() { return cli.rec.CLIENT.str() + "#" + std::to_string(cli.recno()); }
    // What repeated STEP (next or previous) reads, to the end.
    std::vector<std::string> drain(bool (KeyedFile::*step)()) {
        std::vector<std::string> out;
        while ((cli.*step)()) out.push_back(label());
        EXPECT_EQ(cli.errorcode(), ERR_NOT_AVAILABLE) << cli.error();
        return out;
    }
    std::vector<std::string> page(int dir_, int within = 0) {
        ClientsRec recs[8];
        int64_t recnos[8];
        const int n = cli.read_page(dir_, 8, recs, recnos, within);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(recs[i].CLIENT.str() + "#" + std::to_string(recnos[i]));
        return out;
    }
    void position(const char* name) {
        cli.clear();
        cli.rec.CLIENT = name;
    }
    // Record R as stored, read by a station of its own.
    ClientsRec stored_client(int64_t r) {
        auto reader = station();
        File<ClientsRec> f(*reader, layout_of<ClientsRec>());
        EXPECT_TRUE(f.get_recno(r)) << f.error();
        return f.rec;
    }
};

INSTANTIATE_TEST_SUITE_P(Storages, StoreSeam, ::testing::Values(SeamStorage{"SQLite", false}, SeamStorage{"Memory", true},
                                                           SeamStorage{"PostgreSQL", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(StoreSeam, KeyOrderBothWaysKeepsEqualValuesInRecordOrder) {
    for (const char* n : {"beta", "Alpha", "ALPHA", "alpha b", "alpha"}) add(n, static_cast<int32_t>(cli.recno() + 1));
    const int key = CLIENTS_KEYS::CLIENT_KEY;
    struct Case {
        const char* what;
        std::function<std::vector<std::string>()> read;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"next from the start", [&] { cli.set(key); return drain(&KeyedFile::next); },
         {"Alpha#2", "ALPHA#3", "alpha#5", "alpha b#4", "beta#1"}},
        {"previous from the end", [&] { cli.set(key); return drain(&KeyedFile::previous); },
         {"beta#1", "alpha b#4", "alpha#5", "ALPHA#3", "Alpha#2"}},
        {"a page from the start", [&] { cli.set(key); return page(+1); },
         {"Alpha#2", "ALPHA#3", "alpha#5", "alpha b#4", "beta#1"}},
        {"from a value: every record number of it", [&] { position("alpha"); cli.set_from(key); return drain(&KeyedFile::next); },
         {"Alpha#2", "ALPHA#3", "alpha#5", "alpha b#4", "beta#1"}},
        {"back from a value: every record number of it",
         [&] { position("ALPHA"); cli.set_from(key); return drain(&KeyedFile::previous); },
         {"alpha#5", "ALPHA#3", "Alpha#2"}},
        {"from a record among equal values", [&] { position("alpha"); cli.set_at(key, 3); return drain(&KeyedFile::next); },
         {"ALPHA#3", "alpha#5", "alpha b#4", "beta#1"}},
        {"back from a record among equal values",
         [&] { position("alpha"); cli.set_at(key, 3); return drain(&KeyedFile::previous); }, {"ALPHA#3", "Alpha#2"}},
        {"a page kept to the value", [&] { position("alpha"); cli.set_from(key); return page(+1, 1); },
         {"Alpha#2", "ALPHA#3", "alpha#5"}},
        {"a page back kept to the value, after a record", [&] {
             position("ALPHA");
             cli.set_at(key, 5);
             return page(-1, 1);
         },
         {"alpha#5", "ALPHA#3", "Alpha#2"}},
        {"record order", [&] { cli.set(KeyedFile::RECORD_ORDER); return drain(&KeyedFile::next); },
         {"beta#1", "Alpha#2", "ALPHA#3", "alpha b#4", "alpha#5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(), c.expected);
    }
    // An exact read gets the first of the equal values in key order.
    position("ALPHA");
    ASSERT_TRUE(cli.get(key)) << cli.error();
    EXPECT_EQ(label(), "Alpha#2");
    position("gamma");
    EXPECT_FALSE(cli.get(key));
    EXPECT_EQ(cli.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(cli.error(), "RECORD NOT FOUND");
}

TEST_P(StoreSeam, PutDeleteAndTheirErrors) {
    const int64_t a = add("Able", 1);
    add("Baker", 2);
    // A unique key refuses a second record with its value; nothing is added.
    cli.clear();
    cli.rec.CLIENT = "Charlie";
    cli.rec.CLIENT_NO = 2;
    EXPECT_FALSE(cli.add());
    EXPECT_EQ(cli.errorcode(), ERR_DUPLICATE_KEY);
    EXPECT_EQ(cli.error(), "CREATES DUPLICATE KEY");
    EXPECT_EQ(cli.records(), 2);

    ASSERT_TRUE(cli.get_recno(a)) << cli.error();
    cli.rec.CLIENT = "Able Ltd";
    ASSERT_TRUE(cli.put()) << cli.error();
    cli.clear();
    cli.rec.CLIENT_NO = 1;
    ASSERT_TRUE(cli.get(CLIENTS_KEYS::CLI_NO_KEY)) << cli.error();
    EXPECT_EQ(label(), "Able Ltd#" + std::to_string(a));
    // A put that would take another record's unique value leaves it as it was.
    cli.rec.CLIENT_NO = 2;
    EXPECT_FALSE(cli.put());
    EXPECT_EQ(cli.errorcode(), ERR_DUPLICATE_KEY);
    cli.rec.CLIENT_NO = 1;
    EXPECT_TRUE(cli.duplicate(CLIENTS_KEYS::CLIENT_KEY, 0));
    EXPECT_FALSE(cli.duplicate(CLIENTS_KEYS::CLIENT_KEY));

    ASSERT_TRUE(cli.del()) << cli.error();
    EXPECT_EQ(cli.recno(), 0);
    EXPECT_FALSE(cli.put());
    EXPECT_EQ(cli.errorcode(), ERR_NOT_AVAILABLE);
    EXPECT_EQ(cli.error(), "RECORD NOT AVAILABLE");
    EXPECT_FALSE(cli.get_recno(a));
    EXPECT_EQ(cli.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(cli.records(), 1);
}

TEST_P(StoreSeam, ADeletedRecordLeavesItsNumberAndAGivenUpReservationDoesNot) {
    const int key = CLIENTS_KEYS::CLI_NO_KEY;
    cli.keep_numbers(key);
    theirs.keep_numbers(key);
    EXPECT_EQ(cli.highest_given(key), 0);   // a file that never lost a record
    const int64_t seven = add("Seven", 7);
    add("Three", 3);
    ASSERT_TRUE(cli.get_recno(seven));
    cli.rec.CLIENT_NO = 99;   // the buffer changed: the stored number is what is left
    ASSERT_TRUE(cli.del()) << cli.error();
    EXPECT_EQ(cli.highest_given(key), 7);
    EXPECT_EQ(theirs.highest_given(key), 7);   // kept in the file, for every station
    // Reserving a number left behind is refused as a number on file is.
    theirs.clear();
    theirs.rec.CLIENT_NO = 7;
    EXPECT_FALSE(theirs.add_reserved());
    EXPECT_EQ(theirs.errorcode(), ERR_DUPLICATE_KEY);
    // A lower number deleted later leaves the highest as it was.
    cli.clear();
    cli.rec.CLIENT_NO = 3;
    ASSERT_TRUE(cli.get(key));
    ASSERT_TRUE(cli.del());
    EXPECT_EQ(cli.highest_given(key), 7);
    // A reservation given up is no number given.
    cli.clear();
    cli.rec.CLIENT_NO = 12;
    ASSERT_TRUE(cli.add_reserved()) << cli.error();
    ASSERT_TRUE(cli.del()) << cli.error();
    EXPECT_EQ(theirs.highest_given(key), 7);
    // Another station's deletion raises it; a file not told to keep its
    // numbers leaves nothing.
    const int64_t twenty = add("Twenty", 20);
    ASSERT_TRUE(theirs.get_recno(twenty));
    ASSERT_TRUE(theirs.del()) << theirs.error();
    EXPECT_EQ(cli.highest_given(key), 20);
    cli.keep_numbers(-1);
    const int64_t forty = add("Forty", 40);
    ASSERT_TRUE(cli.get_recno(forty));
    ASSERT_TRUE(cli.del());
    EXPECT_EQ(cli.highest_given(key), 20);
}

TEST_P(StoreSeam, AHeldRecordIsRefusedToAnotherStation) {
    const int64_t r = add("Able", 1);

    cli.hold(0);
    ASSERT_TRUE(cli.get_recno(r)) << cli.error();
    EXPECT_EQ(cli.held_recno(), r);

    theirs.hold(0);
    EXPECT_FALSE(theirs.get_recno(r));
    EXPECT_EQ(theirs.errorcode(), ERR_HELD);
    EXPECT_EQ(theirs.error(), "RECORD IS ALREADY HELD");
    // Read without a hold, it cannot be written either while ours is held.
    ASSERT_TRUE(theirs.get_recno(r)) << theirs.error();
    theirs.rec.CLIENT = "Theirs";
    EXPECT_FALSE(theirs.put());
    EXPECT_EQ(theirs.errorcode(), ERR_HELD);

    // Our put writes it and lets it go; then it is theirs to hold.
    cli.rec.CLIENT = "Ours";
    ASSERT_TRUE(cli.put()) << cli.error();
    EXPECT_EQ(cli.held_recno(), 0);
    theirs.hold(0);
    ASSERT_TRUE(theirs.get_recno(r)) << theirs.error();
    EXPECT_EQ(theirs.rec.CLIENT.str(), "Ours");
    cli.hold(0);
    EXPECT_FALSE(cli.get_recno(r));
    EXPECT_EQ(cli.errorcode(), ERR_HELD);
}

// A movement changes the stored field, whatever this station's buffer holds,
// once per source; taking it back is once too, and the source may then move
// again. A floor keeps the field from going below it and is taken back
// exactly. The counter counts the stored value up.
TEST_P(StoreSeam, MovementsHappenOncePerSourceAndAreTakenBackOnce) {
    const int64_t r = add("Able", 10);
    cli.rec.TAXPCT = 5;
    ASSERT_TRUE(cli.put()) << cli.error();
    ASSERT_TRUE(theirs.get_recno(r)) << theirs.error();   // their copy: 10 and 5

    using M = KeyedFile::Moved;
    const int no = CLIENTS_FIELDS::CLIENT_NO, tax = CLIENTS_FIELDS::TAXPCT;
    const KeyedFile::MoveSource out{"ORDERS", 7, 3, "OUT"};
    struct Step {
        const char* what;
        std::function<M()> run;
        M expected;
        int32_t number;
        double pct;
    };
    const std::vector<Step> steps = {
        {"ours", [&] { return cli.move(r, {{no, -3, {}}}, out); }, M::DONE, 7, 5},
        {"theirs repeats it", [&] { return theirs.move(r, {{no, -3, {}}}, out); }, M::ALREADY, 7, 5},
        {"another line", [&] { return theirs.move(r, {{no, -2, {}}}, {"ORDERS", 7, 4, "OUT"}); }, M::DONE, 5, 5},
        {"another way", [&] { return theirs.move(r, {{no, 1, {}}}, {"ORDERS", 7, 3, "BACK"}); }, M::DONE, 6, 5},
        {"another order", [&] { return cli.move(r, {{no, -1, {}}}, {"ORDERS", 8, 3, "OUT"}); }, M::DONE, 5, 5},
        {"another file", [&] { return cli.move(r, {{no, -1, {}}}, {"PURC_ORD", 7, 3, "OUT"}); }, M::DONE, 4, 5},
        {"two fields, one with a floor",
         [&] { return cli.move(r, {{no, 4, {}}, {tax, -8, 0.0}}, {"PURC_ORD", 7, 3, "RECEIVED"}); }, M::DONE, 8, 0},
        {"taken back", [&] { return theirs.move_back(out); }, M::DONE, 11, 0},
        {"taken back again", [&] { return cli.move_back(out); }, M::ALREADY, 11, 0},
        {"the floor taken back exactly", [&] { return cli.move_back({"PURC_ORD", 7, 3, "RECEIVED"}); }, M::DONE, 7, 5},
        {"never moved", [&] { return cli.move_back({"ORDERS", 9, 1, "OUT"}); }, M::ALREADY, 7, 5},
        {"moved again after it was taken back", [&] { return cli.move(r, {{no, -3, {}}}, out); }, M::DONE, 4, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), step.expected) << cli.error() << " / " << theirs.error();
        const ClientsRec now = stored_client(r);
        EXPECT_EQ(now.CLIENT_NO, step.number);
        EXPECT_DOUBLE_EQ(now.TAXPCT, step.pct);
    }
    EXPECT_EQ(cli.moved(out), 1);
    EXPECT_EQ(theirs.moved({"PURC_ORD", 7, 3, "RECEIVED"}), 0);
    EXPECT_EQ(theirs.rec.CLIENT_NO, 10) << "a buffer is not the stored record";

    // A missing record: nothing moves, and nothing is recorded.
    const KeyedFile::MoveSource lost{"ORDERS", 1, 1, "OUT"};
    EXPECT_EQ(cli.move(r + 100, {{no, 1, {}}}, lost), M::FAILED);
    EXPECT_EQ(cli.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(cli.moved(lost), 0);

    EXPECT_EQ(cli.next_number(r, CLIENTS_FIELDS::ROUTE), 1);
    EXPECT_EQ(theirs.next_number(r, CLIENTS_FIELDS::ROUTE), 2);
    EXPECT_EQ(stored_client(r).ROUTE, 2);
    EXPECT_EQ(cli.next_number(r + 100, CLIENTS_FIELDS::ROUTE), -1);
    EXPECT_EQ(cli.errorcode(), ERR_RECORD_NOT_FOUND);
}

// A number taken for a source is that source's for good: asked again, by
// either station, it is the same number and nothing is counted. Forgotten,
// the source takes a new one, and the number it had is not given again.
// A note records a source with nothing moved; sources() lists them by way.
TEST_P(StoreSeam, ANumberTakenForASourceIsGivenOnceAndANoteMovesNothing) {
    const int64_t r = add("Able", 100);
    const int counter = CLIENTS_FIELDS::CLIENT_NO;
    const KeyedFile::MoveSource seven{"ORDERS", 7, 0, "NUMBER"}, eight{"ORDERS", 8, 0, "NUMBER"};
    using M = KeyedFile::Moved;
    struct Step {
        const char* what;
        std::function<int64_t()> run;
        int64_t answer;
        int32_t counter_after;
    };
    const std::vector<Step> steps = {
        {"seven's number", [&] { return cli.next_number(r, counter, seven); }, 101, 101},
        {"seven again, by the other station", [&] { return theirs.next_number(r, counter, seven); }, 101, 101},
        {"eight's number", [&] { return theirs.next_number(r, counter, eight); }, 102, 102},
        {"a number for no source", [&] { return cli.next_number(r, counter); }, 103, 103},
        {"seven forgotten", [&] { return static_cast<int64_t>(cli.forget(seven)); }, static_cast<int64_t>(M::DONE), 103},
        {"seven forgotten again", [&] { return static_cast<int64_t>(theirs.forget(seven)); },
         static_cast<int64_t>(M::ALREADY), 103},
        {"seven's new number", [&] { return cli.next_number(r, counter, seven); }, 104, 104},
        {"a note", [&] { return static_cast<int64_t>(cli.note(r, {"ORDERS", 9, 0, "BACK"})); },
         static_cast<int64_t>(M::DONE), 104},
        {"the note again", [&] { return static_cast<int64_t>(theirs.note(r, {"ORDERS", 9, 0, "BACK"})); },
         static_cast<int64_t>(M::ALREADY), 104},
        {"a note taken back moves nothing", [&] { return static_cast<int64_t>(cli.move_back({"ORDERS", 9, 0, "BACK"})); },
         static_cast<int64_t>(M::DONE), 104},
        {"a note of a missing record", [&] { return static_cast<int64_t>(cli.note(r + 50, {"ORDERS", 10, 0, "BACK"})); },
         static_cast<int64_t>(M::FAILED), 104},
        {"a number of a missing record", [&] { return cli.next_number(r + 50, counter, {"ORDERS", 11, 0, "NUMBER"}); },
         -1, 104},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.run(), s.answer) << cli.error() << " / " << theirs.error();
        EXPECT_EQ(stored_client(r).CLIENT_NO, s.counter_after);
    }
    ASSERT_EQ(cli.note(r, {"ORDERS", 3, 0, "BACK"}), M::DONE);
    const auto numbers = theirs.sources("NUMBER");
    ASSERT_TRUE(numbers.has_value()) << theirs.error();
    ASSERT_EQ(numbers->size(), 2U);
    EXPECT_EQ((*numbers)[0].record, 7);
    EXPECT_EQ((*numbers)[1].record, 8);
    EXPECT_EQ((*numbers)[0].file, "ORDERS");
    EXPECT_EQ((*numbers)[0].way, "NUMBER");
    const auto backs = cli.sources("BACK");
    ASSERT_TRUE(backs.has_value());
    ASSERT_EQ(backs->size(), 1U) << "the note taken back is gone, the missing record's was never made";
    EXPECT_EQ((*backs)[0].record, 3);
    EXPECT_TRUE(cli.sources("RECEIVED")->empty());
}

// Movements made together are all made or none: a source recorded already
// answers ALREADY among the others, a missing record or another station's
// hold on any one keeps every one of them out.
TEST_P(StoreSeam, MovementsMadeTogetherAreAllOrNone) {
    const int64_t a = add("Able", 10), b = add("Baker", 20);
    const int no = CLIENTS_FIELDS::CLIENT_NO;
    using M = KeyedFile::Moved;
    const auto line = [](int64_t n) { return KeyedFile::MoveSource{"ORDERS", 5, n, "OUT"}; };
    ASSERT_EQ(cli.move(a, {{no, -1, {}}}, line(1)), M::DONE);

    // A missing record among them: nothing of any.
    EXPECT_TRUE(cli.move_all({{a, {{no, -2, {}}}, line(2)}, {b + 100, {{no, -3, {}}}, line(3)}}).empty());
    EXPECT_EQ(cli.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(stored_client(a).CLIENT_NO, 9);
    EXPECT_EQ(cli.moved(line(2)), 0);

    // Another station holds one of them: nothing of any, until it lets go.
    theirs.hold(0);
    ASSERT_TRUE(theirs.get_recno(b));
    const std::vector<KeyedFile::MoveItem> three = {
        {a, {{no, -1, {}}}, line(1)}, {a, {{no, -2, {}}}, line(2)}, {b, {{no, -3, {}}}, line(3)}};
    EXPECT_TRUE(cli.move_all(three).empty());
    EXPECT_EQ(cli.errorcode(), ERR_HELD);
    EXPECT_EQ(stored_client(a).CLIENT_NO, 9);
    EXPECT_EQ(stored_client(b).CLIENT_NO, 20);
    ASSERT_TRUE(theirs.release());

    const std::vector<M> done = cli.move_all(three);
    EXPECT_EQ(done, (std::vector<M>{M::ALREADY, M::DONE, M::DONE}));
    EXPECT_EQ(stored_client(a).CLIENT_NO, 7);
    EXPECT_EQ(stored_client(b).CLIENT_NO, 17);
    EXPECT_EQ(theirs.move_all(three), (std::vector<M>{M::ALREADY, M::ALREADY, M::ALREADY}));
    EXPECT_EQ(stored_client(b).CLIENT_NO, 17);
}

// A quantity that follows a record as it changes moves again under its one
// source: what it moved before is taken back from wherever it went, in the
// same transaction as the new movement; a movement settled by another is
// forgotten with its quantities left. Another station's hold on the record
// the old movement changed keeps the whole of it out.
TEST_P(StoreSeam, AMovementMadeAgainTakesBackWhatItMovedBeforeWhereverItWent) {
    const int64_t a = add("Able", 10), b = add("Baker", 20);
    const int no = CLIENTS_FIELDS::CLIENT_NO;
    using M = KeyedFile::Moved;
    const KeyedFile::MoveSource line{"ITEM_PO", 0, 4, "ORDERED"};
    const KeyedFile::MoveSource receipt{"ITEM_PO", 9, 4, "RECEIVED"};
    const auto again = [&](int64_t recno, double qty) {
        std::vector<KeyedFile::FieldMove> changes;
        if (recno) changes.push_back({no, qty, {}});
        return cli.move_all({{.recno = recno, .changes = changes, .source = line, .again = true}});
    };
    struct Step {
        const char* what;
        std::function<std::vector<M>()> run;
        std::vector<M> expected;
        int32_t at_a, at_b;
    };
    const std::vector<Step> steps = {
        {"nothing to take back yet", [&] { return again(a, 5); }, {M::DONE}, 15, 20},
        {"the quantity changed", [&] { return again(a, 3); }, {M::DONE}, 13, 20},
        {"the same again", [&] { return again(a, 3); }, {M::DONE}, 13, 20},
        {"to another record", [&] { return again(b, 3); }, {M::DONE}, 10, 23},
        {"taken back only", [&] { return again(0, 0); }, {M::DONE}, 10, 20},
        {"taken back only, twice", [&] { return again(0, 0); }, {M::ALREADY}, 10, 20},
        {"moved anew", [&] { return again(b, 2); }, {M::DONE}, 10, 22},
        {"settled by another movement",
         [&] { return cli.move_all({{.recno = b, .changes = {{no, -2, {}}}, .source = receipt, .settles = line}}); },
         {M::DONE}, 10, 20},
        {"a settled movement is not taken back", [&] { return again(0, 0); }, {M::ALREADY}, 10, 20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), step.expected) << cli.error();
        EXPECT_EQ(stored_client(a).CLIENT_NO, step.at_a);
        EXPECT_EQ(stored_client(b).CLIENT_NO, step.at_b);
    }
    EXPECT_EQ(cli.moved(line), 0);
    EXPECT_EQ(cli.moved(receipt), 1);

    // Held elsewhere: the record the old movement changed keeps it all out.
    ASSERT_EQ(again(a, 4), (std::vector<M>{M::DONE}));
    theirs.hold(0);
    ASSERT_TRUE(theirs.get_recno(a));
    EXPECT_TRUE(again(b, 4).empty());
    EXPECT_EQ(cli.errorcode(), ERR_HELD);
    EXPECT_EQ(stored_client(a).CLIENT_NO, 14);
    EXPECT_EQ(stored_client(b).CLIENT_NO, 20);
    ASSERT_TRUE(theirs.release());
    // A record gone: nothing of it, the old movement stays.
    EXPECT_TRUE(again(b + 100, 4).empty());
    EXPECT_EQ(cli.errorcode(), ERR_RECORD_NOT_FOUND);
    EXPECT_EQ(stored_client(a).CLIENT_NO, 14);
    EXPECT_EQ(cli.moved(line), 1);
}

// Records changed together are changed as stored (not from a copy this
// station read), in one transaction: a record gone is passed over, one
// CHANGE declines is left alone, another station's hold keeps them all out.
TEST_P(StoreSeam, RecordsChangedTogetherAreChangedAsStoredAndAllOrNone) {
    const int64_t a = add("Able", 1), b = add("Baker", 2), c = add("Charlie", 3);
    ASSERT_TRUE(theirs.get_recno(a));
    theirs.rec.CLIENT_NO = 10;   // another station's change, stored after our read
    ASSERT_TRUE(theirs.put());
    ASSERT_TRUE(cli.get_recno(c));
    ASSERT_TRUE(cli.del());
    const auto bump = [](void* r) {
        ClientsRec& rec = *static_cast<ClientsRec*>(r);
        if (rec.CLIENT_NO == 2) return false;   // declined
        rec.CLIENT_NO += 100;
        return true;
    };
    theirs.hold(0);
    ASSERT_TRUE(theirs.get_recno(b));
    EXPECT_EQ(cli.change_each({a, b, c}, bump), -1);
    EXPECT_EQ(cli.errorcode(), ERR_HELD);
    EXPECT_EQ(stored_client(a).CLIENT_NO, 10) << "nothing of any while one is held";
    ASSERT_TRUE(theirs.release());
    EXPECT_EQ(cli.change_each({a, b, c}, bump), 1);
    EXPECT_EQ(stored_client(a).CLIENT_NO, 110) << "changed as stored, the other station's change kept";
    EXPECT_EQ(stored_client(b).CLIENT_NO, 2);
    EXPECT_EQ(cli.change_each({}, bump), 0);
}

// What cannot be moved is refused before anything is written.
TEST_P(StoreSeam, AMovementOfWhatIsNoQuantityIsRefused) {
    const int64_t r = add("Able", 10);
    using FM = KeyedFile::FieldMove;
    struct Case {
        const char* what;
        std::vector<FM> changes;
    };
    const std::vector<Case> cases = {
        {"no changes", {}},
        {"a text field", {FM{CLIENTS_FIELDS::CLIENT, 1, {}}}},
        {"no such field", {FM{999, 1, {}}}},
        {"a field twice", {FM{CLIENTS_FIELDS::CLIENT_NO, 1, {}}, FM{CLIENTS_FIELDS::CLIENT_NO, 1, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cli.move(r, c.changes, {"ORDERS", 1, 1, "OUT"}), KeyedFile::Moved::FAILED);
        EXPECT_EQ(cli.errorcode(), ERR_DATABASE);
        EXPECT_EQ(cli.moved({"ORDERS", 1, 1, "OUT"}), 0);
        EXPECT_EQ(stored_client(r).CLIENT_NO, 10);
    }
    EXPECT_EQ(cli.next_number(r, CLIENTS_FIELDS::TAXPCT), -1) << "a counter is a LONG";
    EXPECT_EQ(cli.errorcode(), ERR_DATABASE);
}

// Another station's hold keeps a movement and a counter out (the holder
// would put its copy back over them); this station's own hold does not,
// and stays.
TEST_P(StoreSeam, AMovementWaitsForAnotherStationsHold) {
    const int64_t r = add("Able", 10);
    theirs.hold(0);
    ASSERT_TRUE(theirs.get_recno(r)) << theirs.error();
    const KeyedFile::MoveSource src{"ORDERS", 1, 1, "OUT"};
    EXPECT_EQ(cli.move(r, {{CLIENTS_FIELDS::CLIENT_NO, -1, {}}}, src), KeyedFile::Moved::FAILED);
    EXPECT_EQ(cli.errorcode(), ERR_HELD);
    EXPECT_EQ(cli.moved(src), 0);
    EXPECT_EQ(cli.next_number(r, CLIENTS_FIELDS::ROUTE), -1);
    EXPECT_EQ(cli.errorcode(), ERR_HELD);

    EXPECT_EQ(theirs.move(r, {{CLIENTS_FIELDS::CLIENT_NO, -1, {}}}, src), KeyedFile::Moved::DONE) << theirs.error();
    EXPECT_EQ(theirs.held_recno(), r);
    EXPECT_EQ(cli.move_back(src), KeyedFile::Moved::FAILED);
    EXPECT_EQ(cli.errorcode(), ERR_HELD);
    ASSERT_TRUE(theirs.release());
    EXPECT_EQ(cli.move_back(src), KeyedFile::Moved::DONE) << cli.error();
    EXPECT_EQ(stored_client(r).CLIENT_NO, 10);
}

TEST_P(StoreSeam, ExclusiveUseIsRefusedWhileAnotherStationHasTheFileOpen) {
    const int64_t r = add("Able", 1);
    ASSERT_TRUE(theirs.open()) << theirs.error();

    // Shared before, shared again after the refusal: still ours to read.
    EXPECT_FALSE(cli.build_keys());
    EXPECT_EQ(cli.errorcode(), ERR_SHARING_VIOLATION);
    EXPECT_EQ(cli.error(), "SHARING VIOLATION");
    EXPECT_TRUE(cli.is_open());
    EXPECT_EQ(cli.access(), Access::Shared);
    EXPECT_TRUE(cli.get_recno(r)) << cli.error();

    ASSERT_TRUE(theirs.close());
    EXPECT_TRUE(cli.build_keys()) << cli.error();
    EXPECT_EQ(cli.access(), Access::Shared);
    EXPECT_TRUE(theirs.open()) << theirs.error();
}

// Damage is whatever the storage says it is; from then on the file is
// damaged for the session, whichever storage it is on.
TEST(StoreSeamDamage, DamageAStorageReportsIsTheFilesForTheRestOfTheRun) {
    TempDir dir;
    FixedClock clock{date_from_ymd(2024, 5, 17)};
    MemoryBackend memory;
    KeyedSession st(dir.path(), clock);
    StoreAccess::use(st, memory);
    std::vector<std::string> told;
    st.on_damaged = [&](const std::string& disk, const std::string& text) { told.push_back(disk + " | " + text); };
    File<ClientsRec> cli(st, layout_of<ClientsRec>());
    ASSERT_TRUE(cli.create()) << cli.error();
    cli.clear();
    cli.rec.CLIENT = "Able";
    ASSERT_TRUE(cli.add()) << cli.error();

    MemFile& f = memory.files.at((dir.path() / "CLIENTS.DAT").string());
    f.damage = "page 7 unreadable";
    const std::string text = "DATA FILE IS DAMAGED: CLIENTS.DAT (page 7 unreadable)";
    ASSERT_TRUE(cli.set(KeyedFile::RECORD_ORDER));
    EXPECT_FALSE(cli.next());
    EXPECT_EQ(cli.errorcode(), ERR_DAMAGED);
    EXPECT_EQ(cli.error(), text);
    EXPECT_TRUE(st.damaged("CLIENTS.DAT"));
    EXPECT_FALSE(cli.get_recno(1));
    EXPECT_EQ(told, std::vector<std::string>{"CLIENTS.DAT | " + text});   // told once

    // What can still be read is read; no write reaches the storage again.
    f.damage.clear();
    EXPECT_TRUE(cli.get_recno(1)) << cli.error();
    const int inserts = memory.inserts;
    cli.clear();
    cli.rec.CLIENT = "Baker";
    EXPECT_FALSE(cli.add());
    EXPECT_EQ(cli.errorcode(), ERR_DAMAGED);
    EXPECT_EQ(cli.error(), text);
    EXPECT_FALSE(cli.pack());
    EXPECT_EQ(cli.errorcode(), ERR_DAMAGED);
    EXPECT_EQ(memory.inserts, inserts);
    EXPECT_EQ(cli.records(), 1);
}

}  // namespace
}  // namespace orb::testing
