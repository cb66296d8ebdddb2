// Solo monitoring, the choice of the playback file and the voice-isolation preview of the
// session controller. No audio device is driven here: the controller keeps the renders and
// says which file the player should use.

#include <utility>

#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/services/calibration/smart_audio_predictor.h"

namespace korvel {

namespace {

template <typename Map>
auto entry(const Map& map, const Uuid& groupID) -> std::optional<typename Map::mapped_type> {
    const auto found = map.find(groupID);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// The file playback would use without the preview: the solo render, else the mixdown.
std::optional<std::filesystem::path> renderedAudio(const SmartAudioState& state,
                                                   const Uuid& groupID) {
    if (state.soloMonitorTracks->contains(groupID))
        if (auto solo = entry(*state.soloMonitorURLs, groupID)) return solo;
    return entry(*state.mixdownURLs, groupID);
}

}  // namespace

bool ImportController::appliesSmartAudioToPlayback() const {
    return defaults_.boolValue("playback.applySmartAudio", false);
}

void ImportController::toggleSoloMonitor(const Uuid& groupID, int64_t trackIndex,
                                         std::function<void()> done) {
    auto finish = [this, &done] {
        if (done) executor_.post(std::move(done));
    };
    if (entry(*smartAudio.soloMonitorTracks, groupID) == trackIndex) {
        removeSmartAudioEntries(groupID, {SmartAudioEntry::soloTrack, SmartAudioEntry::soloURL});
        return finish();
    }
    const SyncGroup* group = findGroup(groupID);
    if (!group || group->audioMatches.empty()) return finish();
    // The render of a track soloed before is dropped, so that a failed render of the new
    // track never plays the old one under the new mark.
    if (smartAudio.soloMonitorTracks->contains(groupID))
        removeSmartAudioEntries(groupID, {SmartAudioEntry::soloURL});
    smartAudio.soloMonitorTracks.modify([&](auto& tracks) { tracks[groupID] = trackIndex; });
    runInBackground(
        [renderer = mixdownRenderer_, take = SmartAudioRuns::takeAudio(*group),
         channel = SmartAudioRuns::takeChannel(*group, trackIndex)] {
            return renderer.renderSolo(take, channel);
        },
        [this, groupID, done = std::move(done)](
            std::optional<SmartAudioMixdownRenderer::RenderResult> render) {
            if (render)
                smartAudio.soloMonitorURLs.modify([&](auto& urls) { urls[groupID] = render->url; });
            if (done) done();
        });
}

std::optional<std::filesystem::path> ImportController::playbackAudioURL(const Uuid& groupID) const {
    if (appliesSmartAudioToPlayback())
        if (auto preview = entry(*smartAudio.viProcessedURLs, groupID)) return preview;
    return renderedAudio(smartAudio, groupID);
}

VoiceIsolationProcessor::Settings ImportController::voiceIsolationSettings(
    const SmartAudioPreset& preset, double masterGainDB) {
    return {static_cast<double>(preset.voiceIsolation) / 100.0,
            static_cast<double>(preset.loudness) / 100.0,
            static_cast<double>(preset.uniformity) / 100.0, masterGainDB};
}

void ImportController::runVoiceIsolationForGroup(const Uuid& groupID, std::function<void()> done) {
    auto finish = [this, &done] {
        if (done) executor_.post(std::move(done));
    };
    if (!appliesSmartAudioToPlayback()) {
        if (smartAudio.viProcessedURLs->contains(groupID))
            removeSmartAudioEntries(groupID, {SmartAudioEntry::viProcessed});
        return finish();
    }
    const SyncGroup* group = findGroup(groupID);
    if (!group || group->audioMatches.empty()) return finish();
    const std::filesystem::path input =
        renderedAudio(smartAudio, groupID).value_or(group->audioMatches.front().audio.url());
    const auto settings = voiceIsolationSettings(SmartAudioPreset::fromUserDefaults(defaults_),
                                                 group->masterGainDB);
    const auto last = lastVIInput_.find(groupID);
    if (last != lastVIInput_.end() && last->second.first == input &&
        last->second.second == settings && smartAudio.viProcessedURLs->contains(groupID))
        return finish();  // the preview is current

    runInBackground(
        [processor = voiceIsolationProcessor_, input, settings] {
            return processor.process(input, settings);
        },
        [this, groupID, input, settings, done = std::move(done)](
            std::optional<VoiceIsolationProcessor::Result> preview) {
            if (preview) {
                smartAudio.viProcessedURLs.modify(
                    [&](auto& urls) { urls[groupID] = preview->url; });
                lastVIInput_[groupID] = {input, settings};
            }
            if (done) done();
        });
}

}  // namespace korvel
