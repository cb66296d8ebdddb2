#pragma once
// Writes small float WAV fixtures for the playback tests.
#include <filesystem>
#include <vector>

#include "core/audio/audio_file.h"

namespace korvel::playback_fakes {

// Interleaved samples as a float WAV; false when it cannot be written.
inline bool writeWav(const std::filesystem::path& file, int rate, int channels,
                     const std::vector<float>& interleaved) {
    auto writer = AudioFileWriter::create(file, rate, channels);
    return writer && writer->write(interleaved) && writer->commit();
}

}  // namespace korvel::playback_fakes
