// The inspector beside a clip's page, worked with clicks: what its clip card changes shows in the
// page's header and the clip list, and the export sheet opened afterwards counts as before.
#include <QApplication>
#include <QScrollArea>
#include <QSlider>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include "design_kit/chip.h"
#include "detail/group_detail_fixture.h"
#include "export/export_sheet.h"
#include "group_list/group_list_pane.h"
#include "inspector/inspector_cards.h"
#include "inspector/inspector_view.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {
namespace {

// Clicks `control` where it is drawn, scrolled into view first as a person scrolls to it.
bool clickInView(QWidget* control) {
    for (QWidget* parent = control->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(control);
    QApplication::processEvents();
    return testing::click(control);
}

TEST_F(GroupDetailTest, TheInspectorsPickupAndExclusionChipsShowInThePageAndTheClipList) {
    std::optional<korvel::SyncGroup> group;
    ASSERT_NO_FATAL_FAILURE(openInFront(korvel::MatchStatus::Case::matched, group));
    ClipNameSection& clip = *view().inspector().clipSection();
    GroupListModel& list = *content().groupList()->model();
    auto listed = [&] { return list.entry(list.rowOf(selection::Group{group->id})).label; };
    // What the export sheet counts, read from the sheet that Ctrl+E brings.
    auto exportTiles = [&] {
        QString tiles;
        // The window in front again, as the desktop brings it back when a sheet closes.
        window_->activateWindow();
        testing::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }, 5);
        testing::answerModal([&] { testing::pressKey(window_.get(), Qt::Key_E, Qt::ControlModifier); },
                             [&](QWidget& modal) {
                                 if (auto* sheet = qobject_cast<ExportSheet*>(&modal))
                                     for (const QString& tile : sheet->tileTexts()) tiles += tile + QStringLiteral("; ");
                                 testing::pressKey(&modal, Qt::Key_Escape);
                             });
        return tiles;
    };
    const QString name = view().clipNameText();
    const QString tilesBefore = exportTiles();
    ASSERT_FALSE(tilesBefore.isEmpty());

    ASSERT_TRUE(clickInView(clip.pickupChip()));
    EXPECT_TRUE(clip.pickupChip()->isSelected());
    EXPECT_EQ(clip.finalNameText(), QStringLiteral("Final FCP name: %1 PU").arg(name));
    EXPECT_EQ(view().clipNameText(), name + QStringLiteral(" PU"));
    EXPECT_TRUE(listed().contains(QStringLiteral("PU"))) << listed().toStdString();

    ASSERT_TRUE(clickInView(clip.excludeChip()));
    EXPECT_TRUE(clip.excludeChip()->isSelected());
    EXPECT_TRUE(current(group->id).isExcludedFromExport);
    auto readOut = [&] { return list.index(list.rowOf(selection::Group{group->id})).data(Qt::AccessibleTextRole).toString(); };
    EXPECT_TRUE(readOut().contains(QStringLiteral("Excluded from export"))) << readOut().toStdString();
    // The sheet's tiles count the clips by their match, the exclusion aside.
    EXPECT_EQ(exportTiles(), tilesBefore);

    // A second click on each takes it back.
    ASSERT_TRUE(clickInView(clip.excludeChip()));
    ASSERT_TRUE(clickInView(clip.pickupChip()));
    EXPECT_EQ(view().clipNameText(), name);
    EXPECT_EQ(exportTiles(), tilesBefore);
}


// The master gain is set to the tenth of a decibel from the keyboard: clicked, its slider takes
// the arrow keys, a tenth each, where the clip's page would otherwise step its playhead; the
// slider keeps its range. Clicked away, the arrows step the picture again.
TEST_F(GroupDetailTest, TheGainSliderStepsByATenthOfADecibelWithTheArrowKeys) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    std::optional<korvel::SyncGroup> group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    auto groups = *controller().syncGroups;
    for (korvel::SyncGroup& each : groups)
        if (each.id == group->id) each.measuredLUFS = -30;
    controller().syncGroups.set(groups);
    controller().resetMasterGain(group->id);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    LoudnessPanel* panel = view().inspector().loudnessPanel();
    ASSERT_NE(panel, nullptr);
    QSlider* slider = panel->gainSlider();
    EXPECT_EQ(slider->minimum(), -120);
    EXPECT_EQ(slider->maximum(), 180);
    for (QWidget* parent = slider->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(slider);
    QApplication::processEvents();
    // The automatic gain need not lie on the slider's tenths; the first step goes from the tenth shown.
    const double before = slider->value() / 10.0;
    const auto& playhead = view().player().engine().playhead.seconds;
    const double at = playhead.get();

    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    ASSERT_TRUE(testing::click(slider, handle));
    ASSERT_TRUE(current(group->id).masterGainAuto) << "a click on the handle moves nothing";
    testing::pressKey(window_.get(), Qt::Key_Right);
    EXPECT_NEAR(current(group->id).masterGainDB, before + 0.1, 1e-9);
    EXPECT_EQ(panel->gainText()->text(), QString::asprintf("%+.1f dB", before + 0.1));
    for (int i = 0; i < 3; ++i) testing::pressKey(window_.get(), Qt::Key_Left);
    EXPECT_NEAR(current(group->id).masterGainDB, before - 0.2, 1e-9);
    EXPECT_EQ(panel->gainText()->text(), QString::asprintf("%+.1f dB", before - 0.2));
    EXPECT_EQ(controller().undoManager.undoActionName(), "Set Master Gain");
    EXPECT_DOUBLE_EQ(playhead.get(), at) << "the arrows went to the picture too";

    // The keyboard back with the page, the arrow steps the picture and leaves the gain.
    ASSERT_TRUE(testing::click(&view().player()));
    testing::pressKey(window_.get(), Qt::Key_Right);
    EXPECT_NEAR(current(group->id).masterGainDB, before - 0.2, 1e-9);
    EXPECT_TRUE(testing::waitUntil([&] { return playhead.get() > at; }, 5)) << "the arrow no longer steps the picture";
}

}  // namespace
}  // namespace korvel::app::group_detail_testing
