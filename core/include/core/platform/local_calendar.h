#pragma once

#include <optional>
#include <string>

#include "core/platform/json_file.h"

namespace korvel {

// Noon of a calendar day in the local time zone. Days past a month's end carry over the way the
// calendar normalises them (31 February is 3 March). Days the clock cannot represent give none.
std::optional<Date> localNoon(long long year, long long month, long long day);

// The local time zone as one text that changes when the zone does: the TZ variable (or that it
// is unset), what the system's zone file links to, and the zone's abbreviation and offset from
// UTC in the middle of January and of July of this year.
std::string localTimeZoneKey();

}  // namespace korvel
