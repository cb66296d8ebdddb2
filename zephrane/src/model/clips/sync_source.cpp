#include "zephrane/model/clips/sync_source.h"

namespace zephrane {

SyncSource::SyncSource() = default;

}  // namespace zephrane
