// A repaint of the detail timeline's waveform lane (all eight channels folded, 1600 pt wide)
// over the peaks of a one-hour, eight-channel, 48 kHz recording, at zoom 1 and at the deepest
// zoom (64). Target: under 8 ms each (Release).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "core/audio/waveform_peaks.h"
#include "timeline_waveform_view.h"

using namespace korvel;

namespace {

// Peaks as the computation leaves them, filled with noise instead of read from 4 GB of audio.
std::shared_ptr<const WaveformPeaks> hourOfPeaks() {
    WaveformPeaks peaks;
    peaks.channels = 8;
    peaks.sampleRate = 48000;
    peaks.frames = int64_t{48000} * 3600;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> level(0, 20000);
    int64_t framesPerBin = WaveformPeaks::baseFramesPerBin;
    for (int i = 0; i < WaveformPeaks::levelCount; ++i) {
        WaveformPeaks::Level step;
        step.framesPerBin = framesPerBin;
        step.bins = (peaks.frames + framesPerBin - 1) / framesPerBin;
        step.minMax.resize(static_cast<std::size_t>(step.bins * peaks.channels * 2));
        for (std::size_t v = 0; v < step.minMax.size(); v += 2) {
            step.minMax[v] = static_cast<int16_t>(-level(random));
            step.minMax[v + 1] = static_cast<int16_t>(level(random));
        }
        peaks.levels.push_back(std::move(step));
        framesPerBin *= WaveformPeaks::levelFactor;
    }
    return std::make_shared<const WaveformPeaks>(std::move(peaks));
}

void BM_WaveformLaneRepaint(benchmark::State& state) {
    static auto peaks = hourOfPeaks();
    TimelineZoomState zoom;
    zoom.viewportWidth = 1600;
    zoom.clipDuration = 3600;
    zoom.zoomScale = static_cast<double>(state.range(0));
    zoom.scrollOffset = zoom.contentWidth() / 2;  // the middle of the hour
    app::TimelineWaveformView view;
    view.resize(1600, 70);
    view.setZoom(&zoom);
    view.setPeaks(peaks);
    QImage image(1600, 70, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_WaveformLaneRepaint)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
