#include "core/korvel_sync_core.h"
