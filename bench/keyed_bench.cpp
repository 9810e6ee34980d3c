// The keyed layer beside the same work done by a direct SQLite statement,
// on a generated company (1,000,000 orders and about 5,000,000 lines by
// default; ORB_BENCH_ORDERS=n for a quicker run, ORB_BENCH_DIR to choose
// where the data is cached).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/records/demo.hpp"
#include "data/records/files.hpp"
#include "data/records/layouts.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/storage/keyed.hpp"
#include "runtime/storage/keyed_sqlite.hpp"
#include "data/records/layouts/orders.hpp"
#include "data/records/layouts/item_ord.hpp"

using namespace orb;

namespace {

// Read again at each call. The number names the data directory, sizes the generated data and
// bounds the random order numbers, so it must stay the same for the whole run.
int bench_orders() {
    const char* e = std::getenv("ORB_BENCH_ORDERS");
    return e ? std::atoi(e) : 1000000;
}

// Data of different sizes is kept apart: ORB_BENCH_ORDERS=50000 alone gives
// /tmp/orb-bench-data/orders-50000. With ORB_BENCH_DIR set even the default size gets a
// subdirectory, orders-1000000, so the remove_all in ensure_data does not fall on the named
// directory itself.
std::filesystem::path data_dir() {
    const char* e = std::getenv("ORB_BENCH_DIR");
    std::filesystem::path base = e ? e : "/tmp/orb-bench-data";
    int n = bench_orders();
    return n == 1000000 && !e ? base : base / ("orders-" + std::to_string(n));
}

// The lambda runs once per process, on the first call, and later calls return the same path. The
// benchmarks call this ahead of their loops, so generating and reading the files is not timed.
const std::filesystem::path& ensure_data() {
    static std::filesystem::path dir = [] {
        std::filesystem::path d = data_dir();
        // The marker is written last, after generate_demo has returned. A run cut short leaves no
        // marker, and the next one clears the directory and generates again.
        if (!std::filesystem::exists(d / "complete")) {
            std::filesystem::remove_all(d);
            DemoScale s;
            s.orders = bench_orders();
            // The floors matter for small runs: 10,000 orders give 200 clients, and 50 items
            // raised to 300. The default 1,000,000 gives 20,000 clients and 5,000 items.
            s.clients = std::max(200, s.orders / 50);
            s.items = std::max(300, s.orders / 200);
            s.vendors = 200;
            s.purchase_orders = 2000;
            s.lines_per_order = 5;
            s.seed = 42;
            std::fprintf(stderr, "generating %d orders into %s ...\n", s.orders, d.c_str());
            generate_demo(d, s);
            std::ofstream(d / "complete") << "ok\n";
        }
        // Every benchmark starts with the files in the page cache, so that
        // the first one run does not pay for the disk alone.
        std::vector<char> buf(1 << 20);
        for (const Layout* L : all_layouts()) {
            std::ifstream in(d / L->disk, std::ios::binary);
            // The bytes are thrown away; reading them is what fills the cache. The last, short
            // read sets the stream's fail state and so ends the loop.
            while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {}
        }
        return d;
    }();
    return dir;
}

// This is the peak, in kB on Linux, and not the current size, so it never goes down during the
// process.
long max_rss_kb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// A direct connection, as a program written straight against SQLite would have.
struct Direct {
    sqlite3* db = nullptr;
    explicit Direct(const std::filesystem::path& file) {
        // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
        // NOMUTEX leaves out SQLite's own locking, so a connection must not be used by two threads
        // at once.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses while statements are still open, so whoever calls prepare must
    // finalize the statement before the Direct goes out of scope.
    ~Direct() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const std::string& q) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, q.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", q.c_str(), sqlite3_errmsg(db));
            std::abort();
        }
        return s;
    }
};

// Reads every column of the current row, as the program needs the whole record.
struct RowSink {
    std::string text;
    int64_t ints = 0;
    double reals = 0;
    // The text is that of the latest row only, while ints and reals add up over all rows taken.
    // The benchmarks hand a result to DoNotOptimize so that the reading counts as used.
    void take(sqlite3_stmt* s) {
        text.clear();
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: ints += sqlite3_column_int64(s, c); break;
                case SQLITE_FLOAT: reals += sqlite3_column_double(s, c); break;
                default: {
                    // The text is fetched before its length, because sqlite3_column_bytes then
                    // gives the size of that same text form.
                    const unsigned char* t = sqlite3_column_text(s, c);
                    text.append(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, c)));
                }
            }
        }
    }
};

const std::string kSelectOrders = "SELECT " + sqlite_layout(layout_of<OrdersRec>()).select_cols + " FROM ORDERS";

// ---------------------------------------------------------------- key step
void BM_KeyStep_TypeKey_Keyed(benchmark::State& state) {
    DataFiles d(ensure_data(), *system_clock());
    d.ORDERS.set(ORDERS_KEYS::TYPE_KEY);
    for (auto _ : state) {
        // At the end of the key the walk starts over, so the loop can run for as long as the
        // library asks. That one iteration brings no new record.
        if (!d.ORDERS.next()) d.ORDERS.set(ORDERS_KEYS::TYPE_KEY);
        benchmark::DoNotOptimize(d.ORD.TOTAL);
    }
}
// Real time is used so that waiting for the disk counts too, which CPU time would leave out.
BENCHMARK(BM_KeyStep_TypeKey_Keyed)->UseRealTime()->MinTime(2.0);

// One statement per step, seeking from the last row's key value: what a
// record-at-a-time program (a form, a list) must do.
void BM_KeyStep_TypeKey_Direct(benchmark::State& state) {
    Direct db(ensure_data() / "ORDERS.DAT");
    sqlite3_stmt* first = db.prepare(kSelectOrders + " ORDER BY TYPE, CLIENT, DATE, rk LIMIT 1");
    // The row values compare from left to right, with rk as the tie-breaker. After (A, C1, 100, 7)
    // comes (A, C1, 100, 8) if it exists; without rk the other orders of the same type, client and
    // date would be skipped.
    sqlite3_stmt* step = db.prepare(kSelectOrders +
                                    " WHERE (TYPE, CLIENT, DATE, rk) > (?,?,?,?) ORDER BY TYPE, CLIENT, DATE, rk LIMIT 1");
    const Layout& L = layout_of<OrdersRec>();
    // Column 0 of the select list is rk and the fields follow it, so the field with index 2 is
    // column 3.
    int c_type = L.field_index("TYPE") + 1, c_client = L.field_index("CLIENT") + 1, c_date = L.field_index("DATE") + 1;
    std::string type, client;
    int64_t date = 0, rk = 0;
    bool have = false;
    RowSink sink;
    for (auto _ : state) {
        sqlite3_stmt* s = have ? step : first;
        if (have) {
            // SQLITE_STATIC makes no copy, so type and client must not change while the step runs.
            // They are assigned only after it, and bound again before the next one.
            sqlite3_bind_text(s, 1, type.data(), static_cast<int>(type.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, client.data(), static_cast<int>(client.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 3, date);
            sqlite3_bind_int64(s, 4, rk);
        }
        if (sqlite3_step(s) == SQLITE_ROW) {
            sink.take(s);
            // The key values are copied out before the reset, which ends the life of the column
            // pointers.
            type = reinterpret_cast<const char*>(sqlite3_column_text(s, c_type));
            client = reinterpret_cast<const char*>(sqlite3_column_text(s, c_client));
            date = sqlite3_column_int64(s, c_date);
            rk = sqlite3_column_int64(s, 0);
            have = true;
        } else {
            have = false;
        }
        // A statement must be reset before it can be bound again, and the reset also ends its read
        // of the file.
        sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(sink.ints);
    sqlite3_finalize(first);
    sqlite3_finalize(step);
}
BENCHMARK(BM_KeyStep_TypeKey_Direct)->UseRealTime()->MinTime(2.0);

// For scale: one open statement streaming the rows (a report's loop).
void BM_KeyStep_TypeKey_DirectStream(benchmark::State& state) {
    Direct db(ensure_data() / "ORDERS.DAT");
    sqlite3_stmt* s = db.prepare(kSelectOrders + " ORDER BY TYPE, CLIENT, DATE, rk");
    RowSink sink;
    for (auto _ : state) {
        // After the last row the reset makes the next iteration start again at the first one; this
        // iteration takes no row.
        if (sqlite3_step(s) != SQLITE_ROW) sqlite3_reset(s);
        else sink.take(s);
    }
    benchmark::DoNotOptimize(sink.ints);
    sqlite3_finalize(s);
}
BENCHMARK(BM_KeyStep_TypeKey_DirectStream)->UseRealTime()->MinTime(2.0);

// ---------------------------------------------------------------- get
std::vector<int32_t> random_orders() {
    // The fixed seed gives the keyed and the direct benchmark the same order numbers, drawn before
    // the timing starts.
    std::mt19937 g(7);
    std::uniform_int_distribution<int32_t> u(1, bench_orders());
    std::vector<int32_t> v(1 << 16);
    for (auto& x : v) x = u(g);
    return v;
}

void BM_Get_OrderKey_Keyed(benchmark::State& state) {
    DataFiles d(ensure_data(), *system_clock());
    auto nums = random_orders();
    size_t i = 0;
    for (auto _ : state) {
        // The mask fits the 1 << 16 numbers of random_orders: index 65,536 wraps to 0. Change both
        // together.
        d.ORD.ORDER_NUM = nums[i++ & 0xFFFF];
        if (!d.ORDERS.get(ORDERS_KEYS::ORDER_KEY)) state.SkipWithError("get failed");
        benchmark::DoNotOptimize(d.ORD.TOTAL);
    }
}
BENCHMARK(BM_Get_OrderKey_Keyed)->UseRealTime()->MinTime(2.0);

void BM_Get_OrderKey_Direct(benchmark::State& state) {
    Direct db(ensure_data() / "ORDERS.DAT");
    sqlite3_stmt* s = db.prepare(kSelectOrders + " WHERE ORDER_NUM=?");
    auto nums = random_orders();
    size_t i = 0;
    RowSink sink;
    for (auto _ : state) {
        sqlite3_bind_int64(s, 1, nums[i++ & 0xFFFF]);
        if (sqlite3_step(s) != SQLITE_ROW) state.SkipWithError("get failed");
        sink.take(s);
        sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(sink.ints);
    sqlite3_finalize(s);
}
BENCHMARK(BM_Get_OrderKey_Direct)->UseRealTime()->MinTime(2.0);

// ---------------------------------------------------------------- add
void remove_added(int64_t above) {
    Direct db(ensure_data() / "ITEM_ORD.DAT");
    std::string q = "DELETE FROM ITEM_ORD WHERE recno > " + std::to_string(above);
    sqlite3_exec(db.db, q.c_str(), nullptr, nullptr, nullptr);
}

int64_t max_line() {
    Direct db(ensure_data() / "ITEM_ORD.DAT");
    sqlite3_stmt* s = db.prepare("SELECT max(recno) FROM ITEM_ORD");
    sqlite3_step(s);
    // On an empty table max(recno) is NULL, which reads as 0 here.
    int64_t m = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return m;
}

void BM_Add_ItemOrd_Keyed(benchmark::State& state) {
    int64_t before = max_line();
    {
        // The inner block closes these files before remove_added opens its own connection for the
        // delete.
        DataFiles d(ensure_data(), *system_clock());
        std::mt19937 g(3);
        for (auto _ : state) {
            d.ITEM_ORD.clear();
            // The order number is drawn before the location, as in the direct version, so the same
            // seed gives both the same values.
            d.ITE.ORDER_NUM = static_cast<int32_t>(g() % static_cast<unsigned>(bench_orders()) + 1);
            d.ITE.PART_NUM = "PAP-10007";
            d.ITE.QTY = 3;
            d.ITE.LOCATION = static_cast<int32_t>(g() % 20 + 1);
            d.ITE.ORDERPRICE = 12.5;
            if (!d.ITEM_ORD.add()) state.SkipWithError(d.error().c_str());
        }
    }
    remove_added(before);
}
BENCHMARK(BM_Add_ItemOrd_Keyed)->UseRealTime()->MinTime(2.0);

void BM_Add_ItemOrd_Direct(benchmark::State& state) {
    int64_t before = max_line();
    {
        Direct db(ensure_data() / "ITEM_ORD.DAT");
        // ?1 fills both recno and rk. The constants repeat the part, quantity and price that the
        // keyed version sets.
        sqlite3_stmt* s = db.prepare(
            "INSERT INTO ITEM_ORD(recno, rk, ORDER_NUM, PART_NUM, CLIENT_NO, DATE, QTY, UNITCOST, PRODDESC, "
            "LOCATION, PROD_SIZE, SERIAL_NUM, ORDERPRICE) VALUES(?1, ?1, ?2, 'PAP-10007', 0, 0, 3, 0, '', ?3, "
            "'0.0', '', 12.5)");
        std::mt19937 g(3);
        int64_t r = before;
        for (auto _ : state) {
            // Numbering goes on from the highest existing recno, so each new row lies above before
            // and remove_added finds it. With no BEGIN, each insert is its own transaction.
            sqlite3_bind_int64(s, 1, ++r);
            sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(g() % static_cast<unsigned>(bench_orders()) + 1));
            sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(g() % 20 + 1));
            if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db.db));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    remove_added(before);
}
BENCHMARK(BM_Add_ItemOrd_Direct)->UseRealTime()->MinTime(2.0);

// ---------------------------------------------------------------- opening
// Opening and checking all twelve files, as the start-up does.
void BM_OpenAll12_Keyed(benchmark::State& state) {
    const auto& dir = ensure_data();
    for (auto _ : state) {
        // Built and destroyed in each iteration, so closing the files is timed as well.
        DataFiles d(dir, *system_clock());
        for (KeyedFile* f : d.all())
            if (!f->open(Access::Shared)) state.SkipWithError(f->error().c_str());
    }
}
BENCHMARK(BM_OpenAll12_Keyed)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OpenAll12_Direct(benchmark::State& state) {
    const auto& dir = ensure_data();
    RowSink sink;
    for (auto _ : state) {
        // The handles are collected so that all the files are open together before the first is
        // closed.
        std::vector<sqlite3*> dbs;
        for (const Layout* L : all_layouts()) {
            sqlite3* db = nullptr;
            sqlite3_open_v2((dir / L->disk).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            sqlite3_stmt* s = nullptr;
            // SQLite puts off reading a file until it is first needed, so the schema is queried to
            // make the opening do real work.
            sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) sink.take(s);
            sqlite3_finalize(s);
            dbs.push_back(db);
        }
        for (sqlite3* db : dbs) sqlite3_close(db);
    }
    benchmark::DoNotOptimize(sink.text);
}
BENCHMARK(BM_OpenAll12_Direct)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- memory
// Steps through a million records; the resident set must not grow with them.
void BM_StepMillion_MaxRss(benchmark::State& state) {
    DataFiles d(ensure_data(), *system_clock());
    long rss_start = 0, rss_100k = 0, rss_end = 0;
    int64_t n = 0;
    for (auto _ : state) {
        rss_start = max_rss_kb();
        d.ITEM_ORD.set(ITEM_ORD_KEYS::ORD_KEY);
        n = 0;
        while (n < 1000000 && d.ITEM_ORD.next()) {
            // With fewer than 100,000 lines, as at ORB_BENCH_ORDERS=10000 with about 50,000, this
            // is not reached and the counter stays 0.
            if (++n == 100000) rss_100k = max_rss_kb();
        }
        rss_end = max_rss_kb();
    }
    state.counters["records"] = static_cast<double>(n);
    // Growth shows as the difference between the 100k and the end figure. A higher peak left by an
    // earlier benchmark in the same process would hide it, so this one is best run alone.
    state.counters["maxrss_start_kB"] = static_cast<double>(rss_start);
    state.counters["maxrss_100k_kB"] = static_cast<double>(rss_100k);
    state.counters["maxrss_end_kB"] = static_cast<double>(rss_end);
}
BENCHMARK(BM_StepMillion_MaxRss)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
