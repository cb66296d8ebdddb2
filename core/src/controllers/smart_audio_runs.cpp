#include "core/controllers/smart_audio_runs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/platform/user_defaults.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_router.h"
#include "core/services/smart_audio/stem_cache.h"
#include "core/services/sync/take_recordings.h"

namespace korvel::SmartAudioRuns {

namespace {

// The first letter of every word upper case, the other letters lower case.
std::string wordCapitalized(std::string text) {
    bool wordStart = true;
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) {
            wordStart = true;
            continue;
        }
        c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = false;
    }
    return text;
}

}  // namespace

SmartAudioMode groupRunMode(const UserDefaults& defaults) {
    const auto mode = smartAudioModeFromUiTag(defaults.stringValue("smartAudioMode", "standard"));
    return mode && *mode != SmartAudioMode::off ? *mode : SmartAudioMode::standard;
}

SmartAudioMode sessionRunMode(const UserDefaults& defaults) {
    return smartAudioModeFromRaw(wordCapitalized(defaults.stringValue("smartAudioMode", "standard")))
        .value_or(SmartAudioMode::standard);
}

std::optional<SmartAudioMode> afterScanMode(const UserDefaults& defaults) {
    const auto mode =
        smartAudioModeFromRaw(wordCapitalized(defaults.stringValue("smartAudioMode", "off")));
    if (!mode || *mode == SmartAudioMode::off) return std::nullopt;
    return mode;
}

Aggressiveness lowered(Aggressiveness aggressiveness) {
    return aggressiveness == Aggressiveness::inclusive ? Aggressiveness::balanced
                                                       : Aggressiveness::conservative;
}

SmartAudioBlockSettings blockSettingsForStems(const SmartAudioBlockSettings& base,
                                              const std::optional<StemMetrics>& stemMetrics) {
    SmartAudioBlockSettings settings = base;
    // Compared in the probability's own precision, so that exactly 0.3 keeps the setting.
    if (stemMetrics && stemMetrics->musicProbability > static_cast<float>(musicProbabilityThreshold))
        settings.aggressiveness = lowered(base.aggressiveness);
    return settings;
}

std::set<int64_t> candidateTracks(const std::set<int64_t>& excluded, int64_t channelCount) {
    std::set<int64_t> candidates;
    if (excluded.empty()) return candidates;
    for (int64_t track = 1; track <= channelCount; ++track)
        if (!excluded.contains(track)) candidates.insert(track);
    return candidates;
}

bool isEligibleForBatch(const SyncGroup& group) {
    return group.matchStatus.isOK() && !group.audioMatches.empty();
}

AnalysisSettings analysisSettings(SmartAudioMode mode, const UserDefaults& defaults) {
    AnalysisSettings settings;
    settings.mode = mode;
    settings.blockSettings = SmartAudioBlockSettings::fromUserDefaults(defaults);
    if (mode == SmartAudioMode::custom) settings.config = SmartAudioConfig::fromUserDefaults(defaults);
    return settings;
}

namespace {

// The analysis names the take's tracks 1 … n; the clip names them by their global indexes.
struct TrackNumbering {
    std::vector<int64_t> global;  // of each analysed track

    int64_t toGlobal(int64_t track) const {
        return track >= 1 && track <= static_cast<int64_t>(global.size())
                   ? global[static_cast<size_t>(track - 1)]
                   : track;
    }
    std::optional<int64_t> fromGlobal(int64_t index) const {
        const auto at = std::find(global.begin(), global.end(), index);
        if (at == global.end()) return std::nullopt;
        return static_cast<int64_t>(at - global.begin()) + 1;
    }
};

// The result with every track named as the clip names it.
SmartAudioResult onGlobalTracks(SmartAudioResult result, const TrackNumbering& numbering) {
    for (TrackAdjustment& track : result.tracks) track.trackIndex = numbering.toGlobal(track.trackIndex);
    if (result.bestTrackIndex) result.bestTrackIndex = numbering.toGlobal(*result.bestTrackIndex);
    for (WindowedBestSegment& segment : result.windowedBestTracks)
        segment.bestTrackIndex = numbering.toGlobal(segment.bestTrackIndex);
    for (BlockDecision& block : result.blocks) {
        if (block.activeTrack >= 1) block.activeTrack = numbering.toGlobal(block.activeTrack);
        if (block.secondaryTrack) block.secondaryTrack = numbering.toGlobal(*block.secondaryTrack);
    }
    std::set<int64_t> active;
    for (const int64_t track : result.activeTracks) active.insert(numbering.toGlobal(track));
    result.activeTracks = std::move(active);
    for (ChannelClassification& c : result.channelClassifications)
        c.trackIndex = numbering.toGlobal(c.trackIndex);
    return result;
}

}  // namespace

SmartAudioResult analyzeGroup(const SmartAudioRouter& router, StemCache* stemCache,
                              const SyncGroup& group, const AnalysisSettings& settings) {
    const MediaAsset& audio = group.audioMatches.front().audio;
    const TakeRecordings take = TakeRecordings::of(group, defaultChannelCount);
    const TrackNumbering numbering{take.tracks};
    const auto channelCount = static_cast<int64_t>(take.tracks.size());

    SmartAudioRouter::Request request;
    request.audioURL = audio.url();
    request.channelCount = channelCount;
    for (const TakeRecordings::File& file : take.files) {
        TakeAudioReader::Source source{file.url, file.startFrame, {}};
        for (const auto& track : file.tracks) {
            const auto analysed = track ? numbering.fromGlobal(*track) : std::nullopt;
            source.outputChannels.push_back(analysed ? std::optional<int>(*analysed - 1)
                                                     : std::nullopt);
        }
        request.takeFiles.push_back(std::move(source));
    }
    // A take of one file is read as that file alone.
    if (take.files.size() == 1 && take.files.front().matchIndex == 0 &&
        take.tracks.size() == take.files.front().tracks.size())
        request.takeFiles.clear();
    request.mode = settings.mode;
    request.config = settings.config;
    for (size_t t = 0; t < take.trackNames.size(); ++t)
        if (take.trackNames[t]) request.ixmlTracks.push_back({static_cast<int64_t>(t) + 1, *take.trackNames[t]});
    if (stemCache != nullptr) request.stems = stemCache->stems(takeAudio(group));
    std::optional<StemMetrics> metrics;
    if (request.stems)
        metrics = SmartAudioRouter::computeStemMetrics(*request.stems, stemWindowSeconds,
                                                       stemSourceAverageRMS);
    request.blockSettings = blockSettingsForStems(settings.blockSettings, metrics);
    std::set<int64_t> excluded;
    for (const int64_t index : group.algorithmExcludedTracks)
        if (const auto track = numbering.fromGlobal(index)) excluded.insert(*track);
    request.candidateTracks = candidateTracks(excluded, channelCount);

    SmartAudioResult result = onGlobalTracks(router.analyze(request), numbering);
    result.blocks = SmartAudioBlockRouter::applyOverrides(result.blocks, group.manualBlockOverrides);
    // A range the user routed by hand is kept, however short.
    if (!result.activeTracks.empty()) {
        for (const BlockOverride& o : group.manualBlockOverrides)
            if (o.trackIndex >= 1) result.activeTracks.insert(o.trackIndex);
    }
    return result;
}

std::set<int64_t> activeTracks(const std::vector<BlockDecision>& blocks) {
    std::set<int64_t> tracks;
    for (const BlockDecision& block : blocks)
        if (block.activeTrack >= 1) tracks.insert(block.activeTrack);
    return tracks;
}

bool writeBackActiveTracks(SyncGroup& group, const SmartAudioResult& result, bool force) {
    std::set<int64_t> tracks = result.tracksToKeepActive();
    if (tracks.empty() || (group.hasManualTrackEdits() && !force)) return false;
    group.manualActiveTracks = std::move(tracks);
    group.tracksManuallyEdited = false;
    return true;
}

TakeAudio takeAudio(const SyncGroup& group) {
    if (group.audioMatches.empty()) return {};
    const TakeRecordings take = TakeRecordings::of(group, defaultChannelCount);
    const std::filesystem::path first = group.audioMatches.front().audio.url();
    if (take.files.empty()) return TakeAudio::file(first);
    const TakeRecordings::File& only = take.files.front();
    bool inOrder = take.files.size() == 1 && only.matchIndex == 0 && only.startFrame == 0;
    for (size_t c = 0; c < only.tracks.size() && inOrder; ++c)
        inOrder = only.tracks[c] == static_cast<int64_t>(c) + 1;
    if (inOrder) return TakeAudio::file(first);

    TakeAudio audio;
    for (const TakeRecordings::File& file : take.files) {
        TakeAudioReader::Source source{file.url, file.startFrame, {}};
        for (const auto& track : file.tracks) {
            source.outputChannels.push_back(track ? std::optional<int>(static_cast<int>(*track) - 1)
                                                  : std::nullopt);
            if (track) audio.channels = std::max(audio.channels, static_cast<int>(*track));
        }
        audio.sources.push_back(std::move(source));
    }
    return audio;
}

int64_t takeChannel(const SyncGroup& group, int64_t globalIndex) {
    const auto tracks = TakeRecordings::of(group, defaultChannelCount).trackOfGlobalIndex();
    if (globalIndex < 1 || globalIndex > static_cast<int64_t>(tracks.size())) return globalIndex;
    return tracks[static_cast<size_t>(globalIndex - 1)].value_or(globalIndex);
}

std::vector<BlockDecision> onTakeChannels(const SyncGroup& group, std::vector<BlockDecision> blocks) {
    const auto tracks = TakeRecordings::of(group, defaultChannelCount).trackOfGlobalIndex();
    for (BlockDecision& block : blocks)
        if (block.activeTrack >= 1 && block.activeTrack <= static_cast<int64_t>(tracks.size()))
            block.activeTrack = tracks[static_cast<size_t>(block.activeTrack - 1)].value_or(block.activeTrack);
    return blocks;
}

std::optional<double> measureLoudness(const std::filesystem::path& recording,
                                      const std::vector<BlockDecision>& blocks) {
    return measureLoudness(TakeAudio::file(recording), blocks);
}

std::optional<double> measureLoudness(const TakeAudio& take,
                                      const std::vector<BlockDecision>& blocks) {
    if (take.sources.empty()) return std::nullopt;
    if (activeTracks(blocks).empty()) return LUFSMeter().measureIntegratedLUFS(take);
    return LUFSMeter().measureRoutedLUFS(take, blocks);
}

std::optional<double> automaticMasterGain(std::optional<double> measuredLUFS, double targetLUFS,
                                          double lufsDelta) {
    if (!measuredLUFS || !std::isfinite(*measuredLUFS)) return std::nullopt;
    const double gain = targetLUFS - (*measuredLUFS + lufsDelta);
    if (!std::isfinite(gain)) return std::nullopt;
    return std::clamp(gain, minMasterGainDB, maxMasterGainDB);
}

std::optional<double> automaticMasterGain(std::optional<double> measuredLUFS,
                                          const UserDefaults& defaults) {
    if (!measuredLUFS) return std::nullopt;
    const SmartAudioPreset preset = SmartAudioPreset::fromUserDefaults(defaults);
    return automaticMasterGain(measuredLUFS, SmartAudioPreset::targetLUFSFromUserDefaults(defaults),
                               SmartAudioPredictor::loadingFromDisk().lookupLUFSDelta(preset));
}

void applyLoudness(SyncGroup& group, std::optional<double> measuredLUFS,
                   const UserDefaults& defaults) {
    group.measuredLUFS = measuredLUFS;
    if (!group.masterGainAuto) return;
    if (const auto gain = automaticMasterGain(measuredLUFS, defaults)) group.masterGainDB = *gain;
}

}  // namespace korvel::SmartAudioRuns
