// ReportBuild: the steps every report and document shares around its own
// bands and reading loop; the reset and closing bands; the routing step.
#include "output/routing/report_build.hpp"

#include <cstddef>
#include <cstring>

#include "shell/engines/stop_message.hpp"
#include "data/station/station.hpp"
#include "output/routing/route_file.hpp"
#include "runtime/console/keys.hpp"
#include "runtime/console/palette.hpp"
#include "runtime/base/text.hpp"

namespace orb {

namespace {

RouteStep& route_step() {
    static RouteStep step = [](Station& st, const std::string& name) { ROUTE_FILE(st, name); };
    return step;
}

// The progress window, centered: 6 x 38, its texts at window rows 3 and 5.
constexpr int kWinRow = 10, kWinCol = 22, kWinRows = 6, kWinCols = 38;

}  // namespace

RouteOverride::RouteOverride(RouteStep step) : saved_(std::move(route_step())) {
    route_step() = std::move(step);
}

RouteOverride::~RouteOverride() { route_step() = std::move(saved_); }

const Band& reset_band() {
    static const Band b = band({}, kCarriageReturn);
    return b;
}

const Band& closing_band() {
    static const Band b = band({}, kCarriageReturn);
    return b;
}

ReportBuild::ReportBuild(Station& st) : st_(st) {}

ReportBuild::~ReportBuild() {
    if (phase_ == Phase::Building) cancel();
}

bool ReportBuild::start(const PageLayout& layout, const Band& reset) {
    // No pages yet; the progress window.
    st_.GLO.PAGES = 0;
    window_ = st_.con.open_window({.row = kWinRow, .col = kWinCol, .rows = kWinRows, .cols = kWinCols,
                                   .frame = Frame::Double, .title = {}, .fg = kPanelFg, .bg = kPanelBg});
    st_.con.show(kWinRow + 2, kWinCol + 10, "Building report ....");
    st_.con.show(kWinRow + 4, kWinCol + 9, "(Press ESC to Cancel)");
    st_.con.hide_cursor();
    st_.con.refresh();
    phase_ = Phase::Building;

    // The reset band, through a report that empties the file.
    {
        Report reset_report;
        if (!reset_report.open(st_.GLO.REPORTFILE.view(), st_.dir) || !reset_report.print(reset) ||
            !reset_report.close())
            return write_failed(reset_report.error());
    }

    // From here on the report appends.
    if (st_.GLO.REPORTFILE.view().substr(0, 1) != "+") {
        st_.GLO.REPORTFILE = "+" + st_.GLO.REPORTFILE.str();
        plus_added_ = true;
    }

    // The real report.
    report_.emplace(layout);
    report_->bind_counters(&st_.GLO.PAGE, &st_.GLO.LINE);
    if (!report_->open(st_.GLO.REPORTFILE.view(), st_.dir)) return write_failed(report_->error());
    return true;
}

bool ReportBuild::print(const Band& b) {
    if (phase_ != Phase::Building) return false;
    return report_->print(b) || write_failed(report_->error());
}

bool ReportBuild::poll() {
    if (phase_ != Phase::Building) return false;
    while (st_.con.key_waiting()) {
        const int k = st_.con.wait_key();
        if (k == K_ESC || k == K_CTRL_ESC) {
            cancel();
            return false;
        }
    }
    return true;
}

namespace {

// The records are read in passes sharing a read transaction, a thousand
// records each, so that changes made meanwhile at other stations are seen
// and their journal can be checkpointed between passes.
constexpr int kPass = 1000;
// Records a page of each_from() reads (on a server, one query, and the next
// one read while this one is used, unless the pass is renewed between them).
constexpr int kPage = 250;

// A pass of reads over FILE and the files read alongside it.
struct Pass {
    KeyedFile& file;
    std::initializer_list<KeyedFile*> also;
    Pass(KeyedFile& f, std::initializer_list<KeyedFile*> a) : file(f), also(a) { begin(); }
    ~Pass() { end(); }
    void begin() {
        file.begin_reads();
        for (KeyedFile* f : also) f->begin_reads();
    }
    void end() {
        for (KeyedFile* f : also) f->end_reads();
        file.end_reads();
    }
    void renew() {
        end();
        begin();
    }
};

}  // namespace

bool ReportBuild::each(KeyedFile& file, int key, const std::function<bool()>& each) {
    if (phase_ != Phase::Building) return false;
    if (!file.set(key)) return read_failed(file);
    return read_pass(file, each);
}

bool ReportBuild::read_pass(KeyedFile& file, const std::function<bool()>& each) {
    int in_pass = 0;
    Pass pass(file, {});
    while (file.next()) {
        if (!each() || !poll()) return false;
        if (++in_pass == kPass) {
            in_pass = 0;
            pass.renew();
        }
    }
    if (file.errorcode() != ERR_NOT_AVAILABLE) {
        pass.end();
        return read_failed(file);
    }
    return true;
}

bool ReportBuild::each_from(KeyedFile& file, int key, int within, const std::function<bool()>& each,
                            const std::vector<int>* fields, std::initializer_list<KeyedFile*> also) {
    if (phase_ != Phase::Building) return false;
    if (!file.set_from(key)) return read_failed(file);
    return read_pages(file, within, each, fields, also);
}

bool ReportBuild::each_page(KeyedFile& file, int key, const std::function<bool()>& each,
                            const std::vector<int>* fields) {
    if (phase_ != Phase::Building) return false;
    if (!file.set(key)) return read_failed(file);
    return read_pages(file, 0, each, fields, {});
}

bool ReportBuild::read_pages(KeyedFile& file, int within, const std::function<bool()>& each,
                             const std::vector<int>* fields, std::initializer_list<KeyedFile*> also) {
    // A page of records, each blank to begin with: the fields a page leaves
    // unread stay blank.
    const Layout& layout = file.layout();
    const size_t size = layout.size;
    std::vector<std::max_align_t> room((kPage * size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    char* const recs = reinterpret_cast<char*>(room.data());
    for (int i = 0; i < kPage; ++i) layout.clear(recs + static_cast<size_t>(i) * size, 0);
    int64_t recnos[kPage];
    int in_pass = 0;
    Pass pass(file, also);
    for (;;) {
        // The page after this one is asked for next, unless the pass is
        // renewed first (what the next pass reads is read in it).
        const bool renewing = in_pass + kPage >= kPass;
        const int n = file.read_page(+1, kPage, recs, recnos, within, fields, !renewing);
        const int error = file.errorcode();
        if (error != 0 && error != ERR_NOT_AVAILABLE) {
            pass.end();
            return read_failed(file);
        }
        for (int i = 0; i < n; ++i) {
            std::memcpy(file.buffer(), recs + static_cast<size_t>(i) * size, size);
            if (!each() || !poll()) return false;
        }
        if (error == ERR_NOT_AVAILABLE) return true;
        if ((in_pass += n) >= kPass) {
            in_pass = 0;
            pass.renew();
        }
    }
}

bool ReportBuild::break_page() {
    if (phase_ != Phase::Building) return false;
    return report_->break_page() || write_failed(report_->error());
}

void ReportBuild::finish() {
    if (phase_ != Phase::Building) return;
    // The closing band, the last footer.
    if (!report_->print(closing_band()) || !report_->close()) {
        write_failed(report_->error());
        return;
    }
    plus_off();
    st_.GLO.PAGES = st_.GLO.PAGE;
    window_.close();
    phase_ = Phase::Finished;
    route_step()(st_, st_.GLO.REPORTFILE.str());
}

void ReportBuild::cancel() {
    if (phase_ != Phase::Building) return;
    // Closed, "+" off, the window closed; no routing.
    if (report_) report_->close();
    plus_off();
    window_.close();
    phase_ = Phase::Cancelled;
}

void ReportBuild::plus_off() {
    if (!plus_added_) return;
    const std::string name = st_.GLO.REPORTFILE.str().substr(1);   // a copy: never assign a Str its own bytes
    st_.GLO.REPORTFILE = name;
    plus_added_ = false;
}

bool ReportBuild::write_failed(const std::string& error) {
    std::string name = st_.GLO.REPORTFILE.str();
    if (!name.empty() && name.front() == '+') name.erase(0, 1);
    // the report cannot be made: the user goes back to the menu, never out of the program
    error_notice(st_, "Error: " + error + " Writing " + name);
    cancel();
    return false;
}

bool ReportBuild::read_failed(KeyedFile& file) {
    if (phase_ != Phase::Building) return false;
    stop_message(st_, "Error: " + file.error() + " Reading " + file.name());
    cancel();
    return false;
}

// ---------------------------------------------------------------- shared pieces

BandLine dated_page_line(int32_t* day) {
    return line().at(1, " DATE : ").at(9, Picture::date(), day).at(68, "PAGE # : ").page(77);
}

std::string memo_line(std::string_view memo, int n, int width) {
    if (n < 1 || width < 1) return {};
    return sub(memo, (n - 1) * width + 1, width);
}

int memo_last_line(std::string_view memo, int lines, int width) {
    for (int n = lines; n >= 1; --n)
        if (!clip(memo_line(memo, n, width)).empty()) return n;
    return 0;
}

void print_each_record(Station& st, const PageLayout& layout, KeyedFile& file, int key, const Band& block,
                       int32_t* day, const std::vector<int>* fields) {
    if (day) *day = today(*st.clock);
    ReportBuild rb(st);
    if (!rb.start(layout)) return;
    const bool done = rb.each_page(file, key, [&] {
        const bool ok = rb.print(block);
        if (day) *day = today(*st.clock);
        return ok;
    }, fields);
    if (done) rb.finish();
}

}  // namespace orb
