#pragma once
// The clip inspector beside the detail view: the clip's metadata, the channel list with
// per-channel activation, the offspeed panel and the Smart Audio loudness. The panels keep no
// state: they read the controller's current copy of the group whenever it publishes and send
// every change back as one of its undoable edits.
#include <QAbstractListModel>
#include <QScrollArea>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/platform/uuid.h"
#include "core/timeline/track_entries.h"

class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace korvel {
class ImportController;
struct SyncGroup;
}  // namespace korvel

namespace design_kit {
class GlassSection;
}

namespace korvel::app {

class ControllerBridge;

// The channels of a group as checkable rows: checked means active in the exported clip.
class ChannelListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { fileNameRole = Qt::UserRole + 1, trackRole, coverageRole };

    explicit ChannelListModel(QObject* parent = nullptr);
    void show(const korvel::SyncGroup* group, const korvel::SmartAudioResult* result);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A change of the check state is a request; the row follows the controller's next change.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  signals:
    // `solo`: the Alt key was held, so only this channel should stay active.
    void activationRequested(qint64 track, bool solo);

  private:
    struct Row {
        korvel::TrackEntry entry;
        bool active = true;
        double coverage = 0;
    };
    std::vector<Row> rows_;
};

class BestChannelPanel final : public QWidget {
    Q_OBJECT
  public:
    BestChannelPanel(korvel::ImportController& controller, ControllerBridge& bridge,
                     QWidget* parent = nullptr);
    void setGroup(std::optional<korvel::Uuid> groupID);

    QListView* channelList() const { return list_; }
    ChannelListModel* model() const { return model_; }
    QString statusText() const;
    QPushButton* analyseButton() const { return analyse_; }

  private:
    void refresh();
    void analyse();

    korvel::ImportController& controller_;
    std::optional<korvel::Uuid> groupID_;
    ChannelListModel* model_;
    QListView* list_;
    QLabel* status_;
    QPushButton* analyse_;
};

// The whole inspector column for one group.
class InspectorView final : public QScrollArea {
    Q_OBJECT
  public:
    InspectorView(korvel::ImportController& controller, ControllerBridge& bridge,
                  QWidget* parent = nullptr);
    void setGroup(std::optional<korvel::Uuid> groupID);

    BestChannelPanel* bestChannelPanel() const { return channels_; }
    // The section titles shown now, top to bottom.
    QStringList sectionTitles() const;
    QString offspeedText() const;

  private:
    void refresh();

    korvel::ImportController& controller_;
    std::optional<korvel::Uuid> groupID_;
    QVBoxLayout* column_;
    design_kit::GlassSection* clipSection_;
    QLabel* clipRows_;
    design_kit::GlassSection* channelSection_;
    BestChannelPanel* channels_;
    design_kit::GlassSection* offspeedSection_;
    QLabel* offspeedLine_;
    design_kit::GlassSection* loudnessSection_;
    QLabel* loudnessRows_;
};

}  // namespace korvel::app
