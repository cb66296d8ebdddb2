#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// One metadata item of a media container: a key with its value as the container stores it.
struct ContainerMetadataItem {
    std::string key;
    // The container-independent meaning of the key, when it has one ("creationDate").
    std::optional<std::string> commonKey;
    std::optional<double> numberValue;
    std::optional<std::string> stringValue;
};

// Technical properties of a media file as the container describes them. Every property is read on
// its own: one that the container does not hold stays empty without affecting the others.
struct ContainerProperties {
    std::optional<double> durationSeconds;
    // First video track (cover art is not a video track).
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> nominalFrameRate;
    // Whether the frames of the first video track come at varying intervals (a phone or a screen
    // recording): its nominal rate is then only their average, not a rate the camera ran at.
    bool variableFrameRate = false;
    // Four-character code of the video codec, most significant byte first ('avc1' is 0x61766331).
    std::optional<std::uint32_t> videoCodecFourCC;
    // First audio track.
    std::optional<std::int64_t> channelCount;
    std::optional<double> sampleRate;
    // Container-level metadata items, in the container's order.
    std::vector<ContainerMetadataItem> metadata;
};

// Reads container properties through libavformat. Reads headers only (no decoding of audio
// samples), and picks the demuxer from the file extension so that a damaged or foreign file is
// refused instead of being guessed as some other format. Safe to call from several threads.
class ContainerProbe {
  public:
    // Nothing when the file cannot be opened as media of its kind.
    static std::optional<ContainerProperties> read(const std::filesystem::path& file);

    // The common key for a container metadata key, when it has one.
    static std::optional<std::string> commonKeyFor(const std::string& key);
};

}  // namespace korvel
