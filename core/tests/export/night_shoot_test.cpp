// A night shoot: camera clips written by ffmpeg and recordings written by the Broadcast Wave
// writer on either side of midnight, at every common rate, scanned, matched and exported as the
// command line does it. A recorder's time reference counts the samples since its midnight, and
// its clock, like a camera's, wraps after 24 hours of timecode frames. The sound must lie under
// the picture where the two timecodes put it, counted here in frames and samples, and cameras
// that rolled together across midnight must make their multicam clip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/scan/scan_pipeline.h"
#include "dtd_validation.h"
#include "support/fixture_ffmpeg.h"
#include "support/document_tree.h"
#include "support/plain_timecode.h"
#include "support/scoped_temp_folder.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

using testing::attr;
using testing::children;
using testing::descendants;
using zephrane::Time;
using zephrane::XMLNodePtr;

constexpr int64_t kSampleRate = 48000;

using testing::framesPerDay;
using testing::framesTo;
using testing::Label;

// A rate for the plain count, with its frames as an exact time.
struct Rate : testing::PlainRate {
    Time frames(int64_t count) const { return Time(count * denominator, numerator); }
};

const Rate kRates[] = {
    {{"23.976", 24000, 1001, false}},
    {{"24", 24, 1, false}},
    {{"25", 25, 1, false}},
    {{"29.97 NDF", 30000, 1001, false}},
    {{"29.97 DF", 30000, 1001, true}},
    {{"30", 30, 1, false}},
    {{"50", 50, 1, false}},
    {{"59.94 NDF", 60000, 1001, false}},
    {{"59.94 DF", 60000, 1001, true}},
};

int64_t timeReferenceAt(const Label& start, const Rate& rate) {
    return testing::timeReferenceAt(start, rate, kSampleRate);
}

// A camera clip of `seconds` at the rate, starting at the label.
bool writeCamera(const fs::path& file, const Rate& rate, const Label& start, double seconds) {
    const std::string command = testing::fixtureFfmpeg(
        "-f lavfi -i testsrc2=size=160x90:rate=" + std::to_string(rate.numerator) + "/" +
        std::to_string(rate.denominator) + " -t " + std::to_string(seconds) + " -timecode '" +
        testing::labelText(start, rate) + "' -c:v mpeg4 '" + file.string() + "'");
    return std::system(command.c_str()) == 0;
}

// A silent mono recording as a field recorder writes it: bext time reference and date, iXML
// timecode rate and flag.
void writeRecording(const fs::path& file, const Rate& rate, const Label& start, double seconds,
                    const std::string& date) {
    BwfFormat format;
    format.sampleRate = kSampleRate;
    format.bitsPerSample = 16;
    format.bext = BwfBext{.originator = "Night recorder",
                          .originationDate = date,
                          .originationTime = "23:00:00",
                          .timeReference = static_cast<uint64_t>(timeReferenceAt(start, rate))};
    format.ixml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.61</IXML_VERSION>"
        "<SPEED><TIMECODE_RATE>" +
        std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator) +
        "</TIMECODE_RATE><TIMECODE_FLAG>" + (rate.dropFrame ? "DF" : "NDF") +
        "</TIMECODE_FLAG></SPEED></BWFXML>";
    const std::vector<float> silence(static_cast<size_t>(seconds * kSampleRate), 0.0f);
    BwfWriter::writeFile(file, format, silence);
}

Time timeOf(const XMLNodePtr& element, const std::string& name) {
    return Time::decode(attr(element, name));
}

// Times compared as their exact text, which a failure shows.
std::string exactly(const Time& time) { return time.description(); }

class NightShootTest : public ::testing::Test {
  protected:
    // A fresh shoot folder with camera/ and sound/ in it.
    fs::path shoot(const std::string& name) {
        const fs::path folder = root_ / name;
        fs::create_directories(folder / "camera");
        fs::create_directories(folder / "sound");
        return folder;
    }

    // The shoot scanned, matched and exported with the stored settings of a first run, multicam
    // clips on; the document must be valid.
    ExportResult scanAndExport(const fs::path& folder) {
        ProbeCache cache(folder / "probe-cache.json");
        UserDefaults defaults(folder / "defaults.json");
        const MediaProbeService probe(cache, defaults);
        const ScanOutcome outcome =
            ScanPipeline(probe).run({folder / "camera"}, {folder / "sound"});
        groups.clear();
        if (outcome.matches)
            for (const SyncGroup& group : outcome.matches->groups)
                if (group.matchStatus.isOK()) groups.push_back(group);
        if (groups.empty()) {
            ADD_FAILURE() << "nothing matched";
            return {};
        }
        ExportSettings::DefaultsInput input;
        input.eventName = "Night";
        input.sourceVideo = groups.front().video;
        input.generateMulticam = true;
        input.groups = groups;
        ExportResult result = FCPXMLExporter::exportDocument(
            groups, outcome.matches->wildTracks, ExportSettings::fromUserDefaults(defaults, input),
            defaults);
        EXPECT_EQ(testing::dtdViolations(result.fcpxmlString), "");
        document = zephrane::parseXMLDocument(result.fcpxmlString)->rootElement();
        return result;
    }

    testing::ScopedTempFolder root_;
    std::vector<SyncGroup> groups;
    XMLNodePtr document;
};

// The recording rolls from 23:59:50 for 16 s and the camera from 00:00:03 (the camera's day is
// the next), or the camera from 23:59:58 for 4 s and the recording from 00:00:01. On the one
// clock that runs on past midnight, the picture's first frame lies this far into the recording:
// (camera frames − recording frames, a day's frames added to whichever rolled after midnight)
// less the part of a sample before the recording's first frame.
TEST_F(NightShootTest, TheSoundLiesUnderThePictureAcrossMidnightAtEveryRate) {
    struct Roll {
        Label start;
        double seconds;
        const char* day;  // of a camera: in its file name; of a recording: its bext date
    };
    struct Layout {
        const char* name;
        Roll camera, recording;
        bool cameraAfterMidnight;
    };
    const Layout layouts[] = {
        {"sound before, picture after",
         {{0, 0, 3, 0}, 2, "240316"},
         {{23, 59, 50, 0}, 16, "2024-03-15"},
         true},
        {"picture before, sound after",
         {{23, 59, 58, 0}, 4, "240315"},
         {{0, 0, 1, 0}, 4, "2024-03-16"},
         false},
    };
    for (const Rate& rate : kRates) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(rate.name) + ", " + layout.name);
            const fs::path folder = shoot(std::string(rate.name) + " " + layout.name);
            const Roll& camera = layout.camera;
            const Roll& recording = layout.recording;
            ASSERT_TRUE(
                writeCamera(folder / "camera" / (std::string("A001C001_") + camera.day + ".mov"),
                            rate, camera.start, camera.seconds));
            writeRecording(folder / "sound" / "T001.WAV", rate, recording.start, recording.seconds,
                           recording.day);
            const ExportResult result = scanAndExport(folder);
            ASSERT_EQ(result.syncClipCount, 1);
            EXPECT_THAT(result.warnings, ::testing::IsEmpty());

            const Time day = rate.frames(framesPerDay(rate));
            const Time cameraAt = rate.frames(framesTo(camera.start, rate)) +
                                  (layout.cameraAfterMidnight ? day : Time());
            const Time recordingAt = Time(timeReferenceAt(recording.start, rate), kSampleRate) +
                                     (layout.cameraAfterMidnight ? Time() : day);
            const Time intoRecording = cameraAt - recordingAt;
            // The matching measured the same distance.
            ASSERT_EQ(groups[0].audioMatches.size(), 1u);
            EXPECT_NEAR(groups[0].audioMatches[0].syncOffsetSeconds, -intoRecording.toDouble(),
                        1e-6);

            const XMLNodePtr sync = descendants(document, "sync-clip")[0];
            const XMLNodePtr picture = children(sync, "asset-clip")[0];
            EXPECT_EQ(exactly(timeOf(picture, "start")),
                      exactly(rate.frames(framesTo(camera.start, rate))));
            const auto recordings = children(picture, "clip");
            ASSERT_EQ(recordings.size(), 1u);
            EXPECT_EQ(exactly(timeOf(picture, "start") - timeOf(recordings[0], "offset")),
                      exactly(intoRecording));
        }
    }
}

// One camera rolls from 23:59:56 for 8 s and the other from 00:00:01 (of the next day) for 4 s,
// under one recording from 23:59:54: camera A first, or B first (so that the multicam's first
// angle rolled after midnight); and the same layout an hour earlier. Each pair is one multicam
// clip from the first camera's first frame, whose other angle waits, in a gap, the time
// between the cameras' first frames.
TEST_F(NightShootTest, CamerasRollingTogetherAcrossMidnightMakeAMulticamClip) {
    struct Layout {
        const char* name;
        int hour;  // of the first camera and the recording
        bool aFirst;
        const char* laterDay;  // shoot day of the camera that rolled second
        bool acrossMidnight;
    };
    const Layout layouts[] = {
        {"across midnight, A first", 23, true, "240316", true},
        {"across midnight, B first", 23, false, "240316", true},
        {"an hour earlier", 22, true, "240315", false},
    };
    for (const Rate& rate : {kRates[0], kRates[2], kRates[4]}) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(rate.name) + ", " + layout.name);
            const fs::path folder = shoot(std::string("multicam ") + rate.name + " " + layout.name);
            const Label first{layout.hour, 59, 56, 0};
            const Label second{(layout.hour + 1) % 24, 0, 1, 0};
            const std::string firstName =
                layout.aFirst ? "A001C001_240315.mov" : "B001C001_240315.mov";
            const std::string secondName =
                std::string(layout.aFirst ? "B001C001_" : "A001C001_") + layout.laterDay + ".mov";
            ASSERT_TRUE(writeCamera(folder / "camera" / firstName, rate, first, 8));
            ASSERT_TRUE(writeCamera(folder / "camera" / secondName, rate, second, 4));
            writeRecording(folder / "sound" / "240315_T001.WAV", rate, {layout.hour, 59, 54, 0}, 16,
                           "2024-03-15");
            const ExportResult result = scanAndExport(folder);
            EXPECT_EQ(result.syncClipCount, 2);
            ASSERT_EQ(result.multicamCount, 1);

            const auto multicams = descendants(document, "multicam");
            ASSERT_EQ(multicams.size(), 1u);
            EXPECT_EQ(exactly(timeOf(multicams[0], "tcStart")),
                      exactly(rate.frames(framesTo(first, rate))));
            const auto angles = children(multicams[0], "mc-angle");
            ASSERT_EQ(angles.size(), 2u);
            // Angles follow the clips' names: A's angle first.
            const XMLNodePtr firstAngle = angles[layout.aFirst ? 0 : 1];
            const XMLNodePtr secondAngle = angles[layout.aFirst ? 1 : 0];
            EXPECT_THAT(children(firstAngle, "gap"), ::testing::IsEmpty());
            const int64_t framesBetween = framesTo(second, rate) +
                                          (layout.acrossMidnight ? framesPerDay(rate) : 0) -
                                          framesTo(first, rate);
            const auto gaps = children(secondAngle, "gap");
            ASSERT_EQ(gaps.size(), 1u);
            EXPECT_EQ(exactly(timeOf(gaps[0], "duration")), exactly(rate.frames(framesBetween)));
            const XMLNodePtr secondClip = children(secondAngle, "sync-clip")[0];
            EXPECT_EQ(exactly(timeOf(secondClip, "offset")), exactly(rate.frames(framesBetween)));
            // The multicam clip lasts from the first camera's first frame to the later of the
            // two last ones.
            EXPECT_EQ(
                exactly(timeOf(descendants(document, "mc-clip")[0], "duration")),
                exactly(std::max(timeOf(children(firstAngle, "sync-clip")[0], "duration"),
                                 rate.frames(framesBetween) + timeOf(secondClip, "duration"))));
        }
    }
}

}  // namespace
}  // namespace korvel
