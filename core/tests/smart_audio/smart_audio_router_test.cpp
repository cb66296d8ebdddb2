#include "core/services/smart_audio/smart_audio_router.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

#include "core/audio/dsp.h"
#include "core/services/smart_audio/channel_classifier.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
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

// A voice-like test signal: a tone in bursts of 0.15 s every 0.25 s (four syllables a second,
// in step with the analysis windows, so that every window has the same level), scaled so that
// each window's RMS is `db`.
std::vector<float> syllables(double seconds, double db, double frequency = 440,
                             int rate = kRouterRate) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    const double amplitude = std::pow(10.0, db / 20.0) * std::sqrt(2.0) / std::sqrt(0.6);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        if (std::fmod(t, 0.25) < 0.15) {
            out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * t));
        }
    }
    return out;
}

// Adds `source` × 10^(db/20) into `target` (at the router tests' rate) from `atSeconds` on.
void mixIn48k(std::vector<float>& target, const std::vector<float>& source, double atSeconds,
              double db) {
    const auto offset = static_cast<size_t>(atSeconds * kRouterRate);
    const auto gain = static_cast<float>(std::pow(10.0, db / 20.0));
    for (size_t i = 0; i < source.size() && offset + i < target.size(); ++i)
        target[offset + i] += gain * source[i];
}

SmartAudioResult analyzeFile(const std::filesystem::path& file, SmartAudioRouter::Request request) {
    request.audioURL = file;
    return SmartAudioRouter(std::nullopt).analyze(request);
}

TEST(SmartAudioRouterTest, TrackCountsGatedRadioAndSuggestions) {
    ScopedTempFolder folder;
    // Two channels: a speaking track at −30 dBFS that pauses, and one at −8.3 dBFS.
    std::vector<float> quiet = syllables(8, -30);
    for (size_t i = kRouterRate * 6; i < quiet.size(); ++i) quiet[i] = 0;  // gated radio: digital zero
    const std::vector<float> loud = syllables(8, -8.3);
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
    EXPECT_EQ(result.tracks[1].speechRatio, 1.0f);
    EXPECT_FALSE(result.tracks[1].volumeGainDB);             // 0.3 dB off the target
    EXPECT_TRUE(result.tracks[0].voiceIsolationAmount);      // custom ignores the SNR threshold
    EXPECT_EQ(result.tracks[0].loudnessUniformity, 0.5f);
    for (size_t t : {2u, 3u}) {
        EXPECT_EQ(result.tracks[t].speechRatio, 0.0f);
        EXPECT_EQ(result.tracks[t].estimatedSNR, 60.0f);
        EXPECT_EQ(result.tracks[t].averageLevelDB, -200.0f);
        EXPECT_FALSE(result.tracks[t].hasAdjustments());
    }
    EXPECT_EQ(result.bestTrackIndex, 1);  // an even level has no SNR and scores 0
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

TEST(SmartAudioRouterTest, AOneHourTakeIsRoutedToItsEnd) {
    ScopedTempFolder folder;
    // Two speakers take turns, a line of 6 s every 10 s, for an hour; a tiny sample rate keeps
    // the file small.
    const int rate = 400;
    const double length = 3600;
    std::vector<std::vector<float>> lavs(2, std::vector<float>(static_cast<size_t>(length * rate)));
    const std::vector<float> line = syllables(6, -20, 100, rate);
    for (int k = 0; k * 10 < length; ++k) {
        auto& lav = lavs[static_cast<size_t>(k % 2)];
        std::copy(line.begin(), line.end(), lav.begin() + static_cast<long>(k) * 10 * rate);
    }
    const auto file = folder / "hour.wav";
    ASSERT_TRUE(testing::writeChannels(file, lavs, rate));
    SmartAudioRouter::Request request;
    request.channelCount = 2;
    request.ixmlTracks = {{1, "Lav - Anna"}, {2, "Lav - Bob"}};
    request.blockSettings = SmartAudioBlockSettings{};
    const SmartAudioResult result = analyzeFile(file, request);
    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(result.blocks.front().startSeconds, 0.0);
    EXPECT_EQ(result.blocks.back().endSeconds, length);
    EXPECT_NEAR(result.tracks[0].speechRatio, 0.3, 0.01);
    // The lines of the last minutes still follow their speakers.
    for (double start = length - 60; start < length; start += 10) {
        const int64_t speaker = static_cast<int64_t>(start / 10) % 2 + 1;
        for (const auto& block : result.blocks) {
            if (block.endSeconds > start + 1 && block.startSeconds < start + 5) {
                EXPECT_EQ(block.activeTrack, speaker) << start;
            }
        }
    }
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

// Production recordings made of espeak-ng speech. 12 kHz keeps them small and speech intact.
constexpr int kTakeRate = 12000;

struct Voices {
    std::vector<float> anna, bob;
};

std::optional<Voices> synthesizeVoices(const std::filesystem::path& folder) {
    if (!testing::haveTool("espeak-ng") || !testing::haveTool("sox")) return std::nullopt;
    auto anna = testing::synthesizeSpeech(
        folder, "anna", "The boat leaves at nine tonight and we must all be on it", "en+f3",
        kTakeRate);
    auto bob = testing::synthesizeSpeech(
        folder, "bob", "Then pack the maps and the lamp before the rain starts again", "en+m3",
        kTakeRate);
    if (!anna || !bob) return std::nullopt;
    return Voices{std::move(*anna), std::move(*bob)};
}

// A track a take may carry besides its microphones, to tempt the routing.
enum class Extra { none, hum30, hum45, hiss, timecode, hotLav };

const char* nameOf(Extra extra) {
    switch (extra) {
        case Extra::none: return "none";
        case Extra::hum30: return "hum at -30 dBFS";
        case Extra::hum45: return "hum at -45 dBFS";
        case Extra::hiss: return "hiss at -48 dBFS";
        case Extra::timecode: return "timecode";
        case Extra::hotLav: return "lav 22 dB too hot";
    }
    return "";
}

// Who speaks when, and on which tracks. Tracks are made by name: "Boom" hears both actors
// through room noise; "Lav - Anna" and "Lav - Bob" their actor, with the other as bleed; a name
// holding "Mix" the sum of the lavs; "Radio 4" digital silence; any other name carries `extra`.
struct Staging {
    double lead = 0.5;         // room tone before the first line, seconds
    int lines = 2;             // alternating Anna, Bob, Anna, …
    double gap = 2.0;          // between lines, seconds; negative: they overlap
    double length = 0;         // seconds; 0: the last line's end and half a second
    double boomSpeechDB = -30;
    double bleedDB = -40;
    std::vector<std::string> tracks{"Boom", "Lav - Anna", "Lav - Bob", "Radio 4"};
    Extra extra = Extra::none;
};

struct Line {
    int speaker = 0;  // 0 Anna, 1 Bob
    double start = 0, end = 0;
};

struct Take {
    std::filesystem::path file;
    std::vector<Line> lines;
    std::vector<std::string> tracks;

    int64_t track(const std::string& name) const {
        const auto at = std::find(tracks.begin(), tracks.end(), name);
        return at == tracks.end() ? 0 : at - tracks.begin() + 1;
    }
};

// Adds `source` × 10^(db/20) into `target` from `atSeconds` on.
void mixIn(std::vector<float>& target, const std::vector<float>& source, double atSeconds,
           double db) {
    const auto offset = static_cast<size_t>(atSeconds * kTakeRate);
    const auto gain = static_cast<float>(std::pow(10.0, db / 20.0));
    for (size_t i = 0; i < source.size() && offset + i < target.size(); ++i) {
        target[offset + i] += gain * source[i];
    }
}

// Room noise at about `db` dBFS RMS, cheap to make.
std::vector<float> roomTone(size_t frames, double db) {
    std::vector<float> out(frames);
    const auto amplitude = static_cast<float>(std::pow(10.0, db / 20.0) * std::sqrt(3.0));
    uint32_t state = 12345;
    for (float& s : out) {
        state = state * 1664525u + 1013904223u;
        s = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

std::vector<float> extraSignal(Extra extra, const std::vector<float>& annaLav, size_t frames) {
    std::vector<float> out(frames);
    const double rate = kTakeRate;
    switch (extra) {
        case Extra::none:
            break;
        case Extra::hum30:
        case Extra::hum45: {
            // Mains hum with its second and third harmonics, at the given RMS level.
            const double rms = std::pow(10.0, (extra == Extra::hum30 ? -30 : -45) / 20.0);
            const double amplitude = rms * std::sqrt(2.0) / std::sqrt(1 + 0.25 + 0.09);
            for (size_t i = 0; i < frames; ++i) {
                const double t = static_cast<double>(i) / rate;
                out[i] = static_cast<float>(amplitude * (std::sin(2 * M_PI * 50 * t) +
                                                         0.5 * std::sin(2 * M_PI * 100 * t) +
                                                         0.3 * std::sin(2 * M_PI * 150 * t)));
            }
            break;
        }
        case Extra::hiss:
            out = roomTone(frames, -48);
            break;
        case Extra::timecode:
            out = testing::linearTimecode(frames, kTakeRate, -18);
            break;
        case Extra::hotLav:
            // A second transmitter on Anna, 22 dB too hot: it clips at full scale.
            for (size_t i = 0; i < frames; ++i) {
                out[i] = std::clamp(annaLav[i] * static_cast<float>(std::pow(10.0, 22 / 20.0)),
                                    -1.0f, 1.0f);
            }
            break;
    }
    return out;
}

Take makeTake(const std::filesystem::path& folder, const Voices& voices, const Staging& staging,
              const std::string& name = "take") {
    Take take;
    take.tracks = staging.tracks;
    double at = staging.lead;
    for (int k = 0; k < staging.lines; ++k) {
        const auto& voice = k % 2 == 0 ? voices.anna : voices.bob;
        const double end = at + static_cast<double>(voice.size()) / kTakeRate;
        take.lines.push_back({k % 2, at, end});
        at = end + staging.gap;
    }
    const double length = staging.length > 0 ? staging.length : take.lines.back().end + 0.5;
    const auto frames = static_cast<size_t>(length * kTakeRate);
    std::vector<float> boom = roomTone(frames, -62), lav[2] = {std::vector<float>(frames),
                                                                std::vector<float>(frames)};
    for (const Line& line : take.lines) {
        const auto& voice = line.speaker == 0 ? voices.anna : voices.bob;
        mixIn(boom, voice, line.start, staging.boomSpeechDB);
        mixIn(lav[line.speaker], voice, line.start, 0);
        mixIn(lav[1 - line.speaker], voice, line.start, staging.bleedDB);
    }
    std::vector<std::vector<float>> channels;
    for (const std::string& track : staging.tracks) {
        if (track == "Boom") {
            channels.push_back(boom);
        } else if (track == "Lav - Anna" || track == "Lav - Bob") {
            channels.push_back(lav[track == "Lav - Anna" ? 0 : 1]);
        } else if (track.find("Mix") != std::string::npos) {
            std::vector<float> mix(frames);
            for (size_t i = 0; i < frames; ++i) mix[i] = 0.5f * (lav[0][i] + lav[1][i]);
            channels.push_back(std::move(mix));
        } else if (track == "Radio 4") {
            channels.emplace_back(frames);
        } else {
            channels.push_back(extraSignal(staging.extra, lav[0], frames));
        }
    }
    take.file = folder / (name + ".wav");
    testing::writeChannels(take.file, channels, kTakeRate);
    return take;
}

// Every routed block's gain is the formula's answer for the peak of its track over the block.
void expectGainsFollowTheirPeaks(const SmartAudioResult& result,
                                 const std::filesystem::path& file) {
    double rate = 0;
    const auto channels = testing::readChannels(file, &rate);
    for (const auto& block : result.blocks) {
        if (block.kind == BlockKind::silence || block.activeTrack == 0) {
            EXPECT_EQ(block.gainMultiplier, 1.0);
            continue;
        }
        const auto& track = channels[static_cast<size_t>(block.activeTrack - 1)];
        const auto window = static_cast<size_t>(rate / 4);
        const auto first = static_cast<size_t>(std::llround(block.startSeconds * 4)) * window;
        const auto last =
            std::min(track.size(), static_cast<size_t>(std::llround(block.endSeconds * 4)) * window);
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

// Routing on, with the take's track names as the recorder's iXML chunk gives them.
SmartAudioRouter::Request routingRequest(const Take& take) {
    SmartAudioRouter::Request request;
    request.channelCount = static_cast<int64_t>(take.tracks.size());
    for (size_t i = 0; i < take.tracks.size(); ++i)
        request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, take.tracks[i]});
    request.blockSettings = SmartAudioBlockSettings{};
    return request;
}

int64_t trackAt(const SmartAudioResult& result, double seconds) {
    for (const auto& block : result.blocks) {
        if (block.startSeconds <= seconds && seconds < block.endSeconds) return block.activeTrack;
    }
    return -1;
}

// The blocks over the heart of each line (its first and last half second left out) route it
// to one of the tracks `allowed` gives for it, never as silence.
template <typename Allowed>
void expectLinesRouted(const SmartAudioResult& result, const Take& take, Allowed allowed,
                       const std::string& what) {
    for (const Line& line : take.lines) {
        const std::set<int64_t> tracks = allowed(line);
        for (const auto& block : result.blocks) {
            if (block.endSeconds <= line.start + 0.5 || block.startSeconds >= line.end - 0.5) continue;
            EXPECT_TRUE(tracks.contains(block.activeTrack) && block.kind != BlockKind::silence)
                << what << ": line of " << (line.speaker == 0 ? "Anna" : "Bob") << " at "
                << line.start << " s routed to T" << block.activeTrack << " ("
                << rawValue(block.kind) << ", " << block.reason << ")";
        }
    }
}

TEST(SmartAudioRouterTest, PolyphonicRecordingRoutesEachSpeakerToTheirLav) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    // Long silences: no track speaks in 40 % of the take, so each window is decided alone.
    const Take take = makeTake(folder.path(), *voices, Staging{.length = 24});
    SmartAudioRouter::Request request = routingRequest(take);
    ASSERT_EQ(request.ixmlTracks.size(), 4u);
    const SmartAudioResult result = analyzeFile(take.file, request);

    ASSERT_EQ(result.channelClassifications.size(), 4u);
    EXPECT_EQ(result.channelClassifications[0].kind, ChannelKind::boom);
    EXPECT_EQ(result.channelClassifications[1].kind, ChannelKind::lav);
    EXPECT_EQ(result.channelClassifications[1].speakerName, "anna");
    EXPECT_EQ(result.channelClassifications[2].speakerName, "bob");
    EXPECT_EQ(result.channelClassifications[3].kind, ChannelKind::unknown);
    EXPECT_EQ(result.channelClassifications[3].speakerName, "radio 4");

    ASSERT_FALSE(result.blocks.empty());
    expectLinesRouted(result, take, [](const Line& l) { return std::set<int64_t>{l.speaker + 2}; },
                      "per window");
    EXPECT_EQ(trackAt(result, 22.0), 1);  // nobody speaks: the boom is kept, as silence
    for (const auto& block : result.blocks) {
        EXPECT_NE(block.activeTrack, 4);
        EXPECT_GT(block.durationSeconds(), 0);
    }
    EXPECT_EQ(result.tracks[3].averageLevelDB, -200.0f);  // digital silence, floored at 1e-10
    expectGainsFollowTheirPeaks(result, take.file);
}

TEST(SmartAudioRouterTest, TakeDefaultOnTheBoomWithLavOverrides) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    // Short silences: the boom hears speech in most of the take and becomes its default; each
    // lav is more than 10 dB louder than the boom while its actor speaks.
    const Take take =
        makeTake(folder.path(), *voices, Staging{.gap = 0.2, .boomSpeechDB = -26});
    SmartAudioRouter::Request request = routingRequest(take);
    request.blockSettings->blockMode = BlockMode::standard;
    const SmartAudioResult result = analyzeFile(take.file, request);
    ASSERT_FALSE(result.blocks.empty());
    EXPECT_EQ(trackAt(result, (take.lines[0].start + take.lines[0].end) / 2), 2);
    EXPECT_EQ(trackAt(result, (take.lines[1].start + take.lines[1].end) / 2), 3);
    bool sawOverride = false;
    for (const auto& block : result.blocks) {
        // A line's block may carry the reason of the pause absorbed before it.
        if (block.kind == BlockKind::lav &&
            (block.reason.rfind("override: lav T", 0) == 0 ||
             block.reason.rfind("smoothed: short silence absorbed into T", 0) == 0))
            sawOverride = true;
        EXPECT_NE(block.activeTrack, 4);
    }
    EXPECT_TRUE(sawOverride);
    EXPECT_EQ(result.blocks.front().startSeconds, 0.0);
    expectGainsFollowTheirPeaks(result, take.file);

    // The candidate set keeps excluded tracks out of the routing entirely.
    request.candidateTracks = {1, 4};
    for (const auto& block : analyzeFile(take.file, request).blocks) {
        EXPECT_TRUE(block.activeTrack == 1 || block.activeTrack == 4 || block.activeTrack == 0);
    }
}

TEST(SmartAudioRouterTest, TwoActorsTalkingAtOnceGoToTheMixAndAreNeverSilence) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    // After a long silence the actors talk over each other for 3.5 s, in a take long enough to
    // be decided window by window. Close together, each lav hears the other nearly as loud;
    // apart, each mostly its own actor.
    for (double bleed : {-1.0, -20.0}) {
        for (bool withMix : {true, false}) {
            // Both lines start after 4 s of room tone.
            Staging staging{.lead = 4.0, .gap = -3.5, .length = 24, .bleedDB = bleed};
            staging.tracks = {"Boom", "Lav - Anna", "Lav - Bob", "Radio 4"};
            if (withMix) staging.tracks.insert(staging.tracks.begin() + 3, "Mix");
            const Take take = makeTake(folder.path(), *voices, staging);
            const std::string what = "bleed " + std::to_string(bleed) + (withMix ? ", mix" : "");
            const SmartAudioRouter::Request request = routingRequest(take);
            const SmartAudioResult result = analyzeFile(take.file, request);
            const double from = take.lines[1].start, to = take.lines[0].end;
            ASSERT_NEAR(to - from, 3.5, 0.01);
            bool sawMix = false;
            for (const auto& block : result.blocks) {
                if (block.endSeconds <= from || block.startSeconds >= to) continue;
                EXPECT_NE(block.kind, BlockKind::silence) << what << ": " << block.reason;
                EXPECT_NE(block.activeTrack, take.track("Radio 4")) << what;
                sawMix = sawMix || block.activeTrack == take.track("Mix");
            }
            if (withMix && bleed > -6) {
                EXPECT_TRUE(sawMix) << what;
                EXPECT_EQ(trackAt(result, (from + to) / 2), take.track("Mix")) << what;
            }
        }
    }
}

TEST(SmartAudioRouterTest, ExtraTracksNeverWinALine) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    // Two lavs, a boom and a mix, the speech moving between the speakers, and one track more:
    // mains hum, hiss, a timecode signal or a second lav on Anna recorded 22 dB too hot. With
    // short pauses the take routes on a default track; with long ones window by window.
    for (Extra extra : {Extra::hum30, Extra::hum45, Extra::hiss, Extra::timecode, Extra::hotLav}) {
        for (double gap : {0.4, 8.0}) {
            Staging staging{.lines = 3, .gap = gap, .extra = extra};
            const std::string extraName = extra == Extra::hotLav ? "Lav - Anna 2" : "Lav 3";
            staging.tracks = {"Boom", "Lav - Anna", "Lav - Bob", "Mix", extraName};
            const Take take = makeTake(folder.path(), *voices, staging);
            const SmartAudioResult result = analyzeFile(take.file, routingRequest(take));
            const std::string what =
                std::string(nameOf(extra)) + ", pauses of " + std::to_string(gap) + " s";
            ASSERT_FALSE(result.blocks.empty()) << what;
            const int64_t extraTrack = take.track(extraName);
            const int64_t mix = take.track("Mix");
            expectLinesRouted(
                result, take,
                [&](const Line& l) { return std::set<int64_t>{l.speaker + 2, mix}; }, what);
            bool perWindow = false;
            for (const auto& block : result.blocks) {
                EXPECT_NE(block.activeTrack, extraTrack) << what << ": " << block.reason;
                perWindow = perWindow || block.reason.starts_with("score ");
            }
            EXPECT_EQ(perWindow, gap > 1) << what;
            if (extra != Extra::hotLav) {
                EXPECT_EQ(result.tracks[static_cast<size_t>(extraTrack - 1)].speechRatio, 0.0f)
                    << what;
            }
        }
    }
}

TEST(SmartAudioRouterTest, AMixPairBesideLavsLeavesSingleSpeakerLinesOnTheLavs) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    // Long pauses: no track speaks in 40 % of the take, so each window is decided alone.
    Staging staging{.gap = 11.0};
    staging.tracks = {"Mix L", "Mix R", "Lav - Anna", "Lav - Bob"};
    const Take take = makeTake(folder.path(), *voices, staging);
    const SmartAudioResult result = analyzeFile(take.file, routingRequest(take));
    ASSERT_EQ(result.channelClassifications.size(), 4u);
    EXPECT_EQ(result.channelClassifications[0].kind, ChannelKind::mix);
    EXPECT_EQ(result.channelClassifications[1].kind, ChannelKind::mix);
    expectLinesRouted(result, take, [](const Line& l) { return std::set<int64_t>{l.speaker + 3}; },
                      "Mix L and Mix R");
    for (const auto& block : result.blocks) {
        EXPECT_EQ(block.reason.find("multi-speaker"), std::string::npos) << block.reason;
    }
}

// A take whose speaker moves from the boom to Lav 2 to Lav 1, each line also heard at a lower
// level by the other microphones; channel 4 ("Lav 3", its transmitter off) carries only mains
// hum and channel 5, unnamed, is dead. Written as a 24-bit Broadcast Wave file with every
// sample scaled by `gainDB`; at 0 dB the lavs peak near −6 dBFS, as recorded on set.
struct MovingSpeakerTake {
    std::filesystem::path file;
    std::vector<Line> lines;  // `speaker` is the track that should carry the line
    std::vector<std::string> names{"Boom", "Lav 1", "Lav 2", "Lav 3", ""};
};

MovingSpeakerTake makeMovingSpeakerTake(const std::filesystem::path& folder, const Voices& voices,
                                        double gap, double gainDB) {
    MovingSpeakerTake take;
    struct Spoken {
        const std::vector<float>* voice;
        int track;  // 1 boom, 2 Lav 1, 3 Lav 2
    };
    const Spoken spoken[] = {{&voices.anna, 1}, {&voices.bob, 3}, {&voices.anna, 2}};
    double at = 0.5;
    for (const Spoken& s : spoken) {
        const double end = at + static_cast<double>(s.voice->size()) / kTakeRate;
        take.lines.push_back({s.track, at, end});
        at = end + gap;
    }
    const auto frames = static_cast<size_t>((take.lines.back().end + 2.0) * kTakeRate);
    std::vector<std::vector<float>> channels{roomTone(frames, -60), roomTone(frames, -72),
                                             roomTone(frames, -72),
                                             extraSignal(Extra::hum45, {}, frames),
                                             std::vector<float>(frames)};
    for (size_t k = 0; k < 3; ++k) {
        const Spoken& s = spoken[k];
        const double start = take.lines[k].start;
        // The boom hears its own speaker best and the lav speakers from further off; a lav
        // hears its own speaker close and the others as bleed.
        mixIn(channels[0], *s.voice, start, s.track == 1 ? -12 : -20);
        mixIn(channels[1], *s.voice, start, s.track == 2 ? -3 : -24);
        mixIn(channels[2], *s.voice, start, s.track == 3 ? -3 : -24);
    }
    const auto gain = static_cast<float>(std::pow(10.0, gainDB / 20.0));
    for (auto& channel : channels) {
        for (float& sample : channel) sample *= gain;
    }
    take.file = folder / ("moving " + std::to_string(static_cast<int>(gap * 10)) + " " +
                          std::to_string(static_cast<int>(gainDB)) + ".wav");
    testing::writeBwfWithTrackNames(take.file, channels, take.names, kTakeRate);
    return take;
}

TEST(SmartAudioRouterTest, RoutingDoesNotDependOnTheRecordingLevel) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    // Short pauses route on the boom as the take default, long ones window by window; either
    // way the same take recorded 6 or 12 dB quieter routes the same blocks to the same tracks.
    for (double gap : {0.4, 6.0}) {
        std::optional<std::vector<std::tuple<double, double, int64_t, BlockKind>>> asRecorded;
        for (double gainDB : {0.0, -6.0, -12.0}) {
            const MovingSpeakerTake take =
                makeMovingSpeakerTake(folder.path(), *voices, gap, gainDB);
            SmartAudioRouter::Request request;
            request.channelCount = 5;
            for (size_t i = 0; i < take.names.size(); ++i)
                request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, take.names[i]});
            request.blockSettings = SmartAudioBlockSettings{};
            const SmartAudioResult result = analyzeFile(take.file, request);
            const std::string what =
                "pauses of " + std::to_string(gap) + " s at " + std::to_string(gainDB) + " dB";
            ASSERT_FALSE(result.blocks.empty()) << what;

            for (const Line& line : take.lines) {
                for (const auto& block : result.blocks) {
                    if (block.endSeconds <= line.start + 0.5 || block.startSeconds >= line.end - 0.5)
                        continue;
                    EXPECT_EQ(block.activeTrack, line.speaker)
                        << what << ": line at " << line.start << " s (" << block.reason << ")";
                    EXPECT_NE(block.kind, BlockKind::silence) << what << ": " << block.reason;
                }
            }
            std::vector<std::tuple<double, double, int64_t, BlockKind>> routing;
            for (const auto& block : result.blocks) {
                EXPECT_NE(block.activeTrack, 4) << what << ": the hum never carries a line";
                EXPECT_NE(block.activeTrack, 5) << what << ": the dead channel never does";
                routing.emplace_back(block.startSeconds, block.endSeconds, block.activeTrack,
                                     block.kind);
            }
            EXPECT_EQ(result.activeTracks, (std::set<int64_t>{1, 2, 3})) << what;
            if (!asRecorded) {
                asRecorded = routing;
            } else {
                EXPECT_EQ(routing, *asRecorded) << what;
            }
        }
    }
}

TEST(SmartAudioRouterTest, AHotLavOnTheFirstSecondLeavesTheCleanLavsActive) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    const auto slate =
        testing::synthesizeSpeech(folder.path(), "carl", "Go on then", "en+m1", kTakeRate);
    if (!voices || !slate) GTEST_SKIP() << "espeak-ng or sox missing";
    // Carl's lav, set hot, hears everyone: its own short line in the first second, then Anna
    // and Bob taking turns on their clean lavs for 30 s, louder on it than on their own lavs.
    const double length = 30;
    const auto frames = static_cast<size_t>(length * kTakeRate);
    std::vector<std::vector<float>> channels{roomTone(frames, -72), roomTone(frames, -72),
                                             roomTone(frames, -58)};
    mixIn(channels[2], *slate, 0.1, 0);
    std::vector<Line> lines;
    for (double at = 0.1 + static_cast<double>(slate->size()) / kTakeRate + 0.3;;) {
        const int speaker = static_cast<int>(lines.size() % 2);
        const auto& voice = speaker == 0 ? voices->anna : voices->bob;
        const double end = at + static_cast<double>(voice.size()) / kTakeRate;
        if (end > length - 0.3) break;
        lines.push_back({speaker, at, end});
        mixIn(channels[static_cast<size_t>(speaker)], voice, at, -12);
        mixIn(channels[static_cast<size_t>(1 - speaker)], voice, at, -32);
        mixIn(channels[2], voice, at, -16);
        at = end + 0.3;
    }
    ASSERT_GE(lines.size(), 6u);
    const std::vector<std::string> names{"Lav - Anna", "Lav - Bob", "Lav - Carl"};
    const auto file = folder / "hot.wav";
    testing::writeBwfWithTrackNames(file, channels, names, kTakeRate);
    SmartAudioRouter::Request request;
    request.channelCount = 3;
    for (size_t i = 0; i < names.size(); ++i)
        request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, names[i]});
    request.blockSettings = SmartAudioBlockSettings{};
    const SmartAudioResult result = analyzeFile(file, request);
    ASSERT_FALSE(result.blocks.empty());

    // Both clean lavs carry their lines and stay active; Carl's lav keeps his line, which no
    // other track carries.
    EXPECT_TRUE(result.activeTracks.contains(1));
    EXPECT_TRUE(result.activeTracks.contains(2));
    EXPECT_TRUE(result.activeTracks.contains(3));
    EXPECT_EQ(trackAt(result, 0.5), 3);
    size_t onTheirLav = 0;
    for (const Line& line : lines)
        if (trackAt(result, (line.start + line.end) / 2) == line.speaker + 1) ++onTheirLav;
    EXPECT_EQ(onTheirLav, lines.size());
}

// The analysis written plainly, one channel and one window at a time, from samples that
// libsndfile converts itself: the reference for the analysis, which reads the recording in
// long blocks, converts its samples itself and measures up to eight channels side by side.
struct PlainAnalysis {
    std::vector<SmartAudioBlockRouter::PerWindowFrame> frames;
    std::vector<ChannelStats> stats;
    std::vector<int64_t> speechWindows;
    std::vector<float> estimatedSNR;
};

PlainAnalysis analysePlainly(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr) return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    const auto channels = static_cast<size_t>(info.channels);
    const auto window = static_cast<size_t>(info.samplerate / 4);
    const size_t windows = static_cast<size_t>(info.frames) / window;
    constexpr int kSteps = 12;

    struct Cues {
        std::array<float, kSteps> steps{};
        double energy = 0, band = 0;
    };
    PlainAnalysis out;
    std::vector<std::vector<SmartAudioBlockRouter::WindowMetrics>> entries(windows);
    for (size_t c = 0; c < channels; ++c) {
        Biquad high(Biquad::highPass(250, info.samplerate));
        Biquad low(info.samplerate > 4000 / 0.45 ? Biquad(Biquad::lowPass(4000, info.samplerate))
                                                 : Biquad());
        std::vector<Cues> cues(windows);
        float rmsSum = 0, zcrSum = 0, maxPeak = 0;
        for (size_t w = 0; w < windows; ++w) {
            auto at = [&](size_t f) { return samples[(w * window + f) * channels + c]; };
            SmartAudioBlockRouter::WindowMetrics m;
            m.trackIndex = static_cast<int32_t>(c) + 1;
            double squares = 0;
            int64_t crossings = 0;
            for (size_t f = 0; f < window; ++f) {
                squares += static_cast<double>(at(f)) * at(f);
                m.peakAbs = std::max(m.peakAbs, std::abs(at(f)));
                if (f > 0 && (at(f) >= 0) != (at(f - 1) >= 0)) ++crossings;
            }
            m.rms = static_cast<float>(std::sqrt(squares / static_cast<double>(window)));
            const size_t step = window / kSteps;
            for (size_t k = 0; k < kSteps; ++k) {
                double band = 0;
                const size_t last = k + 1 == kSteps ? window : (k + 1) * step;
                for (size_t f = k * step; f < last; ++f) {
                    const double y = low.process(high.process(at(f)));
                    band += y * y;
                    cues[w].energy += static_cast<double>(at(f)) * at(f);
                }
                cues[w].band += band;
                const double mean = band / static_cast<double>(last - k * step);
                cues[w].steps[k] =
                    static_cast<float>(mean > 0 ? std::max(10 * std::log10(mean), -100.0) : -100.0);
            }
            rmsSum += m.rms;
            zcrSum += static_cast<float>(crossings) / static_cast<float>(window);
            maxPeak = std::max(maxPeak, m.peakAbs);
            entries[w].push_back(m);
        }
        // Clipped: two runs of three samples or more held within 2^-12 of the window's peak,
        // which is the channel's peak over the whole take.
        auto nearPeak = [](float level, float peak) { return level >= peak - peak * 0x1p-12f; };
        for (size_t w = 0; w < windows; ++w) {
            auto& m = entries[w][c];
            if (!(m.peakAbs > 1e-6f) || !nearPeak(m.peakAbs, maxPeak)) continue;
            int runs = 0;
            size_t run = 0;
            for (size_t f = 0; f < window; ++f) {
                run = nearPeak(std::abs(samples[(w * window + f) * channels + c]), m.peakAbs)
                          ? run + 1
                          : 0;
                if (run == 3) ++runs;
            }
            m.clipped = runs >= 2;
        }
        // Moves like speech: a rise of 6 dB over the quietest step within two windows either
        // side, at least two syllable swings there and a tenth of the energy in the band.
        for (size_t w = 0; w < windows; ++w) {
            const size_t from = w >= 2 ? w - 2 : 0, to = std::min(w + 2, windows - 1);
            float quietest = 1e9f;
            double energy = 0, band = 0;
            std::vector<float> levels;
            for (size_t k = from; k <= to; ++k) {
                for (float level : cues[k].steps) {
                    quietest = std::min(quietest, level);
                    levels.push_back(level);
                }
                energy += cues[k].energy;
                band += cues[k].band;
            }
            int rises = 0;
            bool falling = false;
            float extreme = levels.front();
            for (float level : levels) {
                if (!falling && level < (extreme = std::max(extreme, level)) - 6) {
                    falling = true;
                    extreme = level;
                } else if (falling && level > (extreme = std::min(extreme, level)) + 6) {
                    falling = false;
                    extreme = level;
                    ++rises;
                }
            }
            const float loudest = *std::max_element(cues[w].steps.begin(), cues[w].steps.end());
            entries[w][c].hasSpeech =
                loudest - quietest >= 6 && energy > 0 && band / energy >= 0.1 && rises >= 2;
        }
        ChannelStats stats;
        stats.trackIndex = static_cast<int64_t>(c) + 1;
        stats.averageRMS = rmsSum / static_cast<float>(windows);
        stats.peakRMS = maxPeak;
        stats.spectralWidth = zcrSum / static_cast<float>(windows);
        stats.dynamicRangeDB =
            maxPeak > 1e-6f ? 20 * std::log10(maxPeak / std::max(stats.averageRMS, 1e-6f)) : 0;
        out.stats.push_back(stats);
        // The quieter end of the levels against their mean: the mean of the quietest quarter.
        float snr = 60;
        if (windows >= 4) {
            std::vector<float> sorted;
            for (const auto& frame : entries) sorted.push_back(frame[c].rms);
            std::sort(sorted.begin(), sorted.end());
            float floor = 0;
            for (size_t i = 0; i < windows / 4; ++i) floor += sorted[i];
            floor /= static_cast<float>(windows / 4);
            if (floor > 0)
                snr = 20 * std::log10(std::max(stats.averageRMS, 1e-10f) / std::max(floor, 1e-10f));
        }
        out.estimatedSNR.push_back(snr);
    }
    // Loud enough: within 40 dB of the take's loudest speech, the highest over the tracks of
    // the level that a tenth of their speech-like windows reach.
    float loudest = 0;
    for (size_t c = 0; c < channels; ++c) {
        std::vector<float> levels;
        for (const auto& frame : entries)
            if (frame[c].hasSpeech && frame[c].rms > 1e-6f) levels.push_back(frame[c].rms);
        std::sort(levels.begin(), levels.end());
        if (!levels.empty())
            loudest = std::max(loudest, levels[std::min(levels.size() - 1, levels.size() * 9 / 10)]);
    }
    out.speechWindows.assign(channels, 0);
    for (auto& frame : entries) {
        for (size_t c = 0; c < channels; ++c) {
            auto& m = frame[c];
            m.hasSpeech = m.hasSpeech && m.rms > 1e-6f && m.rms >= loudest * std::pow(10.0f, -2.0f);
            if (m.hasSpeech) ++out.speechWindows[c];
        }
    }
    for (size_t c = 0; c < channels; ++c) {
        out.stats[c].speechRatio =
            static_cast<float>(out.speechWindows[c]) / static_cast<float>(windows);
    }
    for (size_t w = 0; w < windows; ++w)
        out.frames.emplace_back(static_cast<int64_t>(w), std::move(entries[w]));
    return out;
}

// Analyses `file` with routing on, tracks named `names`, and expects the reported measures and
// the routing to be exactly those of the plain reference.
void expectAnalysedAsPlainly(const std::filesystem::path& file,
                             const std::vector<std::string>& names, const std::string& what) {
    SmartAudioRouter::Request request;
    request.channelCount = static_cast<int64_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, names[i]});
    request.blockSettings = SmartAudioBlockSettings{};
    const SmartAudioResult result = analyzeFile(file, request);

    const PlainAnalysis plain = analysePlainly(file);
    ASSERT_EQ(plain.stats.size(), names.size()) << what;
    ASSERT_EQ(result.tracks.size(), names.size()) << what;
    for (size_t c = 0; c < names.size(); ++c) {
        const std::string track = what + " T" + std::to_string(c + 1);
        EXPECT_EQ(result.tracks[c].averageLevelDB,
                  20 * std::log10(std::max(plain.stats[c].averageRMS, 1e-10f)))
            << track;
        EXPECT_EQ(result.tracks[c].speechRatio, plain.stats[c].speechRatio) << track;
        EXPECT_EQ(result.tracks[c].estimatedSNR, plain.estimatedSNR[c]) << track;
    }
    const auto classes =
        ChannelClassifier::classify(request.channelCount, request.ixmlTracks, plain.stats);
    EXPECT_EQ(result.channelClassifications, classes) << what;
    const auto routing = SmartAudioBlockRouter::computeBlocks(
        plain.frames, 0.25, classes, *request.blockSettings, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(result.blocks, routing.blocks) << what;
    EXPECT_EQ(result.activeTracks, routing.activeTracks) << what;
    EXPECT_EQ(result.detectedCharacter, routing.detected) << what;
}

TEST(SmartAudioRouterTest, TheAnalysisRoutesAsThePlainReference) {
    ScopedTempFolder folder;
    // Random takes: six 24-bit channels at 48 kHz whose speakers (bursts at syllable rate)
    // change at random, heard at random levels with random bleed and noise; lengths that end
    // within a window and within a block of reads.
    std::mt19937 random(20261215);
    for (int take = 0; take < 3; ++take) {
        const double seconds = 21.37 + 7 * take;
        const auto frames = static_cast<size_t>(seconds * kRouterRate);
        std::vector<std::vector<float>> channels;
        std::uniform_real_distribution<double> level(-40, -6), noise(-80, -50);
        for (int c = 0; c < 6; ++c) channels.push_back(roomTone(frames, noise(random)));
        std::uniform_int_distribution<int> who(0, 5);
        std::uniform_real_distribution<double> lineLength(0.5, 4);
        for (double at = 0; at < seconds;) {
            const int speaker = who(random);
            const double length = lineLength(random);
            const auto voice = syllables(length, level(random), 300 + 50 * speaker);
            for (int c = 0; c < 6; ++c) {
                mixIn48k(channels[static_cast<size_t>(c)], voice, at,
                         c == speaker ? 0 : -10 - 20 * std::generate_canonical<double, 32>(random));
            }
            at += length + lineLength(random) / 2;
        }
        channels[5].assign(frames, 0);  // a dead channel
        const std::vector<std::string> names{"Boom", "Lav 1", "Lav 2", "Mix", "", "Lav 4"};
        const auto file = folder / ("random" + std::to_string(take) + ".wav");
        testing::writeBwfWithTrackNames(file, channels, names, kRouterRate);
        expectAnalysedAsPlainly(file, names, "take " + std::to_string(take));
    }
}

// Random samples of every kind, on as many channels as fill no, one or more groups of channels
// measured side by side, at rates whose windows and steps do not divide evenly, as 24-bit and
// as float files; a take read from its raw 24-bit samples gives libsndfile's own values.
TEST(SmartAudioRouterTest, RandomInputOfAnyWidthIsAnalysedAsThePlainReference) {
    ScopedTempFolder folder;
    std::mt19937 random(4417);
    struct Case {
        int channels;
        int rate;
        bool float32;
    };
    for (const Case& c : {Case{1, 44100, false}, Case{3, 8000, false}, Case{8, 48000, false},
                          Case{11, 44100, false}, Case{9, 22050, true}}) {
        const double seconds = 6.3 + std::generate_canonical<double, 32>(random);
        const auto frames = static_cast<size_t>(seconds * c.rate);
        std::vector<std::vector<float>> channels(static_cast<size_t>(c.channels));
        std::normal_distribution<float> gauss;
        std::uniform_real_distribution<double> level(-90, 6);
        for (auto& channel : channels) {
            channel.resize(frames);
            // Stretches of a random level, some of them digital silence or driven into full
            // scale, and some bursts at syllable rate.
            for (size_t at = 0; at < frames;) {
                const auto length = static_cast<size_t>(
                    c.rate * (0.05 + 0.5 * std::abs(gauss(random) * gauss(random))));
                const double db = level(random);
                const bool silent = db<-80, bursts = db> - 30 && db < -10;
                const auto gain = static_cast<float>(std::pow(10.0, db / 20));
                for (size_t i = at; i < std::min(frames, at + length); ++i) {
                    const bool on = !bursts || (i - at) % static_cast<size_t>(c.rate / 4) <
                                                   static_cast<size_t>(c.rate * 0.15);
                    channel[i] =
                        silent || !on ? 0.0f : std::clamp(gain * gauss(random), -1.0f, 1.0f);
                }
                at += std::max<size_t>(length, 1);
            }
        }
        std::vector<std::string> names;
        for (int k = 0; k < c.channels; ++k)
            names.push_back(k == 0 ? "Boom" : k == 1 ? "Mix" : "Lav " + std::to_string(k));
        const std::string what = std::to_string(c.channels) + " channels at " +
                                 std::to_string(c.rate) + (c.float32 ? " float" : " 24-bit");
        const auto file = folder / (std::to_string(c.channels) + ".wav");
        if (c.float32) {
            ASSERT_TRUE(testing::writeChannels(file, channels, c.rate));
        } else {
            testing::writeBwfWithTrackNames(file, channels, names, c.rate);
        }
        expectAnalysedAsPlainly(file, names, what);
    }
}

// Random tones that sit on the edges of the speech test: just outside the speech band, where
// the band filters decide whether a tenth of the energy lies inside, in bursts at syllable rate
// whose level swings by about the 6 dB a syllable needs. A fault in the band filters, or a
// rounding of their recursions that differs from the plain path, flips some of these windows.
TEST(SmartAudioRouterTest, TonesOnTheEdgesOfTheSpeechTestAreAnalysedAsThePlainReference) {
    ScopedTempFolder folder;
    std::mt19937 random(1215);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const int rate : {16000, 48000}) {
        const int channelCount = 5;
        const auto frames = static_cast<size_t>(20.4 * rate);
        std::vector<std::vector<float>> channels(channelCount, std::vector<float>(frames));
        for (auto& channel : channels) {
            for (size_t at = 0; at < frames;) {
                const auto length = static_cast<size_t>(rate * (0.2 + 0.6 * unit(random)));
                const double frequency =
                    unit(random) < 0.5 ? 120 + 60 * unit(random) : 5500 + 2000 * unit(random);
                const double depth = std::pow(10.0, -(4 + 4 * unit(random)) / 20);
                const double syllables = 3 + 3 * unit(random);
                const double amplitude = std::pow(10.0, (-50 + 40 * unit(random)) / 20);
                for (size_t i = at; i < std::min(frames, at + length); ++i) {
                    const double t = static_cast<double>(i) / rate;
                    const double envelope = std::fmod(t * syllables, 1.0) < 0.5 ? 1.0 : depth;
                    channel[i] = static_cast<float>(amplitude * envelope *
                                                    std::sin(2 * M_PI * frequency * t));
                }
                at += std::max<size_t>(length, 1);
            }
        }
        const std::vector<std::string> names{"Boom", "Lav 1", "Lav 2", "Lav 3", "Mix"};
        const auto file = folder / ("edges" + std::to_string(rate) + ".wav");
        testing::writeBwfWithTrackNames(file, channels, names, rate);
        expectAnalysedAsPlainly(file, names, "edges at " + std::to_string(rate));
    }
}

// The recorders' own files (Sound Devices and Zoom, 24-bit at 48 kHz, lengths that end within a
// window) are measured and routed as the plain path does.
TEST(SmartAudioRouterTest, RecorderFilesAreAnalysedAsThePlainReference) {
    const std::filesystem::path shared = std::filesystem::path(KORVEL_SHARED_TESTDATA) / "bwf-real";
    if (!std::filesystem::is_directory(shared)) GTEST_SKIP() << "no recorder files";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
        if (!entry.is_regular_file()) continue;
        SF_INFO info{};
        SNDFILE* sound = sf_open(entry.path().c_str(), SFM_READ, &info);
        if (sound == nullptr) continue;
        sf_close(sound);
        std::vector<std::string> names;
        for (int c = 0; c < info.channels; ++c)
            names.push_back(c == 0 ? "Boom" : "Lav " + std::to_string(c));
        expectAnalysedAsPlainly(entry.path(), names, entry.path().filename().string());
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Takes of espeak-ng speech on a boom and two lavs, beside room noise, digital silence and a lav
// driven into clipping: the same measures and routing as the plain reference.
TEST(SmartAudioRouterTest, SpeechNoiseSilenceAndClippingAreAnalysedAsThePlainReference) {
    ScopedTempFolder folder;
    const auto voices = synthesizeVoices(folder.path());
    if (!voices) GTEST_SKIP() << "espeak-ng or sox missing";
    const std::vector<std::string> names{"Boom",  "Lav - Anna", "Lav - Bob",
                                         "Noise", "Radio 4",    "Lav - Hot"};
    for (const double gap : {1.5, -0.8}) {
        Staging staging;
        staging.lines = 4;
        staging.gap = gap;
        const auto frames = static_cast<size_t>(
            (staging.lead +
             2 * (voices->anna.size() + voices->bob.size()) / static_cast<double>(kTakeRate) +
             4 * std::max(gap, 0.0) + 1) *
            kTakeRate);
        std::vector<std::vector<float>> channels{
            roomTone(frames, -62), roomTone(frames, -70),      roomTone(frames, -70),
            roomTone(frames, -30), std::vector<float>(frames), std::vector<float>(frames)};
        double at = staging.lead;
        for (int line = 0; line < staging.lines; ++line) {
            const auto& voice = line % 2 == 0 ? voices->anna : voices->bob;
            mixIn(channels[0], voice, at, -30);
            mixIn(channels[1 + line % 2], voice, at, 0);
            mixIn(channels[2 - line % 2], voice, at, -40);
            mixIn(channels[5], voice, at, line % 2 == 0 ? 20 : -20);
            at += static_cast<double>(voice.size()) / kTakeRate + gap;
        }
        for (float& s : channels[5]) s = std::clamp(s, -1.0f, 1.0f);
        const auto file = folder / ("speech" + std::to_string(gap) + ".wav");
        testing::writeBwfWithTrackNames(file, channels, names, kTakeRate);
        expectAnalysedAsPlainly(file, names, "gap " + std::to_string(gap));
    }
}

// A take whose measures wait in a file while the routing does not read them is analysed exactly
// as one held in memory, and so is one whose folder for that file is missing.
TEST(SmartAudioRouterTest, MeasuresKeptInAFileGiveTheSameAnalysis) {
    ScopedTempFolder folder;
    std::mt19937 random(2215);
    const double seconds = 47.3;
    const auto frames = static_cast<size_t>(seconds * kRouterRate);
    std::vector<std::vector<float>> channels;
    std::uniform_real_distribution<double> level(-40, -6), noise(-80, -50), length(0.5, 4);
    for (int c = 0; c < 4; ++c) channels.push_back(roomTone(frames, noise(random)));
    for (double at = 0; at < seconds;) {
        const int speaker = static_cast<int>(random() % 4);
        const double line = length(random);
        const auto voice = syllables(line, level(random), 300 + 50 * speaker);
        for (int c = 0; c < 4; ++c)
            mixIn48k(channels[static_cast<size_t>(c)], voice, at, c == speaker ? 0 : -25);
        at += line + length(random) / 3;
    }
    const std::vector<std::string> names{"Boom", "Lav - Anna", "Lav - Bob", "Mix"};
    const auto file = folder / "take.wav";
    testing::writeBwfWithTrackNames(file, channels, names, kRouterRate);
    SmartAudioRouter::Request request;
    request.audioURL = file;
    request.channelCount = 4;
    for (size_t i = 0; i < names.size(); ++i)
        request.ixmlTracks.push_back({static_cast<int64_t>(i) + 1, names[i]});
    request.blockSettings = SmartAudioBlockSettings{};

    SmartAudioRouter held(std::nullopt);
    held.setMeasuresSpill(std::nullopt);
    const SmartAudioResult expected = held.analyze(request);
    ASSERT_FALSE(expected.blocks.empty());
    for (const auto& [what, spill] :
         std::vector<std::pair<std::string, SmartAudioBlockRouter::MeasuresSpill>>{
             {"in a file", {folder.path(), 8, 2}},
             {"one window a block", {folder.path(), 1, 1}},
             {"no such folder", {folder / "missing", 8, 2}}}) {
        SmartAudioRouter router(std::nullopt);
        router.setMeasuresSpill(spill);
        EXPECT_EQ(router.analyze(request), expected) << what;
    }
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
