// The take's manual offset and the global audio offset in the exported document: both move the
// sound, and the span each trim mode gives the synchronized clip follows the moved sound; the
// global offset applies from a file name (in the Finder's order) or a start timecode on.
// scripts/fault-check.sh puts in the faults these tests are there to catch (core/tests/faults/)
// and checks that they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "dtd_validation.h"
#include "export_fixtures.h"
#include "support/document_tree.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using korvel::testing::attr;
using korvel::testing::children;
using zephrane::Time;
using zephrane::XMLNodePtr;

constexpr int64_t kRate = 48000;           // samples per second of the recording
constexpr int64_t kFrame = kRate / 25;     // samples per frame at 25 fps
constexpr int64_t kPictureStart = 36000 * kRate;  // 10:00:00:00
constexpr int64_t kPictureLength = 5 * kRate;
// The recording starts 10 ms after 10:00:01:12 and lasts 6 s.
constexpr int64_t kSoundStart = 36001 * kRate + 51 * kRate / 100;
constexpr int64_t kSoundLength = 6 * kRate;

// Whole frames below or above a sample position (positions are positive here).
int64_t frameFloor(int64_t samples) { return samples / kFrame * kFrame; }
int64_t frameCeil(int64_t samples) { return (samples + kFrame - 1) / kFrame * kFrame; }

class OffsetPlacementTest : public ::testing::Test {
  protected:
    // The synchronized clip of a one-group export and the first recording's clip under it.
    struct Placed {
        Time start, offset, duration, recordingOffset;
    };
    Placed place(const SyncGroup& group) {
        const ExportResult result = FCPXMLExporter::exportDocument({group}, {}, settings, store);
        EXPECT_EQ(korvel::testing::dtdViolations(result.fcpxmlString), "") << result.fcpxmlString;
        const XMLNodePtr root = zephrane::parseXMLDocument(result.fcpxmlString)->rootElement();
        const XMLNodePtr event = children(children(root, "library")[0], "event")[0];
        const XMLNodePtr sync = children(event, "sync-clip")[0];
        const XMLNodePtr recording = children(children(sync, "asset-clip")[0], "clip")[0];
        return {Time::decode(attr(sync, "start")), Time::decode(attr(sync, "offset")),
                Time::decode(attr(sync, "duration")), Time::decode(attr(recording, "offset"))};
    }
    // A 25 fps picture of kPictureLength from 10:00:00:00 with one recording at kSoundStart.
    static SyncGroup take(const std::string& videoName = "A001C001.mov",
                          std::optional<std::string> videoStart = "10:00:00:00") {
        SyncGroup group = exportGroup(videoName, "1", "1");
        group.video.frameRate = 25;
        group.video.durationSeconds = static_cast<double>(kPictureLength) / kRate;
        group.video.startTimecode.reset();
        if (videoStart) group.video.startTimecode = StartTimecode(*videoStart);
        MediaAsset& sound = group.audioMatches[0].audio;
        sound.sampleRate = kRate;
        sound.bextTimeReference = static_cast<uint64_t>(kSoundStart);
        sound.durationSeconds = static_cast<double>(kSoundLength) / kRate;
        return group;
    }

    korvel::testing::ScopedTempFolder folder;
    UserDefaults store{folder / "defaults.json"};
    ExportSettings settings = [] {
        ExportSettings s;
        s.eventName = "Day 1";
        s.frameRate = 25;
        s.projectFrameRate = 25;
        s.generateRawMediaEvent = false;
        return s;
    }();
};

// Each pair of offsets with each trim mode, against a plain reference worked out in samples:
// the sound moves by the sum of both offsets, and the synchronized clip spans the whole frames
// that have picture and (moved) sound, the picture alone, or either.
TEST_F(OffsetPlacementTest, TheTrimmedSpanFollowsTheManualAndTheGlobalOffset) {
    struct Offsets {
        int64_t manualFrames, globalFrames;
    };
    const Offsets offsetCases[] = {{10, -5}, {-25, 15}, {0, 12}, {30, 0}, {-8, -8}};
    for (const Offsets& offsets : offsetCases) {
        for (const TrimMode mode : {TrimMode::commonDuration, TrimMode::videoDuration,
                                    TrimMode::noTrim}) {
            SCOPED_TRACE(std::string(label(mode)) + ", manual " +
                         std::to_string(offsets.manualFrames) + " frames, global " +
                         std::to_string(offsets.globalFrames) + " frames");
            SyncGroup group = take();
            group.manualAudioOffsetSeconds = static_cast<double>(offsets.manualFrames) / 25;
            settings.globalAudioOffsetSeconds = static_cast<double>(offsets.globalFrames) / 25;
            settings.trimMode = mode;

            const int64_t soundBegin =
                kSoundStart + (offsets.manualFrames + offsets.globalFrames) * kFrame;
            const int64_t soundEnd = soundBegin + kSoundLength;
            const int64_t pictureEnd = kPictureStart + kPictureLength;
            int64_t begin = kPictureStart, end = pictureEnd;
            if (mode == TrimMode::commonDuration) {
                begin = frameCeil(std::max(kPictureStart, soundBegin));
                end = frameFloor(std::min(pictureEnd, soundEnd));
            } else if (mode == TrimMode::noTrim) {
                begin = frameFloor(std::min(kPictureStart, soundBegin));
                end = frameCeil(std::max(pictureEnd, soundEnd));
            }
            ASSERT_LT(begin, end);  // every case keeps picture and sound overlapping

            const Placed placed = place(group);
            EXPECT_EQ(placed.recordingOffset, Time(soundBegin, kRate));
            EXPECT_EQ(placed.start, Time(begin, kRate));
            EXPECT_EQ(placed.offset, Time(begin, kRate));
            EXPECT_EQ(placed.duration, Time(end - begin, kRate));
        }
    }
}

// The global offset applies to the clips from the given file name on, in the Finder's order
// (case-insensitive, digits by their value), and to the clips whose start timecode is the given
// one or later (a clip without a start timecode is not held back); with both given, a clip must
// pass both. The manual offset applies in any case.
TEST_F(OffsetPlacementTest, TheGlobalOffsetAppliesFromItsFileNameOrTimecodeOn) {
    struct Case {
        std::optional<std::string> fromName, fromTimecode;
        std::string video;
        std::optional<std::string> videoStart;
        bool applies;
    };
    const Case cases[] = {
        {"A001C010.mov", std::nullopt, "A001C009.mov", "10:00:00:00", false},
        {"A001C010.mov", std::nullopt, "A001C010.mov", "10:00:00:00", true},
        // Letter case plays no part (byte by byte, "A" sorts before "a").
        {"a001c010.mov", std::nullopt, "A001C011.MOV", "10:00:00:00", true},
        {"A001C010.mov", std::nullopt, "a001c009.mov", "10:00:00:00", false},
        {"A001C010.mov", std::nullopt, "A001C011.mov", "10:00:00:00", true},
        // 9 comes before 10 by value, though "9" sorts after "0" as a character.
        {"A001C10.mov", std::nullopt, "A001C9.mov", "10:00:00:00", false},
        {"A001C10.mov", std::nullopt, "A001C100.mov", "10:00:00:00", true},
        {"B001C001.mov", std::nullopt, "A999C999.mov", "10:00:00:00", false},
        {"", std::nullopt, "A001C001.mov", "10:00:00:00", true},  // empty: every clip
        {std::nullopt, "10:00:05:00", "A001C001.mov", "10:00:04:24", false},
        {std::nullopt, "10:00:05:00", "A001C001.mov", "10:00:05:00", true},
        {std::nullopt, "10:00:05:00", "A001C001.mov", "11:00:00:00", true},
        {std::nullopt, "10:00:05:00", "A001C001.mov", std::nullopt, true},
        {std::nullopt, "", "A001C001.mov", "09:00:00:00", true},
        {std::nullopt, "not a timecode", "A001C001.mov", "09:00:00:00", true},
        {"A001C005.mov", "10:00:05:00", "A001C006.mov", "10:00:05:00", true},
        {"A001C005.mov", "10:00:05:00", "A001C004.mov", "10:00:05:00", false},
        {"A001C005.mov", "10:00:05:00", "A001C006.mov", "10:00:04:00", false},
    };
    const int64_t manualFrames = 3, globalFrames = -7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video + " at " + c.videoStart.value_or("(none)") + ", from " +
                     c.fromName.value_or("(none)") + " / " + c.fromTimecode.value_or("(none)"));
        SyncGroup group = take(c.video, c.videoStart);
        group.manualAudioOffsetSeconds = static_cast<double>(manualFrames) / 25;
        settings.globalAudioOffsetSeconds = static_cast<double>(globalFrames) / 25;
        settings.globalAudioOffsetStartingFromFilename = c.fromName;
        settings.globalAudioOffsetStartingFromTC = c.fromTimecode;
        const int64_t shift = manualFrames + (c.applies ? globalFrames : 0);
        EXPECT_EQ(place(group).recordingOffset, Time(kSoundStart + shift * kFrame, kRate));
        EXPECT_EQ(FCPXMLExporter::effectiveGlobalAudioOffset(group, settings, 25),
                  c.applies ? settings.globalAudioOffsetSeconds : 0.0);
    }
}

}  // namespace
}  // namespace korvel
