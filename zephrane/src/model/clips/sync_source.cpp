#include "zephrane/model/clips/sync_source.h"

namespace zephrane {

}  // namespace zephrane
