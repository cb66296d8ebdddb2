#pragma once

#include <filesystem>
#include <optional>

namespace korvel {

// Which end of a recording the clap search looks at.
enum class AudioSearchEnd { head, tail };

// Constants of the clap search, in seconds.
struct AudioTransientSearch {
    static constexpr double windowSeconds = 30.0;
    static constexpr double blockSeconds = 0.01;
    static constexpr double referenceSeconds = 5.0;
    // A block peak must stand strictly more than this many times above the reference level.
    static constexpr float peakOverReference = 5.0f;
};

// Looks for the loudest 10 ms block in the first (head) or last (tail) 30 seconds of an audio
// file and accepts it when it stands clearly above the level of the far end of that window.
// Returns the block's start in seconds from the start of the file, or nothing when the file
// cannot be read or holds no such transient. Reads at most 35 seconds of audio.
std::optional<double> findAudioTransient(const std::filesystem::path& file, AudioSearchEnd end);

}  // namespace korvel
