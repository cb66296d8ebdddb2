#include "group_list/group_list_pane.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "shell/controller_bridge.h"
#include "core/naming/clip_names.h"
#include "core/controllers/import_controller.h"
#include "core/naming/multicam_clips.h"
#include "core/navigation/sidebar_outline.h"
#include "core/platform/user_defaults.h"
#include "core/utilities/match_results.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "raw_files/raw_files_panel.h"
#include "timeline/timeline_overlays.h"
#include "results/clip_standing.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

using Kind = GroupListEntry::Kind;

// A clip's dot: the colour of its standing, as the results' status cell and the clip page's
// header draw it.
QColor dotColor(const korvel::SyncGroup& group) {
    return standingLook(korvel::MatchResults::clipStanding(group).standing).color;
}

GroupListEntry clipEntry(const korvel::Published<std::vector<korvel::SyncGroup>>& groups, std::size_t position,
                         const QString& label, bool member) {
    const korvel::SyncGroup& group = (*groups)[position];
    GroupListEntry entry;
    entry.kind = member ? Kind::memberClip : Kind::clip;
    entry.label = label;
    entry.detail = QString::fromStdString(group.video.filename());
    entry.group = RecordRef<korvel::SyncGroup>(groups, position);
    entry.dropTargets = {group.id};
    entry.tag = selection::Group{group.id};
    return entry;
}

// What a clip row shows beside its name, as the results table shows it too: the recordings or
// "MOS", the camera's start timecode, the slow-motion rate and the lock or synced badge.
struct ClipFacts {
    QString audio;  // "3 audio", or "MOS" for a clip without recordings
    bool mos = false;
    QString timecode;
    QString offspeed;  // "119fps"; empty for a clip at the project rate
    QString badge;     // "Locked", "Synced" or empty
};

ClipFacts clipFacts(const korvel::SyncGroup& group) {
    ClipFacts facts;
    facts.mos = group.isMOS();
    facts.audio = facts.mos ? QStringLiteral("MOS") : QStringLiteral("%1 audio").arg(group.audioMatches.size());
    if (group.video.startTimecode) facts.timecode = QString::fromStdString(group.video.startTimecode->text);
    const auto& sensor = group.video.sensorFrameRate;
    const auto& project = group.video.projectFrameRate;
    if (sensor && project && *project > 0 && std::fabs(*sensor / *project - 1) > 0.05 && std::isfinite(*sensor))
        facts.offspeed = QStringLiteral("%1fps").arg(static_cast<long long>(std::trunc(*sensor)));
    facts.badge = group.isLocked ? QStringLiteral("Locked") : group.isApproved ? QStringLiteral("Synced") : QString();
    return facts;
}

// A wild track's second line: channels and rate, then the whole seconds when known (the
// thousandths of one shorter than a second).
QString wildTrackFacts(const korvel::WildTrack& track) {
    QString text = QString::fromStdString(track.audio().formatDescription());
    const auto& seconds = track.audio().durationSeconds;
    // A length that is not finite or beyond any file has no seconds to show.
    if (const QString shown = seconds ? secondsText(*seconds, 0) : QString(); !shown.isEmpty())
        text += QStringLiteral(" %1s").arg(shown);
    return text;
}

QColor approvalGreen() { return LockedOverlay::lockGreen(); }

// Paints the rows: each clip with its status dot (the trash for a clip left out of the export),
// its name (dimmed and struck through once approved) over its facts and the state badge at the
// trailing edge, cluster members indented under their header; wild tracks with their note
// symbol, name and format line; headers in small capitals of the secondary colour.
class GroupRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        switch (static_cast<Kind>(index.data(GroupListModel::KindRole).toInt())) {
            case Kind::clusterHeader:
            case Kind::wildTracksHeader: return {option.rect.width(), 30};
            default: return {option.rect.width(), 40};
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const auto kind = static_cast<Kind>(index.data(GroupListModel::KindRole).toInt());
        // A row is drawn within the part of the list on screen: the list does not scroll sideways,
        // and a row laid out before its scroll bar came is wider than what shows of it.
        QRect shown = option.rect;
        if (const auto* list = qobject_cast<const QAbstractScrollArea*>(option.widget))
            shown.setRight(std::min(shown.right(), list->viewport()->rect().right()));
        const QRect row = shown.adjusted(4, 1, -4, -1);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected || (option.state & QStyle::State_MouseOver && kind != Kind::wildTracksHeader)) {
            QPainterPath path;
            path.addRoundedRect(row, 6, 6);
            painter->fillPath(path, selected ? dk::color::selection() : dk::color::hover());
        }
        const QString label = index.data(Qt::DisplayRole).toString();
        const auto* model = static_cast<const GroupListModel*>(index.model());
        const GroupListEntry& entry = model->entry(index.row());
        switch (kind) {
            case Kind::clusterHeader:
            case Kind::wildTracksHeader: {
                const bool cluster = kind == Kind::clusterHeader;
                QRect text = row.adjusted(10, 8, -10, 0);
                if (cluster) {
                    painter->drawPixmap(text.left(), text.top() + 1,
                                        dk::symbolPixmap(QStringLiteral("square.stack.3d.up"), 12, dk::color::accent()));
                    text.setLeft(text.left() + 18);
                }
                // The heading keeps clear of the link, shortened with an ellipsis when it must be.
                const QFont linkFont = dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 11);
                const QString link = QStringLiteral("View all");
                QRect heading = text;
                if (cluster) heading.setRight(text.right() - QFontMetrics(linkFont).horizontalAdvance(link) - 8);
                const QFont headingFont = dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 11);
                painter->setFont(headingFont);
                painter->setPen(dk::color::textSecondary());
                painter->drawText(heading, Qt::AlignLeft | Qt::AlignTop,
                                  QFontMetrics(headingFont).elidedText(label.toUpper(), Qt::ElideRight,
                                                                       std::max(0, heading.width())));
                if (cluster) {
                    painter->setFont(linkFont);
                    painter->setPen(dk::color::accent());
                    painter->drawText(text, Qt::AlignRight | Qt::AlignTop, link);
                }
                break;
            }
            case Kind::wildTrack:
                if (entry.wildTrack) paintWildTrack(*painter, row, *entry.wildTrack);
                break;
            case Kind::clip:
            case Kind::memberClip:
                if (entry.group) paintClip(*painter, row, *entry.group, label, kind == Kind::memberClip);
                break;
        }
        painter->restore();
    }

  private:
    // Draws `text` from `x` on the line centred at `y`; returns the x after it.
    static int drawRun(QPainter& painter, int x, int y, const QFont& font, const QColor& color, const QString& text) {
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QRect(x, y - metrics.height() / 2, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        return x + width;
    }

    static void paintClip(QPainter& painter, const QRect& row, const korvel::SyncGroup& group, const QString& name,
                          bool member) {
        const ClipFacts facts = clipFacts(group);
        int x = row.left() + 10 + (member ? 16 + 8 : 0);
        const int middle = row.center().y();
        if (group.isExcludedFromExport) {
            painter.drawPixmap(QRectF(x, middle - 6, 12, 12).toRect(),
                               dk::symbolPixmap(QStringLiteral("trash.fill"), 11, dk::DS::statusError()));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(dotColor(group));
            painter.drawEllipse(QPointF(x + 6, middle), 4, 4);
        }
        x += 12 + 8;

        // The state badge at the trailing edge: the lock (with its check) or the synced check.
        int right = row.right() - 8;
        if (group.isLocked) {
            const int size = 11;
            const QColor green = LockedOverlay::lockGreen();
            for (const QString& symbol : {QStringLiteral("lock.fill"), QStringLiteral("checkmark.circle.fill")}) {
                right -= size;
                painter.drawPixmap(right, middle - size / 2, dk::symbolPixmap(symbol, size, green));
                right -= 2;
            }
        } else if (group.isApproved) {
            right -= 14;
            painter.drawPixmap(right, middle - 7, dk::symbolPixmap(QStringLiteral("checkmark.circle.fill"), 14,
                                                                   dk::DS::statusOK()));
        }
        const int width = std::max(0, right - 4 - x);

        const QFont nameFont = dk::fontNamed(QStringLiteral("AvenirNext-Medium"), 13);
        const QFontMetrics nameMetrics(nameFont);
        const QString shown = nameMetrics.elidedText(name, Qt::ElideRight, width);
        const int nameY = middle - 8;
        const int nameEnd = drawRun(painter, x, nameY, nameFont,
                                    group.isApproved ? dk::color::textSecondary() : dk::DS::textActive(), shown);
        if (group.isApproved) {
            painter.setPen(QPen(dk::withOpacity(dk::DS::statusOK(), 0.6), 1));
            painter.drawLine(QPointF(x, nameY + 0.5), QPointF(nameEnd, nameY + 0.5));
        }

        // The facts one after another; the first that does not fit ends the line, with an ellipsis.
        const int factsY = middle + 9;
        const int limit = x + width;
        std::optional<int> at = drawRunWithin(painter, x, limit, factsY, dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12),
                                              facts.mos ? dk::DS::statusWarning() : dk::color::textTertiary(), facts.audio);
        if (at && !facts.timecode.isEmpty()) {
            QFont mono = dk::systemFont(9);
            mono.setFamily(QStringLiteral("monospace"));
            mono.setStyleHint(QFont::Monospace);
            at = drawRunWithin(painter, *at + 4, limit, factsY, mono, dk::color::textTertiary(), facts.timecode);
        }
        if (at && !facts.offspeed.isEmpty() && *at + 4 + 8 + 2 < limit) {
            painter.drawPixmap(*at + 4, factsY - 4, dk::symbolPixmap(QStringLiteral("tortoise.fill"), 8, dk::color::accent()));
            drawRunWithin(painter, *at + 4 + 8 + 2, limit, factsY, dk::systemFont(9, QFont::Medium), dk::color::accent(),
                          facts.offspeed);
        }
    }

    // Draws `text` from `x` as `drawRun` does when it ends before `limit`, and returns the x
    // after it; else draws it shortened to end there with an ellipsis and returns none.
    static std::optional<int> drawRunWithin(QPainter& painter, int x, int limit, int y, const QFont& font,
                                            const QColor& color, const QString& text) {
        const QFontMetrics metrics(font);
        if (x + metrics.horizontalAdvance(text) <= limit) return drawRun(painter, x, y, font, color, text);
        const QString shortened = metrics.elidedText(text, Qt::ElideRight, std::max(0, limit - x));
        if (!shortened.isEmpty()) drawRun(painter, x, y, font, color, shortened);
        return std::nullopt;
    }

    static void paintWildTrack(QPainter& painter, const QRect& row, const korvel::WildTrack& track) {
        const int middle = row.center().y();
        int x = row.left() + 10;
        painter.drawPixmap(x, middle - 6,
                           dk::symbolPixmap(QStringLiteral("music.note.list"), 11,
                                            track.isApproved ? approvalGreen() : dk::color::textSecondary()));
        x += 12 + 8;
        int right = row.right() - 8;
        if (track.isApproved) {
            right -= 12;
            painter.drawPixmap(right, middle - 6,
                               dk::symbolPixmap(QStringLiteral("checkmark.circle.fill"), 12, approvalGreen()));
        }
        const int width = std::max(0, right - 4 - x);
        const QFont nameFont = dk::fontNamed(
            track.isApproved ? QStringLiteral("AvenirNext-DemiBold") : QStringLiteral("AvenirNext-Regular"), 13);
        drawRun(painter, x, middle - 8, nameFont, dk::DS::textActive(),
                QFontMetrics(nameFont).elidedText(QString::fromStdString(track.displayName()), Qt::ElideRight, width));
        const QFont factsFont = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12);
        drawRun(painter, x, middle + 9, factsFont, dk::color::textTertiary(),
                QFontMetrics(factsFont).elidedText(wildTrackFacts(track), Qt::ElideRight, width));
    }
};

}  // namespace

// ---- Model ----------------------------------------------------------------------------------

GroupListModel::GroupListModel(korvel::ImportController& controller, const korvel::UserDefaults& defaults,
                               QObject* parent)
    : QAbstractListModel(parent), controller_(controller), defaults_(defaults) {}

void GroupListModel::rebuild() {
    const korvel::NamingSettings naming = korvel::NamingSettings::fromDefaults(defaults_);
    // The outline's clips are the controller's own: a row refers to its clip by its place there.
    const std::vector<korvel::SyncGroup>& groups = *controller_.syncGroups;
    // The rows name clips as every other view and the export do; the multicam entries are the
    // export's multicam clips.
    const auto names = korvel::ClipNames::names(groups, naming);
    const auto rowOfClip = [&](const korvel::SyncGroup& group, bool member) {
        const auto position = static_cast<std::size_t>(&group - groups.data());
        const QString name = QString::fromStdString(korvel::GroupNaming::appendingOffspeedTag(names.at(group.id), group));
        return clipEntry(controller_.syncGroups, position, name, member);
    };
    std::vector<GroupListEntry> entries;
    entries.reserve(groups.size() + controller_.wildTracks->size() + 1);
    for (const korvel::SidebarNode& node : korvel::SidebarOutline::build(groups, naming)) {
        if (node.children.empty() && node.group) {
            entries.push_back(rowOfClip(*node.group, false));
            continue;
        }
        GroupListEntry header;
        header.kind = Kind::clusterHeader;
        header.label = QString::fromStdString(node.label);
        header.tag = selection::Multicam{node.id};
        const std::size_t headerRow = entries.size();
        entries.push_back(header);
        for (const korvel::SidebarNode& child : node.children) {
            if (child.isMulticam || !child.group) continue;
            entries[headerRow].dropTargets.push_back(child.group->id);
            entries.push_back(rowOfClip(*child.group, true));
        }
    }
    if (!controller_.wildTracks->empty()) {
        GroupListEntry header;
        header.kind = Kind::wildTracksHeader;
        header.label = QStringLiteral("Wild Tracks");
        entries.push_back(header);
        for (std::size_t i = 0; i < controller_.wildTracks->size(); ++i) {
            const korvel::WildTrack& track = (*controller_.wildTracks)[i];
            GroupListEntry entry;
            entry.kind = Kind::wildTrack;
            entry.label = QString::fromStdString(track.displayName());
            entry.detail = wildTrackFacts(track);
            entry.wildTrack = RecordRef<korvel::WildTrack>(controller_.wildTracks, i);
            entry.tag = selection::WildTrack{track.id()};
            entries.push_back(entry);
        }
    }
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int GroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant GroupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const GroupListEntry& row = entry(index.row());
    switch (role) {
        case Qt::DisplayRole: return row.label;
        case Qt::AccessibleTextRole: return shownText(row);
        case Qt::ToolTipRole: return row.detail.isEmpty() ? QVariant() : QVariant(row.detail);
        case KindRole: return static_cast<int>(row.kind);
        case DetailRole: return row.detail;
        case StatusColorRole: return row.group ? dotColor(*row.group) : QColor();
        default: return {};
    }
}

Qt::ItemFlags GroupListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Kind kind = entry(index.row()).kind;
    // Headers are not selectable; a cluster header still reacts to a click (its view-all).
    if (kind == Kind::clusterHeader) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    if (kind == Kind::wildTracksHeader) return Qt::ItemIsEnabled;
    if (kind == Kind::wildTrack) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

QString GroupListModel::shownText(const GroupListEntry& row) {
    QStringList parts{row.label};
    if (row.group) {
        const ClipFacts facts = clipFacts(*row.group);
        if (row.group->isExcludedFromExport) parts << QStringLiteral("Excluded from export");
        if (row.group->isApproved) parts << QStringLiteral("Approved");
        parts << facts.audio;
        if (!facts.timecode.isEmpty()) parts << facts.timecode;
        if (!facts.offspeed.isEmpty()) parts << facts.offspeed;
        if (!facts.badge.isEmpty()) parts << facts.badge;
    } else if (row.wildTrack) {
        parts << row.detail;
        if (row.wildTrack->isApproved) parts << QStringLiteral("Approved");
    }
    return parts.join(QStringLiteral(", "));
}

int GroupListModel::rowOf(const SidebarSelection& item) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const GroupListEntry& row = entries_[i];
        if (row.kind != Kind::clusterHeader && row.tag && *row.tag == item) return static_cast<int>(i);
    }
    return -1;
}

// ---- List view with drop targets --------------------------------------------------------------

GroupListView::GroupListView(QWidget* parent) : QListView(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void GroupListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void GroupListView::dragMoveEvent(QDragMoveEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool target = index.isValid() && (model()->flags(index) & Qt::ItemIsDropEnabled);
    if (target && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupListView::dropEvent(QDropEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !onDrop || !onDrop(index.row(), event->mimeData()->urls())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// ---- Tab button -------------------------------------------------------------------------------

PaneTabButton::PaneTabButton(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaneTabButton::setCount(int count) {
    count_ = count;
    setAccessibleDescription(count > 0 ? QString::number(count) : QString());
    update();
}

void PaneTabButton::setMarked(bool marked) {
    marked_ = marked;
    update();
}

QSize PaneTabButton::sizeHint() const { return {120, 28}; }

void PaneTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (marked_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(path, dk::withOpacity(dk::color::accent(), 0.15));
    }
    const QColor foreground = marked_ ? dk::color::accent() : dk::color::textSecondary();
    const QFont titleFont = dk::fontNamed(QStringLiteral("AvenirNext-DemiBold"), 12);
    QFont countFont = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), 12);
    countFont.setStyleHint(QFont::Monospace);
    const QString countText = count_ > 0 ? QString::number(count_) : QString();
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(text());
    const int countWidth = countText.isEmpty() ? 0 : QFontMetrics(countFont).horizontalAdvance(countText) + 5;
    const int total = 14 + 5 + titleWidth + countWidth;
    int x = (width() - total) / 2;
    painter.drawPixmap(x, (height() - 14) / 2, dk::symbolPixmap(symbol_, 14, foreground));
    x += 19;
    painter.setFont(titleFont);
    painter.setPen(foreground);
    painter.drawText(QRect(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!countText.isEmpty()) {
        painter.setFont(countFont);
        painter.setPen(marked_ ? dk::color::accent() : dk::color::textTertiary());
        painter.drawText(QRect(x + titleWidth + 5, 0, countWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, countText);
    }
}

// ---- Pane -------------------------------------------------------------------------------------

GroupListPane::GroupListPane(korvel::ImportController& controller, ControllerBridge& bridge,
                             korvel::UserDefaults& defaults, Actions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("Group List"));
    setAccessibleName(QStringLiteral("Group List"));
    model_ = new GroupListModel(controller, defaults, this);

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups") || field == QLatin1String("wildTracks") ||
            field == QLatin1String("scanResult"))
            refresh();
    });
    // A change may come from any thread; the outline is rebuilt on this one.
    auto regroup = [this](const std::string&) { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); };
    namingObservations_[0] = defaults.observe("clipNamingSource", regroup);
    namingObservations_[1] = defaults.observe("customNamingPattern", regroup);
    namingObservations_[2] = defaults.observe("namingSeparator", regroup);
    refresh();
}

// The pane's parts are made when it is first shown (or first asked for): it shows only on the
// results page, and the window opens on the import page.
void GroupListPane::ensureContent() const {
    if (pane_ == nullptr) const_cast<GroupListPane*>(this)->buildContent();
}

void GroupListPane::buildContent() {
    pane_ = new QWidget(this);
    auto* column = new QVBoxLayout(pane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    // Below the window buttons that float over the top-left corner.
    bar->setContentsMargins(6, 6 + 55, 6, 6);
    bar->setSpacing(0);
    allClips_ = new PaneTabButton(QStringLiteral("All Clips"), QStringLiteral("list.bullet.rectangle"), pane_);
    rawFiles_ = new PaneTabButton(QStringLiteral("Raw Files"), QStringLiteral("folder"), pane_);
    bar->addWidget(allClips_);
    bar->addWidget(rawFiles_);
    column->addLayout(bar);

    auto* card = new QWidget(pane_);
    card->setObjectName(QStringLiteral("groupListCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#groupListCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(dk::color::cardFill().name(QColor::HexArgb),
                                 dk::withOpacity(Qt::white, 0.06).name(QColor::HexArgb)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(2, 6, 2, 6);
    list_ = new GroupListView(card);
    list_->setAccessibleName(QStringLiteral("Clips"));
    list_->setModel(model_);
    list_->setItemDelegate(new GroupRowDelegate(list_));
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    cardLayout->addWidget(list_);
    auto* cardMargins = new QVBoxLayout;
    cardMargins->setContentsMargins(12, 13, 12, 12);
    cardMargins->addWidget(card);
    column->addLayout(cardMargins, 1);
    pane_->setFixedWidth(280);
    stack_->addWidget(pane_);

    noResults_ = new QLabel(QStringLiteral("No results"), this);
    noResults_->setAlignment(Qt::AlignCenter);
    dk::setForeground(noResults_, dk::DS::textPlaceholder());
    stack_->addWidget(noResults_);

    connect(allClips_, &QAbstractButton::clicked, this, [this] {
        actions_.setRightPaneTab(RightPaneTab::matched);
        actions_.select(std::nullopt);
    });
    connect(rawFiles_, &QAbstractButton::clicked, this, [this] {
        actions_.setRightPaneTab(RightPaneTab::rawFiles);
        actions_.select(std::nullopt);
    });
    connect(list_, &QAbstractItemView::clicked, this, &GroupListPane::rowClicked);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid()) return;
        if (QMenu* menu = contextMenuForRow(index.row())) menu->popup(list_->viewport()->mapToGlobal(at));
    });
    list_->onDrop = [this](int row, const QList<QUrl>& urls) {
        const GroupListEntry& entry = model_->entry(row);
        if (entry.dropTargets.empty() || urls.isEmpty()) return false;
        actions_.dropRecordings(urls, entry.dropTargets);
        return true;
    };
    keepTabOrderWithin(*this);
}

void GroupListPane::showState(const WindowState& state) {
    state_ = state;
    refresh();
}

bool GroupListPane::showsNoResults() const {
    ensureContent();
    return stack_->currentWidget() == noResults_;
}

int GroupListPane::rawFilesCount() const {
    // The files the raw-files panel lists, so the tab and the panel never disagree.
    const RawFileLists lists = rawFileLists(controller_);
    return static_cast<int>(lists.videos.size() + lists.audios.size());
}

std::optional<korvel::Uuid> GroupListPane::neighbourClip(const korvel::Uuid& from, int step) const {
    std::vector<korvel::Uuid> clips;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (const korvel::SyncGroup* group = model_->entry(row).group.get()) clips.push_back(group->id);
    const auto at = std::find(clips.begin(), clips.end(), from);
    if (at == clips.end()) return std::nullopt;
    const auto index = (at - clips.begin()) + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(clips.size())) return std::nullopt;
    return clips[static_cast<std::size_t>(index)];
}

QMenu* GroupListPane::contextMenuForRow(int row) {
    const GroupListEntry& entry = model_->entry(row);
    if (!entry.group) return nullptr;
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setAccessibleName(QStringLiteral("Clip commands"));
    fillClipContextMenu(*menu_, *entry.group, controller_, actions_);
    return menu_;
}

void GroupListPane::rowClicked(const QModelIndex& index) {
    if (!index.isValid() || applyingSelection_) return;
    const GroupListEntry& entry = model_->entry(index.row());
    if (entry.kind == GroupListEntry::Kind::wildTracksHeader || !entry.tag) return;
    actions_.select(entry.tag);
}

void GroupListPane::refresh() {
    // The pane exists only on the results page.
    const bool results = state_.selectedTab == SidebarTab::results;
    if (results) ensureContent();
    setVisible(results);
    if (!results) return;
    const bool empty = controller_.syncGroups->empty() &&
                       (!controller_.scanResult->has_value() || (*controller_.scanResult)->totalFiles() == 0);
    stack_->setCurrentWidget(empty ? static_cast<QWidget*>(noResults_) : pane_);
    setFixedWidth(280);
    if (empty) return;

    model_->rebuild();
    const bool nothingSelected = !state_.selectedSidebarItem.has_value();
    allClips_->setCount(static_cast<int>(controller_.syncGroups->size()));
    allClips_->setMarked(nothingSelected && state_.rightPaneTab == RightPaneTab::matched);
    rawFiles_->setCount(rawFilesCount());
    rawFiles_->setMarked(nothingSelected && state_.rightPaneTab == RightPaneTab::rawFiles);

    applyingSelection_ = true;
    const int row = state_.selectedSidebarItem ? model_->rowOf(*state_.selectedSidebarItem) : -1;
    if (row >= 0) {
        const QModelIndex index = model_->index(row);
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    } else {
        list_->selectionModel()->clearSelection();
        // A bundle is shown: its multicam clip's header comes to the centre, with no row marked.
        if (state_.selectedSidebarItem && std::holds_alternative<selection::Multicam>(*state_.selectedSidebarItem)) {
            const auto multicam =
                korvel::MulticamClips::find(std::get<selection::Multicam>(*state_.selectedSidebarItem).key,
                                            *controller_.syncGroups,
                                            korvel::NamingSettings::fromDefaults(controller_.defaults()));
            const SidebarSelection header = selection::Multicam{multicam ? multicam->key : std::string()};
            for (int i = 0; i < model_->rowCount(); ++i)
                if (model_->entry(i).kind == GroupListEntry::Kind::clusterHeader && model_->entry(i).tag == header)
                    list_->scrollTo(model_->index(i), QAbstractItemView::PositionAtCenter);
        }
    }
    applyingSelection_ = false;
}

}  // namespace korvel::app
