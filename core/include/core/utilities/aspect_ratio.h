#pragma once
// The container aspect presets of the export's fixed frame size.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::AspectRatioHelper {

// "16:9", "1.85:1", "2:1", "2.35:1", "2.39:1", "4:3", "1:1", "9:16" in picker order.
const std::vector<std::string>& presetIdentifiers();
// Width ÷ height of a preset; none for any other text ("custom" included).
std::optional<double> ratio(std::string_view identifier);
// Width ÷ ratio rounded half away from zero and raised to even; 0 without a ratio.
int64_t heightFromWidth(int64_t width, std::string_view identifier);

}  // namespace korvel::AspectRatioHelper
