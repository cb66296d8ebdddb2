// The clip page's timeline controls at the window's default size: a nudge adds its readout to
// the row without squeezing the other controls over each other or cutting the readout (the
// lock badge included), and without moving the inspector column.
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <gtest/gtest.h>

#include "detail/detail_transport.h"
#include "detail/group_detail_fixture.h"
#include "inspector/inspector_view.h"
#include "support/user_input.h"

namespace korvel::app::group_detail_testing {

namespace {

// The controls the row lays out side by side, in their order (nested groups flattened).
std::vector<QWidget*> rowControls(QLayout* layout) {
    std::vector<QWidget*> controls;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            if (widget->isVisible()) controls.push_back(widget);
        } else if (QLayout* inner = item->layout()) {
            for (QWidget* widget : rowControls(inner)) controls.push_back(widget);
        }
    }
    return controls;
}

// Where `widget` stands in `row`'s coordinates.
QRect placeIn(const QWidget* widget, const QWidget* row) {
    return QRect(widget->mapTo(row, QPoint(0, 0)), widget->size());
}

TEST_F(GroupDetailTest, ANudgeFitsItsReadoutIntoTheTimelineRowWithoutSqueezingItsControls) {
    ASSERT_NO_FATAL_FAILURE(scanSampleDay());
    const auto group = firstGroup(korvel::MatchStatus::Case::matched);
    ASSERT_TRUE(group);
    ASSERT_NO_FATAL_FAILURE(open(*group));
    auto* transport = view().findChild<DetailTransport*>();
    auto* inspector = view().findChild<InspectorView*>();
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(inspector, nullptr);
    const int inspectorWidth = inspector->width();

    QToolButton* nudge = nudgeButton(QStringLiteral("+10f"));
    ASSERT_NE(nudge, nullptr);
    ASSERT_TRUE(testing::click(nudge));
    ASSERT_TRUE(testing::waitUntil([&] { return !shownOffset().isEmpty(); }, 5));
    QCoreApplication::processEvents();

    const std::vector<QWidget*> controls = rowControls(transport->layout());
    ASSERT_GE(controls.size(), 8u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QWidget* control = controls[i];
        SCOPED_TRACE(testing::accessibleName(control).toStdString() + " " + testing::shownText(control).toStdString());
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << "squeezed";
        EXPECT_GE(control->width(), control->sizeHint().width()) << "narrower than what it shows";
        EXPECT_LE(placeIn(control, transport).right(), transport->width()) << "past the row's end";
        if (i > 0) {
            EXPECT_LE(placeIn(controls[i - 1], transport).right(), placeIn(control, transport).left()) << "overlaps";
        }
    }
    // The readout is read whole: "Nudge:" and the offset.
    QLabel* caption = nullptr;
    for (QLabel* label : transport->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Nudge:")) caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(caption->width(), caption->sizeHint().width());
    EXPECT_EQ(shownOffset(), QStringLiteral("+10f"));
    EXPECT_EQ(inspector->width(), inspectorWidth) << "the inspector column moved";
}

}  // namespace

}  // namespace korvel::app::group_detail_testing
