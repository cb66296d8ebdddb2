#include "raw_files/raw_files_panel.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <set>

#include "shell/controller_bridge.h"
#include "core/controllers/import_controller.h"
#include "core/playback/audio_device.h"
#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/theme.h"
#include "design_kit/tokens.h"
#include "playback/missing_media_note.h"
#include "playback/qt_audio_device.h"
#include "raw_files/raw_file_audio_player.h"
#include "view_parts.h"

namespace korvel::app {

namespace dk = design_kit;

namespace {

// Row geometry, in points: the card's margins, the content's padding, the first line and the
// scrub bar that the previewed recording's row grows.
constexpr int kCardMargin = 6;
constexpr int kPadX = 10;
constexpr int kPadY = 5;
constexpr int kLineHeight = 34;
constexpr int kScrubHeight = 28;
constexpr int kTimeWidth = 72;  // at least; wider where the figures need it

QRect contentRect(const QRect& row) {
    return row.adjusted(kCardMargin + kPadX, kPadY, -kCardMargin - kPadX, -2 - kPadY);
}
QRect buttonRect(const QRect& row) {
    const QRect content = contentRect(row);
    return {content.right() - 18, content.top() + (kLineHeight - 18) / 2, 18, 18};
}
QFont monospaced(double size) {
    QFont font = dk::fontNamed(QStringLiteral("AvenirNext-Regular"), size);
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), font.family()});
    return font;
}

// The width the position text needs for a recording of `duration` seconds: the position never
// has more digits than the length, so the text at the end is the widest.
int timeWidth(double duration) {
    const QString widest = RawFilesPanel::positionText(duration, duration);
    return std::max(kTimeWidth, QFontMetrics(monospaced(10)).horizontalAdvance(widest) + 4);
}

QRect barRect(const QRect& row, double duration) {
    const QRect content = contentRect(row);
    return {content.left(), content.top() + kLineHeight + 4, content.width() - 6 - timeWidth(duration), kScrubHeight};
}

QColor statusColor(RawFileStatus status) {
    switch (status) {
        case RawFileStatus::matched: return dk::DS::statusOK();
        case RawFileStatus::unmatched: return dk::DS::statusWarning();
        case RawFileStatus::wildTrack: return dk::color::accent();
    }
    return {};
}

QString statusText(RawFileStatus status) {
    switch (status) {
        case RawFileStatus::matched: return QStringLiteral("Matched to a sync clip.");
        case RawFileStatus::unmatched: return QStringLiteral("Not yet matched to any clip.");
        case RawFileStatus::wildTrack: return QStringLiteral("Wildtrack (atmo / room tone).");
    }
    return {};
}

QString detailText(const korvel::MediaAsset& asset) {
    QStringList parts;
    if (asset.startTimecode) parts << QString::fromStdString(asset.startTimecode->text);
    if (asset.durationSeconds) parts << QString::asprintf("%.1fs", *asset.durationSeconds);
    return parts.join(QStringLiteral("  "));
}

class RawFileRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool previewing = index.data(RawFileListModel::PreviewingRole).toBool();
        return {option.rect.width(), 2 * kPadY + kLineHeight + 2 + (previewing ? kScrubHeight + 4 : 0)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const RawFileListModel*>(index.model());
        const auto status = static_cast<RawFileStatus>(index.data(RawFileListModel::StatusRole).toInt());
        const bool previewing = index.data(RawFileListModel::PreviewingRole).toBool();
        const bool playing = index.data(RawFileListModel::PlayingRole).toBool();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(option.rect.adjusted(kCardMargin, 0, -kCardMargin, -2)), 6, 6);
        painter->fillPath(card, dk::DS::tolvaneSurface());
        if (option.state & QStyle::State_MouseOver) painter->fillPath(card, dk::color::hoverSubtle());

        const QRect content = contentRect(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(statusColor(status));
        painter->drawEllipse(QPointF(content.left() + 3, content.top() + kLineHeight / 2.0), 3, 3);

        const int textLeft = content.left() + 12;
        const int textRight = model->isAudio() ? buttonRect(option.rect).left() - 4 : content.right();
        painter->setFont(monospaced(12));
        painter->setPen(status == RawFileStatus::matched ? dk::DS::textActive() : dk::color::textSecondary());
        const QString name = index.data(Qt::DisplayRole).toString();
        painter->drawText(QRect(textLeft, content.top() + 1, textRight - textLeft, 17), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(name, Qt::ElideMiddle, textRight - textLeft));
        painter->setPen(dk::color::textTertiary());
        painter->drawText(QRect(textLeft, content.top() + 18, textRight - textLeft, 15), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(RawFileListModel::DetailRole).toString());

        if (model->isAudio()) {
            const QString symbol = playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
            const QRect button = buttonRect(option.rect);
            painter->drawPixmap(button.adjusted(4, 4, -4, -4),
                                dk::symbolPixmap(symbol, 10, previewing ? dk::color::accent() : dk::color::textSecondary()));
        }
        if (previewing) paintScrubBar(painter, option.rect, model->player());
        painter->restore();
    }

  private:
    static void paintScrubBar(QPainter* painter, const QRect& row, const RawFileAudioPlayer& player) {
        const QRect bar = barRect(row, player.duration());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(bar), 3, 3);
        painter->save();
        painter->setClipPath(shape);
        painter->fillPath(shape, dk::withOpacity(dk::color::textTertiary(), 0.12));
        paintPeaks(*painter, bar, player.waveform(), dk::withOpacity(dk::color::accent(), 0.7));
        const double fraction = player.duration() > 0 ? player.currentTime() / player.duration() : 0;
        const double x = bar.left() + std::max(0.0, bar.width() * fraction);
        painter->fillRect(QRectF(x - 1.5, bar.top(), 3, bar.height()), dk::withOpacity(Qt::black, 0.35));
        painter->fillRect(QRectF(x - 0.75, bar.top(), 1.5, bar.height()), dk::color::accent());
        painter->restore();

        painter->setFont(monospaced(10));
        painter->setPen(dk::color::textTertiary());
        painter->drawText(QRect(bar.right() + 6, bar.top(), timeWidth(player.duration()), bar.height()), Qt::AlignRight | Qt::AlignVCenter,
                          RawFilesPanel::positionText(player.currentTime(), player.duration()));
    }
};

}  // namespace

// ---- Lists and status ---------------------------------------------------------------------------

RawFileLists rawFileLists(const korvel::ImportController& controller) {
    RawFileLists lists;
    const auto& scan = *controller.scanResult;
    if (scan && (!scan->videoAssets.empty() || !scan->audioAssets.empty())) {
        lists.videos = scan->videoAssets;
        lists.audios = scan->audioAssets;
    } else {
        // A session loaded without a new scan: the files of the clips and wild tracks, each once.
        std::set<korvel::Uuid> seen;
        for (const korvel::SyncGroup& group : *controller.syncGroups)
            if (seen.insert(group.video.id()).second) lists.videos.push_back(group.video);
        std::set<korvel::Uuid> heard;
        for (const korvel::SyncGroup& group : *controller.syncGroups)
            for (const korvel::AudioMatch& match : group.audioMatches)
                if (heard.insert(match.audio.id()).second) lists.audios.push_back(match.audio);
        for (const korvel::WildTrack& track : *controller.wildTracks)
            if (heard.insert(track.audio().id()).second) lists.audios.push_back(track.audio());
    }
    // A named locale: the "C" one compares code points and ignores the numeric mode.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto byName = [&collator](const korvel::MediaAsset& a, const korvel::MediaAsset& b) {
        return collator.compare(QString::fromStdString(a.filename()), QString::fromStdString(b.filename())) < 0;
    };
    std::stable_sort(lists.videos.begin(), lists.videos.end(), byName);
    std::stable_sort(lists.audios.begin(), lists.audios.end(), byName);
    return lists;
}

RawFileStatus rawFileStatus(const korvel::ImportController& controller, const korvel::MediaAsset& asset, bool isAudio) {
    for (const korvel::SyncGroup& group : *controller.syncGroups) {
        if (!isAudio && group.video.id() == asset.id()) return RawFileStatus::matched;
        if (isAudio)
            for (const korvel::AudioMatch& match : group.audioMatches)
                if (match.audio.id() == asset.id()) return RawFileStatus::matched;
    }
    if (isAudio)
        for (const korvel::WildTrack& track : *controller.wildTracks)
            if (track.audio().id() == asset.id()) return RawFileStatus::wildTrack;
    return RawFileStatus::unmatched;
}

// ---- Model --------------------------------------------------------------------------------------

RawFileListModel::RawFileListModel(const korvel::ImportController& controller, const RawFileAudioPlayer& player,
                                   bool isAudio, QObject* parent)
    : QAbstractListModel(parent), controller_(controller), player_(player), isAudio_(isAudio) {}

void RawFileListModel::setAssets(std::vector<korvel::MediaAsset> assets) {
    beginResetModel();
    assets_ = std::move(assets);
    endResetModel();
}

int RawFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(assets_.size());
}

QVariant RawFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const korvel::MediaAsset& asset = assets_[static_cast<std::size_t>(index.row())];
    const bool previewing = isAudio_ && player_.currentAssetID() == asset.id();
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(asset.filename());
        case DetailRole: return detailText(asset);
        case StatusRole: return static_cast<int>(rawFileStatus(controller_, asset, isAudio_));
        case PreviewingRole: return previewing;
        case PlayingRole: return previewing && player_.isPlaying();
        case Qt::ToolTipRole: return statusText(rawFileStatus(controller_, asset, isAudio_));
        case Qt::AccessibleTextRole: {
            QString text = QString::fromStdString(asset.filename()) + QStringLiteral(", ") +
                           statusText(rawFileStatus(controller_, asset, isAudio_));
            if (previewing)
                text += QStringLiteral(" Playback position ") +
                        RawFilesPanel::positionText(player_.currentTime(), player_.duration());
            return text;
        }
        default: return {};
    }
}

Qt::ItemFlags RawFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Recordings can be dragged onto a clip; camera files cannot.
    return Qt::ItemIsEnabled | (isAudio_ ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

QStringList RawFileListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* RawFileListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rowCount())
            urls << QUrl::fromLocalFile(QString::fromStdString(assets_[static_cast<std::size_t>(index.row())].url().string()));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// ---- List view ----------------------------------------------------------------------------------

RawFileListView::RawFileListView(RawFileListModel& model, RawFileAudioPlayer& player, QWidget* parent)
    : QListView(parent), model_(model), player_(player) {
    setModel(&model);
    setItemDelegate(new RawFileRowDelegate(this));
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setSpacing(0);
    setViewportMargins(0, 8, 0, 0);
    setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    if (model.isAudio()) {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
    }
}

QRect RawFileListView::previewButtonRect(int row) const { return buttonRect(visualRect(model_.index(row))); }
QRect RawFileListView::scrubBarRect(int row) const {
    return barRect(visualRect(model_.index(row)), player_.duration());
}

void RawFileListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (model_.isAudio() && index.isValid() && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (previewButtonRect(index.row()).contains(at)) {
            player_.togglePlayback(model_.assets()[static_cast<std::size_t>(index.row())]);
            return;
        }
        if (index.data(RawFileListModel::PreviewingRole).toBool() && scrubBarRect(index.row()).contains(at)) {
            scrubbingRow_ = index.row();
            seekTo(index.row(), at.x());
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void RawFileListView::mouseMoveEvent(QMouseEvent* event) {
    if (scrubbingRow_ >= 0) {
        seekTo(scrubbingRow_, event->position().toPoint().x());
        return;
    }
    QListView::mouseMoveEvent(event);
}

void RawFileListView::mouseReleaseEvent(QMouseEvent* event) {
    if (scrubbingRow_ >= 0) {
        scrubbingRow_ = -1;
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void RawFileListView::seekTo(int row, int x) {
    const QRect bar = scrubBarRect(row);
    if (bar.width() <= 0) return;
    player_.seek(double(std::clamp(x - bar.left(), 0, bar.width())) / bar.width());
}

// ---- Panel --------------------------------------------------------------------------------------

RawFilesPanel::RawFilesPanel(korvel::ImportController& controller, ControllerBridge& bridge,
                             std::function<std::unique_ptr<korvel::AudioDevice>()> makeDevice, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("Raw Files"));
    setAccessibleName(QStringLiteral("Raw Files"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("RawFilesPanel, QStackedWidget { background: %1; }").arg(dk::DS::tolvaneBase().name()));
    if (!makeDevice) makeDevice = [] { return std::make_unique<QtAudioDevice>(); };
    player_ = std::make_unique<RawFileAudioPlayer>(controller.executor(), std::move(makeDevice));
    videos_ = new RawFileListModel(controller, *player_, false, this);
    audios_ = new RawFileListModel(controller, *player_, true, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeColumn(QStringLiteral("Video"), QStringLiteral("film"), videos_, false), 1);
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(dk::color::divider().name(QColor::HexArgb)));
    layout->addSpacing(12);
    layout->addWidget(divider);
    layout->addSpacing(12);
    layout->addWidget(makeColumn(QStringLiteral("Audio"), QStringLiteral("waveform"), audios_, true), 1);

    // A recording gone since the scan does not play: the note over the list says which and why.
    missingNote_ = new MissingMediaNote(audioList_, 24);
    missingNote_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Every change of the preview redraws the recordings' rows (the previewed one grows).
    connect(player_.get(), &RawFileAudioPlayer::changed, this, [this] {
        emit audios_->layoutChanged();
        if (auto* list = audioList_) list->viewport()->update();
        missingNote_->showFor({}, player_->unopenedFile());
    });
    connect(&bridge, &ControllerBridge::changed, this, [this](const QString& field) {
        if (field == QLatin1String("syncGroups") || field == QLatin1String("wildTracks") ||
            field == QLatin1String("scanResult"))
            refresh();
    });
    refresh();
}

RawFilesPanel::~RawFilesPanel() = default;

QWidget* RawFilesPanel::makeColumn(const QString& title, const QString& symbol, RawFileListModel* model, bool isAudio) {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    // Below the window buttons and the pane's tab bar.
    header->setContentsMargins(20, 99, 20, 10);
    header->setSpacing(6);
    auto* icon = new QLabel(column);
    icon->setPixmap(dk::symbolPixmap(symbol, 12, isAudio ? dk::color::accent() : dk::DS::textActive()));
    header->addWidget(icon);
    header->addWidget(makeLabel(title, "AvenirNext-Medium", 13, dk::DS::textActive(), column));
    QLabel* count = makeLabel(QString(), "AvenirNext-Regular", 12, dk::color::textTertiary(), column);
    count->setFont(monospaced(12));
    count->setAccessibleName(title + QStringLiteral(" files"));
    counts_[isAudio ? 1 : 0] = count;
    header->addWidget(count);
    header->addStretch(1);
    layout->addLayout(header);

    auto* rule = new QWidget(column);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(dk::color::divider().name(QColor::HexArgb)));
    auto* ruleRow = new QHBoxLayout;
    ruleRow->setContentsMargins(12, 0, 12, 0);
    ruleRow->addWidget(rule);
    layout->addLayout(ruleRow);

    QLabel* sub = makeLabel(QStringLiteral("NAME"), "AvenirNext-DemiBold", 12, dk::color::textTertiary(), column);
    sub->setFixedHeight(28);
    sub->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(sub);

    auto* stack = new QStackedWidget(column);
    stacks_[isAudio ? 1 : 0] = stack;
    QLabel* empty = makeLabel(QStringLiteral("No %1 files in this session.").arg(title.toLower()), "AvenirNext-Regular",
                              12, dk::color::textSecondary(), stack);
    empty->setAlignment(Qt::AlignCenter);
    auto* list = new RawFileListView(*model, *player_, stack);
    list->setAccessibleName(title + QStringLiteral(" files"));
    if (isAudio) audioList_ = list;
    stack->addWidget(empty);
    stack->addWidget(list);
    layout->addWidget(stack, 1);
    return column;
}

QLabel* RawFilesPanel::missingNote() const { return missingNote_; }

QString RawFilesPanel::columnCountText(bool isAudio) const { return counts_[isAudio ? 1 : 0]->text(); }

bool RawFilesPanel::showsEmptyText(bool isAudio) const { return stacks_[isAudio ? 1 : 0]->currentIndex() == 0; }

QString RawFilesPanel::positionText(double seconds, double duration) {
    return QString::asprintf("%.1fs / %.1fs", seconds, duration);
}

void RawFilesPanel::refresh() {
    RawFileLists lists = rawFileLists(controller_);
    // A previewed recording that left the session stops.
    if (const auto& playing = player_->currentAssetID();
        playing && std::none_of(lists.audios.begin(), lists.audios.end(),
                                [&](const korvel::MediaAsset& a) { return a.id() == *playing; }))
        player_->stop();
    counts_[0]->setText(QString::number(lists.videos.size()));
    counts_[1]->setText(QString::number(lists.audios.size()));
    stacks_[0]->setCurrentIndex(lists.videos.empty() ? 0 : 1);
    stacks_[1]->setCurrentIndex(lists.audios.empty() ? 0 : 1);
    videos_->setAssets(std::move(lists.videos));
    audios_->setAssets(std::move(lists.audios));
}

void RawFilesPanel::hideEvent(QHideEvent* event) {
    // Leaving the panel silences the preview.
    player_->stop();
    QWidget::hideEvent(event);
}

}  // namespace korvel::app
