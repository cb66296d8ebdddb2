#include "inspector_screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "app_services.h"
#include "core/controllers/import_controller.h"
#include "design_kit/tokens.h"
#include "inspector_panels.h"
#include "main_window.h"

namespace korvel::app {

void saveInspectorScreenshot(const QString& folder, AppServices& services) {
    korvel::ImportController& controller = services.controller();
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
    InspectorView inspector(controller, services.controllerBridge(), services.defaults());
    inspector.setWindowTitle(QStringLiteral("Inspector"));
    inspector.setGroup(shown);
    QPalette palette = inspector.palette();
    palette.setColor(QPalette::Window, design_kit::color::surface());
    inspector.setPalette(palette);
    inspector.setAutoFillBackground(true);
    inspector.resize(static_cast<int>(design_kit::Layout::rightSidebar) + 40,
                     MainWindow::defaultSize.height());
    inspector.show();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QString file = QDir(folder).filePath(QStringLiteral("inspector.png"));
    if (!inspector.grab().save(file)) {
        std::fprintf(stderr, "korvelsync-app: cannot write %s\n", qPrintable(file));
    }
    inspector.close();
}

}  // namespace korvel::app
