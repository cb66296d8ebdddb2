#pragma once
// The first column of the results page: a bar of two tabs ("All Clips", "Raw Files") over the
// session as an outline — clips that stand alone, camera clusters (a header, then the compact
// rows of their clips) and at the end the wild tracks. Selecting a row tells the window what
// the detail area shows; a clip row has the clip context menu; recordings dropped on a clip row
// or a cluster header are attached. The rows are one model under one list view.
#include <QAbstractButton>
#include <QAbstractListModel>
#include <QListView>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "group_list/clip_context_menu.h"
#include "core/controllers/observable.h"
#include "core/models/sync_group.h"
#include "core/models/wild_track.h"
#include "core/platform/user_defaults.h"
#include "shell/window_state.h"

class QLabel;
class QMenu;
class QStackedLayout;

namespace korvel {
class ImportController;
}  // namespace korvel

namespace korvel::app {

class ControllerBridge;

// A clip or wild track of the controller as a row refers to it: by identifier, found in the
// controller's list as it is now (at the place it had when the row was made, else searched for),
// nothing once it is gone. The rows keep no copy of the records: a session of ten thousand clips
// would hold every clip twice.
template <class Record>
class RecordRef {
  public:
    RecordRef() = default;
    RecordRef(const korvel::Published<std::vector<Record>>& list, std::size_t position)
        : list_(&list), id_(idOf((*list)[position])), position_(position) {}

    const Record* get() const {
        if (list_ == nullptr) return nullptr;
        const std::vector<Record>& records = **list_;
        if (position_ < records.size() && idOf(records[position_]) == id_) return &records[position_];
        for (const Record& record : records)
            if (idOf(record) == id_) return &record;
        return nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    const Record& operator*() const { return *get(); }
    const Record* operator->() const { return get(); }

  private:
    static korvel::Uuid idOf(const korvel::SyncGroup& group) { return group.id; }
    static korvel::Uuid idOf(const korvel::WildTrack& track) { return track.id(); }

    const korvel::Published<std::vector<Record>>* list_ = nullptr;
    korvel::Uuid id_;
    std::size_t position_ = 0;
};

// One row of the outline.
struct GroupListEntry {
    enum class Kind { clip, memberClip, clusterHeader, wildTracksHeader, wildTrack };
    Kind kind = Kind::clip;
    QString label;
    QString detail;                       // a clip's camera file; a wild track's format line
    RecordRef<korvel::SyncGroup> group;      // clip rows
    RecordRef<korvel::WildTrack> wildTrack;  // wild-track rows
    std::vector<korvel::Uuid> dropTargets;   // the clips a drop on this row reaches
    std::optional<SidebarSelection> tag;     // what selecting (or, for a header, clicking) selects
};

class GroupListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { KindRole = Qt::UserRole + 1, StatusColorRole, DetailRole };

    GroupListModel(korvel::ImportController& controller, const korvel::UserDefaults& defaults,
                   QObject* parent = nullptr);
    // Rebuilds the rows from the controller's groups and wild tracks and the naming settings.
    void rebuild();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const GroupListEntry& entry(int row) const { return entries_[static_cast<std::size_t>(row)]; }
    // What the row shows, as one line read out: the name, then the facts beside it.
    static QString shownText(const GroupListEntry& row);
    // The row that carries `item` as its selection tag (headers never do), or -1.
    int rowOf(const SidebarSelection& item) const;

  private:
    korvel::ImportController& controller_;
    const korvel::UserDefaults& defaults_;
    std::vector<GroupListEntry> entries_;
};

// The list with the drop targets: a drop lands on the row under the pointer.
class GroupListView final : public QListView {
    Q_OBJECT
  public:
    explicit GroupListView(QWidget* parent = nullptr);
    // Attaches the URLs to the clips of the row at `row`; false when that row takes no drops.
    std::function<bool(int row, const QList<QUrl>& urls)> onDrop;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A tab of the bar: symbol, title and count, with the accent fill while marked.
class PaneTabButton final : public QAbstractButton {
    Q_OBJECT
  public:
    PaneTabButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    int count_ = 0;
    bool marked_ = false;
};

class GroupListPane final : public QWidget {
    Q_OBJECT
  public:
    struct Actions : ClipMenuActions {
        std::function<void(std::optional<SidebarSelection>)> select;
        std::function<void(RightPaneTab)> setRightPaneTab;
        std::function<void(const QList<QUrl>&, const std::vector<korvel::Uuid>&)> dropRecordings;
    };

    // Regroups at once when the naming source or the custom pattern changes.
    GroupListPane(korvel::ImportController& controller, ControllerBridge& bridge, korvel::UserDefaults& defaults,
                  Actions actions, QWidget* parent = nullptr);

    // Follows the window's page, selection and tab; redraws the outline.
    void showState(const WindowState& state);

    GroupListModel* model() const { return model_; }
    GroupListView* list() const {
        ensureContent();
        return list_;
    }
    PaneTabButton* allClipsTab() const {
        ensureContent();
        return allClips_;
    }
    PaneTabButton* rawFilesTab() const {
        ensureContent();
        return rawFiles_;
    }
    bool showsNoResults() const;
    // The context menu of a clip row, filled for its group (none for other rows).
    QMenu* contextMenuForRow(int row);
    // The number on the "Raw Files" tab.
    int rawFilesCount() const;
    // The clip `step` clip rows after (or, negative, before) the clip `from` in the list's
    // order; none past either end or when `from` has no row.
    std::optional<korvel::Uuid> neighbourClip(const korvel::Uuid& from, int step) const;

  private:
    void ensureContent() const;
    void buildContent();
    void refresh();
    void rowClicked(const QModelIndex& index);

    korvel::ImportController& controller_;
    Actions actions_;
    WindowState state_;
    GroupListModel* model_;
    GroupListView* list_ = nullptr;
    PaneTabButton* allClips_ = nullptr;
    PaneTabButton* rawFiles_ = nullptr;
    QWidget* pane_ = nullptr;
    QLabel* noResults_ = nullptr;
    QStackedLayout* stack_;
    QMenu* menu_ = nullptr;
    bool applyingSelection_ = false;
    korvel::UserDefaults::Observation namingObservations_[3];
};

}  // namespace korvel::app
