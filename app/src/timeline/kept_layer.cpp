#include "timeline/kept_layer.h"

#include <atomic>

namespace korvel::app {

namespace {
std::atomic<bool> keeping{true};
}  // namespace

bool keepsPictures() { return keeping.load(std::memory_order_relaxed); }

void setKeepsPictures(bool keep) { keeping.store(keep, std::memory_order_relaxed); }

}  // namespace korvel::app
