// The window's ground: black with the HUD backdrop over it, written row by row where it can be,
// against the same ground painted through QPainter.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <string>

#include "design_kit/painting.h"

namespace design_kit {
namespace {

// An image of opaque pixels that differ from their neighbours, so that a pixel written where
// nothing should be, or left where something should, shows.
QImage noise(QSize size, QImage::Format format) {
    QImage image(size, QImage::Format_RGB32);
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] = 0xff000000u | (state & 0xffffffu);
        }
    }
    return image.convertToFormat(format);
}

std::string firstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size() || actual.format() != expected.format()) return "other size or format";
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                       QString::number(actual.pixel(x, y), 16).toStdString() + " instead of " +
                       QString::number(expected.pixel(x, y), 16).toStdString();
    return "none";
}

TEST(HudGround, PaintsTheSamePixelsAsBlackWithTheBackdropBlendedOver) {
    struct Case {
        const char* what;
        QSize deviceSize;
        double ratio;
        QImage::Format format;
        QPointF offset;
        QRectF rect;
        QColor color;
        double opacity;
        bool inRows;
    };
    const QColor shellBase(28, 29, 33);
    const Case cases[] = {
        {"the main window's size", {1440, 800}, 1, QImage::Format_RGB32, {}, {0, 0, 1440, 800}, shellBase, 0.95, true},
        {"below a menu bar", {1440, 800}, 1, QImage::Format_ARGB32_Premultiplied, {0, 24}, {0, 0, 1440, 776}, shellBase, 0.95, true},
        {"twice as dense", {75, 47}, 2, QImage::Format_ARGB32_Premultiplied, {3, 5}, {0, 0, 20, 10}, QColor(200, 40, 10, 128), 0.6, true},
        {"one and a half", {160, 100}, 1.5, QImage::Format_ARGB32, {2, 2}, {0, 0, 40, 30}, shellBase, 1, true},
        {"a single pixel", {4, 4}, 1, QImage::Format_RGB32, {1, 2}, {0, 0, 1, 1}, QColor(255, 255, 255), 0.5, true},
        {"beyond the image", {64, 48}, 1, QImage::Format_RGB32, {}, {-10, -7, 500, 300}, shellBase, 0.95, true},
        {"the backdrop fully transparent", {30, 200}, 1, QImage::Format_RGB32, {}, {0, 0, 30, 200}, shellBase, 0, true},
        {"edges between pixels", {100, 80}, 1.25, QImage::Format_ARGB32_Premultiplied, {1, 1}, {0, 0, 33, 17}, shellBase, 0.95, false},
        {"half-pixel rectangle", {60, 60}, 1, QImage::Format_RGB32, {}, {0.5, 0.5, 20, 20}, shellBase, 0.95, false},
        {"24-bit pixels", {50, 40}, 1, QImage::Format_RGB888, {}, {0, 0, 50, 40}, shellBase, 0.95, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage expected = noise(c.deviceSize, c.format);
        expected.setDevicePixelRatio(c.ratio);
        QImage actual = expected.copy();
        {
            QPainter painter(&expected);
            painter.translate(c.offset);
            painter.fillRect(c.rect, Qt::black);
            paintHudBackground(painter, c.rect, c.color, c.opacity);
        }
        {
            QPainter painter(&actual);
            painter.translate(c.offset);
            EXPECT_EQ(writesHudGroundInRows(painter, c.rect), c.inRows);
            paintHudGround(painter, c.rect, c.color, c.opacity);
        }
        EXPECT_TRUE(actual == expected) << firstDifference(actual, expected);
    }

    // The painter's own clip keeps the ordinary path, and the ground stays inside it.
    QImage expected = noise({120, 90}, QImage::Format_RGB32);
    QImage actual = expected.copy();
    for (QImage* image : {&expected, &actual}) {
        QPainter painter(image);
        painter.setClipRect(QRect(10, 20, 50, 30));
        if (image == &expected) {
            painter.fillRect(QRectF(0, 0, 120, 90), Qt::black);
            paintHudBackground(painter, QRectF(0, 0, 120, 90), shellBase, 0.95);
        } else {
            EXPECT_FALSE(writesHudGroundInRows(painter, QRectF(0, 0, 120, 90)));
            paintHudGround(painter, QRectF(0, 0, 120, 90), shellBase, 0.95);
        }
    }
    EXPECT_TRUE(actual == expected) << firstDifference(actual, expected);
}

// A window whose ground is a child below a strip of its own, as the shell lies below the menu
// bar, with an opaque child over the ground, as the shell's card and content lie over it.
class Ground : public QWidget {
  public:
    using QWidget::QWidget;
    int grounds = 0;
    int groundsInRows = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ++grounds;
        if (writesHudGroundInRows(painter, rect())) ++groundsInRows;
        paintHudGround(painter, rect(), QColor(28, 29, 33), 0.95);
    }
};

class GroundWindow : public QWidget {
  public:
    static constexpr QColor stripColor{10, 60, 90};
    static constexpr QColor childColor{0, 200, 0};

    GroundWindow() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        ground = new Ground(this);
        ground->setGeometry(0, 24, 420, 236);
        child = new QWidget(ground);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, childColor);
        child->setPalette(palette);
        child->setGeometry(100, 60, 200, 120);
    }
    Ground* ground;
    QWidget* child;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), stripColor); }
};

TEST(HudGround, AWindowsFrameGetsTheGroundInRowsAndARepaintWritesOnlyItsPart) {
    GroundWindow window;
    window.resize(420, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPaintDevice* device = window.backingStore()->paintDevice();
    ASSERT_EQ(device->devType(), QInternal::Image);
    QImage& frame = *static_cast<QImage*>(device);

    QImage expected(frame.size(), frame.format());
    {
        QPainter painter(&expected);
        painter.fillRect(window.rect(), GroundWindow::stripColor);
        painter.translate(window.ground->pos());
        painter.fillRect(window.ground->rect(), Qt::black);
        paintHudBackground(painter, window.ground->rect(), QColor(28, 29, 33), 0.95);
        painter.fillRect(window.child->geometry(), GroundWindow::childColor);
    }
    window.repaint();
    EXPECT_GT(window.ground->grounds, 0);
    EXPECT_EQ(window.ground->groundsInRows, window.ground->grounds);
    EXPECT_TRUE(frame == expected) << firstDifference(frame, expected);

    // A repaint of a strip across the child: the ground paints its part of the strip around the
    // child, and nothing outside the strip is touched.
    const QImage before = frame.copy();
    frame.fill(Qt::magenta);
    const QRect strip(0, 100, 420, 20);
    window.repaint(strip);
    const QRect childInWindow = window.child->geometry().translated(window.ground->pos());
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (childInWindow.contains(x, y)) continue;
            const QRgb wanted = strip.contains(x, y) ? before.pixel(x, y) : QColor(Qt::magenta).rgb();
            ASSERT_EQ(frame.pixel(x, y), wanted) << "at (" << x << ", " << y << ")";
        }
}

}  // namespace
}  // namespace design_kit
