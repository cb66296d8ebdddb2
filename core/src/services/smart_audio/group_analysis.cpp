#include "core/services/smart_audio/group_analysis.h"

#include "core/platform/user_defaults.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_router.h"

namespace korvel::SmartAudioGroupAnalysis {

std::optional<SmartAudioMode> modeFromDefaults(const UserDefaults& defaults) {
    const auto value = defaults.object("smartAudioMode");
    if (!value || !value->is_string()) return std::nullopt;
    return smartAudioModeFromUiTag(value->get<std::string>());
}

std::map<Uuid, SmartAudioResult> analyze(const std::vector<SyncGroup>& groups,
                                         const UserDefaults& defaults, int maxThreads) {
    std::map<Uuid, SmartAudioResult> results;
    const auto mode = modeFromDefaults(defaults);
    if (!mode || *mode == SmartAudioMode::off) return results;

    const SmartAudioBlockSettings blockSettings = SmartAudioBlockSettings::fromUserDefaults(defaults);
    std::optional<SmartAudioConfig> config;
    if (*mode == SmartAudioMode::custom) config = SmartAudioConfig::fromUserDefaults(defaults);

    std::vector<const SyncGroup*> analysed;
    std::vector<SmartAudioRouter::Request> requests;
    for (const SyncGroup& group : groups) {
        if (!group.matchStatus.isOK() || group.audioMatches.empty()) continue;
        const MediaAsset& audio = group.audioMatches.front().audio;
        SmartAudioRouter::Request request;
        request.audioURL = audio.url();
        request.channelCount = audio.channelCount.value_or(2);
        request.mode = *mode;
        request.config = config;
        if (audio.ixmlData) request.ixmlTracks = audio.ixmlData->tracks;
        request.blockSettings = blockSettings;
        requests.push_back(std::move(request));
        analysed.push_back(&group);
    }
    const SmartAudioRouter router;
    std::vector<SmartAudioResult> answers = router.analyzeAll(requests, maxThreads);
    for (size_t i = 0; i < analysed.size() && i < answers.size(); ++i) {
        SmartAudioResult& result = answers[i];
        if (!analysed[i]->manualBlockOverrides.empty())
            result.blocks = SmartAudioBlockRouter::applyOverrides(result.blocks,
                                                                  analysed[i]->manualBlockOverrides);
        results.emplace(analysed[i]->id, std::move(result));
    }
    return results;
}

}  // namespace korvel::SmartAudioGroupAnalysis
