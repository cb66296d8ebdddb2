// The expanded timeline as its kept, moved and hand-filled pictures show it, against painting
// every layer afresh and plainly (each waveform column filled on its own, every routing block,
// window and boundary drawn from the whole routing, the playhead in one fill) after each step:
// at the fitted zoom and at the deepest, through nudges of a frame and more, scrolls by whole
// points and by parts of one, with the clip locked and unlocked, over a routing drawn at random.
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "support/noise_peaks.h"
#include "timeline/kept_layer.h"
#include "timeline/mini_timeline_view.h"

namespace korvel::app {
namespace expanded_picture_testing {

constexpr double recordingSeconds = 240;
constexpr int channels = 4;

std::shared_ptr<const korvel::WaveformPeaks> noisePeaks(std::mt19937& random) {
    return testing::noisePeaks(recordingSeconds, 48000, channels, random, 11, 6);
}

// Blocks of 0.3 to 6 s that move between the channels (now and then none, or a hand-made
// override), and windows of 0.25 s in runs of 1 to 20 of one channel.
std::shared_ptr<const korvel::SmartAudioResult> randomRouting(std::mt19937& random) {
    korvel::SmartAudioResult result;
    for (int64_t t = 1; t <= channels; ++t) result.tracks.emplace_back(t);
    result.bestTrackIndex = 2;
    std::uniform_real_distribution<double> length(0.3, 6);
    std::uniform_int_distribution<int> track(0, channels);
    std::uniform_real_distribution<double> gain(0, 3);
    std::uniform_int_distribution<int> run(1, 20);
    for (double t = 0; t < recordingSeconds;) {
        korvel::BlockDecision block;
        block.startSeconds = t;
        block.endSeconds = std::min(t + length(random), recordingSeconds);
        block.activeTrack = track(random);
        block.kind = block.activeTrack == 1 ? korvel::BlockKind::boom : korvel::BlockKind::lav;
        block.gainMultiplier = gain(random);
        block.reason = random() % 9 == 0 ? "manual override" : "louder";
        result.blocks.push_back(block);
        t = block.endSeconds;
    }
    for (int i = 0; i * 0.25 < recordingSeconds;) {
        const int64_t best = 1 + static_cast<int64_t>(random() % channels);
        for (int n = run(random); n > 0 && i * 0.25 < recordingSeconds; --n, ++i) {
            result.windowedBestTracks.push_back({i * 0.25, i * 0.25 + 0.25, best});
        }
    }
    return std::make_shared<const korvel::SmartAudioResult>(std::move(result));
}

QImage rendered(MiniTimelineView& view) {
    QCoreApplication::sendPostedEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

// Where two pictures differ, for the failure message.
std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count++ == 0) {
                first << " first at " << x << "," << y << ": " << std::hex << a.pixel(x, y) << " against "
                      << b.pixel(x, y) << std::dec;
            }
        }
    }
    return std::to_string(count) + " pixels differ" + first.str();
}

// One step of what a person does to the timeline.
struct Step {
    const char* what;
    double scrollBy = 0;  // points
    double nudgeBy = 0;   // frames of 1/24 s
    bool toggleLock = false;
};

struct Walk {
    double zoomScale;
    std::vector<Step> steps;
};

TEST(ExpandedTimelinePictureTest, KeptAndMovedPicturesShowWhatPlainPaintingShows) {
    const std::vector<Walk> walks = {
        {1,
         {{"nudge a frame", 0, 1},
          {"nudge back", 0, -1},
          {"nudge ten frames", 0, 10},
          {"lock", 0, 0, true},
          {"nudge a frame while locked", 0, 1},
          {"unlock", 0, 0, true},
          {"nudge far", 0, -200}}},
        {64,
         {{"scroll a point", 1},
          {"scroll a point back", -1},
          {"scroll seven points", 7},
          {"scroll a part of a point", 0.4},
          {"scroll whole points after it", -3},
          {"nudge a frame", 0, 1},
          {"nudge back", 0, -1},
          {"lock", 0, 0, true},
          {"nudge three frames while locked", 0, 3},
          {"scroll forty points", 40},
          {"unlock", 0, 0, true},
          {"scroll far", 900}}},
    };
    for (const unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        const auto peaks = noisePeaks(random);
        const auto routing = randomRouting(random);
        for (const Walk& walk : walks) {
            korvel::TimelineZoomState zoom;
            zoom.clipDuration = recordingSeconds - 20;
            zoom.viewportWidth = 800;
            MiniTimelineView::Content content;
            content.videoFileName = QStringLiteral("A001C001.mov");
            content.audioFileName = QStringLiteral("T001.WAV");
            content.channelCount = channels;
            content.audioDurationSeconds = recordingSeconds;
            content.audioOffsetSeconds = 3.3;
            content.peaks = peaks;
            content.developerMode = true;
            content.smartAudio = routing;
            content.blocks = routing->blocks;
            MiniTimelineView view(&zoom);
            view.resize(800, view.height());
            view.setContent(content);
            view.setExpanded(true);
            zoom.zoomScale = walk.zoomScale;
            zoom.scrollOffset = std::max(0.0, (zoom.contentWidth() - zoom.viewportWidth) * 0.37);
            view.zoomChanged();
            // The playhead, with the band of its frame, over every row.
            const double playhead = zoom.clipSeconds(zoom.viewportWidth * 0.6);
            view.setPlayhead(playhead, 24);
            // The same view painted plainly from scratch.
            const auto plain = [&] {
                MiniTimelineView fresh(&zoom);
                fresh.resize(800, fresh.height());
                fresh.setContent(content);
                fresh.setExpanded(true);
                fresh.zoomChanged();
                fresh.setPlayhead(playhead, 24);
                setKeepsPictures(false);
                QImage image = rendered(fresh);
                setKeepsPictures(true);
                return image;
            };
            rendered(view);  // pictures to keep
            for (const Step& step : walk.steps) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << ", zoom " << walk.zoomScale << ", " << step.what);
                if (step.scrollBy != 0) {
                    zoom.scrollOffset += step.scrollBy;
                    view.zoomChanged();
                }
                if (step.nudgeBy != 0 || step.toggleLock) {
                    content.audioOffsetSeconds += step.nudgeBy / 24;
                    content.locked = content.locked != step.toggleLock;
                    view.setContent(content);
                }
                const QImage kept = rendered(view);
                const QImage again = rendered(view);
                const QImage expected = plain();
                EXPECT_TRUE(kept == expected) << difference(kept, expected);
                EXPECT_TRUE(again == expected) << difference(again, expected);
            }
        }
    }
}

}  // namespace expanded_picture_testing
}  // namespace korvel::app
