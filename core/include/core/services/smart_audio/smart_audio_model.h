#pragma once

// The records that carry a Smart Audio run from its settings to its result: the analysis mode,
// the voice-isolation / loudness / hum configuration that goes with it, the per-track
// suggestion, the best-track segment and `SmartAudioResult`, one clip's analysis.
//
// `SmartAudioResult` is what the export consumes: per track `voiceIsolationAmount`,
// `loudnessAmount` and `loudnessUniformity` for the clip's adjustments, and `blocks` (or
// `windowedBestTracks` when there are none) for the volume keyframes. Results live in memory
// only and have no JSON form.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/services/smart_audio/smart_audio_block_model.h"

namespace korvel {

class UserDefaults;

// The analysis mode the user picks. Raw values are "Off", "Standard", "Studio", "Cinematic",
// "Custom"; the settings store keeps the lower-case tag.
enum class SmartAudioMode { off, standard, studio, cinematic, custom };

std::string_view rawValue(SmartAudioMode mode);
// Exact, case-sensitive.
std::optional<SmartAudioMode> smartAudioModeFromRaw(std::string_view text);
// Trims spaces and tabs, compares case-insensitively with the raw values ("  Studio " → studio,
// "OFF" → off); none for anything else.
std::optional<SmartAudioMode> smartAudioModeFromUiTag(std::string_view tag);
const std::array<SmartAudioMode, 5>& allSmartAudioModes();

// Voice-isolation, loudness and hum settings of a run.
struct SmartAudioConfig {
    float voiceIsolationAmount = 0;        // 0 … 1; 0 suggests none
    float voiceIsolationSNRThreshold = 0;  // dB; suggested only below it (except custom)
    float loudnessAmount = 0;              // 0 … 1; 0 suggests none
    float loudnessUniformity = 0;          // 0 … 1
    float loudnessTargetDB = 0;            // dBFS; only a negative target suggests volume
    int64_t humFrequency = 50;             // Hz
    bool autoHumReduction = true;

    static const SmartAudioConfig standard;
    static const SmartAudioConfig studio;
    static const SmartAudioConfig cinematic;

    // standard, studio (also for custom), cinematic; off has no amounts.
    static SmartAudioConfig preset(SmartAudioMode mode);
    // The seven `smartAudio.*` keys, each with its default when nothing is stored; no clamping.
    static SmartAudioConfig fromUserDefaults(const UserDefaults& defaults);

    friend bool operator==(const SmartAudioConfig&, const SmartAudioConfig&) = default;

    // All seven keys, required on reading.
    nlohmann::json toJson() const;
    static SmartAudioConfig fromJson(const nlohmann::json& value);
};

// One track's suggestion and measures.
struct TrackAdjustment {
    int64_t trackIndex = 0;  // counted from 1
    std::optional<float> voiceIsolationAmount;
    std::optional<float> loudnessAmount;
    std::optional<float> loudnessUniformity;  // present exactly when loudnessAmount is
    std::optional<int64_t> humReductionFrequency;
    std::optional<float> volumeGainDB;  // −12 … +12
    float speechRatio = 0;
    float estimatedSNR = 0;
    float averageLevelDB = 0;
    float bestSourceScore = 0;

    TrackAdjustment() = default;
    explicit TrackAdjustment(int64_t track) : trackIndex(track) {}

    // Any of voice isolation, loudness, hum or volume is suggested (uniformity alone is not).
    bool hasAdjustments() const;

    friend bool operator==(const TrackAdjustment&, const TrackAdjustment&) = default;
};

// A time range with the track to hear in it.
struct WindowedBestSegment {
    double startSeconds = 0;
    double endSeconds = 0;
    int64_t bestTrackIndex = 0;

    friend bool operator==(const WindowedBestSegment&, const WindowedBestSegment&) = default;
};

// One clip's analysis.
struct SmartAudioResult {
    std::vector<TrackAdjustment> tracks;  // one per analysed track, in track order
    std::optional<int64_t> bestTrackIndex;
    std::vector<WindowedBestSegment> windowedBestTracks;
    double windowDurationSeconds = 0.25;
    std::vector<BlockDecision> blocks;  // empty when routing did not run
    std::vector<ChannelClassification> channelClassifications;
    std::optional<MaterialCharacter> detectedCharacter;
    std::optional<StemMetrics> stemMetrics;
    // The tracks the clip keeps active: those carrying a fair share of the routed speech, and
    // any routed track holding a line that no other active track carries (empty when routing
    // did not run).
    std::set<int64_t> activeTracks;

    bool hasAdjustments() const;
    // `activeTracks`; for a result without them, every track a block routes.
    std::set<int64_t> tracksToKeepActive() const;

    friend bool operator==(const SmartAudioResult&, const SmartAudioResult&) = default;
};

}  // namespace korvel
