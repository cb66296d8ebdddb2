// The painted waveform lane: a recording placed at its offset on the clip's axis, per channel
// and folded, at zoom 1 and at the deepest zoom.
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/audio/audio_file.h"
#include "core/audio/waveform_peaks.h"
#include "timeline_waveform_view.h"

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

}  // namespace waveform_view_testing
}  // namespace korvel::app
