#include "zephrane/model/clips/mute.h"

namespace zephrane {

}  // namespace zephrane
