// The naming-pattern editor and the batch rename sheet over a real controller: insertion at the
// caret, the previews, the steppers, and "Apply" with its single undo step.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "naming/batch_renamer_sheet.h"
#include "core/controllers/import_controller.h"
#include "core/platform/user_defaults.h"
#include "shell/main_window.h"
#include "naming/naming_pattern_editor.h"
#include "results/results_table.h"
#include "results/results_view.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "support/app_fixture.h"
#include "support/user_input.h"

namespace korvel::app {
namespace naming_views_test {

korvel::SyncGroup clip(const std::string& file, const std::string& scene, const std::string& take) {
    korvel::MediaAsset video(korvel::Uuid::random(), "/camera/" + file, korvel::AssetKind::video);
    korvel::MediaAsset audio(korvel::Uuid::random(), "/sound/" + file + ".WAV", korvel::AssetKind::audio);
    korvel::IXMLData ixml;
    ixml.scene = scene;
    ixml.take = take;
    audio.ixmlData = ixml;
    std::vector<korvel::AudioMatch> matches;
    matches.emplace_back(korvel::Uuid::random(), audio, 0.0, 10.0);
    return korvel::SyncGroup(korvel::Uuid::random(), video, std::move(matches), korvel::MatchStatus::matched());
}

class NamingViewsTest : public testing::MainWindowFixture {
  protected:
    korvel::ImportController& controller() { return services_->controller(); }
    void setGroups(int count) {
        std::vector<korvel::SyncGroup> groups;
        for (int i = 1; i <= count; ++i) groups.push_back(clip("A001C" + std::to_string(100 + i) + ".mov", "12A", std::to_string(i)));
        controller().syncGroups.set(std::move(groups));
    }
    std::unique_ptr<NamingPatternEditor> editor() {
        return std::make_unique<NamingPatternEditor>(controller(), services_->controllerBridge(), services_->defaults());
    }
};

TEST_F(NamingViewsTest, TokensGoWhereTheLastEditLeftTheCaret) {
    auto view = editor();
    view->resize(720, 360);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QLineEdit& field = *view->field();
    EXPECT_EQ(field.text(), QStringLiteral("{scene}-{take}"));
    // No edit yet: appended.
    ASSERT_TRUE(testing::click(view->tokenButton(QStringLiteral("{tc}"))));
    EXPECT_EQ(field.text(), QStringLiteral("{scene}-{take}{tc}"));
    EXPECT_EQ(view->caret(), std::optional<std::size_t>(18));

    view->setPattern(QStringLiteral("{scene}-{take}"));
    // The caret walked to after "{scene}" with the arrow keys, and "_" typed there.
    ASSERT_TRUE(testing::click(&field));
    testing::pressKey(&field, Qt::Key_Home);
    for (int step = 0; step < 7; ++step) testing::pressKey(&field, Qt::Key_Right);
    testing::type(&field, QStringLiteral("_"));
    // A click at the field's start without typing does not move the insertion point.
    ASSERT_TRUE(testing::click(&field, QPoint(2, field.height() / 2)));
    EXPECT_EQ(field.cursorPosition(), 0);
    ASSERT_TRUE(testing::click(view->counterButton()));
    ASSERT_TRUE(testing::click(view->tokenButton(QStringLiteral("{camera}"))));
    EXPECT_EQ(field.text(), QStringLiteral("{scene}_{counter:3}{camera}-{take}"));
    EXPECT_EQ(services_->defaults().stringValue("customNamingPattern"), "{scene}_{counter:3}{camera}-{take}");
}

TEST_F(NamingViewsTest, SteppersAndPreview) {
    auto view = editor();
    view->resize(720, 360);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(testing::shownText(view->preview()), QStringLiteral("—"));
    // A stepper typed into, then stepped with the arrow keys past its ends.
    const auto typeAndStep = [](QSpinBox* stepper, const QString& typed, Qt::Key key, int steps) {
        ASSERT_TRUE(testing::click(stepper));
        testing::pressKey(stepper, Qt::Key_A, Qt::ControlModifier);
        testing::type(stepper, typed);
        for (int step = 0; step < steps; ++step) testing::pressKey(stepper, key);
        testing::pressKey(stepper, Qt::Key_Return);
    };
    QSpinBox& digits = *view->digitsStepper();
    ASSERT_NO_FATAL_FAILURE(typeAndStep(&digits, QStringLiteral("2"), Qt::Key_Down, 3));
    EXPECT_EQ(digits.value(), 1);
    EXPECT_EQ(testing::shownText(&digits), QStringLiteral("1 digit"));
    ASSERT_NO_FATAL_FAILURE(typeAndStep(&digits, QStringLiteral("5"), Qt::Key_Up, 4));
    EXPECT_EQ(digits.value(), 6);
    ASSERT_NO_FATAL_FAILURE(typeAndStep(&digits, QStringLiteral("4"), Qt::Key_Up, 0));
    EXPECT_EQ(testing::shownText(&digits), QStringLiteral("4 digits"));
    EXPECT_EQ(testing::shownText(view->counterButton()), QStringLiteral("Insert {counter:4}"));
    ASSERT_NO_FATAL_FAILURE(
        typeAndStep(view->valueStepper(), QStringLiteral("9990"), Qt::Key_Up, 20));
    EXPECT_EQ(view->valueStepper()->value(), 9999);
    ASSERT_NO_FATAL_FAILURE(typeAndStep(view->valueStepper(), QStringLiteral("7"), Qt::Key_Up, 0));
    EXPECT_EQ(view->valueStepper()->value(), 7);

    setGroups(2);
    view->setPattern(QStringLiteral("{scene}_{take}_{counter:4}"));
    EXPECT_EQ(testing::shownText(view->preview()), QStringLiteral("12A_1_0007"));
    // Every category row holds its tokens.
    for (const char* token : {"{scene}", "{take}", "{counter}", "{tape}", "{camera}", "{video}", "{audio}", "{date}",
                              "{time}", "{tc}"})
        EXPECT_NE(view->tokenButton(QString::fromLatin1(token)), nullptr) << token;
}

// The preview follows the counter's preview value as a person changes it: typed into the
// stepper, or stepped with the arrow key.
TEST_F(NamingViewsTest, ThePreviewFollowsTheCounterValueTypedOrStepped) {
    setGroups(1);
    auto view = editor();
    view->resize(720, 360);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->setPattern(QStringLiteral("{scene}_{counter:3}"));
    QWidget* value = testing::findShown(view.get(), QStringLiteral("Counter preview value"));
    ASSERT_NE(value, nullptr);
    QWidget* preview = testing::findShown(view.get(), QStringLiteral("Preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(testing::shownText(preview), QStringLiteral("12A_001"));
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* shown;
    };
    const Case cases[] = {{"42", Qt::Key_unknown, "12A_042"}, {nullptr, Qt::Key_Up, "12A_043"},
                          {"7", Qt::Key_unknown, "12A_007"}, {nullptr, Qt::Key_Down, "12A_006"}};
    testing::click(value);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.typed) {
            testing::pressKey(value, Qt::Key_A, Qt::ControlModifier);
            testing::type(value, QString::fromLatin1(c.typed));
        } else {
            testing::pressKey(value, c.key);
        }
        EXPECT_EQ(testing::shownText(preview), QString::fromLatin1(c.shown));
    }
}

TEST_F(NamingViewsTest, TheSheetPreviewsEightAndAppliesAsOneUndoStep) {
    setGroups(12);
    std::vector<korvel::SyncGroup> groups = *controller().syncGroups;
    groups[2].manualClipName = "12A_3";
    controller().syncGroups.set(groups);
    controller().clearUndoHistory();

    BatchRenamerSheet sheet(controller(), services_->controllerBridge(), services_->defaults());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const auto typeInto = [](QWidget* field, const QString& text) {
        ASSERT_TRUE(testing::click(field));
        testing::type(field, text);
    };
    EXPECT_EQ(sheet.previewView()->lines().size(), 8u);
    EXPECT_TRUE(sheet.moreLabel()->isVisible());
    EXPECT_EQ(testing::shownText(sheet.moreLabel()), QStringLiteral("… and 4 more"));
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(typeInto(sheet.replaceField(), QStringLiteral("-")));
    EXPECT_FALSE(sheet.applyButton()->isEnabled());

    ASSERT_NO_FATAL_FAILURE(typeInto(sheet.findField(), QStringLiteral("_")));
    EXPECT_EQ(sheet.previewView()->lines()[2].after, "12A-3");
    // Two steps up from no padding.
    ASSERT_TRUE(testing::click(sheet.padStepper()));
    testing::pressKey(sheet.padStepper(), Qt::Key_Up);
    testing::pressKey(sheet.padStepper(), Qt::Key_Up);
    EXPECT_EQ(testing::shownText(sheet.padStepper()), QStringLiteral("2 digits"));
    EXPECT_EQ(sheet.previewView()->lines()[2].after, "12A-03");
    ASSERT_NO_FATAL_FAILURE(typeInto(sheet.prefixField(), QStringLiteral("D1_")));
    EXPECT_EQ(sheet.previewView()->lines()[2].after, "D1_12A-03");
    ASSERT_TRUE(sheet.applyButton()->isEnabled());
    ASSERT_TRUE(testing::click(sheet.applyButton()));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(controller().syncGroups->at(2).manualClipName, std::optional<std::string>("D1_12A-03"));
    EXPECT_EQ(controller().syncGroups->at(11).manualClipName, std::optional<std::string>("D1_12A-12"));
    EXPECT_EQ(controller().undoManager.undoCount(), 1u);
    controller().undo();
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(controller().syncGroups->at(i).manualClipName, groups[i].manualClipName) << i;
}

TEST_F(NamingViewsTest, ClearingKeepsTheSheetOpenAndShowsDerivedNames) {
    setGroups(3);
    std::vector<korvel::SyncGroup> groups = *controller().syncGroups;
    groups[0].manualClipName = "Hero";
    controller().syncGroups.set(groups);
    BatchRenamerSheet sheet(controller(), services_->controllerBridge(), services_->defaults());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_FALSE(sheet.moreLabel()->isVisible());
    EXPECT_EQ(sheet.previewView()->lines()[0].before, "Hero");
    ASSERT_TRUE(testing::click(sheet.clearButton()));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.previewView()->lines()[0].before, "12A-1");
    EXPECT_FALSE(controller().syncGroups->at(0).manualClipName.has_value());
}

// The sheet as a person uses it from the results toolbar: the suffix and the padding typed and
// stepped show in the preview; Cancel and the close button leave every name as it was; Return
// in a field applies, as one undo step.
TEST_F(NamingViewsTest, TheSheetFromTheToolbarPreviewsWhatIsTypedAndOnlyApplyRenames) {
    setGroups(3);
    controller().clearUndoHistory();
    QWidget* open = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        open = testing::findShown(window_.get(), QStringLiteral("Batch rename clips"));
        return open && open->isEnabled();
    }, 5));
    const auto names = [&] {
        std::vector<std::optional<std::string>> all;
        for (const korvel::SyncGroup& group : *controller().syncGroups) all.push_back(group.manualClipName);
        return all;
    };
    const auto before = names();
    const auto fieldNamed = [](QWidget& sheet, const QString& name) -> QWidget* {
        QWidget* field = testing::findShown(&sheet, name);
        if (field == nullptr || !testing::click(field)) ADD_FAILURE() << "no field " << name.toStdString();
        return field;
    };
    // Opens the sheet, types the suffix and answers it with `leave`.
    const auto session = [&](const std::function<void(QWidget&)>& leave) {
        return testing::answerModal([&] { EXPECT_TRUE(testing::click(open)); }, [&](QWidget& sheet) {
            QWidget* suffix = fieldNamed(sheet, QStringLiteral("Suffix"));
            ASSERT_NE(suffix, nullptr);
            testing::type(suffix, QStringLiteral("_v2"));
            leave(sheet);
            EXPECT_FALSE(sheet.isVisible()) << "the sheet stayed open";
        });
    };

    ASSERT_TRUE(session([&](QWidget& sheet) {
        QWidget* pad = fieldNamed(sheet, QStringLiteral("Pad numbers to"));
        ASSERT_NE(pad, nullptr);
        testing::pressKey(pad, Qt::Key_Up);
        testing::pressKey(pad, Qt::Key_Up);
        EXPECT_EQ(testing::shownText(pad), QStringLiteral("2 digits"));
        auto* preview = qobject_cast<BatchRenamePreviewView*>(testing::findShown(&sheet, QStringLiteral("Preview")));
        ASSERT_NE(preview, nullptr);
        // Each clip's name and, beside it, the name it will take, as the preview draws them:
        // the take padded to two digits and the suffix after it.
        QStringList drawn, expected;
        for (const testing::DrawnText& text : testing::drawnTexts(preview)) drawn << text.text;
        for (int take = 1; take <= 3; ++take)
            expected << QString::asprintf("12A-%d", take) << QString::asprintf("12A-%02d_v2", take);
        EXPECT_EQ(drawn, expected);
        QWidget* cancel = testing::findShown(&sheet, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(testing::click(cancel));
    }));
    EXPECT_EQ(names(), before);
    ASSERT_TRUE(session([&](QWidget& sheet) {
        QWidget* close = testing::findShown(&sheet, QStringLiteral("Close"));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(testing::click(close));
    }));
    EXPECT_EQ(names(), before);
    EXPECT_EQ(controller().undoManager.undoCount(), 0u);

    ASSERT_TRUE(session([&](QWidget& sheet) { testing::pressKey(&sheet, Qt::Key_Return); }));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(controller().syncGroups->at(i).manualClipName, "12A-" + std::to_string(i + 1) + "_v2") << i;
    EXPECT_EQ(controller().undoManager.undoCount(), 1u);
}

// Cameras that share a recording stand together in the results list; the sheet opened from its
// toolbar previews the list's first rows, in the list's order.
TEST_F(NamingViewsTest, TheSheetPreviewsTheFirstRowsOfTheResultsList) {
    setGroups(10);
    std::vector<korvel::SyncGroup> groups = *controller().syncGroups;
    // The sixth camera rolled on the first one's recording.
    groups[5].audioMatches = groups[0].audioMatches;
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i].manualClipName = "Shot " + std::to_string(i + 1);
    controller().syncGroups.set(groups);
    controller().clearUndoHistory();

    MatchResultsView& results = *window_->contentView()->router()->resultsList()->view();
    ResultsTableModel& table = *results.model();
    ASSERT_TRUE(testing::waitUntil([&] { return table.rowCount() > 0; }, 5));
    std::vector<std::string> shownRows;
    for (int row = 0; row < table.rowCount() && shownRows.size() < 8; ++row) {
        const QModelIndex index = table.index(row, 0);
        if (table.data(index, results::LineKindRole).toInt() == static_cast<int>(results::LineKind::bundleCentre)) continue;
        // The name the row shows for its clip.
        shownRows.push_back(table.index(row, results::fcpNameColumn).data(Qt::DisplayRole).toString().toStdString());
    }
    ASSERT_EQ(shownRows.size(), 8u);
    ASSERT_TRUE(shownRows[1].starts_with("Shot 6")) << shownRows[1];

    QWidget* open = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        open = testing::findShown(window_.get(), QStringLiteral("Batch rename clips"));
        return open && open->isEnabled();
    }, 5));
    ASSERT_TRUE(testing::answerModal([&] { EXPECT_TRUE(testing::click(open)); }, [&](QWidget& sheet) {
        auto* preview = qobject_cast<BatchRenamePreviewView*>(testing::findShown(&sheet, QStringLiteral("Preview")));
        ASSERT_NE(preview, nullptr);
        // The names as drawn, each line's present name first.
        std::vector<std::string> previewed;
        const QList<testing::DrawnText> drawn = testing::drawnTexts(preview);
        for (qsizetype i = 0; i < drawn.size(); i += 2) previewed.push_back(drawn[i].text.toStdString());
        EXPECT_EQ(previewed, shownRows);
        EXPECT_NE(testing::findShown(&sheet, QStringLiteral("… and 2 more")), nullptr);
        QWidget* cancel = testing::findShown(&sheet, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(testing::click(cancel));
    }));
}

}  // namespace naming_views_test
}  // namespace korvel::app
