#include "core/services/smart_audio/smart_audio_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/services/probe/bwf_chunk_reader.h"
#include "smart_audio_fixtures.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::ScopedTempFolder;

constexpr int kRouterRate = 48000;

std::vector<float> sine(double seconds, double db, double frequency = 440, int rate = kRouterRate) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    const double amplitude = std::pow(10.0, db / 20.0) * std::sqrt(2.0);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
    }
    return out;
}

std::vector<float> noise(size_t frames, double db, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0, static_cast<float>(std::pow(10.0, db / 20.0)));
    std::vector<float> out(frames);
    for (float& s : out) s = gauss(random);
    return out;
}

// Adds `source` × 10^(db/20) into `target` from `atSeconds` on.
void mixIn(std::vector<float>& target, const std::vector<float>& source, double atSeconds,
           double db = 0) {
    const auto offset = static_cast<size_t>(atSeconds * kRouterRate);
    const auto gain = static_cast<float>(std::pow(10.0, db / 20.0));
    for (size_t i = 0; i < source.size() && offset + i < target.size(); ++i) {
        target[offset + i] += gain * source[i];
    }
}

SmartAudioResult analyzeFile(const std::filesystem::path& file, SmartAudioRouter::Request request) {
    request.audioURL = file;
    return SmartAudioRouter(std::nullopt).analyze(request);
}

TEST(SmartAudioRouterTest, TrackCountsGatedRadioAndSuggestions) {
    ScopedTempFolder folder;
    // Two channels: a speaking tone at −30 dBFS that pauses, and one at −8.3 dBFS.
    std::vector<float> quiet = sine(8, -30);
    for (size_t i = kRouterRate * 6; i < quiet.size(); ++i) quiet[i] = 0;  // gated radio: digital zero
    const std::vector<float> loud = sine(8, -8.3);
    ASSERT_TRUE(testing::writeChannels(folder / "two.wav", {quiet, loud}, kRouterRate));

    SmartAudioRouter::Request request;
    request.channelCount = 4;
    request.mode = SmartAudioMode::custom;
    request.config = SmartAudioConfig{0.5f, 20, 0.5f, 0.5f, -8, 50, true};
    const SmartAudioResult result = analyzeFile(folder / "two.wav", request);
    ASSERT_EQ(result.tracks.size(), 4u);
    EXPECT_EQ(result.tracks[0].estimatedSNR, 60.0f);  // quietest quarter is digital silence
    EXPECT_NEAR(result.tracks[0].speechRatio, 0.75f, 1e-6);
    EXPECT_FLOAT_EQ(result.tracks[0].bestSourceScore, 0.75f);
    EXPECT_FLOAT_EQ(*result.tracks[0].volumeGainDB, 12.0f);  // −8 − (−31.2) clamped
    EXPECT_FALSE(result.tracks[1].volumeGainDB);             // 0.3 dB off the target
    EXPECT_TRUE(result.tracks[0].voiceIsolationAmount);      // custom ignores the SNR threshold
    EXPECT_EQ(result.tracks[0].loudnessUniformity, 0.5f);
    for (size_t t : {2u, 3u}) {
        EXPECT_EQ(result.tracks[t].speechRatio, 0.0f);
        EXPECT_EQ(result.tracks[t].estimatedSNR, 60.0f);
        EXPECT_EQ(result.tracks[t].averageLevelDB, -200.0f);
        EXPECT_FALSE(result.tracks[t].hasAdjustments());
    }
    EXPECT_EQ(result.bestTrackIndex, 1);  // a steady tone has no SNR and scores 0
    EXPECT_TRUE(result.blocks.empty());
    EXPECT_TRUE(result.channelClassifications.empty());
    EXPECT_FALSE(result.windowedBestTracks.empty());

    request.mode = SmartAudioMode::studio;
    request.config.reset();
    const SmartAudioResult studio = analyzeFile(folder / "two.wav", request);
    EXPECT_FALSE(studio.tracks[0].voiceIsolationAmount);  // SNR 60 is above the threshold
    EXPECT_FALSE(studio.tracks[0].volumeGainDB);          // presets carry no target

    // More file channels than requested: only the first ones are measured.
    request.channelCount = 1;
    EXPECT_EQ(analyzeFile(folder / "two.wav", request).tracks.size(), 1u);
    request.channelCount = 0;
    EXPECT_TRUE(analyzeFile(folder / "two.wav", request).tracks.empty());
    request.channelCount = 2;
    const SmartAudioResult missing = analyzeFile(folder / "none.wav", request);
    EXPECT_TRUE(missing.tracks.empty());
    EXPECT_FALSE(missing.bestTrackIndex);
    EXPECT_FALSE(missing.detectedCharacter);
}

TEST(SmartAudioRouterTest, OnlyTheFirst2500SecondsAreAnalysed) {
    ScopedTempFolder folder;
    const int rate = 400;  // a tiny rate keeps 3,000 s small
    std::vector<float> samples(static_cast<size_t>(3000 * rate));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 50) % 2 == 0 ? 0.1f : -0.1f;
    ASSERT_TRUE(testing::writeChannels(folder / "long.wav", {samples}, rate));
    SmartAudioRouter::Request request;
    request.channelCount = 1;
    request.blockSettings = SmartAudioBlockSettings{};
    const SmartAudioResult result = analyzeFile(folder / "long.wav", request);
    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(result.blocks.back().endSeconds, 2500.0);
}

TEST(SmartAudioRouterTest, StemMetricsAndAMissingMusicStem) {
    ScopedTempFolder folder;
    ASSERT_TRUE(testing::writeChannels(folder / "dx.wav", {sine(2, -20)}, 44100));
    SeparatedStems stems{folder / "dx.wav", folder / "missing.wav", folder / "fx.wav", 44100, 2};
    const StemMetrics metrics = SmartAudioRouter::computeStemMetrics(stems, 0.25, 0.05f);
    EXPECT_EQ(metrics.dialogPerWindowRMS.size(), 8u);
    EXPECT_NEAR(metrics.dialogPerWindowRMS[3], 0.1, 0.001);
    EXPECT_NEAR(metrics.dialogPerWindowPeak[3], 0.1414, 0.001);
    EXPECT_TRUE(metrics.musicPerWindowRMS.empty());
    EXPECT_EQ(metrics.musicProbability, 0.0f);
    stems.musicURL = folder / "dx.wav";
    EXPECT_NEAR(SmartAudioRouter::computeStemMetrics(stems, 0.25, 0.2f).musicProbability, 0.5,
                0.01);
    EXPECT_EQ(SmartAudioRouter::computeStemMetrics(stems, 0.25, 0.0f).musicProbability, 0.0f);
}

// A polyphonic production recording made of espeak-ng speech: a boom hearing both actors
// through room noise, one lav per actor with a little bleed, and a digitally silent radio
// track, with iXML track names.
struct Production {
    std::filesystem::path file;
    double annaStart = 0, annaEnd = 0, bobStart = 0, bobEnd = 0;
};

struct Staging {
    double length = 24;         // seconds
    double boomSpeechDB = -30;  // level of the actors on the boom
    double bleedDB = -40;       // level of the other actor on each lav
    double bobAfterAnna = 2.0;  // Bob's start after Anna's end (negative: they overlap)
    bool withMix = false;       // a mix track (sum of the lavs) before the radio
};

std::optional<Production> makeProduction(const std::filesystem::path& folder,
                                         const Staging& staging) {
    if (!testing::haveTool("espeak-ng") || !testing::haveTool("sox")) return std::nullopt;
    const auto anna = testing::synthesizeSpeech(
        folder, "anna", "The boat leaves at nine and we must be on it", "en+f3", kRouterRate);
    const auto bob = testing::synthesizeSpeech(
        folder, "bob", "Then pack the maps and the lamp before the rain starts", "en+m3", kRouterRate);
    if (!anna || !bob) return std::nullopt;
    Production p;
    p.annaStart = 0.5;
    p.annaEnd = p.annaStart + static_cast<double>(anna->size()) / kRouterRate;
    p.bobStart = p.annaEnd + staging.bobAfterAnna;
    p.bobEnd = p.bobStart + static_cast<double>(bob->size()) / kRouterRate;
    const double length = staging.length > 0 ? staging.length : p.bobEnd + 0.5;
    const auto frames = static_cast<size_t>(length * kRouterRate);
    std::vector<float> boom = noise(frames, -62, 1), lavA(frames), lavB(frames), radio(frames);
    mixIn(boom, *anna, p.annaStart, staging.boomSpeechDB);
    mixIn(boom, *bob, p.bobStart, staging.boomSpeechDB);
    mixIn(lavA, *anna, p.annaStart);
    mixIn(lavA, *bob, p.bobStart, staging.bleedDB);
    mixIn(lavB, *bob, p.bobStart);
    mixIn(lavB, *anna, p.annaStart, staging.bleedDB);
    std::vector<std::vector<float>> tracks{boom, lavA, lavB};
    std::vector<std::string> names{"Boom", "Lav - Anna", "Lav - Bob"};
    if (staging.withMix) {
        std::vector<float> mix(frames);
        for (size_t i = 0; i < frames; ++i) mix[i] = 0.5f * (lavA[i] + lavB[i]);
        tracks.push_back(mix);
        names.push_back("Mix");
    }
    tracks.push_back(radio);
    names.push_back("Radio 4");
    p.file = folder / "production.wav";
    testing::writeBwfWithTrackNames(p.file, tracks, names, kRouterRate);
    return p;
}

// Every routed block's gain is the formula's answer for the peak of its track over the block.
void expectGainsFollowTheirPeaks(const SmartAudioResult& result,
                                 const std::filesystem::path& file) {
    const auto channels = testing::readChannels(file);
    for (const auto& block : result.blocks) {
        if (block.kind == BlockKind::silence || block.activeTrack == 0) {
            EXPECT_EQ(block.gainMultiplier, 1.0);
            continue;
        }
        const auto& track = channels[static_cast<size_t>(block.activeTrack - 1)];
        const auto first = static_cast<size_t>(std::llround(block.startSeconds * 4)) * kRouterRate / 4;
        const auto last = std::min(
            track.size(), static_cast<size_t>(std::llround(block.endSeconds * 4)) * kRouterRate / 4);
        float peak = 0;
        for (size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(track[i]));
        const double peakDB = 20 * std::log10(peak);
        double gainDB = 0;
        if (peakDB > -1)
            gainDB = -1 - peakDB;
        else if (peakDB <= -8)
            gainDB = std::max(std::min(-8 - peakDB, 12.0), -6.0);
        EXPECT_NEAR(block.peakDB, peakDB, 0.01) << block.reason;
        EXPECT_NEAR(block.gainMultiplier, std::pow(10.0, gainDB / 20), 0.002) << block.reason;
    }
}

// Four tracks with routing, the track names read back from the file's iXML chunk.
SmartAudioRouter::Request routingRequest(const std::filesystem::path& file,
                                         int64_t channelCount = 4) {
    SmartAudioRouter::Request request;
    request.channelCount = channelCount;
    if (const auto ixml = IXMLReader().read(file)) request.ixmlTracks = ixml->tracks;
    request.blockSettings = SmartAudioBlockSettings{};
    return request;
}

int64_t trackAt(const SmartAudioResult& result, double seconds) {
    for (const auto& block : result.blocks) {
        if (block.startSeconds <= seconds && seconds < block.endSeconds) return block.activeTrack;
    }
    return -1;
}

TEST(SmartAudioRouterTest, PolyphonicRecordingRoutesEachSpeakerToTheirLav) {
    ScopedTempFolder folder;
    // Long silences: no track speaks in 40 % of the take, so each window is decided alone.
    const auto production = makeProduction(folder.path(), Staging{});
    if (!production) GTEST_SKIP() << "espeak-ng or sox missing";
    const Production& p = *production;
    SmartAudioRouter::Request request = routingRequest(p.file);
    ASSERT_EQ(request.ixmlTracks.size(), 4u);
    const SmartAudioResult result = analyzeFile(p.file, request);

    ASSERT_EQ(result.channelClassifications.size(), 4u);
    EXPECT_EQ(result.channelClassifications[0].kind, ChannelKind::boom);
    EXPECT_EQ(result.channelClassifications[1].kind, ChannelKind::lav);
    EXPECT_EQ(result.channelClassifications[1].speakerName, "anna");
    EXPECT_EQ(result.channelClassifications[2].speakerName, "bob");
    EXPECT_EQ(result.channelClassifications[3].kind, ChannelKind::unknown);
    EXPECT_EQ(result.channelClassifications[3].speakerName, "radio 4");

    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(trackAt(result, (p.annaStart + p.annaEnd) / 2), 2);
    EXPECT_EQ(trackAt(result, (p.bobStart + p.bobEnd) / 2), 3);
    EXPECT_EQ(trackAt(result, 22.0), 1);  // nobody speaks: the boom is kept, as silence
    for (const auto& block : result.blocks) {
        EXPECT_NE(block.activeTrack, 4);
        EXPECT_GT(block.durationSeconds(), 0);
    }
    EXPECT_EQ(result.tracks[3].averageLevelDB, -200.0f);  // digital silence, floored at 1e-10
    expectGainsFollowTheirPeaks(result, p.file);
}

TEST(SmartAudioRouterTest, TakeDefaultOnTheBoomWithLavOverrides) {
    ScopedTempFolder folder;
    // Short silences: the boom hears speech in most of the take and becomes its default; each
    // lav is more than 10 dB louder than the boom while its actor speaks.
    const auto production = makeProduction(folder.path(), Staging{0, -26});
    if (!production) GTEST_SKIP() << "espeak-ng or sox missing";
    const Production& p = *production;
    SmartAudioRouter::Request request = routingRequest(p.file);
    ASSERT_EQ(request.ixmlTracks.size(), 4u);
    request.blockSettings->blockMode = BlockMode::standard;
    const SmartAudioResult result = analyzeFile(p.file, request);
    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(trackAt(result, (p.annaStart + p.annaEnd) / 2), 2);
    EXPECT_EQ(trackAt(result, (p.bobStart + p.bobEnd) / 2), 3);
    bool sawOverride = false;
    for (const auto& block : result.blocks) {
        if (block.reason.rfind("override: lav T", 0) == 0) sawOverride = true;
        EXPECT_NE(block.activeTrack, 4);
    }
    EXPECT_TRUE(sawOverride);
    EXPECT_EQ(result.blocks.front().startSeconds, 0.0);
    expectGainsFollowTheirPeaks(result, p.file);

    // The candidate set keeps excluded tracks out of the routing entirely.
    request.candidateTracks = {1, 4};
    for (const auto& block : analyzeFile(p.file, request).blocks) {
        EXPECT_TRUE(block.activeTrack == 1 || block.activeTrack == 4 || block.activeTrack == 0);
    }
}

TEST(SmartAudioRouterTest, TwoActorsTalkingAtOnceGoToTheMix) {
    ScopedTempFolder folder;
    // The actors stand close: each lav hears the other nearly as loud, and they overlap.
    const auto production = makeProduction(folder.path(), Staging{24, -30, -1, -2.0, true});
    if (!production) GTEST_SKIP() << "espeak-ng or sox missing";
    const Production& p = *production;
    const SmartAudioResult result = analyzeFile(p.file, routingRequest(p.file, 5));
    ASSERT_EQ(result.channelClassifications.size(), 5u);
    EXPECT_EQ(result.channelClassifications[3].kind, ChannelKind::mix);
    EXPECT_TRUE(result.channelClassifications[3].isPreMixed);
    const double overlap = (p.bobStart + p.annaEnd) / 2;
    EXPECT_EQ(trackAt(result, overlap), 4);
    bool named = false;
    for (const auto& block : result.blocks) {
        if (block.activeTrack == 4 && block.kind == BlockKind::mix) {
            named = named || block.reason == "multi-speaker (anna + bob) \xE2\x86\x92 Mix";
        }
        EXPECT_NE(block.activeTrack, 5);
    }
    EXPECT_TRUE(named);
    expectGainsFollowTheirPeaks(result, p.file);
}

TEST(SmartAudioRouterTest, AnalyzeAllRunsOnAWorkerPoolInRequestOrder) {
    ScopedTempFolder folder;
    std::vector<SmartAudioRouter::Request> requests;
    for (int i = 0; i < 6; ++i) {
        const auto file = folder / ("t" + std::to_string(i) + ".wav");
        ASSERT_TRUE(testing::writeChannels(file, {sine(2, -20 - i), sine(2, -60)}, kRouterRate));
        SmartAudioRouter::Request request;
        request.audioURL = file;
        request.channelCount = 2;
        request.blockSettings = SmartAudioBlockSettings{};
        requests.push_back(request);
    }
    const SmartAudioRouter router(std::nullopt);
    const auto results = router.analyzeAll(requests, 3);
    ASSERT_EQ(results.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(results[i], router.analyze(requests[i]));
        EXPECT_NEAR(results[i].tracks[0].averageLevelDB, -20.0 - i, 0.01);
    }
}

}  // namespace
}  // namespace korvel
