// Kept records of what each page draws after each thing a person does there: the controls of the
// page are found and each used once from the page's starting state (page_walk.h), in the states a
// person meets the page in. A control added to a page later is walked and recorded by these
// tests as they are.
#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>

#include "core/controllers/import_controller.h"
#include "records/record_fixture.h"
#include "room_tone/room_tone_builder.h"
#include "navigator/sidebar_view.h"
#include "settings/keyboard_settings_tab.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

namespace fs = std::filesystem;

// Controls whose use reaches outside the run: the file manager or another program opened on a
// file, a call to a service on the network. And those that start playing: what a playing page
// draws moves on with the clock (the meters' records are taken paused, playback_records_test.cpp).
bool reachesOutside(const QWidget* control) {
    static const QRegularExpression outside(
        QStringLiteral("\\b(Reveal|Show in|Open in|Finder|Sign in|LockitNetwork|Download|Play|Audition|Shuttle)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return actName(control).contains(outside);
}

class PageWalks : public RecordFixture {
  protected:
    void scanSampleDay() {
        ASSERT_TRUE(dropSampleDay());
        ASSERT_TRUE(scan());
        undoDepth_ = services_->controller().undoManager.undoCount();
    }
    // The session's edits since the scan undone, and whatever a walk left open closed.
    void undoToTheScan() {
        for (int i = 0; i < 4; ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) break;
            popup->close();
            QApplication::processEvents();
        }
        auto& undo = services_->controller().undoManager;
        while (undo.undoCount() > undoDepth_ && undo.canUndo()) services_->controller().undo();
        QApplication::processEvents();
    }
    QWidget* page(Page which) { return window_->contentView()->router()->pageWidget(which); }
    // A page of the window reached by clicking the clip row `row` (after another row, so that the
    // page is made anew), walked from there.
    PageWalk clipRowPage(const QString& name, const QString& row, const QString& other, Page which) {
        PageWalk walk;
        walk.name = name;
        walk.skip = reachesOutside;
        walk.visit = [=, this](const std::function<void(QWidget*)>& body) {
            undoToTheScan();
            if (!clickClipRow(other) || !clickClipRow(row)) return false;
            if (which == Page::groupDetail && !waitForClipPage()) return false;
            settle(400);
            if (window_->contentView()->router()->currentPage() != which) return false;
            body(page(which));
            return true;
        };
        return walk;
    }
    std::size_t undoDepth_ = 0;
};

TEST_F(PageWalks, TheMulticamPageOfATwoCameraTake) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    walk(clipRowPage(QStringLiteral("walk-multicam"), QStringLiteral("12A-1"), QStringLiteral("12A-1 Cam A"), Page::multicam));
}

// A day whose scene 14 has two takes, each ending in seconds of room noise: the builder offers two
// candidates for the scene, both chosen at first.
bool makeShootWithTwoRoomToneTakes(const fs::path& folder) {
    if (!makeShootWithRoomTone(folder)) return false;
    QProcess recording;
    recording.start(QStringLiteral(KORVEL_SAMPLE_MEDIA_TOOL),
                    {QString::fromStdString((folder / "sound" / "240315_T06_14-2.wav").string()), QStringLiteral("--start"),
                     QStringLiteral("10:06:00:00"), QStringLiteral("--seconds"), QStringLiteral("12"),
                     QStringLiteral("--scene"), QStringLiteral("14"), QStringLiteral("--take"), QStringLiteral("2"),
                     QStringLiteral("--channels"), QStringLiteral("2"), QStringLiteral("--quiet-from"),
                     QStringLiteral("5")});
    recording.waitForFinished(60000);
    const bool camera = writeCameraClip(folder / "camera" / "A001C005_240315.mov", QStringLiteral("10:06:01:00"),
                                        QStringLiteral("3"));
    return recording.exitStatus() == QProcess::NormalExit && recording.exitCode() == 0 && camera;
}

TEST_F(PageWalks, TheRoomToneBuilderOfASceneWithTwoCandidates) {
    ASSERT_TRUE(scanShootMadeBy(makeShootWithTwoRoomToneTakes));
    PageWalk walk;
    walk.name = QStringLiteral("walk-room-tone");
    walk.skip = reachesOutside;
    walk.visit = [this](const std::function<void(QWidget*)>& body) {
        bool ready = false;
        const bool came = answerModal(
            [&] { chooseFromMenuBar(window_.get(), QStringLiteral("File"), QStringLiteral("Room Tone Builder…")); },
            [&](QWidget& modal) {
                auto* builder = qobject_cast<RoomToneBuilder*>(&modal);
                if (!builder || !waitUntil([&] { return !builder->isLoading(); }, 300)) return;
                ready = builder->candidates("14").size() >= 2;
                settle(400);
                if (ready) body(builder);
                if (builder->isVisible()) pressKey(builder, Qt::Key_Escape);
            });
        return came && ready;
    };
    this->walk(walk);
}

// The sidebar over two sessions of the day in a folder: its buttons, and each session's row used,
// right-clicked for its menu (each item chosen: a rename's prompt, a deletion's question) and
// rested on. A new session is left out: it is made for good, and its record is the sidebar's own.
TEST_F(PageWalks, TheSidebar) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    SidebarView& sidebar = *window_->findChild<SidebarView*>();
    const bool prompted = answerModal([&] { click(sidebar.newFolderButton()); }, [&](QWidget& prompt) {
        settle();
        type(&prompt, QStringLiteral("Day 1"));
        pressKey(&prompt, Qt::Key_Return);
    });
    ASSERT_TRUE(prompted);
    undoDepth_ = services_->controller().undoManager.undoCount();
    PageWalk walk;
    walk.name = QStringLiteral("walk-sidebar");
    walk.skip = [&](const QWidget* control) { return reachesOutside(control) || control == sidebar.newSessionButton(); };
    walk.rows = 4;
    walk.visit = [&](const std::function<void(QWidget*)>& body) {
        undoToTheScan();
        // The pointer off the sidebar, and the window on the session's results.
        QTest::mouseMove(window_->windowHandle(), QPoint(window_->width() - 4, window_->height() - 4));
        settle(300);
        body(&sidebar);
        return true;
    };
    this->walk(walk);
}

// The keyboard settings: each control of the tab used, a key cap clicked as a person starts to
// give an action another key.
TEST_F(PageWalks, TheKeyboardSettings) {
    PageWalk walk;
    walk.name = QStringLiteral("walk-settings-keyboard");
    walk.skip = reachesOutside;
    walk.rows = 3;
    walk.visit = [this](const std::function<void(QWidget*)>& body) {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (!chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Settings…"))) return false;
        settle();
        QWidget* tab = named<QAbstractButton>(window_.get(), QStringLiteral("Keyboard settings"));
        if (!tab || !click(tab)) return false;
        settle();
        KeyboardSettingsTab* keys = window_->findChild<KeyboardSettingsTab*>();
        if (!keys || !keys->isVisible()) return false;
        body(keys);
        // A key cap left waiting for a key stops waiting.
        pressKey(window_.get(), Qt::Key_Escape);
        return true;
    };
    this->walk(walk);
}

TEST_F(PageWalks, AWildTracksPage) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    walk(clipRowPage(QStringLiteral("walk-wild-track"), QStringLiteral("240315_ATMO_12"), QStringLiteral("12A-1 Cam A"),
                     Page::wildTrack));
}

}  // namespace
}  // namespace korvel::app::testing
