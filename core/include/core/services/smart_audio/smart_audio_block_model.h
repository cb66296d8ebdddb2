#pragma once

// The records of Smart Audio's block routing: the role of each recorder track, the character of
// the material, the user's block settings, per-track statistics of a clip, per-window levels of
// separated stems and the routed blocks themselves. Plain values; none touches files or audio.
//
// Units: times in seconds from the start of the recording; levels in dB (dBFS when absolute);
// track numbers counted from 1; linear amplitudes as floats with full scale 1.0.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class UserDefaults;

// The role of a recorder track, as the channel classifier assigns it.
enum class ChannelKind { boom, lav, mix, unknown };

// The character of a clip's material; sets the minimum block length of the adaptive mode.
enum class MaterialCharacter { interview, standardDialog, fastDialog, actionAtmo };

// How short a block may be.
enum class BlockMode { adaptive, fine, standard, coarse };

// The routing aggressiveness the user sets. No routing step reads it: it travels with the
// settings, and the caller lowers it when the clip holds music.
enum class Aggressiveness { conservative, balanced, inclusive };

// The kind of a routed block or of one window's decision. `mix` is also every block the
// take-default path routes to its default track, and `lav` every block of a manual override.
enum class BlockKind { boom, lav, mix, silence, multiActiveWarn };

// Raw values ("boom", "standardDialog", "multiActiveWarn"…) and their exact, case-sensitive
// reverse; the list functions give the cases in declaration order.
std::string_view rawValue(ChannelKind kind);
std::string_view rawValue(MaterialCharacter character);
std::string_view rawValue(BlockMode mode);
std::string_view rawValue(Aggressiveness aggressiveness);
std::string_view rawValue(BlockKind kind);
std::optional<ChannelKind> channelKindFromRaw(std::string_view text);
std::optional<MaterialCharacter> materialCharacterFromRaw(std::string_view text);
std::optional<BlockMode> blockModeFromRaw(std::string_view text);
std::optional<Aggressiveness> aggressivenessFromRaw(std::string_view text);
std::optional<BlockKind> blockKindFromRaw(std::string_view text);
const std::array<ChannelKind, 4>& allChannelKinds();
const std::array<MaterialCharacter, 4>& allMaterialCharacters();
const std::array<BlockMode, 4>& allBlockModes();
const std::array<Aggressiveness, 3>& allAggressiveness();

// 4 s for interviews, 1 s for fast dialogue, 2 s otherwise.
double minBlockSeconds(MaterialCharacter character);
// "Interview / Talking Head", "Standard Dialog", "Fast Dialog / Comedy", "Action / Atmo-heavy".
std::string_view displayName(MaterialCharacter character);
// Adaptive takes the detected character's length (2 s without one); fine, standard and coarse
// give 1, 2 and 4 s.
double minBlockSeconds(BlockMode mode, std::optional<MaterialCharacter> detected);

// The role of one recorder track.
struct ChannelClassification {
    int64_t trackIndex = 0;
    ChannelKind kind = ChannelKind::unknown;
    float confidence = 0;
    std::string source;                      // why: the iXML name or a level heuristic
    std::optional<std::string> speakerName;  // lower-case, from the track name
    bool isPreMixed = false;

    friend bool operator==(const ChannelClassification&, const ChannelClassification&) = default;

    // Keys are the field names; `speakerName` only when present.
    nlohmann::json toJson() const;
    static ChannelClassification fromJson(const nlohmann::json& value);
};

// Statistics of one track over a whole clip (see computeChannelStats).
struct ChannelRouteStats {
    int64_t trackIndex = 0;
    double noiseFloorDB = 0;          // room tone: 20th percentile of the windows without
                                      // speech, or the quietest window; −120: none
    double typicalCrestFactorDB = 0;  // median peak/RMS of the speech windows
    double takeDominance = 0;         // rank by mean level, 0 quietest … 1 loudest
    double speechCoverage = 0;        // share of windows with speech
    double rmsVarianceDB = 0;         // standard deviation of the window levels
    double clippedSpeechShare = 0;    // share of the speech windows that clip
    double speechLevelDB = -120;      // level of its loudest second of speech; −120: none

    friend bool operator==(const ChannelRouteStats&, const ChannelRouteStats&) = default;
};

// Levels of the separated stems of a clip, one value per 0.25 s analysis window (a list may be
// shorter than the clip).
struct StemMetrics {
    std::vector<float> dialogPerWindowRMS;
    std::vector<float> dialogPerWindowPeak;
    std::vector<float> musicPerWindowRMS;
    // Music stem mean level relative to the recording's, 0 … 1.
    float musicProbability = 0;

    friend bool operator==(const StemMetrics&, const StemMetrics&) = default;
};

// One routed block of a clip: [startSeconds, endSeconds) plays `activeTrack` (0: none) at
// `gainMultiplier`.
struct BlockDecision {
    double startSeconds = 0;
    double endSeconds = 0;
    int64_t activeTrack = 0;
    std::optional<int64_t> secondaryTrack;  // the competing lav of a multiActiveWarn block
    BlockKind kind = BlockKind::silence;
    double gainMultiplier = 1.0;
    double peakDB = 0;  // dBFS, as the gain pass measured it
    std::string reason;

    // Not clamped: negative when the end lies before the start.
    double durationSeconds() const { return endSeconds - startSeconds; }

    friend bool operator==(const BlockDecision&, const BlockDecision&) = default;

    // Keys are the field names; `secondaryTrack` only when present.
    nlohmann::json toJson() const;
    static BlockDecision fromJson(const nlohmann::json& value);
};

// The user's block-routing settings.
struct SmartAudioBlockSettings {
    Aggressiveness aggressiveness = Aggressiveness::balanced;
    BlockMode blockMode = BlockMode::adaptive;
    double loudnessTargetDB = -8.0;
    double maxBoostDB = 12.0;
    double maxCutDB = 6.0;
    double truePeakCeilingDB = -1.0;
    double rampSeconds = 0.25;

    // A window level below which the per-window decisions do not score a track.
    static constexpr double rmsFloorDB = -45.0;
    // Two lavaliers within this many dB of each other make a multi-speaker case.
    static constexpr double multiSpeakerLavCompetitionDB = 6.0;

    // Reads `smartAudio.aggressiveness` ("balanced"), `smartAudio.blockMode` ("adaptive") and
    // `smartAudio.loudnessTargetDB` (−8); texts that are no raw value give the default. The
    // boost limit, cut limit, ceiling and ramp are fixed.
    static SmartAudioBlockSettings fromUserDefaults(const UserDefaults& defaults);

    friend bool operator==(const SmartAudioBlockSettings&,
                           const SmartAudioBlockSettings&) = default;

    nlohmann::json toJson() const;
    static SmartAudioBlockSettings fromJson(const nlohmann::json& value);
};

}  // namespace korvel
