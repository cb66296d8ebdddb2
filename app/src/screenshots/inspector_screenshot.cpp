#include "screenshots/inspector_screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include "core/timeline/track_entries.h"
#include <cstdio>

#include "shell/app_services.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "design_kit/tokens.h"
#include "inspector/inspector_view.h"
#include "shell/main_window.h"

namespace korvel::app {

namespace {

// The column at the inspector's width and as tall as its cards need, so every card is seen.
void saveInspectorPicture(InspectorView& inspector, const QString& folder, const char* name) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const int width = InspectorView::widest;
    const int tall = inspector.widget()->heightForWidth(width);
    inspector.resize(width, std::max(MainWindow::defaultSize.height(),
                                      std::max(tall, inspector.widget()->sizeHint().height())));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!inspector.grab().save(file)) std::fprintf(stderr, "korvelsync-app: cannot write %s\n", qPrintable(file));
}

// A routing result for the picture of the developer view: the first two channels share the
// take, the others are measured but never routed.
korvel::SmartAudioResult demonstrationResult(std::size_t channels) {
    korvel::SmartAudioResult result;
    result.bestTrackIndex = 1;
    result.detectedCharacter = korvel::MaterialCharacter::standardDialog;
    const std::tuple<double, double, int64_t> blocks[] = {{0, 6, 1}, {6, 9, 2}, {9, 14, 1}};
    for (const auto& [start, end, track] : blocks) {
        if (static_cast<std::size_t>(track) > channels) continue;
        korvel::BlockDecision block;
        block.startSeconds = start;
        block.endSeconds = end;
        block.activeTrack = track;
        result.blocks.push_back(block);
    }
    const float snr[] = {38, 22.5f, 12, 31};
    for (std::size_t i = 0; i < channels; ++i) {
        korvel::TrackAdjustment track(static_cast<int64_t>(i + 1));
        track.estimatedSNR = snr[i % 4];
        track.speechRatio = 0.72f - 0.15f * static_cast<float>(i % 4);
        if (i == 0) track.voiceIsolationAmount = 0.35f;
        result.tracks.push_back(track);
    }
    result.stemMetrics = korvel::StemMetrics{};
    result.stemMetrics->musicProbability = 0.46f;
    return result;
}

}  // namespace

void saveInspectorScreenshot(const QString& folder, AppServices& services) {
    korvel::ImportController& controller = services.controller();
    korvel::UserDefaults& defaults = services.defaults();
    std::optional<korvel::Uuid> shown;
    std::size_t mostChannels = 0;
    // The clip with the most channels, so the channel list shows what it is for.
    for (const auto& group : *controller.syncGroups) {
        const auto channels = korvel::TrackEntries::of(group).size();
        if (channels > mostChannels) {
            mostChannels = channels;
            shown = group.id;
        }
    }
    InspectorView inspector(controller, services.controllerBridge(), defaults);
    inspector.setWindowTitle(QStringLiteral("Inspector"));
    inspector.setGroup(shown);
    QPalette palette = inspector.palette();
    palette.setColor(QPalette::Window, design_kit::color::surface());
    inspector.setPalette(palette);
    inspector.setAutoFillBackground(true);
    inspector.show();
    saveInspectorPicture(inspector, folder, "inspector.png");

    if (shown) {
        // The same clip as if shot at 120 fps for a 24 fps project and measured by Smart Audio,
        // with its gain set by hand; the session is given back unchanged afterwards.
        const std::vector<korvel::SyncGroup> before = *controller.syncGroups;
        std::vector<korvel::SyncGroup> changed = before;
        for (auto& group : changed) {
            if (group.id != *shown) continue;
            group.video.sensorFrameRate = 120;
            group.video.projectFrameRate = 24;
            group.generateNativeMOSClip = true;
            group.measuredLUFS = -41;
            group.masterGainDB = 13.5;
            group.masterGainAuto = false;
        }
        controller.syncGroups.set(changed);
        saveInspectorPicture(inspector, folder, "inspector-offspeed.png");
        controller.syncGroups.set(before);

        // The developer view of the channel list over a routing result made for the picture, with
        // two ranges of the second channel chosen by hand.
        changed = before;
        for (auto& group : changed) {
            if (group.id != *shown) continue;
            for (const auto& [start, end] : {std::pair{6.0, 7.5}, std::pair{8.0, 9.0}}) {
                korvel::BlockOverride range;
                range.id = korvel::Uuid::random();
                range.startSeconds = start;
                range.endSeconds = end;
                range.trackIndex = 2;
                group.manualBlockOverrides.push_back(range);
            }
        }
        controller.syncGroups.set(changed);
        const auto results = *controller.smartAudio.results;
        auto withResult = results;
        withResult[*shown] = demonstrationResult(mostChannels);
        const bool developer = defaults.boolValue("developerMode", false);
        defaults.set("developerMode", true);
        controller.smartAudio.results.set(withResult);
        inspector.setGroup(shown);
        saveInspectorPicture(inspector, folder, "inspector-developer.png");
        controller.smartAudio.results.set(results);
        controller.syncGroups.set(before);
        defaults.set("developerMode", developer);
    }
    inspector.close();
}

}  // namespace korvel::app
