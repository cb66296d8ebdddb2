// Each line of a staged take routes to a microphone that carries its speaker: takes in which
// one actor talks through nearly all of it, a second boom that is the only close microphone on
// its actor, a plant microphone that hears both actors a little below their lavs, and a lav
// set so hot that it clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "core/services/export/fcpxml_exporter.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "support/scoped_temp_folder.h"
#include "support/speakers_on_microphones.h"
#include "staged_take_routing.h"

namespace korvel {
namespace {

using testing::Microphone;
using testing::ScopedTempFolder;
using testing::ScriptLine;
using testing::StagedLine;
using testing::StagedTake;
using testing::describe;
using testing::routeTake;

constexpr size_t kAnna = 0, kBob = 1;

// Alternating lines of Anna and Bob, each `seconds` long after a pause of `pause`.
std::vector<ScriptLine> dialogue(int lines, double seconds, double pause) {
    std::vector<ScriptLine> script;
    for (int k = 0; k < lines; ++k)
        script.push_back({k % 2 == 0 ? kAnna : kBob, k == 0 ? 0.5 : pause, seconds});
    return script;
}

// Over the heart of every line (its first and last half second left out, where a boundary may
// stand on the pause), the routing holds one of the tracks that `allowed` gives for the line's
// speaker, never silence.
template <typename Allowed>
void expectLinesOnTheirMicrophones(const SmartAudioResult& result, const StagedTake& take,
                                   Allowed allowed, const std::string& what) {
    ASSERT_FALSE(result.blocks.empty()) << what;
    double wrong = 0, spoken = 0;
    for (const StagedLine& line : take.lines) {
        const double from = line.start + 0.5, to = line.end - 0.5;
        if (to <= from) continue;
        spoken += to - from;
        const std::set<int64_t> tracks = allowed(line.actor);
        for (const auto& block : result.blocks) {
            const double overlap =
                std::min(to, block.endSeconds) - std::max(from, block.startSeconds);
            if (overlap <= 0) continue;
            if (!tracks.contains(block.activeTrack) || block.kind == BlockKind::silence)
                wrong += overlap;
        }
    }
    EXPECT_EQ(wrong, 0.0) << what << ": " << wrong << " s of " << spoken
                          << " s of dialogue on the wrong track" << describe(result);
}

// Whether the take was routed window by window (pauses long enough that no track carries speech
// in 40 % of it) rather than on a take default.
bool routedWindowByWindow(const SmartAudioResult& result) {
    return std::any_of(result.blocks.begin(), result.blocks.end(),
                       [](const BlockDecision& b) { return b.reason.starts_with("score "); });
}

// The level of a track's volume keyframes at `t`, along straight lines between them.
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

Microphone lav(const std::string& name, size_t actor, double bleedDB = -20) {
    Microphone mic{name, {bleedDB, bleedDB}};
    mic.hears[actor] = 0.0;
    return mic;
}

TEST(MicrophoneRoutingTest, ASpeakerWhoTalksThroughMostOfTheTakeKeepsTheirLav) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // Anna speaks in the given share of a 24 s take, in four lines; Bob listens. Her lav hears
    // her close, the boom from further off and Bob's lav as bleed.
    const std::vector<Microphone> mics{Microphone{"Boom", {-14.0, -14.0}, -60},
                                       lav("Lav - Anna", kAnna), lav("Lav - Bob", kBob)};
    for (const double share : {0.6, 0.9, 0.95, 1.0}) {
        const double length = 24;
        std::vector<ScriptLine> script;
        if (share == 1.0) {
            script.push_back({kAnna, 0, length});
        } else {
            for (int k = 0; k < 4; ++k)
                script.push_back({kAnna, (1 - share) * length / 4, share * length / 4});
        }
        const std::string what = "speech in " + std::to_string(share * 100) + " % of the take";
        const StagedTake take = testing::stageTake(folder.path(), "continuous", *actors, mics,
                                                   script, share == 1.0 ? 0.0 : 0.25);
        const SmartAudioResult result = routeTake(take);
        const int64_t annaLav = take.track("Lav - Anna");
        expectLinesOnTheirMicrophones(
            result, take, [&](size_t) { return std::set<int64_t>{annaLav}; }, what);
        EXPECT_TRUE(result.activeTracks.contains(annaLav)) << what << describe(result);
    }
}

TEST(MicrophoneRoutingTest, ASecondBoomThatAloneIsCloseToItsActorCarriesTheirLines) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // Anna wears a lav and has a boom over her; Bob has only the second boom. The first boom
    // hears Bob too, 6 dB below the second; the second hears Anna from much further off.
    const std::vector<Microphone> mics{Microphone{"Boom 1", {-6.0, -12.0}, -62},
                                       Microphone{"Boom 2", {-20.0, -6.0}, -62},
                                       lav("Lav - Anna", kAnna, -22)};
    for (const double pause : {0.4, 3.0, 9.0}) {
        const std::string what = "pauses of " + std::to_string(pause) + " s";
        const StagedTake take =
            testing::stageTake(folder.path(), "booms", *actors, mics, dialogue(4, 3.5, pause));
        const SmartAudioResult result = routeTake(take);
        EXPECT_EQ(routedWindowByWindow(result), pause > 5) << what;
        const int64_t boom1 = take.track("Boom 1"), boom2 = take.track("Boom 2"),
                      annaLav = take.track("Lav - Anna");
        expectLinesOnTheirMicrophones(
            result, take,
            [&](size_t actor) {
                return actor == kAnna ? std::set<int64_t>{annaLav, boom1}
                                      : std::set<int64_t>{boom2};
            },
            what);
        EXPECT_TRUE(result.activeTracks.contains(boom2)) << what << describe(result);
        EXPECT_TRUE(result.activeTracks.contains(annaLav) || result.activeTracks.contains(boom1))
            << what << describe(result);
    }
}

TEST(MicrophoneRoutingTest, APlantMicrophoneBelowTheLavsLeavesEachLineOnItsLav) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // A plant microphone on the table hears both actors at the same level, `offset` below
    // their own lavs; at the same level as the lavs it is as good a copy of each line, and
    // may carry them all.
    for (const double offset : {0.0, -3.0, -6.0, -9.0, -18.0}) {
        const std::vector<Microphone> mics{lav("Lav - Anna", kAnna), lav("Lav - Bob", kBob),
                                           Microphone{"Plant", {offset, offset}, -62}};
        for (const double pause : {0.4, 3.0, 9.0}) {
            const std::string what = "plant at " + std::to_string(offset) + " dB, pauses of " +
                                     std::to_string(pause) + " s";
            const StagedTake take =
                testing::stageTake(folder.path(), "plant", *actors, mics, dialogue(4, 3.5, pause));
            const SmartAudioResult result = routeTake(take);
            EXPECT_EQ(routedWindowByWindow(result), pause > 5) << what;
            const int64_t plant = take.track("Plant");
            expectLinesOnTheirMicrophones(
                result, take,
                [&](size_t actor) {
                    std::set<int64_t> tracks{actor == kAnna ? take.track("Lav - Anna")
                                                            : take.track("Lav - Bob")};
                    if (offset == 0) tracks.insert(plant);
                    return tracks;
                },
                what);
            if (offset < 0) {
                EXPECT_TRUE(result.activeTracks.contains(take.track("Lav - Anna")))
                    << what << describe(result);
                EXPECT_TRUE(result.activeTracks.contains(take.track("Lav - Bob")))
                    << what << describe(result);
            }
        }
    }
}

TEST(MicrophoneRoutingTest, AClippingLavsLinesGoToTheBoomNotToTheOtherLav) {
    ScopedTempFolder folder;
    const auto actors = testing::twoActors(folder.path());
    if (!actors) GTEST_SKIP() << "espeak-ng or sox missing";
    // Anna's lav is set 20 dB too hot and clips through her lines; the boom hears both actors
    // from further off.
    // Her lines belong on the boom, never on Bob's lav, which hears her only as bleed; with
    // her lav set right they belong on it. The volume keyframes written for each track hold
    // every line up on its track alone.
    for (const double drive : {20.0, 0.0}) {
        for (const double pause : {0.4, 3.0, 9.0}) {
            std::vector<Microphone> mics{Microphone{"Boom", {-14.0, -14.0}, -60},
                                         lav("Lav - Anna", kAnna), lav("Lav - Bob", kBob)};
            mics[1].driveDB = drive;
            const std::string what = "Anna's lav " + std::to_string(drive) + " dB hot, pauses of " +
                                     std::to_string(pause) + " s";
            const StagedTake take = testing::stageTake(folder.path(), "clipping", *actors, mics,
                                                       dialogue(6, 3.5, pause));
            const SmartAudioResult result = routeTake(take);
            EXPECT_EQ(routedWindowByWindow(result), pause > 5) << what;
            const int64_t boom = take.track("Boom"), annaLav = take.track("Lav - Anna"),
                          bobLav = take.track("Lav - Bob");
            const bool clips = drive > 0;
            auto allowed = [&](size_t actor) {
                return actor == kBob ? std::set<int64_t>{bobLav}
                                     : std::set<int64_t>{clips ? boom : annaLav};
            };
            expectLinesOnTheirMicrophones(result, take, allowed, what);
            EXPECT_EQ(result.activeTracks.contains(annaLav), !clips) << what << describe(result);
            EXPECT_TRUE(result.activeTracks.contains(bobLav)) << what << describe(result);

            std::map<int64_t, std::vector<VolumeKeyframe>> keyframes;
            for (int64_t t = 1; t <= 3; ++t)
                keyframes[t] = FCPXMLExporter::keyframesFromBlocks(result.blocks, t, 0.25);
            for (const StagedLine& line : take.lines) {
                for (double t = line.start + 0.5; t < line.end - 0.5; t += 0.25) {
                    for (int64_t track = 1; track <= 3; ++track) {
                        const double level = keyframeLevel(keyframes[track], t);
                        if (allowed(line.actor).contains(track)) {
                            EXPECT_GT(level, 0.0) << what << ": T" << track << " at " << t;
                        } else {
                            EXPECT_EQ(level, 0.0) << what << ": T" << track << " at " << t;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvel
