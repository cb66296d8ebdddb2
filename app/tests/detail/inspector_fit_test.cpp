// The clip page's inspector at the smallest window and at the default one, the clip locked and
// unlocked: every label and button it shows lies inside its viewport and reads whole, or is cut
// with the whole text as its tooltip.
#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include "design_kit/chip.h"
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "design_kit/tooltip.h"
#include "detail/group_detail_fixture.h"
#include "inspector/inspector_view.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

namespace {

// The widest line `text` needs when wrapped between words at `width`, and the height it takes.
QSizeF wrapped(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double widest = 0;
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        widest = std::max(widest, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    return {widest, height};
}

QString tooltipOf(QWidget* widget) {
    if (auto* tip = design_kit::Tooltip::of(widget)) return tip->text();
    return widget->toolTip();
}

// Why `widget` does not show its whole text, or empty when it does.
QString cutText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
        QString text = label->text();
        if (Qt::mightBeRichText(text)) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        const QRect room = label->contentsRect();
        if (label->property("elidedFrom").isValid()) {
            const QString whole = label->property("elidedFrom").toString();
            if (text != whole && tooltipOf(label) != whole) return QStringLiteral("cut without the whole text as tooltip");
            return {};
        }
        if (label->wordWrap()) {
            const QSizeF need = wrapped(text, label->font(), room.width());
            if (need.width() > room.width() + 0.5) return QStringLiteral("a word wider than the label");
            if (need.height() > room.height() + 1) return QStringLiteral("lines below the label's foot");
            return {};
        }
        const QFontMetricsF metrics(label->font());
        double widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest > room.width() + 0.5) return QStringLiteral("text wider than the label");
        return {};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->width() < button->minimumSizeHint().width()) return QStringLiteral("narrower than its text");
        if (!button->hasHeightForWidth() && button->width() < button->sizeHint().width())
            return QStringLiteral("narrower than its text");
        if (button->hasHeightForWidth() && button->height() < button->heightForWidth(button->width()))
            return QStringLiteral("shorter than its wrapped text");
    }
    return {};
}

struct Case {
    QSize window;
    bool locked;
};

class InspectorFitTest : public GroupDetailTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InspectorFitTest, EveryTextOfTheInspectorLiesWholeInItsViewport) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    window_->resize(GetParam().window);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    if (GetParam().locked) {
        ASSERT_NO_FATAL_FAILURE(clickLock(view(), true));
    }
    ASSERT_EQ(current(group->id).isLocked, GetParam().locked);
    auto* inspector = view().findChild<InspectorView*>();
    ASSERT_NE(inspector, nullptr);
    // The cards' rows are shown once the column has laid them out (again after the late
    // refreshes of a fresh scan).
    const auto rowsShown = [&] {
        for (QLabel* label : inspector->widget()->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Resolution") && label->isVisible()) return true;
        return false;
    };
    QWidget* port = inspector->viewport();
    // Laid out: the rows shown, the column no wider than its viewport and no scroll bar across.
    const auto laidOut = [&] {
        return rowsShown() && inspector->widget()->width() <= port->width() &&
               !inspector->horizontalScrollBar()->isVisible();
    };
    EXPECT_TRUE(testing::waitUntil(laidOut, 20));
    EXPECT_GE(inspector->width(), 240);
    EXPECT_FALSE(inspector->horizontalScrollBar()->isVisible());
    EXPECT_LE(inspector->widget()->width(), port->width()) << "the column is wider than its viewport";

    int checked = 0;
    for (QWidget* widget : inspector->widget()->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->width() <= 0) continue;
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget)) continue;
        if (qobject_cast<QLabel*>(widget) && static_cast<QLabel*>(widget)->text().isEmpty()) continue;
        SCOPED_TRACE(testing::accessibleName(widget).toStdString() + " \"" + testing::shownText(widget).toStdString() +
                     "\"");
        const QRect place(widget->mapTo(port, QPoint(0, 0)), widget->size());
        EXPECT_GE(place.left(), 0);
        EXPECT_LE(place.right(), port->width() - 1) << "past the viewport's right edge";
        EXPECT_EQ(cutText(widget), QString()) << widget->width() << " px wide";
        ++checked;
    }
    EXPECT_GE(checked, 30);
}

INSTANTIATE_TEST_SUITE_P(Windows, InspectorFitTest,
                         ::testing::Values(Case{{1360, 720}, false}, Case{{1360, 720}, true},
                                           Case{{1440, 800}, false}, Case{{1440, 800}, true}),
                         [](const auto& info) {
                             return QStringLiteral("%1x%2%3")
                                 .arg(info.param.window.width())
                                 .arg(info.param.window.height())
                                 .arg(info.param.locked ? "Locked" : "Unlocked")
                                 .toStdString();
                         });

}  // namespace

}  // namespace korvel::app::group_detail_testing

namespace korvel::app::group_detail_testing {

// At the default window the inspector is as wide as it may be, 300, and its scroll bar lies over
// its padding, so the cards have all of it: the exclusion chip reads on one line, and the
// sensor rate's chevron stands clear of the rate as on the clip page.
TEST_F(GroupDetailTest, AtTheDefaultWindowTheInspectorIsThreeHundredWideAndItsRowsReadOnOneLine) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    window_->resize(1440, 800);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    auto* inspector = view().findChild<InspectorView*>();
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            return inspector->width() == 300 && inspector->viewport()->width() == 300 &&
                   inspector->verticalScrollBar()->isVisible();
        },
        20));
    EXPECT_EQ(inspector->width(), 300);
    EXPECT_EQ(inspector->viewport()->width(), 300);
    EXPECT_TRUE(inspector->verticalScrollBar()->isVisible());

    design_kit::Chip* exclude = nullptr;
    for (auto* chip : inspector->widget()->findChildren<design_kit::Chip*>())
        if (chip->accessibleName() == QStringLiteral("Exclude from FCPXML export")) exclude = chip;
    ASSERT_NE(exclude, nullptr);
    ASSERT_TRUE(exclude->isVisible());
    EXPECT_EQ(exclude->height(), exclude->sizeHint().height()) << "folded onto " << exclude->height() << " px";

    QToolButton* rate = nullptr;
    for (auto* button : inspector->widget()->findChildren<QToolButton*>())
        if (button->accessibleName() == QStringLiteral("Sensor FPS") && button->isVisible()) rate = button;
    ASSERT_NE(rate, nullptr);
    // The chevron is a symbol of its own just right of the rate, not an arrow drawn into it.
    QLabel* chevron = nullptr;
    for (auto* label : rate->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->pixmap().isNull() && label->isVisible() && label->y() < rate->geometry().bottom() &&
            label->geometry().bottom() > rate->y() && label->x() >= rate->geometry().right() - 8 &&
            label->x() <= rate->geometry().right() + 8)
            chevron = label;
    ASSERT_NE(chevron, nullptr) << "no chevron beside the rate";
    const int textEnd = (rate->width() + QFontMetrics(rate->font()).horizontalAdvance(rate->text())) / 2;
    EXPECT_GE(chevron->x(), rate->x() + textEnd) << "the chevron covers the rate";

    // Shot at 120 fps: the offspeed card's chips fold where they must, and no card is wider
    // than the column.
    controller().overrideSensorFrameRate(group->id, 120);
    ASSERT_TRUE(testing::waitUntil([&] { return inspector->sectionTitles().contains(QStringLiteral("Offspeed Handling")); }, 20));
    // The offspeed card laid out: every chip as tall as its text needs at its width.
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            if (inspector->width() != 300 || inspector->widget()->width() > inspector->viewport()->width()) return false;
            for (auto* chip : inspector->widget()->findChildren<design_kit::Chip*>())
                if (chip->isVisible() && chip->height() < chip->heightForWidth(chip->width())) return false;
            return true;
        },
        20));
    EXPECT_EQ(inspector->width(), 300);
    EXPECT_LE(inspector->widget()->width(), inspector->viewport()->width()) << "the cards are cut at the right";
    for (auto* chip : inspector->widget()->findChildren<design_kit::Chip*>()) {
        if (!chip->isVisible()) continue;
        SCOPED_TRACE(chip->accessibleName().toStdString());
        EXPECT_LE(chip->mapTo(inspector->viewport(), QPoint(chip->width(), 0)).x(), 300 - 20);
        EXPECT_GE(chip->height(), chip->heightForWidth(chip->width()));
    }
}

}  // namespace korvel::app::group_detail_testing
