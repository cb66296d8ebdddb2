#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/services/detection/gray_image.h"

namespace korvel {

// Decodes single pictures of a camera clip, upright (the clip's display rotation applied).
class VideoFrameReader {
  public:
    virtual ~VideoFrameReader() = default;
    // The clip's duration in seconds; NaN when the container does not tell.
    virtual double durationSeconds() const = 0;
    // The picture shown at `seconds`, or nothing when it cannot be decoded.
    virtual std::optional<GrayImage> frameAt(double seconds) = 0;
};

// Opens a clip with FFmpeg; nothing when the file has no decodable video stream.
std::unique_ptr<VideoFrameReader> openVideoFrameReader(const std::filesystem::path& file);

}  // namespace korvel
