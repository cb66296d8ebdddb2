// A kept record of the navigator at the window's default size over a day whose names run long: the
// sample day with a third camera in its first take and more clips than the list shows at once,
// named by a pattern with the camera and a counter, then renamed with a long prefix. Every heading
// and row reads whole or ends with an ellipsis, within the part of the list on screen and clear of
// the other texts of its line. The multicam heading once ran under "View all", and rows were cut
// at the list's edge with no ellipsis once its scroll bar came.
#include <QListView>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/controllers/import_controller.h"
#include "group_list/group_list_pane.h"
#include "naming/batch_renamer_sheet.h"
#include "records/record_fixture.h"
#include "shell/content_view.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

namespace fs = std::filesystem;

class NavigatorRecords : public RecordFixture {
  protected:
    GroupListPane& pane() { return *window_->contentView()->groupList(); }

    // Renames every clip with `prefix` through the batch rename sheet of the results page.
    void renameWithPrefix(const QString& prefix) {
        QWidget* open = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            open = findShown(window_.get(), QStringLiteral("Batch rename clips"));
            return open && open->isEnabled();
        }, 5));
        ASSERT_TRUE(answerModal([&] { EXPECT_TRUE(click(open)); }, [&](QWidget& sheet) {
            QWidget* field = findShown(&sheet, QStringLiteral("Prefix"));
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(click(field));
            type(field, prefix);
            pressKey(&sheet, Qt::Key_Return);
        }));
    }

    // The rows the list shows: every text drawn in a row lies within the row as far as the list
    // shows it, apart from the other texts of the row; a row's name or heading reads whole, or
    // shortened with an ellipsis.
    void expectReadable() {
        QListView& list = *pane().list();
        QWidget* viewport = list.viewport();
        const QList<DrawnText> drawn = drawnTexts(viewport);
        const GroupListModel& model = *pane().model();
        int seen = 0;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QRect rect = list.visualRect(model.index(r));
            if (!rect.intersects(viewport->rect())) continue;
            const QRect row = rect.intersected(QRect(0, rect.top(), viewport->width(), rect.height()));
            const GroupListEntry& entry = model.entry(r);
            SCOPED_TRACE(entry.label.toStdString());
            QList<DrawnText> texts;
            for (const DrawnText& text : drawn)
                if (row.contains(text.where.center().toPoint())) texts << text;
            ASSERT_FALSE(texts.isEmpty()) << "the row draws nothing";
            ++seen;
            for (const DrawnText& text : texts)
                EXPECT_TRUE(QRectF(row).contains(text.where))
                    << '"' << text.text.toStdString() << "\" drawn from x " << text.where.left() << " to "
                    << text.where.right() << ", beyond the row shown from " << row.left() << " to " << row.right();
            for (qsizetype i = 0; i < texts.size(); ++i)
                for (qsizetype j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(texts[i].where.intersects(texts[j].where))
                        << '"' << texts[i].text.toStdString() << "\" runs into \"" << texts[j].text.toStdString() << '"';
            // The name is the row's first line, from its left; a heading's, the text that is not its link.
            const bool heading = entry.kind == GroupListEntry::Kind::clusterHeader ||
                                 entry.kind == GroupListEntry::Kind::wildTracksHeader;
            const QString full = heading ? entry.label.toUpper() : entry.label;
            const DrawnText* name = nullptr;
            for (const DrawnText& text : texts) {
                if (text.text == QStringLiteral("View all")) continue;
                if (!name || text.where.top() < name->where.top() - 1 ||
                    (std::abs(text.where.top() - name->where.top()) <= 1 && text.where.left() < name->where.left()))
                    name = &text;
            }
            ASSERT_NE(name, nullptr);
            if (name->text != full) {
                EXPECT_TRUE(name->text.endsWith(QStringLiteral("…")) && full.startsWith(name->text.chopped(1)))
                    << '"' << name->text.toStdString() << "\" for \"" << full.toStdString() << '"';
            }
        }
        EXPECT_GT(seen, 5);
    }
};

TEST_F(NavigatorRecords, EveryHeadingAndRowReadsAtTheDefaultSize) {
    ASSERT_TRUE(scanShootMadeBy([](const fs::path& shoot) {
        fs::copy(sampleShoot(), shoot, fs::copy_options::recursive);
        // A third camera in the first take, and silent clips later in the day, one a row each.
        if (!writeCameraClip(shoot / "camera" / "A002C001_240315.mov", QStringLiteral("10:00:12:00"),
                             QStringLiteral("3")))
            return false;
        for (int clip = 1; clip <= 8; ++clip)
            if (!writeCameraClip(shoot / "camera" / QStringLiteral("C001C%1_240315.mov").arg(clip, 3, 10, QChar('0')).toStdString(),
                                 QStringLiteral("11:%1:00:00").arg(clip, 2, 10, QChar('0')), QStringLiteral("2")))
                return false;
        return true;
    }));
    ASSERT_EQ(window_->size(), MainWindow::defaultSize);
    auto& defaults = services_->controller().defaults();
    defaults.set("clipNamingSource", std::string("custom"));
    defaults.set("customNamingPattern", std::string("{scene}-{take}_{camera}{counter:3}"));
    ASSERT_NO_FATAL_FAILURE(renameWithPrefix(QStringLiteral("DAY02_UNIT-B_")));
    settle(400);
    ASSERT_TRUE(pane().list()->verticalScrollBar()->isVisible()) << "the list shows all its rows at once";
    record(QStringLiteral("navigator-long-names"));
    ASSERT_NO_FATAL_FAILURE(expectReadable());
    // The rows further down, scrolled to.
    pane().list()->scrollToBottom();
    settle();
    ASSERT_NO_FATAL_FAILURE(expectReadable());
}

}  // namespace
}  // namespace korvel::app::testing
