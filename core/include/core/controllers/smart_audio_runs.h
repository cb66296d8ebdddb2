#pragma once
// The steps of the session controller's Smart Audio runs that need no controller: the modes the
// settings ask for, the analysis of one group's take, the write-back of the routed
// tracks and the automatic master gain. The controller strings them together around its
// threads; the command line and the tests call them directly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "core/models/sync_group.h"
#include "core/services/calibration/smart_audio_predictor.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/smart_audio_model.h"
#include "core/services/smart_audio/take_audio_reader.h"

namespace korvel {

class SmartAudioRouter;
class StemCache;
class UserDefaults;

namespace SmartAudioRuns {

// Stems are measured in windows of this length against a fixed source level; above the music
// probability the routing becomes one step more conservative, so that music under dialogue
// does not pull the routing onto the track that carries it.
inline constexpr double stemWindowSeconds = 0.25;
inline constexpr float stemSourceAverageRMS = 0.05f;
inline constexpr double musicProbabilityThreshold = 0.3;
// A recording without a channel count is analysed as two tracks.
inline constexpr int64_t defaultChannelCount = 2;
inline constexpr double mixdownRampSeconds = 0.25;
// The master gain the inspector's slider offers; an automatic gain stays inside it.
inline constexpr double minMasterGainDB = -12.0;
inline constexpr double maxMasterGainDB = 18.0;

// The mode of a run of one group: the tag of `smartAudioMode` ("standard" when unset); a tag
// that names no mode, or names off, analyses in the standard mode.
SmartAudioMode groupRunMode(const UserDefaults& defaults);
// The mode of the results toolbar's run over the whole session: `smartAudioMode` ("standard"
// when unset) capitalised word by word; a value that names no mode runs the standard mode, and
// off is passed on.
SmartAudioMode sessionRunMode(const UserDefaults& defaults);

// The mode of the run after a scan: `smartAudioMode` word-capitalised ("studio" → "Studio") and
// compared exactly with the raw values; none when unset, off or anything else ("two words").
std::optional<SmartAudioMode> afterScanMode(const UserDefaults& defaults);

// Inclusive becomes balanced, balanced and conservative become conservative.
Aggressiveness lowered(Aggressiveness aggressiveness);

// The block settings of one group: the base settings, one step more conservative when the
// stems' music probability is above the threshold.
SmartAudioBlockSettings blockSettingsForStems(const SmartAudioBlockSettings& base,
                                              const std::optional<StemMetrics>& stemMetrics);

// The tracks the routing may choose: none (no restriction) when nothing is excluded, else 1 … n
// without the excluded ones. With exclusions and no track at all the routing is not restricted.
std::set<int64_t> candidateTracks(const std::set<int64_t>& excluded, int64_t channelCount);

// Groups the run of all groups analyses: placed (matched, split recording, MOS or manual) and
// with a recording.
bool isEligibleForBatch(const SyncGroup& group);

// What one analysis needs of the settings, read once by the caller.
struct AnalysisSettings {
    SmartAudioMode mode = SmartAudioMode::standard;
    SmartAudioBlockSettings blockSettings;
    std::optional<SmartAudioConfig> config;  // custom mode only
};
// `mode` with the base block settings of `defaults` and, in the custom mode, its configuration.
AnalysisSettings analysisSettings(SmartAudioMode mode, const UserDefaults& defaults);

// Analyses the group's take (it must have a recording): stems of the take from the cache when
// one is given, the routing over the candidate tracks, and the group's range overrides laid
// over the routed blocks. Blocks; the caller runs it off its own thread.
SmartAudioResult analyzeGroup(const SmartAudioRouter& router, StemCache* stemCache,
                              const SyncGroup& group, const AnalysisSettings& settings);

// The distinct routed tracks (blocks whose track is 1 or more).
std::set<int64_t> activeTracks(const std::vector<BlockDecision>& blocks);

// Writes the routed tracks as the group's active set unless they were chosen by hand (or
// `force`); nothing when no block names a track. True when the group changed.
bool writeBackActiveTracks(SyncGroup& group, const SmartAudioResult& result, bool force);

// The take of a group as its mixdown, solo and loudness read it: every recording the take hears
// at its place on the take's time line, each channel on the take channel numbered by the track
// it carries (the global index that names the track), so that a block's track is the channel
// heard. A take of the first recording alone, its channels its tracks, is that file as it is.
// Empty for a group without recordings.
TakeAudio takeAudio(const SyncGroup& group);

// The take channel (from 1) on which the group's global channel index is heard: the track that
// carries it; the index itself where the take does not hear it.
int64_t takeChannel(const SyncGroup& group, int64_t globalIndex);

// The blocks with each track moved onto the take channel that carries it.
std::vector<BlockDecision> onTakeChannels(const SyncGroup& group, std::vector<BlockDecision> blocks);

// The loudness of what plays: the routed output of the blocks (each block's track at its gain)
// when any block names a track, else the recording (or take) as it is.
std::optional<double> measureLoudness(const std::filesystem::path& recording,
                                      const std::vector<BlockDecision>& blocks);
std::optional<double> measureLoudness(const TakeAudio& take,
                                      const std::vector<BlockDecision>& blocks);

// target − (loudness + delta), kept inside the range the inspector offers; none without a
// loudness reading, so that a recording the meter cannot read gets no gain instead of the
// +43 dB that a stand-in of −70 LUFS would give.
std::optional<double> automaticMasterGain(std::optional<double> measuredLUFS, double targetLUFS,
                                          double lufsDelta);

// The automatic gain of a group under the stored preset, target and calibration.
std::optional<double> automaticMasterGain(std::optional<double> measuredLUFS,
                                          const UserDefaults& defaults);

// Stores a fresh loudness reading (none when the meter had none) and, while the gain is
// automatic, the gain that follows from it. A group without a reading keeps its gain.
void applyLoudness(SyncGroup& group, std::optional<double> measuredLUFS,
                   const UserDefaults& defaults);

}  // namespace SmartAudioRuns
}  // namespace korvel
