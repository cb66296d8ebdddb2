#pragma once
// The clip inspector beside the detail view: the clip's name and metadata cards, its
// recordings and how they were matched, the offspeed handling, the Smart Audio loudness and the
// channel list with per-channel activation. The panels keep no state: they read the
// controller's current copy of the group whenever it publishes and send every change back as
// one of its undoable edits.
#include <QAbstractListModel>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <optional>
#include <set>
#include <vector>

#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"
#include "core/timeline/track_entries.h"

class QLabel;
class QListView;
class QPushButton;
class QToolButton;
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
class ClipNameSection;
class LoudnessPanel;
class OffspeedPanel;

// The channels of a group as checkable rows: checked means active in the exported clip.
class ChannelListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        fileNameRole = Qt::UserRole + 1,
        trackRole,
        coverageRole,     // 0…100
        inAlgorithmRole,  // the router may use the channel
        overrideCountRole,
        statisticsRole,  // "SNR 35dB\nSpeech 80%", empty without statistics
        snrLevelRole,    // 2 good, 1 fair, 0 poor; invalid without statistics
        voiceIsolationRole,  // "VI 40%", empty without an amount
    };

    explicit ChannelListModel(QObject* parent = nullptr);
    void show(const korvel::SyncGroup* group, const korvel::SmartAudioResult* result);
    void setDeveloperMode(bool on);
    bool developerMode() const { return developerMode_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A change of the check state is a request; the row follows the controller's next change.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // A click on the row's checkbox.
    void requestActivationToggle(int row, bool solo);
    // A click on the row's "ALGO" toggle.
    void requestAlgorithmToggle(int row, bool solo);

  signals:
    // `solo`: the Alt key was held, so only this channel should stay active.
    void activationRequested(qint64 track, bool solo);
    // `solo`: only this channel should stay open to the routing algorithm.
    void algorithmInclusionRequested(qint64 track, bool solo);

  private:
    struct Row {
        korvel::TrackEntry entry;
        bool active = true;
        double coverage = 0;
        bool inAlgorithm = true;
        int64_t overrides = 0;
        std::optional<korvel::TrackAdjustment> statistics;
    };
    std::vector<Row> rows_;
    bool developerMode_ = false;
};

// Draws a channel row: the checkbox, "T3" with the role over the file name and, in developer
// mode, the coverage tint and figure, the override badge, the statistics and the "ALGO" toggle.
class ChannelRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Where the checkbox and the "ALGO" toggle sit in a row's rectangle.
    static QRect checkboxRect(const QRect& row);
    static QRect algorithmRect(const QRect& row);
};

class BestChannelPanel final : public QWidget {
    Q_OBJECT
  public:
    BestChannelPanel(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                     QWidget* parent = nullptr);
    void setGroup(std::optional<korvel::Uuid> groupID);

    QListView* channelList() const { return list_; }
    ChannelListModel* model() const { return model_; }
    QString statusText() const;
    QPushButton* analyseButton() const { return analyse_; }
    QString legendText() const;
    // The developer header: the block-mode badge and the music warning (empty while hidden).
    QToolButton* detectionBadge() const { return badge_; }
    QString musicWarningText() const;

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

// The whole inspector column for one group.
class InspectorView final : public QScrollArea {
    Q_OBJECT
  public:
    InspectorView(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                  QWidget* parent = nullptr);
    void setGroup(std::optional<korvel::Uuid> groupID);
    std::optional<korvel::Uuid> groupID() const { return groupID_; }

    BestChannelPanel* bestChannelPanel() const { return channels_; }
    ClipNameSection* clipSection() const { return clip_; }
    OffspeedPanel* offspeedPanel() const { return offspeed_; }
    LoudnessPanel* loudnessPanel() const { return loudness_; }
    // The card titles shown now, top to bottom.
    QStringList sectionTitles() const;
    // The card with this title while it is shown.
    design_kit::GlassSection* card(const QString& title) const;
    // The label and value rows of a card, top to bottom, as "Label: value".
    QStringList rowsOf(const QString& title) const;

  signals:
    // The video was removed from the session after the user confirmed it.
    void videoRemoved();

  private:
    struct Card {
        design_kit::GlassSection* section = nullptr;
        QWidget* body = nullptr;
    };
    void refresh();
    void fill(Card& card, QWidget* body);
    void retitle(Card& card, const QString& icon, const QString& title);
    QWidget* videoBody(const korvel::SyncGroup& group);
    QWidget* audioBody(const korvel::SyncGroup& group);
    QWidget* filesBody(const korvel::SyncGroup& group);
    QWidget* syncBody(const korvel::SyncGroup& group);
    QWidget* importedBody(const korvel::SyncGroup& group, bool lockit);
    QWidget* moreBlock(const QString& key, const std::vector<std::pair<QString, QString>>& rows, QWidget* parent);
    void confirmRemoveVideo();
    void chooseAndAttachAudio();

    korvel::ImportController& controller_;
    korvel::UserDefaults& defaults_;
    std::optional<korvel::Uuid> groupID_;
    QVBoxLayout* column_;
    Card clipCard_;
    ClipNameSection* clip_;
    Card video_;
    Card audio_;
    Card files_;
    Card sync_;
    OffspeedPanel* offspeed_;
    Card ale_;
    Card lockit_;
    LoudnessPanel* loudness_;
    Card channelCard_;
    BestChannelPanel* channels_;
    std::set<QString> openBlocks_;  // "More" blocks the user opened, by file
    korvel::UserDefaults::Observation observation_;
};

}  // namespace korvel::app
