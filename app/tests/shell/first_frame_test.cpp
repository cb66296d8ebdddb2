// The first frame's memory mapped at once: the first paint finds it mapped, and paints what a
// window left to map it page by page paints. The first frame painted with one helper thread
// paints what the usual pool paints, and the pool has its usual size again after it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <optional>
#include <vector>

#include "design_kit/painting.h"
#include "shell/first_paint.h"

namespace korvel::app {
namespace {

// The window's frame as it stands: where its pixels are, and how many of the pages under them
// are in memory (the kernel's own record of it, whatever touched them).
struct FrameState {
    const uchar* bits = nullptr;
    QSize size;
    long pages = 0;
    long mappedPages = 0;
};

FrameState frameStateOf(QWidget& window) {
    FrameState state;
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return state;
    const auto* frame = static_cast<const QImage*>(device);
    if (frame->sizeInBytes() <= 0) return state;
    state.bits = frame->constBits();
    state.size = frame->size();
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(state.bits) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(state.bits) + static_cast<std::uintptr_t>(frame->sizeInBytes());
    std::vector<unsigned char> mapped((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, mapped.data()) != 0) return state;
    state.pages = static_cast<long>(mapped.size());
    for (const unsigned char entry : mapped) state.mappedPages += entry & 1;
    return state;
}

// A window like the main one: the shell's ground under an opaque child. It notes its frame at its
// first exposure (after whatever else watches it), before anything is painted, and the frame its
// first paint draws into.
class FrameWatchWindow : public QWidget {
  public:
    FrameWatchWindow() {
        auto* child = new QWidget(this);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, QColor(40, 90, 200));
        child->setPalette(palette);
        child->setGeometry(300, 200, 500, 300);
    }

    // From the first exposure of the shown window on; watchers added later see it first.
    void watchFromExposure() { windowHandle()->installEventFilter(this); }

    std::optional<FrameState> atExposure;
    const uchar* paintedBits = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == windowHandle() && event->type() == QEvent::Expose && !atExposure) atExposure = frameStateOf(*this);
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        if (paintedBits == nullptr) paintedBits = frameStateOf(*this).bits;
        QPainter painter(this);
        design_kit::paintHudGround(painter, rect(), QColor(28, 29, 33), 0.95);
        painter.fillRect(QRect(20, 20, 200, 100), QColor(230, 120, 40));
    }
};

QImage frameOf(QWidget& window) {
    QPaintDevice* device = window.backingStore()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return {};
    return static_cast<QImage*>(device)->copy();
}

TEST(FirstFrame, ThePaintFindsTheFrameMappedAndPaintsTheSamePixels) {
    // The main window's default size: 1,125 pages of 4 KiB at four bytes a pixel.
    const QSize size(1440, 800);
    // A new window's first frame is memory the process has not touched. Earlier tests' windows
    // freed frames that the C library would hand out again, still mapped: it gives the pages
    // of its free blocks back to the system first (its settings stay as they are).
    malloc_trim(0);

    FrameWatchWindow plain;
    plain.resize(size);
    plain.show();
    plain.watchFromExposure();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.paintedBits != nullptr; }));

    // Asked for once it is shown, as the application does; it maps the frame as the window is
    // exposed, before the watch looks. What the first window's paint freed is given back too.
    malloc_trim(0);
    FrameWatchWindow mapped;
    mapped.resize(size);
    mapped.show();
    mapped.watchFromExposure();
    mapFirstFrameAtOnce(mapped);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mapped));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapped.paintedBits != nullptr; }));

    // Left alone, the window's frame is not there in memory when it is exposed: its paint maps
    // it page by page.
    ASSERT_TRUE(plain.atExposure);
    EXPECT_FALSE(plain.atExposure->size == size && plain.atExposure->pages > 0 &&
                 plain.atExposure->mappedPages == plain.atExposure->pages)
        << plain.atExposure->mappedPages << " of " << plain.atExposure->pages << " pages in memory";
    // Mapped ahead, the frame is there at the window's size with every page in memory, and the
    // paint draws into that very frame.
    ASSERT_TRUE(mapped.atExposure);
    EXPECT_EQ(mapped.atExposure->size, size);
    EXPECT_GT(mapped.atExposure->pages, 0);
    EXPECT_EQ(mapped.atExposure->mappedPages, mapped.atExposure->pages);
    EXPECT_EQ(mapped.paintedBits, mapped.atExposure->bits);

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
