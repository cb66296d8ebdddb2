// The split shell: drag resizing within the limits, the handle, collapsing and expanding.
#include "design_kit/split_shell.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace design_kit {
namespace {

TEST(SplitShell, DragWidthIsClampedToTheMinimumThenCappedAtTheMaximum) {
    struct Case {
        double start, translation, min, max, expected;
    };
    const Case cases[] = {
        {300, 20, 200, 400, 320},   {300, -500, 200, 400, 200},
        {300, 500, 200, 400, 400},  {300, 100, 200, 400, 400},  // reaching the maximum exactly
        {300, 0, 500, 400, 400},  // a minimum above the maximum gives the maximum
        {300, -900, 500, 400, 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dragSidebarWidth(c.start, c.translation, c.min, c.max), c.expected)
            << c.start << " + " << c.translation;
    }
}

SplitShell::Options limits(double min, double ideal, double max) {
    SplitShell::Options o;
    o.minSidebarWidth = min;
    o.idealSidebarWidth = ideal;
    o.maxSidebarWidth = max;
    return o;
}

TEST(SplitShell, ADragStartsFromTheWidthItBeganWithAndAClampedEndIsTheNextStart) {
    SplitShell shell(limits(200, 260, 400));
    shell.resize(1200, 800);
    shell.dragChanged(10);
    EXPECT_EQ(shell.sidebarWidth(), 270);
    EXPECT_EQ(shell.dragStartWidth(), 260);
    shell.dragChanged(-500);  // the translation is from the drag's start
    EXPECT_EQ(shell.sidebarWidth(), 200);
    shell.dragEnded();
    EXPECT_FALSE(shell.dragStartWidth());
    shell.dragChanged(30);
    EXPECT_EQ(shell.sidebarWidth(), 230);
}

TEST(SplitShell, AnIdealWidthOutsideTheLimitsHoldsUntilTheFirstDrag) {
    SplitShell shell(limits(200, 600, 400));
    shell.resize(1400, 800);
    EXPECT_EQ(shell.sidebarWidth(), 600);
    EXPECT_EQ(shell.sidebarCardRect().width(), 600);
    shell.dragChanged(1);
    EXPECT_EQ(shell.sidebarWidth(), 400);
}

TEST(SplitShell, CardContentAndHandleGeometry) {
    SplitShell shell(limits(200, 260, 400));
    auto* sidebar = new QWidget;
    auto* content = new QWidget;
    shell.setSidebar(sidebar);
    shell.setContent(content);
    shell.resize(1200, 800);
    shell.show();
    // The card floats 8 pt from the edges; the content starts one point after its padded frame.
    EXPECT_EQ(sidebar->geometry(), QRect(8, 8, 260, 784));
    EXPECT_EQ(content->geometry().left(), 8 + 260 + 8 + 1);
    EXPECT_EQ(content->geometry().right(), 1199);
    EXPECT_EQ(shell.resizeHandle()->width(), 9);
    EXPECT_EQ(shell.resizeHandle()->geometry().left(), 8 + 260);
    EXPECT_EQ(shell.resizeHandle()->cursor().shape(), Qt::SizeHorCursor);
}

TEST(SplitShell, CollapsingRemovesCardAndHandleAndExpandingRestoresTheDraggedWidth) {
    SplitShell shell(limits(200, 260, 400));
    auto* sidebar = new QWidget;
    auto* content = new QWidget;
    shell.setSidebar(sidebar);
    shell.setContent(content);
    shell.resize(1200, 800);
    shell.show();
    shell.dragChanged(40);
    shell.dragEnded();
    shell.setSidebarCollapsed(true);
    EXPECT_TRUE(shell.isSidebarCollapsed());
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_FALSE(shell.resizeHandle()->isVisible());
    EXPECT_EQ(content->geometry(), QRect(0, 0, 1200, 800));
    shell.setSidebarCollapsed(false);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(sidebar->width(), 300);
    EXPECT_TRUE(shell.resizeHandle()->isVisible());
}

TEST(SplitShell, AnimatedCollapseEndsCollapsed) {
    SplitShell shell(limits(200, 260, 400));
    auto* sidebar = new QWidget;
    shell.setSidebar(sidebar);
    shell.setContent(new QWidget);
    shell.resize(1200, 800);
    shell.show();
    shell.setSidebarCollapsed(true, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sidebar->isVisible(); }, 5000));
    EXPECT_EQ(shell.content()->geometry().left(), 0);
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

TEST(SplitShell, TheHandleIgnoresMovesUnderAPointAndResizesOnRealDrags) {
    SplitShell shell(limits(200, 260, 400));
    shell.setSidebar(new QWidget);
    shell.setContent(new QWidget);
    shell.resize(1200, 800);
    shell.show();
    QWidget* handle = shell.resizeHandle();
    const QPoint start(4, 300);
    sendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, start, Qt::LeftButton);
    EXPECT_FALSE(shell.dragStartWidth());
    sendMouse(handle, QEvent::MouseMove, start + QPoint(25, 0), Qt::LeftButton);
    EXPECT_EQ(shell.sidebarWidth(), 285);
    sendMouse(handle, QEvent::MouseButtonRelease, start + QPoint(25, 0), Qt::NoButton);
    EXPECT_FALSE(shell.dragStartWidth());
}

}  // namespace
}  // namespace design_kit
