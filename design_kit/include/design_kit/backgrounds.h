#pragma once
// Widgets that wear the kit's translucent backgrounds: glass cards, edge-to-edge glass and the
// HUD backdrop. Put content into their layout; only the background is rounded, the content is
// not clipped.
#include <QColor>
#include <QSize>
#include <QWidget>
#include <optional>

#include "design_kit/tokens.h"

namespace design_kit {

// Gives `widget` the elevation's drop shadow (black at the elevation's opacity, blurred by its
// radius, offset downwards), drawn around it by a graphics effect.
void applyElevation(QWidget* widget, Elevation elevation);

class GlassFrame : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { regular, compact, edgeToEdge };

    explicit GlassFrame(Kind kind = Kind::regular, double cornerRadius = 14, double opacity = 0.3,
                        QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    double cornerRadius() const { return cornerRadius_; }
    double opacity() const { return opacity_; }
    void setCornerRadius(double radius);
    void setOpacity(double opacity);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
    double cornerRadius_;
    double opacity_;
};

class HudBackground : public QWidget {
    Q_OBJECT
  public:
    explicit HudBackground(QColor color = Qt::black, double opacity = 0.5,
                           QWidget* parent = nullptr);
    void setTint(const QColor& color, double opacity);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
    double opacity_;
};

// Makes `window` a frameless top-level window whose content reaches its top edge and that the
// kit's window buttons and grabber move, resize, minimise and zoom; with `minSize`, the window
// cannot be made smaller. Dragging within `resizeMargin` of an edge resizes it.
void configureFramelessWindow(QWidget* window, std::optional<QSize> minSize = std::nullopt,
                              int resizeMargin = 6);

}  // namespace design_kit
