#pragma once
// The Smart Audio routing strip over the mini timeline's lanes: one painted tile per routed
// block, coloured by the kind of microphone that won it and named by its track, with the
// routing reason as tooltip and, for a manual override, a menu item that resets it.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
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

// One routed block on the strip; it draws its fill, the hand of a manual override and the label.
class BlockTile final : public QWidget {
    Q_OBJECT
  public:
    // Tiles narrower than this (or exactly this wide) have no room for their label.
    static constexpr double labelMinimumWidth = 28;

    BlockTile(const korvel::BlockDecision& block, TrackLabels labels, ResetOverride onReset,
              QWidget* parent);
    static bool isManualOverride(const korvel::BlockDecision& block);
    static QString label(const korvel::BlockDecision& block, const TrackLabels& labels);
    // Fill opacity: full for a manual override, faint for silence, else 55 %.
    static double fillOpacity(const korvel::BlockDecision& block);
    // The tile's exact width in points, and where it starts inside its whole-pixel widget.
    void setExactWidth(double width, double offset = 0);
    double exactWidth() const { return width_; }
    bool showsLabel() const;
    bool showsHand() const { return isManualOverride(block_); }
    const korvel::BlockDecision& block() const { return block_; }
    // The menu the tile offers on a right click (empty unless a reset applies).
    std::unique_ptr<QMenu> contextMenu();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    korvel::BlockDecision block_;
    TrackLabels labels_;
    ResetOverride onReset_;
    double width_ = 0;
    double offset_ = 0;
    QWidget* contentRow_;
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
    std::vector<BlockTile*> tiles() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuildTiles();
    void placeTiles();

    std::vector<korvel::BlockDecision> blocks_;
    double preRoll_ = 0;
    double padded_ = 0;
    TrackLabels labels_;
    ResetOverride onReset_;
    std::optional<std::pair<double, double>> axis_;
    std::vector<BlockTile*> tiles_;
};

}  // namespace korvel::app
