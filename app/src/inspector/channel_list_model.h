#pragma once
// The inspector's channel list: the channels of a group as checkable rows (checked means active in
// the exported clip) and the delegate that draws and clicks them.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

#include "core/timeline/track_entries.h"

namespace korvel {
struct SyncGroup;
struct SmartAudioResult;
}  // namespace korvel

namespace korvel::app {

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
    // The height of one channel row.
    static constexpr int rowHeight = 42;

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

}  // namespace korvel::app
