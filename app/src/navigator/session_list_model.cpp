#include "navigator/session_list_model.h"

#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <chrono>

#include "core/controllers/session_manager.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "navigator/folder_lockit_badge.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

QDateTime toDateTime(korvel::Date date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// The lock and approval green of the design, written as a literal there too.
QColor lockGreen() { return QColor::fromRgbF(0.114f, 0.62f, 0.459f); }

}  // namespace

// ---- Model ----------------------------------------------------------------------------------

SessionListModel::SessionListModel(korvel::SessionManager& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {
    rebuild();
    subscription_ = store_.objectDidChange().subscribe([this](std::string_view field) {
        if (field == "sessions" || field == "currentSessionId" || field == "folderInfos") rebuild();
    });
}

std::vector<QString> SessionListModel::folderSectionNames(const korvel::SessionManager& store) {
    std::vector<QString> names;
    for (const std::string& name : store.folderNames()) names.push_back(QString::fromStdString(name));
    const auto& sessions = *store.sessions;
    if (std::any_of(sessions.begin(), sessions.end(), [](const auto& s) { return !s.folder.has_value(); }))
        names.emplace_back();
    return names;
}

std::vector<korvel::SessionInfo> SessionListModel::sessions(const korvel::SessionManager& store, const QString& folder) {
    std::vector<korvel::SessionInfo> result;
    const std::string key = folder.toStdString();
    for (const auto& session : *store.sessions) {
        if (folder.isEmpty() ? !session.folder.has_value() : session.folder == key) result.push_back(session);
    }
    return result;
}

QString SessionListModel::formatSessionDate(const QDateTime& date, const QDateTime& now) {
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) return date.toLocalTime().toString(QStringLiteral("HH:mm"));
    if (day == today.addDays(-1)) return QStringLiteral("yesterday");
    return date.toLocalTime().toString(QStringLiteral("dd.MM."));
}

void SessionListModel::rebuild() {
    beginResetModel();
    rows_.clear();
    for (const QString& folder : folderSectionNames(store_)) {
        rows_.push_back(Row{true, folder, {}});
        for (auto& session : sessions(store_, folder)) rows_.push_back(Row{false, folder, std::move(session)});
    }
    endResetModel();
}

int SessionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:  // a long name is cut short beside the badge; hovering shows it whole
            if (r.isHeader) return r.folder.isEmpty() ? QStringLiteral("Ungrouped") : r.folder;
            return QString::fromStdString(r.session.name);
        case isHeaderRole: return r.isHeader;
        case folderRole: return r.folder;
        case sessionIdRole: return r.isHeader ? QVariant() : QString::fromStdString(r.session.id.toString());
        case isCurrentRole: return !r.isHeader && store_.currentSessionId.get() == r.session.id;
        case createdRole: return toDateTime(r.session.created);
        case modifiedRole: return toDateTime(r.session.modified);
        case groupCountRole: return static_cast<qlonglong>(r.session.groupCount);
        case lockedCountRole: return static_cast<qlonglong>(r.session.lockedCount);
        default: return {};
    }
}

Qt::ItemFlags SessionListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (row(index.row()).isHeader) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList SessionListModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* SessionListModel::mimeData(const QModelIndexList& indexes) const {
    QStringList ids;
    for (const QModelIndex& index : indexes) {
        const QString id = data(index, sessionIdRole).toString();
        if (!id.isEmpty()) ids << id;
    }
    if (ids.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setText(ids.join(QLatin1Char('\n')));
    return data;
}

bool SessionListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                       const QModelIndex& parent) const {
    return data && data->hasText() && parent.isValid() && row(parent.row()).isHeader;
}

bool SessionListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    return dropSessions(data->text(), this->row(parent.row()).folder);
}

bool SessionListModel::dropSessions(const QString& text, const QString& folder) {
    bool anyParsed = false;
    // The rows are rebuilt by every move: read the ids first.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const auto id = korvel::Uuid::parse(line.trimmed().toStdString());
        if (!id) continue;
        anyParsed = true;
        store_.setFolder(*id, folder.isEmpty() ? std::nullopt : std::optional<std::string>(folder.toStdString()));
    }
    return anyParsed;
}

// ---- Delegate -------------------------------------------------------------------------------

SessionListDelegate::SessionListDelegate(FolderLockitBadges& badges, QObject* parent)
    : QStyledItemDelegate(parent), badges_(badges) {}

QSize SessionListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool header = index.data(SessionListModel::isHeaderRole).toBool();
    return QSize(option.rect.width(), header ? headerHeight : sessionHeight);
}

QRect SessionListDelegate::badgeRect(const QRect& rect, const QString& folder) const {
    const QFontMetrics metrics(dk::korvelFont(12, dk::FontWeight::demiBold));
    // Two points of slack keep the label from being elided by rounding.
    const int width = 8 + 12 + 4 + std::min(metrics.horizontalAdvance(badges_.label(folder)), 120) + 2 + 8;
    const int height = metrics.height() + 6;
    const QRect content = rect.adjusted(6, 10, -6, -4);
    return QRect(content.right() - width + 1, content.center().y() - height / 2 + 1, width, height);
}

void SessionListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(SessionListModel::isHeaderRole).toBool())
        paintHeader(painter, option.rect, index);
    else
        paintSession(painter, option.rect, index, option.state.testFlag(QStyle::State_MouseOver));
    painter->restore();
}

void SessionListDelegate::paintHeader(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const QString folder = index.data(SessionListModel::folderRole).toString();
    const bool named = !folder.isEmpty();
    const QRect content = rect.adjusted(6, 10, -6, -4);
    const QColor iconColor = named ? dk::color::accent() : dk::color::textTertiary();
    const QPixmap icon = dk::symbolPixmap(named ? QStringLiteral("folder.fill") : QStringLiteral("tray.fill"), 16,
                                          iconColor, painter->device()->devicePixelRatioF());
    const int iconSize = 18;
    painter->drawPixmap(QRect(content.left(), content.center().y() - iconSize / 2 + 1, iconSize, iconSize), icon);

    int right = content.right();
    if (named) {
        const QRect badge = badgeRect(rect, folder);
        const QColor color = badges_.color(folder);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), badge.height() / 2.0, badge.height() / 2.0);
        painter->fillPath(capsule, dk::withOpacity(color, 0.14));
        painter->setPen(QPen(dk::withOpacity(color, 0.5), 1));
        painter->drawPath(capsule);
        const QPixmap globe = dk::symbolPixmap(QStringLiteral("network"), 11, color, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QRect(badge.left() + 8, badge.center().y() - 6, 12, 12), globe);
        painter->setFont(dk::korvelFont(12, dk::FontWeight::demiBold));
        painter->setPen(color);
        const QRect textRect = badge.adjusted(8 + 12 + 4, 0, -8, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(badges_.label(folder), Qt::ElideRight, textRect.width()));
        right = badge.left() - 6;
    }
    painter->setFont(dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 18));
    painter->setPen(named ? dk::DS::textActive() : dk::color::textTertiary());
    const QRect nameRect(content.left() + iconSize + 8, content.top(), right - content.left() - iconSize - 8, content.height());
    const QString name = named ? folder : QStringLiteral("Ungrouped");
    painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));
}

void SessionListDelegate::paintSession(QPainter* painter, const QRect& rect, const QModelIndex& index, bool hovered) const {
    const bool current = index.data(SessionListModel::isCurrentRole).toBool();
    const QRect card = rect.adjusted(0, 1, 0, -1);
    QPainterPath background;
    background.addRoundedRect(QRectF(card), 5, 5);
    if (current)
        painter->fillPath(background, dk::withOpacity(dk::color::accent(), 0.15));
    else if (hovered)
        painter->fillPath(background, dk::color::hover());

    const QRect content = card.adjusted(6, 4, -6, -4);
    const double ratio = painter->device()->devicePixelRatioF();
    painter->drawPixmap(QRect(content.left(), content.top() + 3, 14, 14),
                        dk::symbolPixmap(QStringLiteral("film.fill"), 13,
                                         current ? dk::color::accent() : dk::color::textSecondary(), ratio));
    const int left = content.left() + 14 + 8;
    const int width = content.right() - left;

    painter->setFont(dk::fontNamed(current ? QStringLiteral("AvenirNext-DemiBold") : QStringLiteral("AvenirNext-Regular"), 13));
    painter->setPen(dk::DS::textActive());
    const int nameHeight = painter->fontMetrics().height();
    painter->drawText(QRect(left, content.top(), width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, width));

    const QDateTime created = index.data(SessionListModel::createdRole).toDateTime();
    painter->setFont(dk::systemFont(9));
    painter->setPen(dk::withOpacity(dk::color::textTertiary(), 0.6));
    const int importedTop = content.top() + nameHeight + 1;
    const int importedHeight = painter->fontMetrics().height();
    painter->drawText(QRect(left, importedTop, width, importedHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("imported ") + SessionListModel::formatSessionDate(created));

    const qlonglong groups = index.data(SessionListModel::groupCountRole).toLongLong();
    const qlonglong locked = index.data(SessionListModel::lockedCountRole).toLongLong();
    painter->setFont(dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12));
    const int lineTop = importedTop + importedHeight + 1;
    const QRect line(left, lineTop, width, painter->fontMetrics().height());
    const QString count = QString::number(groups) + (groups == 1 ? QStringLiteral(" clip") : QStringLiteral(" clips"));
    painter->setPen(dk::color::textTertiary());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, count);
    if (locked >= 1) {
        const int x = left + painter->fontMetrics().horizontalAdvance(count) + 4;
        painter->drawPixmap(QRect(x, line.center().y() - 4, 9, 9),
                            dk::symbolPixmap(QStringLiteral("lock.fill"), 8, lockGreen(), ratio));
    }
    painter->setPen(dk::withOpacity(dk::color::textTertiary(), 0.7));
    painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                      SessionListModel::formatSessionDate(index.data(SessionListModel::modifiedRole).toDateTime()));
}

}  // namespace korvel::app
