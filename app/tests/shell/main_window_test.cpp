// The main window as a person meets it: title, size, menus, the About window, commands, page
// routing and the start-up wiring.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QMenuBar>
#include <QComboBox>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

#include "shell/about_window.h"
#include "support/app_fixture.h"
#include "support/user_input.h"
#include "shell/app_version.h"
#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/content_view.h"
#include "core/controllers/import_controller.h"
#include "core/controllers/session_manager.h"
#include "core/korvel_sync_core.h"
#include "core/services/scan/scan_settings.h"
#include "core/shortcuts/binding_store.h"
#include "design_kit/split_shell.h"
#include "design_kit/tooltip.h"
#include "shell/detail_routing.h"
#include "import/drop_zone_view.h"
#include "shell/main_window.h"
#include "shell/update_checker.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {


class MainWindowTest : public testing::MainWindowFixture {};

TEST_F(MainWindowTest, OpensTitledAtItsDefaultSizeAndKeepsItsMinimum) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("KorvelSync"));
    EXPECT_EQ(window_->size(), QSize(1440, 800));
    window_->resize(800, 600);
    EXPECT_GE(window_->width(), 1360);
    EXPECT_GE(window_->height(), 720);
}

// A window made larger and closed with its own close light opens at that size and place on the
// next start; a maximised one opens maximised. The stored settings do not carry it.
TEST_F(MainWindowTest, OpensAgainAtTheSizeAndPlaceItWasClosedAt) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // At the screen's very top: a frameless window has no title bar to keep on the screen.
    const QRect left(QPoint(0, 0), QSize(1700, 950));
    window_->setGeometry(left);  // as the window system resizes it from an edge
    ASSERT_TRUE(testing::waitUntil([&] { return window_->geometry() == left; }, 5));
    auto closeLight = [this] {
        QWidget* lights = testing::findShown(window_.get(), QStringLiteral("Window Controls"));
        return lights != nullptr ? testing::findShown(lights, QStringLiteral("Close")) : nullptr;
    };
    ASSERT_NE(closeLight(), nullptr);
    EXPECT_TRUE(testing::click(closeLight()));
    ASSERT_TRUE(testing::waitUntil([&] { return !window_->isVisible(); }, 5));

    window_.reset();
    services_.reset();
    openWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_EQ(window_->geometry(), left);
    for (const std::string& key : defaults_->storedKeys()) EXPECT_EQ(key.find("indow"), std::string::npos) << key;

    window_->showMaximized();
    ASSERT_TRUE(testing::waitUntil([&] { return window_->isMaximized(); }, 5));
    EXPECT_TRUE(testing::click(closeLight()));
    ASSERT_TRUE(testing::waitUntil([&] { return !window_->isVisible(); }, 5));
    window_.reset();
    services_.reset();
    openWindow();
    EXPECT_TRUE(testing::waitUntil([&] { return window_->isMaximized(); }, 5));
}

// Whatever the application keeps in the stored settings, the command line reads without a
// warning: it shares the settings file and would otherwise count one on every run.
TEST_F(MainWindowTest, TheCommandLineKnowsEverySettingTheApplicationStores) {
    defaults_->set("developerMode", true);
    ASSERT_TRUE(defaults_->hasStoredValue(BindingStore::kSchemaVersionKey));
    for (const ScanWarning& warning : checkSettings(*defaults_)) ADD_FAILURE() << warning.message;
}

TEST(MainWindowSize, TheMinimumNeverExceedsTheScreensFreeAreaAndTheWindowStaysOnIt) {
    const QRect desktop(0, 0, 1920, 1080);
    EXPECT_EQ(effectiveMinimumSize({1360, 720}, desktop), QSize(1360, 720));
    EXPECT_EQ(effectiveMinimumSize({1360, 720}, QRect(0, 25, 1280, 700)), QSize(1280, 700));
    // Grows downwards with its top edge kept, then moved up and left onto the free area.
    EXPECT_EQ(clampedFrame(QRect(100, 100, 1000, 600), {1360, 720}, desktop), QRect(100, 100, 1360, 720));
    EXPECT_EQ(clampedFrame(QRect(900, 500, 1000, 600), {1360, 720}, desktop), QRect(560, 360, 1360, 720));
    // A window already large enough is left where it is.
    EXPECT_EQ(clampedFrame(QRect(10, 10, 1500, 900), {1360, 720}, desktop), QRect(10, 10, 1500, 900));
}

TEST_F(MainWindowTest, TheAboutWindowOpensOnceAndShowsTheBuildsVersion) {
    auto chooseAbout = [this] {
        return testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("About KorvelSync"));
    };
    ASSERT_TRUE(chooseAbout());
    AboutWindow* first = AboutWindow::shared();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(chooseAbout());
    EXPECT_EQ(AboutWindow::shared(), first);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return qobject_cast<AboutWindow*>(w) != nullptr && w->isVisible(); }),
              1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("About KorvelSync"));
    EXPECT_EQ(first->width(), 320);
    EXPECT_EQ(first->versionText(), QStringLiteral("Version %1 (%2)").arg(QStringLiteral(KORVEL_APP_VERSION),
                                                                            QStringLiteral(KORVEL_APP_BUILD)));
    EXPECT_TRUE(first->versionText().startsWith(QStringLiteral("Version ") +
                                                QString::fromUtf8(korvel::kCoreVersion.data(), korvel::kCoreVersion.size())));
    EXPECT_EQ(first->closeButton()->accessibleName(), QStringLiteral("Close about window"));
    // Escape closes it; the menu item opens a new one afterwards.
    testing::pressKey(first, Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([] { return AboutWindow::shared() == nullptr; }, 5));
    ASSERT_TRUE(chooseAbout());
    EXPECT_NE(AboutWindow::shared(), nullptr);
    AboutWindow::shared()->close();
}

TEST_F(MainWindowTest, MenusCarryTheCommandsAndTheirKeys) {
    // Each item as the opened menu shows it: its text, and after a tab the key it shows.
    auto withKey = [](const QString& item, const QKeySequence& key) {
        return item + QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
    };
    auto shows = [](const QStringList& items, const QString& item) {
        return std::any_of(items.begin(), items.end(),
                           [&](const QString& shown) { return shown.section(QLatin1Char('\t'), 0, 0) == item; });
    };
    const QStringList app = testing::menuBarItems(window_.get(), QStringLiteral("KorvelSync"));
    const QStringList file = testing::menuBarItems(window_.get(), QStringLiteral("File"));
    const QStringList help = testing::menuBarItems(window_.get(), QStringLiteral("Help"));
    const QStringList playback = testing::menuBarItems(window_.get(), QStringLiteral("Playback"));
    EXPECT_TRUE(app.contains(withKey(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma))))
        << app.join(u'|').toStdString();
    EXPECT_TRUE(file.contains(withKey(QStringLiteral("Open Project…"), QKeySequence(Qt::CTRL | Qt::Key_O))))
        << file.join(u'|').toStdString();
    EXPECT_TRUE(file.contains(withKey(QStringLiteral("Save Project…"), QKeySequence(Qt::CTRL | Qt::Key_S))))
        << file.join(u'|').toStdString();
    EXPECT_TRUE(shows(help, QStringLiteral("Send Feedback…")));
    EXPECT_TRUE(shows(app, QStringLiteral("Check for Updates…")));
    for (const char* item : {"Space — Play / Pause", "Nudge Audio +1 Frame", "⏎ — Mark Synced", "⇧C — Update Clap Point"})
        EXPECT_TRUE(shows(playback, QString::fromUtf8(item))) << item;

    // "Settings…" posts its command and the content view shows the settings page.
    QSignalSpy posted(&CommandCenter::shared(), &CommandCenter::posted);
    ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Settings…")));
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), QStringLiteral("KorvelSync.openSettings"));
    EXPECT_EQ(window_->contentView()->router()->currentPage(), Page::settings);
}

// A menu command's key reaches the command while a text field has the keyboard; the field
// keeps its typing and its editing keys.
TEST_F(MainWindowTest, MenuKeysWorkWhileATextFieldHasTheKeyboard) {
    CommandCenter::shared().post(QString::fromLatin1(command::openSettings));
    QLineEdit* eventName = nullptr;
    for (QLineEdit* field : window_->findChildren<QLineEdit*>())
        if (field->isVisible() && field->accessibleName() == QStringLiteral("Event Name")) eventName = field;
    ASSERT_NE(eventName, nullptr);
    ASSERT_TRUE(testing::click(eventName));
    ASSERT_TRUE(eventName->hasFocus());
    testing::type(window_.get(), QStringLiteral("x"));
    EXPECT_TRUE(eventName->text().endsWith(QLatin1Char('x')));

    QSignalSpy posted(&CommandCenter::shared(), &CommandCenter::posted);
    // The export sheet is modal: it is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(50);
    testing::pressKey(window_.get(), Qt::Key_E, Qt::ControlModifier);
    closer.stop();
    ASSERT_GE(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), QString::fromLatin1(command::showExportSheet));
}

// Only empty space along the top edge moves the window: every control there takes its own
// click (the results' filter, Batch Rename, Export FCPXML, the preset chip, the settings' preset
// menu and Save…), on every page.
TEST_F(MainWindowTest, ControlsAlongTheTopEdgeTakeTheirOwnClicks) {
    auto topControls = [&] {
        std::vector<QWidget*> found;
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->window() != window_.get() || !widget->isEnabled()) continue;
            if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget) &&
                !qobject_cast<QLineEdit*>(widget))
                continue;
            QWidget* content = window_->contentView();
            if (!content->isAncestorOf(widget)) continue;
            const QPoint centre = widget->mapTo(content, widget->rect().center());
            if (centre.y() < 40 && content->rect().contains(centre)) found.push_back(widget);
        }
        return found;
    };
    auto checkPage = [&](const char* page) {
        const auto controls = topControls();
        EXPECT_FALSE(controls.empty()) << page;
        for (QWidget* control : controls)
            EXPECT_TRUE(testing::reachable(control))
                << page << ": " << testing::accessibleName(control).toStdString() << " lies under "
                << testing::widgetAt(control, control->rect().center())->metaObject()->className();
    };
    CommandCenter::shared().post(QString::fromLatin1(command::openSettings));
    checkPage("settings");
    testing::scanSampleDayInto(services_->controller());
    window_->contentView()->selectTab(SidebarTab::results);
    ASSERT_TRUE(testing::waitUntil([&] { return !topControls().empty(); }, 10));
    checkPage("results");
}

TEST_F(MainWindowTest, BackToOverviewClearsTheSelectionButKeepsTheTab) {
    ContentView& content = *window_->contentView();
    content.selectTab(SidebarTab::results);
    content.select(selection::Cluster{"12A-1"});
    EXPECT_EQ(content.router()->currentPage(), Page::cluster);
    EXPECT_EQ(content.router()->shownClusterMemberCount(), 0u);  // no group has that base name
    CommandCenter::shared().post(QString::fromLatin1(command::backToOverview));
    EXPECT_FALSE(content.state().selectedSidebarItem.has_value());
    EXPECT_EQ(content.state().selectedTab, SidebarTab::results);
    EXPECT_EQ(content.router()->currentPage(), Page::resultsList);
    content.setRightPaneTab(RightPaneTab::rawFiles);
    EXPECT_EQ(content.router()->currentPage(), Page::rawFiles);
}

TEST_F(MainWindowTest, TheSidebarToggleHidesAndShowsTheSidebarAndSaysWhatItWillDo) {
    ContentView& content = *window_->contentView();
    QToolButton& toggle = *content.sidebarToggle();
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Hide Sidebar"));
    ASSERT_TRUE(testing::click(&toggle));
    EXPECT_TRUE(content.shell()->isSidebarCollapsed());
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Show Sidebar"));
    EXPECT_EQ(design_kit::Tooltip::of(&toggle)->text(), QStringLiteral("Show Sidebar"));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    testing::pressKey(window_.get(), Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_FALSE(content.shell()->isSidebarCollapsed());
    EXPECT_EQ(design_kit::Tooltip::of(&toggle)->text(), QStringLiteral("Hide Sidebar"));
}

TEST(DetailRouting, ChoosesThePageFromTheTabTheSelectionAndThePaneTab) {
    const korvel::SyncGroup present(korvel::Uuid::random(),
                                    korvel::MediaAsset(korvel::Uuid::random(), "/shoot/A001.mov", korvel::AssetKind::video),
                                    {}, korvel::MatchStatus::mos());
    const std::vector<korvel::SyncGroup> groups{present};
    const korvel::Uuid missing = korvel::Uuid::random();
    struct Case {
        SidebarTab tab;
        std::optional<SidebarSelection> item;
        RightPaneTab pane;
        Page page;
    };
    const Case cases[] = {
        {SidebarTab::import, selection::Group{present.id}, RightPaneTab::matched, Page::import},
        {SidebarTab::settings, std::nullopt, RightPaneTab::matched, Page::settings},
        {SidebarTab::diagnostics, std::nullopt, RightPaneTab::matched, Page::diagnostics},
        {SidebarTab::results, std::nullopt, RightPaneTab::matched, Page::resultsList},
        {SidebarTab::results, std::nullopt, RightPaneTab::rawFiles, Page::rawFiles},
        {SidebarTab::results, selection::RawFiles{}, RightPaneTab::matched, Page::resultsList},
        {SidebarTab::results, selection::RawFiles{}, RightPaneTab::rawFiles, Page::rawFiles},
        {SidebarTab::results, selection::Group{present.id}, RightPaneTab::rawFiles, Page::groupDetail},
        {SidebarTab::results, selection::Group{missing}, RightPaneTab::rawFiles, Page::resultsList},
        {SidebarTab::results, selection::Cluster{"x"}, RightPaneTab::matched, Page::cluster},
        {SidebarTab::results, selection::Multicam{"x"}, RightPaneTab::matched, Page::multicam},
        {SidebarTab::results, selection::WildTrack{missing}, RightPaneTab::matched, Page::wildTrack},
    };
    for (const Case& c : cases) {
        WindowState state;
        state.selectedTab = c.tab;
        state.selectedSidebarItem = c.item;
        state.rightPaneTab = c.pane;
        EXPECT_EQ(routePage(state, groups), c.page) << static_cast<int>(c.page);
    }
}

TEST_F(MainWindowTest, ConnectsTheSessionStoreOnceWhenFirstShown) {
    ContentView& content = *window_->contentView();
    EXPECT_TRUE(content.didStartAutosave());
    EXPECT_TRUE(services_->isSessionStoreConnected());
    EXPECT_EQ(services_->sessionManager().autosaveController(), &services_->controller());
    EXPECT_TRUE(services_->sessionManager().isTimerScheduled());
    // Hidden and shown again: no second set-up (no second load of the most recent session).
    std::size_t loads = 0;
    auto subscription = services_->controller().objectDidChange().subscribe([&](std::string_view field) {
        if (field == "syncGroups") ++loads;
    });
    window_->hide();
    window_->show();
    EXPECT_EQ(loads, 0u);
}

// The window's own lights, clicked where they are drawn: zoom fills the screen and back,
// minimise takes the window off the screen.
TEST_F(MainWindowTest, TheWindowLightsActOnTheWindowWhenClicked) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QWidget* lights = testing::findShown(window_.get(), QStringLiteral("Window Controls"));
    ASSERT_NE(lights, nullptr);
    QWidget* zoom = testing::findShown(lights, QStringLiteral("Zoom"));
    QWidget* minimise = testing::findShown(lights, QStringLiteral("Minimize"));
    ASSERT_TRUE(zoom && minimise);
    // The lights lie under the top edge that moves the window: each still takes its own click.
    EXPECT_TRUE(testing::click(zoom));
    EXPECT_TRUE(testing::waitUntil([&] { return window_->isMaximized(); }, 5));
    EXPECT_TRUE(testing::click(zoom));
    EXPECT_TRUE(testing::waitUntil([&] { return !window_->isMaximized(); }, 5));
    EXPECT_TRUE(testing::click(minimise));
    EXPECT_TRUE(testing::waitUntil([&] { return window_->isMinimized(); }, 5));
}

// The store saves on its timer only while the application is in front: each time another
// application takes the focus the timer stops, and each time the window comes back it runs
// again. The system's word for it is the application's state change.
TEST_F(MainWindowTest, AutosaveRestartsEveryTimeTheWindowComesBack) {
    korvel::SessionManager& store = services_->sessionManager();
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    const auto systemSays = [&](Qt::ApplicationState state) {
        emit application->applicationStateChanged(state);
        QCoreApplication::processEvents();
    };
    systemSays(Qt::ApplicationActive);
    EXPECT_TRUE(store.isTimerScheduled());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        systemSays(Qt::ApplicationInactive);
        EXPECT_FALSE(store.isTimerScheduled());
        systemSays(Qt::ApplicationActive);
        EXPECT_TRUE(store.isTimerScheduled());
    }
}

TEST_F(MainWindowTest, RegistersTheFourDefaultsWithoutStoringThem) {
    for (const char* key : {"playback.applySmartAudio", "export.wrapMOSInSyncClip", "offspeed.autoKeyword",
                            "export.generateRawMediaEvent"}) {
        EXPECT_TRUE(defaults_->boolValue(key, false)) << key;
        EXPECT_FALSE(defaults_->hasStoredValue(key)) << key;
    }
    defaults_->set("export.wrapMOSInSyncClip", false);
    EXPECT_FALSE(defaults_->boolValue("export.wrapMOSInSyncClip", true));
    defaults_->remove("export.wrapMOSInSyncClip");
    EXPECT_TRUE(defaults_->boolValue("export.wrapMOSInSyncClip", false));
}

TEST_F(MainWindowTest, TheUpdateCheckerStartsAfterThreeSecondsAndOnlyReadsItsFeed) {
    UpdateChecker& checker = services_->updateChecker();
    defaults_->set(UpdateChecker::feedURLKey, "https://updates.example/feed.json");
    checker.scheduleStart();
    checker.scheduleStart();  // once only
    EXPECT_FALSE(checker.isStarted());
    QSignalSpy started(&checker, &UpdateChecker::startedChanged);
    ASSERT_TRUE(started.wait(10000));
    EXPECT_TRUE(checker.isStarted());
    EXPECT_EQ(checker.feedURL(), QStringLiteral("https://updates.example/feed.json"));
    EXPECT_FALSE(started.wait(UpdateChecker::startDelayMs + 500));
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    ASSERT_TRUE(testing::chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("About KorvelSync")));
    ASSERT_NE(AboutWindow::shared(), nullptr);
    std::vector<QWidget*> roots{window_.get(), AboutWindow::shared()};
    for (QWidget* root : roots) {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                                 qobject_cast<QProgressBar*>(widget) || qobject_cast<DropZoneView*>(widget);
            if (!control || !widget->isVisibleTo(root)) continue;
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            const QString name = widget->accessibleName().isEmpty() && button ? button->text() : widget->accessibleName();
            EXPECT_FALSE(name.isEmpty()) << widget->metaObject()->className() << " "
                                         << widget->objectName().toStdString();
        }
    }
    AboutWindow::shared()->close();
}

TEST(CommandLine, ReadsAProjectFileFoldersOrALinkOfTheScheme) {
    const QString exe = QStringLiteral("korvelsync-app");
    EXPECT_EQ(parseStartRequest({exe, QStringLiteral("/tmp/Day 1.korvelsync")}).projectFile, QStringLiteral("/tmp/Day 1.korvelsync"));
    EXPECT_EQ(parseStartRequest({exe, QStringLiteral("file:///tmp/Day%201.korvelsync")}).projectFile,
              QStringLiteral("/tmp/Day 1.korvelsync"));
    const StartRequest folders =
        parseStartRequest({exe, QStringLiteral("--video"), QStringLiteral("cam"), QStringLiteral("--audio"), QStringLiteral("snd")});
    EXPECT_EQ(folders.videoFolder, QStringLiteral("cam"));
    EXPECT_EQ(folders.audioFolder, QStringLiteral("snd"));
    EXPECT_TRUE(folders.error.isEmpty());
    EXPECT_EQ(parseStartRequest({exe, QStringLiteral("korvel-plintar://oauth/callback?code=1")}).schemeURL,
              QStringLiteral("korvel-plintar://oauth/callback?code=1"));
    EXPECT_FALSE(parseStartRequest({exe, QStringLiteral("a.korvelsync"), QStringLiteral("--video"), QStringLiteral("c")}).error.isEmpty());
    EXPECT_FALSE(parseStartRequest({exe, QStringLiteral("--bogus")}).error.isEmpty());
}

}  // namespace
}  // namespace korvel::app
