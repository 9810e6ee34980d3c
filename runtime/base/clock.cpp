// The system clock: today's date, the time, and real waits.
#include "runtime/base/clock.hpp"

#include <chrono>
#include <thread>

#include "runtime/base/dates.hpp"

namespace orb {

namespace {
class SystemClock : public Clock {
public:
    int32_t today() override { return system_today(); }
    // The steady clock doesn't jump when the system time is set, so the difference of two readings
    // is a true wait.
    int64_t now_ms() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleep_ms(int64_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};
}  // namespace

std::shared_ptr<Clock> system_clock() {
    // Made on the first call and shared by every caller, which also makes it usable during another
    // file's static initialisation.
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}

}  // namespace orb
