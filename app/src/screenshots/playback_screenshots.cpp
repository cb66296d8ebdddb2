#include "screenshots/playback_screenshots.h"

#include <QElapsedTimer>
#include <QTimer>
#include <map>
#include <memory>

#include "playback/cluster_split_view.h"
#include "core/controllers/import_controller.h"
#include "shell/main_window.h"
#include "playback/multicam_cell.h"
#include "playback/player_page.h"

namespace korvel::app {

// Polls `ready` every 50 ms for at most `seconds`, then runs `next` either way.
void whenReady(std::function<bool()> ready, double seconds, std::function<void()> next) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [ready = std::move(ready), seconds, next = std::move(next), timer, poll] {
        if (ready() || timer->elapsed() > seconds * 1000) {
            next();
            *poll = nullptr;  // breaks the cycle
            return;
        }
        QTimer::singleShot(50, [poll] { if (*poll) (*poll)(); });
    };
    (*poll)();
}

namespace {

// The cameras that share the most-shared first recording, at least two.
std::vector<korvel::SyncGroup> sharedRecordingCameras(const std::vector<korvel::SyncGroup>& groups) {
    std::map<std::string, std::vector<korvel::SyncGroup>> byRecording;
    for (const auto& group : groups) {
        if (!group.audioMatches.empty()) byRecording[group.audioMatches.front().audio.url().string()].push_back(group);
    }
    std::vector<korvel::SyncGroup> best;
    for (auto& [recording, members] : byRecording) {
        if (members.size() > best.size()) best = members;
    }
    return best.size() >= 2 ? best : std::vector<korvel::SyncGroup>{};
}

void multicamShot(korvel::ImportController& controller, SaveShot save, std::function<void()> done) {
    const auto members = sharedRecordingCameras(*controller.syncGroups);
    if (members.empty()) {
        done();
        return;
    }
    auto view = std::make_shared<ClusterSplitView>(nullptr);
    view->resize(MainWindow::defaultSize);
    const auto& recording = members.front().audioMatches.front().audio.filename();
    view->setCluster(QString::fromStdString(recording.substr(0, recording.rfind('.'))), members, true);
    view->show();
    whenReady(
        [view] {
            for (auto* cell : view->cells()) {
                if (cell->showsPlaceholder()) return false;
            }
            return !view->engines().existingEngine(view->cells().front()->member().id)->waveform.isLoading.get();
        },
        10,
        [view, save, done] {
            // A moment 1.5 s into the first camera's picture, on the audio clock.
            const auto& reference = view->cells().front()->member();
            view->engines().seekAll(1.5 - korvel::playback::memberSyncOffset(reference));
            QTimer::singleShot(800, [view, save, done] {
                save(*view, "multicam.png");
                view->close();
                done();
            });
        });
}

}  // namespace

void takePlaybackScreenshots(korvel::ImportController& controller, SaveShot save, std::function<void()> done) {
    const korvel::SyncGroup* clip = nullptr;
    for (const auto& group : *controller.syncGroups) {
        if (!group.audioMatches.empty()) {
            clip = &group;
            break;
        }
    }
    if (!clip) {
        multicamShot(controller, save, done);
        return;
    }
    auto page = std::make_shared<PlayerPage>();
    page->resize(MainWindow::defaultSize);
    page->setGroup(*clip);
    page->show();
    whenReady([page] { return page->engine().transport.isLoaded.get(); }, 10, [page, save, done, &controller] {
        // A second of playback fills the meters; the pause keeps their last levels.
        page->engine().play();
        QTimer::singleShot(1200, [page, save, done, &controller] {
            page->engine().pause(true);
            QTimer::singleShot(400, [page, save, done, &controller] {
                save(*page, "player-paused.png");
                page->close();
                multicamShot(controller, save, done);
            });
        });
    });
}

}  // namespace korvel::app
