// One take, four ways a recorder writes it: one polyphonic file, one mono file per track, split
// in two parts, and mono files split in two. Smart Audio must hear the same take in each: the same blocks routed to the
// same microphones, and in the exported document the same active roles and, with volume
// keyframes, the same level on every microphone at every moment, each file's keyframes timed on
// that file's own position (also where the split falls after the recorder's midnight).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/controllers/smart_audio_runs.h"
#include "core/platform/user_defaults.h"
#include "core/services/export/fcpxml_exporter.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/probe/probe_cache.h"
#include "core/services/scan/scan_pipeline.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "core/services/sync/take_recordings.h"
#include "dtd_validation.h"
#include "support/document_tree.h"
#include "support/fixture_ffmpeg.h"
#include "support/plain_timecode.h"
#include "support/scoped_temp_folder.h"
#include "support/takes_of_several_files.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

using testing::attr;
using testing::descendants;
using testing::TakeLayout;
using zephrane::Time;
using zephrane::XMLNodePtr;

const testing::PlainRate k23976{"23.976", 24000, 1001, false};

// A routed block by the name of the microphone it routes to.
using NamedBlock = std::tuple<double, double, std::string, std::string>;

struct Outcome {
    std::vector<NamedBlock> blocks;
    std::map<std::string, bool> activeRoles;
    // Per role, the volume keyframes of every file carrying it on the take's time line:
    // (seconds, dB).
    std::map<std::string, std::vector<std::pair<double, double>>> levels;
    std::string status;
    std::vector<std::string> warnings, scanWarnings;
    // Each file's role, by file name.
    std::map<std::string, std::string> roleOfFile;
};

// The level of a role at `t`, straight between its keyframes in dB.
double levelAt(const std::vector<std::pair<double, double>>& keyframes, double t) {
    const auto after = std::find_if(keyframes.begin(), keyframes.end(),
                                    [&](const auto& k) { return k.first > t; });
    if (after == keyframes.begin()) return after->second;
    const auto& before = *(after - 1);
    if (after == keyframes.end() || !(after->first > before.first)) return before.second;
    return before.second +
           (after->second - before.second) * (t - before.first) / (after->first - before.first);
}

struct Shoot {
    const char* name;
    testing::Label cameraStart;
    const char* cameraDay;
    testing::TakeClock clock;
};

class TakeOfSeveralFilesTest : public ::testing::Test {
  protected:
    static uint64_t referenceAt(const testing::Label& label) {
        return static_cast<uint64_t>(
            testing::timeReferenceAt(label, k23976, testing::kTakeSampleRate));
    }
    static testing::TakeClock clockAt(const testing::Label& label) {
        return {referenceAt(label), "24000/1001", "NDF",
                static_cast<uint64_t>(testing::framesPerDay(k23976)) * 2002, "2024-03-15",
                "2024-03-16"};
    }

    // The take in the layout, with a camera, scanned, analysed as the application does after
    // a scan, and exported with volume keyframes; the document must be valid.
    Outcome run(const Shoot& shoot, TakeLayout layout, const std::string& label,
                const testing::TakeFileGaps& gaps = {}) {
        const fs::path folder = root_ / (std::string(shoot.name) + " " + label);
        fs::create_directories(folder / "camera");
        const std::string camera = testing::fixtureFfmpeg(
            "-f lavfi -i testsrc2=size=160x90:rate=24000/1001 -t " + std::to_string(cameraSeconds_) +
            " -timecode '" + testing::labelText(shoot.cameraStart, k23976) + "' -c:v mpeg4 '" +
            (folder / "camera" / ("A001C001_" + std::string(shoot.cameraDay) + ".mov")).string() +
            "'");
        EXPECT_EQ(std::system(camera.c_str()), 0);
        const auto files = testing::writeTake(folder / "sound", *take_, layout, shoot.clock, splitFrame_, gaps);

        ProbeCache cache(folder / "probe-cache.json");
        UserDefaults defaults(folder / "defaults.json");
        const MediaProbeService probe(cache, defaults);
        const ScanOutcome outcome = ScanPipeline(probe).run({folder / "camera"}, {folder / "sound"});
        Outcome out;
        for (const ScanWarning& warning : outcome.warnings)
            out.scanWarnings.push_back(warning.message);
        if (!outcome.matches || outcome.matches->groups.size() != 1) {
            ADD_FAILURE() << "the camera did not match one group";
            return out;
        }
        SyncGroup group = outcome.matches->groups.front();
        EXPECT_TRUE(group.matchStatus.isOK());
        out.status = group.matchStatus.label();
        EXPECT_EQ(group.audioMatches.size(), files.size());
        EXPECT_THAT(outcome.matches->wildTracks, ::testing::IsEmpty());

        const SmartAudioRouter router(folder / "routing.txt");
        const auto settings = SmartAudioRuns::analysisSettings(SmartAudioMode::standard, defaults);
        const SmartAudioResult result =
            SmartAudioRuns::analyzeGroup(router, nullptr, group, settings);
        SmartAudioRuns::writeBackActiveTracks(group, result, false);

        // Each global channel by the recorder's name for its microphone.
        const TakeRecordings recordings = TakeRecordings::of(group, 2);
        std::map<int64_t, std::string> nameOf;
        for (size_t t = 0; t < recordings.tracks.size(); ++t)
            nameOf[recordings.tracks[t]] = recordings.trackNames[t].value_or("?");
        for (const BlockDecision& block : result.blocks)
            out.blocks.emplace_back(block.startSeconds, block.endSeconds,
                                    block.activeTrack >= 1 ? nameOf[block.activeTrack] : "-",
                                    std::string(rawValue(block.kind)));

        ExportSettings::DefaultsInput input;
        input.eventName = "Night";
        input.sourceVideo = group.video;
        input.groups = {group};
        ExportSettings exportSettings = ExportSettings::fromUserDefaults(defaults, input);
        exportSettings.experimentalVolumeKeyframes = true;
        exportSettings.smartAudioResults[group.id] = result;
        const ExportResult exported = FCPXMLExporter::exportDocument(
            {group}, outcome.matches->wildTracks, exportSettings, defaults);
        EXPECT_EQ(testing::dtdViolations(exported.fcpxmlString), "");
        out.warnings = exported.warnings;
        const XMLNodePtr document =
            zephrane::parseXMLDocument(exported.fcpxmlString)->rootElement();

        for (const XMLNodePtr& source : descendants(document, "audio-role-source"))
            out.activeRoles[attr(source, "role")] = attr(source, "active") != "0";
        // Where each asset's file starts on the take, as the take was written.
        std::map<std::string, double> startOf;
        std::map<std::string, std::string> fileOf;
        for (const XMLNodePtr& asset : descendants(document, "asset")) {
            for (const XMLNodePtr& rep : descendants(asset, "media-rep"))
                for (const auto& [name, frame] : files)
                    if (attr(rep, "src").ends_with("/" + name)) {
                        startOf[attr(asset, "id")] = double(frame) / testing::kTakeSampleRate;
                        fileOf[attr(asset, "id")] = name;
                    }
        }
        for (const XMLNodePtr& audio : descendants(document, "audio")) {
            const auto start = startOf.find(attr(audio, "ref"));
            if (start == startOf.end()) continue;
            out.roleOfFile[fileOf[attr(audio, "ref")]] = attr(audio, "role");
            const Time elementStart = Time::decode(attr(audio, "start"));
            auto& levels = out.levels[attr(audio, "role")];
            // Its own keyframes, not those of the channels anchored to it.
            for (const XMLNodePtr& adjust : testing::children(audio, "adjust-volume"))
            for (const XMLNodePtr& keyframe : descendants(adjust, "keyframe")) {
                const double local = (Time::decode(attr(keyframe, "time")) - elementStart).toDouble();
                levels.emplace_back(start->second + local, std::stod(attr(keyframe, "value")));
            }
        }
        for (auto& [role, levels] : out.levels) std::stable_sort(levels.begin(), levels.end());
        return out;
    }

    int64_t splitFrame_ = 648'000;  // 13.5 s into the take
    int cameraSeconds_ = 18;
    testing::ScopedTempFolder root_;
    std::optional<testing::SpokenTake> take_;
};

TEST_F(TakeOfSeveralFilesTest, EveryLayoutOfATakeRoutesAndExportsTheSame) {
    if (!testing::haveTool("espeak-ng") || !testing::haveTool("sox") ||
        !testing::haveTool("ffmpeg"))
        GTEST_SKIP() << "espeak-ng, sox or ffmpeg is missing";
    // Three actors on their lavs; the third speaks only after the split.
    take_ = testing::speakTake(root_ / "speech",
                               {{"We should have left the city before the storm came in", "en+f3", 1.0},
                                {"I know but the car would not start this morning", "en+m3", 6.5},
                                {"Then we walk to the station and hope the trains still run", "en+f4", 14.5}},
                               20.0);
    ASSERT_TRUE(take_);
    const Shoot shoots[] = {
        {"day", {10, 0, 1, 0}, "240315", clockAt({10, 0, 0, 0})},
        // The recorder rolls 12 s before its midnight: the second part begins after it.
        {"midnight", {23, 59, 49, 0}, "240315", clockAt({23, 59, 48, 0})},
    };
    const std::pair<TakeLayout, const char*> layouts[] = {
        {TakeLayout::polyphonic, "polyphonic"},
        {TakeLayout::monoFiles, "mono files"},
        {TakeLayout::splitInTwo, "split in two"},
        {TakeLayout::monoFilesSplitInTwo, "mono files split in two"},
    };
    const double split = double(splitFrame_) / testing::kTakeSampleRate;
    for (const Shoot& shoot : shoots) {
        SCOPED_TRACE(shoot.name);
        const Outcome reference = run(shoot, TakeLayout::polyphonic, "polyphonic");
        // The one file routes each line to its speaker's lav, and keeps every lav active.
        for (const auto& line : take_->lines) {
            const double middle = (line.from + line.to) / 2;
            for (const auto& [from, to, name, kind] : reference.blocks)
                if (from <= middle && middle < to) {
                    EXPECT_EQ(name, take_->names[line.lav]) << "at " << middle << " s";
                }
        }
        for (const std::string lav : {"Lav 1", "Lav 2", "Lav 3"}) {
            bool active = false;
            for (const auto& [role, on] : reference.activeRoles)
                if (role.find(lav) != std::string::npos) active = on;
            EXPECT_TRUE(active) << lav;
        }
        ASSERT_FALSE(reference.levels.empty());

        for (const auto& [layout, label] : layouts) {
            if (layout == TakeLayout::polyphonic) continue;
            SCOPED_TRACE(label);
            const Outcome other = run(shoot, layout, label);
            EXPECT_EQ(other.blocks, reference.blocks);
            EXPECT_EQ(other.activeRoles, reference.activeRoles);
            ASSERT_EQ(other.levels.size(), reference.levels.size());
            for (const auto& [role, levels] : reference.levels) {
                SCOPED_TRACE(role);
                const auto found = other.levels.find(role);
                ASSERT_NE(found, other.levels.end());
                for (double t = 0; t < 20.0; t += 0.05) {
                    // Where a file starts inside a ramp, the level there is drawn straight.
                    if ((layout == TakeLayout::splitInTwo ||
                         layout == TakeLayout::monoFilesSplitInTwo) &&
                        std::fabs(t - split) < 0.3)
                        continue;
                    ASSERT_NEAR(levelAt(found->second, t), levelAt(levels, t), 0.01)
                        << "at " << t << " s";
                }
            }
        }
    }
}

TEST_F(TakeOfSeveralFilesTest, AMovingSpeakerInMonoFilesSplitInTimeSoundsAsInOneFile) {
    if (!testing::haveTool("espeak-ng") || !testing::haveTool("sox") ||
        !testing::haveTool("ffmpeg"))
        GTEST_SKIP() << "espeak-ng, sox or ffmpeg is missing";
    // Forty seconds of lines moving between the boom and two lavs; the recorder writes one mono
    // file per track and splits them all 19.5 s in, inside a line. The camera rolls half a
    // second in and runs 19 s over the first part and 5 s over the second.
    take_ = testing::speakMovingTake(
        root_ / "speech",
        {{"We should have left before the storm", "en+f3", 0.5, 0},
         {"The car would not start this morning", "en+m3", 5.0, 2},
         {"Then we walk down to the station", "en+f4", 9.5, 1},
         {"And hope the last trains still run", "en+f3", 14.0, 0},
         {"I packed the maps and the lamp", "en+m3", 18.0, 2},
         {"Tell your brother the cart is broken", "en+f4", 23.0, 1},
         {"We leave at nine and nobody waits", "en+f3", 27.5, 0},
         {"The tide turns early by the wall", "en+m3", 32.0, 2},
         {"Then pack it all before the rain", "en+f4", 36.0, 1}},
        40.0);
    ASSERT_TRUE(take_);
    splitFrame_ = 936'000;
    cameraSeconds_ = 24;
    const Shoot shoot{"moving", {10, 0, 0, 12}, "240315", clockAt({10, 0, 0, 0})};
    const Outcome reference = run(shoot, TakeLayout::polyphonic, "polyphonic");
    const Outcome split = run(shoot, TakeLayout::monoFilesSplitInTwo, "mono files split");

    // The camera over the seam is placed on the take, not left out as ambiguous.
    EXPECT_EQ(split.status, "Split Recording (10)");
    EXPECT_THAT(split.warnings, ::testing::IsEmpty());
    EXPECT_THAT(reference.warnings, ::testing::IsEmpty());
    // The same routing, the same active roles: one role per microphone.
    EXPECT_EQ(split.blocks, reference.blocks);
    EXPECT_EQ(split.activeRoles, reference.activeRoles);
    EXPECT_EQ(split.activeRoles.size(), take_->names.size());
    for (const std::string microphone : {"Boom", "Lav 1", "Lav 2"}) {
        const auto role = std::find_if(split.activeRoles.begin(), split.activeRoles.end(),
                                       [&](const auto& r) { return r.first.find(microphone) != std::string::npos; });
        ASSERT_NE(role, split.activeRoles.end()) << microphone;
        EXPECT_TRUE(role->second) << role->first;
    }
    // Every line is routed to its speaker's microphone, and heard throughout, on it or on the
    // boom that hears everybody, in both parts; every microphone is at the level the single
    // file gives it, every 0.05 s.
    const double seam = double(splitFrame_) / testing::kTakeSampleRate;
    ASSERT_EQ(split.levels.size(), reference.levels.size());
    for (const auto& line : take_->lines) {
        const std::string& microphone = take_->names[line.lav];
        SCOPED_TRACE(microphone + " line at " + std::to_string(line.from) + " s");
        for (const auto& [from, to, name, kind] : reference.blocks)
            if (from <= (line.from + line.to) / 2 && (line.from + line.to) / 2 < to) {
                EXPECT_EQ(name, microphone);
            }
        const auto roleOf = [&](const std::string& name) {
            std::string role;
            for (const auto& [r, on] : split.activeRoles)
                if (r.find(name) != std::string::npos) role = r;
            return role;
        };
        const std::string role = roleOf(microphone), boom = roleOf("Boom");
        ASSERT_TRUE(split.levels.contains(role) && reference.levels.contains(role));
        ASSERT_TRUE(split.levels.contains(boom));
        double silent = 0;  // a crossfade between two microphones dips for a moment
        for (double t = line.from + 0.25; t < line.to - 0.25; t += 0.05) {
            if (std::max(levelAt(split.levels.at(role), t), levelAt(split.levels.at(boom), t)) < -40)
                silent += 0.05;
            if (std::fabs(t - seam) < 0.3) continue;
            for (const auto& [name, levels] : reference.levels)
                ASSERT_NEAR(levelAt(split.levels.at(name), t), levelAt(levels, t), 0.01)
                    << name << " at " << t << " s";
        }
        EXPECT_LE(silent, 0.1) << "s of the line silent";
    }
}

TEST_F(TakeOfSeveralFilesTest, AMonoSplitWithAFileMissingSaysSoAndKeepsEveryFileOnItsTrack) {
    if (!testing::haveTool("espeak-ng") || !testing::haveTool("sox") ||
        !testing::haveTool("ffmpeg"))
        GTEST_SKIP() << "espeak-ng, sox or ffmpeg is missing";
    take_ = testing::speakTake(root_ / "speech",
                               {{"We should have left the city before the storm came in", "en+f3", 1.0},
                                {"I know but the car would not start this morning", "en+m3", 6.5},
                                {"Then we walk to the station and hope the trains still run", "en+f4", 14.5}},
                               20.0);
    ASSERT_TRUE(take_);
    const Shoot shoot{"gap", {10, 0, 1, 0}, "240315", clockAt({10, 0, 0, 0})};
    // The second lav's file of the second part is not brought in, or the first part's; with
    // the recorder's track names and without them. The files are named "12A-3_Tr3_002.WAV".
    for (const bool named : {true, false}) {
        for (const int part : {1, 0}) {
            const std::string label = std::string(named ? "named" : "unnamed") + ", part " +
                                      std::to_string(part + 1) + " without Lav 2";
            SCOPED_TRACE(label);
            const Outcome outcome = run(shoot, TakeLayout::monoFilesSplitInTwo, label,
                                        {named, std::pair(part, size_t{2})});
            const std::string said = "take 12A-3: part " + std::to_string(part + 1) +
                                     " has no file for track 3" + (named ? " (Lav 2)" : "");
            EXPECT_THAT(outcome.scanWarnings, ::testing::Contains(said));
            EXPECT_THAT(outcome.warnings,
                        ::testing::ElementsAre("Missing file: A001C001_240315.mov \u2014 " + said));
            // Each track's files of the two parts share its role, and no two tracks share one.
            std::set<std::string> roles;
            for (size_t t = 1; t <= take_->names.size(); ++t) {
                const std::string track = "12A-3_Tr" + std::to_string(t);
                const auto first = outcome.roleOfFile.find(track + "_001.WAV");
                const auto second = outcome.roleOfFile.find(track + "_002.WAV");
                if (first != outcome.roleOfFile.end() && second != outcome.roleOfFile.end()) {
                    EXPECT_EQ(second->second, first->second) << track;
                }
                const auto any = first != outcome.roleOfFile.end() ? first : second;
                ASSERT_NE(any, outcome.roleOfFile.end()) << track;
                EXPECT_TRUE(roles.insert(any->second).second) << track << " shares " << any->second;
                if (named) {
                    EXPECT_NE(any->second.find(take_->names[t - 1]), std::string::npos)
                        << track << " on " << any->second;
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvel
