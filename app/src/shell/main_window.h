#pragma once
// The main window: titled "KorvelSync", 1440 × 800 by default and never smaller than 1360 × 720
// (nor larger than its screen's free area makes that), frameless with the kit's own window
// buttons, with the menu bar of the application's commands over the main content view. It opens
// where and as large as it was when it was last closed.
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

#include "core/shortcuts/shortcut_action.h"

class QAction;

namespace korvel::app {

class AppServices;
class ContentView;

// The minimum the window is held to on a screen with this free area: the wanted size, capped
// by the free area so that the window always fits.
QSize effectiveMinimumSize(QSize wanted, QRect available);
// Where a window of `frame` goes after growing to `size`: its top edge stays, and it is moved
// inside `available` in every direction it fits.
QRect clampedFrame(QRect frame, QSize size, QRect available);

class MainWindow final : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr QSize defaultSize{1440, 800};
    static constexpr QSize minimumContentSize{1360, 720};

    explicit MainWindow(AppServices& services, QWidget* parent = nullptr);

    ContentView* contentView() const { return content_; }
    // Opens the About window, or raises the one that is open.
    void showAbout();
    // From now on the window is where and as large as it was when it was last closed, and is
    // closed into that place for the next start. Runs that stand alone (screenshots, timings)
    // leave it out: they open at the default size and store nothing.
    void rememberFrame();

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    // The open session is saved before the window goes; when it cannot be, the user chooses
    // between keeping the window open and quitting without it. A window that goes leaves its
    // frame for the next start.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether `event`, a shortcut override for a text field of this window, is the key of one
    // of the menus' commands, which then goes to the command.
    bool menuCommandOverridesField(QObject* watched, QEvent* event) const;

  private:
    void buildMenus();
    // Gives the menu items the keys the binding store holds now.
    void applyBindings();
    void applyMinimumSize();
    // The window's place and size kept between runs, in a file beside the stored settings:
    // the settings' presets and folder snapshots never carry it. Empty where that folder does
    // not keep settings (others could write it).
    QString frameFile() const;
    // Places the window at `stored` (none: the default size), kept whole on its screen.
    void placeAt(std::optional<QRect> stored);
    void storeFrame() const;
    bool remembersFrame_ = false;

    AppServices& services_;
    ContentView* content_;
    // Menu items whose key is an action's binding; text-only items show it in their label.
    struct BoundMenuItem {
        QAction* menuItem;
        korvel::ShortcutAction action;
        bool textOnly;
    };
    std::vector<BoundMenuItem> boundItems_;
};

}  // namespace korvel::app
