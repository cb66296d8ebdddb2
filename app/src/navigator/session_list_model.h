#pragma once
// The sessions of the sidebar as one flat list: each folder's header followed by its sessions,
// the sessions without a folder last under "Ungrouped". Rebuilt from the session store whenever
// it publishes; the rows hold copies of the store's records and nothing else. A session row
// drags as its identifier in upper-case text; a folder header takes such drops.
#include <QAbstractListModel>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <vector>

#include "core/controllers/observable.h"
#include "core/models/session_records.h"

namespace korvel {
class SessionManager;
}

namespace korvel::app {

class FolderLockitBadges;

class SessionListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        isHeaderRole = Qt::UserRole + 1,
        folderRole,        // the section key: the folder name, empty for Ungrouped
        sessionIdRole,     // upper-case UUID text of a session row
        isCurrentRole,
        createdRole,       // QDateTime
        modifiedRole,
        groupCountRole,
        lockedCountRole,
    };

    struct Row {
        bool isHeader = false;
        QString folder;
        korvel::SessionInfo session;
    };

    explicit SessionListModel(korvel::SessionManager& store, QObject* parent = nullptr);

    // Folder keys in display order: the store's folder names (character-code order), then the
    // empty key when some session has no folder.
    static std::vector<QString> folderSectionNames(const korvel::SessionManager& store);
    // The sessions of a section in the store's order (newest created first).
    static std::vector<korvel::SessionInfo> sessions(const korvel::SessionManager& store, const QString& folder);
    // "HH:mm" today, "yesterday", else "dd.MM.", in local time.
    static QString formatSessionDate(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

    const Row& row(int index) const { return rows_.at(static_cast<size_t>(index)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Moves each session named by a line of `text` into the folder (empty: out of any folder);
    // whether any line named a session identifier.
    bool dropSessions(const QString& text, const QString& folder);

  private:
    void rebuild();

    korvel::SessionManager& store_;
    std::vector<Row> rows_;
    korvel::Subscription subscription_;
};

// Paints headers and session rows; the folder badge's rectangle is shared with the click test.
class SessionListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    SessionListDelegate(FolderLockitBadges& badges, QObject* parent = nullptr);

    static constexpr int headerHeight = 38;
    static constexpr int sessionHeight = 58;
    // Where the folder's badge sits in a header row of `rect`.
    QRect badgeRect(const QRect& rect, const QString& folder) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    void paintHeader(QPainter* painter, const QRect& rect, const QModelIndex& index) const;
    void paintSession(QPainter* painter, const QRect& rect, const QModelIndex& index, bool hovered) const;

    FolderLockitBadges& badges_;
};

}  // namespace korvel::app
