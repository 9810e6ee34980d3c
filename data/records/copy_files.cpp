#include "data/records/copy_files.hpp"

#include <memory>
#include <string>
#include <vector>

#include "data/records/layouts.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/store.hpp"

namespace orb {

namespace {

constexpr int kBatch = 500;

// Room for N records of L, each slot aligned for any field.
struct Records {
    Records(const Layout& L, int n) : words((L.size + 7) / 8), mem(words * static_cast<size_t>(n)), recnos(static_cast<size_t>(n)) {
        for (int i = 0; i < n; ++i) L.clear(at(i), 0);
    }
    void* at(int i) { return mem.data() + words * static_cast<size_t>(i); }
    size_t stride() const { return words * 8; }
    size_t words;
    std::vector<uint64_t> mem;
    std::vector<int64_t> recnos;
};

struct Pair {
    const Layout* layout;
    std::unique_ptr<FileStore> from, to;
};

std::string fault_of(const FileStore& s) {
    return s.fault().text.empty() ? std::string(error_text(s.fault().code)) : s.fault().text;
}

// Copies P's records, numbers given and movements in one write of P.to: the
// number of records copied, or -1 (the write undone) with WHY.
int64_t copy_one(Pair& p, std::string& why) {
    const Layout& L = *p.layout;
    FileStore& from = *p.from;
    FileStore& to = *p.to;
    if (!to.begin_write()) return why = fault_of(to), -1;
    auto undo = [&](const FileStore& failed) {
        why = fault_of(failed);
        to.rollback();
        return int64_t{-1};
    };
    Records batch(L, kBatch);
    int64_t after = 0, copied = 0;
    for (;;) {
        const int n = from.read_after(after, kBatch, batch.mem.data(), batch.stride(), batch.recnos.data());
        if (n < 0) return undo(from);
        for (int i = 0; i < n; ++i) {
            const int64_t rn = batch.recnos[static_cast<size_t>(i)];
            after = rn;
            // A reservation of a station that did not save it: not a record.
            const int reserved = from.marked(rn);
            if (reserved < 0) return undo(from);
            if (reserved) continue;
            if (!to.insert_at(rn, batch.at(i))) return undo(to);
            ++copied;
        }
        if (n < kBatch) break;
    }
    // Numbers the original gave to records since deleted are not given again.
    const int64_t last = from.highest_recno();
    if (last < 0) return undo(from);
    if (!to.give_recnos(last)) return undo(to);
    for (int k = 0; k < static_cast<int>(L.keys.size()); ++k) {
        const int64_t high = from.given(k);
        if (high < 0) return undo(from);
        if (high > 0 && !to.give(k, high)) return undo(to);
    }
    std::vector<StoreMoveRow> moves;
    if (!from.move_rows(moves)) return undo(from);
    if (!to.add_move_rows(moves)) return undo(to);
    if (!to.commit()) return undo(to);
    return copied;
}

// Every record of P.from (reservations aside) is in P.to under its number,
// with the same fields, and P.to has no other: "" or what differs.
std::string compare(Pair& p) {
    const Layout& L = *p.layout;
    Records a(L, kBatch), b(L, kBatch);
    int64_t after = 0;
    for (;;) {
        const int n = p.from->read_after(after, kBatch, a.mem.data(), a.stride(), a.recnos.data());
        if (n < 0) return fault_of(*p.from);
        for (int i = 0; i < n; ++i) {
            const int64_t rn = a.recnos[static_cast<size_t>(i)];
            after = rn;
            const int reserved = p.from->marked(rn);
            if (reserved < 0) return fault_of(*p.from);
            if (reserved) continue;
            const int got = p.to->fetch(rn, b.at(0));
            if (got < 0) return fault_of(*p.to);
            if (got == 0) return "record " + std::to_string(rn) + " did not arrive";
            if (!L.equal(a.at(i), b.at(0))) return "record " + std::to_string(rn) + " arrived changed";
        }
        if (n < kBatch) break;
    }
    return "";
}

}  // namespace

int copy_data_files(const std::filesystem::path& from, const std::filesystem::path& to, std::FILE* out,
                    bool* wrote) {
    if (wrote) *wrote = false;
    FixedClock clock(0);
    KeyedSession sfrom(from, clock), sto(to, clock);
    std::vector<Pair> pairs;
    bool ok = true;
    const auto say = [&](const Layout& L, const std::string& what) {
        std::fprintf(out, "%-13s %s\n", L.disk, what.c_str());
    };
    // Everything is opened for exclusive use before anything is written: a
    // station on either directory, or a target that has records, stops the
    // copy while nothing has changed.
    for (const Layout* L : all_layouts()) {
        Pair p{L, StoreAccess::backend(sfrom).file(sfrom, *L), StoreAccess::backend(sto).file(sto, *L)};
        bool keys_ok = true;
        if (!p.from->open(Access::Exclusive, true, keys_ok, [] {})) {
            say(*L, "CANNOT BE READ: " + fault_of(*p.from));
            ok = false;
            continue;
        }
        bool made = p.to->open(Access::Exclusive, true, keys_ok, [] {});
        if (!made && p.to->fault().code == ERR_FILE_NOT_FOUND)
            made = p.to->create() && p.to->open(Access::Exclusive, true, keys_ok, [] {});
        if (!made) {
            say(*L, "CANNOT BE WRITTEN: " + fault_of(*p.to));
            ok = false;
            continue;
        }
        const int64_t there = p.to->count();
        if (there != 0) {
            say(*L, there < 0 ? "CANNOT BE READ: " + fault_of(*p.to)
                              : "NOT EMPTY: " + std::to_string(there) + " records there already");
            ok = false;
            continue;
        }
        pairs.push_back(std::move(p));
    }
    if (!ok) {
        std::fprintf(out, "\nNothing was copied.\n");
        return 1;
    }
    if (wrote) *wrote = true;
    for (Pair& p : pairs) {
        std::string why;
        const int64_t n = copy_one(p, why);
        if (n < 0) {
            say(*p.layout, "NOT COPIED: " + why);
            ok = false;
            break;
        }
        const std::string differs = compare(p);
        if (!differs.empty()) {
            say(*p.layout, "COPIED WRONG: " + differs);
            ok = false;
            break;
        }
        say(*p.layout, std::to_string(n) + " records");
    }
    if (!ok) std::fprintf(out, "\nThe copy is not whole: empty the target's files before copying again.\n");
    return ok ? 0 : 1;
}

}  // namespace orb
