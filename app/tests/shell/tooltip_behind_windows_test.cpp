// A control's tooltip and the sheet its click opens: the bubble is drawn on the window behind,
// where a person would see it hang beside the sheet until that closes, so it goes when the sheet
// comes and none shows behind it meanwhile (the results toolbar's Batch Rename button). A popover
// opened the same way is kept in the sidebar's records.
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "core/controllers/import_controller.h"
#include "design_kit/tooltip.h"
#include "shell/main_window.h"
#include "support/app_fixture.h"
#include "support/kept_record.h"
#include "support/user_input.h"

namespace korvel::app {
namespace tooltip_behind_windows_test {

korvel::SyncGroup clip(const std::string& file, const std::string& take) {
    korvel::MediaAsset video(korvel::Uuid::random(), "/camera/" + file, korvel::AssetKind::video);
    korvel::MediaAsset audio(korvel::Uuid::random(), "/sound/" + file + ".WAV", korvel::AssetKind::audio);
    korvel::IXMLData ixml;
    ixml.scene = "12A";
    ixml.take = take;
    audio.ixmlData = ixml;
    std::vector<korvel::AudioMatch> matches;
    matches.emplace_back(korvel::Uuid::random(), audio, 0.0, 10.0);
    return korvel::SyncGroup(korvel::Uuid::random(), video, std::move(matches), korvel::MatchStatus::matched());
}

class TooltipBehindWindowsTest : public testing::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The window system's pointer starts off the window, as the records' starting state has
        // it: the pointer then comes over the controls through the window alone.
        QCursor::setPos(window_->frameGeometry().bottomRight() + QPoint(200, 200));
        QApplication::processEvents();
    }
    // The bubbles the main window shows, by their text.
    QStringList shownBubbles() {
        QStringList texts;
        for (design_kit::TooltipBubble* bubble : window_->findChildren<design_kit::TooltipBubble*>())
            if (bubble->isVisible()) texts << bubble->accessibleName();
        return texts;
    }
    // The bubbles the main window shows in twice the tooltip's delay, by which a bubble on its
    // way has shown.
    QStringList bubblesOverTheDelay() {
        QStringList seen;
        for (int wait = 0; wait < 2 * design_kit::Tooltip::delayMs; wait += 50) {
            QTest::qWait(50);
            for (const QString& text : shownBubbles())
                if (!seen.contains(text)) seen << text;
        }
        return seen;
    }
    // The results toolbar's Batch Rename button, once it can be clicked.
    QWidget* batchRename() {
        std::vector<korvel::SyncGroup> groups;
        for (int i = 1; i <= 3; ++i) groups.push_back(clip("A001C00" + std::to_string(i) + ".mov", std::to_string(i)));
        services_->controller().syncGroups.set(std::move(groups));
        QWidget* button = nullptr;
        testing::waitUntil([&] {
            button = testing::findShown(window_.get(), QStringLiteral("Batch rename clips"));
            return button && button->isEnabled();
        }, 5);
        return button;
    }
    // Clicks `button`, and notes the bubbles behind the sheet it opens while the sheet is up.
    QStringList bubblesBehindTheSheetOf(QWidget* button) {
        QStringList seen;
        const bool came = testing::answerModal([&] { EXPECT_TRUE(testing::click(button)); }, [&](QWidget& sheet) {
            seen = bubblesOverTheDelay();
            testing::pressKey(&sheet, Qt::Key_Escape);
        });
        EXPECT_TRUE(came) << "the sheet did not come";
        return seen;
    }
};

// The pointer rests on the button until its tooltip shows, then clicks: the tooltip goes with
// the sheet's coming.
TEST_F(TooltipBehindWindowsTest, ATooltipShownWhenItsButtonIsClickedGoesWhenTheSheetComes) {
    QPointer<QWidget> button = batchRename();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(testing::restPointer(button, testing::centreOf(button)));
    ASSERT_EQ(shownBubbles(), QStringList{QStringLiteral("Bulk rename clips with find/replace, zero-padding, prefix/suffix.")});
    EXPECT_EQ(bubblesBehindTheSheetOf(button), QStringList());
}

// The pointer comes to the button and clicks at once: the tooltip's delay runs out while the
// sheet is up, and no bubble comes behind it.
TEST_F(TooltipBehindWindowsTest, ATooltipOnItsWayWhenItsButtonIsClickedNeverShowsBehindTheSheet) {
    QPointer<QWidget> button = batchRename();
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(window_->windowHandle(), QPoint(1, 1));
    EXPECT_EQ(bubblesBehindTheSheetOf(button), QStringList());
}

}  // namespace tooltip_behind_windows_test
}  // namespace korvel::app
