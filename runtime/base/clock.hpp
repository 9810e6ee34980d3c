// Today's date and the waits of the system (warnings, hold retries) go through a
// Clock, so that tests fix the date and never sleep.
#pragma once
#include <cstdint>
#include <memory>

namespace orb {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int32_t today() = 0;          // day number of today's date
    virtual int64_t now_ms() = 0;         // monotonic milliseconds
    virtual void sleep_ms(int64_t ms) = 0;
};

// The system clock: local date, steady time, real sleeps.
std::shared_ptr<Clock> system_clock();

// A clock for tests: a fixed date, and time that moves only when slept on
// (or when advance() is called).
class FixedClock : public Clock {
public:
    explicit FixedClock(int32_t day) : day_(day) {}
    int32_t today() override { return day_; }
    int64_t now_ms() override { return ms_; }
    void sleep_ms(int64_t ms) override { ms_ += ms; }
    void set_today(int32_t day) { day_ = day; }
    void advance(int64_t ms) { ms_ += ms; }
private:
    int32_t day_;
    int64_t ms_ = 0;
};

}  // namespace orb
