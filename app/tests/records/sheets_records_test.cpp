// Kept records of the sample day's sheets, lists and alerts beside the clip page, each reached as
// a person reaches it: the batch renamer from the results' toolbar over clips named by a custom
// pattern, a clip row's context menu and the rename sheet it opens, the naming pattern editor in
// the settings, the raw files, a wild track's page, and the alert for files a clip row refuses
// when they are dropped on it.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "group_list/group_list_pane.h"
#include "naming/naming_pattern_editor.h"
#include "navigator/session_list_model.h"
#include "navigator/sidebar_view.h"
#include "records/record_fixture.h"
#include "settings/settings_form.h"
#include "shell/content_view.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

class SheetsRecords : public RecordFixture {
  protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(dropSampleDay());
        ASSERT_TRUE(scan());
    }
    GroupListPane& pane() { return *window_->contentView()->groupList(); }
    // Where the clip list draws the row that reads `label`, scrolled into view; an empty point
    // when none reads so.
    QPoint rowCentre(const QString& label) {
        for (int row = 0; row < pane().model()->rowCount(); ++row) {
            if (pane().model()->entry(row).label != label) continue;
            const QModelIndex index = pane().model()->index(row);
            pane().list()->scrollTo(index);
            return pane().list()->visualRect(index).center();
        }
        return {};
    }
    // Opens the settings from the application menu, chooses the Custom name source and types
    // `pattern` over the one in its field.
    void typeCustomPattern(const QString& pattern) {
        ASSERT_TRUE(chooseFromMenuBar(window_.get(), QStringLiteral("KorvelSync"), QStringLiteral("Settings…")));
        settle();
        // The pattern shows once the name source is Custom.
        QAbstractButton* custom = nullptr;
        for (settings::SegmentedControl* control : window_->findChildren<settings::SegmentedControl*>())
            for (int i = 0; i < control->count(); ++i)
                if (control->isVisible() && control->button(i)->text() == QStringLiteral("Custom")) custom = control->button(i);
        ASSERT_NE(custom, nullptr);
        ASSERT_TRUE(scrollIntoView(custom));
        ASSERT_TRUE(click(custom));
        settle();
        NamingPatternEditor* editor = window_->findChild<NamingPatternEditor*>();
        ASSERT_TRUE(editor && editor->isVisible());
        ASSERT_TRUE(scrollIntoView(editor));
        ASSERT_TRUE(click(editor->field()));
        pressKey(window_.get(), Qt::Key_A, Qt::ControlModifier);
        type(window_.get(), pattern);
        settle(400);
    }
};

// The clips named by a custom pattern with a counter, and a suffix typed in the sheet: the preview
// shows each clip's name and, beside it, the name it will take.
TEST_F(SheetsRecords, TheBatchRenamerOverACustomPatternWithACounter) {
    ASSERT_NO_FATAL_FAILURE(typeCustomPattern(QStringLiteral("{scene}-{take}_{counter:3}")));
    // Back to the results with a click on the session's row in the sidebar.
    SidebarView& sidebar = *window_->findChild<SidebarView*>();
    SessionListModel& sessions = *sidebar.sessionModel();
    int row = 0;
    while (row < sessions.rowCount() && sessions.row(row).isHeader) ++row;
    ASSERT_LT(row, sessions.rowCount());
    ASSERT_TRUE(click(sidebar.sessionList()->viewport(), sidebar.sessionList()->visualRect(sessions.index(row)).center()));
    settle(400);
    QWidget* batch = findShown(window_.get(), QStringLiteral("Batch Rename"));
    ASSERT_NE(batch, nullptr);
    const bool came = answerModal([&] { EXPECT_TRUE(click(batch)); }, [&](QWidget& sheet) {
        QWidget* suffix = named(&sheet, QStringLiteral("Suffix"));
        ASSERT_NE(suffix, nullptr);
        ASSERT_TRUE(click(suffix));
        type(&sheet, QStringLiteral("_v2"));
        settle(400);
        record(QStringLiteral("batch-renamer"), {&sheet});
        pressKey(&sheet, Qt::Key_Escape);
    });
    EXPECT_TRUE(came);
}

TEST_F(SheetsRecords, AClipRowsContextMenuAndTheRenameSheet) {
    const QPoint at = rowCentre(QStringLiteral("12A-1 Cam A"));
    ASSERT_FALSE(at.isNull()) << clipRowLabels().join(" | ").toStdString();
    const bool menuCame = answerContextMenu(pane().list()->viewport(), at, [&](QMenu& menu) {
        settle();
        record(QStringLiteral("clip-context-menu"), {&menu});
    });
    ASSERT_TRUE(menuCame);
    settle();
    const bool sheetCame = answerModal(
        [&] { EXPECT_TRUE(chooseFromContextMenu(pane().list()->viewport(), rowCentre(QStringLiteral("12A-1 Cam A")),
                                                QStringLiteral("Rename clip…"))); },
        [&](QWidget& sheet) {
            settle(400);
            record(QStringLiteral("rename-sheet"), {&sheet});
            pressKey(&sheet, Qt::Key_Escape);
        });
    EXPECT_TRUE(sheetCame);
}

TEST_F(SheetsRecords, TheNamingPatternEditorWithAPatternTyped) {
    ASSERT_NO_FATAL_FAILURE(typeCustomPattern(QStringLiteral("{scene}-{take}_{counter:3}")));
    record(QStringLiteral("naming-editor"));
}

TEST_F(SheetsRecords, TheRawFiles) {
    ASSERT_TRUE(click(pane().rawFilesTab()));
    settle(400);
    record(QStringLiteral("raw-files"));
}

TEST_F(SheetsRecords, AWildTracksPage) {
    ASSERT_TRUE(clickClipRow(QStringLiteral("240315_ATMO_12"))) << clipRowLabels().join(" | ").toStdString();
    settle(600);
    record(QStringLiteral("wild-track"));
}

TEST_F(SheetsRecords, TheAlertForAFileAClipRowRefuses) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notes = QDir(folder.path()).filePath(QStringLiteral("camera notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Roll A001, scene 12A\n");
    file.close();
    const QPoint at = rowCentre(QStringLiteral("12A-1 Cam A"));
    ASSERT_FALSE(at.isNull());
    const bool came = answerModal([&] { EXPECT_TRUE(dropFiles(pane().list()->viewport(), at, {notes})); },
                                  [&](QWidget& alert) {
                                      settle();
                                      record(QStringLiteral("alert-refused-drop"), {&alert});
                                      pressKey(&alert, Qt::Key_Return);
                                  });
    EXPECT_TRUE(came);
}

}  // namespace
}  // namespace korvel::app::testing
