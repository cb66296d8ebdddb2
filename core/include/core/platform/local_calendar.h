#pragma once

#include <optional>

#include "core/platform/json_file.h"

namespace korvel {

// Noon of a calendar day in the local time zone. Days past a month's end carry over the way the
// calendar normalises them (31 February is 3 March). Days the clock cannot represent give none.
std::optional<Date> localNoon(long long year, long long month, long long day);

}  // namespace korvel
