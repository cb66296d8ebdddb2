#include "screenshots/detail_timeline_screenshots.h"

#include <QTimer>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "shell/detail_routing.h"
#include "detail/group_detail_view.h"
#include "shell/main_window.h"
#include "timeline/mini_timeline_view.h"
#include "playback/player_page.h"

namespace korvel::app {

void takeDetailTimelineScreenshots(MainWindow& window, AppServices& services, SaveShot save,
                                   std::function<void()> done) {
    korvel::ImportController& controller = services.controller();
    std::optional<korvel::SyncGroup> shown;
    for (const korvel::SyncGroup& group : *controller.syncGroups)
        if (!shown && group.matchStatus.kind == korvel::MatchStatus::Case::matched) shown = group;
    ContentView& content = *window.contentView();
    if (!shown) return done();
    content.select(selection::Group{shown->id});
    auto* view = static_cast<GroupDetailView*>(content.router()->pageWidget(Page::groupDetail));
    const korvel::Uuid id = shown->id;
    const double clap = shown->resolvedClapPointSeconds().value_or(1.0);
    whenReady([view] { return view->player().engine().transport.isLoaded.get() && view->timeline().showsWaveformPeaks(); }, 15,
              [&window, &controller, &content, view, id, clap, save, done] {
                  auto& engine = view->player().engine();
                  engine.pause(true);
                  engine.seek(clap);
                  controller.toggleLocked(id);
                  QTimer::singleShot(400, [&window, &controller, &content, view, id, clap, save, done] {
                      save(window, "timeline-locked.png");
                      controller.toggleLocked(id);
                      // The anchor under the clap, seen from a little later, deep in.
                      const std::size_t steps = controller.undoManager.undoCount();
                      view->handleWaveformClick(clap - view->player().engine().syncOffsetSeconds.get(),
                                                Qt::ControlModifier | Qt::AltModifier);
                      const bool anchored = controller.undoManager.undoCount() > steps;
                      view->player().engine().seek(clap + 0.4);
                      korvel::TimelineZoomState& zoom = view->timelineZoom();
                      zoom.cursorViewportX.reset();
                      zoom.applyZoom(6);
                      view->timeline().zoomChanged();
                      QTimer::singleShot(400, [&window, &controller, &content, view, anchored, save, done] {
                          save(window, "timeline-zoomed.png");
                          if (anchored) controller.undo();
                          view->timelineZoom().zoomFit();
                          view->timelineZoom().zoomScale = 1;
                          view->timeline().zoomChanged();
                          content.select(std::nullopt);
                          done();
                      });
                  });
              });
}

}  // namespace korvel::app
