// Mass updates of the keyed files: one pass rewriting some fields of every
// record, batch by batch, and the progress it keeps in the file.
#include "runtime/storage/keyed_impl.hpp"

#include "runtime/storage/holds.hpp"

namespace orb {

using namespace keyed_detail;

namespace {
constexpr const char* kPassCreate =
    "CREATE TABLE IF NOT EXISTS orb_pass(name TEXT PRIMARY KEY, started INTEGER NOT NULL,"
    " done INTEGER NOT NULL, total INTEGER NOT NULL) WITHOUT ROWID";
}  // namespace

// ---------------------------------------------------------------- mass update
bool KeyedFile::rewrite_each(const std::vector<int>& fields, const std::function<void(void*)>& edit,
                              PassCount* count, int batch, std::string_view name,
                              const std::function<void(const PassCount&)>& after_batch) {
    PassCount local;
    PassCount& c = count ? *count : local;
    c = PassCount{};
    if (refuse_damaged()) return false;
    if (!ensure_open()) return false;
    if (!keys_ok_) return session_.fail(ERR_REBUILD_KEYS);
    if (batch < 1) batch = 1;
    if (fields.empty()) return session_.fail(ERR_DATABASE, "rewrite_each: no fields");
    // Only the fields the pass changes are written: an index none of whose
    // columns is among them is left alone, which is most of the work saved.
    std::string text = "UPDATE " + impl_->queries.table + " SET ";
    for (size_t i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        if (f < 0 || static_cast<size_t>(f) >= layout_.fields.size())
            return session_.fail(ERR_DATABASE, "rewrite_each: no such field");
        text += (i ? ", " : "") + sql::quote_id(layout_.fields[static_cast<size_t>(f)].name) + "=?";
    }
    text += " WHERE recno=?";
    HoldRegistry* h = session_.holds();
    if (!h) return false;
    Impl& m = *impl_;
    m.drop_batch();
    const size_t words = m.slot_words;
    std::vector<uint64_t> recs(words * static_cast<size_t>(batch));
    std::vector<int64_t> recnos(static_cast<size_t>(batch));
    Clock& clock = session_.clock();
    int64_t after = 0;
    const int64_t started = now_ms_of(clock);
    int64_t total = 0;
    // A named pass keeps its progress row up to date inside each batch's own
    // transaction, and removes it with the last one.
    auto progress = [&](bool last, int64_t done) {
        if (name.empty()) return true;
        if (m.db.exec(kPassCreate) != SQLITE_OK) return false;
        if (after == 0) {
            sql::Stmt* n = m.prep(m.count, impl_->queries.count);
            if (!n) return false;
            sql::Use u(*n);
            if (n->step() != SQLITE_ROW) return false;
            total = n->int64(0);
        }
        sql::Stmt q(m.db.get(), last ? "DELETE FROM orb_pass WHERE name=?1"
                                     : "INSERT OR REPLACE INTO orb_pass(name, started, done, total) VALUES(?1,?2,?3,?4)");
        if (!q.ok()) return false;
        q.bind(1, name);
        if (!last) {
            q.bind(2, started);
            q.bind(3, done);
            q.bind(4, total);
        }
        return q.step() == SQLITE_DONE;
    };
    for (;;) {
        // Lock order as in write(): the data file first, then the holds.
        WriteTxn txn(m);
        if (!txn.begin()) return fail_db();
        int n = 0;
        {
            sql::Stmt* s = m.prep(m.pass_read, impl_->queries.rec_gt);
            if (!s) return fail_db();
            sql::Use u(*s);
            s->bind(1, after);
            s->bind(2, static_cast<int64_t>(batch));
            int rc;
            while ((rc = s->step()) == SQLITE_ROW) {
                recnos[static_cast<size_t>(n)] = load_record(*s, layout_, recs.data() + static_cast<size_t>(n) * words);
                ++n;
            }
            if (rc != SQLITE_DONE) return fail_db();
        }
        if (n == 0) {
            // Nothing was written: a pass without a name has nothing to commit.
            if (name.empty()) break;
            if (!progress(true, c.rewritten) || !txn.commit()) return fail_db();
            break;
        }
        if (!txn.begin_holds(*h)) return session_.fail(ERR_DATABASE, h->last_error());
        sql::Stmt upd(m.db.get(), text);
        sql::Stmt* up = upd.ok() ? &upd : nullptr;
        if (!up) return fail_db();
        const int64_t now = now_ms_of(clock);
        int64_t written = 0, held = 0;
        for (int i = 0; i < n; ++i) {
            const int64_t r = recnos[static_cast<size_t>(i)];
            void* rec = recs.data() + static_cast<size_t>(i) * words;
            const int64_t token = held_recno_ == r ? held_token_ : 0;
            if (h->state(layout_.disk, r, token, now, session_.hold_limit()) == HoldRegistry::State::FOREIGN) {
                ++held;
                continue;
            }
            std::memcpy(buf_, rec, layout_.size);
            edit(buf_);
            int rc;
            {
                sql::Use u(*up);
                int p = 1;
                for (int f : fields) bind_value(*up, p++, layout_.fields[static_cast<size_t>(f)], buf_);
                up->bind(p, r);
                rc = up->step();
            }
            if (rc != SQLITE_DONE) return fail_db();
            ++written;
        }
        // The last batch: no record follows it (a full one may be the last too).
        bool last = n < batch;
        if (!last) {
            sql::Stmt more(m.db.get(), "SELECT 1 FROM " + impl_->queries.table + " WHERE recno > ?1 LIMIT 1");
            int mrc = SQLITE_ERROR;
            if (more.ok()) {
                more.bind(1, recnos[static_cast<size_t>(n - 1)]);
                mrc = more.step();
            }
            if (mrc != SQLITE_ROW && mrc != SQLITE_DONE) return fail_db();
            last = mrc == SQLITE_DONE;
        }
        if (!progress(last, c.rewritten + written) || !txn.commit()) return fail_db();
        txn.commit_holds();
        c.rewritten += written;
        c.held += held;
        after = recnos[static_cast<size_t>(n - 1)];
        cur_recno_ = after;
        if (after_batch) after_batch(c);
        if (last) break;
    }
    m.drop_batch();
    m.pos = Impl::Pos::BOTH;
    session_.ok();
    return true;
}

std::optional<KeyedFile::PassProgress> KeyedFile::unfinished_pass(std::string_view name) {
    if (!ensure_open()) return std::nullopt;
    Impl& m = *impl_;
    session_.ok();
    if (!table_exists(m.db.get(), "orb_pass")) return std::nullopt;
    sql::Stmt q(m.db.get(), "SELECT started, done, total FROM orb_pass WHERE name=?1");
    if (!q.ok()) {
        fail_db();
        return std::nullopt;
    }
    q.bind(1, name);
    int rc = q.step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        fail_db();
        return std::nullopt;
    }
    return PassProgress{q.int64(0), q.int64(1), q.int64(2)};
}

}  // namespace orb
