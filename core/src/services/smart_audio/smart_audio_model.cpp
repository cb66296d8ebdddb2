#include "core/services/smart_audio/smart_audio_model.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "core/platform/json_coding.h"
#include "core/platform/user_defaults.h"

namespace korvel {
namespace {

constexpr std::array<std::pair<SmartAudioMode, std::string_view>, 5> kModes{
    {{SmartAudioMode::off, "Off"},
     {SmartAudioMode::standard, "Standard"},
     {SmartAudioMode::studio, "Studio"},
     {SmartAudioMode::cinematic, "Cinematic"},
     {SmartAudioMode::custom, "Custom"}}};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A float setting: the stored (or registered) value when there is one, else the default.
float floatSetting(const UserDefaults& defaults, std::string_view key, float fallback) {
    if (!defaults.object(key)) return fallback;
    return static_cast<float>(defaults.doubleValue(key));
}

}  // namespace

std::string_view rawValue(SmartAudioMode mode) {
    for (const auto& [entry, text] : kModes) {
        if (entry == mode) return text;
    }
    return {};
}

std::optional<SmartAudioMode> smartAudioModeFromRaw(std::string_view text) {
    for (const auto& [entry, raw] : kModes) {
        if (raw == text) return entry;
    }
    return std::nullopt;
}

std::optional<SmartAudioMode> smartAudioModeFromUiTag(std::string_view tag) {
    const auto first = tag.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    tag = tag.substr(first, tag.find_last_not_of(" \t") - first + 1);
    const std::string lowered = lowerAscii(tag);
    for (const auto& [entry, raw] : kModes) {
        if (lowerAscii(raw) == lowered) return entry;
    }
    return std::nullopt;
}

const std::array<SmartAudioMode, 5>& allSmartAudioModes() {
    static const std::array<SmartAudioMode, 5> cases{
        SmartAudioMode::off, SmartAudioMode::standard, SmartAudioMode::studio,
        SmartAudioMode::cinematic, SmartAudioMode::custom};
    return cases;
}

const SmartAudioConfig SmartAudioConfig::standard{0.3f, 15, 0.3f, 0.3f, 0, 50, true};
const SmartAudioConfig SmartAudioConfig::studio{0.5f, 20, 0.5f, 0.5f, 0, 50, true};
const SmartAudioConfig SmartAudioConfig::cinematic{0.7f, 25, 0.6f, 0.7f, 0, 50, true};

SmartAudioConfig SmartAudioConfig::preset(SmartAudioMode mode) {
    switch (mode) {
        case SmartAudioMode::standard:
            return standard;
        case SmartAudioMode::studio:
        case SmartAudioMode::custom:
            return studio;
        case SmartAudioMode::cinematic:
            return cinematic;
        case SmartAudioMode::off:
            break;
    }
    return SmartAudioConfig{0, 20, 0, 0.5f, 0, 50, true};
}

SmartAudioConfig SmartAudioConfig::fromUserDefaults(const UserDefaults& defaults) {
    SmartAudioConfig config;
    config.voiceIsolationAmount = floatSetting(defaults, "smartAudio.voiceIso", 0.5f);
    config.voiceIsolationSNRThreshold = floatSetting(defaults, "smartAudio.voiceIsoSNR", 20);
    config.loudnessAmount = floatSetting(defaults, "smartAudio.loudness", 0.5f);
    config.loudnessUniformity = floatSetting(defaults, "smartAudio.loudnessUniformity", 0.5f);
    config.loudnessTargetDB = floatSetting(defaults, "smartAudio.loudnessTargetDB", -8);
    config.humFrequency =
        defaults.object("smartAudio.humFreq") ? defaults.intValue("smartAudio.humFreq") : 50;
    config.autoHumReduction =
        defaults.object("smartAudio.autoHum") ? defaults.boolValue("smartAudio.autoHum") : true;
    return config;
}

nlohmann::json SmartAudioConfig::toJson() const {
    JsonObjectWriter writer;
    writer.number("voiceIsolationAmount", voiceIsolationAmount);
    writer.number("voiceIsolationSNRThreshold", voiceIsolationSNRThreshold);
    writer.number("loudnessAmount", loudnessAmount);
    writer.number("loudnessUniformity", loudnessUniformity);
    writer.number("loudnessTargetDB", loudnessTargetDB);
    writer.set("humFrequency", humFrequency);
    writer.set("autoHumReduction", autoHumReduction);
    return writer.take();
}

SmartAudioConfig SmartAudioConfig::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    return SmartAudioConfig{static_cast<float>(reader.number("voiceIsolationAmount")),
                            static_cast<float>(reader.number("voiceIsolationSNRThreshold")),
                            static_cast<float>(reader.number("loudnessAmount")),
                            static_cast<float>(reader.number("loudnessUniformity")),
                            static_cast<float>(reader.number("loudnessTargetDB")),
                            reader.integer("humFrequency"),
                            reader.boolean("autoHumReduction")};
}

SmartAudioBlockSettings SmartAudioBlockSettings::fromUserDefaults(const UserDefaults& defaults) {
    SmartAudioBlockSettings settings;
    // Exact, case-sensitive texts; anything else is the default.
    settings.aggressiveness =
        aggressivenessFromRaw(defaults.stringValue("smartAudio.aggressiveness", "balanced"))
            .value_or(Aggressiveness::balanced);
    settings.blockMode = blockModeFromRaw(defaults.stringValue("smartAudio.blockMode", "adaptive"))
                             .value_or(BlockMode::adaptive);
    settings.loudnessTargetDB = defaults.object("smartAudio.loudnessTargetDB")
                                    ? defaults.doubleValue("smartAudio.loudnessTargetDB")
                                    : -8.0;
    settings.maxBoostDB = 12.0;
    settings.maxCutDB = 6.0;
    settings.truePeakCeilingDB = -1.0;
    settings.rampSeconds = 0.25;
    return settings;
}

bool TrackAdjustment::hasAdjustments() const {
    return voiceIsolationAmount || loudnessAmount || humReductionFrequency || volumeGainDB;
}

bool SmartAudioResult::hasAdjustments() const {
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const TrackAdjustment& track) { return track.hasAdjustments(); });
}

std::set<int64_t> SmartAudioResult::tracksToKeepActive() const {
    if (!activeTracks.empty()) return activeTracks;
    std::set<int64_t> routed;
    for (const BlockDecision& block : blocks)
        if (block.activeTrack >= 1) routed.insert(block.activeTrack);
    return routed;
}

}  // namespace korvel
