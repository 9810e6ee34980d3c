// A station whose connections to the server are cut while it runs (the
// network dropped, the server's administrator ended its sessions): what it
// had in the server (holds, exclusive use, reservations) is gone, another
// station in a process of its own takes it meanwhile, and the station knows:
// it never saves over what the other station did, never goes on as if it
// still had the file to itself, and goes on working once it can reach the
// server again. A write in flight when the cut comes fails, and nothing of
// it is kept.
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/vendors.hpp"
#include "support/keyed.hpp"

namespace orb::testing {
namespace {

constexpr const char* kCut = "THE CONNECTION TO THE SERVER WAS CUT";

// Waits until the server has no connection left of the stations of process
// PID (with IDLE_ONLY, none with no transaction open): the server ends a
// session it was told to end a moment later.
void wait_connections_gone(pg::Conn& admin, pid_t pid = getpid(), bool idle_only = false) {
    const std::string name = "orbworks-" + std::to_string(pid);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        pg::Result left = admin.exec(std::string("SELECT count(*) FROM pg_stat_activity WHERE application_name=$1") +
                                         (idle_only ? " AND state='idle'" : ""),
                                     pg::Params().add(name));
        if (!left.ok() || left.int64(0, 0) == 0) break;
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the cut connections did not go";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The server processes of the stations of this process's connections.
std::set<int> station_sessions(const ServerDatabase& db) {
    std::set<int> out;
    pg::Conn admin;
    if (!admin.open(db.conninfo())) return out;
    pg::Result r = admin.exec("SELECT pid FROM pg_stat_activity WHERE application_name=$1",
                              pg::Params().add("orbworks-" + std::to_string(getpid())));
    for (int i = 0; r.ok() && i < r.rows(); ++i) out.insert(static_cast<int>(r.int64(i, 0)));
    return out;
}

// Every connection of the stations of process PID ends (with IDLE_ONLY,
// those with no transaction open), from a connection of the test's own, the
// way the server's administrator ends sessions (pg_terminate_backend);
// returns how many there were, once they are gone.
int cut_connections(const ServerDatabase& db, pid_t pid = getpid(), bool idle_only = false) {
    pg::Conn admin;
    if (!admin.open(db.conninfo())) {
        ADD_FAILURE() << admin.error();
        return 0;
    }
    const std::string name = "orbworks-" + std::to_string(pid);
    pg::Result r = admin.exec(
        std::string("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name=$1"
                    " AND pid <> pg_backend_pid()") + (idle_only ? " AND state='idle'" : ""),
        pg::Params().add(name));
    if (!r.ok()) {
        ADD_FAILURE() << admin.error();
        return 0;
    }
    const int cut = static_cast<int>(r.int64(0, 0));
    wait_connections_gone(admin, pid, idle_only);
    return cut;
}

// Runs STEP as another station in a process of its own, again for up to five
// seconds while it fails (the server frees a cut connection's locks a moment
// after it ends); true once it has done it.
bool in_another_station(const std::filesystem::path& dir, const std::function<bool(DataFiles&)>& step) {
    const pid_t child = fork();
    if (child == 0) _exit([&] {
        FixedClock cc(date_from_ymd(2024, 5, 17));
        DataFiles d(dir, cc);
        d.session.set_hold_limit(0);
        d.session.set_write_wait_ms(0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!step(d)) {
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "the other station: %s\n", d.error().c_str());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }() ? 0 : 2);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other station's wait status " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the process writes on its standard error meanwhile (a station's
// standard error is its screen).
class StandardError {
public:
    StandardError() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        if (file_) dup2(fileno(file_), 2);
    }
    ~StandardError() { restore(); }
    std::string written() {
        restore();
        std::string out;
        if (!file_) return "(no file to catch it)";
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

class ServerCut : public OneClientOnServer {
protected:
    void SetUp() override {
        OneClientOnServer::SetUp();
        st.reset();
    }
    // The client's name as stored, read by a station of its own.
    std::string stored_name(int64_t recno) {
        auto s = station();
        if (!s->CLIENTS.get_recno(recno)) return "(" + s->error() + ")";
        return s->CLI.CLIENT.str();
    }
};

// What the station had or was doing when its connections were cut, what
// another station does meanwhile, and what the station finds after.
TEST_F(ServerCut, AStationWhoseConnectionsAreCutKnowsWhatItLostAndGoesOn) {
    struct Case {
        const char* what;
        std::function<bool(DataFiles&)> before;     // the station, before the cut
        std::function<bool(DataFiles&)> meanwhile;  // another station, after the cut (none: nothing)
        std::function<bool(DataFiles&)> after;      // the station again
        bool works;                                 // whether AFTER succeeds
        int code;                                   // else its error
        std::string stored;                         // Able's name afterwards
    };
    const auto read_able = [&](DataFiles& d) { return d.CLIENTS.get_recno(able); };
    const auto hold_able = [&](DataFiles& d) {
        d.CLIENTS.hold(0);
        return d.CLIENTS.get_recno(able);
    };
    const auto rename = [](const char* name) {
        return [name](DataFiles& d) {
            d.CLI.CLIENT = name;
            return d.CLIENTS.put();
        };
    };
    const std::vector<Case> cases = {
        {"a read", read_able, nullptr,
         [&](DataFiles& d) { return d.CLIENTS.get_recno(able) && d.CLI.CLIENT == "Able"; }, true, 0, "Able"},
        {"a write of a record read before", read_able, nullptr, rename("Baker"), true, 0, "Baker"},
        {"a new record", read_able, nullptr,
         [](DataFiles& d) {
             d.CLIENTS.clear();
             d.CLI.CLIENT = "Charlie";
             d.CLI.CLIENT_NO = 3;
             return d.CLIENTS.add() && d.CLIENTS.records() == 2;
         },
         true, 0, "Able"},
        {"a hold taken after the cut", read_able, nullptr,
         [&](DataFiles& d) { return hold_able(d) && d.CLIENTS.held_recno() == able; }, true, 0, "Able"},
        {"a save of a record held before the cut, taken by another station meanwhile", hold_able,
         [&](DataFiles& d) { return hold_able(d) && rename("Other")(d); }, rename("Mine"), false, ERR_HELD, "Other"},
        {"a save of a record held before the cut, left alone meanwhile", hold_able, nullptr, rename("Mine"), false,
         ERR_HELD, "Able"},
        {"a save of a reservation swept by another station meanwhile",
         [](DataFiles& d) {
             d.CLIENTS.clear();
             d.CLI.CLIENT_NO = 9;   // above the number a deleted client left
             if (!d.CLIENTS.add_reserved()) return false;
             d.CLIENTS.hold(0);
             return d.CLIENTS.get_recno(d.CLIENTS.recno());
         },
         // (the file's open sweeps already)
         [](DataFiles& d) { return d.CLIENTS.sweep_reservations() >= 0 && d.CLIENTS.records() == 1; },
         rename("Reserved"), false, ERR_HELD, "Able"},
        {"exclusive use, the file opened by another station meanwhile",
         [](DataFiles& d) { return d.CLIENTS.open(Access::Exclusive); },
         [&](DataFiles& d) { return d.CLIENTS.open() && read_able(d); }, read_able, false, ERR_DATABASE, "Able"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto s = station();
            ASSERT_TRUE(s->CLIENTS.get_recno(able)) << s->error();
            s->CLI.CLIENT = "Able";
            ASSERT_TRUE(s->CLIENTS.put()) << s->error();
        }
        auto s = station();
        s->session.set_hold_limit(0);
        s->session.set_write_wait_ms(0);
        ASSERT_TRUE(c.before(*s)) << s->error();
        EXPECT_GT(cut_connections(*storage_dir.db), 0);
        if (c.meanwhile) {
            ASSERT_TRUE(in_another_station(dir.path(), c.meanwhile));
        }
        StandardError screen;
        const bool worked = c.after(*s);
        EXPECT_EQ(screen.written(), "") << "nothing of the cut is written over the screen";
        EXPECT_EQ(worked, c.works) << s->error();
        if (!c.works) {
            EXPECT_EQ(s->CLIENTS.errorcode(), c.code) << s->error();
            EXPECT_NE(s->error().find(kCut), std::string::npos) << s->error();
        }
        EXPECT_EQ(stored_name(able), c.stored);
        // The station goes on: a file whose exclusive use ended is opened
        // anew, anything else is used as it is.
        if (std::string(c.what).rfind("exclusive use", 0) == 0) {
            s->CLIENTS.close();
            ASSERT_TRUE(s->CLIENTS.open()) << s->error();
        }
        EXPECT_TRUE(hold_able(*s)) << s->error();
        EXPECT_TRUE(s->CLIENTS.release()) << s->error();
        // Nothing is left of the station's reservations once it closes.
        s.reset();
        auto check = station();
        EXPECT_EQ(check->CLIENTS.sweep_reservations(), 0);
        EXPECT_EQ(check->CLIENTS.records(), std::string(c.what) == "a new record" ? 2 : 1);
        if (check->CLIENTS.records() == 2) {
            check->CLI.CLIENT_NO = 3;
            ASSERT_TRUE(check->CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY)) << check->error();
            EXPECT_TRUE(check->CLIENTS.del()) << check->error();
        }
    }
}

// A write under way when the cut comes fails with the reason, and none of
// it is kept (the server rolls back what was not committed); the next write
// goes through.
TEST_F(ServerCut, AWriteUnderWayWhenTheCutComesFailsAndKeepsNothing) {
    auto s = station();
    ASSERT_TRUE(s->CLIENTS.get_recno(able)) << s->error();
    bool cut = false;
    const int64_t changed = s->CLIENTS.change_each({able}, [&](void* rec) {
        if (!cut) cut = cut_connections(*storage_dir.db) > 0;
        static_cast<ClientsRec*>(rec)->CLIENT = "Halfway";
        return true;
    });
    EXPECT_TRUE(cut);
    EXPECT_EQ(changed, -1);
    EXPECT_EQ(s->CLIENTS.errorcode(), ERR_DATABASE);
    EXPECT_NE(s->error().find(kCut), std::string::npos) << s->error();
    EXPECT_EQ(stored_name(able), "Able");
    const int64_t again = s->CLIENTS.change_each({able}, [](void* rec) {
        static_cast<ClientsRec*>(rec)->CLIENT = "Again";
        return true;
    });
    EXPECT_EQ(again, 1) << s->error();
    EXPECT_EQ(stored_name(able), "Again");
}

// Records read ahead are not served once the cut is heard of (what other
// stations did meanwhile was never told), the next ones are read on the new
// connection, and the server's word of the cut never reaches the screen.
TEST_F(ServerCut, ReadingOnThroughTheFileAfterTheCutGoesOnQuietly) {
    auto s = station();
    for (const char* name : {"Baker", "Charlie"}) {
        s->CLIENTS.clear();
        s->CLI.CLIENT = name;
        s->CLI.CLIENT_NO = name[0] == 'B' ? 2 : 3;
        ASSERT_TRUE(s->CLIENTS.add()) << s->error();
    }
    s->CLIENTS.clear();
    s->CLIENTS.set(KeyedFile::RECORD_ORDER);
    ASSERT_TRUE(s->CLIENTS.next()) << s->error();
    ASSERT_TRUE(s->CLIENTS.next()) << s->error();   // reads Charlie ahead
    ASSERT_EQ(s->CLI.CLIENT.str(), "Baker");
    EXPECT_GT(cut_connections(*storage_dir.db), 0);
    ASSERT_TRUE(in_another_station(dir.path(), [](DataFiles& d) {
        d.CLIENTS.clear();
        d.CLI.CLIENT_NO = 3;
        if (!d.CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY)) return false;
        d.CLI.CLIENT = "Charles";
        return d.CLIENTS.put();
    }));
    StandardError screen;
    const bool read = s->CLIENTS.next();
    EXPECT_EQ(screen.written(), "");
    ASSERT_TRUE(read) << s->error();
    EXPECT_EQ(s->CLI.CLIENT.str(), "Charles") << "as stored now, not as read ahead";
}

// A number reserved after the cut, before the station has heard of it from
// the holds, is marked as the station's live session's: another station's
// sweep leaves it alone.
TEST_F(ServerCut, ANumberReservedAfterTheCutIsTheLiveStationsOwn) {
    auto s = station();
    ASSERT_TRUE(s->CLIENTS.get_recno(able)) << s->error();
    ASSERT_NE(s->session.holds(), nullptr) << s->error();   // the holds' connection is up
    EXPECT_GT(cut_connections(*storage_dir.db), 0);
    s->CLIENTS.clear();
    s->CLI.CLIENT_NO = 9;
    ASSERT_TRUE(s->CLIENTS.add_reserved()) << s->error();
    const int64_t reserved = s->CLIENTS.recno();
    EXPECT_TRUE(in_another_station(dir.path(), [&](DataFiles& d) {
        return d.CLIENTS.sweep_reservations() == 0 && d.CLIENTS.records() == 2 && d.CLIENTS.reserved(reserved);
    }));
    // And it is saved as a client.
    ASSERT_TRUE(s->CLIENTS.get_recno(reserved)) << s->error();
    s->CLI.CLIENT = "Reserved";
    EXPECT_TRUE(s->CLIENTS.put()) << s->error();
    EXPECT_EQ(stored_name(reserved), "Reserved");
}

// Work that spans files (an invoice: the order held, then stock, counters
// and lines written) must stop once the order's hold went with a cut: to
// every other station the work has ended, and another station's start may
// finish or undo it. The station's next write, whatever file it is of, is
// refused, which stops the work; the station's writes after that are its
// next work's, and go through. A cut while it held nothing refuses nothing.
TEST_F(ServerCut, WorkWhoseHoldWasLostWritesNothingMore) {
    auto s = station();
    s->session.set_hold_limit(0);
    s->session.set_write_wait_ms(0);
    const auto add_vendor = [&](int32_t no) {
        s->VENDORS.clear();
        s->VEN.VENDOR_NUM = no;
        s->VEN.VENDOR = "Vendor " + std::to_string(no);
        return s->VENDORS.add();
    };
    s->CLIENTS.hold(0);
    ASSERT_TRUE(s->CLIENTS.get_recno(able)) << s->error();
    ASSERT_TRUE(s->VENDORS.open()) << s->error();
    EXPECT_GT(cut_connections(*storage_dir.db), 0);

    EXPECT_FALSE(add_vendor(1)) << "a file the lost hold is not of";
    EXPECT_EQ(s->VENDORS.errorcode(), ERR_HELD) << s->error();
    EXPECT_NE(s->error().find(kCut), std::string::npos) << s->error();
    EXPECT_EQ(s->VENDORS.records(), 0);
    s->CLIENTS.release();
    EXPECT_TRUE(add_vendor(2)) << s->error();

    // Cut again with nothing held: the next write is no work of a lost hold.
    EXPECT_GT(cut_connections(*storage_dir.db), 0);
    EXPECT_TRUE(add_vendor(3)) << s->error();
    EXPECT_EQ(s->VENDORS.records(), 2);
}

// The holds of the directory, their connection cut the first time a write
// joins them, after the write's own file has begun: the moment between the
// write's check for lost holds and the holds' transaction.
class CutAtHoldsBegin final : public HoldRegistry {
public:
    CutAtHoldsBegin(std::unique_ptr<HoldRegistry> in, const ServerDatabase& db) : in_(std::move(in)), db_(db) {
        slot_ = in_->slot();
        session_ = in_->session_id();
    }
    bool armed = false;
    int cut = 0;
    Take take(const std::string& f, int64_t r, int64_t now, int limit, int64_t& token) override {
        return pass(in_->take(f, r, now, limit, token));
    }
    bool release(const std::string& f, int64_t r, int64_t token) override { return pass(in_->release(f, r, token)); }
    void release_all() override { in_->release_all(); }
    bool begin() override {
        if (armed) {
            armed = false;
            cut = cut_connections(db_, getpid(), true);
        }
        return pass(in_->begin());
    }
    bool commit() override { return pass(in_->commit()); }
    void rollback() override { in_->rollback(); }
    State state(const std::string& f, int64_t r, int64_t token, int64_t now, int limit) override {
        return pass(in_->state(f, r, token, now, limit));
    }
    bool ready() override { return pass(in_->ready()); }
    bool lost_holds() override { return in_->lost_holds(); }
    void lost_holds_told() override { in_->lost_holds_told(); }
    bool lost_holds_known() const override { return in_->lost_holds_known(); }
    const char* lost_text(int64_t token) const override { return in_->lost_text(token); }
    bool alive(int slot, int64_t session) override { return pass(in_->alive(slot, session)); }

private:
    template <class T>
    T pass(T result) {
        err_ = in_->last_error();
        slot_ = in_->slot();
        session_ = in_->session_id();
        return result;
    }
    std::unique_ptr<HoldRegistry> in_;
    const ServerDatabase& db_;
};

class CutAtHoldsBeginBackend final : public StoreBackend {
public:
    CutAtHoldsBeginBackend(StoreBackend& in, const ServerDatabase& db) : in_(in), db_(db) {}
    CutAtHoldsBegin* holds = nullptr;
    std::unique_ptr<FileStore> file(KeyedSession& s, const Layout& l) override { return in_.file(s, l); }
    std::unique_ptr<HoldRegistry> open_holds(const std::filesystem::path& d, int& c, std::string& t) override {
        std::unique_ptr<HoldRegistry> h = in_.open_holds(d, c, t);
        if (!h) return nullptr;
        auto mine = std::make_unique<CutAtHoldsBegin>(std::move(h), db_);
        holds = mine.get();
        return mine;
    }
    FileCheck check(const std::filesystem::path& d, const Layout& l) override { return in_.check(d, l); }

private:
    StoreBackend& in_;
    const ServerDatabase& db_;
};

// The holds' connection found cut only as a write joins them (the write's
// file had begun, its check for lost holds passed): the write is refused
// all the same, for the work that held them has ended.
TEST_F(ServerCut, AWriteThatFindsTheHoldsCutAsItBeginsWritesNothing) {
    CutAtHoldsBeginBackend backend(store_backend_for(dir.path()), *storage_dir.db);
    FixedClock cc(date_from_ymd(2024, 5, 17));
    DataFiles s(dir.path(), cc, &backend);
    s.session.set_hold_limit(0);
    s.session.set_write_wait_ms(0);
    s.CLIENTS.hold(0);
    ASSERT_TRUE(s.CLIENTS.get_recno(able)) << s.error();
    ASSERT_NE(backend.holds, nullptr);
    s.VENDORS.clear();
    s.VEN.VENDOR_NUM = 1;
    s.VEN.VENDOR = "Vendor 1";
    ASSERT_TRUE(s.VENDORS.add()) << s.error();
    const int64_t vendor = s.VENDORS.recno();
    const auto stored_vendor = [&] {
        FixedClock oc(date_from_ymd(2024, 5, 17));
        DataFiles other(dir.path(), oc);
        return other.VENDORS.get_recno(vendor) ? other.VEN.VENDOR.str() : "(" + other.error() + ")";
    };
    backend.holds->armed = true;
    s.VEN.VENDOR = "Changed";
    EXPECT_FALSE(s.VENDORS.put()) << "written after the holds went";
    EXPECT_GT(backend.holds->cut, 0) << "the holds' connection was not cut";
    EXPECT_EQ(s.VENDORS.errorcode(), ERR_HELD) << s.error();
    EXPECT_NE(s.error().find(kCut), std::string::npos) << s.error();
    EXPECT_EQ(stored_vendor(), "Vendor 1");
    // The next write is the next work's.
    s.CLIENTS.release();
    ASSERT_TRUE(s.VENDORS.get_recno(vendor)) << s.error();
    s.VEN.VENDOR = "Changed";
    EXPECT_TRUE(s.VENDORS.put()) << s.error();
    EXPECT_EQ(stored_vendor(), "Changed");
}

// The holds' connection cut while a write of the work that held them is
// under way (its row written, its commit not yet made): another station may
// take the record at once and work on without seeing the write, so the
// write is not committed. The cut comes from inside the server, as the
// vendor's row is inserted, and ends every other session of the station.
TEST_F(ServerCut, AWriteUnderWayWhenTheHoldsAreCutIsNotCommitted) {
    pg::Conn admin;
    ASSERT_TRUE(admin.open(storage_dir.db->conninfo())) << admin.error();
    ASSERT_TRUE(admin.exec(
        "DROP SEQUENCE IF EXISTS public.cut_once; CREATE SEQUENCE public.cut_once;"
        " CREATE OR REPLACE FUNCTION public.cut_holds() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN"
        "  IF nextval('public.cut_once') = 1 THEN"
        "   PERFORM pg_terminate_backend(pid, 5000) FROM pg_stat_activity"
        "    WHERE application_name = current_setting('application_name') AND pid <> pg_backend_pid();"
        "  END IF; RETURN NULL; END$$;"
        " CREATE TRIGGER cut_holds AFTER INSERT ON orb.\"VENDORS\" FOR EACH ROW EXECUTE FUNCTION public.cut_holds()")
                    .ok())
        << admin.error();
    auto s = station();
    s->session.set_hold_limit(0);
    s->session.set_write_wait_ms(0);
    s->CLIENTS.hold(0);
    ASSERT_TRUE(s->CLIENTS.get_recno(able)) << s->error();
    s->VENDORS.clear();
    s->VEN.VENDOR_NUM = 1;
    s->VEN.VENDOR = "Vendor 1";
    EXPECT_FALSE(s->VENDORS.add()) << "committed after the holds went";
    EXPECT_EQ(s->VENDORS.errorcode(), ERR_HELD) << s->error();
    EXPECT_NE(s->error().find(kCut), std::string::npos) << s->error();
    EXPECT_EQ(s->VENDORS.records(), 0);
    // The work is over once it lets go of what it held; the next work writes.
    s->CLIENTS.release();
    s->VENDORS.clear();
    s->VEN.VENDOR_NUM = 1;
    s->VEN.VENDOR = "Vendor 1";
    EXPECT_TRUE(s->VENDORS.add()) << s->error();
    EXPECT_EQ(s->VENDORS.records(), 1);
    ASSERT_TRUE(admin.exec("DROP TRIGGER cut_holds ON orb.\"VENDORS\"").ok()) << admin.error();
}

// The server gone with the cut (its machine switched off, the network
// down): the first use after the cut tries to reach it and tells why it
// cannot, and every other file, and the holds, are told the same at once
// without trying again; nothing is written meanwhile. Once the server is
// back, a use after the while reaches it, and the station goes on.
TEST_F(ServerCut, AServerGoneWithTheCutIsToldAtOnceEverywhereAndTriedAgainLater) {
    ConnectNotesClock notes;
    ServerLink link;
    std::ofstream(dir / SERVER_SETTINGS_FILE) << link.conninfo(storage_dir.db->name()) << "\n";
    auto s = station();
    s->session.set_hold_limit(0);
    s->session.set_write_wait_ms(0);
    ASSERT_TRUE(s->CLIENTS.get_recno(able)) << s->error();
    ASSERT_TRUE(s->VENDORS.open()) << s->error();
    ASSERT_TRUE(s->INVNTORY.open()) << s->error();
    ASSERT_NE(s->session.holds(), nullptr) << s->error();
    link.down();
    EXPECT_GT(cut_connections(*storage_dir.db), 0);
    const int64_t before = pg::connect_notes::attempts();

    EXPECT_FALSE(s->CLIENTS.get_recno(able));
    EXPECT_EQ(s->CLIENTS.errorcode(), ERR_DATABASE);
    const std::string told = s->error();
    EXPECT_EQ(told.rfind(std::string(kCut) + ": SERVER: ", 0), 0u) << told;
    EXPECT_EQ(pg::connect_notes::attempts() - before, 1);
    struct Use {
        const char* what;
        std::function<bool()> run;
    };
    const std::vector<Use> uses = {
        {"a write of another file",
         [&] {
             s->VENDORS.clear();
             s->VEN.VENDOR_NUM = 1;
             s->VEN.VENDOR = "Vendor 1";
             return s->VENDORS.add();
         }},
        {"a read of another file", [&] { return s->INVNTORY.records() >= 0 && s->INVNTORY.errorcode() == ERR_NONE; }},
        {"a hold", [&] {
             s->CLIENTS.hold(0);
             return s->CLIENTS.get_recno(able);
         }},
        {"a write of the file read first", [&] {
             s->CLI.CLIENT = "Gone";
             return s->CLIENTS.put();
         }},
    };
    for (const Use& u : uses) {
        SCOPED_TRACE(u.what);
        EXPECT_FALSE(u.run());
        EXPECT_EQ(s->error(), told);
    }
    EXPECT_EQ(pg::connect_notes::attempts() - before, 1) << "nothing tried to reach the server again";

    link.up();
    notes.pass(pg::connect_notes::kQuietMs);
    EXPECT_EQ(stored_name(able), "Able");
    EXPECT_EQ(s->VENDORS.records(), 0);
    for (const Use& u : uses) EXPECT_TRUE(u.run()) << u.what << ": " << s->error();
    EXPECT_EQ(stored_name(able), "Gone");
    EXPECT_EQ(s->VENDORS.records(), 1);
}

// A client added through a reservation, as the client form adds one: the
// number reserved, the form filled in, then saved by holding the reserved
// record and writing it (added anew when it has gone meanwhile). The
// station's connections are cut at each moment around the save; whatever the
// station says of the save is what stays once it has closed and another
// station has swept the reservations: said saved, the client is there once;
// said not saved, a second save (the user's next try) keeps it.
TEST_F(ServerCut, AClientAddedThroughAReservationIsKeptWhenTheStationSaysSoWhereverTheCutComes) {
    // Cuts the station's connections from inside the server when the
    // client's row is written or its transaction commits: once, the first
    // time (a sequence, which no rollback takes back).
    const auto cut_inside = [&](const char* when) {
        pg::Conn admin;
        ASSERT_TRUE(admin.open(storage_dir.db->conninfo())) << admin.error();
        const std::string sql =
            "DROP SEQUENCE IF EXISTS public.cut_once; CREATE SEQUENCE public.cut_once;"
            " CREATE OR REPLACE FUNCTION public.cut_station() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN"
            "  IF nextval('public.cut_once') = 1 THEN"
            "   PERFORM pg_terminate_backend(pid) FROM pg_stat_activity"
            "    WHERE application_name = current_setting('application_name')"
            "    ORDER BY pid = pg_backend_pid();"   // its own last: it ends at once
            "  END IF; RETURN NULL; END$$;"
            " DROP TRIGGER IF EXISTS cut_station ON orb.\"CLIENTS\";" +
            std::string(when) + " EXECUTE FUNCTION public.cut_station()";
        ASSERT_TRUE(admin.exec(sql).ok()) << admin.error();
    };
    struct Case {
        const char* what;
        std::function<void()> before_save;   // after the reservation, before the save
        bool saved_at_once;                   // whether the first save says it saved
    };
    const std::vector<Case> cases = {
        {"cut while the form is filled in", [&] { EXPECT_GT(cut_connections(*storage_dir.db), 0); }, true},
        {"cut while the form is filled in, the reservation swept by another station",
         [&] {
             EXPECT_GT(cut_connections(*storage_dir.db), 0);
             EXPECT_TRUE(in_another_station(dir.path(), [](DataFiles& d) {
                 // (the file's open sweeps already)
                 return d.CLIENTS.sweep_reservations() >= 0 && d.CLIENTS.records() == 1;
             }));
         },
         true},
        {"cut as the record is written",
         [&] { cut_inside("CREATE TRIGGER cut_station AFTER UPDATE ON orb.\"CLIENTS\" FOR EACH ROW"); }, false},
        {"cut as the save commits",
         [&] {
             cut_inside("CREATE CONSTRAINT TRIGGER cut_station AFTER UPDATE ON orb.\"CLIENTS\""
                        " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW");
         },
         false},
    };
    // The form's save of client NUMBER.
    const auto save = [](DataFiles& d, int64_t reserved, int32_t number) {
        d.CLIENTS.hold(0.5);
        if (!d.CLIENTS.get_recno(reserved)) {
            if (d.CLIENTS.errorcode() != ERR_RECORD_NOT_FOUND) return false;
            d.CLIENTS.clear();
            d.CLI.CLIENT_NO = number;
            d.CLI.CLIENT = "Newcomer";
            return d.CLIENTS.add();
        }
        d.CLI.CLIENT = "Newcomer";
        return d.CLIENTS.put();
    };
    int32_t number = 10;   // a number of its own each time: a deleted client's is not given again
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++number;
        auto s = station();
        s->session.set_hold_limit(0);
        s->session.set_write_wait_ms(0);
        s->CLIENTS.clear();
        s->CLI.CLIENT_NO = number;
        ASSERT_TRUE(s->CLIENTS.add_reserved()) << s->error();
        const int64_t reserved = s->CLIENTS.recno();
        c.before_save();
        const std::set<int> sessions = station_sessions(*storage_dir.db);
        bool saved = save(*s, reserved, number);
        EXPECT_EQ(saved, c.saved_at_once) << s->error();
        if (!saved) {
            EXPECT_NE(s->error().find(kCut), std::string::npos) << s->error();
            if (s->CLIENTS.held_recno()) s->CLIENTS.release();
            // The cut from inside the server is over: none of the sessions
            // the station had is still ending (the holds' may end after the
            // write's).
            EXPECT_TRUE(storage_dir.db->wait_gone(sessions));
            saved = save(*s, reserved, number);
        }
        EXPECT_TRUE(saved) << "the second save: " << s->error();
        s.reset();
        {
            pg::Conn admin;
            ASSERT_TRUE(admin.open(storage_dir.db->conninfo())) << admin.error();
            ASSERT_TRUE(admin.exec("DROP TRIGGER IF EXISTS cut_station ON orb.\"CLIENTS\"").ok()) << admin.error();
        }
        auto check = station();
        EXPECT_GE(check->CLIENTS.sweep_reservations(), 0) << check->error();
        EXPECT_EQ(check->CLIENTS.records(), 2);
        check->CLIENTS.clear();
        check->CLI.CLIENT_NO = number;
        ASSERT_TRUE(check->CLIENTS.get(CLIENTS_KEYS::CLI_NO_KEY)) << check->error();
        EXPECT_EQ(check->CLI.CLIENT.str(), "Newcomer");
        EXPECT_FALSE(check->CLIENTS.reserved(check->CLIENTS.recno()));
        EXPECT_TRUE(check->CLIENTS.del()) << check->error();
    }
}

}  // namespace
}  // namespace orb::testing
