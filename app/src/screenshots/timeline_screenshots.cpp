#include "screenshots/timeline_screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "shell/app_services.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "core/timeline/track_entries.h"
#include "design_kit/tokens.h"
#include "shell/main_window.h"
#include "timeline/mini_timeline_view.h"
#include "timeline/timeline_lane_content.h"

namespace korvel::app {

namespace timeline_shot_parts {
void settleTimelineWindow() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

void saveTimelineShot(QWidget& widget, const QString& folder, const char* name) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!widget.grab().save(file)) std::fprintf(stderr, "korvelsync-app: cannot write %s\n", qPrintable(file));
}
}  // namespace timeline_shot_parts
using namespace timeline_shot_parts;

void saveTimelineScreenshots(const QString& folder, AppServices& services) {
    korvel::ImportController& controller = services.controller();
    const korvel::SyncGroup* shown = nullptr;
    int64_t mostChannels = -1;
    // The clip whose first recording has the most channels, so the expanded rows show them.
    for (const auto& group : *controller.syncGroups) {
        if (group.audioMatches.empty()) continue;
        const int64_t channels = group.audioMatches.front().audio.channelCount.value_or(1);
        if (channels > mostChannels) {
            mostChannels = channels;
            shown = &group;
        }
    }
    korvel::TimelineZoomState zoom;
    MiniTimelineView::Content content;
    if (shown) {
        const auto& match = shown->audioMatches.front();
        zoom.clipDuration = shown->video.durationSeconds.value_or(0);
        content.videoFileName = QString::fromStdString(shown->video.filename());
        content.displayName = QString::fromStdString(shown->clipName);
        content.audioFileName = QString::fromStdString(match.audio.filename());
        content.channelCount = static_cast<int>(match.audio.channelCount.value_or(0));
        content.audioDurationSeconds = match.audio.durationSeconds.value_or(0);
        content.audioOffsetSeconds = match.syncOffsetSeconds + shown->manualAudioOffsetSeconds;
        content.locked = shown->isLocked;
        if (auto peaks = korvel::WaveformPeaks::compute(match.audio.url())) {
            content.peaks = std::make_shared<const korvel::WaveformPeaks>(std::move(*peaks));
        }
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Timeline"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, design_kit::color::base());
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* timeline = new MiniTimelineView(&zoom, &window);
    layout->addWidget(timeline);
    timeline->setContent(content);
    timeline->setPlayhead(zoom.clipDuration * 0.3, shown ? shown->video.frameRate.value_or(0) : 0);
    const int width = MainWindow::defaultSize.width() - 2 * 280;
    window.resize(width, timeline->height());
    window.show();
    settleTimelineWindow();
    saveTimelineShot(window, folder, "timeline-collapsed.png");
    timeline->setExpanded(true);
    window.resize(width, timeline->height());
    settleTimelineWindow();
    saveTimelineShot(window, folder, "timeline-expanded.png");

    // After a Smart Audio run, in developer mode: the routing strip with its badge, the
    // best-channel strip, and per row the hatch, the gain envelope and the won stretches.
    if (shown) {
        const korvel::Uuid id = shown->id;
        bool analysed = false;
        controller.runSmartAudioForGroup(id, false, [&analysed] { analysed = true; });
        QElapsedTimer waited;
        waited.start();
        while (!analysed && waited.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        korvel::UserDefaults& defaults = controller.defaults();
        const bool developer = defaults.boolValue("developerMode", false);
        defaults.set("developerMode", true);
        for (const auto& group : *controller.syncGroups) {
            if (group.id == id) fillLaneContent(content, group, controller.smartAudio, defaults);
        }
        defaults.set("developerMode", developer);
        timeline->setContent(content);
        window.resize(width, timeline->height());
        settleTimelineWindow();
        saveTimelineShot(window, folder, "timeline-routing.png");
    }
    window.close();
}

}  // namespace korvel::app
