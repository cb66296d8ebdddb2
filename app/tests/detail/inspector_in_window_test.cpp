// The inspector beside a clip's page, worked with clicks: what its clip card changes shows in the
// page's header and the clip list, and the export sheet opened afterwards counts as before.
#include <QApplication>
#include <QScrollArea>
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

}  // namespace
}  // namespace korvel::app::group_detail_testing
