// The mini timeline: its height collapsed and expanded, with the routing strip row, the ruler's
// ticks and seek clicks, the rows placed on the zoom axis, and the Control + wheel zoom steps.
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

#include "core/audio/audio_file.h"
#include "timeline/mini_timeline_view.h"
#include "timeline/timeline_overlays.h"
#include "timeline/channel_row_views.h"
#include "timeline/timeline_waveform_view.h"
#include "support/user_input.h"

namespace korvel::app {
namespace mini_timeline_testing {

std::shared_ptr<const korvel::WaveformPeaks> twoChannelTone(const QTemporaryDir& dir, double seconds) {
    const auto file = std::filesystem::path(dir.path().toStdString()) / "take.wav";
    auto writer = korvel::AudioFileWriter::create(file, 48000, 2);
    std::vector<float> frames(static_cast<std::size_t>(48000 * seconds) * 2);
    for (std::size_t f = 0; f < frames.size() / 2; ++f) {
        frames[2 * f] = 0.6f;
        frames[2 * f + 1] = -0.3f;
    }
    writer->write(frames);
    writer->commit();
    auto peaks = korvel::WaveformPeaks::compute(file);
    return peaks ? std::make_shared<const korvel::WaveformPeaks>(std::move(*peaks)) : nullptr;
}

MiniTimelineView::Content twoChannelContent() {
    MiniTimelineView::Content content;
    content.videoFileName = QStringLiteral("A001C003.mov");
    content.displayName = QStringLiteral("14A-3");
    content.audioFileName = QStringLiteral("T014.WAV");
    content.channelCount = 2;
    content.audioDurationSeconds = 4;
    content.audioOffsetSeconds = 3;
    return content;
}

void wheel(QWidget& widget, double deltaY, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(100, 50), widget.mapToGlobal(QPointF(100, 50)), QPoint(0, static_cast<int>(deltaY)),
                      QPoint(), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(MiniTimelineViewTest, HeightCollapsedExpandedAndWithTheRoutingStrip) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    auto content = twoChannelContent();
    view.setContent(content);
    EXPECT_EQ(view.height(), 192);
    view.setExpanded(true);
    EXPECT_EQ(view.height(), 247);
    EXPECT_EQ(view.waveformLanes().size(), 2u);
    // Routing blocks count only in developer mode.
    content.blocks = {korvel::BlockDecision{}};
    view.setContent(content);
    EXPECT_EQ(view.height(), 247);
    EXPECT_FALSE(view.showsRoutingStrip());
    content.developerMode = true;
    view.setContent(content);
    EXPECT_EQ(view.height(), 266);
    EXPECT_EQ(view.ruler()->y(), 19);
    // A recording without a channel count has one row.
    content.channelCount = 0;
    content.developerMode = false;
    view.setContent(content);
    EXPECT_EQ(view.height(), 182);
}

TEST(MiniTimelineViewTest, TheDisclosureButtonExpandsIntoOneLanePerChannel) {
    QTemporaryDir dir;
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;  // 20 s padded over 800 pt: 40 pt a second
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    auto content = twoChannelContent();
    content.peaks = twoChannelTone(dir, 4);
    ASSERT_TRUE(content.peaks);
    view.setContent(content);
    view.show();
    bool reported = false;
    QObject::connect(&view, &MiniTimelineView::expandedChanged, [&](bool expanded) { reported = expanded; });
    EXPECT_EQ(view.audioBlock()->channelCountText(), QStringLiteral("2ch"));
    EXPECT_EQ(view.audioBlock()->disclosureButton()->accessibleName(), QStringLiteral("Expand channels"));
    EXPECT_TRUE(testing::click(view.audioBlock()->disclosureButton()));
    EXPECT_TRUE(reported);
    EXPECT_EQ(view.height(), 247);
    EXPECT_EQ(view.audioBlock()->disclosureButton()->accessibleName(), QStringLiteral("Collapse channels"));
    // Clip 3…7 s after a 5 s pre-roll: x 320…480; the block and the lanes sit under it.
    EXPECT_EQ(view.audioBlock()->geometry(), QRect(320, 88, 160, 28 + 125));
    EXPECT_EQ(view.videoLane()->geometry(), QRect(200, 25, 400, 60));
    // One 60 pt row per channel, 5 pt apart; each row's waveform sits under its 14 pt header.
    const auto rows = view.channelRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->geometry(), QRect(320, 116, 160, 60));
    EXPECT_EQ(rows[1]->y(), 181);
    const auto lanes = view.waveformLanes();
    ASSERT_EQ(lanes.size(), 2u);
    const QPoint lane0 = lanes[0]->mapTo(&view, QPoint(0, 0));
    EXPECT_EQ(lane0.y(), 130);
    // The lane reads the recording at the timeline's viewport x, wherever the row starts.
    EXPECT_NEAR(lanes[0]->columnRange(400 - lane0.x()).second, 0.6, 1e-3);
    EXPECT_NEAR(lanes[1]->columnRange(400 - lanes[1]->mapTo(&view, QPoint(0, 0)).x()).first, -0.3, 1e-3);

    // Channel 1's lane is drawn in its track colour inside the block, and nothing outside it.
    const QImage image = view.grab().toImage();
    const QColor inside = image.pixelColor(400, 116 + 30);
    EXPECT_GT(inside.blue(), 200);
    EXPECT_GT(inside.green(), 170);
    const QColor outside = image.pixelColor(700, 116 + 30);
    EXPECT_LT(outside.blue(), 40);
}

// Each expanded channel row draws its own channel: in a shown window, after a click on the
// disclosure button, the height drawn in each row's colour is the height of that channel's
// peaks in the recording, read back from the pixels.
TEST(MiniTimelineViewTest, EachChannelRowDrawsThePeaksOfItsOwnChannel) {
    const float amplitudes[] = {0.2f, 0.9f, 0.5f};
    constexpr int channels = 3;
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "take.wav";
    {
        auto writer = korvel::AudioFileWriter::create(file, 48000, channels);
        std::vector<float> frames(48000 * 4 * channels);
        for (std::size_t f = 0; f < frames.size() / channels; ++f)
            for (int c = 0; c < channels; ++c) frames[f * channels + c] = (f % 2 ? -1.f : 1.f) * amplitudes[c];
        writer->write(frames);
        writer->commit();
    }
    auto peaks = korvel::WaveformPeaks::compute(file);
    ASSERT_TRUE(peaks);

    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    QWidget window;
    window.resize(800, 400);
    auto* view = new MiniTimelineView(&zoom, &window);
    view->resize(800, view->height());
    auto content = twoChannelContent();
    content.channelCount = channels;
    content.peaks = std::make_shared<const korvel::WaveformPeaks>(std::move(*peaks));
    view->setContent(content);
    window.show();
    ASSERT_TRUE(testing::click(view->audioBlock()->disclosureButton()));
    const auto rows = view->channelRows();
    ASSERT_EQ(rows.size(), std::size_t(channels));
    for (int c = 0; c < channels; ++c) {
        SCOPED_TRACE(::testing::Message() << "channel " << c + 1);
        TimelineWaveformView* lane = rows[static_cast<std::size_t>(c)]->waveform();
        // A column in the middle of the recording (clip 3…7 s lies at x 320…480).
        const int x = 400 - lane->mapTo(view, QPoint(0, 0)).x();
        const QImage column = testing::shownImage(lane, QRect(x, 0, 1, lane->height()));
        int drawn = 0;
        for (int y = 0; y < column.height(); ++y)
            drawn += testing::nearColour(column.pixelColor(0, y), rows[static_cast<std::size_t>(c)]->color(), 8) ? 1 : 0;
        const double scale = lane->height() / 2.0 - 1;
        EXPECT_NEAR(drawn, 2 * amplitudes[c] * scale + 1, 2.0);
    }
}

// A nudge moves the recording by a frame: the expanded rows stay and draw what rows built
// afresh for the new offset draw; a change the rows show (the solo channel) builds them anew.
TEST(MiniTimelineViewTest, ANudgeKeepsTheExpandedRowsAndDrawsWhatAFreshViewDraws) {
    QTemporaryDir dir;
    auto content = twoChannelContent();
    content.peaks = twoChannelTone(dir, 4);
    ASSERT_TRUE(content.peaks);
    korvel::SmartAudioResult routing;
    routing.tracks = {korvel::TrackAdjustment(1), korvel::TrackAdjustment(2)};
    for (int i = 0; i < 4; ++i) {
        korvel::BlockDecision block;
        block.startSeconds = i;
        block.endSeconds = i + 1;
        block.activeTrack = 1 + i % 2;
        block.gainMultiplier = 0.5 + i * 0.25;
        routing.blocks.push_back(block);
        routing.windowedBestTracks.push_back({i * 1.0, i + 1.0, 1 + (i / 2) % 2});
    }
    content.developerMode = true;
    content.blocks = routing.blocks;
    const auto drawn = [](const MiniTimelineView::Content& shown, korvel::TimelineZoomState& zoom, MiniTimelineView* kept) {
        std::unique_ptr<MiniTimelineView> fresh;
        MiniTimelineView* view = kept;
        if (!view) {
            fresh = std::make_unique<MiniTimelineView>(&zoom);
            view = fresh.get();
            view->resize(800, view->height());
            view->setExpanded(true);
            view->setContent(shown);
        }
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view->render(&image);
        return image;
    };
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    zoom.viewportWidth = 800;
    view.setExpanded(true);
    content.smartAudio = std::make_shared<const korvel::SmartAudioResult>(routing);
    view.setContent(content);
    const auto rows = view.channelRows();
    ASSERT_EQ(rows.size(), 2u);
    for (const double offset : {3.0 + 1.0 / 24, 3.0 + 5.0 / 24, 2.5}) {
        SCOPED_TRACE(::testing::Message() << "offset " << offset);
        content.audioOffsetSeconds = offset;
        // The routing arrives as a new copy with every refresh.
        content.smartAudio = std::make_shared<const korvel::SmartAudioResult>(routing);
        view.setContent(content);
        EXPECT_EQ(view.channelRows(), rows);
        EXPECT_TRUE(drawn(content, zoom, &view) == drawn(content, zoom, nullptr));
    }
    content.soloTrack = 2;
    view.setContent(content);
    ASSERT_EQ(view.channelRows().size(), 2u);
    EXPECT_TRUE(view.channelRows()[1]->isSoloed());
    EXPECT_TRUE(drawn(content, zoom, &view) == drawn(content, zoom, nullptr));
}

TEST(MiniTimelineViewTest, RulerTicksLabelsAndSeekClicks) {
    struct Interval {
        double duration, width, expected;
    };
    for (const auto& c : std::vector<Interval>{{20, 800, 2}, {20, 2400, 0.5}, {3600, 800, 300}, {7200, 800, 60}, {10, 0, 60}}) {
        EXPECT_DOUBLE_EQ(TimelineRulerView::rulerInterval(c.duration, c.width), c.expected) << c.duration << " " << c.width;
    }
    EXPECT_EQ(TimelineRulerView::formatRulerTime(59.9), QStringLiteral("0:59"));
    EXPECT_EQ(TimelineRulerView::formatRulerTime(125), QStringLiteral("2:05"));
    EXPECT_EQ(TimelineRulerView::formatRulerTime(-5), QStringLiteral("0:-5"));
    EXPECT_EQ(TimelineRulerView::formatRulerTime(-65), QStringLiteral("-1:-5"));

    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    auto content = twoChannelContent();
    content.audioOffsetSeconds = -2;
    view.setContent(content);
    std::vector<double> seeks;
    QObject::connect(&view, &MiniTimelineView::seekRequested, [&](double t) { seeks.push_back(t); });
    EXPECT_DOUBLE_EQ(view.ruler()->seekTime(400), 5);
    // Past the end: the clip's end; far into the pre-roll: the recording's start.
    EXPECT_DOUBLE_EQ(view.ruler()->seekTime(790), 10);
    EXPECT_DOUBLE_EQ(view.ruler()->seekTime(0), -2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(240, 10), view.ruler()->mapToGlobal(QPointF(240, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.ruler(), &press);
    EXPECT_EQ(seeks, std::vector<double>{1});
}

// Each figure the ruler draws names the clip time under it: the time the test reads off the
// video lane below, which spans the clip from its first to its last frame. Times before the
// clip's start are left out.
TEST(MiniTimelineViewTest, EachRulerFigureNamesTheClipTimeItStandsOver) {
    // Recordings starting before the clip by different amounts give the ruler different pre-rolls.
    for (const double offset : {3.0, -2.0, -7.0, -31.5}) {
        SCOPED_TRACE(offset);
        korvel::TimelineZoomState zoom;
        zoom.clipDuration = 80;
        MiniTimelineView view(&zoom);
        view.resize(1800, view.height());
        auto content = twoChannelContent();
        content.audioOffsetSeconds = offset;
        view.setContent(content);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QWidget* lane = nullptr;
        for (QWidget* child : view.findChildren<QWidget*>())
            if (child->isVisible() && testing::accessibleName(child) == QStringLiteral("Video track")) lane = child;
        ASSERT_NE(lane, nullptr);
        TimelineRulerView* ruler = view.ruler();
        const double clipStart = lane->mapTo(&view, QPoint(0, 0)).x() - ruler->mapTo(&view, QPoint(0, 0)).x();
        const double pointsPerSecond = lane->width() / zoom.clipDuration;
        ASSERT_GT(pointsPerSecond, 0);

        int read = 0;
        for (const testing::DrawnText& figure : testing::drawnTexts(ruler)) {
            // A figure at the ruler's ends is pushed inside it, off its tick.
            if (figure.where.left() <= 0.5 || figure.where.right() >= ruler->width() - 0.5) continue;
            const double seconds = (figure.where.center().x() - clipStart) / pointsPerSecond;
            if (seconds < 0.5) continue;
            // "m:ss", the whole seconds of the time it stands at; the lane is placed on whole
            // points, so the time read off it is good to a quarter of a second.
            const QStringList parts = figure.text.split(QLatin1Char(':'));
            ASSERT_EQ(parts.size(), 2) << figure.text.toStdString();
            EXPECT_EQ(parts[1].size(), 2) << figure.text.toStdString();
            const double shown = parts[0].toInt() * 60 + parts[1].toInt();
            EXPECT_LE(shown, seconds + 0.25) << figure.text.toStdString() << " stands at " << seconds << " s";
            EXPECT_GT(shown + 1, seconds - 0.25) << figure.text.toStdString() << " stands at " << seconds << " s";
            ++read;
        }
        EXPECT_GE(read, 2) << "the ruler shows no figure over the clip";
    }
}

TEST(MiniTimelineViewTest, ControlWheelZoomsInStepsOfFourPoints) {
    korvel::TimelineZoomState zoom;
    zoom.clipDuration = 10;
    MiniTimelineView view(&zoom);
    view.resize(800, view.height());
    view.setContent(twoChannelContent());
    EXPECT_TRUE(view.zoomBadge()->isHidden() || view.zoomBadge()->text().isEmpty());
    wheel(view, 3, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom.zoomScale, 1);
    wheel(view, 2, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom.zoomScale, 1.25);
    EXPECT_EQ(view.zoomBadge()->text(), QStringLiteral("125%"));
    // −10 after the 1 left over: two steps out, back to 1 (the lower limit).
    wheel(view, -10, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom.zoomScale, 1);
    // Without Control the wheel scrolls, and at zoom 1 there is nothing to scroll.
    wheel(view, -40, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(zoom.scrollOffset, 0);
    zoom.applyZoom(4);
    view.zoomChanged();
    const double before = zoom.scrollOffset;
    wheel(view, -40, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(zoom.scrollOffset, std::min(before + 40, zoom.contentWidth() - 800));
    // The rows follow the scroll: the video lane starts at the clip's viewport x.
    EXPECT_EQ(view.videoLane()->x(), static_cast<int>(zoom.viewportX(0)));
}

}  // namespace mini_timeline_testing
}  // namespace korvel::app
