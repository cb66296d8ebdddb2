// The multicam page's keys pressed on the main window: the transport keys play, shuttle and step
// every camera together, and the keys of the single clip's page (nudges, approval, locks) leave
// the cameras' clips as they were.
#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "playback/cluster_split_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace {

class MulticamKeysTest : public testing::MainWindowFixture {};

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
    // The timecode the page shows as a frame count, at the cameras' whole frame rate.
    const long fps = std::lround(page.engines().engines->begin()->second->playhead.frameRate);
    auto frameOf = [&] {
        const QStringList parts = page.timecodeText().split(QRegularExpression(QStringLiteral("[:;]")));
        if (parts.size() != 4) return -1L;
        return ((parts[0].toLong() * 60 + parts[1].toLong()) * 60 + parts[2].toLong()) * fps + parts[3].toLong();
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.label);
        const bool paused = page.playPauseSymbol() == QStringLiteral("play.fill");
        const long before = frameOf();
        testing::pressKey(window_.get(), press.key, press.modifiers, QString::fromUtf8(press.text));
        EXPECT_TRUE(testing::waitUntil([&] { return page.playPauseSymbol() == QString::fromUtf8(press.symbol); }, 10))
            << page.playPauseSymbol().toStdString();
        // From a standstill the picture moves by the key's frames and no further.
        if (paused && press.symbol == std::string("play.fill")) {
            EXPECT_TRUE(testing::waitUntil([&] { return frameOf() - before == press.frames; }, 5))
                << page.timecodeText().toStdString() << " from frame " << before;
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

}  // namespace
}  // namespace korvel::app
