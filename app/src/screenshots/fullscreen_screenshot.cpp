#include "screenshots/fullscreen_screenshot.h"

#include <QTimer>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/fullscreen_player_window.h"
#include "detail/group_detail_view.h"
#include "shell/main_window.h"
#include "playback/player_page.h"

namespace korvel::app {

void takeFullscreenScreenshot(MainWindow& window, AppServices& services, SaveShot save, std::function<void()> done) {
    std::optional<korvel::SyncGroup> matched;
    for (const korvel::SyncGroup& group : *services.controller().syncGroups) {
        if (group.matchStatus.kind == korvel::MatchStatus::Case::matched) {
            matched = group;
            break;
        }
    }
    auto finish = [&window, done] {
        FullscreenManager::shared().hide();
        window.contentView()->select(std::nullopt);
        done();
    };
    if (!matched) return finish();
    ContentView& content = *window.contentView();
    content.select(selection::Group{matched->id});
    auto* view = static_cast<GroupDetailView*>(content.router()->pageWidget(Page::groupDetail));
    const double clap = matched->resolvedClapPointSeconds().value_or(1.0);
    whenReady([view] { return view->player().engine().transport.isLoaded.get(); }, 15, [view, clap, save, finish] {
        auto& engine = view->player().engine();
        engine.pause(true);
        engine.seek(clap);
        view->toggleFullscreen();
        // The picture at the clap, painted by the window, with the key hint still up.
        whenReady(
            [view] {
                FullscreenPlayerWindow* shown = FullscreenManager::shared().window();
                const auto frame = view->player().currentFrame();
                return shown && frame && shown->surface()->frame() == frame.get();
            },
            5, [save, finish] {
                QTimer::singleShot(400, [save, finish] {
                    if (FullscreenPlayerWindow* shown = FullscreenManager::shared().window())
                        save(*shown, "fullscreen.png");
                    finish();
                });
            });
    });
}

}  // namespace korvel::app
