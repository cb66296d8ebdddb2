#include "screenshots/playback_screenshots.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "playback/cluster_split_view.h"
#include "core/controllers/import_controller.h"
#include "core/naming/multicam_clips.h"
#include "core/naming/naming_settings.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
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

// The window on the page of the day's first multicam clip, chosen in the navigator as a person
// chooses it: the page names the clip and orders its angles as the navigator and the export do.
void multicamShot(MainWindow& window, korvel::ImportController& controller, SaveShot save, std::function<void()> done) {
    const std::vector<korvel::MulticamClips::Clip> multicams = korvel::MulticamClips::clips(
        *controller.syncGroups, korvel::NamingSettings::fromDefaults(controller.defaults()));
    if (multicams.empty()) {
        done();
        return;
    }
    ContentView& content = *window.contentView();
    content.select(selection::Multicam{multicams.front().key});
    auto* view = static_cast<ClusterSplitView*>(content.router()->pageWidget(Page::multicam));
    whenReady(
        [view] {
            if (view->cells().empty()) return false;
            for (auto* cell : view->cells()) {
                if (cell->showsPlaceholder()) return false;
            }
            const auto engine = view->engines().existingEngine(view->cells().front()->member().id);
            return engine != nullptr && !engine->waveform.isLoading.get();
        },
        10,
        [&window, &content, view, save, done] {
            // A moment 1.5 s into the first camera's picture, on the audio clock.
            if (!view->cells().empty()) {
                const auto& reference = view->cells().front()->member();
                view->engines().seekAll(1.5 - korvel::playback::memberSyncOffset(reference));
            }
            QTimer::singleShot(800, [&window, &content, save, done] {
                save(window, "multicam.png");
                content.select(std::nullopt);
                done();
            });
        });
}

}  // namespace

void takePlaybackScreenshots(MainWindow& window, korvel::ImportController& controller, SaveShot save,
                             std::function<void()> done) {
    const korvel::SyncGroup* clip = nullptr;
    for (const auto& group : *controller.syncGroups) {
        if (!group.audioMatches.empty()) {
            clip = &group;
            break;
        }
    }
    if (!clip) {
        multicamShot(window, controller, save, done);
        return;
    }
    auto page = std::make_shared<PlayerPage>();
    page->resize(MainWindow::defaultSize);
    page->setGroup(*clip);
    page->show();
    whenReady([page] { return page->engine().transport.isLoaded.get(); }, 10, [page, save, done, &window, &controller] {
        // A second of playback fills the meters; the pause keeps their last levels.
        page->engine().play();
        QTimer::singleShot(1200, [page, save, done, &window, &controller] {
            page->engine().pause(true);
            QTimer::singleShot(400, [page, save, done, &window, &controller] {
                save(*page, "player-paused.png");
                page->close();
                multicamShot(window, controller, save, done);
            });
        });
    });
}

}  // namespace korvel::app
