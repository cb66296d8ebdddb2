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
#include <climits>
#include <vector>

namespace design_kit::testing {

namespace {

// A paint engine that draws nothing and notes each text run handed to it, placed by the painter's
// transform at that moment.
class TextCatchingEngine final : public QPaintEngine {
  public:
    TextCatchingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<DrawnText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts << DrawnText{item.text(), transform_.mapRect(box)};
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    Type type() const override { return QPaintEngine::User; }

  private:
    QTransform transform_;
};

// A device the size and resolution of the control it stands in for, so that text is laid out
// as on screen.
class TextCatchingDevice final : public QPaintDevice {
  public:
    explicit TextCatchingDevice(const QWidget* control) : control_(control) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QList<DrawnText> texts() const { return engine_.texts; }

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

}  // namespace

QList<DrawnText> drawnTexts(QWidget* control) {
    // A widget that fades in or out is drawn through its opacity effect, which hands the device a
    // picture of it rather than its texts. Once the fade is done the effect draws the widget as it
    // is, so it is set aside while the texts are caught; a widget still part-way through its
    // fade keeps its effect and shows no texts yet.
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
    TextCatchingDevice device(control);
    control->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const QPointer<QGraphicsEffect>& effect : opaque)
        if (effect) effect->setEnabled(true);
    return device.texts();
}

}  // namespace design_kit::testing
