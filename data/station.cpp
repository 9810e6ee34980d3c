/*
 * Builds a station whose data files and console run on one clock.
 */
#include "data/station.hpp"

namespace orb {

// The base is built first, so it reads *clk before the move empties it.
Station::Station(const std::filesystem::path& d, std::unique_ptr<Terminal> term,
                 std::shared_ptr<Clock> clk)
    : DataFiles(d, *clk), dir(d), clock(std::move(clk)), con(std::move(term), *clock) {}

Station::~Station() = default;

}  // namespace orb
