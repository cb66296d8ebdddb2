#pragma once
// The time source of the session controller (undo merge windows). Tests inject a manual clock
// and move it by hand, so nothing in them waits.
#include <chrono>

#include "core/platform/json_file.h"

namespace korvel {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;

    // The wall clock.
    static const Clock& system();
};

// A clock that stands still until told to move.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(Date start = Date{std::chrono::seconds{1'800'000'000}}) : now_(start) {}

    Date now() const override { return now_; }
    void set(Date time) { now_ = time; }
    void advance(double seconds) {
        now_ += std::chrono::round<Date::duration>(std::chrono::duration<double>(seconds));
    }

  private:
    Date now_;
};

// About the year 1870: earlier than any time a clock gives, and still far enough from the
// limits of the time type (nanoseconds, about ±292 years) that differences never overflow.
inline constexpr Date distantPast{std::chrono::seconds{-3'155'760'000}};

// `later − earlier` in seconds.
inline double secondsBetween(Date earlier, Date later) {
    return std::chrono::duration<double>(later - earlier).count();
}

}  // namespace korvel
