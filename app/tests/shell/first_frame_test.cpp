// The first frame's memory mapped at once: the first paint finds it mapped, and paints what a
// window left to map it page by page paints. The first frame painted with one helper thread
// paints what the usual pool paints, and the pool has its usual size again after it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include "design_kit/painting.h"
#include "shell/first_paint.h"

namespace korvel::app {
namespace {

long minorFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A window like the main one: the shell's ground under an opaque child. It counts the minor
// faults from the start of its first exposure (after whatever else watches it) to the end of its
// first paint, which covers making the frame, its background and its contents.
class CountingWindow : public QWidget {
  public:
    CountingWindow() {
        auto* child = new QWidget(this);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, QColor(40, 90, 200));
        child->setPalette(palette);
        child->setGeometry(300, 200, 500, 300);
    }

    // From the first exposure of the shown window on; watchers added later see it first.
    void countFromExposure() { windowHandle()->installEventFilter(this); }

    long faults = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == windowHandle() && event->type() == QEvent::Expose && faultsAtExposure_ < 0)
            faultsAtExposure_ = minorFaultsOfThisThread();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        design_kit::paintHudGround(painter, rect(), QColor(28, 29, 33), 0.95);
        painter.fillRect(QRect(20, 20, 200, 100), QColor(230, 120, 40));
        if (faults < 0 && faultsAtExposure_ >= 0) faults = minorFaultsOfThisThread() - faultsAtExposure_;
    }

  private:
    long faultsAtExposure_ = -1;
};

QImage frameOf(QWidget& window) {
    QPaintDevice* device = window.backingStore()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return {};
    return static_cast<QImage*>(device)->copy();
}

TEST(FirstFrame, ThePaintFindsTheFrameMappedAndPaintsTheSamePixels) {
    // The main window's default size: 1,125 pages of 4 KiB at four bytes a pixel.
    const QSize size(1440, 800);
    const long pages = static_cast<long>(size.width()) * size.height() * 4 / sysconf(_SC_PAGESIZE);
    // Each frame is memory the process never touched, as a new window's first frame is in a
    // process that has drawn nothing that big: the C library would otherwise hand out the
    // frames earlier tests' windows freed, mapped already, once freeing one has raised its
    // threshold for mapping memory afresh above a frame's size. (A sanitizer's allocator maps
    // each allocation this big afresh anyway.)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    CountingWindow plain;
    plain.resize(size);
    plain.show();
    plain.countFromExposure();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.faults >= 0; }));

    // Asked for once it is shown, as the application does; it maps before the count starts.
    CountingWindow mapped;
    mapped.resize(size);
    mapped.show();
    mapped.countFromExposure();
    mapFirstFrameAtOnce(mapped);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mapped));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped.faults >= 0; }));

    // Left alone, the paint maps the frame page by page; mapped ahead, it finds it done and
    // takes only the faults of the rest of its work (the first paint of a window takes a few
    // hundred besides the frame's).
    EXPECT_GT(plain.faults, pages);
    EXPECT_LT(mapped.faults, pages / 4) << "of " << pages << " pages; unmapped " << plain.faults;
    EXPECT_GT(plain.faults - mapped.faults, pages * 3 / 4);

    const QImage plainFrame = frameOf(plain), mappedFrame = frameOf(mapped);
    ASSERT_EQ(mappedFrame.size(), size);
    EXPECT_TRUE(mappedFrame == plainFrame);
}

// A card over the whole window, translucent and rounded with a dashed edge: fills the raster
// painter splits into rows for the thread pool. Notes the pool's limit as its first frame paints.
class CardWindow : public QWidget {
  public:
    int poolLimitAtFirstPaint = -1;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (poolLimitAtFirstPaint < 0) poolLimitAtFirstPaint = QThreadPool::globalInstance()->maxThreadCount();
        QPainter painter(this);
        painter.fillRect(rect(), QColor(20, 21, 24));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(60, 120, 200, 190));
        painter.setPen(QPen(QColor(255, 255, 255, 120), 1.5, Qt::DashLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(10.5, 10.5, -10.5, -10.5), 14, 14);
        painter.setBrush(QColor(240, 140, 40, 120));
        painter.drawEllipse(QRectF(200.3, 100.7, 900, 600));
    }
};

TEST(FirstFrame, OneHelperPaintsTheSamePixelsAndThePoolGetsItsSizeBack) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int usual = pool->maxThreadCount();
    const QSize size(1440, 800);

    CardWindow limited;
    limited.resize(size);
    paintFirstFrameWithOneHelper(limited);
    EXPECT_EQ(pool->maxThreadCount(), 1);
    limited.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&limited));
    ASSERT_TRUE(QTest::qWaitFor([&] { return limited.poolLimitAtFirstPaint >= 0 && pool->maxThreadCount() == usual; }));
    EXPECT_EQ(limited.poolLimitAtFirstPaint, 1);

    // The same window painted with the pool as it usually is.
    CardWindow usualPool;
    usualPool.resize(size);
    usualPool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&usualPool));
    ASSERT_TRUE(QTest::qWaitFor([&] { return usualPool.poolLimitAtFirstPaint >= 0; }));
    EXPECT_EQ(usualPool.poolLimitAtFirstPaint, usual);

    const QImage limitedFrame = frameOf(limited), usualFrame = frameOf(usualPool);
    ASSERT_EQ(limitedFrame.size(), size);
    EXPECT_TRUE(limitedFrame == usualFrame);
}

}  // namespace
}  // namespace korvel::app
