#pragma once
// A click as a person makes it: pressed and released at the place of the window where a control
// is drawn, and delivered by the window to whatever lies there.
#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace design_kit::testing {

// A left click at the centre of `control`, delivered through its window. Returns whether the
// click reached `control` or one of its children (a shown control that nothing covers); the
// click is delivered either way. What the click does runs before this returns, and the event
// loop turns once after it.
inline bool clickThroughWindow(QWidget* control) {
    QWidget* top = control->window();
    if (!top->windowHandle()) top->winId();
    const QPoint at = control->mapTo(top, control->rect().center());
    QWidget* under = top->childAt(at);
    bool reaches = false;
    for (QWidget* widget = under ? under : top; widget && !reaches; widget = widget->parentWidget())
        reaches = widget == control;
    reaches = reaches && control->isVisible();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    return reaches;
}

}  // namespace design_kit::testing
