#pragma once
// The Smart Audio routing strip over the mini timeline's lanes: one painted tile per routed
// block, coloured by the kind of microphone that won it and named by its track, with the
// routing reason as tooltip and, for a manual override, a menu item that resets it. The strip
// is a single widget: it paints the tiles of the visible range and finds the one under the
// pointer by position.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/services/smart_audio/smart_audio_block_model.h"

class QMenu;

namespace korvel::app {

namespace BlockKindPalette {
QColor color(korvel::BlockKind kind);
QString shortLabel(korvel::BlockKind kind, int64_t track);
}  // namespace BlockKindPalette

using TrackLabels = std::map<int64_t, QString>;
using ResetOverride = std::function<void(double startSeconds, double endSeconds)>;

// Where one routed block lies on the strip and what it shows: its fill, the hand of a manual
// override and the label.
class BlockTile final {
  public:
    // Tiles narrower than this (or exactly this wide) have no room for their label.
    static constexpr double labelMinimumWidth = 28;

    BlockTile(const korvel::BlockDecision& block, QString label) : block_(block), label_(std::move(label)) {}
    static bool isManualOverride(const korvel::BlockDecision& block);
    static QString label(const korvel::BlockDecision& block, const TrackLabels& labels);
    // Fill opacity: full for a manual override, faint for silence, else 55 %.
    static double fillOpacity(const korvel::BlockDecision& block);

    // The tile's exact left edge and width in the strip's points.
    void place(double left, double width) {
        left_ = left;
        width_ = width;
    }
    double exactLeft() const { return left_; }
    double exactWidth() const { return width_; }
    // The whole pixels the tile touches, `height` high.
    QRect pixelRect(int height) const;
    int x() const { return pixelRect(0).x(); }
    bool showsLabel() const { return width_ > labelMinimumWidth && !label_.isEmpty(); }
    bool showsHand() const { return isManualOverride(block_); }
    const QString& label() const { return label_; }
    const korvel::BlockDecision& block() const { return block_; }

  private:
    korvel::BlockDecision block_;
    QString label_;
    double left_ = 0;
    double width_ = 0;
};

class RoutingStripView final : public QWidget {
    Q_OBJECT
  public:
    explicit RoutingStripView(QWidget* parent = nullptr);
    void setBlocks(std::vector<korvel::BlockDecision> blocks, double preRollSeconds,
                   double paddedDurationSeconds, TrackLabels labels, ResetOverride onReset = {});
    // Where the padded span lies in the strip's coordinates: it starts at `originX` and is
    // `totalWidth` points wide. Without it the span fills the strip.
    void setAxis(double originX, double totalWidth);
    const std::vector<BlockTile>& tiles() const { return tiles_; }

    // The tile under `point` (the last painted where tiles share a pixel), if any.
    std::optional<std::size_t> tileAt(QPoint point) const;
    // What the pointer at `point` is told: the routing reason over a tile, and the label,
    // reason, peak and gain over the tile's label.
    QString tooltipAt(QPoint point) const;
    // The menu a tile offers on a right click (empty unless a reset applies).
    std::unique_ptr<QMenu> contextMenu(std::size_t tile);
    // The invisible widget that stands over the hovered part of a tile and carries its tooltip.
    QWidget* hoverTarget() const { return hoverTarget_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void rebuildTiles();
    void placeTiles();
    // The part of the tile that shows the hand and, when it fits, the label.
    QRect contentRect(const BlockTile& tile) const;
    void hover(std::optional<QPoint> point);

    std::vector<korvel::BlockDecision> blocks_;
    double preRoll_ = 0;
    double padded_ = 0;
    TrackLabels labels_;
    ResetOverride onReset_;
    std::optional<std::pair<double, double>> axis_;
    std::vector<BlockTile> tiles_;
    // Bumped at every rebuild: a menu left open over a tile that is gone resets nothing.
    uint64_t generation_ = 0;
    QWidget* hoverTarget_;
    QRect hoverRect_;
};

}  // namespace korvel::app
