#include "support/user_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "design_kit/icons.h"

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDrag>
#include <QUrl>
#include <QDropEvent>
#include <QPixmap>
#include <QPointer>
#include <QChildEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest/qtestspontaneevent.h>
#include <QStyleOptionButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace korvel::app::testing {

namespace {

// How long a menu, list or tooltip a click or rest asked for may take to show: long, as a
// loaded machine shows it many turns later, and waited for only until it shows.
constexpr int kShowWaitMs = 5000;

// The window a control is drawn in, shown and with its native window made.
QWindow* windowOf(const QWidget* control) {
    QWidget* top = control->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

QPoint inWindow(const QWidget* control, QPoint local) { return control->mapTo(control->window(), local); }

bool isWithin(const QWidget* widget, const QWidget* control) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (at == control) return true;
        if (at->isWindow()) break;
    }
    return false;
}

QPoint orCentre(const QWidget* control, QPoint local) {
    return local == QPoint(-1, -1) ? centreOf(control) : local;
}

QString plain(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

}  // namespace

QPoint centreOf(const QWidget* control) { return control->rect().center(); }

QWidget* widgetAt(const QWidget* control, QPoint local) {
    QWidget* top = control->window();
    const QPoint at = inWindow(control, local);
    if (!top->rect().contains(at)) return nullptr;
    QWidget* child = top->childAt(at);
    return child ? child : top;
}

bool reachable(const QWidget* control, QPoint local) {
    return control->isVisible() && isWithin(widgetAt(control, local), control);
}

bool reachable(const QWidget* control) { return reachable(control, centreOf(control)); }

bool inSight(const QWidget* control) {
    if (!control->isVisible() || control->visibleRegion().isEmpty()) return false;
    const QWidget* hit = widgetAt(control, centreOf(control));
    if (hit == nullptr) return false;
    if (isWithin(hit, control)) return true;
    for (const QWidget* under = control->parentWidget(); under != nullptr; under = under->parentWidget())
        if (under == hit) return true;
    return false;
}

bool click(QWidget* control, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    const bool reaches = reachable(control, local);
    QTest::mouseClick(windowOf(control), button, modifiers, inWindow(control, local));
    QApplication::processEvents();
    return reaches;
}

bool click(QWidget* control, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    return click(control, centreOf(control), button, modifiers);
}

bool drop(QWidget* control, QPoint local, const QMimeData& data, Qt::DropActions offered) {
    QWidget* target = widgetAt(control, local);
    while (target && !target->acceptDrops() && !target->isWindow()) target = target->parentWidget();
    if (!target || !target->acceptDrops() || !target->isEnabled()) return false;
    const QPoint at = target->mapFrom(control->window(), inWindow(control, local));
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted() || enter.dropAction() == Qt::IgnoreAction) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return false;
    }
    // The move starts with what the enter answered; the target may take it back there.
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(enter.dropAction());
    move.accept();
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return false;
    }
    QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setDropAction(move.dropAction());
    dropped.ignore();
    QCoreApplication::sendEvent(target, &dropped);
    QCoreApplication::processEvents();
    return dropped.isAccepted();
}

namespace {

// Keeps what the drags started meanwhile carry: a drag on this platform ends as it starts, and
// its data is copied before the drag goes.
class DragCatcher final : public QObject {
  public:
    DragCatcher() { qApp->installEventFilter(this); }
    ~DragCatcher() override { qApp->removeEventFilter(this); }
    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* drag = qobject_cast<QDrag*>(static_cast<QChildEvent*>(event)->child())) drags_ << drag;
        } else if (event->type() == QEvent::DeferredDelete) {
            if (auto* drag = qobject_cast<QDrag*>(watched)) take(drag);
        }
        return false;
    }
    // Copies the data of a drag started so far, if there was one.
    void takeStarted() {
        for (const QPointer<QDrag>& drag : drags_)
            if (drag) take(drag);
    }

  private:
    void take(QDrag* drag) {
        if (data || !drag->mimeData()) return;
        data = std::make_unique<QMimeData>();
        for (const QString& format : drag->mimeData()->formats()) data->setData(format, drag->mimeData()->data(format));
        actions = drag->supportedActions();
    }
    QList<QPointer<QDrag>> drags_;
};

}  // namespace

bool dragAndDrop(QWidget* control, QPoint from, QPoint to) {
    QWindow* window = windowOf(control);
    const QPoint start = inWindow(control, from);
    const QPoint end = inWindow(control, to);
    DragCatcher catcher;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint away = (end - start).manhattanLength() > 0 ? end - start : QPoint(0, 1);
    const int distance = QApplication::startDragDistance() * 3;
    for (int step = 1; step <= 6 && !catcher.data; ++step) {
        const double part = std::min(1.0, double(distance * step) / 6.0 / std::max(1, away.manhattanLength()));
        QTest::mouseMove(window, start + QPoint(qRound(away.x() * part), qRound(away.y() * part)));
        catcher.takeStarted();
    }
    if (!catcher.data) {
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
        QApplication::processEvents();
        return false;
    }
    // The rest of the gesture: carried to `to` and let go there.
    drop(control, to, *catcher.data, catcher.actions);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
    QApplication::processEvents();
    return true;
}

bool dropFiles(QWidget* control, QPoint local, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    return drop(control, local, data);
}

bool clickInSameTurn(QWidget* control, QPoint local) {
    const bool reaches = reachable(control, local);
    QWindow* window = windowOf(control);
    const QPointF at = inWindow(control, local);
    const QPointF global = window->mapToGlobal(at);
    // The window system's own path (grabs, popups, focus), delivered at once; QTest's functions
    // would turn the event loop after each event.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // never the second click of a double
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, QTest::lastMouseTimestamp);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, ++QTest::lastMouseTimestamp);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    return reaches;
}

bool clickInSameTurn(QWidget* control) { return clickInSameTurn(control, centreOf(control)); }

bool doubleClick(QWidget* control, QPoint local) {
    local = orCentre(control, local);
    const bool reaches = reachable(control, local);
    QWindow* window = windowOf(control);
    const QPoint at = inWindow(control, local);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    return reaches;
}

void drag(QWidget* control, QPoint from, QPoint to, int steps, Qt::KeyboardModifiers modifiers) {
    QWindow* window = windowOf(control);
    const QPoint start = inWindow(control, from);
    const QPoint end = inWindow(control, to);
    QTest::mousePress(window, Qt::LeftButton, modifiers, start);
    steps = std::max(steps, 1);
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = start + (end - start) * step / steps;
        QTest::mouseMove(window, at);
        QApplication::processEvents();
    }
    QTest::mouseRelease(window, Qt::LeftButton, modifiers, end);
    QApplication::processEvents();
}

void wheel(QWidget* control, QPoint local, QPoint angle, Qt::KeyboardModifiers modifiers) {
    QWidget* target = widgetAt(control, local);
    if (!target) return;
    const QPoint at = target->mapFrom(control->window(), inWindow(control, local));
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Only a wheel event from the window system goes on to the parents of a widget that ignores it,
    // and sending an event marks it as not from there: it is handed to the application as the
    // window system's delivery hands it.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    QApplication::processEvents();
}

void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWindow* handle = windowOf(window);
    if (text.isEmpty()) {
        QTest::keyClick(handle, key, modifiers);
    } else {
        QTest::sendKeyEvent(QTest::Press, handle, key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, handle, key, text, modifiers);
    }
    QApplication::processEvents();
}

void pressKeyInSameTurn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWindow* handle = windowOf(window);
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text);
}

void type(QWidget* window, const QString& text) {
    QWindow* handle = windowOf(window);
    for (const QChar c : text) {
        const Qt::Key key = c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Press, handle, key, QString(c), modifiers);
        QTest::sendKeyEvent(QTest::Release, handle, key, QString(c), modifiers);
    }
    QApplication::processEvents();
}

namespace {

// An answer stopped by a failed assertion leaves its modal window up, and the test would wait in
// the window's own loop for ever: the window is closed so that the failure is reported. The
// answer may have closed and deleted the window (Escape on one deleted on closing): `shown`
// was taken when the window was found, so it is null then rather than dangling.
void closeIfLeftOpenByAFailure(const QPointer<QWidget>& shown) {
    QApplication::processEvents();
    if (!shown || !shown->isVisible() || !::testing::Test::HasFailure()) return;
    if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
        dialog->reject();
    else
        shown->close();
}

}  // namespace

bool answerFileDialog(const std::function<void()>& open, const std::function<void(QFileDialog&)>& answer) {
    bool came = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Held as a guarded pointer from the moment it is found: the answer runs events, and the
        // dialog may be gone after them.
        const QPointer<QWidget> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (came || !dialog || !dialog->isVisible()) return;
        poll.stop();
        came = true;
        answer(*qobject_cast<QFileDialog*>(dialog.data()));
        closeIfLeftOpenByAFailure(dialog);
    });
    poll.start();
    open();
    poll.stop();
    return came;
}

void typeIntoFileDialog(QFileDialog& dialog, const QString& path) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field || !field->isVisible()) {
        ADD_FAILURE() << "the file dialog shows no file name field";
        dialog.reject();
        return;
    }
    click(field);
    pressKey(field, Qt::Key_A, Qt::ControlModifier);
    type(field, path);
    pressKey(field, Qt::Key_Return);
}

bool answerModal(const std::function<void()>& open, const std::function<void(QWidget&)>& answer) {
    bool came = false;
    // Guarded pointers throughout: a window may be deleted by any turn of the event loop, and
    // the answer runs many.
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    auto look = [&] {
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (came || !modal || modal == before || !modal->isVisible()) return;
        came = true;
        answer(*modal);
        closeIfLeftOpenByAFailure(modal);
    };
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, look);
    poll.start();
    open();
    poll.stop();
    // A modal window that is shown without a loop of its own is up once `open` returns.
    QApplication::processEvents();
    look();
    return came;
}

bool chooseMenuItem(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        QString label = action->text();
        label.remove(QLatin1Char('&'));
        if (label != text || !action->isVisible() || !action->isEnabled()) continue;
        const QRect where = menu->actionGeometry(action);
        QTest::mouseMove(windowOf(menu), where.center());
        QTest::mouseClick(windowOf(menu), Qt::LeftButton, Qt::NoModifier, where.center());
        QApplication::processEvents();
        return true;
    }
    return false;
}

namespace {

QMenuBar* menuBarOf(QWidget* window) {
    QWidget* top = window->window();
    if (auto* main = qobject_cast<QMainWindow*>(top)) return main->menuBar();
    return top->findChild<QMenuBar*>();
}

// Opens the menu titled `title` with a click on it; null when the bar has no such menu.
QMenu* openMenuBarMenu(QWidget* window, const QString& title) {
    QMenuBar* bar = menuBarOf(window);
    if (!bar) return nullptr;
    for (QAction* top : bar->actions()) {
        QString text = top->text();
        text.remove(QLatin1Char('&'));
        if (text != title || !top->menu()) continue;
        click(bar, bar->actionGeometry(top).center());
        (void)QTest::qWaitFor([&] { return top->menu()->isVisible(); }, kShowWaitMs);
        return top->menu()->isVisible() ? top->menu() : nullptr;
    }
    return nullptr;
}

void closeMenu(QMenu* menu) {
    // As a person does: Escape closes the open menu, and the menu bar lets go of the keyboard.
    if (menu->isVisible()) QTest::keyClick(windowOf(menu), Qt::Key_Escape);
    QApplication::processEvents();
}

}  // namespace

bool chooseFromMenuBar(QWidget* window, const QString& menu, const QString& item) {
    QMenu* open = openMenuBarMenu(window, menu);
    if (!open) return false;
    if (chooseMenuItem(open, item)) return true;
    closeMenu(open);
    return false;
}

QStringList menuBarItems(QWidget* window, const QString& menu) {
    QMenu* open = openMenuBarMenu(window, menu);
    if (!open) return {};
    QStringList items;
    for (QAction* action : open->actions()) {
        if (!action->isVisible()) continue;
        QString text = action->isSeparator() ? QString() : action->text().remove(QLatin1Char('&'));
        if (!action->shortcut().isEmpty())
            text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
        items << text;
    }
    closeMenu(open);
    return items;
}

namespace {

// Clicks the button and hands the menu it drops down to `answer`, once. The menu runs a loop of
// its own from the press: it is answered from a timer in that loop.
void answerMenuOfButton(QWidget* button, const std::function<void(QMenu*)>& answer) {
    bool came = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (came || menu == nullptr || !menu->isVisible()) return;
        came = true;
        answer(menu);
    });
    poll.start();
    click(button);
    poll.stop();
    QApplication::processEvents();
}

}  // namespace

bool chooseFromMenuButton(QWidget* button, const QString& text) {
    bool chosen = false;
    answerMenuOfButton(button, [&](QMenu* menu) {
        chosen = chooseMenuItem(menu, text);
        if (!chosen) menu->close();
    });
    return chosen;
}

QPoint sliderHandleCentre(const QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

QMenu* openContextMenu(QWidget* control, QPoint local) {
    click(control, local, Qt::RightButton);
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && !menu->isVisible()) menu = nullptr;
            return menu != nullptr;
        },
        kShowWaitMs);
    return menu;
}

bool chooseComboItem(QComboBox* box, const QString& text) {
    click(box);
    QAbstractItemView* list = box->view();
    (void)QTest::qWaitFor([&] { return list->isVisible(); }, kShowWaitMs);
    if (!list->isVisible()) return false;
    const int row = box->findText(text);
    if (row < 0) return false;
    const QModelIndex index = list->model()->index(row, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseMove(windowOf(list->viewport()), inWindow(list->viewport(), at));
    click(list->viewport(), at);
    return box->currentIndex() == row;
}

QString accessibleName(const QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control));
    return face ? face->text(QAccessible::Name) : control->accessibleName();
}

QString shownText(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) return plain(label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        return text.isEmpty() ? accessibleName(control) : text;
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
    if (const auto* box = qobject_cast<const QComboBox*>(control)) return box->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control)) return spin->text();
    if (const auto* page = qobject_cast<const QPlainTextEdit*>(control)) return page->toPlainText();
    if (const auto* page = qobject_cast<const QTextEdit*>(control)) return page->toPlainText();
    QString text = accessibleName(control);
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control))) {
        const QString value = face->text(QAccessible::Value);
        if (!value.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + value;
    }
    return text;
}

QWidget* findShown(QWidget* root, const QString& text) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        if (shownText(widget) == text || accessibleName(widget) == text) return widget;
    }
    return nullptr;
}

QString tooltipAt(QWidget* control, QPoint local) {
    // A tooltip shown before goes after a moment: it is gone before the pointer rests anew, so
    // that its text is not read as this place's.
    QToolTip::hideText();
    (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kShowWaitMs);
    QTest::mouseMove(windowOf(control), inWindow(control, local));
    QHelpEvent rest(QEvent::ToolTip, local, control->mapToGlobal(local));
    QApplication::sendEvent(control, &rest);
    (void)QTest::qWaitFor([] { return QToolTip::isVisible(); }, kShowWaitMs);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

QColor colourAt(const QWidget* control, QPoint local) {
    const QImage picture = shownImage(control, QRect(local, QSize(1, 1)));
    return picture.isNull() ? QColor() : picture.pixelColor(0, 0);
}

QImage shownImage(const QWidget* control, QRect area) {
    QWidget* top = control->window();
    const QImage picture = top->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QRect inTop(inWindow(control, area.topLeft()), area.size());
    const QRect pixels(QPoint(qRound(inTop.left() * ratio), qRound(inTop.top() * ratio)),
                       QSize(qRound(inTop.width() * ratio), qRound(inTop.height() * ratio)));
    return picture.copy(pixels).convertToFormat(QImage::Format_ARGB32);
}

bool nearColour(const QColor& actual, const QColor& expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

namespace {

// How much each pixel of `picture` stands out from the control's background (its corner pixel),
// 0 to 1.
std::vector<double> inkOf(const QImage& picture) {
    const QColor ground = picture.pixelColor(0, 0);
    std::vector<double> ink(static_cast<size_t>(picture.width() * picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int d = std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                    std::abs(c.blue() - ground.blue())});
            ink[static_cast<size_t>(y * picture.width() + x)] = d / 255.0;
        }
    return ink;
}

// The best normalised correlation of the symbol's coverage with the ink, over every place it fits.
double bestMatch(const std::vector<double>& ink, int width, int height, const QImage& symbol) {
    const int sw = symbol.width(), sh = symbol.height();
    std::vector<double> mask(static_cast<size_t>(sw * sh));
    double maskMean = 0;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) maskMean += mask[static_cast<size_t>(y * sw + x)] = symbol.pixelColor(x, y).alphaF();
    maskMean /= static_cast<double>(mask.size());
    double best = -1;
    for (int oy = 0; oy + sh <= height; ++oy)
        for (int ox = 0; ox + sw <= width; ++ox) {
            double inkMean = 0;
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) inkMean += ink[static_cast<size_t>((oy + y) * width + ox + x)];
            inkMean /= static_cast<double>(mask.size());
            double cross = 0, inkVar = 0, maskVar = 0;
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    const double a = ink[static_cast<size_t>((oy + y) * width + ox + x)] - inkMean;
                    const double b = mask[static_cast<size_t>(y * sw + x)] - maskMean;
                    cross += a * b;
                    inkVar += a * a;
                    maskVar += b * b;
                }
            if (inkVar > 0 && maskVar > 0) best = std::max(best, cross / std::sqrt(inkVar * maskVar));
        }
    return best;
}

}  // namespace

QString shownSymbol(const QWidget* control, const QStringList& candidates) {
    const QImage picture = shownImage(control, control->rect());
    const std::vector<double> ink = inkOf(picture);
    const QSize iconSize = qobject_cast<const QAbstractButton*>(control)
                               ? qobject_cast<const QAbstractButton*>(control)->iconSize()
                               : QSize(16, 16);
    QString best;
    double bestScore = -1, secondScore = -1;
    for (const QString& name : candidates) {
        const QImage symbol = design_kit::symbolIcon(name, Qt::black, iconSize.height())
                                  .pixmap(iconSize, 1.0)
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        if (symbol.width() > picture.width() || symbol.height() > picture.height()) continue;
        const double score = bestMatch(ink, picture.width(), picture.height(), symbol);
        if (score > bestScore) {
            secondScore = bestScore;
            bestScore = score;
            best = name;
        } else if (score > secondScore) {
            secondScore = score;
        }
    }
    // A symbol drawn is matched almost exactly; another one's shape much less.
    if (bestScore < 0.8 || bestScore - secondScore < 0.1) return {};
    return best;
}

// ---- Context menus, whether shown with a loop of their own or not ----

bool answerContextMenu(QWidget* control, QPoint local, const std::function<void(QMenu&)>& answer) {
    bool came = false;
    const QPointer<QWidget> before = QApplication::activePopupWidget();
    // Runs from a timer inside the menu's own loop, or once the click has returned.
    auto look = [&] {
        const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (came || !menu || menu.data() == before || !menu->isVisible()) return;
        came = true;
        answer(*menu);
        QApplication::processEvents();
        if (menu && menu->isVisible()) menu->close();
    };
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, look);
    poll.start();
    click(control, local, Qt::RightButton);
    poll.stop();
    QApplication::processEvents();
    look();
    QApplication::processEvents();
    return came;
}

bool chooseFromContextMenu(QWidget* control, QPoint local, const QString& text) {
    bool chosen = false;
    const bool came = answerContextMenu(control, local, [&](QMenu& menu) { chosen = chooseMenuItem(&menu, text); });
    return came && chosen;
}

}  // namespace korvel::app::testing

// ---- Reaching a control as a person does ------------------------------------------------------

namespace korvel::app::testing {

bool scrollIntoView(QWidget* control) {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* at = control->parentWidget(); at && !area; at = at->parentWidget()) {
        auto* candidate = qobject_cast<QAbstractScrollArea*>(at);
        if (candidate && candidate->viewport()->isAncestorOf(control)) area = candidate;
    }
    if (area == nullptr) return control->isVisible();
    QWidget* viewport = area->viewport();
    QScrollBar* bar = area->verticalScrollBar();
    // Enough notches for any page; each turn scrolls a few lines at most.
    for (int turn = 0; turn < 400; ++turn) {
        const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
        // A control taller than the area shows when its centre does.
        if (viewport->rect().contains(shown) ||
            (shown.height() > viewport->height() && viewport->rect().contains(shown.center())))
            return true;
        if (!bar->isVisible()) return false;
        const bool below = shown.center().y() > viewport->rect().center().y();
        const int before = bar->value();
        wheel(bar, centreOf(bar), QPoint(0, below ? -120 : 120));
        if (bar->value() == before) return false;
    }
    return false;
}

QPoint indicatorCentre(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement element = qobject_cast<const QRadioButton*>(button)
                                           ? QStyle::SE_RadioButtonIndicator
                                           : QStyle::SE_CheckBoxIndicator;
    return button->style()->subElementRect(element, &option, button).center();
}

QStringList menuButtonItems(QWidget* button) {
    QStringList items;
    answerMenuOfButton(button, [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (!action->isVisible()) continue;
            QString text =
                action->isSeparator() ? QString() : action->text().remove(QLatin1Char('&'));
            if (!action->shortcut().isEmpty())
                text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText);
            items << text;
        }
        closeMenu(menu);
    });
    return items;
}

}  // namespace korvel::app::testing
