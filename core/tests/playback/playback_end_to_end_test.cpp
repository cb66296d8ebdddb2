#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "core/playback/clip_player.h"
#include "playback/playback_media.h"
#include "support/scoped_temp_folder.h"

namespace korvel::playback::end_to_end_test {

using namespace korvel::playback::testing;

// A clap in the recording, played with the clip at the sync offset through the one output on the
// null device, is heard within one device buffer of the frame the offset puts it on, and that
// frame is the picture shown while it sounds.
TEST(PlaybackEndToEnd, TheClickIsHeardOnTheFrameTheOffsetPredicts) {
    korvel::testing::ScopedTempFolder folder;
    const auto clip = folder.path() / "camera.mov";
    ASSERT_TRUE(makeTestPatternClip(clip, 4));
    constexpr int rate = 48000;
    constexpr int64_t clickSample = 3 * rate + 123;  // 3.0025625 s into the recording
    const auto recording = folder.path() / "sound.wav";
    writeRecording(recording, rate, 2, 8 * rate, [](int64_t f, int) {
        return f >= clickSample && f < clickSample + 4 ? 0.9f : 0.0f;
    });
    const double offset = -1.2;  // the recorder started 1.2 s before the camera
    const double predicted = double(clickSample) / rate + offset;
    const int predictedFrame = int(std::floor(predicted * 25));
    ASSERT_EQ(predictedFrame, 45);

    NullAudioDevice device({rate, 2}, 512);
    PlaybackOutput output(device.format());
    ManualPlaybackScheduler scheduler;
    auto player = ClipPlayer::open(output, scheduler, clip, recording, offset);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->placement().has_value());
    device.start(output);
    player->setAudioPlan(planForShuttleRate(1));
    player->setRate(1);

    std::vector<float> played;
    device.setTap([&](std::span<const float> block) {
        played.insert(played.end(), block.begin(), block.end());
    });
    std::shared_ptr<const VideoFrame> shownAtClick;
    int64_t clickHeard = -1;
    while (device.framesPlayed() < 3 * rate) {
        const int wanted = device.blockFrames() + PlaybackMixer::blockFrames;
        for (int i = 0; i < 5000 && player->mixer().framesReady() < wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The clock here moves as fast as the test pumps it: it waits for the picture of its
        // time, as a machine that keeps up would have it, so the decoder never has to skip ahead.
        player->video()->waitForFrame(player->currentSeconds());
        device.pump(device.blockFrames());
        scheduler.advance(double(device.blockFrames()) / rate);
        for (size_t i = played.size() - size_t(device.blockFrames()) * 2;
             clickHeard < 0 && i < played.size(); i += 2) {
            if (played[i] > 0.5f) clickHeard = int64_t(i / 2);
        }
        if (clickHeard >= 0 && !shownAtClick) {
            ASSERT_TRUE(player->video()->waitForFrame(player->currentSeconds()));
            shownAtClick = player->currentFrame();
        }
    }
    ASSERT_GE(clickHeard, 0);
    // The clock started at media 0 with the first frame played.
    EXPECT_NEAR(double(clickHeard) / rate, predicted, double(device.blockFrames()) / rate);
    ASSERT_TRUE(shownAtClick);
    EXPECT_NEAR(shownAtClick->seconds, predictedFrame / 25.0, 1e-6);
    EXPECT_EQ(player->mixer().underruns(), 0);
    device.stop();
}

// The player ends the item at the end of the media and tells its engine in a later turn.
TEST(PlaybackEndToEnd, PlaybackStopsAtTheEndOfTheMedia) {
    korvel::testing::ScopedTempFolder folder;
    const auto clip = folder.path() / "camera.mov";
    ASSERT_TRUE(makeTestPatternClip(clip, 1));
    NullAudioDevice device({48000, 2}, 480);
    PlaybackOutput output(device.format());
    ManualPlaybackScheduler scheduler;
    auto player = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0);
    ASSERT_TRUE(player);
    device.start(output);
    int ends = 0;
    player->setEndOfItemHandler([&] { ++ends; });
    player->seekExactly(0.8);
    player->setRate(1);
    for (int i = 0; i < 60; ++i) {
        const int wanted = 480 + PlaybackMixer::blockFrames;
        for (int w = 0; w < 5000 && player->rate() != 0 && player->mixer().framesReady() < wanted;
             ++w) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        device.pump(480);
        scheduler.advance(0.01);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_NEAR(player->currentSeconds(), player->durationSeconds(), 1e-9);
    device.stop();
}

}  // namespace korvel::playback::end_to_end_test

namespace korvel::playback::end_to_end_test {

// The engine's scheduler on a busy machine: each task runs a while after it falls due, its clock
// reading the time it really runs at.
class HeldUpScheduler final : public PlaybackScheduler {
  public:
    explicit HeldUpScheduler(double heldUp) : heldUp_(heldUp) {}
    double nowSeconds() const override { return clock_.nowSeconds(); }
    Token after(double delaySeconds, Task task) override {
        return clock_.after(std::max(0.0, delaySeconds) + heldUp_, std::move(task));
    }
    Token every(double intervalSeconds, Task task) override {
        return clock_.every(intervalSeconds, std::move(task));
    }
    void cancel(Token token) override { clock_.cancel(token); }
    void advance(double seconds) { clock_.advance(seconds); }

  private:
    ManualPlaybackScheduler clock_;
    double heldUp_;
};

// A start on a shared host time that runs late starts where the clock has got to by then, so
// cameras started together stay in step however late each start runs; it stands on its frame
// until then.
TEST(PlaybackEndToEnd, AStartOnAHostTimeThatRunsLateStartsWhereTheClockHasGot) {
    korvel::testing::ScopedTempFolder folder;
    const auto clip = folder.path() / "camera.mov";
    ASSERT_TRUE(makeTestPatternClip(clip, 2));
    NullAudioDevice device({48000, 2}, 480);
    PlaybackOutput output(device.format());
    for (const double heldUp : {0.0, 0.03, 0.4}) {
        SCOPED_TRACE(heldUp);
        HeldUpScheduler scheduler(heldUp);
        auto player = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0);
        ASSERT_TRUE(player);
        scheduler.advance(1);
        player->setRate(1, 0.5, 1.25);
        scheduler.advance(0.25 + heldUp - 0.001);
        EXPECT_EQ(player->rate(), 0);
        EXPECT_NEAR(player->currentSeconds(), 0.5, 1e-9);
        scheduler.advance(0.001);
        EXPECT_EQ(player->rate(), 1);
        // The device has played nothing yet: the clock stands where the start put it.
        EXPECT_NEAR(player->currentSeconds(), 0.5 + heldUp, 1e-6);
    }
}

// A wild track opened as the media plays its own sound; it has no picture and no frame rate,
// and the factory hands the clip over in a later turn, never inside open().
TEST(PlaybackEndToEnd, ASoundFileAsTheMediaPlaysItsOwnSound) {
    korvel::testing::ScopedTempFolder folder;
    constexpr int rate = 48000;
    const auto wild = folder.path() / "wild.wav";
    writeRecording(wild, rate, 1, 2 * rate, [](int64_t, int) { return 0.25f; });
    NullAudioDevice device({rate, 2}, 512);
    PlaybackOutput output(device.format());
    ManualPlaybackScheduler scheduler;
    ClipPlayerFactory factory(output, scheduler);
    std::optional<LoadedClip> loaded;
    bool answered = false;
    factory.open(ClipRequest{wild.string(), std::nullopt, 0}, [&](std::optional<LoadedClip> clip) {
        answered = true;
        loaded = std::move(clip);
    });
    EXPECT_FALSE(answered);
    scheduler.runPending();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_NEAR(loaded->durationSeconds, 2.0, 1e-9);
    EXPECT_FALSE(loaded->frameRate.has_value());
    auto* player = dynamic_cast<ClipPlayer*>(loaded->player.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->video(), nullptr);
    device.start(output);
    player->setAudioPlan(planForShuttleRate(1));
    player->setRate(1);
    const auto played = playThrough(device, player->mixer(), rate / 2);
    EXPECT_FLOAT_EQ(played[size_t(rate / 4) * 2], 0.25f);
    EXPECT_EQ(player->currentFrame(), nullptr);

    bool missing = true;
    factory.open(ClipRequest{(folder.path() / "gone.mov").string(), std::nullopt, 0},
                 [&](std::optional<LoadedClip> clip) { missing = !clip.has_value(); });
    missing = false;
    scheduler.runPending();
    EXPECT_TRUE(missing);
    device.stop();
}

}  // namespace korvel::playback::end_to_end_test

namespace korvel::playback::end_to_end_test {
namespace {

// Two seconds of picture with 440 Hz on both channels under it.
bool makeScratchClip(const std::filesystem::path& clip) {
    return runFfmpeg("-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                     "-t 2 -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le " +
                     quoted(clip));
}

std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t files = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        files += entry.is_regular_file() ? 1 : 0;
    return files;
}

}  // namespace

// A camera clip without a recording plays the camera's own sound (the scratch track an editor
// syncs by ear), decoded once and kept; without the folder for it, it plays silent as before.
TEST(PlaybackEndToEnd, ACameraClipWithoutARecordingPlaysItsOwnSound) {
    korvel::testing::ScopedTempFolder folder;
    const auto clip = folder.path() / "scratch.mov";
    ASSERT_TRUE(makeScratchClip(clip));
    constexpr int rate = 48000;
    NullAudioDevice device({rate, 2}, 512);
    PlaybackOutput output(device.format());
    ManualPlaybackScheduler scheduler;

    const auto kept = folder.path() / "Camera Sound";
    auto player = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0, 0, kept);
    ASSERT_TRUE(player);
    // The sound is decoded on a thread of its own and joins on the engine's thread.
    for (int i = 0; i < 2000 && player->awaitingOwnSound(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        scheduler.advance(0.05);
    }
    ASSERT_TRUE(player->placement().has_value());
    device.start(output);
    player->setAudioPlan(planForShuttleRate(1));
    player->setRate(1);
    const auto played = playThrough(device, player->mixer(), rate);
    EXPECT_NEAR(crossingsPerSecond(played, 2, 0, rate, size_t(rate / 10)), 2 * 440.0, 20.0);
    device.stop();
    // Decoded once: a second open finds the kept file.
    EXPECT_EQ(filesIn(kept), 1u);
    player.reset();
    auto again = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0, 0, kept);
    ASSERT_TRUE(again && again->placement().has_value());  // the kept file, placed at once
    EXPECT_FALSE(again->awaitingOwnSound());
    EXPECT_EQ(filesIn(kept), 1u);

    // Without the folder: silent.
    auto silent = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->placement().has_value());
}

// Opening a camera clip whose sound is not kept yet does not wait for the decode: the player
// comes back with its pictures and no sound, the decode runs elsewhere, and the sound joins on
// the engine's thread once it is there. A player closed before its decode runs keeps nothing.
TEST(PlaybackEndToEnd, TheCameraSoundIsDecodedAwayFromTheEngineAndJoinsWhenReady) {
    korvel::testing::ScopedTempFolder folder;
    const auto clip = folder.path() / "scratch.mov";
    ASSERT_TRUE(makeScratchClip(clip));
    constexpr int rate = 48000;
    NullAudioDevice device({rate, 2}, 512);
    PlaybackOutput output(device.format());
    ManualPlaybackScheduler scheduler;
    const auto kept = folder.path() / "Camera Sound";
    std::vector<std::function<void()>> waiting;
    const auto later = [&](std::function<void()> work) { waiting.push_back(std::move(work)); };

    // Closed before the decode ran: the decode does nothing.
    auto closed = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0, 0, kept, later);
    ASSERT_TRUE(closed);
    ASSERT_EQ(waiting.size(), 1u);
    closed.reset();
    waiting.front()();
    waiting.clear();
    scheduler.advance(1);
    EXPECT_EQ(filesIn(kept), 0u);

    auto player = ClipPlayer::open(output, scheduler, clip, std::nullopt, 0, 0, kept, later);
    ASSERT_TRUE(player);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(player->awaitingOwnSound());
    EXPECT_FALSE(player->placement().has_value());
    EXPECT_TRUE(player->video()->waitForFrame(0));  // the pictures do not wait for the sound
    scheduler.advance(1);
    EXPECT_FALSE(player->placement().has_value());

    waiting.front()();
    EXPECT_EQ(filesIn(kept), 1u);
    EXPECT_FALSE(player->placement().has_value());  // only the engine's thread places it
    scheduler.advance(0.1);
    EXPECT_FALSE(player->awaitingOwnSound());
    ASSERT_TRUE(player->placement().has_value());
    device.start(output);
    player->setAudioPlan(planForShuttleRate(1));
    player->setRate(1);
    const auto played = playThrough(device, player->mixer(), rate);
    EXPECT_NEAR(crossingsPerSecond(played, 2, 0, rate, size_t(rate / 10)), 2 * 440.0, 20.0);
    device.stop();
}

}  // namespace korvel::playback::end_to_end_test
