#pragma once
// The "Project" chip of the results toolbar: which settings preset belongs to the current
// session's project folder, and a menu that applies a saved preset to the settings and the
// folder at once, detaches it, or opens the settings to manage presets.
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/services/presets/preset_chip.h"
#include "core/services/presets/preset_manager.h"

class QMenu;

namespace korvel {
class SessionManager;
class UserDefaults;
}  // namespace korvel

namespace korvel::app {

// The chip itself: bookmark, label and chevron on a tinted capsule.
class PresetChipButton final : public QPushButton {
    Q_OBJECT
  public:
    explicit PresetChipButton(QWidget* parent = nullptr);
    void setChip(const QString& label, const QColor& color);
    QColor color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
};

class PresetQuickSwitcher final : public QWidget {
    Q_OBJECT
  public:
    PresetQuickSwitcher(korvel::SessionManager& sessionManager, korvel::UserDefaults& defaults,
                        QWidget* parent = nullptr);

    // What the chip shows now.
    const korvel::PresetChip& chip() const { return chip_; }
    QString label() const;
    QColor color() const;
    QString tooltipText() const;
    PresetChipButton* button() const { return button_; }
    // The menu as it is shown: the names are read anew first.
    QMenu* menu() const { return menu_; }
    void refreshMenu();

    // Applies the preset to the settings and, with a folder, records it there with a fresh
    // snapshot; a failure is kept to show in the chip until an apply succeeds.
    void apply(const std::string& name);
    void clearForProject();

  private:
    void refresh();

    korvel::SessionManager& sessionManager_;
    korvel::UserDefaults& defaults_;
    korvel::PresetManager presets_;
    std::vector<std::string> presetNames_;
    std::optional<std::string> loadError_;
    korvel::PresetChip chip_;
    PresetChipButton* button_;
    QMenu* menu_;
};

}  // namespace korvel::app
