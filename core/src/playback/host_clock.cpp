#include "core/playback/host_clock.h"

#include <chrono>

namespace korvel {

namespace {
class SteadyHostClock final : public HostClock {
  public:
    double seconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};
}  // namespace

const HostClock& HostClock::steady() {
    static const SteadyHostClock clock;
    return clock;
}

}  // namespace korvel
