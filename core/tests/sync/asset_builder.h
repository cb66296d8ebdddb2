#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/models/media_asset.h"

namespace korvel::testing {

// Builds probed assets for matching tests: start timecode text or a time reference, a duration.
class AssetBuilder {
  public:
    AssetBuilder(AssetKind kind, const std::string& filename)
        : asset_(Uuid::random(), "/media/" + filename, kind) {}

    AssetBuilder& timecode(const std::string& text) {
        asset_.startTimecode = StartTimecode{text};
        return *this;
    }
    AssetBuilder& duration(double seconds) {
        asset_.durationSeconds = seconds;
        return *this;
    }
    AssetBuilder& bext(uint64_t samples, std::optional<double> sampleRate = 48000) {
        asset_.bextTimeReference = samples;
        asset_.sampleRate = sampleRate;
        return *this;
    }
    AssetBuilder& rates(std::optional<double> project, std::optional<double> file = std::nullopt,
                        std::optional<double> sensor = std::nullopt) {
        asset_.projectFrameRate = project;
        asset_.frameRate = file;
        asset_.sensorFrameRate = sensor;
        return *this;
    }
    AssetBuilder& originator(const std::string& name) {
        asset_.bextOriginator = name;
        return *this;
    }
    AssetBuilder& tape(const std::string& name) {
        if (!asset_.ixmlData) asset_.ixmlData = IXMLData{};
        asset_.ixmlData->tape = name;
        return *this;
    }
    AssetBuilder& take(const std::string& number) {
        if (!asset_.ixmlData) asset_.ixmlData = IXMLData{};
        asset_.ixmlData->take = number;
        return *this;
    }
    AssetBuilder& fileSet(const std::string& familyUID) {
        if (!asset_.ixmlData) asset_.ixmlData = IXMLData{};
        asset_.ixmlData->familyUID = familyUID;
        return *this;
    }
    AssetBuilder& wildTrack(const std::string& flag) {
        if (!asset_.ixmlData) asset_.ixmlData = IXMLData{};
        asset_.ixmlData->wildTrack = flag;
        return *this;
    }
    // A span of `seconds` starting `offset` seconds after 01:00:00:00, placed by time reference.
    AssetBuilder& span(double offset, double seconds) {
        return bext(static_cast<uint64_t>(std::llround((3600 + offset) * 48000)), 48000)
            .duration(seconds);
    }
    operator MediaAsset() const { return asset_; }  // NOLINT: builder converts implicitly
    MediaAsset build() const { return asset_; }

  private:
    MediaAsset asset_;
};

inline AssetBuilder clip(const std::string& filename) { return {AssetKind::video, filename}; }
inline AssetBuilder recording(const std::string& filename) { return {AssetKind::audio, filename}; }

}  // namespace korvel::testing
