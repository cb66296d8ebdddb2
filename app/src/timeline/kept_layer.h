#pragma once
// The picture a painted layer last drew, kept while nothing it depends on changes, so that a
// repaint with nothing changed (an expose, the playhead's strip passing over it) is one copy.
// The owner drops it whenever one of its inputs changes; a new size is seen here. The first
// paint after a change paints directly, as a layer that changes on every frame (a scroll, a
// drag) gains nothing from a picture; the one after it keeps one. The picture stands for
// painting afresh only where the painter shifts by whole pixels at one device pixel per point
// and blends plainly; anywhere else the layer paints directly.
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace korvel::app {

class KeptLayer {
  public:
    void drop() {
        kept_ = false;
        changed_ = true;
    }

    // Paints the `dirty` part of `widget` with `draw(painter, rect)`, which draws what lies in
    // `rect` (all of the widget when the picture is drawn).
    template <typename Draw>
    void paint(QWidget& widget, const QRect& dirty, Draw&& draw) {
        paint(widget, dirty, draw, [](QPainter&, const QRect&) {});
    }

    // The same, with `drawOver` drawn straight onto the widget above the picture: text, whose
    // smoothing blends differently into a transparent picture than onto what lies below.
    template <typename Draw, typename DrawOver>
    void paint(QWidget& widget, const QRect& dirty, Draw&& draw, DrawOver&& drawOver) {
        QPainter painter(&widget);
        if (changed_ || painted_ != widget.size() || !standsFor(painter)) {
            changed_ = false;
            painted_ = widget.size();
            kept_ = false;
            draw(painter, dirty);
            drawOver(painter, dirty);
            return;
        }
        if (!kept_) {
            if (picture_.size() != widget.size())
                picture_ = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
            picture_.fill(Qt::transparent);
            QPainter into(&picture_);
            // What a painter on the widget starts with.
            into.setFont(widget.font());
            into.setPen(widget.palette().color(widget.foregroundRole()));
            draw(into, widget.rect());
            kept_ = true;
        }
        painter.drawImage(dirty.topLeft(), picture_, dirty);
        drawOver(painter, dirty);
    }

  private:
    static bool standsFor(const QPainter& painter) {
        const QTransform& device = painter.deviceTransform();
        return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
               device.dy() == std::floor(device.dy()) && painter.device()->devicePixelRatio() == 1 &&
               painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    }

    QImage picture_;
    QSize painted_;  // the size of the last paint
    bool kept_ = false;
    bool changed_ = true;
};

}  // namespace korvel::app
