#include "routing_strip_view.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <cmath>

#include "design_kit/fonts.h"
#include "design_kit/icons.h"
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

BlockTile::BlockTile(const korvel::BlockDecision& block, TrackLabels labels, ResetOverride onReset,
                     QWidget* parent)
    : QWidget(parent), block_(block), labels_(std::move(labels)), onReset_(std::move(onReset)),
      contentRow_(new QWidget(this)) {
    const QString name = label(block_, labels_);
    const QString reason = QString::fromStdString(block_.reason);
    setAccessibleName(QStringLiteral("Routing block %1").arg(name));
    design_kit::Tooltip::install(this, reason);
    contentRow_->setAccessibleName(QStringLiteral("Routing block label"));
    design_kit::Tooltip::install(contentRow_, QStringLiteral("%1\n%2\nPeak %3 dB · gain ×%4")
                                                  .arg(name, reason)
                                                  .arg(block_.peakDB, 0, 'f', 1)
                                                  .arg(block_.gainMultiplier, 0, 'f', 2));
}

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

void BlockTile::setExactWidth(double width, double offset) {
    width_ = width;
    offset_ = offset;
    // The content row spans what the tile shows: the hand and, when it fits, the label.
    double rowWidth = showsHand() ? handSize : 0;
    if (showsLabel()) {
        rowWidth += (rowWidth > 0 ? contentSpacing : 0) +
                    QFontMetricsF(tileFont()).horizontalAdvance(label(block_, labels_));
    }
    contentRow_->setGeometry(QRectF(offset_ + contentInset, 0, std::max(rowWidth, 1.0), height()).toAlignedRect());
    update();
}

bool BlockTile::showsLabel() const {
    return width_ > labelMinimumWidth && !label(block_, labels_).isEmpty();
}

std::unique_ptr<QMenu> BlockTile::contextMenu() {
    // Unparented: the caller owns the menu, and tiles are rebuilt while a menu may still be open.
    auto menu = std::make_unique<QMenu>();
    if (isManualOverride(block_) && onReset_) {
        const double start = block_.startSeconds;
        const double end = block_.endSeconds;
        QAction* reset = menu->addAction(QStringLiteral("Reset to algorithm"));
        connect(reset, &QAction::triggered, this, [this, start, end] { onReset_(start, end); });
    }
    return menu;
}

void BlockTile::contextMenuEvent(QContextMenuEvent* event) {
    auto menu = contextMenu();
    if (!menu->actions().isEmpty()) menu->exec(event->globalPos());
}

void BlockTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF tile(offset_, 0, width_, height());
    painter.fillRect(tile, design_kit::withOpacity(BlockKindPalette::color(block_.kind), fillOpacity(block_)));
    const bool manual = isManualOverride(block_);
    if (manual) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), 1));
        // Inset half a point so the whole line lies on the tile's own pixels.
        painter.drawRect(tile.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    double x = offset_ + contentInset;
    if (manual) {
        const QPixmap hand = design_kit::symbolPixmap(QStringLiteral("hand.point.up.fill"), handSize, Qt::white);
        painter.drawPixmap(QPointF(x, (height() - handSize) / 2), hand);
        x += handSize + contentSpacing;
    }
    if (showsLabel()) {
        painter.setFont(tileFont());
        painter.setPen(Qt::white);
        painter.setClipRect(tile);
        painter.drawText(QRectF(x, 0, 1e4, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         label(block_, labels_));
    }
}

RoutingStripView::RoutingStripView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Routing strip"));
}

void RoutingStripView::setBlocks(std::vector<korvel::BlockDecision> blocks, double preRollSeconds,
                                 double paddedDurationSeconds, TrackLabels labels, ResetOverride onReset) {
    blocks_ = std::move(blocks);
    preRoll_ = preRollSeconds;
    padded_ = paddedDurationSeconds;
    labels_ = std::move(labels);
    onReset_ = std::move(onReset);
    rebuildTiles();
}

void RoutingStripView::setAxis(double originX, double totalWidth) {
    axis_ = std::pair{originX, totalWidth};
    placeTiles();
}

std::vector<BlockTile*> RoutingStripView::tiles() const { return tiles_; }

void RoutingStripView::rebuildTiles() {
    for (BlockTile* tile : tiles_) delete tile;
    tiles_.clear();
    if (padded_ > 0) {
        for (const auto& block : blocks_) {
            auto* tile = new BlockTile(block, labels_, onReset_, this);
            tile->show();
            tiles_.push_back(tile);
        }
    }
    placeTiles();
}

void RoutingStripView::placeTiles() {
    const double origin = axis_ ? axis_->first : 0;
    const double total = axis_ ? axis_->second : width();
    for (BlockTile* tile : tiles_) {
        const auto& block = tile->block();
        const double xStart = (preRoll_ + block.startSeconds) / padded_ * total;
        const double xEnd = (preRoll_ + block.endSeconds) / padded_ * total;
        const double w = std::max(xEnd - xStart, 0.0);
        // The widget covers whole pixels; the tile paints its exact width inside them.
        const double left = std::floor(origin + xStart);
        tile->setGeometry(static_cast<int>(left), 0, static_cast<int>(std::ceil(origin + xStart + w - left)), height());
        tile->setExactWidth(w, origin + xStart - left);
        // Tiles scrolled out of the strip are hidden, so a repaint at a deep zoom walks only the
        // few on screen.
        tile->setVisible(origin + xStart + w >= 0 && left <= width());
    }
}

void RoutingStripView::resizeEvent(QResizeEvent*) { placeTiles(); }

void RoutingStripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.25f));
}

}  // namespace korvel::app
