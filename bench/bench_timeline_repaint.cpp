// A repaint of the detail timeline's waveform lane (all eight channels folded, 1600 pt wide)
// over the peaks of a one-hour, eight-channel, 48 kHz recording, and of the whole mini
// timeline expanded into its eight channel rows in developer mode (routing strip, best-channel
// strip, hatch, envelope and won stretches over a routing of 2 s blocks and 0.25 s windows),
// each at zoom 1 and at the deepest zoom (64), the view on the middle of the hour. Target: under
// 8 ms each (Release). The lanes keep the picture they drew while nothing under it changes, so
// the *Scroll variants move the view by a point before each repaint (at the deepest zoom: at
// zoom 1 the hour fits and nothing scrolls) and the *Nudge variants move the recording by a
// frame, as the nudge buttons do, to time drawing the waveforms afresh.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <random>

#include "core/audio/waveform_peaks.h"
#include "timeline/mini_timeline_view.h"
#include "timeline/timeline_waveform_view.h"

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

void waveformLane(benchmark::State& state, bool scrolling) {
    static auto peaks = hourOfPeaks();
    TimelineZoomState zoom;
    zoom.viewportWidth = 1600;
    zoom.clipDuration = 3600;
    zoom.zoomScale = static_cast<double>(state.range(0));
    zoom.scrollOffset = std::max(0.0, (zoom.contentWidth() - zoom.viewportWidth) / 2);
    app::TimelineWaveformView view;
    view.resize(1600, 70);
    view.setZoom(&zoom);
    view.setPeaks(peaks);
    QImage image(1600, 70, QImage::Format_ARGB32_Premultiplied);
    double step = 1;
    for (auto _ : state) {
        if (scrolling) {
            zoom.scrollOffset += step;
            step = -step;
        }
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_WaveformLaneRepaint(benchmark::State& state) { waveformLane(state, false); }
void BM_WaveformLaneScroll(benchmark::State& state) { waveformLane(state, true); }
BENCHMARK(BM_WaveformLaneRepaint)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformLaneScroll)->Arg(64)->Unit(benchmark::kMillisecond);

// An hour routed in 2 s blocks that move between the eight channels, with 0.25 s windows.
std::shared_ptr<const SmartAudioResult> hourOfRouting() {
    SmartAudioResult result;
    for (int64_t t = 1; t <= 8; ++t) result.tracks.emplace_back(t);
    result.bestTrackIndex = 1;
    for (int i = 0; i < 1800; ++i) {
        BlockDecision block;
        block.startSeconds = i * 2.0;
        block.endSeconds = block.startSeconds + 2;
        block.activeTrack = 1 + (i / 3) % 8;
        block.kind = BlockKind::lav;
        block.gainMultiplier = 0.5 + (i % 7) * 0.25;
        block.reason = "louder lav";
        result.blocks.push_back(block);
    }
    for (int i = 0; i < 14400; ++i) {
        result.windowedBestTracks.push_back({i * 0.25, i * 0.25 + 0.25, 1 + (i / 12) % 8});
    }
    return std::make_shared<const SmartAudioResult>(std::move(result));
}

enum class TimelineChange { none, scroll, nudge };

void expandedTimeline(benchmark::State& state, TimelineChange change) {
    static auto peaks = hourOfPeaks();
    static auto routing = hourOfRouting();
    TimelineZoomState zoom;
    zoom.clipDuration = 3600;
    app::MiniTimelineView view(&zoom);
    view.resize(1600, view.height());
    zoom.viewportWidth = 1600;
    app::MiniTimelineView::Content content;
    content.videoFileName = QStringLiteral("A001C001.mov");
    content.audioFileName = QStringLiteral("T001.WAV");
    content.channelCount = 8;
    content.audioDurationSeconds = 3600;
    content.peaks = peaks;
    content.developerMode = true;
    content.smartAudio = routing;
    content.blocks = routing->blocks;
    view.setContent(content);
    view.setExpanded(true);
    zoom.zoomScale = static_cast<double>(state.range(0));
    zoom.scrollOffset = std::max(0.0, (zoom.contentWidth() - zoom.viewportWidth) / 2);
    view.zoomChanged();
    // A window's event loop drains what building the rows posted; without it every render
    // would search the stale queue.
    QCoreApplication::sendPostedEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    double step = 1;
    for (auto _ : state) {
        if (change == TimelineChange::scroll) {
            zoom.scrollOffset += step;
            step = -step;
            view.zoomChanged();
            QCoreApplication::sendPostedEvents();
        } else if (change == TimelineChange::nudge) {
            content.audioOffsetSeconds += step / 24;
            step = -step;
            view.setContent(content);
            QCoreApplication::sendPostedEvents();
        }
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
void BM_ExpandedTimelineRepaint(benchmark::State& state) {
    expandedTimeline(state, TimelineChange::none);
}
void BM_ExpandedTimelineScroll(benchmark::State& state) {
    expandedTimeline(state, TimelineChange::scroll);
}
void BM_ExpandedTimelineNudge(benchmark::State& state) {
    expandedTimeline(state, TimelineChange::nudge);
}
BENCHMARK(BM_ExpandedTimelineRepaint)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandedTimelineScroll)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandedTimelineNudge)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
