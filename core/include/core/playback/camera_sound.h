#pragma once
// The sound a camera recorded on its own, for a clip without a recording: its scratch track, which
// an editor syncs by ear. The player reads sound files only, so the camera file's first sound
// stream is decoded once into a float WAV in `folder` and kept there for the next time.
#include <atomic>
#include <filesystem>
#include <optional>

namespace korvel::playback {

// The camera file's sound as a WAV file in `folder` (made now, or kept from before while the
// camera file is unchanged); none when the file holds no sound stream or it cannot be decoded.
// Setting `stop` (from any thread) ends a decode under way: nothing is kept and none is returned.
std::optional<std::filesystem::path> cameraSoundFile(const std::filesystem::path& media,
                                                     const std::filesystem::path& folder,
                                                     const std::atomic<bool>* stop = nullptr);

// The file kept for the camera file in `folder`, when there is one and it opens as audio; this
// decodes nothing.
std::optional<std::filesystem::path> keptCameraSound(const std::filesystem::path& media,
                                                     const std::filesystem::path& folder);

}  // namespace korvel::playback
