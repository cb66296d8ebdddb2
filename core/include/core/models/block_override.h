#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/platform/uuid.h"

namespace korvel {

// The editor's choice of recorder track for one time range of a group (seconds on the time
// base of the Smart Audio block decisions).
struct BlockOverride {
    Uuid id;
    double startSeconds = 0;
    double endSeconds = 0;
    int64_t trackIndex = 0;

    friend bool operator==(const BlockOverride&, const BlockOverride&) = default;

    nlohmann::json toJson() const;
    static BlockOverride fromJson(const nlohmann::json& value);
};

}  // namespace korvel
