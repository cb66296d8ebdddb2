// The kit's tooltip: the 350 ms delay, hiding at once, the bubble's size and position.
#include "design_kit/tooltip.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace design_kit {
namespace {

struct Host {
    QWidget window;
    QPushButton* target;
    Host() {
        window.resize(400, 300);
        target = new QPushButton("Hover me", &window);
        target->setGeometry(150, 120, 100, 24);
        window.show();
    }
};

TEST(Tooltip, ShowsAfterTheDelayWhileHoveringAndHidesAtOnceOnLeaving) {
    Host host;
    Tooltip* tip = Tooltip::install(host.target, "Hide Sidebar");
    EXPECT_EQ(Tooltip::of(host.target), tip);
    EXPECT_EQ(host.target->accessibleDescription(), QString("Hide Sidebar"));
    tip->hoverEntered();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tip->isShown());  // the delay has not run
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 5000));
    tip->hoverLeft();
    EXPECT_FALSE(tip->isShown());
}

TEST(Tooltip, LeavingBeforeTheDelayNeverShowsTheBubble) {
    Host host;
    Tooltip* tip = Tooltip::install(host.target, "Close");
    tip->hoverEntered();
    tip->hoverLeft();
    QTest::qWait(Tooltip::delayMs + 150);
    EXPECT_FALSE(tip->isShown());
}

TEST(Tooltip, ARealPointerEntryAndLeaveDriveIt) {
    Host host;
    Tooltip* tip = Tooltip::install(host.target, "Expand");
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(host.target, &enter);
    EXPECT_TRUE(tip->isHovering());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 5000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(host.target, &leave);
    EXPECT_FALSE(tip->isHovering());
    EXPECT_FALSE(tip->isShown());
}

// The wheel turned over the widget scrolls it away from the pointer with no leave from the
// window system: the bubble goes with the turn rather than staying over whatever scrolls in.
TEST(Tooltip, AWheelTurnOverTheWidgetHidesTheBubble) {
    Host host;
    Tooltip* tip = Tooltip::install(host.target, "Remove video from sync");
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(host.target, &enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 5000));
    const QPoint middle = host.target->rect().center();
    QWheelEvent wheel(QPointF(middle), QPointF(host.target->mapToGlobal(middle)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host.target, &wheel);
    EXPECT_FALSE(tip->isShown());
    QTest::qWait(Tooltip::delayMs + 150);
    EXPECT_FALSE(tip->isShown());
}

TEST(Tooltip, BubbleSitsThirtyPointsBelowOrAboveAndLetsClicksThrough) {
    for (Edge edge : {Edge::bottom, Edge::leading, Edge::trailing, Edge::top}) {
        Host host;
        Tooltip* tip = Tooltip::install(host.target, "Text", std::nullopt, edge);
        tip->hoverEntered();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isShown(); }, 5000));
        const QRect bubble = tip->bubble()->geometry();
        const QRect target = host.target->geometry();
        if (edge == Edge::top) {
            EXPECT_EQ(bubble.top(), target.top() - 30);
        } else {
            EXPECT_EQ(bubble.bottom(), target.bottom() + 30);
        }
        EXPECT_LE(std::abs(bubble.center().x() - target.center().x()), 1);
        EXPECT_TRUE(tip->bubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST(TooltipBubble, ShortTextIsJustWideEnoughLongTextWrapsAtTwoHundredTwenty) {
    QWidget parent;
    TooltipBubble shortBubble("Close", std::nullopt, &parent);
    const QFontMetricsF metrics(QFont("Inter"));
    EXPECT_LT(shortBubble.sizeHint().width(), 80);
    TooltipBubble longBubble(QString("word ").repeated(30), std::nullopt, &parent);
    EXPECT_LE(longBubble.sizeHint().width(), TooltipBubble::maxWidth);
    EXPECT_GT(longBubble.sizeHint().height(), 3 * shortBubble.sizeHint().height());
    TooltipBubble withShortcut("Close", QString("⌘W"), &parent);
    EXPECT_GT(withShortcut.sizeHint().height(), shortBubble.sizeHint().height() + 12);
}

}  // namespace
}  // namespace design_kit
