// Two cameras of one take, the second rolling 1.001 s after the first, played on the multicam
// page from the top: the second camera stands on its first frame until its time comes, then runs
// 1.001 s behind the first, as the exported multicam has them; again so after a replay from the
// end (which starts from the top). Each camera's picture is told by its grey level: every frame
// of the generated clips is one shade lighter than the one before.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/playback/video_decoder.h"
#include "core/tests/support/fixture_ffmpeg.h"
#include "playback/cluster_split_view.h"
#include "playback/multicam_cell.h"
#include "playback/playback_services.h"
#include "support/app_fixture.h"
#include "support/transport_readout.h"
#include "support/user_input.h"

namespace korvel::multicam_sync_test {

using namespace korvel::app;
using korvel::app::testing::waitUntil;
namespace fs = std::filesystem;

bool ffmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("bash"), QStringList{QString::fromUtf8(korvel::testing::kFixtureFfmpegScript)} + arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// A 25 fps clip of `seconds` whose frame N is a flat grey of luma 16 + 3N (lossless).
bool greyRampClip(const fs::path& file, int seconds) {
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=black:s=64x36:r=25:d=%1").arg(seconds), QStringLiteral("-vf"),
                   QStringLiteral("format=yuv420p,geq=lum='16+N*3':cb=128:cr=128"), QStringLiteral("-c:v"),
                   QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-qp"),
                   QStringLiteral("0"), QString::fromStdString(file.string())});
}

// The grey of each frame of `clip` as the player's own decoder converts it (the reference).
std::vector<int> greysOf(const fs::path& clip) {
    std::vector<int> greys;
    auto decoder = korvel::playback::ClipVideoDecoder::open(clip);
    if (!decoder || !decoder->seek(0)) return greys;
    while (auto frame = decoder->next()) {
        const size_t middle = size_t(frame->height / 2) * size_t(frame->stride) + size_t(frame->width / 2) * 4;
        greys.push_back(frame->bgra[middle + 1]);
    }
    return greys;
}

// The frame whose grey is nearest to `grey`.
int frameOfGrey(const std::vector<int>& greys, int grey) {
    int best = -1;
    for (int index = 0; index < int(greys.size()); ++index) {
        if (best < 0 || std::abs(greys[size_t(index)] - grey) < std::abs(greys[size_t(best)] - grey)) best = index;
    }
    return best;
}

SyncGroup camera(const fs::path& file, const fs::path& recording, double offset) {
    MediaAsset video(Uuid::random(), file, AssetKind::video);
    video.durationSeconds = 3;
    std::vector<AudioMatch> matches;
    matches.emplace_back(Uuid::random(), MediaAsset(Uuid::random(), recording, AssetKind::audio), offset, 3);
    return SyncGroup(Uuid::random(), video, matches, MatchStatus::matched());
}

TEST(MulticamSync, ACameraThatRollsLaterWaitsOnItsFirstFrameFromTheTopAndAfterAReplay) {
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    const fs::path first = root / "A001C007_240315.mov", second = root / "B001C007_240315.mov";
    const fs::path recording = root / "T007.wav";
    ASSERT_TRUE(greyRampClip(first, 3));
    ASSERT_TRUE(greyRampClip(second, 2));
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=8"), QStringLiteral("-c:a"),
                        QStringLiteral("pcm_s24le"), QString::fromStdString(recording.string())}));
    const std::vector<int> greysA = greysOf(first), greysB = greysOf(second);
    ASSERT_EQ(greysA.size(), 75u);
    ASSERT_EQ(greysB.size(), 50u);

    PlaybackServices::shared().useMediaPlayers();
    ClusterSplitView view(nullptr);
    view.resize(1200, 800);
    // Cam B's clip starts 1.001 s into the recording, Cam A's at its start.
    const SyncGroup a = camera(first, recording, 0.0), b = camera(second, recording, -1.001);
    view.setCluster(QStringLiteral("7-1"), {a, b}, true);
    view.show();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (view.cells().size() != 2) return false;
            for (MulticamCell* cell : view.cells()) {
                const auto engine = view.engines().existingEngine(cell->member().id);
                if (!engine || !engine->transport.isLoaded.get() || !cell->picture()) return false;
            }
            return true;
        },
        30));
    MulticamCell* cellA = view.cells()[0];
    MulticamCell* cellB = view.cells()[1];
    ASSERT_EQ(cellA->badgeText(), QStringLiteral("Cam A"));
    QWidget* play = korvel::app::testing::findShown(&view, QStringLiteral("Play / Pause all cameras"));
    ASSERT_TRUE(play);

    // The frames the two cells draw at one moment, read from one picture of the page.
    struct Shown {
        int a, b;
    };
    auto shown = [&] {
        const QImage page = view.grab().toImage();
        auto greyAt = [&](MulticamCell* cell) {
            const QPoint middle = cell->mapTo(&view, cell->rect().center()) * page.devicePixelRatio();
            return qGreen(page.pixel(middle));
        };
        return Shown{frameOfGrey(greysA, greyAt(cellA)), frameOfGrey(greysB, greyAt(cellB))};
    };
    auto source = view.engines().existingEngine(a.id);
    ASSERT_TRUE(source);

    // The time on Cam A's clock.
    auto clockA = [&] {
        const auto player = source->transport.player.get();
        return player ? player->currentSeconds() : 0.0;
    };
    for (const char* run : {"from the top", "after a replay from the end"}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(korvel::app::testing::click(play));
        // On a replay the playhead first leaves the end.
        ASSERT_TRUE(waitUntil([&] { return source->playhead.seconds.get() < 0.5; }, 10));
        // Each camera keeps its last picture up until its decoder has made the one of the new
        // time, which a busy machine makes after the cameras have started: the page is read once
        // it draws them, Cam A no further than its clock and Cam B on its first frame (or once
        // Cam B's time has come without it).
        ASSERT_TRUE(waitUntil(
            [&] {
                const Shown now = shown();
                const double clock = clockA();
                return clock >= 1.001 || (now.a <= int(std::floor(clock * 25 + 1e-6)) && now.b == 0);
            },
            10));
        // Until Cam A's clock reaches Cam B's start, Cam A runs and Cam B waits on its first
        // frame: every picture of the page taken before then shows Cam B on frame 0, and Cam A
        // no further than its clock, moving on to its tenth frame and beyond. A busy machine
        // draws the pictures late, so the page is watched until Cam A has got there.
        int earlyA = -1;
        std::vector<int> earlyB;
        ASSERT_TRUE(waitUntil(
            [&] {
                const Shown now = shown();
                const double clock = clockA();    // read after the picture was taken
                if (clock >= 1.001) return true;  // Cam B's time has come
                EXPECT_LE(now.a, int(std::floor(clock * 25 + 1e-6))) << clock;
                earlyA = now.a;
                earlyB.push_back(now.b);
                return now.a >= 10;
            },
            10));
        EXPECT_GE(earlyA, 10) << "Cam A drew no tenth frame before Cam B's start";
        EXPECT_EQ(earlyB, std::vector<int>(earlyB.size(), 0));
        // Past Cam B's start both run, 1.001 s (25 frames) apart: once Cam B has drawn its
        // fifteenth frame, the two are drawn 25 frames apart. A busy machine may bring one
        // camera's picture a few frames late, now and then: the pictures of the page are
        // watched for half a second, and the two must be drawn in step in one of them. A camera
        // that runs ahead or behind does so in every picture.
        Shown later{-1, -1};
        EXPECT_TRUE(waitUntil(
            [&] {
                later = shown();
                return later.b >= 15;
            },
            10))
            << later.a << " and " << later.b;
        std::vector<int> apart{later.a - later.b};
        const auto watchedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::abs(apart.back() - 25) > 2 && std::chrono::steady_clock::now() < watchedUntil) {
            QTest::qWait(15);
            const Shown now = shown();
            if (now.b > later.b) apart.push_back(now.a - now.b);
            later = now;
        }
        EXPECT_NEAR(apart.back(), 25, 2) << ::testing::PrintToString(apart);
        // Both play to their ends and stop.
        ASSERT_TRUE(waitUntil([&] { return app::testing::shownPlayPause(&view) == QStringLiteral("play.fill"); }, 15));
        EXPECT_GE(source->playhead.seconds.get(), 2.9);
    }
}

}  // namespace korvel::multicam_sync_test
