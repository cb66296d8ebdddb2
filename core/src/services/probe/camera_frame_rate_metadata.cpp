#include "core/services/probe/camera_frame_rate_metadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "utilities/ascii_text.h"

namespace korvel {
namespace {

constexpr std::array<std::string_view, 4> kSensorWords = {"sensorfps", "sensor_fps",
                                                          "captureframerate", "recordframerate"};
constexpr std::array<std::string_view, 4> kProjectWords = {"projectfps", "project_fps", "masterfps",
                                                           "playbackframerate"};

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

std::string keyText(const ContainerMetadataItem& item) {
    std::string key = !item.key.empty() ? item.key : item.commonKey.value_or("");
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

}  // namespace

std::optional<double> CameraFrameRateMetadata::loadDoubleValue(const ContainerMetadataItem& item) {
    if (item.numberValue) return item.numberValue;
    if (!item.stringValue) return std::nullopt;
    return ascii::wholeNumber(*item.stringValue);
}

bool CameraFrameRateMetadata::extractOffspeedMetadata(
    const std::vector<ContainerMetadataItem>& items, MediaAsset& asset) {
    bool projectRateFound = false;
    for (const ContainerMetadataItem& item : items) {
        const std::string key = keyText(item);
        if (containsAny(key, kSensorWords)) {
            if (const auto value = loadDoubleValue(item)) asset.sensorFrameRate = value;
        }
        if (containsAny(key, kProjectWords)) {
            if (const auto value = loadDoubleValue(item)) {
                asset.projectFrameRate = value;
                projectRateFound = true;
            }
        }
    }
    return projectRateFound;
}

std::optional<OffspeedConfidence> CameraFrameRateMetadata::offspeedVerdict(
    const MediaAsset& asset, bool timecodeTrackGaveProjectRate, bool metadataGaveProjectRate) {
    if (auto verdict = OffspeedDetector::classify(asset.sensorFrameRate, asset.projectFrameRate,
                                                  metadataGaveProjectRate)) {
        return verdict;
    }
    const bool sensorKnown = asset.sensorFrameRate && *asset.sensorFrameRate > 0;
    if (!timecodeTrackGaveProjectRate && !metadataGaveProjectRate && sensorKnown &&
        !asset.projectFrameRate) {
        return OffspeedConfidence::suspectedUnconfirmed(1.0);
    }
    return std::nullopt;
}

}  // namespace korvel
