#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace korvel {

// A JSON number without a fraction that fits a signed 64-bit integer (1.0 counts); none for
// anything else.
std::optional<int64_t> jsonWholeNumber(const nlohmann::json& value);

}  // namespace korvel
