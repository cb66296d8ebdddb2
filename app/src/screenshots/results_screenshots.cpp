#include "screenshots/results_screenshots.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "shell/app_services.h"
#include "shell/content_view.h"
#include "core/controllers/session_manager.h"
#include "core/services/presets/preset_manager.h"
#include "shell/detail_routing.h"
#include "shell/main_window.h"
#include "results/preset_switcher.h"
#include "results/results_table.h"
#include "results/results_view.h"

namespace korvel::app {

namespace results_shots {

// A widget that shows a picture: the window with the open menu painted where it pops up,
// since a menu is a window of its own that a grab of the main window leaves out.
class Picture final : public QWidget {
  public:
    explicit Picture(QPixmap pixmap) : pixmap_(std::move(pixmap)) { resize(pixmap_.deviceIndependentSize().toSize()); }
    QPixmap grabbed() const { return pixmap_; }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, pixmap_); }

  private:
    QPixmap pixmap_;
};

}  // namespace results_shots

void takeResultsScreenshots(MainWindow& window, AppServices& services,
                            const std::function<void(QWidget&, const char*)>& save,
                            std::function<void()> next) {
    MatchResultsView& view = *window.contentView()->router()->resultsList()->view();
    view.setFilterMode(korvel::MatchResults::FilterMode::issues);
    QTimer::singleShot(200, &view, [&window, &services, &view, save, next] {
        save(window, "results-issues.png");
        view.setFilterMode(korvel::MatchResults::FilterMode::all);
        // The second camera of the first bundle, picked as a click on its name chip would.
        ResultsTableModel& model = *view.model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.line(row).kind == results::LineKind::bundleCamera && !model.line(row).firstOfEntry) {
                model.setSelectedGroupID(model.group(row).id);
                break;
            }
        }
        QTimer::singleShot(200, &view, [&window, &services, &view, save, next] {
            save(window, "results-bundle.png");
            PresetQuickSwitcher* switcher = view.presetSwitcher();
            if (!switcher) return next();
            // Two saved presets and the session's project folder using one of them, as a
            // production set up for a while would have (the run's settings are its own).
            korvel::SessionManager& store = services.sessionManager();
            korvel::PresetManager presets;
            presets.save("Documentary", services.defaults());
            presets.save("Feature 24p", services.defaults());
            if (const auto session = *store.currentSessionId) {
                store.createFolder("Shoot Day 1");
                store.setFolder(*session, "Shoot Day 1");
            }
            switcher->apply("Documentary");
            QMenu* menu = switcher->menu();
            // Under the chip, kept inside the window so that the picture shows all of it.
            QPoint below = switcher->button()->mapTo(&window, QPoint(0, switcher->button()->height() + 2));
            below.setX(std::min(below.x(), window.width() - menu->sizeHint().width() - 12));
            menu->popup(window.mapToGlobal(below));
            QTimer::singleShot(300, &view, [&window, menu, save, next] {
                QPixmap shot = window.grab();
                {
                    QPainter painter(&shot);
                    painter.drawPixmap(window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
                }
                results_shots::Picture picture(shot);
                save(picture, "preset-menu.png");
                menu->close();
                next();
            });
        });
    });
}

}  // namespace korvel::app
