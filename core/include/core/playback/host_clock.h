#pragma once
// The monotonic time source of playback: transports, pacing and lockstep starts read it, and tests
// inject a manual one that moves only when told, so nothing in them waits on the wall clock.

#include <atomic>

namespace korvel {

class HostClock {
  public:
    virtual ~HostClock() = default;
    // Seconds since an arbitrary fixed origin; never goes backwards.
    virtual double seconds() const = 0;

    // The machine's steady clock.
    static const HostClock& steady();
};

// A clock that stands still until told to move; safe to read from any thread.
class ManualHostClock final : public HostClock {
  public:
    explicit ManualHostClock(double start = 0) : now_(start) {}

    double seconds() const override { return now_.load(std::memory_order_acquire); }
    void set(double seconds) { now_.store(seconds, std::memory_order_release); }
    void advance(double seconds) {
        double now = now_.load(std::memory_order_relaxed);
        while (!now_.compare_exchange_weak(now, now + seconds, std::memory_order_acq_rel)) {
        }
    }

  private:
    std::atomic<double> now_;
};

}  // namespace korvel
