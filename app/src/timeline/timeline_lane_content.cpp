#include "timeline/timeline_lane_content.h"

#include <cmath>

#include "core/controllers/import_controller.h"
#include "core/controllers/smart_audio_state.h"
#include "core/platform/user_defaults.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/timeline/track_entries.h"

namespace korvel::app {

void fillLaneContent(MiniTimelineView::Content& content, const korvel::SyncGroup& group,
                     const korvel::SmartAudioState& smartAudio, const korvel::UserDefaults& defaults) {
    const auto& results = smartAudio.results.get();
    const auto result = results.find(group.id);
    content.smartAudio = result == results.end() ? nullptr : std::make_shared<const korvel::SmartAudioResult>(result->second);
    content.blocks = content.smartAudio ? content.smartAudio->blocks : std::vector<korvel::BlockDecision>{};
    content.trackEntries = korvel::TrackEntries::of(group);
    content.trackLabels.clear();
    for (const auto& entry : content.trackEntries) content.trackLabels[entry.id] = QString::fromStdString(entry.role);
    content.manualActiveTracks = group.manualActiveTracks;
    const auto& solos = smartAudio.soloMonitorTracks.get();
    const auto solo = solos.find(group.id);
    content.soloTrack = solo == solos.end() ? std::nullopt : std::optional<int64_t>(solo->second);
    content.developerMode = defaults.boolValue("developerMode", false);
    content.bestChannelMode = QString::fromStdString(defaults.stringValue("bestChannelMode", "perWindow"));
    const auto settings = korvel::SmartAudioBlockSettings::fromUserDefaults(defaults);
    content.loudnessTargetDB = settings.loudnessTargetDB;
    content.blockMode = settings.blockMode;
    content.alternates.clear();
    for (std::size_t i = 1; i < group.audioMatches.size(); ++i) {
        const auto& match = group.audioMatches[i];
        content.alternates.push_back({QString::fromStdString(match.audio.filename()), match.syncOffsetSeconds,
                                      match.audio.durationSeconds});
    }
    content.splitRecording = group.matchStatus.isSplitRecording();
}

std::optional<korvel::Uuid> overrideMatching(const korvel::SyncGroup& group, double startSeconds, double endSeconds) {
    for (const auto& override : group.manualBlockOverrides) {
        if (std::abs(override.startSeconds - startSeconds) < 0.01 && std::abs(override.endSeconds - endSeconds) < 0.01) {
            return override.id;
        }
    }
    return std::nullopt;
}

void connectLaneRequests(MiniTimelineView& view, korvel::ImportController& controller,
                         std::function<std::optional<korvel::Uuid>()> currentGroup) {
    auto* controllerPtr = &controller;
    QObject::connect(&view, &MiniTimelineView::trackActiveToggleRequested, &view, [=](int64_t track) {
        if (const auto id = currentGroup()) controllerPtr->toggleTrackActive(*id, track);
    });
    QObject::connect(&view, &MiniTimelineView::soloToggleRequested, &view, [=](int64_t track) {
        if (const auto id = currentGroup()) controllerPtr->toggleSoloMonitor(*id, track);
    });
    QObject::connect(&view, &MiniTimelineView::rangeOverrideRequested, &view,
                     [=](double start, double end, int64_t track) {
                         if (const auto id = currentGroup()) controllerPtr->addBlockOverride(*id, start, end, track);
                     });
    QObject::connect(&view, &MiniTimelineView::overrideResetRequested, &view, [=](double start, double end) {
        const auto id = currentGroup();
        if (!id) return;
        for (const auto& group : *controllerPtr->syncGroups) {
            if (group.id != *id) continue;
            if (const auto match = overrideMatching(group, start, end)) controllerPtr->removeBlockOverride(*id, *match);
            return;
        }
    });
    QObject::connect(&view, &MiniTimelineView::blockModeChosen, &view, [=](korvel::BlockMode mode) {
        controllerPtr->defaults().set("smartAudio.blockMode", std::string(korvel::rawValue(mode)));
    });
}

}  // namespace korvel::app
