// The settings page over the real window: its tabs edit the shared settings file that the
// command line's export reads, and presets capture and restore the managed keys.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/commands.h"
#include "shell/content_view.h"
#include "detail/group_detail_view.h"
#include "group_list/group_list_pane.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "core/services/presets/preset_manager.h"
#include "core/services/probe/media_probe_service.h"
#include "core/services/probe/probe_cache.h"
#include "probe/probe_test_media.h"
#include "support/scoped_temp_folder.h"
#include "core/services/scan/scan_settings.h"
#include "shell/detail_routing.h"
#include "naming/naming_pattern_editor.h"
#include "settings/settings_form.h"
#include "settings/settings_view.h"
#include "support/probed_media.h"
#include "support/user_input.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/services/export/lockit_field_mapping.h"
#include "core/services/models/model_manager.h"
#include "core/services/models/model_storage.h"
#include "core/utilities/group_naming.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {

namespace settings_test {

// The first visible widget of type T whose accessible name is `name`.
template <typename T>
T* named(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

QStringList visibleLabelTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// Brings `control` into the scrolled page so that a click at it lands on it, `margin` pixels
// clear of the page's edges.
void showInPage(QWidget* control, int margin = 60) {
    for (QWidget* parent = control->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(control, 0, margin);
    QApplication::processEvents();
}

// Scrolls the page to `control` and clicks it.
bool press(QWidget* control) {
    showInPage(control);
    return testing::click(control);
}

// Clicks into `field`, selects what it holds and types `text` over it.
void typeOver(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(press(field));
    testing::pressKey(field, Qt::Key_A, Qt::ControlModifier);
    testing::type(field, text);
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SettingsViewTest : public testing::MainWindowFixture {
  protected:
    // The settings page opened with its key in the active window and `tab` clicked, as a person
    // opens them: the tab's page, or null (with the failure reported) when a step did nothing.
    QWidget* openTabWithTheKey(SettingsView::Tab tab) {
        window_->activateWindow();
        if (!testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5)) {
            ADD_FAILURE() << "the window did not become active";
            return nullptr;
        }
        testing::pressKey(window_.get(), Qt::Key_Comma, Qt::ControlModifier);
        auto* view = window_->contentView()->router()->pageWidget(Page::settings)->findChild<SettingsView*>();
        if (view == nullptr || !view->isVisible()) {
            ADD_FAILURE() << "the settings key did not show the settings page";
            return nullptr;
        }
        if (!testing::click(view->tabButton(tab))) {
            ADD_FAILURE() << "the tab's button could not be clicked";
            return nullptr;
        }
        return view->currentTabWidget();
    }

    SettingsView& openSettings() {
        CommandCenter::shared().post(QString::fromLatin1(command::openSettings));
        QWidget* host = window_->contentView()->router()->pageWidget(Page::settings);
        auto* view = host->findChild<SettingsView*>();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    korvel::UserDefaults& store() { return *defaults_; }
    // Clicks the button of `tab` once the bar shows it: the bar is built anew after each change
    // of tabs, and its buttons show a turn later.
    static bool clickTab(SettingsView& view, SettingsView::Tab tab) {
        (void)testing::waitUntil(
            [&] { return view.tabButton(tab) && testing::reachable(view.tabButton(tab)); }, 5);
        return view.tabButton(tab) && testing::click(view.tabButton(tab));
    }
};

TEST_F(SettingsViewTest, TheSettingsCommandOpensThePageAndOptionRevealsTheDeveloperTab) {
    SettingsView& view = openSettings();
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::settings);
    EXPECT_TRUE(view.isVisible());
    using Tab = SettingsView::Tab;
    EXPECT_EQ(view.visibleTabs(), (std::vector<Tab>{Tab::output, Tab::audio, Tab::metadata, Tab::keyboard, Tab::models}));
    EXPECT_NE(named<QAbstractButton>(&view, QStringLiteral("Output settings")), nullptr);
    testing::pressKey(window_.get(), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(testing::waitUntil([&] { return view.isDeveloperTabRevealed(); }, 5));
    EXPECT_EQ(view.visibleTabs().back(), Tab::developer);
    // Revealing does not select; the tab button selects it.
    EXPECT_EQ(view.selectedTab(), Tab::output);
    ASSERT_TRUE(clickTab(view, Tab::developer));
    EXPECT_EQ(view.currentTabWidget()->objectName(), QStringLiteral("DeveloperTab"));
    // Building the tabs opens no window of its own: the main window is the only one shown.
    for (const Tab tab : view.visibleTabs()) {
        EXPECT_TRUE(clickTab(view, tab));
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_TRUE(!top->isVisible() || top == window_.get()) << top->metaObject()->className();
}

// Revealed with Option, the developer tab lasts while the settings stay open; closing them
// without Option hides it again, as its own footer says.
TEST_F(SettingsViewTest, TheDeveloperTabIsHiddenAgainOnceTheSettingsClose) {
    using Tab = SettingsView::Tab;
    SettingsView& view = openSettings();
    testing::pressKey(window_.get(), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(testing::waitUntil([&] { return view.isDeveloperTabRevealed(); }, 5));
    ASSERT_TRUE(testing::click(view.tabButton(Tab::developer)));
    EXPECT_EQ(view.selectedTab(), Tab::developer);

    window_->contentView()->selectTab(SidebarTab::results);
    ASSERT_FALSE(view.isVisible());
    SettingsView& again = openSettings();
    EXPECT_EQ(&again, &view);
    EXPECT_EQ(again.visibleTabs(), (std::vector<Tab>{Tab::output, Tab::audio, Tab::metadata, Tab::keyboard, Tab::models}));
    EXPECT_EQ(again.selectedTab(), Tab::output);
    EXPECT_EQ(testing::findShown(&again, QStringLiteral("Developer settings")), nullptr);
}

// Every tab, the developer tab too, names the places of this desktop: the keyring that keeps
// the sign-in, the application's data folder and the file manager, never another system's.
TEST_F(SettingsViewTest, EveryTabNamesThisDesktopsPlaces) {
    using Tab = SettingsView::Tab;
    SettingsView& view = openSettings();
    testing::pressKey(window_.get(), Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(testing::waitUntil([&] { return view.isDeveloperTabRevealed(); }, 5));
    QStringList shown;
    for (const Tab tab : view.visibleTabs()) {
        ASSERT_TRUE(testing::click(view.tabButton(tab)));
        QWidget* page = view.currentTabWidget();
        for (QLabel* label : page->findChildren<QLabel*>()) shown << label->text();
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
            shown << button->text() << button->accessibleName();
    }
    const QString all = shown.join('\n');
    for (const char* word : {"macOS", "Keychain", "Finder", "Application Support", "Cmd+", "vDSP",
                             "Accelerate", "CoreML"})
        EXPECT_FALSE(all.contains(QLatin1String(word))) << word;
    EXPECT_TRUE(all.contains(QStringLiteral("kept in the desktop keyring")));
    EXPECT_TRUE(all.contains(QStringLiteral("stored in KorvelSync's data folder")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Show in Folder")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Peak-based clap/sync-point detection (libsndfile)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("VAD + SNR analysis (speech-band filters, SSE/AVX)")));
}

// Every row of every tab shows the whole name of its setting: a name longer than the label
// column ("Camera Name (Lockit)") takes a second line instead of losing its first letters.
TEST_F(SettingsViewTest, EveryRowShowsItsWholeName) {
    SettingsView& view = openSettings();
    int rows = 0;
    for (const SettingsView::Tab tab : view.visibleTabs()) {
        ASSERT_TRUE(testing::click(view.tabButton(tab)));
        QWidget* page = view.currentTabWidget();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        for (settings::SettingsRow* row : page->findChildren<settings::SettingsRow*>()) {
            if (!row->isVisibleTo(page)) continue;
            QLabel* name = nullptr;
            for (QLabel* label : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (label->text() == row->label()) name = label;
            ASSERT_NE(name, nullptr) << row->label().toStdString();
            const QRect room = name->contentsRect();
            const QRect needed = name->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                                  Qt::TextWordWrap | Qt::AlignRight, name->text());
            EXPECT_LE(needed.width(), room.width()) << name->text().toStdString();
            EXPECT_LE(needed.height(), room.height()) << name->text().toStdString();
            ++rows;
        }
    }
    EXPECT_GT(rows, 20);
}

// Each tab scrolls with the page: one scroll bar at the right, none nested inside it.
TEST_F(SettingsViewTest, EveryTabScrollsWithThePageAlone) {
    SettingsView& view = openSettings();
    for (const SettingsView::Tab tab : view.visibleTabs()) {
        ASSERT_TRUE(testing::click(view.tabButton(tab)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        int bars = 0;
        for (QScrollBar* bar : view.findChildren<QScrollBar*>())
            if (bar->isVisible() && bar->orientation() == Qt::Vertical) ++bars;
        EXPECT_EQ(bars, 1) << testing::accessibleName(view.tabButton(tab)).toStdString();
    }
}

TEST_F(SettingsViewTest, OutputTabShowsAutoRateAndWarnsWhenNothingWillBeExported) {
    SettingsView& view = openSettings();
    QWidget* tab = view.currentTabWidget();
    auto* rate = named<QComboBox>(tab, QStringLiteral("Project frame rate"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->currentText(), QStringLiteral("Auto (detect from clips)"));
    EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("resolvedRate"))->text(), QStringLiteral("24 fps — fallback 24"));
    const QString warning = QStringLiteral("⚠ Nothing will be exported — turn on at least one");
    EXPECT_FALSE(visibleLabelTexts(tab).contains(warning));

    auto* sync = named<QCheckBox>(tab, QStringLiteral("Synchronized Clips"));
    auto* multicam = named<QCheckBox>(tab, QStringLiteral("Multicam Clips (auto-grouped)"));
    auto* raw = named<QCheckBox>(tab, QStringLiteral("Also generate a raw Source Media event"));
    ASSERT_TRUE(sync && multicam && raw);
    EXPECT_TRUE(sync->isChecked() && multicam->isChecked() && raw->isChecked());
    ASSERT_TRUE(press(sync));
    EXPECT_TRUE(visibleLabelTexts(tab).join('\n').contains(QStringLiteral("Multicam-only mode")));
    ASSERT_TRUE(press(multicam));
    ASSERT_TRUE(press(raw));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(warning));
    EXPECT_FALSE(store().boolValue("generateSyncClips", true));
    EXPECT_FALSE(store().boolValue("export.generateRawMediaEvent", true));
    ASSERT_TRUE(press(raw));
    EXPECT_FALSE(visibleLabelTexts(tab).contains(warning));
    EXPECT_FALSE(visibleLabelTexts(tab).join('\n').contains(QStringLiteral("Multicam-only mode")));

    // Picking a rate in the list stores the number, and the resolved line reads it as the
    // document states it.
    auto* resolved = tab->findChild<QLabel*>(QStringLiteral("resolvedRate"));
    const struct {
        const char* item;
        double stored;
        const char* shown;
    } picks[] = {{"59.94 fps", 59.94, "59.94 fps — user setting"}, {"23.976 fps", 23.976, "23.976 fps — user setting"},
                 {"29.97 fps", 29.97, "29.97 fps — user setting"}, {"25 fps", 25, "25 fps — user setting"}};
    for (const auto& pick : picks) {
        ASSERT_TRUE(testing::chooseComboItem(rate, QString::fromUtf8(pick.item))) << pick.item;
        EXPECT_DOUBLE_EQ(store().doubleValue("project.targetFrameRate"), pick.stored);
        EXPECT_EQ(testing::shownText(resolved), QString::fromUtf8(pick.shown));
    }
}

TEST_F(SettingsViewTest, PickingStudioStoresItsPresetAndOffHidesTheParameters) {
    SettingsView& view = openSettings();
    ASSERT_TRUE(clickTab(view, SettingsView::Tab::audio));
    QWidget* tab = view.currentTabWidget();
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("4 tracks detected from scanned audio. Override the "
                                                                "default name per slot if needed; iXML names take "
                                                                "priority when enabled below.")));
    // Showing the section writes nothing.
    EXPECT_FALSE(store().hasStoredValue("smartAudio.voiceIso"));
    auto* studio = named<QAbstractButton>(tab, QStringLiteral("Studio"));
    ASSERT_NE(studio, nullptr);
    ASSERT_TRUE(press(studio));
    EXPECT_EQ(store().stringValue("smartAudioMode"), "studio");
    EXPECT_DOUBLE_EQ(store().doubleValue("smartAudio.voiceIso"), 0.5);
    EXPECT_DOUBLE_EQ(store().doubleValue("smartAudio.voiceIsoSNR"), 20);
    EXPECT_DOUBLE_EQ(store().doubleValue("smartAudio.loudness"), 0.5);
    EXPECT_DOUBLE_EQ(store().doubleValue("smartAudio.loudnessUniformity"), 0.5);
    EXPECT_EQ(store().intValue("smartAudio.humFreq"), 50);
    EXPECT_TRUE(store().hasStoredValue("smartAudio.autoHum"));
    EXPECT_TRUE(store().boolValue("smartAudio.autoHum", false));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Voice Isolation + Loudness targeting (-23 LUFS)")));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("20 dB")));

    ASSERT_TRUE(press(named<QAbstractButton>(tab, QStringLiteral("Off"))));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("No audio adjustments applied")));
    EXPECT_FALSE(visibleLabelTexts(tab).contains(QStringLiteral("20 dB")));
    EXPECT_DOUBLE_EQ(store().doubleValue("smartAudio.voiceIso"), 0.5);
}

TEST_F(SettingsViewTest, ModelsTabWithoutModelsOnDisk) {
    SettingsView& view = openSettings();
    ASSERT_TRUE(clickTab(view, SettingsView::Tab::models));
    QWidget* tab = view.currentTabWidget();
    EXPECT_EQ(visibleLabelTexts(tab).count(QStringLiteral("Not active yet")), 2);
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Disk usage: 0 MB")));
    EXPECT_EQ(visibleLabelTexts(tab).count(QStringLiteral("Built-in")), 3);
}

TEST_F(SettingsViewTest, AModelOnDiskShowsReadyAndItsDeleteButtonRemovesIt) {
    // A model placed in the models folder by hand, two mebibytes long.
    const korvel::ModelInfo model = korvel::ModelManager::standardCatalogue().front();
    const std::filesystem::path file = korvel::ModelStorage::localURL(model.id);
    ASSERT_TRUE(file.string().starts_with(folders_.root().string())) << file;
    std::ofstream(file, std::ios::binary) << std::string(2 * 1024 * 1024, 'm');

    SettingsView& view = openSettings();
    ASSERT_TRUE(testing::click(view.tabButton(SettingsView::Tab::models)));
    QWidget* tab = view.currentTabWidget();
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Ready")));
    EXPECT_EQ(visibleLabelTexts(tab).count(QStringLiteral("Not active yet")), 1);
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Disk usage: 2 MB")));

    auto* remove = named<QPushButton>(tab, QStringLiteral("Delete ") + QString::fromStdString(model.name));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(testing::click(remove));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(testing::waitUntil([&] { return visibleLabelTexts(tab).contains(QStringLiteral("Disk usage: 0 MB")); }, 5));
    EXPECT_FALSE(visibleLabelTexts(tab).contains(QStringLiteral("Ready")));
    EXPECT_EQ(visibleLabelTexts(tab).count(QStringLiteral("Not active yet")), 2);
}

TEST_F(SettingsViewTest, APresetSavedInTheViewLoadsBackEveryManagedKey) {
    SettingsView& view = openSettings();
    QWidget* tab = view.currentTabWidget();
    auto* eventName = named<QLineEdit>(tab, QStringLiteral("Event Name"));
    ASSERT_NE(eventName, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeOver(eventName, QStringLiteral("Day Two")));
    ASSERT_TRUE(press(named<QCheckBox>(tab, QStringLiteral("One Event per Scene"))));
    store().set("multicam.codec", "Apple ProRes 422 LT");
    store().set("defaultSubrole3", "Lav A");
    const korvel::PresetManager presets;
    const std::vector<uint8_t> before = presets.snapshotData(store());

    view.saveCurrentAsPreset(QStringLiteral("  Day  "));
    EXPECT_EQ(view.selectedPresetName(), QStringLiteral("Day"));
    EXPECT_EQ(view.presetNames(), std::vector<std::string>{"Day"});
    EXPECT_FALSE(view.presetError().has_value());

    ASSERT_NO_FATAL_FAILURE(typeOver(eventName, QStringLiteral("Other")));
    store().set("multicam.codec", "H.264");
    store().set("defaultSubrole3", "Lav 1");
    store().set("export.splitEventsByScene", false);
    view.loadPreset(QStringLiteral("Day"));
    EXPECT_EQ(presets.snapshotData(store()), before);
    EXPECT_EQ(eventName->text(), QStringLiteral("Day Two"));  // the tab on screen follows

    view.loadPreset(QStringLiteral("Missing"));
    EXPECT_TRUE(view.presetError().has_value());
    view.deletePreset(QStringLiteral("Day"));
    EXPECT_TRUE(view.presetNames().empty());
    EXPECT_TRUE(view.selectedPresetName().isEmpty());
    EXPECT_FALSE(view.presetError().has_value());
}

// The presets bar as a person uses it: Save… asks for the name and the menu button then shows
// it; the preset picked from that menu brings its settings back into the field on screen; its
// Delete submenu takes it out of the menu again.
TEST_F(SettingsViewTest, ThePresetsBarSavesPicksAndDeletesFromItsButtonAndMenu) {
    SettingsView& view = openSettings();
    auto* eventName = named<QLineEdit>(view.currentTabWidget(), QStringLiteral("Event Name"));
    ASSERT_NE(eventName, nullptr);
    const auto retype = [&](QWidget* field, const QString& text) {
        ASSERT_TRUE(testing::click(field));
        testing::pressKey(field, Qt::Key_A, Qt::ControlModifier);
        testing::type(field, text);
    };
    ASSERT_NO_FATAL_FAILURE(retype(eventName, QStringLiteral("Day Two")));
    QWidget* save = testing::findShown(window_.get(), QStringLiteral("Save current settings as preset"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(testing::answerModal([&] { EXPECT_TRUE(testing::click(save)); }, [&](QWidget& prompt) {
        auto* field = prompt.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(field, QStringLiteral("Day")));
        QWidget* confirm = testing::findShown(&prompt, QStringLiteral("Save"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(testing::click(confirm));
    }));
    auto* presetsButton = qobject_cast<QToolButton*>(testing::findShown(window_.get(), QStringLiteral("Choose preset")));
    ASSERT_NE(presetsButton, nullptr);
    EXPECT_EQ(testing::shownText(presetsButton), QStringLiteral("Day"));
    EXPECT_EQ(korvel::PresetManager().list(), std::vector<std::string>{"Day"});

    ASSERT_NO_FATAL_FAILURE(retype(eventName, QStringLiteral("Other")));
    ASSERT_TRUE(testing::chooseFromMenuButton(presetsButton, QStringLiteral("Day")));
    EXPECT_EQ(eventName->text(), QStringLiteral("Day Two"));

    // Delete ▸ Day, through the submenu that opens from the menu.
    bool chosen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        QMenu* remove = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Delete")) remove = action->menu();
        if (remove && testing::chooseMenuItem(menu, QStringLiteral("Delete")) &&
            testing::waitUntil([&] { return remove->isVisible(); }, 5))
            chosen = testing::chooseMenuItem(remove, QStringLiteral("Day"));
        if (!chosen) menu->close();
    });
    poll.start();
    testing::click(presetsButton);
    poll.stop();
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(korvel::PresetManager().list().empty());
    EXPECT_EQ(testing::shownText(presetsButton), QStringLiteral("No preset"));
    EXPECT_FALSE(testing::chooseFromMenuButton(presetsButton, QStringLiteral("Day")));
}

// A preset file cut short, picked from the preset menu as a person picks it: the page says which
// preset cannot be used and why, in full, without widening the window, and no setting changes.
TEST_F(SettingsViewTest, ADamagedPresetPickedFromTheMenuIsNamedAndChangesNothing) {
    store().set("eventName", "Day One");
    const std::filesystem::path file = korvel::PresetManager::presetsDirectory() / "Cut.json";
    std::ofstream(file) << R"({"eventName": "Day Two", "trimMode": )";
    SettingsView& view = openSettings();
    const int width = window_->width();
    auto* menu = named<QToolButton>(&view, QStringLiteral("Choose preset"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::chooseFromMenuButton(menu, QStringLiteral("Cut")));
    auto* error = view.findChild<QLabel*>(QStringLiteral("presetError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return error->isVisible(); }, 5));
    EXPECT_EQ(error->text(), QStringLiteral("The preset \"Cut\" (%1) cannot be used. The settings snapshot is not JSON: it "
                                            "ends too early (line 1, column 38): the file may have been cut short. The "
                                            "settings stay as they were.")
                                 .arg(QString::fromStdString(file.string())))
        << error->text().toStdString();
    EXPECT_EQ(window_->width(), width);
    EXPECT_LE(error->mapTo(window_.get(), QPoint(error->width(), 0)).x(), window_->width()) << "the message runs off the window";
    EXPECT_TRUE(error->wordWrap() || error->width() >= error->sizeHint().width())
        << "the message is cut: " << error->width() << " of " << error->sizeHint().width();
    EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "the message is cut";
    EXPECT_EQ(store().stringValue("eventName"), "Day One");
}

TEST_F(SettingsViewTest, ASettingChangedInTheViewReachesTheNextCommandLineExport) {
    SettingsView& view = openSettings();
    QWidget* tab = view.currentTabWidget();
    auto* eventName = named<QLineEdit>(tab, QStringLiteral("Event Name"));
    ASSERT_NO_FATAL_FAILURE(typeOver(eventName, QStringLiteral("Reach Test")));
    ASSERT_TRUE(
        press(named<QCheckBox>(tab, QStringLiteral("Also generate a raw Source Media event"))));

    const std::filesystem::path shoot = testing::sampleShoot();
    const std::filesystem::path out = folders_.root() / "reach.fcpxml";
    QString errors;
    ASSERT_EQ(testing::runCli({QStringLiteral("export"), QStringLiteral("--video"),
                               QString::fromStdString((shoot / "camera").string()), QStringLiteral("--audio"),
                               QString::fromStdString((shoot / "sound").string()), QStringLiteral("--out"),
                               QString::fromStdString(out.string())},
                              &errors),
              0)
        << errors.toStdString();
    const std::string text = fileText(out);
    EXPECT_NE(text.find("<event name=\"Reach Test\""), std::string::npos);
    EXPECT_EQ(text.find("<event name=\"Source Media\""), std::string::npos);
}

TEST_F(SettingsViewTest, CustomNamingOffersThePatternEditorWithTokensPreviewAndCounter) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    SettingsView& view = openSettings();
    QWidget* tab = view.currentTabWidget();
    // Scrolls the page to `control`, as a person does before clicking it.
    auto bringIntoView = [](QWidget* control) { showInPage(control, 120); };
    if (auto* hidden = tab->findChild<NamingPatternEditor*>()) {
        EXPECT_FALSE(hidden->isVisibleTo(tab));
    }
    QWidget* custom = testing::findShown(tab, QStringLiteral("Custom"));
    ASSERT_NE(custom, nullptr);
    bringIntoView(custom);
    ASSERT_TRUE(testing::click(custom));
    EXPECT_EQ(store().stringValue("clipNamingSource"), "custom");

    auto* editor = tab->findChild<NamingPatternEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(testing::shownText(editor->field()), QStringLiteral("{scene}-{take}"));
    // The counter row inserts at the end while the field was not edited; the pattern is stored.
    QPushButton* counter = editor->counterButton();
    bringIntoView(counter);
    EXPECT_EQ(testing::shownText(counter), QStringLiteral("Insert {counter:3}"));
    ASSERT_TRUE(testing::click(counter));
    EXPECT_EQ(testing::shownText(editor->field()), QStringLiteral("{scene}-{take}{counter:3}"));
    EXPECT_EQ(store().stringValue("customNamingPattern"), "{scene}-{take}{counter:3}");
    // The preview names the session's first clip as the export will.
    const auto& groups = *services_->controller().syncGroups;
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(testing::shownText(editor->preview()),
              QString::fromStdString(korvel::GroupNaming::resolve("{scene}-{take}{counter:3}", groups.front(), 1)));
    // Every token of the catalogue has its button.
    for (const auto& info : korvel::GroupNaming::tokenCatalogue())
        EXPECT_NE(editor->tokenButton(QString::fromStdString(info.token)), nullptr) << info.token;

    // Another source hides the editor again.
    QWidget* scene = testing::findShown(tab, QStringLiteral("Scene-Take"));
    ASSERT_NE(scene, nullptr);
    bringIntoView(scene);
    ASSERT_TRUE(testing::click(scene));
    EXPECT_FALSE(editor->isVisible());
}

// The clip names follow the Name Source and the Separator clicked on the Output tab, wherever
// a clip's name is shown: the clip list, the results table and the clip's page. What each shows
// is worked out here from the clip's files and scene and take.
TEST_F(SettingsViewTest, TheNamingClickedOnTheOutputTabRenamesTheClipsWhereverTheyAreShown) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] { return content.state().selectedTab == SidebarTab::results; }));
    window_->activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5));
    const std::vector<korvel::SyncGroup> groups = *services_->controller().syncGroups;
    // A clip whose recording names its scene and take, as the sound recorder wrote them.
    const korvel::SyncGroup* take = nullptr;
    auto iXML = [](const korvel::SyncGroup& group) {
        return group.audioMatches.empty() ? std::nullopt : group.audioMatches.front().audio.ixmlData;
    };
    for (const korvel::SyncGroup& group : groups)
        if (const auto data = iXML(group); data && data->scene && data->take) take = &group;
    ASSERT_NE(take, nullptr);
    const QString scene = QString::fromStdString(*iXML(*take)->scene);
    const QString takeNumber = QString::fromStdString(*iXML(*take)->take);
    const QString videoStem = QString::fromStdString(take->video.url().stem().string());

    auto listLabel = [&] {
        GroupListModel& list = *content.groupList()->model();
        const int row = list.rowOf(selection::Group{take->id});
        return row < 0 ? QString() : list.entry(row).label;
    };
    auto tableName = [&] {
        ResultsTableModel& table = *content.router()->resultsList()->view()->model();
        for (int row = 0; row < table.rowCount(); ++row) {
            const QString video = table.index(row, results::videoColumn).data(Qt::DisplayRole).toString();
            if (video.contains(videoStem)) return table.index(row, results::fcpNameColumn).data(Qt::DisplayRole).toString();
        }
        return QString();
    };
    auto pageName = [&] {
        content.select(selection::Group{take->id});
        auto* page = static_cast<GroupDetailView*>(content.router()->pageWidget(Page::groupDetail));
        QWidget* label = testing::findShown(page, QStringLiteral("Clip name"));
        const QString name = label ? testing::shownText(label) : QString();
        content.select(std::nullopt);
        return name;
    };
    auto clickOnOutputTab = [&](const QString& text) {
        testing::pressKey(window_.get(), Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_EQ(content.router()->currentPage(), Page::settings);
        SettingsView& view = *content.router()->pageWidget(Page::settings)->findChild<SettingsView*>();
        ASSERT_TRUE(testing::click(view.tabButton(SettingsView::Tab::output)));
        QWidget* control = testing::findShown(view.currentTabWidget(), text);
        ASSERT_NE(control, nullptr) << text.toStdString();
        showInPage(control, 120);
        ASSERT_TRUE(testing::click(control)) << text.toStdString();
        content.selectTab(SidebarTab::results);
    };
    struct Choice {
        const char* clicked;
        QString named;  // how the clip's name starts
    };
    const Choice choices[] = {
        {"Underscore  ( _ )", scene + QStringLiteral("_") + takeNumber},
        {"Video Filename", videoStem},
        {"Scene-Take", scene + QStringLiteral("_") + takeNumber},
        {"Dot   ( . )", scene + QStringLiteral(".") + takeNumber},
        {"Hyphen   ( - )", scene + QStringLiteral("-") + takeNumber},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.clicked);
        ASSERT_NO_FATAL_FAILURE(clickOnOutputTab(QString::fromUtf8(choice.clicked)));
        EXPECT_TRUE(listLabel().startsWith(choice.named)) << "the clip list shows " << listLabel().toStdString();
        EXPECT_TRUE(tableName().startsWith(choice.named)) << "the results table shows " << tableName().toStdString();
        EXPECT_TRUE(pageName().startsWith(choice.named)) << "the clip's page shows " << pageName().toStdString();
    }
}

// The Audio tab worked as a person does (the global offset stepped up twice with its button,
// a base role and a slot's subrole typed) reaches the next export from the sheet: it writes the
// document the command line writes with those settings.
TEST_F(SettingsViewTest, WhatIsClickedAndTypedOnTheAudioTabIsWhatTheSheetThenExports) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    QWidget* tab = openTabWithTheKey(SettingsView::Tab::audio);
    ASSERT_NE(tab, nullptr);
    // The subrole section counts the most channels a matched recording of the day has, as
    // ffprobe reads them, and names each slot as the recordings' iXML does in the command line's
    // scan.
    {
        int exitCode = -1;
        const nlohmann::json scan = nlohmann::json::parse(testing::cliScanSampleDay(&exitCode).toStdString());
        ASSERT_EQ(exitCode, 0);
        long long most = 0;
        std::map<long long, QString> slotNames;
        for (const nlohmann::json& group : scan.at("groups"))
            for (const nlohmann::json& match : group.at("audioMatches")) {
                const nlohmann::json& audio = match.at("audio");
                const std::filesystem::path file = testing::sampleShoot() / "sound" / audio.value("filename", std::string());
                most = std::max(most, std::stoll("0" + testing::probed(file, "-select_streams a:0 -show_entries stream=channels")));
                if (!audio.contains("ixmlData")) continue;
                for (const nlohmann::json& track : audio.at("ixmlData").value("tracks", nlohmann::json::array()))
                    slotNames.emplace(track.value("channelIndex", 0LL), QString::fromStdString(track.value("name", std::string())));
            }
        ASSERT_GT(most, 1);
        const QStringList shown = visibleLabelTexts(tab);
        const QString counted = QStringLiteral("%1 tracks detected from scanned audio.").arg(most);
        EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^[0-9]+ tracks? detected"))).join(QString()).left(counted.size()),
                  counted);
        for (long long slot = 1; slot <= 8; ++slot) {
            const auto name = slotNames.find(slot);
            EXPECT_EQ(shown.contains(QStringLiteral("A%1:").arg(slot)), slot <= most) << slot;
            if (name != slotNames.end() && slot <= most) {
                EXPECT_TRUE(shown.contains(QStringLiteral("iXML: ") + name->second)) << slot << " " << shown.join(" | ").toStdString();
            }
        }
    }
    auto typeInto = [&](const QString& name, const QString& text) {
        QLineEdit* field = named<QLineEdit>(tab, name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        showInPage(field);
        ASSERT_TRUE(testing::click(field)) << name.toStdString();
        testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
        testing::type(window_.get(), text);
        EXPECT_EQ(field->text(), text);
    };
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("Base Role"), QStringLiteral("Production")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("Subrole A2"), QStringLiteral("Boom Op")));
    QWidget* up = testing::findShown(tab, QStringLiteral("Offset up"));
    ASSERT_NE(up, nullptr);
    showInPage(up);
    ASSERT_TRUE(testing::click(up));
    ASSERT_TRUE(testing::click(up));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("+2 frames")));

    window_->contentView()->selectTab(SidebarTab::results);
    const std::filesystem::path written = folders_.root() / "audio-tab.fcpxml";
    QStringList alerts;
    ASSERT_TRUE(testing::exportWithTheSheet(window_.get(), written, &alerts));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    const std::filesystem::path cli = folders_.root() / "cli.fcpxml";
    QString errors;
    ASSERT_EQ(testing::cliExportSampleDay(R"({"globalAudioOffset.frames": 2, "audioBaseRole": "Production",)"
                                          R"( "defaultSubrole2": "Boom Op"})",
                                          cli, &errors),
              0)
        << errors.toStdString();
    const std::string sheetText = fileText(written);
    EXPECT_NE(sheetText.find("Production"), std::string::npos);
    EXPECT_EQ(sheetText, fileText(cli));
}

TEST_F(SettingsViewTest, MetadataTabMatchesByAColumnTypedOrPickedFromThePresets) {
    SettingsView& view = openSettings();
    ASSERT_TRUE(testing::click(view.tabButton(SettingsView::Tab::metadata)));
    QWidget* tab = view.currentTabWidget();
    auto* column = named<QLineEdit>(tab, QStringLiteral("e.g. Tape, Camroll, Soundroll"));
    auto* presets = named<QToolButton>(tab, QStringLiteral("Presets"));
    const QString note = QStringLiteral("App takes the leading token of each video filename (everything before the "
                                        "first '_') and looks for an ALE row where the chosen column equals that token.");
    ASSERT_TRUE(column && presets);
    EXPECT_FALSE(column->isVisibleTo(tab));
    EXPECT_FALSE(visibleLabelTexts(tab).contains(note));

    QWidget* byColumn = testing::findShown(tab, QStringLiteral("Column value"));
    ASSERT_NE(byColumn, nullptr);
    ASSERT_TRUE(testing::click(byColumn));
    EXPECT_EQ(store().stringValue("ale.matchField"), "column");
    ASSERT_TRUE(column->isVisible());
    EXPECT_TRUE(visibleLabelTexts(tab).contains(note));
    EXPECT_EQ(testing::shownText(column), QStringLiteral("Tape"));

    showInPage(column);
    ASSERT_TRUE(testing::click(column));
    testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
    testing::type(window_.get(), QStringLiteral("Reel"));
    EXPECT_EQ(store().stringValue("ale.matchColumn"), "Reel");

    // Each preset replaces whatever was typed, and the field shows it.
    for (const QString& item : {QStringLiteral("Camera"), QStringLiteral("Soundroll"), QStringLiteral("Camroll")}) {
        ASSERT_TRUE(testing::chooseFromMenuButton(presets, item)) << item.toStdString();
        EXPECT_EQ(store().stringValue("ale.matchColumn"), item.toStdString());
        EXPECT_EQ(testing::shownText(column), item);
    }

    // Back to file names: the column row goes, the column stays stored.
    ASSERT_TRUE(testing::click(testing::findShown(tab, QStringLiteral("Filename"))));
    EXPECT_EQ(store().stringValue("ale.matchField"), "name");
    EXPECT_FALSE(column->isVisible());
    EXPECT_FALSE(visibleLabelTexts(tab).contains(note));
    EXPECT_EQ(store().stringValue("ale.matchColumn"), "Camroll");
}

TEST_F(SettingsViewTest, MetadataTabMapsLockitFieldsToCustomKeysAndResetsThem) {
    SettingsView& view = openSettings();
    ASSERT_TRUE(testing::click(view.tabButton(SettingsView::Tab::metadata)));
    QWidget* tab = view.currentTabWidget();
    auto picker = [&](const char* field) { return named<QComboBox>(tab, QString::fromUtf8(field)); };
    // The custom key fields, one a field in the order of the rows; the first is the scene's.
    QList<QLineEdit*> keys;
    for (QLineEdit* field : tab->findChildren<QLineEdit*>())
        if (field->accessibleName() == QStringLiteral("Custom key")) keys << field;
    ASSERT_EQ(keys.size(), static_cast<qsizetype>(allLockitFields().size()));
    QLineEdit* sceneKey = keys.front();
    for (QLineEdit* key : keys) EXPECT_FALSE(key->isVisibleTo(tab));

    QComboBox* scene = picker("Scene");
    ASSERT_NE(scene, nullptr);
    showInPage(scene);
    ASSERT_TRUE(testing::chooseComboItem(scene, QStringLiteral("Custom…")));
    EXPECT_EQ(LockitFieldMapping::target(store(), LockitField::scene), FCPMetaTarget::custom);
    ASSERT_TRUE(sceneKey->isVisible());
    showInPage(sceneKey);
    ASSERT_TRUE(testing::click(sceneKey));
    testing::type(window_.get(), QStringLiteral("com.example.scene"));
    EXPECT_EQ(LockitFieldMapping::customKey(store(), LockitField::scene), "com.example.scene");

    // Another target hides the key and keeps it; Custom… again shows it as it was.
    ASSERT_TRUE(testing::chooseComboItem(scene, QStringLiteral("Keyword")));
    EXPECT_FALSE(sceneKey->isVisible());
    EXPECT_EQ(LockitFieldMapping::customKey(store(), LockitField::scene), "com.example.scene");
    ASSERT_TRUE(testing::chooseComboItem(scene, QStringLiteral("Custom…")));
    ASSERT_TRUE(sceneKey->isVisible());
    EXPECT_EQ(testing::shownText(sceneKey), QStringLiteral("com.example.scene"));

    QComboBox* setName = picker("Set");
    QComboBox* comment = picker("Take Comment");
    ASSERT_TRUE(setName && comment);
    showInPage(setName);
    ASSERT_TRUE(testing::chooseComboItem(setName, QStringLiteral("Description")));
    showInPage(comment);
    ASSERT_TRUE(testing::chooseComboItem(comment, QStringLiteral("— Off —")));

    auto* reset = named<QPushButton>(tab, QStringLiteral("Reset to defaults"));
    ASSERT_NE(reset, nullptr);
    showInPage(reset);
    ASSERT_TRUE(testing::click(reset));
    // Every picker shows its field's default target again and no custom key is left.
    const struct {
        const char* field;
        const char* shown;
    } defaults[] = {{"Scene", "Scene"}, {"Take", "Shot/Take"}, {"Shot Description", "Description"},
                    {"Take Comment", "Notes"}, {"Set", "— Off —"}, {"Camera Name (Lockit)", "Camera Name"}};
    for (const auto& row : defaults) {
        ASSERT_NE(picker(row.field), nullptr) << row.field;
        EXPECT_EQ(picker(row.field)->currentText(), QString::fromUtf8(row.shown)) << row.field;
    }
    EXPECT_FALSE(sceneKey->isVisible());
    EXPECT_EQ(LockitFieldMapping::customKey(store(), LockitField::scene), "");
    EXPECT_EQ(LockitFieldMapping::target(store(), LockitField::setName), FCPMetaTarget::off);
}

TEST_F(SettingsViewTest, MetadataTabPrefixFollowsTheSessionIntoAFolderAndStoresItTrimmed) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    korvel::SessionManager& sessions = services_->sessionManager();
    ASSERT_TRUE(testing::waitUntil([&] { return sessions.currentSessionId->has_value(); }, 10));
    SettingsView& view = openSettings();
    ASSERT_TRUE(testing::click(view.tabButton(SettingsView::Tab::metadata)));
    QWidget* tab = view.currentTabWidget();
    const QString noFolder = QStringLiteral(
        "This session isn't in a project folder yet, so there's nothing to attach a prefix to. Sidebar → right-click "
        "the session → “Move to folder” (or create one), then set its prefix here.");
    EXPECT_TRUE(visibleLabelTexts(tab).contains(noFolder));
    EXPECT_EQ(named<QLineEdit>(tab, QStringLiteral("Metadata prefix")), nullptr);

    // The session moved into a folder while the tab is on screen: the prefix row comes.
    ASSERT_TRUE(sessions.createFolder("Quarry"));
    sessions.setFolder(**sessions.currentSessionId, "Quarry");
    ASSERT_TRUE(testing::waitUntil([&] { return named<QLineEdit>(tab, QStringLiteral("Metadata prefix")) != nullptr; }, 5));
    // The rebuilt rows are shown once the tab has laid them out.
    EXPECT_TRUE(testing::waitUntil([&] {
        return visibleLabelTexts(tab).contains(QStringLiteral("for project “Quarry” — leave blank for no prefix"));
    }, 5)) << visibleLabelTexts(tab).join(" | ").toStdString();
    EXPECT_FALSE(visibleLabelTexts(tab).contains(noFolder));

    QLineEdit* prefix = named<QLineEdit>(tab, QStringLiteral("Metadata prefix"));
    showInPage(prefix);
    ASSERT_TRUE(testing::click(prefix));
    testing::type(window_.get(), QStringLiteral("  QDX_ "));
    ASSERT_TRUE(sessions.folderInfo("Quarry").has_value());
    EXPECT_EQ(sessions.folderInfo("Quarry")->metadataPrefix, std::optional<std::string>("QDX_"));
    // Blank: no prefix.
    testing::pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
    testing::type(window_.get(), QStringLiteral("   "));
    EXPECT_EQ(sessions.folderInfo("Quarry")->metadataPrefix, std::nullopt);
}

// Every switch of the Output, Audio and Metadata tabs, clicked where it is drawn, turns one
// setting to what the switch then shows, and back with a second click; whatever they leave in
// the settings file, the command line reads without a warning.
TEST_F(SettingsViewTest, EverySwitchTurnsOneSettingTheCommandLineReads) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    SettingsView& view = openSettings();
    auto stored = [&] {
        std::map<std::string, std::string> values;
        for (const std::string& key : store().storedKeys()) values[key] = store().object(key).value_or(nullptr).dump();
        return values;
    };
    auto changedKeys = [](const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : after)
            if (!before.count(key) || before.at(key) != value) keys.push_back(key);
        for (const auto& [key, value] : before)
            if (!after.count(key)) keys.push_back(key);
        return keys;
    };
    int switches = 0;
    for (const SettingsView::Tab tab : {SettingsView::Tab::output, SettingsView::Tab::audio, SettingsView::Tab::metadata}) {
        ASSERT_TRUE(testing::click(view.tabButton(tab)));
        QWidget* page = view.currentTabWidget();
        std::vector<QPointer<QCheckBox>> boxes;
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (box->isVisibleTo(page) && box->isEnabled()) boxes.emplace_back(box);
        for (const QPointer<QCheckBox>& box : boxes) {
            if (!box || !box->isVisibleTo(page)) continue;
            SCOPED_TRACE(box->text().toStdString());
            ++switches;
            for (int press = 0; press < 2; ++press) {
                const bool was = box->isChecked();
                const auto before = stored();
                showInPage(box);
                ASSERT_TRUE(testing::click(box));
                ASSERT_TRUE(box);
                EXPECT_NE(box->isChecked(), was) << "the switch did not turn";
                const auto keys = changedKeys(before, stored());
                ASSERT_EQ(keys.size(), 1u) << "settings written: " << ::testing::PrintToString(keys);
                EXPECT_EQ(store().boolValue(keys.front(), was), box->isChecked()) << keys.front();
            }
        }
    }
    EXPECT_GE(switches, 13);
    for (const ScanWarning& warning : checkSettings(store())) ADD_FAILURE() << warning.message;
}

// The Output tab's switches clicked as a person does change the sheet's next export as the
// settings they name change the command line's: the two documents are the same.
TEST_F(SettingsViewTest, TheOutputSwitchesClickedChangeTheSheetsExportAsTheirSettingsDo) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    QWidget* tab = openTabWithTheKey(SettingsView::Tab::output);
    ASSERT_NE(tab, nullptr);
    for (const char* name : {"One Event per Scene", "Multicam Clips (auto-grouped)",
                             "Wrap MOS clips in sync-clip container", "Also generate a raw Source Media event"}) {
        auto* box = named<QCheckBox>(tab, QString::fromUtf8(name));
        ASSERT_NE(box, nullptr) << name;
        showInPage(box);
        ASSERT_TRUE(testing::click(box)) << name;
    }

    window_->contentView()->selectTab(SidebarTab::results);
    const std::filesystem::path written = folders_.root() / "output-tab.fcpxml";
    // The MOS clip, now outside a sync clip, is named in the warnings the sheet shows.
    ASSERT_TRUE(testing::exportWithTheSheet(window_.get(), written));
    const std::filesystem::path cli = folders_.root() / "cli.fcpxml";
    QString errors;
    ASSERT_EQ(testing::cliExportSampleDay(R"({"export.splitEventsByScene": true, "generateMulticam": false,)"
                                          R"( "export.wrapMOSInSyncClip": false, "export.generateRawMediaEvent": false})",
                                          cli, &errors),
              0)
        << errors.toStdString();
    const std::string sheetText = fileText(written);
    EXPECT_EQ(sheetText.find("<multicam"), std::string::npos) << "multicam clips were still made";
    EXPECT_EQ(sheetText, fileText(cli));
}

// The Audio tab's steppers count down with − and up with +, from what they show: the global
// offset in frames, and the LTC channel once decoding is switched on.
TEST_F(SettingsViewTest, TheAudioTabsSteppersCountDownAndUpFromWhatTheyShow) {
    SettingsView& view = openSettings();
    ASSERT_TRUE(clickTab(view, SettingsView::Tab::audio));
    QWidget* tab = view.currentTabWidget();
    auto press = [&](const QString& name, int times) {
        QWidget* button = testing::findShown(tab, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        showInPage(button);
        for (int i = 0; i < times; ++i) ASSERT_TRUE(testing::click(button)) << name.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Offset down"), 2));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("-2 frames")));
    EXPECT_EQ(store().intValue("globalAudioOffset.frames"), -2);
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Offset up"), 1));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("-1 frame")));

    auto* decode = named<QCheckBox>(tab, QStringLiteral("Read timecode from LTC audio channel"));
    ASSERT_NE(decode, nullptr);
    EXPECT_EQ(testing::findShown(tab, QStringLiteral("Channel down")), nullptr) << "the channel shows while decoding is off";
    showInPage(decode);
    ASSERT_TRUE(testing::click(decode));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Channel 1")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Channel up"), 3));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Channel 4")));
    EXPECT_EQ(store().intValue("ltc.channelIndex"), 3);
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("Channel down"), 1));
    EXPECT_TRUE(visibleLabelTexts(tab).contains(QStringLiteral("Channel 3")));
}

// The LTC channel the Audio tab shows once decoding is switched on is the channel the probe
// decodes: a recording with timecode on that channel alone gets its start from it.
TEST_F(SettingsViewTest, TheLtcChannelShownIsTheChannelDecoded) {
    SettingsView& view = openSettings();
    ASSERT_TRUE(clickTab(view, SettingsView::Tab::audio));
    QWidget* tab = view.currentTabWidget();
    auto* decode = named<QCheckBox>(tab, QStringLiteral("Read timecode from LTC audio channel"));
    ASSERT_NE(decode, nullptr);
    showInPage(decode);
    ASSERT_TRUE(testing::click(decode));
    int shown = 0;
    for (const QString& text : visibleLabelTexts(tab)) {
        static const QRegularExpression channel(QStringLiteral("^Channel (\\d+)$"));
        if (const auto match = channel.match(text); match.hasMatch()) shown = match.captured(1).toInt();
    }
    ASSERT_GE(shown, 1) << "no channel is shown";

    const korvel::testing::ScopedTempFolder folder;
    const std::filesystem::path file = folder.path() / "ltc.wav";
    korvel::testing::writeLtcRecording(
        file, {.fps = 25, .hours = 11, .lengthSeconds = 1.5, .channelCount = 8, .ltcChannel = shown - 1});
    korvel::ProbeCache cache(folder.path() / "probe-cache.json");
    const korvel::MediaAsset asset = korvel::MediaProbeService(cache, store()).probe(file, korvel::AssetKind::audio);
    ASSERT_TRUE(asset.startTimecode) << "channel " << shown << " is shown, but no timecode was decoded from it";
    EXPECT_EQ(asset.startTimecode->text, "11:00:00:00");
}

}  // namespace settings_test

}  // namespace korvel::app
