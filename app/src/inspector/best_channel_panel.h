#pragma once
// The best-channel panel of the inspector: the Smart Audio status, the channel list with
// per-channel activation, the analyse button and, in developer mode, the block-mode badge.
#include <QWidget>
#include <array>
#include <optional>

#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace korvel {
class ImportController;
}  // namespace korvel

namespace korvel::app {

class ChannelListModel;
class ControllerBridge;

class BestChannelPanel final : public QWidget {
    Q_OBJECT
  public:
    BestChannelPanel(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                     QWidget* parent = nullptr);
    void setGroup(std::optional<korvel::Uuid> groupID);

    QListView* channelList() const { return list_; }
    ChannelListModel* model() const { return model_; }
    QPushButton* analyseButton() const { return analyse_; }
    // The developer header's block-mode badge.
    QToolButton* detectionBadge() const { return badge_; }

  private:
    void refresh();
    void analyse();
    void changeBlockMode(const QString& mode);

    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    std::optional<korvel::Uuid> groupID_;
    ChannelListModel* model_;
    QListView* list_;
    QWidget* header_;
    QToolButton* badge_;
    QWidget* music_;
    QLabel* musicText_;
    QLabel* statusIcon_;
    QLabel* status_;
    QPushButton* analyse_;
    QLabel* legend_;
    std::array<korvel::UserDefaults::Observation, 2> observations_;
};

}  // namespace korvel::app
