#include "zephrane/model/clips/mute.h"

namespace zephrane {

Mute::Mute() = default;

}  // namespace zephrane
