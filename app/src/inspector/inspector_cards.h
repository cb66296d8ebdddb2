#pragma once
// Cards of the clip inspector that edit the group: the FCP clip name with the pickup and
// exclusion chips, the offspeed handling, and the Smart Audio loudness with the master gain.
// Each shows the group it is given and sends every change to the controller as an undo step.
#include <QString>
#include <QWidget>
#include <vector>

#include "core/platform/uuid.h"
#include "design_kit/glass_section.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace korvel {
class ImportController;
class UserDefaults;
struct SyncGroup;
}  // namespace korvel

namespace design_kit {
class Chip;
}

namespace korvel::app {

class ElidedTextLabel;

// The clip's name in the editing application, its pickup flag (and the scene's later takes)
// and its exclusion from the export.
class ClipNameSection final : public QWidget {
    Q_OBJECT
  public:
    ClipNameSection(korvel::ImportController& controller, korvel::UserDefaults& defaults, QWidget* parent = nullptr);
    void show(const korvel::SyncGroup& group);

    QLineEdit* nameField() const { return field_; }
    QToolButton* clearButton() const { return clear_; }
    QString finalNameText() const;
    design_kit::Chip* pickupChip() const { return pickup_; }
    QPushButton* scenePickupButton() const { return scenePickup_; }
    design_kit::Chip* excludeChip() const { return exclude_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    korvel::Uuid groupID_;
    QLineEdit* field_;
    QToolButton* clear_;
    ElidedTextLabel* finalName_;
    design_kit::Chip* pickup_;
    QPushButton* scenePickup_;
    design_kit::Chip* exclude_;
};

// How an offspeed clip is synchronised and which extra clips its export writes.
class OffspeedPanel final : public design_kit::GlassSection {
    Q_OBJECT
  public:
    explicit OffspeedPanel(korvel::ImportController& controller, QWidget* parent = nullptr);
    void show(const korvel::SyncGroup& group);

    // The sync-method segments in the order of the methods.
    const std::vector<QPushButton*>& methodButtons() const { return methods_; }
    design_kit::Chip* nativeMOSChip() const { return nativeMOS_; }
    design_kit::Chip* projectRateChip() const { return projectRate_; }

  private:
    korvel::ImportController& controller_;
    korvel::Uuid groupID_;
    QLabel* rate_;
    std::vector<QPushButton*> methods_;
    QLabel* description_;
    QVBoxLayout* chips_;
    design_kit::Chip* status_;
    QWidget* warning_;
    QLabel* warningText_;
    design_kit::Chip* nativeMOS_;
    design_kit::Chip* projectRate_;
    QLabel* nativeName_;
    QLabel* projectName_;
};

// The measured loudness, the preset and target, the master gain and the loudness it predicts.
class LoudnessPanel final : public design_kit::GlassSection {
    Q_OBJECT
  public:
    LoudnessPanel(korvel::ImportController& controller, korvel::UserDefaults& defaults, QWidget* parent = nullptr);
    void show(const korvel::SyncGroup& group);

    QSlider* gainSlider() const { return slider_; }
    QLabel* gainText() const { return gain_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* predictionText() const { return prediction_; }

  private:
    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    korvel::Uuid groupID_;
    QLabel* source_;
    QLabel* preset_;
    QLabel* target_;
    QSlider* slider_;
    QLabel* gain_;
    QPushButton* reset_;
    QLabel* predictionIcon_;
    QLabel* prediction_;
    QWidget* clipping_;
    QWidget* estimate_;
    bool onTarget_ = false;
};

}  // namespace korvel::app
