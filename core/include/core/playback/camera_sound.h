#pragma once
// The sound a camera recorded on its own, for a clip without a recording: its scratch track, which
// an editor syncs by ear. The player reads sound files only, so the camera file's first sound
// stream is decoded once into a float WAV in `folder` and kept there for the next time.
#include <filesystem>
#include <optional>

namespace korvel::playback {

// The camera file's sound as a WAV file in `folder` (made now, or kept from before while the
// camera file is unchanged); none when the file holds no sound stream or it cannot be decoded.
std::optional<std::filesystem::path> cameraSoundFile(const std::filesystem::path& media,
                                                     const std::filesystem::path& folder);

}  // namespace korvel::playback
