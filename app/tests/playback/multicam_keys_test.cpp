// The multicam page's keys pressed on the main window: the transport keys play, shuttle and step
// every camera together, and the keys of the single clip's page (nudges, approval, locks) leave
// the cameras' clips as they were. Its buttons, clicked, do the same, and its audio menu picks
// the camera that is heard.
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "playback/cluster_split_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/probed_media.h"
#include "support/transport_readout.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {

// The page's timecode readout as it is shown.

// The frames per timecode second of the camera the readout follows (the first one listed), as
// ffprobe reads its picture's rate from the file.
long probedFramesPerSecond(ClusterSplitView& page, const std::vector<korvel::SyncGroup>& groups) {
    const auto labels = page.engines().memberLabels.get();
    if (labels.empty()) return 0;
    for (const korvel::SyncGroup& group : groups) {
        if (group.id == labels.front().id) return static_cast<long>(testing::probedPictureRate(group.video.url()).nominal());
    }
    return 0;
}

// A shown "HH:MM:SS:FF" (or with ';') as a frame count at `fps`; -1 when it is no timecode.
long frameOfTimecode(const QString& text, long fps) {
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[:;]")));
    if (parts.size() != 4) return -1L;
    return ((parts[0].toLong() * 60 + parts[1].toLong()) * 60 + parts[2].toLong()) * fps + parts[3].toLong();
}

class MulticamKeysTest : public testing::MainWindowFixture {
  protected:
    // Scene 12A take 1 of the sample day picked, every camera's clip loaded; the page.
    ClusterSplitView* openCluster() {
        [&] { ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller())); }();
        if (HasFatalFailure()) return nullptr;
        ContentView& content = *window_->contentView();
        if (!testing::waitUntil([&] { return content.state().selectedTab == SidebarTab::results; })) return nullptr;
        content.select(selection::Multicam{"12A-1"});
        if (content.router()->currentPage() != Page::multicam) return nullptr;
        auto* page = static_cast<ClusterSplitView*>(content.router()->currentWidget());
        if (page->cells().size() < 2) return nullptr;
        const bool loaded = testing::waitUntil([&] {
            const auto& engines = *page->engines().engines;
            return engines.size() == page->cells().size() &&
                   std::all_of(engines.begin(), engines.end(), [](const auto& entry) { return entry.second->transport.isLoaded.get(); });
        }, 30);
        return loaded ? page : nullptr;
    }
};

TEST_F(MulticamKeysTest, TheTransportKeysMoveEveryCameraAndTheClipKeysChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(testing::scanSampleDayInto(services_->controller()));
    ContentView& content = *window_->contentView();
    ASSERT_TRUE(testing::waitUntil([&] { return content.state().selectedTab == SidebarTab::results; }));
    content.select(selection::Multicam{"12A-1"});
    ASSERT_EQ(content.router()->currentPage(), Page::multicam);
    auto& page = *static_cast<ClusterSplitView*>(content.router()->currentWidget());
    ASSERT_GE(page.cells().size(), 2u) << "the sample day's scene 12A take 1 has two cameras";
    // Every camera's clip loaded, as the page shows once each has its picture.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto& engines = *page.engines().engines;
        return engines.size() == page.cells().size() &&
               std::all_of(engines.begin(), engines.end(), [](const auto& entry) { return entry.second->transport.isLoaded.get(); });
    }, 30));
    window_->activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5));
    const std::vector<korvel::SyncGroup> groupsBefore = *services_->controller().syncGroups;

    struct Press {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* symbol;  // what the play button shows afterwards
        int frames;          // how far the timecode moves (while paused)
    };
    const Press presses[] = {
        {"Play / Pause", Qt::Key_Space, Qt::NoModifier, " ", "pause.fill", 0},
        {"Play / Pause", Qt::Key_Space, Qt::NoModifier, " ", "play.fill", 0},
        {"Shuttle Forward", Qt::Key_L, Qt::NoModifier, "l", "pause.fill", 0},
        {"Shuttle Stop", Qt::Key_K, Qt::NoModifier, "k", "play.fill", 0},
        {"Step Forward 1 Frame", Qt::Key_Right, Qt::NoModifier, "", "play.fill", 1},
        {"Step Forward 5 Frames (one here)", Qt::Key_Right, Qt::ShiftModifier, "", "play.fill", 1},
        {"Step Backward 1 Frame", Qt::Key_Left, Qt::NoModifier, "", "play.fill", -1},
        // Keys of the clip's page, ignored here.
        {"Nudge Clip +1 Frame", Qt::Key_Period, Qt::NoModifier, ".", "play.fill", 0},
        {"Mark Synced", Qt::Key_Return, Qt::NoModifier, "\r", "play.fill", 0},
        {"Lock Current Clip", Qt::Key_L, Qt::ControlModifier, "", "play.fill", 0},
        {"Clap Check Loop", Qt::Key_C, Qt::NoModifier, "c", "play.fill", 0},
    };
    // The timecode the page shows as a frame count, at the frames per second of the camera's
    // file as ffprobe reads it.
    const long fps = probedFramesPerSecond(page, groupsBefore);
    ASSERT_GT(fps, 0);
    auto frameOf = [&] { return frameOfTimecode(testing::shownTimecode(&page), fps); };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.label);
        const bool paused = testing::shownPlayPause(&page) == QStringLiteral("play.fill");
        const long before = frameOf();
        testing::pressKey(window_.get(), press.key, press.modifiers, QString::fromUtf8(press.text));
        EXPECT_TRUE(testing::waitUntil([&] { return testing::shownPlayPause(&page) == QString::fromUtf8(press.symbol); }, 10))
            << testing::shownPlayPause(&page).toStdString();
        // From a standstill the picture moves by the key's frames and no further.
        if (paused && press.symbol == std::string("play.fill")) {
            EXPECT_TRUE(testing::waitUntil([&] { return frameOf() - before == press.frames; }, 5))
                << testing::shownTimecode(&page).toStdString() << " from frame " << before;
        }
    }
    const std::vector<korvel::SyncGroup> groupsAfter = *services_->controller().syncGroups;
    ASSERT_EQ(groupsAfter.size(), groupsBefore.size());
    for (std::size_t i = 0; i < groupsAfter.size(); ++i) {
        EXPECT_EQ(groupsAfter[i].isApproved, groupsBefore[i].isApproved) << i;
        EXPECT_EQ(groupsAfter[i].isLocked, groupsBefore[i].isLocked) << i;
        EXPECT_EQ(groupsAfter[i].manualAudioOffsetSeconds, groupsBefore[i].manualAudioOffsetSeconds) << i;
    }
}

TEST_F(MulticamKeysTest, TheTransportButtonsMoveEveryCameraAndTheAudioMenuPicksWhoIsHeard) {
    ClusterSplitView* found = openCluster();
    ASSERT_NE(found, nullptr) << "the sample day's scene 12A take 1 shows its cameras";
    ClusterSplitView& page = *found;
    const auto& engines = *page.engines().engines;
    auto everyCamera = [&](bool playing) {
        return std::all_of(engines.begin(), engines.end(),
                           [&](const auto& entry) { return entry.second->transport.isPlaying.get() == playing; });
    };
    const long fps = probedFramesPerSecond(page, *services_->controller().syncGroups);
    ASSERT_GT(fps, 0);
    auto frameOf = [&] { return frameOfTimecode(testing::shownTimecode(&page), fps); };
    auto button = [&](const char* name) {
        QWidget* found = testing::findShown(&page, QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };

    QWidget* play = button("Play / Pause all cameras");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(testing::click(play));
    EXPECT_TRUE(testing::waitUntil([&] { return testing::shownPlayPause(&page) == QStringLiteral("pause.fill") && everyCamera(true); }, 10));
    ASSERT_TRUE(testing::click(play));
    EXPECT_TRUE(testing::waitUntil([&] { return testing::shownPlayPause(&page) == QStringLiteral("play.fill") && everyCamera(false); }, 10));

    const struct {
        const char* button;
        int frames;
    } steps[] = {{"Step forward 1 frame (K+L)", 1}, {"Step forward 1 frame (K+L)", 1}, {"Step back 1 frame (K+J)", -1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        QWidget* control = button(step.button);
        ASSERT_NE(control, nullptr);
        // The readout may still be catching up with where the pause or the last step left the
        // cameras: a person reads it once it stands still.
        long before = frameOf();
        for (int still = 0; still < 6;) {
            QTest::qWait(50);
            const long now = frameOf();
            still = now == before ? still + 1 : 0;
            before = now;
        }
        ASSERT_TRUE(testing::click(control));
        EXPECT_TRUE(testing::waitUntil([&] { return frameOf() - before == step.frames; }, 5))
            << testing::shownTimecode(&page).toStdString() << " from frame " << before;
        EXPECT_TRUE(everyCamera(false));
    }

    // The audio menu: the first camera is heard; another picked in the menu is, and the button says so.
    const auto labels = page.engines().memberLabels.get();
    ASSERT_GE(labels.size(), 2u);
    QToolButton* audio = page.audioSourceButton();
    ASSERT_TRUE(audio->isVisible());
    EXPECT_EQ(testing::shownText(audio), QStringLiteral("Audio: ") + QString::fromStdString(labels.front().label));
    const QString second = QString::fromStdString(labels[1].label);
    ASSERT_TRUE(testing::chooseFromMenuButton(audio, second));
    EXPECT_EQ(page.engines().audioSourceMemberID.get(), std::optional<korvel::Uuid>(labels[1].id));
    EXPECT_EQ(testing::shownText(audio), QStringLiteral("Audio: ") + second);
    EXPECT_EQ(testing::accessibleName(audio), QStringLiteral("Audio: ") + second);
}

}  // namespace
}  // namespace korvel::app
