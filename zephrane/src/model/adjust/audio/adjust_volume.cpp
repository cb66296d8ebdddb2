#include "zephrane/model/adjust/audio/adjust_volume.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace zephrane {

double roundedToHundredths(double value) {
    // Beyond 1e15 a double has no hundredths to round.
    if (!std::isfinite(value) || std::abs(value) >= 1e15) return value;
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed);
    if (error != std::errc()) return value;
    const std::string text(buffer, end);
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    fraction.resize(3, '0');
    std::int64_t hundredths = std::stoll(whole) * 100 + (fraction[0] - '0') * 10 + (fraction[1] - '0');
    if (fraction[2] >= '5') ++hundredths;
    const double rounded = static_cast<double>(hundredths) / 100.0;
    return value < 0 ? -rounded : rounded;
}

std::optional<AdjustVolume> AdjustVolume::forMasterGain(double gainDB) {
    if (!std::isfinite(gainDB) || std::abs(gainDB) <= 0.01) return std::nullopt;
    return AdjustVolume(Decibels{roundedToHundredths(gainDB)}, {});
}

}  // namespace zephrane
