// The Station: its files, console and globals for one run, and call_with,
// a procedure called with a request.
#include "data/station/station.hpp"

#include "data/station/file_alerts.hpp"

namespace orb {

Station::Station(const std::filesystem::path& d, std::unique_ptr<Terminal> term,
                 std::shared_ptr<Clock> clk, StoreBackend* backend)
    : DataFiles(d, *clk, backend), dir(d), clock(std::move(clk)), con(std::move(term), *clock) {
    watch_data_files(*this);
}

Station::~Station() {
    // The files close after the console has gone: nothing may reach it then.
    session.on_damaged = nullptr;
    session.on_check = nullptr;
    con.set_before_key(nullptr);
}

Request call_with(Station& st, Request request, const std::function<void(Station&)>& proc) {
    return call_with(st, request, proc, st.GLO.REQUEST);
}

Request call_with(Station& st, Request request, const std::function<void(Station&)>& proc,
                  Request give_back) {
    struct GiveBack {
        Station& st;
        Request request;
        ~GiveBack() { st.GLO.REQUEST = request; }
    } guard{st, give_back};
    st.GLO.REQUEST = request;
    proc(st);
    return st.GLO.REQUEST;
}

}  // namespace orb
