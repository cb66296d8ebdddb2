#include "records/page_walk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <map>
#include <optional>

#include "design_kit/tooltip.h"
#include "records/record_fixture.h"

namespace korvel::app::testing {

QString actName(const QWidget* control) {
    QString name = accessibleName(control);
    if (name.isEmpty()) name = shownText(control);
    if (name.isEmpty()) name = control->toolTip();
    if (name.isEmpty()) {
        name = QString::fromLatin1(control->metaObject()->className());
        name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    }
    return name.simplified();
}

namespace {

// A state a page was left in: its record's text and picture.
struct Taken {
    QString text;
    QImage picture;
    QByteArray key() const {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(text.toUtf8());
        if (!picture.isNull())
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
        return hash.result();
    }
};

// One thing a person does on the page, named as the index writes it. `control` is the control's
// own name with its place among the controls of that name, to find it again after a reset.
struct Act {
    enum class Kind { click, menuItem, comboItem, spaceOnRow, restOnRow, menuOnRow };
    Kind kind;
    // For a menu's item: whether the menu is a row's (a right click on `row`).
    bool rowsMenu = false;
    QString control;
    int ordinal = 0;
    QString item;  // the menu's or the combo's item
    int row = 0;
    QString name;
};

// The controls of `root` a person can use, in the order they stand in the widget tree.
QList<QWidget*> controlsOf(QWidget* root, const PageWalk& walk) {
    QList<QWidget*> found;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* widget : all) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->width() <= 0 || widget->height() <= 0) continue;
        if (widget->window() != root->window()) continue;
        if (walk.skip && walk.skip(widget)) continue;
        // The parts of a combo box are the box's.
        bool inCombo = false;
        for (QWidget* at = widget->parentWidget(); at && !inCombo; at = at->parentWidget())
            inCombo = qobject_cast<QComboBox*>(at) != nullptr;
        if (inCombo) continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
            found << widget;
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (view->model() && view->model()->rowCount(view->rootIndex()) > 0) found << widget;
        }
    }
    return found;
}

// The control of `root` called `name` and standing `ordinal`th among those so called.
QWidget* controlCalled(QWidget* root, const PageWalk& walk, const QString& name, int ordinal) {
    for (QWidget* control : controlsOf(root, walk))
        if (actName(control) == name && ordinal-- == 0) return control;
    return nullptr;
}

QString rowName(const QAbstractItemView* view, int row) {
    const QString text = view->model()->index(row, 0, view->rootIndex()).data().toString().simplified();
    return text.isEmpty() ? QStringLiteral("row %1").arg(row + 1) : QStringLiteral("row %1 (%2)").arg(row + 1).arg(text);
}

QString slug(const QString& name) {
    QString out;
    for (const QChar c : name.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
        else if (c == QLatin1Char('+'))
            out += QStringLiteral("plus");
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.startsWith(QLatin1Char('-'))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    if (out.size() > 60) out.truncate(60);
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    return out.isEmpty() ? QStringLiteral("act") : out;
}

QSet<QWidget*> shownTopLevels() {
    QSet<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) shown.insert(top);
    return shown;
}

bool isToolTip(const QWidget* widget) { return widget->inherits("QTipLabel"); }

// The pointer off the controls: a kit tooltip that came while it rested is gone, so that a
// record does not catch one part-way.
void tooltipsAside(QWidget* window) {
    for (design_kit::Tooltip* tooltip : window->findChildren<design_kit::Tooltip*>())
        if (tooltip->isShown() || tooltip->isHovering()) tooltip->hoverLeft();
}

// Dismisses a window an act brought up: Escape, as a person does, else its rejection.
void dismiss(QWidget* shown) {
    QPointer<QWidget> window(shown);
    if (qobject_cast<QFileDialog*>(shown) == nullptr) {
        pressKey(shown, Qt::Key_Escape);
        QApplication::processEvents();
    }
    if (!window || !window->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(window.data()))
        dialog->reject();
    else
        window->close();
    QApplication::processEvents();
}

QStringList itemsOf(QMenu* menu) {
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled() || action->menu()) continue;
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        items << text;
    }
    return items;
}

class Walker {
  public:
    Walker(QWidget* window, const PageWalk& walk, const char* file, int line)
        : window_(window), walk_(walk), file_(file), line_(line) {}

    void run() {
        std::vector<Act> acts;
        bool visited = walk_.visit([&](QWidget* root) {
            const Taken start = take(root, {});
            keep(walk_.name, start, QStringLiteral("(the page as it starts)"));
            std::map<QString, int> seen;
            for (QWidget* control : controlsOf(root, walk_)) {
                const QString name = actName(control);
                const int ordinal = seen[name]++;
                const QString called = ordinal ? QStringLiteral("%1 (%2)").arg(name).arg(ordinal + 1) : name;
                if (auto* box = qobject_cast<QComboBox*>(control)) {
                    for (int i = 0; i < box->count(); ++i)
                        acts.push_back({Act::Kind::comboItem, false, name, ordinal, box->itemText(i), 0,
                                        QStringLiteral("choose “%1” in “%2”").arg(box->itemText(i), called)});
                } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
                    const int rows = std::min(walk_.rows, view->model()->rowCount(view->rootIndex()));
                    for (int row = 0; row < rows; ++row) {
                        acts.push_back({Act::Kind::menuOnRow, false, name, ordinal, {}, row,
                                        QStringLiteral("right click on %1 of “%2”").arg(rowName(view, row), called)});
                        acts.push_back({Act::Kind::spaceOnRow, false, name, ordinal, {}, row,
                                        QStringLiteral("Space on %1 of “%2”").arg(rowName(view, row), called)});
                        if (walk_.hoverRows)
                            acts.push_back({Act::Kind::restOnRow, false, name, ordinal, {}, row,
                                            QStringLiteral("rest on %1 of “%2”").arg(rowName(view, row), called)});
                    }
                } else {
                    acts.push_back({Act::Kind::click, false, name, ordinal, {}, 0, QStringLiteral("click “%1”").arg(called)});
                }
            }
        });
        if (!visited) {
            fail(QStringLiteral("the page %1 did not come up for the walk").arg(walk_.name));
            return;
        }
        for (std::size_t i = 0; i < acts.size(); ++i) {
            const Act act = acts[i];
            QStringList items;
            const bool came = walk_.visit([&](QWidget* root) { perform(root, act, &items); });
            if (!came) fail(QStringLiteral("the page %1 did not come up again for “%2”").arg(walk_.name, act.name));
            // A click that dropped a menu down: each of its items is chosen in turn.
            if (act.kind == Act::Kind::click || act.kind == Act::Kind::menuOnRow)
                for (qsizetype n = 0; n < items.size(); ++n)
                    acts.insert(acts.begin() + static_cast<std::ptrdiff_t>(i) + 1 + n,
                                Act{Act::Kind::menuItem, act.kind == Act::Kind::menuOnRow, act.control, act.ordinal,
                                    items[n], act.row, QStringLiteral("%1 ▸ “%2”").arg(act.name, items[n])});
        }
        keepIndex();
    }

  private:
    // Does `act` on `root` and records what it left.
    void perform(QWidget* root, const Act& act, QStringList* menuItems) {
        QWidget* control = controlCalled(root, walk_, act.control, act.ordinal);
        if (!control) {
            fail(QStringLiteral("“%1” was on the page when the walk started and is gone after a reset").arg(act.name));
            return;
        }
        std::optional<Taken> taken;
        const QSet<QWidget*> before = shownTopLevels();
        const QPointer<QWidget> modalBefore = QApplication::activeModalWidget();
        bool chose = false;
        bool busy = false;
        const auto look = [&] {
            if (busy) return;
            busy = true;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
                if (act.kind == Act::Kind::menuItem && !chose) {
                    chose = true;
                    // What the item brings up (a question, a prompt) may run a loop of its own
                    // inside the choice, where it is looked for anew.
                    busy = false;
                    if (!chooseMenuItem(menu, act.item)) {
                        fail(QStringLiteral("the menu of “%1” has no item “%2” after a reset").arg(act.control, act.item));
                        menu->close();
                    }
                } else {
                    if (!taken) {
                        settle();
                        taken = take(root, {menu});
                        if (menuItems) *menuItems = itemsOf(menu);
                    }
                    busy = false;
                    dismiss(menu);
                }
            } else if (QWidget* modal = QApplication::activeModalWidget();
                       modal && modal != modalBefore && modal->isVisible()) {
                if (!taken) {
                    settle();
                    // What a file dialog shows is the machine's folders: the record says it came.
                    if (auto* files = qobject_cast<QFileDialog*>(modal))
                        taken = take(root, {}, QStringLiteral("a file dialog came: “%1”\n").arg(files->windowTitle()));
                    else
                        taken = take(root, {modal});
                }
                busy = false;
                dismiss(modal);
            }
            busy = false;
        };
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, look);
        poll.start();
        switch (act.kind) {
            case Act::Kind::click:
                scrollIntoView(control);
                click(control);
                break;
            case Act::Kind::menuItem:
                if (!act.rowsMenu) {
                    scrollIntoView(control);
                    click(control);
                    break;
                }
                [[fallthrough]];
            case Act::Kind::menuOnRow: {
                auto* view = static_cast<QAbstractItemView*>(control);
                scrollIntoView(view);
                const QModelIndex index = view->model()->index(act.row, 0, view->rootIndex());
                view->scrollTo(index);
                click(view->viewport(), view->visualRect(index).center(), Qt::RightButton);
                break;
            }
            case Act::Kind::comboItem:
                scrollIntoView(control);
                if (!chooseComboItem(static_cast<QComboBox*>(control), act.item))
                    fail(QStringLiteral("“%1” offers no item “%2” after a reset").arg(act.control, act.item));
                break;
            case Act::Kind::spaceOnRow:
            case Act::Kind::restOnRow: {
                auto* view = static_cast<QAbstractItemView*>(control);
                scrollIntoView(view);
                const QModelIndex index = view->model()->index(act.row, 0, view->rootIndex());
                view->scrollTo(index);
                if (act.kind == Act::Kind::spaceOnRow) {
                    view->setFocus(Qt::TabFocusReason);
                    view->setCurrentIndex(index);
                    pressKey(view, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                } else {
                    const QPoint at = view->visualRect(index).center();
                    QTest::mouseMove(view->viewport()->window()->windowHandle(), view->viewport()->mapTo(view->window(), at));
                    QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
                    QApplication::sendEvent(view->viewport(), &rest);
                    (void)QTest::qWaitFor([] { return QToolTip::isVisible(); }, 400);
                }
                break;
            }
        }
        QApplication::processEvents();
        look();
        poll.stop();
        if (!taken) {
            QList<QWidget*> more;
            for (QWidget* top : shownTopLevels())
                if (!before.contains(top) && top != root->window() && (act.kind == Act::Kind::restOnRow || !isToolTip(top)))
                    more << top;
            std::sort(more.begin(), more.end(), [](QWidget* a, QWidget* b) { return actName(a) < actName(b); });
            if (act.kind != Act::Kind::restOnRow) tooltipsAside(window_);
            settle();
            taken = take(root, more);
            for (QWidget* top : more)
                if (!isToolTip(top)) dismiss(top);
        }
        if (act.kind == Act::Kind::restOnRow) QToolTip::hideText();
        keep(recordNameFor(act.name, *taken), *taken, act.name);
    }

    Taken take(QWidget* root, const QList<QWidget*>& more, const QString& note = {}) {
        QList<QWidget*> windows{window_};
        if (root->window() != window_) windows << root->window();
        windows << more;
        return Taken{note + shownRecord(windows), shownPicture(windows)};
    }

    // The record an act's state is kept as: the first act's that left the same state, else one
    // of its own.
    QString recordNameFor(const QString& act, const Taken& taken) {
        const auto known = records_.find(taken.key());
        if (known != records_.end()) return known->second;
        QString name = walk_.name + QStringLiteral("--") + slug(act);
        for (int n = 2; names_.contains(name); ++n) name = walk_.name + QStringLiteral("--") + slug(act) + QString::number(n);
        return name;
    }

    void keep(const QString& name, const Taken& taken, const QString& act) {
        index_ << act + QStringLiteral(" → ") + name;
        if (names_.contains(name)) return;
        names_.insert(name);
        records_.emplace(taken.key(), name);
        const ::testing::AssertionResult same = matchesKeptRecord(name, taken.text, taken.picture);
        if (!same) ADD_FAILURE_AT(file_, line_) << "after " << act.toStdString() << ": " << same.message();
    }

    // The index of the walk, and in update mode the kept records of acts no longer on the page
    // taken out.
    void keepIndex() {
        const QString index = walk_.name + QStringLiteral("--acts");
        const ::testing::AssertionResult same =
            matchesKeptRecord(index, index_.join(QLatin1Char('\n')) + QLatin1Char('\n'), QImage());
        if (!same) ADD_FAILURE_AT(file_, line_) << "the acts of the page differ: " << same.message();
        if (!updatingRecords()) return;
        QDir kept(keptRecordsFolder());
        for (const QString& file : kept.entryList({walk_.name + QStringLiteral("--*")}, QDir::Files)) {
            const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
            if (base != index && !names_.contains(base)) kept.remove(file);
        }
    }

    void fail(const QString& why) { ADD_FAILURE_AT(file_, line_) << why.toStdString(); }

    QWidget* window_;
    const PageWalk& walk_;
    const char* file_;
    int line_;
    QStringList index_;
    QSet<QString> names_;
    std::map<QByteArray, QString> records_;
};

}  // namespace

void RecordFixture::walk(const PageWalk& page, const char* file, int line) {
    Walker(window_.get(), page, file, line).run();
}

}  // namespace korvel::app::testing
