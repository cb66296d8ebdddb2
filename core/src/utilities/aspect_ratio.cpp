#include "core/utilities/aspect_ratio.h"

#include <cmath>
#include <limits>
#include <utility>

namespace korvel::AspectRatioHelper {
namespace {

const std::vector<std::pair<std::string, double>>& presets() {
    static const std::vector<std::pair<std::string, double>> table{
        {"16:9", 16.0 / 9.0}, {"1.85:1", 1.85}, {"2:1", 2.0},  {"2.35:1", 2.35},
        {"2.39:1", 2.39},     {"4:3", 4.0 / 3.0}, {"1:1", 1.0}, {"9:16", 0.5625},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& presetIdentifiers() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const auto& [id, value] : presets()) out.push_back(id);
        return out;
    }();
    return ids;
}

std::optional<double> ratio(std::string_view identifier) {
    for (const auto& [id, value] : presets())
        if (id == identifier) return value;
    return std::nullopt;
}

int64_t heightFromWidth(int64_t width, std::string_view identifier) {
    const auto r = ratio(identifier);
    if (!r || !(*r > 0)) return 0;
    const double h = std::round(static_cast<double>(width) / *r);
    // Widths beyond any real frame would overflow the height: no height for them.
    if (!(std::fabs(h) < 9.0e18)) return 0;
    const auto height = static_cast<int64_t>(h);
    return height % 2 != 0 ? height + 1 : height;
}

}  // namespace korvel::AspectRatioHelper
