#include "screenshots/screenshot_settings.h"

#include <QApplication>
#include <QScrollArea>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "shell/app_services.h"
#include "shell/commands.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "design_kit/chip.h"
#include "shell/detail_routing.h"
#include "export/export_sheet.h"
#include "shell/main_window.h"
#include "room_tone/room_tone_builder.h"
#include "naming/naming_pattern_editor.h"
#include "settings/settings_view.h"

namespace korvel::app {

namespace {

constexpr int kSettle = 300;

struct Steps {
    MainWindow& window;
    AppServices& services;
    std::function<void(QWidget&, const char*)> save;
    std::function<void()> done;
};

// Runs `step` after the window has settled, then `next`.
void after(std::function<void()> step) { QTimer::singleShot(kSettle, qApp, std::move(step)); }

void roomTone(const std::shared_ptr<Steps>& steps) {
    korvel::ImportController& controller = steps->services.controller();
    const QByteArray shoot = qgetenv("KORVEL_SCREENSHOT_ROOM_TONE_SHOOT");
    auto open = [steps] {
        auto builder = std::make_shared<RoomToneBuilder>(steps->services, std::make_unique<SilentAuditionOutput>(),
                                                         &steps->window);
        builder->show();
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [steps, builder, poll] {
            if (builder->isLoading()) {
                QTimer::singleShot(100, qApp, *poll);
                return;
            }
            after([steps, builder, poll] {
                steps->save(*builder, "room-tone.png");
                builder->close();
                *poll = nullptr;
                steps->done();
            });
        };
        after(*poll);
    };
    if (shoot.isEmpty()) return open();
    const std::filesystem::path folder(shoot.toStdString());
    controller.videoFolderURL.set(folder / "camera");
    controller.audioFolderURL.set(folder / "sound");
    controller.startScan([open] { after(open); });
}

void exportSheet(const std::shared_ptr<Steps>& steps) {
    auto sheet = std::make_shared<ExportSheet>(steps->services, &steps->window);
    sheet->show();
    after([steps, sheet] {
        steps->save(*sheet, "export-sheet.png");
        sheet->splitChip()->click();
        after([steps, sheet] {
            steps->save(*sheet, "export-sheet-scenes.png");
            // Leaves the stored setting as the run found it.
            sheet->splitChip()->click();
            sheet->close();
            roomTone(steps);
        });
    });
}

// Settings ▸ Output with the custom clip naming chosen: the pattern editor in its row.
void namingPattern(const std::shared_ptr<Steps>& steps, SettingsView* view) {
    korvel::UserDefaults& defaults = steps->services.defaults();
    defaults.set("clipNamingSource", std::string("custom"));
    defaults.set(NamingPatternEditor::patternKey, std::string("{scene}-{take}_{counter:3}"));
    view->selectTab(SettingsView::Tab::output);
    after([steps, view] {
        if (auto* editor = view->findChild<NamingPatternEditor*>()) {
            for (QWidget* parent = editor->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
                    scroll->ensureWidgetVisible(editor, 0, 160);
                    break;
                }
            }
        }
        after([steps] {
            steps->save(steps->window, "settings-naming.png");
            // The picture's choices are not the user's.
            steps->services.defaults().remove("clipNamingSource");
            steps->services.defaults().remove(NamingPatternEditor::patternKey);
            exportSheet(steps);
        });
    });
}

void settingsTabs(const std::shared_ptr<Steps>& steps) {
    CommandCenter::shared().post(QString::fromLatin1(command::openSettings));
    auto* view = steps->window.contentView()->router()->pageWidget(Page::settings)->findChild<SettingsView*>();
    if (view == nullptr) return exportSheet(steps);
    view->revealDeveloperTab();
    struct Shot {
        SettingsView::Tab tab;
        const char* name;
    };
    static const Shot shots[] = {{SettingsView::Tab::output, "settings-output.png"},
                                 {SettingsView::Tab::audio, "settings-audio.png"},
                                 {SettingsView::Tab::metadata, "settings-metadata.png"},
                                 {SettingsView::Tab::models, "settings-models.png"},
                                 {SettingsView::Tab::keyboard, "settings-keyboard.png"},
                                 {SettingsView::Tab::developer, "settings-developer.png"}};
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [steps, view, next](std::size_t index) {
        if (index == std::size(shots)) {
            // Ending the chain destroys this closure: what follows uses a copy of its steps.
            const std::shared_ptr<Steps> keep = steps;
            SettingsView* const shown = view;
            *next = nullptr;
            return namingPattern(keep, shown);
        }
        view->selectTab(shots[index].tab);
        after([steps, next, index] {
            steps->save(steps->window, shots[index].name);
            (*next)(index + 1);
        });
    };
    after([next] { (*next)(0); });
}

}  // namespace

void captureSettingsAndExport(MainWindow& window, AppServices& services,
                              std::function<void(QWidget&, const char*)> save, std::function<void()> done) {
    settingsTabs(std::make_shared<Steps>(Steps{window, services, std::move(save), std::move(done)}));
}

}  // namespace korvel::app
