#include "drawn_text.h"

#include <QGraphicsOpacityEffect>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPoint>
#include <QRegion>
#include <QTextItem>
#include <QTransform>
#include <QWidget>
#include <QPointer>
#include <QPen>
#include <QBrush>
#include <QImage>
#include <QPixmap>
#include <climits>
#include <map>
#include <vector>

namespace design_kit::testing {

namespace {

// The colour most of an icon's solid pixels have: the colour it is drawn in, whatever its
// antialiased edge.
QColor mainColourOf(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (qAlpha(line[x]) >= 224) ++counts[line[x] | 0xff000000u];
    }
    QRgb most = 0;
    int mostCount = 0;
    for (const auto& [rgb, count] : counts)
        if (count > mostCount) most = rgb, mostCount = count;
    return mostCount > 0 ? QColor::fromRgba(most) : QColor(Qt::transparent);
}

// A paint engine that draws nothing and notes each text run handed to it, placed by the painter's
// transform at that moment, and each shape, stroke and image with the colour it is painted in.
class TextCatchingEngine final : public QPaintEngine {
  public:
    TextCatchingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<DrawnText> texts;
    QList<PaintedMark> marks;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
        if (state.state() & QPaintEngine::DirtyPen) pen_ = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush) brush_ = state.brush();
        if (state.state() & QPaintEngine::DirtyOpacity) opacity_ = state.opacity();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts << DrawnText{item.text(), transform_.mapRect(box)};
        marks << PaintedMark{PaintedMark::Kind::text, item.text(), seen(pen_.color()), {}};
    }
    void drawPixmap(const QRectF&, const QPixmap& pixmap, const QRectF&) override { image(pixmap.toImage()); }
    void drawImage(const QRectF&, const QImage& picture, const QRectF&, Qt::ImageConversionFlags) override {
        image(picture);
    }
    void drawTiledPixmap(const QRectF&, const QPixmap& pixmap, const QPointF&) override { image(pixmap.toImage()); }
    void drawPath(const QPainterPath&) override { shape(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode mode) override { mode == PolylineMode ? stroke() : shape(); }
    void drawPolygon(const QPoint*, int, PolygonDrawMode mode) override { mode == PolylineMode ? stroke() : shape(); }
    void drawRects(const QRectF*, int) override { shape(); }
    void drawRects(const QRect*, int) override { shape(); }
    void drawLines(const QLineF*, int) override { stroke(); }
    void drawLines(const QLine*, int) override { stroke(); }
    void drawEllipse(const QRectF&) override { shape(); }
    void drawEllipse(const QRect&) override { shape(); }
    void drawPoints(const QPointF*, int) override { stroke(); }
    void drawPoints(const QPoint*, int) override { stroke(); }
    Type type() const override { return QPaintEngine::User; }

  private:
    // An icon is at most this many pixels a side; a larger image is a picture (a video frame).
    static constexpr int iconSide = 96;

    QColor seen(QColor colour) const {
        colour.setAlphaF(colour.alphaF() * opacity_);
        return colour;
    }
    void shape() {
        if (brush_.style() == Qt::NoBrush) {
        } else if (const QGradient* gradient = brush_.gradient()) {
            PaintedMark mark{PaintedMark::Kind::fill, {}, {}, {}};
            for (const QGradientStop& stop : gradient->stops()) mark.gradient << seen(stop.second);
            marks << mark;
        } else if (brush_.style() == Qt::TexturePattern) {
            image(brush_.textureImage());
        } else {
            marks << PaintedMark{PaintedMark::Kind::fill, {}, seen(brush_.color()), {}};
        }
        stroke();
    }
    void stroke() {
        if (pen_.style() != Qt::NoPen && pen_.widthF() >= 0)
            marks << PaintedMark{PaintedMark::Kind::stroke, {}, seen(pen_.color()), {}};
    }
    void image(const QImage& picture) {
        if (picture.width() > iconSide || picture.height() > iconSide)
            marks << PaintedMark{PaintedMark::Kind::picture, {}, {}, {}};
        else
            marks << PaintedMark{PaintedMark::Kind::image, {}, seen(mainColourOf(picture)), {}};
    }

    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    qreal opacity_ = 1.0;
};

// A device the size and resolution of the control it stands in for, so that text is laid out
// as on screen.
class TextCatchingDevice final : public QPaintDevice {
  public:
    explicit TextCatchingDevice(const QWidget* control) : control_(control) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QList<DrawnText> texts() const { return engine_.texts; }
    QList<PaintedMark> marks() const { return engine_.marks; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return control_->width();
            case PdmHeight: return control_->height();
            case PdmWidthMM: return control_->widthMM();
            case PdmHeightMM: return control_->heightMM();
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmPhysicalDpiX: return control_->logicalDpiX();
            case PdmDpiY:
            case PdmPhysicalDpiY: return control_->logicalDpiY();
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
        }
    }

  private:
    const QWidget* control_;
    mutable TextCatchingEngine engine_;
};

// Runs `paint` with the finished fades of `control` and its children set aside: a widget that
// fades in or out is drawn through its opacity effect, which hands the device a picture of it
// rather than what it paints. Once the fade is done the effect draws the widget as it is; a widget
// still part-way through its fade keeps its effect and shows nothing yet.
template <typename Paint>
void withFinishedFadesAside(QWidget* control, const Paint& paint) {
    std::vector<QPointer<QGraphicsEffect>> opaque;
    QList<QWidget*> widgets = control->findChildren<QWidget*>();
    widgets.prepend(control);
    for (QWidget* widget : widgets) {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        if (fade && fade->isEnabled() && fade->opacity() >= 1.0) {
            fade->setEnabled(false);
            opaque.emplace_back(fade);
        }
    }
    paint();
    for (const QPointer<QGraphicsEffect>& effect : opaque)
        if (effect) effect->setEnabled(true);
}

}  // namespace

QList<DrawnText> drawnTexts(QWidget* control) {
    TextCatchingDevice device(control);
    withFinishedFadesAside(control, [&] { control->render(&device, QPoint(), QRegion(), QWidget::DrawChildren); });
    return device.texts();
}

QList<PaintedMark> paintedMarks(QWidget* control) {
    TextCatchingDevice device(control);
    withFinishedFadesAside(control, [&] {
        control->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    });
    return device.marks();
}

}  // namespace design_kit::testing
