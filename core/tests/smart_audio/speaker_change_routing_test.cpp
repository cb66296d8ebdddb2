// What an editor hears of each line once the routing is exported with volume keyframes: at a
// change of speaker the end of one line and the start of the next stay on their own speakers'
// microphones (or the boom), and a lav that clips is recognised by the shape of its flat tops,
// whatever gain the whole take was given afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "core/services/export/fcpxml_exporter.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"
#include "support/speakers_on_microphones.h"
#include "staged_take_routing.h"

namespace korvel::speaker_change_routing {
namespace {

using testing::Microphone;
using testing::ScopedTempFolder;
using testing::ScriptLine;
using testing::StagedLine;
using testing::StagedTake;
using testing::describe;
using testing::routeTake;

constexpr size_t kAnna = 0, kBob = 1, kCara = 2;
// What the export may leave of a line on a microphone that is not its speaker's own.
constexpr double kAllowedSeconds = 0.1;
// The ramp the export writes between two blocks (FCPXMLExporter::keyframesFromBlocks).
constexpr double kRampSeconds = 0.25;

// The level of keyframes at `t`, along straight lines between them.
double keyframeLevel(const std::vector<VolumeKeyframe>& keyframes, double t) {
    if (keyframes.empty()) return 0;
    if (t <= keyframes.front().time) return keyframes.front().value;
    for (size_t k = 1; k < keyframes.size(); ++k) {
        if (t < keyframes[k].time) {
            const auto& a = keyframes[k - 1];
            const auto& b = keyframes[k];
            return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
        }
    }
    return keyframes.back().value;
}

// The level at which the export plays each track over time: its volume keyframes, on a track
// the export keeps active (an inactive role is not heard at all).
struct ExportedLevels {
    std::map<int64_t, std::vector<VolumeKeyframe>> keyframes;
    std::set<int64_t> active;

    ExportedLevels(const SmartAudioResult& result, size_t tracks)
        : active(result.tracksToKeepActive()) {
        for (int64_t t = 1; t <= static_cast<int64_t>(tracks); ++t)
            keyframes[t] = FCPXMLExporter::keyframesFromBlocks(result.blocks, t, kRampSeconds);
    }
    double level(int64_t track, double t) const {
        return active.contains(track) ? keyframeLevel(keyframes.at(track), t) : 0.0;
    }
};

// The track from which an actor's line is heard at `t`: the one whose exported level times the
// level at which its microphone hears the actor (as the take was staged) is the greatest; 0
// when the line is not heard at all.
int64_t heardFrom(const ExportedLevels& levels, const std::vector<Microphone>& mics, size_t actor,
                  double t) {
    int64_t best = 0;
    double loudest = 0;
    for (size_t m = 0; m < mics.size(); ++m) {
        const auto& hears = mics[m].hears;
        if (actor >= hears.size() || !hears[actor]) continue;
        const auto track = static_cast<int64_t>(m) + 1;
        const double heard =
            levels.level(track, t) * std::pow(10.0, (*hears[actor] + mics[m].driveDB) / 20.0);
        if (heard > loudest) {
            best = track;
            loudest = heard;
        }
    }
    return best;
}

// For each line, how long it is heard from a microphone that `allowed` does not give for its
// speaker (or not at all), sampled every 10 ms; every line over kAllowedSeconds fails.
template <typename Allowed>
void expectLinesHeardOnTheirMicrophones(const SmartAudioResult& result, const StagedTake& take,
                                        const std::vector<Microphone>& mics, Allowed allowed,
                                        const std::string& what) {
    ASSERT_FALSE(result.blocks.empty()) << what;
    const ExportedLevels levels(result, take.names.size());
    constexpr double kStep = 0.01;
    for (const StagedLine& line : take.lines) {
        const std::set<int64_t> tracks = allowed(line.actor);
        double wrong = 0;
        std::map<int64_t, double> heardOn;
        for (double t = line.start + kStep / 2; t < line.end; t += kStep) {
            const int64_t track = heardFrom(levels, mics, line.actor, t);
            if (!tracks.contains(track)) {
                wrong += kStep;
                heardOn[track] += kStep;
            }
        }
        std::ostringstream on;
        for (const auto& [track, seconds] : heardOn)
            on << (track == 0 ? " nothing " : " T" + std::to_string(track) + " ") << seconds
               << " s";
        EXPECT_LE(wrong, kAllowedSeconds + 1e-9)
            << what << ": the line from " << line.start << " to " << line.end << " s is heard on"
            << on.str() << describe(result);
    }
}

Microphone lav(const std::string& name, size_t actor, double bleedDB = -20) {
    Microphone mic{name, {bleedDB, bleedDB, bleedDB}};
    mic.hears[actor] = 0.0;
    return mic;
}

// Alternating lines of the first `speakers` actors, each `seconds` long after a pause.
std::vector<ScriptLine> dialogue(size_t speakers, int lines, double seconds, double pause) {
    std::vector<ScriptLine> script;
    for (int k = 0; k < lines; ++k)
        script.push_back({static_cast<size_t>(k) % speakers, k == 0 ? 0.5 : pause, seconds});
    return script;
}

// Pauses between lines: shorter than a window, a second, and long enough for the take to be
// routed window by window.
constexpr double kPauses[] = {0.4, 1.0, 3.0, 9.0};

TEST(SpeakerChangeRoutingTest, EachLineOfATwoLavDialogueIsHeardOnItsSpeakersLav) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // No boom: each lav hears the other actor as bleed, 12 to 24 dB below its own.
    for (const double bleed : {-12.0, -20.0, -24.0}) {
        for (const double pause : kPauses) {
            const std::vector<Microphone> mics{lav("Lav - Anna", kAnna, bleed),
                                               lav("Lav - Bob", kBob, bleed)};
            const std::string what =
                "bleed " + std::to_string(bleed) + " dB, pauses of " + std::to_string(pause) + " s";
            const StagedTake take = testing::stageTake(folder.path(), "lavs", *actors, mics,
                                                       dialogue(2, 6, 3.1, pause));
            const SmartAudioResult result = routeTake(take);
            expectLinesHeardOnTheirMicrophones(
                result, take, mics,
                [&](size_t actor) {
                    return std::set<int64_t>{
                        take.track(actor == kAnna ? "Lav - Anna" : "Lav - Bob")};
                },
                what);
        }
    }
}

TEST(SpeakerChangeRoutingTest, EachLineOnTwoBoomsIsHeardOnItsSpeakersMicrophone) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // Anna wears a lav and has the first boom over her; Bob has only the second boom, which hears
    // Anna 14 dB below him; the first boom hears Bob 6 dB below her.
    const std::vector<Microphone> mics{Microphone{"Boom 1", {-6.0, -12.0}, -62},
                                       Microphone{"Boom 2", {-20.0, -6.0}, -62},
                                       lav("Lav - Anna", kAnna, -22)};
    for (const double pause : kPauses) {
        const std::string what = "pauses of " + std::to_string(pause) + " s";
        const StagedTake take =
            testing::stageTake(folder.path(), "booms", *actors, mics, dialogue(2, 6, 3.1, pause));
        const SmartAudioResult result = routeTake(take);
        expectLinesHeardOnTheirMicrophones(
            result, take, mics,
            [&](size_t actor) {
                return actor == kAnna
                           ? std::set<int64_t>{take.track("Lav - Anna"), take.track("Boom 1")}
                           : std::set<int64_t>{take.track("Boom 2")};
            },
            what);
    }
}

TEST(SpeakerChangeRoutingTest, EachLineOfAPlantTakeIsHeardOnItsSpeakersLav) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // A plant microphone on the table hears both actors alike, below their own lavs: lines of
    // 3.1 s after every pause, and fast dialogue of lines a little over a second long.
    struct Case {
        double offset, seconds, pause;
    };
    std::vector<Case> cases;
    for (const double offset : {-6.0, -12.0})
        for (const double pause : kPauses) cases.push_back({offset, 3.1, pause});
    for (const double pause : {0.4, 1.0}) cases.push_back({-6.0, 1.2, pause});
    for (const auto& [offset, seconds, pause] : cases) {
        {
            const std::vector<Microphone> mics{lav("Lav - Anna", kAnna), lav("Lav - Bob", kBob),
                                               Microphone{"Plant", {offset, offset}, -62}};
            const std::string what = "plant at " + std::to_string(offset) + " dB, lines of " +
                                     std::to_string(seconds) + " s, pauses of " + std::to_string(pause) + " s";
            const StagedTake take = testing::stageTake(folder.path(), "plant", *actors, mics,
                                                       dialogue(2, 6, seconds, pause));
            const SmartAudioResult result = routeTake(take);
            expectLinesHeardOnTheirMicrophones(
                result, take, mics,
                [&](size_t actor) {
                    return std::set<int64_t>{
                        take.track(actor == kAnna ? "Lav - Anna" : "Lav - Bob")};
                },
                what);
        }
    }
}

// The take with every sample scaled by `gainDB` after it was recorded (a gain change in post):
// flat tops that sat at full scale now sit below it.
StagedTake withGain(const StagedTake& take, double gainDB, const std::string& name) {
    auto channels = testing::readChannels(take.file);
    const auto gain = static_cast<float>(std::pow(10.0, gainDB / 20.0));
    for (auto& channel : channels)
        for (float& s : channel) s *= gain;
    StagedTake scaled = take;
    scaled.file = take.file.parent_path() / (name + ".wav");
    testing::writeBwfWithTrackNames(scaled.file, channels, take.names, testing::kStagedRate);
    return scaled;
}

std::optional<std::vector<testing::Actor>> threeActors(const std::filesystem::path& folder) {
    auto actors = testing::twoActors(folder);
    auto cara = testing::speakingActor(
        folder, "cara", "en+f4",
        "Nobody asked me about the boat but I will come anyway because somebody has to carry "
        "the bread and the cheese and the blankets and I know the path along the river better "
        "than either of you since I walked it every morning last summer to fetch the milk");
    if (!actors || !cara) return std::nullopt;
    actors->push_back(std::move(*cara));
    return actors;
}

TEST(SpeakerChangeRoutingTest, AHotLavRoutesAlikeAtEveryGainAndItsSpeakerIsHeardOnTheBoom) {
    ScopedTempFolder folder;
    const auto actors = threeActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // Anna's lav is set 20 dB too hot and clips through her lines; it hears Bob and Cara 24 dB
    // below her (4 dB below full scale once driven). Bob and Cara wear clean lavs; the boom
    // hears everyone from further off. The take is then given an overall gain, as a limiter, a
    // converter or an editor's gain change does: the flat tops stay flat, below full scale.
    std::vector<Microphone> mics{Microphone{"Boom", {-14.0, -14.0, -14.0}, -60},
                                 lav("Lav - Anna", kAnna, -24), lav("Lav - Bob", kBob),
                                 lav("Lav - Cara", kCara)};
    mics[1].driveDB = 20;
    for (const double pause : {0.4, 3.0, 9.0}) {
        const StagedTake recorded =
            testing::stageTake(folder.path(), "hot", *actors, mics, dialogue(3, 9, 3.1, pause));
        const int64_t boom = recorded.track("Boom"), annaLav = recorded.track("Lav - Anna"),
                      bobLav = recorded.track("Lav - Bob"), caraLav = recorded.track("Lav - Cara");
        std::optional<std::vector<std::tuple<double, double, int64_t, BlockKind>>> atFullScale;
        for (const double gainDB : {0.0, -0.1, -1.0, -12.0}) {
            const std::string what =
                "pauses of " + std::to_string(pause) + " s, gain " + std::to_string(gainDB) + " dB";
            const StagedTake take = withGain(recorded, gainDB, "hot-gain");
            const SmartAudioResult result = routeTake(take);
            EXPECT_EQ(result.activeTracks, (std::set<int64_t>{boom, bobLav, caraLav}))
                << what << describe(result);
            EXPECT_FALSE(result.activeTracks.contains(annaLav)) << what;
            expectLinesHeardOnTheirMicrophones(
                result, take, mics,
                [&](size_t actor) {
                    return actor == kAnna  ? std::set<int64_t>{boom}
                           : actor == kBob ? std::set<int64_t>{bobLav, boom}
                                           : std::set<int64_t>{caraLav, boom};
                },
                what);
            std::vector<std::tuple<double, double, int64_t, BlockKind>> routing;
            for (const auto& block : result.blocks)
                routing.emplace_back(block.startSeconds, block.endSeconds, block.activeTrack,
                                     block.kind);
            if (!atFullScale) {
                atFullScale = routing;
            } else {
                EXPECT_EQ(routing, *atFullScale) << what << describe(result);
            }
        }
    }
}

}  // namespace
}  // namespace korvel::speaker_change_routing
