#include "screenshots/screenshot_navigator_steps.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdio>

#include "shell/app_services.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "design_kit/theme.h"
#include "shell/main_window.h"
#include "naming/naming_pattern_editor.h"

namespace korvel::app {

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

void saveShot(QWidget& widget, const QString& folder, const char* name) {
    settle();
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    if (!widget.grab().save(file)) std::fprintf(stderr, "korvelsync-app: cannot write %s\n", qPrintable(file));
}

}  // namespace

void captureSidebarAndNamingEditor(const QString& folder, MainWindow& window, AppServices& services) {
    // The scanned day filed in a folder, beside an empty folder made for the pickups.
    korvel::SessionManager& store = services.sessionManager();
    if (const auto current = store.currentSessionId.get()) {
        store.setFolder(*current, std::string("Ridgeline"));
        if (const auto name = store.suggestedSessionName(*current)) store.rename(*current, *name);
    }
    store.createFolder("Pickups");
    saveShot(window, folder, "sidebar.png");

    QDialog sheet(&window);
    sheet.setWindowTitle(QStringLiteral("Clip Naming Pattern"));
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, design_kit::DS::tolvaneBase());
    sheet.setPalette(palette);
    sheet.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* editor = new NamingPatternEditor(services.controller(), services.controllerBridge(), services.defaults(), &sheet);
    layout->addWidget(editor);
    editor->setPattern(QStringLiteral("{scene}-{take}_{counter:3}"));
    editor->field()->setCursorPosition(editor->field()->text().size());
    sheet.resize(640, sheet.sizeHint().height());
    sheet.show();
    saveShot(sheet, folder, "naming-editor.png");
    sheet.close();
    // The screenshot's pattern is not the user's.
    services.defaults().remove(NamingPatternEditor::patternKey);
}

}  // namespace korvel::app
