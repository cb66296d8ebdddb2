#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/playback/audio_render_plan.h"
#include "core/playback/playback_state.h"

namespace korvel::playback_state_test {

using namespace korvel::playback;

TEST(PlaybackState, NewObjectsHoldTheirRestValues) {
    TransportState transport;
    PlayheadState playhead;
    LoopState loop;
    EXPECT_EQ(loop.jklLabel.get(), "STOP");
    EXPECT_FALSE(loop.isLooping.get());
    EXPECT_EQ(loop.loopStartSeconds.get(), 0);
    EXPECT_EQ(loop.loopEndSeconds.get(), 0);
    EXPECT_EQ(playhead.seconds.get(), 0);
    EXPECT_EQ(playhead.clipDuration.get(), 0);
    EXPECT_EQ(playhead.frameRate, 24.0);
    EXPECT_EQ(playhead.timecodeString(), "00:00:00:00");
    EXPECT_EQ(transport.player.get(), nullptr);
    EXPECT_FALSE(transport.isLoaded.get() || transport.isLoading.get() || transport.isPlaying.get());
}

TEST(PlaybackState, TimecodeTextOfThePlayhead) {
    struct Case {
        double seconds, start, fps;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {3661.5, 0, 24.0, "01:01:01:12"},
        {1.0, 0, 23.976, "00:00:00:23"},
        {60.06, 0, 29.97, "00:01:00;02"},
        {0.5, 0, 25.0, "00:00:00:12"},
        {-0.5, 0, 24.0, "00:00:00:00"},
        {nan, 0, 24.0, "00:00:00:00"},
        {1.0, inf, 24.0, "00:00:00:00"},
        {1.5, 0, 27.0, "00:00:01:12"},  // not a timecode rate: counts at 24
        {20.0, 86390.0, 24.0, "1 00:00:10:00"},
    };
    for (const auto& c : cases) {
        PlayheadState playhead;
        playhead.seconds.set(c.seconds);
        playhead.startTimecodeSeconds = c.start;
        playhead.frameRate = c.fps;
        EXPECT_EQ(playhead.timecodeString(), c.text) << c.seconds << " s at " << c.fps;
    }
}

// A clip whose timecode counts non-drop at 29.97 reads non-drop from its own start, where the
// rate's drop-frame numbering would run 40 s ahead by 11 hours.
TEST(PlaybackState, TimecodeTextCountsAtTheClipsOwnNumbering) {
    struct Case {
        TimecodeRate rate;
        const char* start;
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {TimecodeRate::fps29_97, "11:12:00:00", 0, "11:12:00:00"},
        {TimecodeRate::fps29_97, "11:12:00:00", 61 * 1.001, "11:13:01:00"},
        {TimecodeRate::fps29_97DF, "11:10:00;00", 0, "11:10:00;00"},
        {TimecodeRate::fps59_94, "01:00:00:00", 0.5 * 1.001, "01:00:00:30"},
        {TimecodeRate::fps25, "10:00:00:00", 1.0, "10:00:01:00"},
    };
    for (const Case& c : cases) {
        PlayheadState playhead;
        playhead.frameRate = c.rate.framesPerSecond();
        playhead.timecodeRate = c.rate;
        playhead.startTimecodeSeconds = Timecode::parse(c.start, c.rate)->realTimeSeconds();
        playhead.seconds.set(c.seconds);
        EXPECT_EQ(playhead.timecodeString(), c.text) << c.start << " + " << c.seconds << " s at " << c.rate.name();
    }
}

TEST(PlaybackState, AssigningTheSameValueStillNotifies) {
    LoopState loop;
    int changes = 0;
    auto subscription = loop.objectWillChange().subscribe([&](std::string_view) { ++changes; });
    loop.isLooping.set(false);
    loop.isLooping.set(false);
    EXPECT_EQ(changes, 2);
}

TEST(AudioRenderPlan, ShuttleRatesMapToTheirPlans) {
    const AudioRenderPlan timeDomain{true, PitchAlgorithm::timeDomain, true};
    const AudioRenderPlan spectral{true, PitchAlgorithm::spectral, true};
    const AudioRenderPlan silent = AudioRenderPlan::silent();
    const std::pair<double, AudioRenderPlan> cases[] = {
        {0, silent},          {0.0005, silent},      {1.0, timeDomain},
        {-1.0, timeDomain},   {1.0009, timeDomain},  {1.0011, spectral},
        {0.5, spectral},      {1.5, spectral},       {2.0, spectral},
        {-2.0, spectral},     {2.001, spectral},     {2.0011, silent},
        {4, silent},          {-8, silent},          {std::nan(""), silent},
    };
    for (const auto& [rate, plan] : cases) EXPECT_EQ(planForShuttleRate(rate), plan) << rate;
    EXPECT_EQ(planForSlowMotionRate(0.25), (AudioRenderPlan{true, PitchAlgorithm::varispeed, false}));
    EXPECT_EQ(planForSlowMotionRate(0), silent);
    EXPECT_NE(silent, (AudioRenderPlan{false, PitchAlgorithm::spectral, false}));
    EXPECT_EQ(pitchAlgorithmFromRaw("timeDomain"), PitchAlgorithm::timeDomain);
    EXPECT_EQ(pitchAlgorithmFromRaw("TimeDomain"), std::nullopt);
}

}  // namespace korvel::playback_state_test
