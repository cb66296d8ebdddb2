#include "core/models/offspeed_naming.h"

#include <cmath>
#include <cstdio>

namespace korvel::OffspeedNaming {
namespace {

std::string rateText(double fps) {
    char buffer[64];
    if (std::isfinite(fps) && std::trunc(fps) == fps && std::fabs(fps) < 9.2e18) {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(fps));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.3g", fps);
    }
    return buffer;
}

}  // namespace

std::string resolveSuffixedName(std::string_view baseName, std::string_view suffix, double fps) {
    static constexpr std::string_view placeholder = "{fps}";
    const std::string rate = rateText(fps);
    std::string resolved;
    for (size_t pos = 0; pos < suffix.size();) {
        if (suffix.substr(pos).starts_with(placeholder)) {
            resolved += rate;
            pos += placeholder.size();
        } else {
            resolved += suffix[pos++];
        }
    }
    const bool joinDirectly = resolved.empty() || resolved.front() == '_' ||
                              resolved.front() == '-' || resolved.front() == ' ' ||
                              resolved.front() == '.';
    return std::string(baseName) + (joinDirectly ? "" : " ") + resolved;
}

std::string resolveNativeMOSName(std::string_view baseName, std::string_view suffix,
                                 double sensorFps) {
    return resolveSuffixedName(baseName, suffix, sensorFps);
}

std::string resolveProjectRateName(std::string_view baseName, std::string_view suffix,
                                   double projectFps) {
    return resolveSuffixedName(baseName, suffix, projectFps);
}

}  // namespace korvel::OffspeedNaming
