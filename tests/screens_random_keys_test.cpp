// Every screen of the program under a few hundred random keys: each entry of
// the main menu and each family of reports is opened on a small demo company,
// given keys from a fixed seed, then Esc and Ctrl-Esc until it is left. It
// must come back to its caller with every window it opened closed, throw
// nothing, and leave data files that pass SQLite's full check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/records/check_files.hpp"
#include "data/records/demo.hpp"
#include "output/reports/client_reports.hpp"
#include "output/reports/inventory_reports.hpp"
#include "output/reports/purchasing_reports.hpp"
#include "output/reports/receivables_reports.hpp"
#include "output/reports/sales_reports.hpp"
#include "output/reports/vendor_reports.hpp"
#include "output/routing/report_build.hpp"
#include "output/routing/report_file.hpp"
#include "runtime/base/dates.hpp"
#include "runtime/console/keys.hpp"
#include "shell/engines/open_files.hpp"
#include "shell/main/main_menu.hpp"
#include "support/station.hpp"
#include "support/tempdir.hpp"

namespace orb::testing {
namespace {

// The keys the screens know, each as often as its weight. Esc and Ctrl-Esc
// are rare, so that a run goes deep before it leaves. F12, Alt-Enter and
// Ctrl-S reach the screens as Ctrl-Enter and Ctrl-Q as Ctrl-Esc (the key
// decoder makes them so): they need no place of their own.
struct WeightedKey { int key, weight; };
const std::vector<WeightedKey>& key_table() {
    static const std::vector<WeightedKey> t = [] {
        std::vector<WeightedKey> v = {
            {K_UP, 6}, {K_DOWN, 8}, {K_LEFT, 3}, {K_RIGHT, 3}, {K_HOME, 2}, {K_END, 2}, {K_PGUP, 3}, {K_PGDN, 3},
            {K_CTRL_PGUP, 1}, {K_CTRL_PGDN, 1}, {K_CTRL_LEFT, 1}, {K_CTRL_RIGHT, 1}, {K_ENTER, 14}, {K_TAB, 3},
            {K_SHIFT_TAB, 2}, {K_BACKSPACE, 3}, {K_INS, 4}, {K_DEL, 3}, {K_CTRL_ENTER, 4}, {K_ESC, 3},
            {K_CTRL_ESC, 1}, {' ', 3}, {'.', 1}, {'-', 1}, {'/', 1}, {0xE9, 1}, {K_WIDE_CHAR + 0x20AC, 1},
            {K_ALT('X'), 1}};
        for (int f = 1; f <= 11; ++f) v.push_back({K_F(f), 2});
        for (char c = 'A'; c <= 'Z'; ++c) v.push_back({c, 1});
        for (char c = 'a'; c <= 'z'; c += 5) v.push_back({c, 1});
        // Y and N answer the questions; digits fill numbers, dates and keys
        v.push_back({'Y', 3});
        v.push_back({'N', 3});
        for (char c = '0'; c <= '9'; ++c) v.push_back({c, 2});
        return v;
    }();
    return t;
}

// Printer ports that lead to files of the data directory while a run lives,
// so that no key of a run reaches a real printer or spooler.
class PortsToFiles {
public:
    explicit PortsToFiles(const std::filesystem::path& dir) {
        for (int n = 1; n <= 4; ++n) {
            const std::string var = "ORB_LPT" + std::to_string(n);
            const char* old = std::getenv(var.c_str());
            saved_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(var.c_str(), ("file:" + (dir / ("LPT" + std::to_string(n) + ".PRN")).string()).c_str(), 1);
        }
    }
    ~PortsToFiles() {
        for (const auto& [var, old] : saved_) {
            if (old) ::setenv(var.c_str(), old->c_str(), 1);
            else ::unsetenv(var.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Procedure {
    std::string name;
    void (*run)(Station&);
};

std::vector<Procedure> every_screen() {
    std::vector<Procedure> out;
    for (const MainMenuEntry& e : main_menu_entries())
        if (e.run) out.push_back({e.text, e.run});
    for (const Procedure& p : {Procedure{"Sales Reports", SLS_RPT_MNU}, Procedure{"Client Reports", CLI_RPT_MNU},
                               Procedure{"Vendor Reports", VEN_RPT_MNU}, Procedure{"Inventory Reports", INV_RPT_MNU},
                               Procedure{"Receivables Reports", AR_RPT_MNU},
                               Procedure{"Purchasing Reports", PUR_RPT_MNU}})
        out.push_back(p);
    return out;
}

constexpr int kRandomKeys = 400;   // per screen and round
constexpr int kRounds = 4;         // each round with other seeds
constexpr int kLeavingKeys = 60;   // Esc, Esc, Ctrl-Esc ... after them

// Keys handed out one at a time as the program asks: for each screen the
// random ones from its seed first, then the keys that leave. A procedure
// that returns before its random keys are spent is entered again with the
// rest.
struct KeyFeed {
    std::mt19937_64 rng;
    int random_left = 0, leaving_left = 0, total_weight = 0;
    bool on_script = false;    // the step that hands out the next key is on the script
    std::string last_keys;     // the latest keys, for a failure's message

    KeyFeed() {
        for (const WeightedKey& k : key_table()) total_weight += k.weight;
    }
    void start(uint64_t seed) {
        rng.seed(seed);
        random_left = kRandomKeys;
        last_keys.clear();
    }
    std::optional<int> next() {
        if (random_left > 0) {
            --random_left;
            int pick = static_cast<int>(rng() % static_cast<uint64_t>(total_weight));
            for (const WeightedKey& k : key_table())
                if ((pick -= k.weight) < 0) return k.key;
        }
        if (leaving_left > 0) {
            --leaving_left;
            return leaving_left % 3 == 0 ? K_CTRL_ESC : K_ESC;
        }
        return std::nullopt;
    }
};

// Puts the next key of FEED on the script each time the program asks for
// one; when the feed is spent nothing more comes, and a program still
// asking ends with ScriptEnded (the screen it was on in the message).
void feed_keys(HeadlessTerminal& t, KeyFeed& feed) {
    if (feed.on_script) return;
    feed.on_script = true;
    t.then([&t, &feed] {
        feed.on_script = false;
        if (std::optional<int> k = feed.next()) {
            feed.last_keys += std::to_string(*k) + " ";
            if (feed.last_keys.size() > 400) feed.last_keys.erase(0, feed.last_keys.size() - 400);
            t.key(*k);
            feed_keys(t, feed);
        }
    });
}

TEST(RandomKeys, EveryScreenComesBackAndLeavesTheFilesSound) {
    TempDir dir;
    DemoScale small;
    small.clients = 12;
    small.vendors = 5;
    small.items = 20;
    small.orders = 25;
    small.lines_per_order = 3;
    small.purchase_orders = 6;
    small.salespeople = 3;
    small.today = date_from_ymd(2026, 12, 22);
    generate_demo(dir.path(), small);

    PortsToFiles ports(dir.path());
    std::vector<std::string> routed;
    RouteOverride route{[&](Station& s, const std::string& name) { routed.push_back(read_file(s.dir / name)); }};
    TestStation st(dir.path());
    ReportFileClaim claim = ReportFileClaim::claim(dir.path());
    st->GLO.REPORTFILE = claim.name();
    st->GLO.HELPFILE = "ORBHELP.HLP";
    st->con.set_help_file(std::filesystem::path(ORB_SOURCE_DIR) / "help" / "ORBHELP.HLP");
    G_OPENFILES(*st);
    HeadlessTerminal& t = *st.term;

    KeyFeed feed;   // lives as long as the script that holds its step
    uint64_t seed = 1989;
    for (int round = 0; round < kRounds; ++round) {
        for (const Procedure& p : every_screen()) {
            SCOPED_TRACE(p.name + ", seed " + std::to_string(seed));
            feed.start(seed++);
            const int depth = st->con.window_depth();
            const int read_before = t.keys_read();
            int entries = 0;
            try {
                while (feed.random_left > 0 && entries < kRandomKeys) {
                    ++entries;
                    feed.leaving_left = kLeavingKeys;
                    feed_keys(t, feed);
                    p.run(*st);
                    ASSERT_EQ(st->con.window_depth(), depth)
                        << "windows left open; the last keys: " << feed.last_keys << "\n" << t.screen_text();
                }
                // the keys reached the screen (one handed out last may wait for the next)
                EXPECT_GE(t.keys_read() - read_before, kRandomKeys - 1);
            } catch (const ScriptEnded& e) {
                FAIL() << "still on a screen after every leaving key; the last keys: " << feed.last_keys << "\n" << e.what();
            } catch (const ProgramExit& e) {
                FAIL() << "the program ended (status " << e.status << "); the last keys: " << feed.last_keys << "\n"
                       << t.screen_text();
            } catch (const std::exception& e) {
                FAIL() << "an exception: " << e.what() << "; the last keys: " << feed.last_keys << "\n" << t.screen_text();
            }
            feed.leaving_left = 0;
        }
    }
    st.st.reset();   // every file closed, as at the end of a run

    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    const int status = check_data_files(dir.path(), out);
    std::fclose(out);
    const std::string lines(text, size);
    std::free(text);
    EXPECT_EQ(status, 0) << lines;
    EXPECT_EQ(lines.find("DAMAGED"), std::string::npos) << lines;
    EXPECT_FALSE(routed.empty()) << "no report was ever built";
}

}  // namespace
}  // namespace orb::testing
