#include "timeline/routing_strip_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
#include "design_kit/tokens.h"
#include "design_kit/tooltip.h"

namespace korvel::app {

namespace BlockKindPalette {
QColor color(korvel::BlockKind kind) {
    switch (kind) {
        case korvel::BlockKind::boom: return QColor::fromRgbF(0.30f, 0.65f, 0.95f);
        case korvel::BlockKind::lav: return QColor::fromRgbF(0.40f, 0.80f, 0.45f);
        case korvel::BlockKind::mix: return QColor::fromRgbF(0.65f, 0.65f, 0.65f);
        case korvel::BlockKind::silence: return QColor::fromRgbF(0.50f, 0.55f, 0.65f);
        case korvel::BlockKind::multiActiveWarn: return QColor::fromRgbF(0.95f, 0.55f, 0.20f);
    }
    return QColor::fromRgbF(0.65f, 0.65f, 0.65f);
}

QString shortLabel(korvel::BlockKind kind, int64_t track) {
    switch (kind) {
        case korvel::BlockKind::boom: return QStringLiteral("Boom");
        case korvel::BlockKind::lav: return QStringLiteral("Lav %1").arg(track);
        case korvel::BlockKind::mix: return QStringLiteral("Mix");
        case korvel::BlockKind::silence: return QStringLiteral("Room");
        case korvel::BlockKind::multiActiveWarn: return QStringLiteral("⚠ Multi");
    }
    return {};
}
}  // namespace BlockKindPalette

namespace routing_strip_parts {
constexpr double contentInset = 4;
constexpr double contentSpacing = 3;
constexpr double handSize = 8;

QFont tileFont() {
    QFont font = design_kit::systemFont(9, QFont::DemiBold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
}  // namespace routing_strip_parts
using namespace routing_strip_parts;

bool BlockTile::isManualOverride(const korvel::BlockDecision& block) {
    return block.reason.starts_with("manual override");
}

QString BlockTile::label(const korvel::BlockDecision& block, const TrackLabels& labels) {
    if (block.kind == korvel::BlockKind::multiActiveWarn) return QStringLiteral("⚠ Multi");
    if (block.activeTrack == 0) return QStringLiteral("—");
    if (const auto it = labels.find(block.activeTrack); it != labels.end() && !it->second.isEmpty()) {
        return it->second;
    }
    return BlockKindPalette::shortLabel(block.kind, block.activeTrack);
}

double BlockTile::fillOpacity(const korvel::BlockDecision& block) {
    if (isManualOverride(block)) return 1.0;
    return block.kind == korvel::BlockKind::silence ? 0.08 : 0.55;
}

QRect BlockTile::pixelRect(int height) const {
    const double left = std::floor(left_);
    return {static_cast<int>(left), 0, static_cast<int>(std::ceil(left_ + width_ - left)), height};
}

RoutingStripView::RoutingStripView(QWidget* parent) : QWidget(parent), hoverTarget_(new QWidget(this)) {
    setAccessibleName(QStringLiteral("Routing strip"));
    setMouseTracking(true);
    // The tooltips stand under the hovered tile, or its label, as they would under a widget of
    // their own; the strip itself takes the pointer's events.
    hoverTarget_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hoverTarget_->setGeometry(0, 0, 0, 0);
    hoverTarget_->setAccessibleName(QStringLiteral("Routing block"));
    design_kit::Tooltip::install(hoverTarget_, QString());
}

void RoutingStripView::setBlocks(std::vector<korvel::BlockDecision> blocks, double preRollSeconds,
                                 double paddedDurationSeconds, TrackLabels labels, ResetOverride onReset) {
    // The same blocks and names moved along the axis (a nudge) keep their tiles and only place
    // them anew: an hour holds thousands.
    const bool sameTiles = blocks == blocks_ && labels == labels_ && (paddedDurationSeconds > 0) == (padded_ > 0);
    blocks_ = std::move(blocks);
    preRoll_ = preRollSeconds;
    padded_ = paddedDurationSeconds;
    labels_ = std::move(labels);
    onReset_ = std::move(onReset);
    if (!sameTiles) return rebuildTiles();
    ++generation_;
    placeTiles();
}

void RoutingStripView::setAxis(double originX, double totalWidth) {
    axis_ = std::pair{originX, totalWidth};
    placeTiles();
}

void RoutingStripView::rebuildTiles() {
    ++generation_;
    tiles_.clear();
    if (padded_ > 0) {
        tiles_.reserve(blocks_.size());
        for (const auto& block : blocks_) tiles_.emplace_back(block, BlockTile::label(block, labels_));
    }
    placeTiles();
}

void RoutingStripView::placeTiles() {
    const double origin = axis_ ? axis_->first : 0;
    const double total = axis_ ? axis_->second : width();
    for (BlockTile& tile : tiles_) {
        const auto& block = tile.block();
        const double xStart = (preRoll_ + block.startSeconds) / padded_ * total;
        const double xEnd = (preRoll_ + block.endSeconds) / padded_ * total;
        tile.place(origin + xStart, std::max(xEnd - xStart, 0.0));
    }
    // The tile under a resting pointer may have moved away.
    hover(std::nullopt);
    update();
}

void RoutingStripView::resizeEvent(QResizeEvent*) { placeTiles(); }

QRect RoutingStripView::contentRect(const BlockTile& tile) const {
    double rowWidth = tile.showsHand() ? handSize : 0;
    if (tile.showsLabel()) {
        rowWidth += (rowWidth > 0 ? contentSpacing : 0) + QFontMetricsF(tileFont()).horizontalAdvance(tile.label());
    }
    const QRect row = QRectF(tile.exactLeft() + contentInset, 0, std::max(rowWidth, 1.0), height()).toAlignedRect();
    return row & tile.pixelRect(height());
}

std::optional<std::size_t> RoutingStripView::tileAt(QPoint point) const {
    if (!rect().contains(point)) return std::nullopt;
    for (std::size_t i = tiles_.size(); i-- > 0;) {
        if (tiles_[i].pixelRect(height()).contains(point)) return i;
    }
    return std::nullopt;
}

QString RoutingStripView::tooltipAt(QPoint point) const {
    const auto index = tileAt(point);
    if (!index) return {};
    const BlockTile& tile = tiles_[*index];
    const korvel::BlockDecision& block = tile.block();
    const QString reason = QString::fromStdString(block.reason);
    if (!contentRect(tile).contains(point)) return reason;
    return QStringLiteral("%1\n%2\nPeak %3 dB · gain ×%4")
        .arg(tile.label(), reason)
        .arg(block.peakDB, 0, 'f', 1)
        .arg(block.gainMultiplier, 0, 'f', 2);
}

void RoutingStripView::hover(std::optional<QPoint> point) {
    auto* tooltip = design_kit::Tooltip::of(hoverTarget_);
    QRect area;
    QString text;
    QString name;
    if (point) {
        if (const auto index = tileAt(*point)) {
            const BlockTile& tile = tiles_[*index];
            const QRect content = contentRect(tile);
            area = content.contains(*point) ? content : tile.pixelRect(height());
            text = tooltipAt(*point);
            name = content.contains(*point) ? QStringLiteral("Routing block label")
                                            : QStringLiteral("Routing block %1").arg(tile.label());
        }
    }
    if (area == hoverRect_ && text == tooltip->text()) return;
    tooltip->hoverLeft();
    hoverRect_ = area;
    hoverTarget_->setGeometry(area.isEmpty() ? QRect() : area & rect());
    hoverTarget_->setAccessibleName(name.isEmpty() ? QStringLiteral("Routing block") : name);
    tooltip->setText(text);
    if (!area.isEmpty()) tooltip->hoverEntered();
}

void RoutingStripView::mouseMoveEvent(QMouseEvent* event) {
    hover(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void RoutingStripView::leaveEvent(QEvent* event) {
    hover(std::nullopt);
    QWidget::leaveEvent(event);
}

std::unique_ptr<QMenu> RoutingStripView::contextMenu(std::size_t index) {
    // Unparented: the caller owns the menu, and tiles are rebuilt while a menu may still be open.
    auto menu = std::make_unique<QMenu>();
    if (index >= tiles_.size()) return menu;
    const korvel::BlockDecision& block = tiles_[index].block();
    if (BlockTile::isManualOverride(block) && onReset_) {
        const double start = block.startSeconds;
        const double end = block.endSeconds;
        QAction* reset = menu->addAction(QStringLiteral("Reset to algorithm"));
        connect(reset, &QAction::triggered, this, [this, start, end, generation = generation_] {
            if (generation == generation_ && onReset_) onReset_(start, end);
        });
    }
    return menu;
}

void RoutingStripView::contextMenuEvent(QContextMenuEvent* event) {
    const auto index = tileAt(event->pos());
    if (!index) {
        event->ignore();
        return;
    }
    auto menu = contextMenu(*index);
    if (menu->actions().isEmpty()) {
        event->ignore();
        return;
    }
    menu->exec(event->globalPos());
}

void RoutingStripView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.25f));
    const QRect dirty = event->rect();
    const int h = height();
    const double hd = h;
    const QFont font = tileFont();
    QPixmap hand;
    for (const BlockTile& tile : tiles_) {
        // Only the tiles in the visible range: at a deep zoom that is a handful of an hour's.
        const double left = tile.exactLeft();
        const double right = left + tile.exactWidth();
        if (right < dirty.left() || left > dirty.right() + 1) continue;
        const korvel::BlockDecision& block = tile.block();
        const QRectF area(left, 0, tile.exactWidth(), hd);
        painter.fillRect(area, design_kit::withOpacity(BlockKindPalette::color(block.kind), BlockTile::fillOpacity(block)));
        const bool manual = tile.showsHand();
        const bool labelled = tile.showsLabel();
        if (!manual && !labelled) continue;
        painter.save();
        painter.setClipRect(tile.pixelRect(h));
        if (manual) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), 1));
            // Inset half a point so the whole line lies on the tile's own pixels.
            painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        double x = left + contentInset;
        if (manual) {
            if (hand.isNull()) hand = design_kit::symbolPixmap(QStringLiteral("hand.point.up.fill"), handSize, Qt::white);
            painter.drawPixmap(QPointF(x, (hd - handSize) / 2), hand);
            x += handSize + contentSpacing;
        }
        if (labelled) {
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.setClipRect(area, Qt::IntersectClip);
            painter.drawText(QRectF(x, 0, 1e4, hd), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tile.label());
        }
        painter.restore();
    }
}

}  // namespace korvel::app
