#pragma once
// The picture of a player on a whole display: no window chrome, above ordinary windows, black
// around the picture, and a few keys of its own (Escape or F exits, Space plays and pauses, J/K/L
// shuttle, the arrows step a frame, five with Shift). A hint line at the bottom left names the
// keys and fades away after a few seconds. A camera file or recording of the clip that is gone is
// named over the picture as on the page. At most one such window is open, through the shared
// FullscreenManager.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/shortcuts/shortcut_action.h"
#include "playback/video_surface.h"

class QGraphicsOpacityEffect;
class QLabel;

namespace korvel::app {

class MissingMediaNote;

// What a key does in the fullscreen window: exit, a playback action, or nothing (the key is
// passed on).
struct FullscreenKey {
    bool exit = false;
    std::optional<korvel::ShortcutAction> action;
    bool handled() const { return exit || action.has_value(); }
};

// The key at its physical position (the X key code, whatever the layout prints on it) or, for
// events that carry none (synthesised keys), the key Qt names. Only Shift is looked at: it makes
// an arrow step five frames; Ctrl-F or Alt-Space act like F or Space.
FullscreenKey fullscreenKeyOf(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers modifiers);

class FullscreenPlayerWindow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int hintVisibleMs = 3000;
    static constexpr int hintFadeMs = 1000;

    // Shows what `source` returns, asked at the display's pace, so the window always shows the
    // clip its owner plays now, also after the owner has loaded another clip.
    explicit FullscreenPlayerWindow(VideoSurface::FrameSource source);

    // Called just after the key event, so that the work never runs inside the window's own
    // event handling (exiting deletes the window).
    std::function<void()> onExit;
    std::function<void(korvel::ShortcutAction)> onAction;

    VideoSurface* surface() const { return surface_; }
    // Names those of the clip's two files that are gone over the picture, or hides the note.
    void showMissingFiles(const std::filesystem::path& cameraFile, const std::filesystem::path& recording);
    QLabel* missingNote() const;
    QString hintText() const;
    double hintOpacity() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeHint();

    VideoSurface* surface_;
    QLabel* hint_;
    QGraphicsOpacityEffect* hintOpacity_;
    MissingMediaNote* missingNote_;
};

// The one fullscreen window of the application. Opening it again moves it (the open one closes
// first); it closes by its own keys, by hide(), and when the object that owns its picture goes.
class FullscreenManager final : public QObject {
    Q_OBJECT
  public:
    static FullscreenManager& shared();

    bool isShowing() const { return window_ != nullptr; }
    // The index into the display list of the display last opened on.
    int currentScreenIndex() const { return currentScreenIndex_; }
    FullscreenPlayerWindow* window() const { return window_; }

    // Opens the window on the display at `screenIndex`, clamped to the displays there are;
    // nothing happens without a display. `source` and `act` belong to `owner`: the window closes
    // when `owner` is destroyed, so neither is called after it.
    void show(QObject& owner, VideoSurface::FrameSource source, int64_t screenIndex,
              std::function<void(korvel::ShortcutAction)> act);
    void hide();

  signals:
    void showingChanged(bool showing);

  private:
    explicit FullscreenManager(QObject* parent);

    QPointer<FullscreenPlayerWindow> window_;
    QMetaObject::Connection ownerGone_;
    int currentScreenIndex_ = 0;
};

}  // namespace korvel::app
