#pragma once
// A shooting day on disk for the controller's runs: two camera clips at 25 fps and recordings
// whose bext time references place them under the clips, plus one no clip claims.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller_edits/controller_fixture.h"
#include "core/audio/bwf_writer.h"
#include "support/fixture_ffmpeg.h"

namespace korvel::testing {

// A one-second camera clip at 25 fps starting at `timecode`.
inline bool writeClip(const std::filesystem::path& file, const std::string& timecode) {
    const std::string command = testing::fixtureFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25 -t 1 -timecode " +
                                                       timecode + " '" + file.string() + "'");
    return std::system(command.c_str()) == 0;
}

// A five-second recording of `channels` interleaved tracks at 48 kHz, placed at
// `secondsSinceMidnight`; `sample(frame, channel)` gives its samples (silence when empty).
template <typename Sample>
void writeRecording(const std::filesystem::path& file, uint64_t secondsSinceMidnight,
                    int channels, Sample sample) {
    BwfFormat format;
    format.channelCount = static_cast<uint16_t>(channels);
    format.bext = BwfBext{.originator = "Test", .timeReference = 48000 * secondsSinceMidnight};
    std::vector<float> frames(static_cast<size_t>(48000 * 5 * channels));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = sample(static_cast<int64_t>(i) / channels, static_cast<int>(i % channels));
    BwfWriter::writeFile(file, format, frames);
}

class RunsTest : public ControllerTest {
  protected:
    std::filesystem::path camera() const { return folder_.path() / "camera"; }
    std::filesystem::path sound() const { return folder_.path() / "sound"; }

    // A001 is covered by the two-track T01 (speech-like noise bursts, loud on track 1), A002
    // by the silent T02; ATMO is wild.
    void writeShootingDay() {
        std::filesystem::create_directories(camera());
        std::filesystem::create_directories(sound());
        ASSERT_TRUE(writeClip(camera() / "A001.mov", "10:00:10:00"));
        ASSERT_TRUE(writeClip(camera() / "A002.mov", "11:00:10:00"));
        uint32_t state = 12345;
        writeRecording(sound() / "T01.wav", 36008, 2, [&](int64_t frame, int channel) {
            state = state * 1664525u + 1013904223u;
            const float white = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
            const bool burst = (frame / 24000) % 3 != 2;
            return white * (burst ? 0.6f : 0.01f) * (channel == 0 ? 1.0f : 0.3f);
        });
        writeRecording(sound() / "T02.wav", 39608, 2, [](int64_t, int) { return 0.0f; });
        writeRecording(sound() / "ATMO.wav", 50000, 1, [](int64_t, int) { return 0.0f; });
    }

    // Points the controller at the shooting day and scans it to its end.
    void scanShootingDay() {
        writeShootingDay();
        controller().videoFolderURL.set(camera());
        controller().audioFolderURL.set(sound());
        controller().startScan();
        executor_.runUntilIdle();
    }

    // Changes a group outside any undo step, as a test's setup.
    void changeClip(const Uuid& id, const std::function<void(SyncGroup&)>& change) {
        controller().syncGroups.modify([&](std::vector<SyncGroup>& groups) {
            for (SyncGroup& group : groups)
                if (group.id == id) return change(group);
        });
    }

    const SyncGroup& clip(const std::string& filename) {
        for (const SyncGroup& group : *controller().syncGroups)
            if (group.video.filename() == filename) return group;
        throw std::runtime_error("no clip " + filename);
    }
};

}  // namespace korvel::testing
