// Kept records of the sheets and dialogs the menus open over the sample day, each taken as a
// person opens it: the update check from the application menu, the feedback sheet from the Help
// menu, the diagnostics page from the sidebar, the export sheet from its key, the room-tone
// builder from the File menu (over the sample day, and over a day with a quiet stretch), the About and Keyboard Shortcuts windows, and the import page
// when the cards dropped on it were taken out before the scan.
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "import/drop_zone_view.h"
#include "import/import_view.h"
#include "navigator/sidebar_view.h"
#include "records/record_fixture.h"
#include "room_tone/room_tone_builder.h"
#include "shell/about_window.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

class DialogsRecords : public RecordFixture {
  protected:
    // The feedback sheet, the diagnostics page and the About window are kept as text alone: they
    // show words, which the text keeps (this build, the system and the scan's time as the
    // placeholders every record writes them as).
    void recordWithoutPicture(const QString& name, const QList<QWidget*>& more = {}) { record(name, more, Picture::none); }
    void scanSampleDay() {
        ASSERT_TRUE(dropSampleDay());
        ASSERT_TRUE(scan());
    }
    // Clicks the entry of the sidebar's configuration list that reads `label`, where it is drawn.
    bool clickConfigurationEntry(const QString& label) {
        QListView& list = *window_->findChild<SidebarView*>()->workflowList();
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            const QModelIndex index = list.model()->index(row, 0);
            if (index.data().toString() == label) return click(list.viewport(), list.visualRect(index).center());
        }
        return false;
    }
    // Opens the room-tone builder from the File menu over the scanned day, waits until it has
    // looked for quiet stretches and takes its record `name`.
    void recordRoomToneBuilder(const QString& name, const QString& sceneWithCandidates = {}) {
        const bool came = answerModal(
            [&] { EXPECT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("File"), QStringLiteral("Room Tone Builder…"))); },
            [&](QWidget& modal) {
                auto* builder = qobject_cast<RoomToneBuilder*>(&modal);
                ASSERT_NE(builder, nullptr) << modal.metaObject()->className();
                ASSERT_TRUE(waitUntil([&] { return !builder->isLoading(); }, 300));
                if (!sceneWithCandidates.isEmpty()) {
                    ASSERT_FALSE(builder->candidates(sceneWithCandidates.toStdString()).empty());
                }
                settle(400);
                record(name, {builder});
                pressKey(builder, Qt::Key_Escape);
            });
        EXPECT_TRUE(came);
    }
};

TEST_F(DialogsRecords, TheUpdateCheckWithNoFeedSet) {
    const bool came = answerModal(
        [&] { EXPECT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Check for Updates…"))); },
        [&](QWidget& alert) {
            settle();
            record(QStringLiteral("update-check"), {&alert});
            pressKey(&alert, Qt::Key_Escape);
        });
    EXPECT_TRUE(came);
}

TEST_F(DialogsRecords, TheFeedbackSheetOverTheSampleDay) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const bool came = answerModal(
        [&] { EXPECT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("Help"), QStringLiteral("Send Feedback…"))); },
        [&](QWidget& sheet) {
            settle(400);
            recordWithoutPicture(QStringLiteral("feedback-sheet"), {&sheet});
            pressKey(&sheet, Qt::Key_Escape);
        });
    EXPECT_TRUE(came);
}

TEST_F(DialogsRecords, TheDiagnosticsPageOfTheSampleDay) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    ASSERT_TRUE(clickConfigurationEntry(QStringLiteral("Diagnostics")));
    settle(400);
    recordWithoutPicture(QStringLiteral("diagnostics"));
}

TEST_F(DialogsRecords, TheExportSheetOfTheSampleDay) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const bool came = answerModal([&] { pressKey(window_.get(), Qt::Key_E, Qt::ControlModifier); },
                                  [&](QWidget& sheet) {
                                      settle(400);
                                      record(QStringLiteral("export-sheet"), {&sheet});
                                      pressKey(&sheet, Qt::Key_Escape);
                                  });
    EXPECT_TRUE(came);
}

TEST_F(DialogsRecords, TheRoomToneBuilderOfTheSampleDay) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    recordRoomToneBuilder(QStringLiteral("room-tone-builder"));
}

// A day whose scene 14 ends in seven seconds of room noise after the take, dropped on the import
// page and scanned: the builder lists that quiet stretch under its scene, with its span.
TEST_F(DialogsRecords, TheRoomToneBuilderListsTheQuietStretchOfADaysScene) {
    ASSERT_TRUE(scanShootMadeBy(makeShootWithRoomTone));
    recordRoomToneBuilder(QStringLiteral("room-tone-candidates"), QStringLiteral("14"));
}

TEST_F(DialogsRecords, TheAboutWindow) {
    ASSERT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("About KorvelSync")));
    AboutWindow* about = AboutWindow::shared();
    ASSERT_TRUE(about && waitUntil([&] { return about->isVisible(); }, 5));
    settle(400);
    recordWithoutPicture(QStringLiteral("about"), {about});
    about->close();
}

TEST_F(DialogsRecords, TheKeyboardShortcutsWindow) {
    ASSERT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Keyboard Shortcuts…")));
    QWidget* shortcuts = window_->findChild<QWidget*>(QStringLiteral("keyboardSettingsWindow"));
    ASSERT_NE(shortcuts, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shortcuts));
    settle(400);
    record(QStringLiteral("keyboard-shortcuts-window"), {shortcuts});
    shortcuts->close();
}

// The camera and sound cards dropped on the import page, then taken out before Scan & Match is
// clicked: the page names both folders and why nothing was scanned.
TEST_F(DialogsRecords, TheImportPageWhenTheDroppedCardsAreGone) {
    ImportView& view = *window_->contentView()->router()->importView();
    // The cards' own names, as a card reader mounts them.
    auto cards = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(cards->isValid());
    const QString camera = QDir(cards->path()).filePath(QStringLiteral("A001"));
    const QString sound = QDir(cards->path()).filePath(QStringLiteral("SOUND_01"));
    ASSERT_TRUE(QDir().mkpath(camera) && QDir().mkpath(sound));
    ASSERT_TRUE(dropFiles(view.videoZone(), centreOf(view.videoZone()), {camera}));
    ASSERT_TRUE(dropFiles(view.audioZone(), centreOf(view.audioZone()), {sound}));
    cards.reset();
    ASSERT_TRUE(click(view.scanButton()));
    QWidget* error = view.findChild<QWidget*>(QStringLiteral("scanError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(waitUntil([&] { return error->isVisible() && !shownText(error).isEmpty(); }, 30));
    settle(400);
    // The picture would show the error covered, as it names the run's temporary folders: the text
    // alone is kept.
    record(QStringLiteral("import-cards-gone"), {}, Picture::none);
}

}  // namespace
}  // namespace korvel::app::testing
