// Connecting a station to its server: the settings' connection string read
// as libpq reads it (keyword=value pairs or a URI), what the settings set
// kept, and a server that cannot be reached told at once to every file of
// the station rather than once per file after a timeout each.
#include <stdlib.h>

#include <fstream>

#include "support/keyed.hpp"

namespace orb::testing {
namespace {

// A directory whose settings file holds SETTINGS.
void write_settings(const std::filesystem::path& dir, const std::string& settings) {
    std::ofstream(dir / SERVER_SETTINGS_FILE) << settings << "\n";
}

std::string percent_encoded(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '/' ? std::string("%2F") : std::string(1, c);
    return out;
}

// A process environment variable set for as long as it lives.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (name_ && value) setenv(name_, value, 1);
        else name_ = nullptr;
    }
    ~EnvironmentVariable() {
        if (name_) unsetenv(name_);
    }

private:
    const char* name_;
};

// The settings, written in either form libpq takes, reach the database they
// name; the station names its sessions and bounds the wait for a server that
// does not answer unless the settings (or libpq's environment) say otherwise.
TEST(ServerConnect, TheSettingsAreReadAsLibpqReadsThemAndWhatTheySayIsKept) {
    const std::string unavailable = pg_unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ServerDatabase db;
    ASSERT_TRUE(db.ok()) << db.error();
    const std::string host = pg_test_dir(), name = db.name();
    const std::string ours = "orbworks-" + std::to_string(getpid());
    FixedClock clock{date_from_ymd(2024, 5, 17)};
    {
        TempDir made;
        db.settings_into(made.path());
        DataFiles d(made.path(), clock);
        ASSERT_TRUE(d.CLIENTS.create()) << d.error();
    }
    struct Case {
        const char* what;
        std::string settings;
        const char* env_name;   // a variable of libpq's environment set meanwhile (none: nullptr)
        const char* env_value;
        std::string application_name;   // the session's on the server
        std::string connect_timeout;    // libpq's for the connection
    };
    const std::vector<Case> cases = {
        {"keywords", "host=" + host + " user=orb dbname=" + name, nullptr, nullptr, ours, "10"},
        {"a URI with the host in its query", "postgresql:///" + name + "?host=" + host + "&user=orb", nullptr, nullptr,
         ours, "10"},
        {"a URI with the socket directory as its host", "postgresql://orb@" + percent_encoded(host) + "/" + name,
         nullptr, nullptr, ours, "10"},
        {"a URI of the short scheme", "postgres:///" + name + "?host=" + host + "&user=orb", nullptr, nullptr, ours,
         "10"},
        {"keywords naming the session and the wait",
         "host=" + host + " user=orb dbname=" + name + " application_name=counter2 connect_timeout=3", nullptr,
         nullptr, "counter2", "3"},
        {"a URI naming the session and the wait",
         "postgresql:///" + name + "?host=" + host + "&user=orb&application_name=counter2&connect_timeout=3", nullptr,
         nullptr, "counter2", "3"},
        {"the wait in libpq's environment", "host=" + host + " user=orb dbname=" + name, "PGCONNECT_TIMEOUT", "7",
         ours, "7"},
        {"the session's name in libpq's environment", "postgresql:///" + name + "?host=" + host + "&user=orb",
         "PGAPPNAME", "backoffice", "backoffice", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvironmentVariable env(c.env_name, c.env_value);
        TempDir dir;
        write_settings(dir.path(), c.settings);
        pg::Conn conn;
        int code = 0;
        std::string text;
        ASSERT_TRUE(pg_detail::connect_dir(conn, dir.path(), code, text)) << text;
        pg::Result r = conn.exec("SELECT current_database(), current_setting('application_name')");
        ASSERT_TRUE(r.ok()) << conn.error();
        EXPECT_EQ(r.text(0, 0), name);
        EXPECT_EQ(r.text(0, 1), c.application_name);
        std::string timeout = "(none)";
        if (PQconninfoOption* opts = PQconninfo(conn.get())) {
            for (PQconninfoOption* o = opts; o->keyword; ++o)
                if (std::string(o->keyword) == "connect_timeout" && o->val) timeout = o->val;
            PQconninfoFree(opts);
        }
        EXPECT_EQ(timeout, c.connect_timeout);
        // And a station's file opens on them.
        DataFiles d(dir.path(), clock);
        EXPECT_TRUE(d.CLIENTS.open()) << d.error();
    }
}

class ServerUnreachable : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable = pg_unavailable();
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
        ASSERT_TRUE(db.ok()) << db.error();
        write_settings(dir.path(), link.conninfo(db.name()));
        DataFiles d(dir.path(), clock);
        for (KeyedFile* f : d.all()) ASSERT_TRUE(f->create()) << f->name() << ": " << f->error();
    }
    ConnectNotesClock notes;
    ServerDatabase db;
    ServerLink link;
    TempDir dir;
    FixedClock clock{date_from_ymd(2024, 5, 17)};
};

// A station starting while its server cannot be reached: the first file
// tries, and every file after it is told the same at once, without trying
// again. The server back, a try within the while is still answered by the
// note; one after it reaches the server, and every file opens.
TEST_F(ServerUnreachable, EveryFileIsToldAtOnceAfterOneTryUntilTheServerIsTriedAgain) {
    link.down();
    notes.pass(pg::connect_notes::kQuietMs);
    DataFiles d(dir.path(), clock);
    const int64_t before = pg::connect_notes::attempts();
    std::string first;
    for (KeyedFile* f : d.all()) {
        SCOPED_TRACE(f->name());
        EXPECT_FALSE(f->open());
        EXPECT_EQ(f->errorcode(), ERR_DATABASE);
        if (first.empty()) first = f->error();
        EXPECT_EQ(f->error(), first);
    }
    EXPECT_EQ(first.rfind("SERVER: ", 0), 0u) << first;
    EXPECT_NE(first.find(link.host().string()), std::string::npos) << "libpq's own words: " << first;
    EXPECT_EQ(pg::connect_notes::attempts() - before, 1);

    link.up();
    notes.pass(pg::connect_notes::kQuietMs - 1);
    EXPECT_FALSE(d.CLIENTS.open());
    EXPECT_EQ(d.error(), first);
    EXPECT_EQ(pg::connect_notes::attempts() - before, 1);

    notes.pass(1);
    for (KeyedFile* f : d.all()) EXPECT_TRUE(f->open()) << f->name() << ": " << f->error();
    EXPECT_GT(pg::connect_notes::attempts() - before, 1);
}

// The note is of one connection string: another server (or the same one
// named otherwise) is tried as usual meanwhile.
TEST_F(ServerUnreachable, TheNoteIsOfTheConnectionStringItWasMadeWith) {
    link.down();
    notes.pass(pg::connect_notes::kQuietMs);
    {
        DataFiles d(dir.path(), clock);
        EXPECT_FALSE(d.CLIENTS.open());
    }
    TempDir direct;
    db.settings_into(direct.path());
    DataFiles d(direct.path(), clock);
    EXPECT_TRUE(d.CLIENTS.open()) << d.error();
}

}  // namespace
}  // namespace orb::testing
