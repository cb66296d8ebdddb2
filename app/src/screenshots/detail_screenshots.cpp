#include "screenshots/detail_screenshots.h"

#include <QTimer>
#include <memory>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/group_detail_view.h"
#include "shell/main_window.h"
#include "playback/player_page.h"
#include "playback/playback_services.h"

namespace korvel::app {

namespace detail_screenshot_steps {

// Selects the group, waits for its clip, pauses on `seconds` and saves the window as `name`.
void shootGroup(MainWindow& window, const korvel::SyncGroup& group, double seconds, const char* name, SaveShot save,
                std::function<void()> next) {
    ContentView& content = *window.contentView();
    content.select(selection::Group{group.id});
    auto* view = static_cast<GroupDetailView*>(content.router()->pageWidget(Page::groupDetail));
    whenReady([view] { return view->player().engine().transport.isLoaded.get(); }, 15,
              [&window, view, seconds, name, save, next] {
                  auto& engine = view->player().engine();
                  engine.pause(true);
                  engine.seek(seconds);
                  whenReady(
                      [view] {
                          auto player = view->player().engine().transport.player.get();
                          return player && !PlaybackServices::shared().frameOf(*player).isNull();
                      },
                      5, [&window, name, save, next] {
                          QTimer::singleShot(400, [&window, name, save, next] {
                              save(window, name);
                              next();
                          });
                      });
              });
}

}  // namespace detail_screenshot_steps

void takeDetailScreenshots(MainWindow& window, AppServices& services, SaveShot save, std::function<void()> done) {
    using detail_screenshot_steps::shootGroup;
    const auto& groups = *services.controller().syncGroups;
    std::optional<korvel::SyncGroup> matched, silent;
    for (const korvel::SyncGroup& group : groups) {
        if (!matched && group.matchStatus.kind == korvel::MatchStatus::Case::matched) matched = group;
        if (!silent && group.audioMatches.empty()) silent = group;
    }
    auto finish = [&window, done] {
        window.contentView()->select(std::nullopt);
        done();
    };
    // The sample day matches every clip plainly, so the ambiguous page is staged: the matched
    // clip also offered the day's unclaimed room recording, as a scan leaves a weak second
    // candidate. The day is put back afterwards.
    auto ambiguous = [&window, &services, matched, save, finish] {
        auto& controller = services.controller();
        if (!matched || controller.wildTracks->empty()) return finish();
        const std::vector<korvel::SyncGroup> day = *controller.syncGroups;
        std::vector<korvel::SyncGroup> staged = day;
        for (korvel::SyncGroup& group : staged) {
            if (group.id != matched->id) continue;
            const double overlap = group.audioMatches.empty() ? 1.0 : group.audioMatches.front().overlapDurationSeconds;
            group.audioMatches.emplace_back(korvel::Uuid::random(), controller.wildTracks->front().audio(), 0.0,
                                            overlap * 0.25);
            group.matchStatus = korvel::MatchStatus::ambiguous(static_cast<int64_t>(group.audioMatches.size()));
        }
        controller.syncGroups.set(staged);
        const double clap = matched->resolvedClapPointSeconds().value_or(1.0);
        shootGroup(window, *matched, clap, "detail-ambiguous.png", save, [&controller, day, finish] {
            controller.syncGroups.set(day);
            finish();
        });
    };
    auto mos = [&window, silent, save, ambiguous] {
        if (!silent) return ambiguous();
        shootGroup(window, *silent, 1.0, "detail-mos.png", save, ambiguous);
    };
    if (!matched) return mos();
    // Paused on the clap, where the editor checks the sync.
    const double clap = matched->resolvedClapPointSeconds().value_or(1.0);
    shootGroup(window, *matched, clap, "detail-matched.png", save, mos);
}

}  // namespace korvel::app
