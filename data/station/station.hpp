// The station: everything one running copy of the program owns. Two stations
// on one data directory are two Station objects (in one process or two).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/records/files.hpp"
#include "runtime/base/clock.hpp"
#include "runtime/console/console.hpp"
#include "runtime/base/value_types.hpp"

namespace orb {

// GLO:REQUEST, the request/result code of forms and lists. A form or list is
// called with one of these; Done on return means the record was written or
// chosen. Any other value reaching a form makes it return at once.
enum class Request : int16_t {
    Done = 0,         // on return: written or chosen
    Add = 1,          // add the record in the buffer
    Change = 2,       // change the record in the buffer
    Delete = 3,       // delete the record in the buffer
    Choose = 4,       // a list called to choose a record
    AddReserved = 5,  // change a record just reserved, shown as an add
};

// The global variables of the system.
struct Glo {
    Request REQUEST = Request::Done;  // request/result code of forms and lists
    Str<30> MESSAGE;              // message line of update forms
    Str<30> REPORTFILE;           // this station's temporary report file, "RP3nnnn.TMP"
    std::string HELPFILE;         // the run's help file, "ORBHELP.HLP"
    // the report being built
    Str<4> PORT{"LPT1"};          // printer port of the run: "LPT1" .. "LPT4"
    int32_t PAGES = 0;            // pages of the report just built
    int16_t PAGE = 0;             // page and line counters of the report being written
    int16_t LINE = 0;
    // order totals
    double SUBTOTAL = 0, COST = 0, TAXABLE = 0, TAX = 0, SHIPPING = 0, TOTAL = 0, DEPOSIT = 0;
    double BALANCE_DUE = 0;
    // report selections kept for the run
    Str<32> SALESPERSON;
    Str<32> CLIENT_NAME;
    int32_t FROM_DATE = 0;
    int32_t TO_DATE = 0;
};

// Thrown to end the program from deep inside a procedure (Esc on a stop
// message, Ctrl-Esc on the main menu's callers). main() catches it, restores
// the terminal and closes the files.
struct ProgramExit {
    int status = 0;
};

struct Station : DataFiles {
    Station(const std::filesystem::path& dir, std::unique_ptr<Terminal> term,
            std::shared_ptr<Clock> clock, StoreBackend* backend = nullptr);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    std::filesystem::path dir;      // the data directory
    std::shared_ptr<Clock> clock;
    Console con;
    Glo GLO;
    // Alerts about the data files (what, why) waiting to be shown before the
    // next key (data/station/file_alerts.hpp).
    std::vector<std::pair<std::string, std::string>> file_alerts;
};

// Calls PROC with GLO:REQUEST set to REQUEST and returns what PROC left in it.
// Afterwards GLO:REQUEST holds GIVE_BACK (by default the caller's request as
// it was), also when PROC throws.
Request call_with(Station& st, Request request, const std::function<void(Station&)>& proc);
Request call_with(Station& st, Request request, const std::function<void(Station&)>& proc,
                  Request give_back);

}  // namespace orb
