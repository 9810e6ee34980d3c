// A data file damaged behind the program's back (after a clean stop, so no
// check runs at open): the first step that meets the damage reports it with
// the file's name, the station is told once, and nothing more is written to
// the file in this run. The check on request tells a sound file from a
// damaged, missing or foreign one.
#include <sys/stat.h>

#include <functional>
#include <set>

#include "support/damage.hpp"
#include "support/keyed.hpp"
#include "data/records/layouts/clients.hpp"
#include "data/records/layouts/orders.hpp"

namespace orb {
namespace {

using testing::damage_table_page;
using testing::KeyedTest;
using testing::read_file;

constexpr int kClients = 200;

class DamagedFile : public KeyedTest {
protected:
    std::filesystem::path dat() const { return dir.path() / "CLIENTS.DAT"; }
    std::vector<std::pair<std::string, std::string>> told;   // what the hook was given

    void SetUp() override {
        KeyedTest::SetUp();
        for (int i = 1; i <= kClients; ++i) {
            st->CLIENTS.clear();
            st->CLI.CLIENT_NO = i;
            char name[40];
            std::snprintf(name, sizeof name, "Client %03d of a long list", i);
            st->CLI.CLIENT = name;
            st->CLI.ADD1 = std::string(30, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(st->CLIENTS.add()) << st->error();
        }
        st.reset();   // a clean stop: no check at the next open
        ASSERT_TRUE(damage_table_page(dat(), "CLIENTS", 1));
        st = station();
        st->session.on_damaged = [this](const std::string& disk, const std::string& text) {
            told.emplace_back(disk, text);
        };
    }
    // Reads CLIENTS in name order until a read fails; the number read.
    int read_all() {
        EXPECT_TRUE(st->CLIENTS.set(CLIENTS_KEYS::CLIENT_KEY));
        int n = 0;
        while (st->CLIENTS.next()) ++n;
        return n;
    }
};

TEST_F(DamagedFile, AReadThatMeetsTheDamageSaysSoWithTheFileName) {
    const int read = read_all();
    EXPECT_GT(read, 0);
    EXPECT_LT(read, kClients);
    EXPECT_EQ(st->errorcode(), ERR_DAMAGED) << st->error();
    EXPECT_NE(st->error().find("DATA FILE IS DAMAGED: CLIENTS.DAT"), std::string::npos) << st->error();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "CLIENTS.DAT");
    EXPECT_EQ(told[0].second, st->error());

    // Every later read that meets it says so again; the station was told once.
    EXPECT_EQ(read_all(), read);
    EXPECT_EQ(st->errorcode(), ERR_DAMAGED);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(st->session.damaged("CLIENTS.DAT"));
    EXPECT_FALSE(st->session.damaged("ORDERS.DAT"));
}

TEST_F(DamagedFile, NoWriteReachesTheFileOnceTheDamageIsKnown) {
    ASSERT_TRUE(st->CLIENTS.get_recno(1)) << st->error();   // on the first page, still readable
    read_all();
    ASSERT_EQ(st->errorcode(), ERR_DAMAGED);
    ASSERT_TRUE(st->CLIENTS.get_recno(1)) << st->error();
    st->CLIENTS.close();   // whatever the reads left in the journal goes into the file now
    const std::string before = read_file(dat());

    struct Write {
        const char* what;
        std::function<bool(KeyedFile&)> run;
    };
    const Write writes[] = {
        {"add", [](KeyedFile& f) { return f.add(); }},
        {"put", [](KeyedFile& f) { return f.put(); }},
        {"del", [](KeyedFile& f) { return f.del(); }},
        {"rewrite_each", [](KeyedFile& f) { return f.rewrite_each({0}, [](void*) {}); }},
        {"build_keys", [](KeyedFile& f) { return f.build_keys(); }},
        {"pack", [](KeyedFile& f) { return f.pack(); }},
        {"move", [](KeyedFile& f) {
             return f.move(1, {{CLIENTS_FIELDS::CREDITLIMIT, 1, {}}}, {"ORDERS", 1, 1, "OUT"}) != KeyedFile::Moved::FAILED;
         }},
        {"move_back", [](KeyedFile& f) { return f.move_back({"ORDERS", 1, 1, "OUT"}) != KeyedFile::Moved::FAILED; }},
        {"next_number", [](KeyedFile& f) { return f.next_number(1, CLIENTS_FIELDS::ROUTE) >= 0; }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        EXPECT_FALSE(w.run(st->CLIENTS));
        EXPECT_EQ(st->errorcode(), ERR_DAMAGED) << st->error();
        EXPECT_NE(st->error().find("CLIENTS.DAT"), std::string::npos) << st->error();
    }
    st->CLIENTS.close();
    EXPECT_EQ(read_file(dat()), before) << "the damaged file was written";
    struct stat wal;
    EXPECT_TRUE(::stat((dat().string() + "-wal").c_str(), &wal) != 0 || wal.st_size == 0);
    EXPECT_EQ(told.size(), 1u);

    // The other files of the station go on as before.
    st->ORDERS.clear();
    st->ORD.ORDER_NUM = 1;
    EXPECT_TRUE(st->ORDERS.add()) << st->error();
}

TEST_F(DamagedFile, TheCheckOnRequestTellsEachKindOfFile) {
    // A sound file, a missing one, one that is not ours, and the damaged one.
    std::filesystem::remove(dir.path() / "TERMS.DAT");
    { std::ofstream(dir.path() / "VENDORS.DAT") << "name,address\n"; }
    const std::string damaged_bytes = read_file(dat());

    struct Case {
        const char* disk;
        FileCheck::Verdict want;
    };
    const Case cases[] = {
        {"COMPANY.DAT", FileCheck::OK},
        {"ORDERS.DAT", FileCheck::OK},
        {"TERMS.DAT", FileCheck::MISSING},
        {"VENDORS.DAT", FileCheck::NOT_OURS},
        {"CLIENTS.DAT", FileCheck::DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk);
        const KeyedFile* f = nullptr;
        for (KeyedFile* g : st->all())
            if (std::string(g->layout().disk) == c.disk) f = g;
        ASSERT_NE(f, nullptr);
        const FileCheck r = check_file(dir.path(), f->layout());
        EXPECT_EQ(r.verdict, c.want) << r.detail;
        if (c.want == FileCheck::DAMAGED) {
            EXPECT_FALSE(r.detail.empty());
        }
    }
    EXPECT_EQ(read_file(dat()), damaged_bytes) << "the check wrote to the file";
    EXPECT_TRUE(told.empty()) << "the check is not a station's";
}

}  // namespace
}  // namespace orb
