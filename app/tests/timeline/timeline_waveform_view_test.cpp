// The painted waveform lane: a recording placed at its offset on the clip's axis, per channel
// and folded, at zoom 1 and at the deepest zoom; the one-pass column walk and the kept picture
// against reading and filling each column on its own.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

#include "core/audio/audio_file.h"
#include "core/audio/waveform_peaks.h"
#include "support/noise_peaks.h"
#include "timeline/timeline_waveform_view.h"

namespace korvel::app {
namespace waveform_view_testing {

// Four seconds: channel 1 at +0.5 for the first two seconds then silent, channel 2 at −0.25.
std::shared_ptr<const korvel::WaveformPeaks> steppedRecording(const QTemporaryDir& dir) {
    const auto file = std::filesystem::path(dir.path().toStdString()) / "take.wav";
    auto writer = korvel::AudioFileWriter::create(file, 48000, 2);
    std::vector<float> frames(48000 * 4 * 2);
    for (std::size_t f = 0; f < frames.size() / 2; ++f) {
        frames[2 * f] = f < 48000 * 2 ? 0.5f : 0.f;
        frames[2 * f + 1] = -0.25f;
    }
    writer->write(frames);
    writer->commit();
    auto peaks = korvel::WaveformPeaks::compute(file);
    return peaks ? std::make_shared<const korvel::WaveformPeaks>(std::move(*peaks)) : nullptr;
}

TEST(TimelineWaveformViewTest, DrawsTheRecordingAtItsOffset) {
    QTemporaryDir dir;
    const auto peaks = steppedRecording(dir);
    ASSERT_TRUE(peaks);
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;  // 20 s padded over 800 pt: 40 pt a second
    TimelineWaveformView view;
    view.resize(800, 60);
    view.setZoom(&zoom);
    view.setPeaks(peaks);
    view.setOffsetSeconds(3);  // the recording covers clip 3…7 s: x 320…480

    EXPECT_EQ(view.columnRange(300), (std::pair{0.f, 0.f}));
    EXPECT_EQ(view.columnRange(500), (std::pair{0.f, 0.f}));
    view.setChannel(0);
    EXPECT_NEAR(view.columnRange(330).second, 0.5, 1e-3);
    EXPECT_NEAR(view.columnRange(420).second, 0.0, 1e-3);
    view.setChannel(1);
    EXPECT_NEAR(view.columnRange(420).first, -0.25, 1e-3);
    view.setChannel(TimelineWaveformView::allChannels);
    EXPECT_NEAR(view.columnRange(330).first, -0.25, 1e-3);
    EXPECT_NEAR(view.columnRange(330).second, 0.5, 1e-3);

    // What a person sees: strokes only where the recording lies, taller where it is loud.
    view.setColor(Qt::red);
    const QImage image = view.grab().toImage();
    auto strokeHeight = [&](int x) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) rows += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        return rows;
    };
    EXPECT_EQ(strokeHeight(300), 0);
    EXPECT_GT(strokeHeight(330), strokeHeight(420));
    EXPECT_GT(strokeHeight(420), 0);

    // The deepest zoom around the recording's start keeps the same values under each instant.
    zoom.zoomScale = 64;
    zoom.scrollOffset = (5 + 3) * zoom.pixelsPerSecond() - 400;  // clip 3 s at x 400
    EXPECT_EQ(view.columnRange(390), (std::pair{0.f, 0.f}));
    EXPECT_NEAR(view.columnRange(410).second, 0.5, 1e-3);
}

// Noise peaks with stretches of digital silence, as the computation would leave them.
std::shared_ptr<const korvel::WaveformPeaks> noisePeaks(double seconds, double rate, int channels, unsigned seed) {
    std::mt19937 random(seed);
    return testing::noisePeaks(seconds, rate, channels, random, 7, 5);
}

struct WalkCase {
    double zoomScale;
    double scrollFraction;  // of the content width
    double offsetSeconds;
    double origin;
    int channel;
};

const WalkCase walkCases[] = {
    {1, 0, 0, 0, TimelineWaveformView::allChannels},
    {1, 0.1, -3.3, 1, 1},
    {2.5, 0.4, 1.7, 0.5, TimelineWaveformView::allChannels},
    {13, 0.6, 0.01, 37, 0},
    {64, 0.5, -0.49, 1, 2},
    {64, 0.97, 2.25, 0, TimelineWaveformView::allChannels},
    {64, 0.2, 0, 0, 3},  // no such channel
};

// A 900-point view of a 40 s clip at the case's zoom, scroll, offset, origin and channel.
void setUpWalk(const WalkCase& c, korvel::TimelineZoomState& zoom, TimelineWaveformView& view,
               const std::shared_ptr<const korvel::WaveformPeaks>& peaks, int height) {
    zoom.viewportWidth = 900;
    zoom.clipDuration = 40;
    zoom.zoomScale = c.zoomScale;
    zoom.scrollOffset = zoom.contentWidth() * c.scrollFraction;
    view.resize(900, height);
    view.setZoom(&zoom);
    view.setPeaks(peaks);
    view.setOffsetSeconds(c.offsetSeconds);
    view.setViewportOrigin(c.origin);
    view.setChannel(c.channel);
}

TEST(TimelineWaveformViewTest, TheColumnWalkReadsWhatEachColumnReadsAlone) {
    const auto peaks = noisePeaks(47.3, 44100, 3, 5);
    for (const WalkCase& c : walkCases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoomScale << " channel " << c.channel);
        korvel::TimelineZoomState zoom;
        TimelineWaveformView view;
        setUpWalk(c, zoom, view, peaks, 50);
        TimelineWaveformView::ColumnWalk walk(view);
        int drawn = 0;
        for (int x = -5; x < 905; ++x) {
            ASSERT_EQ(walk.at(x), view.columnRange(x)) << "column " << x;
            drawn += view.columnRange(x) != std::pair{0.f, 0.f} ? 1 : 0;
        }
        if (c.channel < 3) {
            EXPECT_GT(drawn, 0);
        }
        // Asked backwards (a second dirty stretch left of the first) it finds its place again.
        for (const int x : {700, 12, 450, 449}) ASSERT_EQ(walk.at(x), view.columnRange(x)) << "column " << x;
    }
}

// Each column filled from its lowest to its highest sample as a 1 pt line with square ends.
QImage columnByColumn(const TimelineWaveformView& view, const QColor& color, QSize canvas, QPoint at,
                      const QColor& background, int ratio = 1) {
    QImage image(canvas * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.translate(at);
    const double middle = view.height() / 2.0, scale = view.height() / 2.0 - 1;
    for (int x = 0; x < view.width(); ++x) {
        const auto [lo, hi] = view.columnRange(x);
        if (lo == 0.f && hi == 0.f) continue;
        const double top = middle - std::max(hi * scale, 0.5);
        const double bottom = middle - std::min(lo * scale, -0.5);
        painter.fillRect(QRectF(x, top - 0.5, 1, bottom - top + 1), color);
    }
    return image;
}

TEST(TimelineWaveformViewTest, TheKeptPictureMatchesPaintingAfresh) {
    const auto peaks = noisePeaks(47.3, 48000, 2, 9);
    korvel::TimelineZoomState zoom;
    zoom.viewportWidth = 640;
    zoom.clipDuration = 40;
    zoom.zoomScale = 64;
    zoom.scrollOffset = zoom.contentWidth() * 0.3;
    TimelineWaveformView view;
    view.resize(640, 41);
    view.setZoom(&zoom);
    view.setPeaks(peaks);
    view.setOffsetSeconds(0.3);
    const QSize canvas(660, 50);
    const QPoint at(13, 7);
    const QColor background = QColor::fromRgb(20, 30, 40, 200);
    const auto rendered = [&](const QRegion& region = {}, int ratio = 1) {
        QImage image(canvas * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(background);
        view.render(&image, at, region, QWidget::DrawChildren);
        return image;
    };
    const QColor opaque = QColor::fromRgb(90, 200, 250), translucent = QColor::fromRgb(200, 30, 40, 150);
    view.setColor(opaque);
    EXPECT_TRUE(rendered() == columnByColumn(view, opaque, canvas, at, background));
    // Painted again with nothing changed, then after each thing the picture depends on.
    EXPECT_TRUE(rendered() == columnByColumn(view, opaque, canvas, at, background));
    zoom.scrollOffset += 3.5;
    EXPECT_TRUE(rendered() == columnByColumn(view, opaque, canvas, at, background));
    zoom.zoomScale = 2;
    EXPECT_TRUE(rendered() == columnByColumn(view, opaque, canvas, at, background));
    view.setColor(translucent);
    view.setChannel(1);
    EXPECT_TRUE(rendered() == columnByColumn(view, translucent, canvas, at, background));
    view.resize(500, 30);
    EXPECT_TRUE(rendered() == columnByColumn(view, translucent, canvas, at, background));
    // At twice the pixel density each column still covers what its fill covers.
    EXPECT_TRUE(rendered({}, 2) == columnByColumn(view, translucent, canvas, at, background, 2));
    EXPECT_TRUE(rendered() == columnByColumn(view, translucent, canvas, at, background));

    // A stretch repainted alone leaves the rest of the canvas as it was.
    const QRect stretch(100, 0, 40, 30);
    const QImage expected = columnByColumn(view, translucent, canvas, at, background);
    const QImage untouched = columnByColumn(view, Qt::transparent, canvas, at, background);
    const QImage partial = rendered(QRegion(stretch));
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = stretch.translated(at).contains(x, y);
            ASSERT_EQ(partial.pixel(x, y), (inside ? expected : untouched).pixel(x, y)) << x << "," << y;
        }
    }
}

// The kept picture, written row by row, against each column filled on its own, over the walk's
// zooms, scrolls, offsets, origins and channels, placed on the canvas at a whole-pixel shift.
TEST(TimelineWaveformViewTest, TheKeptPictureMatchesEachColumnFilledAloneAcrossZoomsAndOffsets) {
    const auto peaks = noisePeaks(47.3, 44100, 3, 5);
    const QColor color = QColor::fromRgb(120, 220, 90, 230);
    const QColor background = QColor::fromRgb(10, 20, 30, 255);
    for (const WalkCase& c : walkCases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoomScale << " channel " << c.channel << " offset "
                                          << c.offsetSeconds << " origin " << c.origin);
        korvel::TimelineZoomState zoom;
        TimelineWaveformView view;
        setUpWalk(c, zoom, view, peaks, 37);
        view.setColor(color);
        for (const QPoint at : {QPoint(0, 0), QPoint(5, 3)}) {
            const QSize canvas(910, 42);
            QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
            image.fill(background);
            view.render(&image, at, {}, QWidget::DrawChildren);
            const QImage expected = columnByColumn(view, color, canvas, at, background);
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << "," << y << " at " << at.x();
                }
            }
            // Half a point further: the picture is drawn again for the new scroll.
            zoom.scrollOffset += 0.5;
        }
    }
}

}  // namespace waveform_view_testing
}  // namespace korvel::app
