#pragma once
// The picture a painted layer draws, kept while nothing it depends on changes, so that a repaint
// with nothing changed (an expose, the playhead's strip passing over it) is one copy, and a layer
// that only moved sideways by whole points (a scroll, a nudge at a deep zoom) copies what it
// still shows and draws only the columns that came into view. The layer is always drawn into
// the picture, so its look never depends on whether the picture was kept: a translucent layer
// blended into a clear picture and then onto what lies below rounds differently from one
// blended straight on. The owner drops the picture whenever one of its inputs changes, or
// tells it of a move; a new size is seen here. The picture stands for painting only where the
// painter shifts by whole pixels at one device pixel per point and blends plainly; anywhere
// else the layer paints directly.
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvel::app {

// Whether the timeline's layers keep, move and fill pictures of their own (the default). Off,
// each paints afresh, plainly, on every paint: the picture the shortcuts must match.
bool keepsPictures();
void setKeepsPictures(bool keep);

class KeptLayer {
  public:
    void drop() { kept_ = false; }

    // Everything the layer draws moved right by `dx` points, nothing else changed.
    void moveBy(double dx) {
        if (!kept_) return;
        if (dx != std::round(dx) || std::abs(dx + moved_) >= picture_.width()) {
            kept_ = false;
            return;
        }
        moved_ += static_cast<int>(dx);
    }

    // Paints the `dirty` part of `widget` with `draw(painter, rect)`, which draws what lies in
    // `rect` (and may draw more).
    template <typename Draw>
    void paint(QWidget& widget, const QRect& dirty, Draw&& draw) {
        paint(widget, dirty, draw, [](QPainter&, const QRect&) {});
    }

    // The same, with `drawOver` drawn straight onto the widget above the picture: text, whose
    // smoothing blends differently into a transparent picture than onto what lies below, and
    // what does not move with the layer's content.
    template <typename Draw, typename DrawOver>
    void paint(QWidget& widget, const QRect& dirty, Draw&& draw, DrawOver&& drawOver) {
        if (widget.size().isEmpty()) return;
        QPainter painter(&widget);
        if (!standsFor(painter)) {
            kept_ = false;
            draw(painter, dirty);
            drawOver(painter, dirty);
            return;
        }
        if (!kept_ || picture_.size() != widget.size() || !keepsPictures()) {
            if (picture_.size() != widget.size())
                picture_ = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
            redraw(widget, widget.rect(), draw);
            kept_ = true;
        } else if (moved_ != 0) {
            redraw(widget, shift(), draw);
        }
        moved_ = 0;
        painter.drawImage(dirty.topLeft(), picture_, dirty);
        drawOver(painter, dirty);
    }

    // Whether a picture in device pixels stands for painting with `painter`.
    static bool standsFor(const QPainter& painter) {
        const QTransform& device = painter.deviceTransform();
        return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
               device.dy() == std::floor(device.dy()) && painter.device()->devicePixelRatio() == 1 &&
               painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    }

  private:
    // Moves the kept columns by the pending move; answers the columns that came into view.
    QRect shift() {
        const int w = picture_.width();
        const int kept = w - std::abs(moved_);
        const qsizetype stride = picture_.bytesPerLine();
        uchar* bits = picture_.bits();
        const auto bytes = static_cast<std::size_t>(kept) * 4;
        for (int y = 0; y < picture_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            if (moved_ > 0) {
                std::memmove(line + moved_, line, bytes);
            } else {
                std::memmove(line, line - moved_, bytes);
            }
        }
        return moved_ > 0 ? QRect(0, 0, moved_, picture_.height()) : QRect(kept, 0, w - kept, picture_.height());
    }

    // Clears and draws `area` of the picture, drawing nothing outside it.
    template <typename Draw>
    void redraw(QWidget& widget, const QRect& area, Draw& draw) {
        QPainter into(&picture_);
        into.setCompositionMode(QPainter::CompositionMode_Source);
        into.fillRect(area, Qt::transparent);
        into.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (area != picture_.rect()) into.setClipRect(area);
        // What a painter on the widget starts with.
        into.setFont(widget.font());
        into.setPen(widget.palette().color(widget.foregroundRole()));
        draw(into, area);
    }

    QImage picture_;
    int moved_ = 0;  // the move still to apply to the kept picture
    bool kept_ = false;
};

}  // namespace korvel::app
