#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "core/audio/audio_file.h"
#include "core/playback/video_engine.h"
#include "playback_control/fake_player.h"
#include "playback_control/test_audio.h"
#include "support/scoped_temp_folder.h"

namespace korvel::video_engine_test {

using namespace korvel::playback;
using korvel::playback_fakes::FakeFactory;
using korvel::playback_fakes::FakePlayer;

// An engine with a clip of 10 s at 24 fps loaded on a fake player.
class EngineFixture : public ::testing::Test {
  protected:
    void load(double offset = 0, double initialSeek = 0,
              std::optional<std::string> audio = std::nullopt) {
        engine.loadClip("/clips/A001C003.mov", audio, offset, initialSeek);
        player = factory.complete(factory.pending.size() - 1);
        scheduler.runPending();
    }
    const std::string& label() { return engine.loop.jklLabel.get(); }

    ManualPlaybackScheduler scheduler;
    FakeFactory factory{scheduler};
    VideoEngine engine{scheduler, factory};
    std::shared_ptr<FakePlayer> player;
};

TEST_F(EngineFixture, EightLPressesFromStopEndAtThirtyTwoMutedFromFour) {
    load();
    const char* labels[] = {"▶", "▶ 2×", "▶ 4×", "▶ 8×", "▶ 16×", "▶ 32×", "▶ 32×", "▶ 32×"};
    const double rates[] = {1, 2, 4, 8, 16, 32, 32, 32};
    for (int press = 0; press < 8; ++press) {
        engine.pressL();
        EXPECT_EQ(label(), labels[press]);
        EXPECT_EQ(player->rate(), rates[press]);
        // Audible up to 2×, muted from 4× on.
        EXPECT_EQ(player->volume(), press < 2 ? 1.0f : 0.0f) << "press " << press + 1;
        EXPECT_EQ(player->plan.isAudible, press < 2);
    }
    EXPECT_TRUE(engine.transport.isPlaying.get());
    EXPECT_TRUE(engine.userHasMovedPlayhead);
}

TEST_F(EngineFixture, ShuttleAgainstTheDirectionDropsToNormalSpeed) {
    load();
    for (int i = 0; i < 4; ++i) engine.pressL();  // +8×, muted
    engine.pressJ();
    EXPECT_EQ(player->rate(), -1);
    EXPECT_EQ(label(), "◀");
    EXPECT_EQ(player->volume(), 1.0f);  // the mute of 8× ends
    EXPECT_EQ(player->plan, (AudioRenderPlan{true, PitchAlgorithm::timeDomain, true}));
    engine.pressL();
    EXPECT_EQ(player->rate(), 1);
    EXPECT_EQ(label(), "▶");
    for (int i = 0; i < 8; ++i) engine.pressJ();
    EXPECT_EQ(player->rate(), -32);
    EXPECT_EQ(label(), "◀ 32×");
}

TEST_F(EngineFixture, ShuttleAtAnEndFirstJumpsToTheOtherEnd) {
    load();
    player->position = 10.0;
    engine.pressL();
    ASSERT_EQ(player->plainSeeks.size(), 1u);
    EXPECT_EQ(player->plainSeeks[0], 0);
    engine.pause(true);
    player->position = 0;
    engine.pressJ();
    EXPECT_EQ(player->plainSeeks.back(), 10.0);
}

TEST_F(EngineFixture, SlowMotionScrubLeavesTheRungAtStop) {
    load();
    for (int i = 0; i < 4; ++i) engine.pressL();
    engine.slowMotionScrub(true);
    EXPECT_EQ(player->rate(), 0.25);
    EXPECT_EQ(player->plan, (AudioRenderPlan{true, PitchAlgorithm::varispeed, false}));
    EXPECT_EQ(player->volume(), 1.0f);
    EXPECT_EQ(label(), "▶ SLOW");
    engine.pressL();
    EXPECT_EQ(player->rate(), 1);
}

TEST_F(EngineFixture, ShuttleWithoutAClipDoesNothing) {
    engine.pressL();
    engine.pressJ();
    engine.stepFrames(1, false);
    EXPECT_FALSE(engine.userHasMovedPlayhead);
    EXPECT_EQ(label(), "STOP");
    engine.play();  // no player: still reads as playing
    EXPECT_TRUE(engine.transport.isPlaying.get());
    EXPECT_EQ(label(), "▶");
}

TEST_F(EngineFixture, FrameStepsAtTwentyFourFramesPerSecond) {
    factory.duration = 20.0;
    load();
    engine.seek(10.0);
    scheduler.runPending();
    engine.stepFrames(1, false);
    EXPECT_EQ(engine.playhead.seconds.get(), 10.0);  // published once the seek completed
    scheduler.runPending();
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), 10.0 + 1.0 / 24);
    engine.stepFrames(-24, false);
    scheduler.runPending();
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), 9.0 + 1.0 / 24);
    player->position = 20.0;
    engine.stepFrames(1, false);  // at the end
    scheduler.runPending();
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), 20.0);
}

TEST_F(EngineFixture, StepsBeforeThePictureFollowTheRecording) {
    // The recording starts 1.5 s before the picture; its blip comes from the scrub file.
    korvel::testing::ScopedTempFolder dir;
    const auto wav = dir.path() / "take.wav";
    std::vector<float> ramp(48000 * 4);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / ramp.size();
    ASSERT_TRUE(playback_fakes::writeWav(wav, 48000, 1, ramp));
    load(-1.5, 0, wav.string());
    ASSERT_TRUE(engine.scrubAudio().hasFile());
    engine.stepFrames(-1, true);
    scheduler.runPending();
    EXPECT_EQ(player->position, 0);
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), -1.0 / 24);
    // The blip reached the ring: its first sample is 1.458333 s into the ramp.
    auto ring = engine.scrubAudio().ring();
    float left[64], right[64];
    ring->render(left, right, 64);
    const float expected = static_cast<float>(std::round(48000 * (1.5 - 1.0 / 24)) / (48000.0 * 4));
    EXPECT_NEAR(left[40], expected + 40 / (48000.0f * 4), 1e-5);
    for (int i = 0; i < 60; ++i) {
        engine.stepFrames(-1, false);
        scheduler.runPending();
    }
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), -1.5);
}

TEST_F(EngineFixture, StepLimitsAndRatesOfAStep) {
    load(2.0);
    engine.stepFrames(-1, false);
    scheduler.runPending();
    EXPECT_EQ(engine.playhead.seconds.get(), 0);  // the recording starts after the picture
    struct Case {
        double fps, step;
    };
    const Case cases[] = {{0, 1.0 / 24}, {std::nan(""), 1.0 / 24}, {2000, 0.001},
                          {23.976, 1000.0 / 23976}, {29.97, 1000.0 / 29970}};
    for (const auto& c : cases) {
        engine.playhead.frameRate = c.fps;
        player->position = 5.0;
        engine.stepFrames(1, false);
        scheduler.runPending();
        EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), 5.0 + c.step) << c.fps;
    }
}

TEST_F(EngineFixture, PlayerBlipReturnsToTheSteppedFrameOnlyForTheNewestStep) {
    load();
    player->position = 4.0;
    engine.stepFrames(1, true);  // no scrub file: the player itself plays the blip
    scheduler.runPending();
    EXPECT_EQ(player->rate(), 1.0);
    EXPECT_FALSE(engine.transport.isPlaying.get());
    scheduler.advance(0.1);
    player->run(0.1);
    engine.stepFrames(1, true);
    scheduler.runPending();
    const double second = engine.playhead.seconds.get();
    scheduler.advance(0.15);  // the first return would be due now
    EXPECT_EQ(player->rate(), 1.0);
    scheduler.advance(0.1);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_DOUBLE_EQ(player->position, second);
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), second);
    EXPECT_EQ(player->volume(), 0.0f);
}

TEST_F(EngineFixture, PlayDuringAPlayerBlipKeepsPlaying) {
    load();
    engine.stepFrames(1, true);
    scheduler.runPending();
    engine.play();
    scheduler.advance(0.3);
    EXPECT_EQ(player->rate(), 1.0);
    EXPECT_TRUE(engine.transport.isPlaying.get());
}

TEST_F(EngineFixture, LoopRegionsAroundAPoint) {
    load();
    struct Case {
        double centre, start, end;
    };
    // A clap outside the picture loops the clip's own frames nearest to it.
    for (const auto& c : {Case{5.0, 4.5, 5.5}, Case{0.2, 0.0, 0.7}, Case{9.8, 9.3, 10.0}, Case{-4.0, 0.0, 0.5},
                          Case{12.0, 9.5, 10.0}}) {
        engine.setLoopRegion(c.centre, 12);
        EXPECT_NEAR(engine.loop.loopStartSeconds.get(), c.start, 1e-9);
        EXPECT_NEAR(engine.loop.loopEndSeconds.get(), c.end, 1e-9);
        EXPECT_TRUE(engine.loop.isLooping.get());
        EXPECT_EQ(player->rate(), 1.0);
    }
}

TEST_F(EngineFixture, LoopWrapsOnTicksAndAtTheEndAndEndsWithTheClip) {
    load();
    engine.setLoopRegion(2.25, 6);  // 2.0 … 2.5 s
    player->position = 2.4;
    scheduler.advance(1.0 / 24);
    EXPECT_DOUBLE_EQ(engine.playhead.seconds.get(), 2.4);
    player->position = 2.5;
    scheduler.advance(1.0 / 24);
    EXPECT_DOUBLE_EQ(player->position, 2.0);
    // The end of the media restarts the loop.
    player->setRate(0);
    player->endHandler();
    scheduler.runPending();
    EXPECT_EQ(player->rate(), 1.0);
    EXPECT_EQ(label(), "▶");
    // A new clip does not inherit the loop.
    load();
    EXPECT_FALSE(engine.loop.isLooping.get());
}

TEST_F(EngineFixture, PlayAtTheEndStartsFromTheBeginningAndElsewhereWhereItStands) {
    struct Case {
        double position;  // where the player stands when Play is pressed
        double from;      // where it plays from
    };
    for (const Case c : {Case{10.0, 0.0}, Case{9.99, 9.99}, Case{4.0, 4.0}, Case{0.0, 0.0}}) {
        SCOPED_TRACE(c.position);
        load();
        player->position = c.position;
        engine.playhead.seconds.set(c.position);
        engine.play();
        EXPECT_EQ(player->position, c.from);
        EXPECT_EQ(engine.playhead.seconds.get(), c.from);
        EXPECT_EQ(player->rate(), 1.0);
        EXPECT_TRUE(engine.transport.isPlaying.get());
        EXPECT_EQ(label(), "▶");
    }
}

TEST_F(EngineFixture, EndWithoutALoopStopsAndKeepsTheLabel) {
    load();
    engine.pressL();
    engine.pressL();
    player->setRate(0);
    player->endHandler();
    scheduler.runPending();
    EXPECT_FALSE(engine.transport.isPlaying.get());
    EXPECT_EQ(label(), "▶ 2×");
}

TEST_F(EngineFixture, TickIntervalStaysPositiveForAnyRate) {
    const std::pair<double, double> cases[] = {
        {24, 1.0 / 24}, {23.976, 1.0 / 23}, {29.97, 1.0 / 29}, {59.94, 1.0 / 59}, {0.5, 1.0}};
    for (const auto& [fps, interval] : cases) {
        engine.playhead.frameRate = fps;
        EXPECT_DOUBLE_EQ(engine.timeObserverInterval(), interval) << fps;
    }
    // A time-lapse clip at half a frame per second still plays and publishes its playhead.
    factory.frameRate = 0.5;
    load();
    engine.play();
    player->position = 3.0;
    scheduler.advance(1.0);
    EXPECT_EQ(engine.playhead.seconds.get(), 3.0);
}

TEST_F(EngineFixture, SkimmingAndPausedPlayersLeaveThePlayheadAlone) {
    load();
    engine.seek(-1.5);
    EXPECT_EQ(player->exactSeeks.back(), 0);
    EXPECT_EQ(engine.playhead.seconds.get(), -1.5);
    scheduler.advance(0.5);  // paused: no tick moves it
    EXPECT_EQ(engine.playhead.seconds.get(), -1.5);
    engine.play();
    engine.isSkimming = true;
    player->position = 4.0;
    scheduler.advance(0.5);
    EXPECT_EQ(engine.playhead.seconds.get(), -1.5);
}

// A seek to a frame's start asks the player for that time exactly, never for a moment before
// it, which would show the frame before (at 23.976 every start lies between two 1/600 s ticks).
TEST_F(EngineFixture, SeeksToFrameStartsExactly) {
    load();
    player->exactSeeks.clear();
    for (int frame = 0; frame < 240; ++frame) {
        const double start = frame * 1001.0 / 24000.0;
        engine.seek(start);
        ASSERT_FALSE(player->exactSeeks.empty());
        EXPECT_GE(player->exactSeeks.back(), start) << "frame " << frame;
        EXPECT_NEAR(player->exactSeeks.back(), start, 1e-9) << "frame " << frame;
    }
}

TEST_F(EngineFixture, InitialSeekCorrection) {
    load(0, 20.0);
    EXPECT_EQ(engine.playhead.seconds.get(), 10.0);  // the load limits its seek to the clip
    engine.seek(0);
    EXPECT_TRUE(engine.correctInitialSeek(12));
    EXPECT_EQ(engine.playhead.seconds.get(), 10.0);
    engine.seek(9.9995);
    EXPECT_FALSE(engine.correctInitialSeek(12));
    engine.pressL();
    EXPECT_FALSE(engine.correctInitialSeek(3));
}

TEST_F(EngineFixture, ALoadThatFinishesAfterAnotherClipIsDropped) {
    engine.loadClip("/clips/first.mov", std::nullopt, 0, 0);
    engine.loadClip("/clips/second.mov", std::nullopt, 0, 0);
    auto second = factory.complete(1);
    scheduler.runPending();
    factory.complete(0);  // the slow first open arrives last
    scheduler.runPending();
    EXPECT_EQ(engine.transport.player.get(), second);
    EXPECT_FALSE(engine.transport.isLoading.get());
}

// A file taken away under a loaded clip is found by what the user next does with the clip, or
// by a rebuild that cannot open it again; not before. Putting it back, or the next clip, clears it.
TEST_F(EngineFixture, AFileTakenAwayIsFoundByTheNextPlayOrSeek) {
    korvel::testing::ScopedTempFolder folder;
    const auto camera = folder / "A001.mov";
    const auto recording = folder / "T001.wav";
    const auto aside = folder / "aside";
    const struct {
        const char* name;
        std::filesystem::path file;
        std::function<void()> act;
    } cases[] = {
        {"play", camera, [&] { engine.play(); }},
        {"play with the other cameras", recording, [&] { engine.markPlayingForward(); }},
        {"seek", recording, [&] { engine.seek(2.0); }},
        {"step", camera, [&] { engine.stepFrames(1, false); }},
        {"shuttle", recording, [&] { engine.pressL(); }},
        {"rebuild that fails", camera,
         [&] {
             engine.setSyncOffset(engine.syncOffsetSeconds.get() + 0.5);
             factory.complete(factory.pending.size() - 1, false);
             scheduler.runPending();
         }},
    };
    for (const auto& [name, file, act] : cases) {
        SCOPED_TRACE(name);
        std::ofstream(camera) << "picture";
        std::ofstream(recording) << "sound";
        engine.loadClip(camera.string(), recording.string(), 0, 0);
        EXPECT_FALSE(engine.mediaGone.get()) << "a new clip starts clear";
        player = factory.complete(factory.pending.size() - 1);
        scheduler.runPending();
        std::filesystem::rename(file, aside);
        EXPECT_FALSE(engine.mediaGone.get()) << "nothing looks until the clip is used";
        act();
        EXPECT_TRUE(engine.mediaGone.get());
        engine.pause(true);
        std::filesystem::rename(aside, file);
        engine.seek(1.0);
        EXPECT_FALSE(engine.mediaGone.get()) << "back where it was";
        std::filesystem::remove(file);
        engine.seek(1.0);
        EXPECT_TRUE(engine.mediaGone.get());
    }
}

TEST_F(EngineFixture, OffsetChangesRebuildAndResumePlayback) {
    load(1.0);
    engine.play();
    player->position = 4.0;
    scheduler.advance(1.0 / 24);
    engine.setSyncOffset(1.00005);
    EXPECT_EQ(factory.requests.size(), 1u);
    engine.setSyncOffset(1.001);
    ASSERT_EQ(factory.requests.size(), 2u);
    EXPECT_EQ(factory.requests[1].syncOffsetSeconds, 1.001);
    auto rebuilt = factory.complete(1);
    scheduler.runPending();
    EXPECT_EQ(engine.transport.player.get(), rebuilt);
    EXPECT_EQ(rebuilt->position, 4.0);
    EXPECT_EQ(rebuilt->rate(), 1.0);
}

// A seek made while the player is rebuilt for a new offset (a nudge moves the playhead to keep
// the clap under it) is where the rebuilt player starts, not the place from before the seek.
TEST_F(EngineFixture, ASeekWhileTheOffsetRebuildsIsKept) {
    load(1.0);
    player->position = 4.0;
    scheduler.advance(1.0 / 24);
    engine.setSyncOffset(1.5);
    ASSERT_EQ(factory.requests.size(), 2u);
    engine.seek(4.5);
    auto rebuilt = factory.complete(1);
    scheduler.runPending();
    EXPECT_EQ(engine.transport.player.get(), rebuilt);
    EXPECT_EQ(rebuilt->position, 4.5);
    EXPECT_EQ(engine.playhead.seconds.get(), 4.5);
}

TEST_F(EngineFixture, VolumeDuringAMuteAndCleanup) {
    load();
    engine.pause(true);
    EXPECT_EQ(player->volume(), 0.0f);
    engine.setVolume(0.5f);  // made while muted: audible at once
    EXPECT_EQ(player->volume(), 0.5f);
    engine.play();
    EXPECT_EQ(player->volume(), 1.0f);  // back to the volume from before the mute
    engine.cleanup();
    EXPECT_EQ(engine.transport.player.get(), nullptr);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(label(), "STOP");
}

}  // namespace korvel::video_engine_test
