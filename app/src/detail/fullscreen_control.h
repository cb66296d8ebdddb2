#pragma once
// The page's side of the fullscreen output: a small square button that opens or closes the
// fullscreen player window and, with two or more displays, a compact menu that chooses the
// display. The choice is the setting "fullscreen.preferredScreen", an index into the display
// list (default 1: the second display when there is one, else the only one). It is stored as
// chosen and clamped only when used, so a display that is unplugged and comes back is chosen
// again.
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/shortcuts/shortcut_action.h"

class QToolButton;

namespace korvel {
class UserDefaults;
}

namespace korvel::app {

class PlayerPage;

struct DisplayInfo {
    QString name;
    QSize size;  // device-independent pixels
    bool isMain = false;
};

inline constexpr const char* kPreferredScreenKey = "fullscreen.preferredScreen";
inline constexpr int64_t kDefaultPreferredScreen = 1;

// The displays there are now, in the platform's order; the main one is the primary screen.
std::vector<DisplayInfo> currentDisplays();
// The display the output goes to for a stored choice: the last one for a choice beyond the list,
// the first for a negative one; none without any display.
std::optional<std::size_t> chosenDisplayIndex(int64_t preferred, std::size_t displayCount);
// A display in the menu: "Monitor B — 2560×1440 (Main)".
QString displayMenuText(const DisplayInfo& display);
// The chosen display in short: "Main", its name, or "—" without any display.
QString displayShortLabel(const std::vector<DisplayInfo>& displays, int64_t preferred);

class FullscreenControl final : public QWidget {
    Q_OBJECT
  public:
    // `act` runs the keys of the fullscreen window on the page (play, shuttle, frame steps).
    FullscreenControl(PlayerPage& page, korvel::UserDefaults& defaults,
                      std::function<void(korvel::ShortcutAction)> act, QWidget* parent = nullptr);

    // Closes the fullscreen window when it is open, else opens it on the chosen display; nothing
    // before the page has a clip. The window names the clip's files that are gone.
    void toggle();
    int64_t preferredScreen() const;
    // Stores the choice; an open window moves to that display.
    void chooseDisplay(std::size_t index);

    QToolButton* button() const { return button_; }
    // Shown only while two or more displays are connected.
    QToolButton* displayMenu() const { return displayMenu_; }

  private:
    void refreshButton();
    void rebuildDisplayMenu();
    void fillMenu();

    PlayerPage& page_;
    korvel::UserDefaults& defaults_;
    std::function<void(korvel::ShortcutAction)> act_;
    QToolButton* button_;
    QToolButton* displayMenu_;
};

}  // namespace korvel::app
