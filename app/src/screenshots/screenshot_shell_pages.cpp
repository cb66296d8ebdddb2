#include "screenshots/screenshot_shell_pages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>

#include "shell/commands.h"
#include "shell/content_view.h"
#include "diagnostics/feedback_sheet.h"
#include "settings/keyboard_settings_tab.h"
#include "shell/main_window.h"
#include "shell/window_state.h"

namespace korvel::app {

namespace {
// Time for a window to be mapped and painted before it is grabbed.
constexpr int kSettleMs = 300;
}  // namespace

void captureShellPages(MainWindow& window, AppServices& services, SaveShot save,
                       std::function<void()> next) {
    auto shared = std::make_shared<SaveShot>(std::move(save));
    QWidget* keyboard = showKeyboardSettingsWindow(services, &window);
    QTimer::singleShot(
        kSettleMs, &window, [&window, &services, shared, keyboard, next = std::move(next)] {
            (*shared)(*keyboard, "keyboard-tab.png");
            keyboard->close();
            window.contentView()->selectTab(SidebarTab::diagnostics);
            QTimer::singleShot(kSettleMs, &window, [&window, &services, shared, next] {
                (*shared)(window, "diagnostics.png");
                CommandCenter::shared().post(QLatin1String(command::showFeedbackSheet));
                FeedbackSheet* sheet = window.findChild<FeedbackSheet*>();
                if (sheet == nullptr) return next();
                sheet->messageField()->setPlainText(
                    QStringLiteral("Scrubbing the A camera stutters when the recording is an "
                                   "8-channel poly file."));
                sheet->screenshotSwitch()->setChecked(true);
                QTimer::singleShot(kSettleMs * 2, &window, [&window, shared, sheet, next] {
                    (*shared)(*sheet, "feedback.png");
                    sheet->close();
                    window.contentView()->selectTab(SidebarTab::results);
                    next();
                });
                Q_UNUSED(services);
            });
        });
}

}  // namespace korvel::app
