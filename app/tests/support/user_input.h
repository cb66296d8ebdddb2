#pragma once
// Driving the application as a person does: a click lands at a place of the window and goes to
// whatever lies there (an invisible strip over a button takes it, as it would take a real
// click), keys go to the window and reach the focused control and the shortcuts, and what a
// person sees is read back from the screen: the accessible name and text of what is under a
// point, and the colour drawn there.
//
// A test names a control only to say where it is: `click(button)` presses at the button's
// centre in its window, so a control that cannot take its own click fails the test. Use these
// rather than `QAbstractButton::click()` or calling a slot.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

#include "design_kit/tests/support/drawn_text.h"

class QComboBox;
class QMimeData;
class QFileDialog;
class QMenu;
class QSlider;
class QToolButton;
class QWidget;

namespace korvel::app::testing {

// The centre of `control` in its own coordinates.
QPoint centreOf(const QWidget* control);

// The deepest visible widget that a mouse event at `local` (in `control`'s coordinates) reaches
// in `control`'s window: the same widget a real click there would go to. Null when the point is
// outside the window.
QWidget* widgetAt(const QWidget* control, QPoint local);
// Whether a click at `local` (default: the centre) reaches `control` or one of its children.
bool reachable(const QWidget* control, QPoint local);
bool reachable(const QWidget* control);
// Whether `control` shows in its window as a person sees it: shown with its parents, not clipped
// away by them, and a click at its centre reaches it (or, for a label that lets clicks through,
// the parent it is drawn on), not something drawn over it.
bool inSight(const QWidget* control);

// A press and release at `local` of `control` (default: its centre), delivered through the
// window. Returns whether `control` (or a child of it) is what the click reached; the click is
// delivered either way.
bool click(QWidget* control, QPoint local, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool click(QWidget* control, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool doubleClick(QWidget* control, QPoint local = QPoint(-1, -1));
// A left click as `click` does it, but returning before the event loop turns: what the click
// does runs now, and what it or anything before it posted for later has not run yet. For the
// hand that is faster than the application, e.g. a button pressed in the turn of an edit.
bool clickInSameTurn(QWidget* control, QPoint local);
bool clickInSameTurn(QWidget* control);
// A drag with the left button from `from` to `to` (both in `control`'s coordinates), in `steps`
// moves.
void drag(QWidget* control, QPoint from, QPoint to, int steps = 8,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Drags `data` over the window at `local` of `control` and lets go there, delivered as the
// window system delivers a drop: to the widget under the point that takes drops (or its nearest
// parent that does), an enter and a move, then the drop when the move was welcomed. Returns
// whether the drop was taken; false when nothing there takes drops or the drag was refused.
// `offered` are the actions the drag's source allows (a file manager's: copy, move and link).
bool drop(QWidget* control, QPoint local, const QMimeData& data,
          Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
// A row, a chip or anything else that can be picked up, dragged with the left button from
// `from` to `to` (both in `control`'s coordinates) and let go there: the drag the toolkit starts
// from the press and the moves carries what it picked up, delivered where it is let go as `drop`
// does. Returns whether anything was picked up.
bool dragAndDrop(QWidget* control, QPoint from, QPoint to);
// Files and folders dragged from a file manager and dropped as `drop` does.
bool dropFiles(QWidget* control, QPoint local, const QStringList& paths);

// A wheel turn at `local` of `control`: `angle` in eighths of a degree (120 is one notch). It
// comes as from the window system: a widget under the pointer that leaves it unaccepted passes it
// on to the widget it lies in, up to the window.
void wheel(QWidget* control, QPoint local, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A key press and release sent to `window`'s window, as the keyboard sends it: it goes to the
// focused control, and the window's shortcuts see it first.
void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {});
// A key press and release as `pressKey` sends them, returning before the event loop turns.
void pressKeyInSameTurn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        const QString& text = {});
// Types `text` into whatever has the focus in `window`'s window.
void type(QWidget* window, const QString& text);

// Runs `open`, which puts up a modal file dialog, and `answer` with the dialog once it shows
// (accept or reject it there, as a person's click would); returns whether a dialog came.
bool answerFileDialog(const std::function<void()>& open, const std::function<void(QFileDialog&)>& answer);

// Answers an open file dialog as a person does: `path` typed into its file name field over what
// is there, then Return.
void typeIntoFileDialog(QFileDialog& dialog, const QString& path);

// Runs `open`, which puts up a modal window (a sheet, an alert, a file dialog; run in a loop of
// its own or merely shown), and `answer` with it once it shows (close, accept or reject it there,
// as a person's click would); returns whether one came.
bool answerModal(const std::function<void()>& open, const std::function<void(QWidget&)>& answer);

// The menu item called `text` of an open menu, clicked where it is drawn. False when the menu
// has no such visible, enabled item.
bool chooseMenuItem(QMenu* menu, const QString& text);
// Opens the menu titled `menu` of the menu bar of `window`'s window with a click on its title,
// and clicks its item called `item` as `chooseMenuItem` does. False when the bar has no such
// menu or the menu no such visible, enabled item (the menu is closed again then).
bool chooseFromMenuBar(QWidget* window, const QString& menu, const QString& item);
// The items of the menu bar's menu titled `menu` as it shows them when opened with a click: each
// item's text, then a tab and its key when it has one; an empty line for a separator.
QStringList menuBarItems(QWidget* window, const QString& menu);

// A right click at `local` of `control`, and the context menu it opened (null when none opened).
QMenu* openContextMenu(QWidget* control, QPoint local);

// Clicks `button` (a menu button or any control that drops a menu down as it is pressed), and the
// menu's item called `text` as `chooseMenuItem` does. False when no menu came or it has no such
// visible, enabled item (it is closed again then).
bool chooseFromMenuButton(QWidget* button, const QString& text);

// The centre of a horizontal slider's handle, where a person grabs it.
QPoint sliderHandleCentre(const QSlider* slider);

// Opens `box` with a click and clicks its item called `text` in the list that drops down. False
// when the list did not open or has no such item.
bool chooseComboItem(QComboBox* box, const QString& text);

// What a person reads from a control: a label's, button's or field's text, else its accessible
// name (and a field's accessible value after it when it has one).
QString shownText(const QWidget* control);
// The accessible name of a control as assistive technology gets it.
QString accessibleName(const QWidget* control);
// The first visible widget under `root` whose shown text or accessible name is `text`.
QWidget* findShown(QWidget* root, const QString& text);

// The texts `control` and its children draw when they paint as on screen, in the order they are
// drawn: a label's, but also a list's rows drawn by their delegate and a ruler's figures, none of
// which has a widget of its own to read. The design kit's tests read their components the same way.
using ::design_kit::testing::DrawnText;
using ::design_kit::testing::drawnTexts;

// The tooltip that resting the pointer at `local` of `control` brings up (the pointer moved there
// and the window system's hover question delivered), hidden again; empty when none shows.
QString tooltipAt(QWidget* control, QPoint local);

// The colour drawn at `local` of `control`, read from a grab of its whole window (so that what
// lies above it counts).
QColor colourAt(const QWidget* control, QPoint local);
// What is drawn over `area` (in `control`'s coordinates), cut from a grab of its whole window.
QImage shownImage(const QWidget* control, QRect area);
// Whether two colours differ by at most `tolerance` in each channel (antialiasing and rounding).
bool nearColour(const QColor& actual, const QColor& expected, int tolerance = 2);
// Which of the symbols `candidates` (the kit's symbol names, e.g. "play.fill" and "pause.fill")
// `control` shows, read from a grab of its window: the one whose shape matches what is drawn
// best, wherever in the control it is drawn and in whatever colour. Empty when none matches
// clearly (nothing drawn, or two candidates match alike).
QString shownSymbol(const QWidget* control, const QStringList& candidates);

// ---- Context menus, whether shown with a loop of their own or not ----

// A right click at `local` of `control`, and `answer` with the context menu it opened once it
// shows (choose an item there with `chooseMenuItem`, or read it; a menu left open is closed
// afterwards). The menu may run a loop of its own from the click, as one shown with
// `QMenu::exec` does. Returns whether a menu came.
bool answerContextMenu(QWidget* control, QPoint local, const std::function<void(QMenu&)>& answer);
// A right click at `local` of `control`, and its context menu's item called `text` clicked as
// `chooseMenuItem` does. False when no menu came or it has no such visible, enabled item.
bool chooseFromContextMenu(QWidget* control, QPoint local, const QString& text);

}  // namespace korvel::app::testing

// ---- Reaching a control as a person does ------------------------------------------------------

class QAbstractButton;

namespace korvel::app::testing {

// Turns the mouse wheel over the vertical scroll bar of the scroll area that holds `control`
// until the whole control shows in it, as a person scrolls to a control before clicking it.
// True when it shows (at once when it already did); false when the wheel cannot bring it in.
bool scrollIntoView(QWidget* control);

// The centre of the box of a check box or radio button, where a person clicks it: a wide one
// takes no click beyond its text.
QPoint indicatorCentre(const QAbstractButton* button);

// The items of the menu that clicking `button` drops down, as `menuBarItems` reads them; the
// menu is closed again with Escape. Empty when no menu came.
QStringList menuButtonItems(QWidget* button);

}  // namespace korvel::app::testing
