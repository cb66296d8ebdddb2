// The kept record of the clip page's level meters after playing: the meters shown with their
// toggle, the clip played for two seconds over its recording's steady tone and paused, and the
// playhead put back on a fixed point of the ruler. Paused, the meters hold the last levels heard,
// so the record keeps them; its picture shows each channel's bar filled up from the bottom with
// the peak's cap above it.
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "detail/group_detail_view.h"
#include "playback/playback_services.h"
#include "playback/player_page.h"
#include "records/record_fixture.h"
#include "shell/content_view.h"
#include "shell/detail_routing.h"
#include "shell/main_window.h"

namespace korvel::app::testing {
namespace {

namespace fs = std::filesystem;

// A take whose sound holds one level from start to end, so that the meters come to the same
// levels wherever the pause falls: camera/ has A001C001_240315.mov from 15:00:00:00 for 4 s,
// sound/ a two-track recording of scene 30 from 14:59:58:00 for 8 s, a 1500 Hz tone louder on
// the boom than on the lav. The tone's period is 32 samples at 48 kHz, so every buffer the device
// takes holds whole periods and measures alike.
bool makeShootOfASteadyTone(const fs::path& folder) {
    fs::create_directories(folder / "camera");
    fs::create_directories(folder / "sound");
    if (!writeCameraClip(folder / "camera" / "A001C001_240315.mov", QStringLiteral("15:00:00:00"), QStringLiteral("4")))
        return false;
    constexpr std::uint32_t rate = 48000;
    constexpr std::uint64_t startFrame = ((14 * 60 + 59) * 60 + 58) * 24;  // 14:59:58:00 at 23.976
    korvel::BwfFormat format;
    format.sampleRate = rate;
    format.channelCount = 2;
    format.bext = korvel::BwfBext{.description = "sTAKE=1",
                                  .originator = "KorvelSync Sample",
                                  .originationDate = "2024-03-15",
                                  .originationTime = "14:59:58",
                                  .timeReference = startFrame * 1001 * rate / 24000};
    format.ixml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML><IXML_VERSION>1.61</IXML_VERSION>"
                  "<PROJECT>KorvelSync Sample</PROJECT><SCENE>30</SCENE><TAKE>1</TAKE><TAPE>SAMPLE</TAPE>"
                  "<SPEED><TIMECODE_RATE>24000/1001</TIMECODE_RATE><TIMECODE_FLAG>NDF</TIMECODE_FLAG></SPEED>"
                  "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT>"
                  "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX><NAME>Boom</NAME></TRACK>"
                  "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX><NAME>Lav 1</NAME></TRACK>"
                  "</TRACK_LIST></BWFXML>\n";
    std::vector<float> samples(8 * rate * 2);
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        const double tone = std::sin(2 * std::numbers::pi * 1500.0 * static_cast<double>(f) / rate);
        samples[2 * f] = static_cast<float>(0.2 * tone);
        samples[2 * f + 1] = static_cast<float>(0.05 * tone);
    }
    korvel::BwfWriter::writeFile(folder / "sound" / "240315_T20_30-1.wav", format, samples);
    return true;
}

class PlaybackRecords : public RecordFixture {
  protected:
    GroupDetailView& clipPage() {
        return *static_cast<GroupDetailView*>(window_->contentView()->router()->pageWidget(Page::groupDetail));
    }
    // Waits until the picture shows the frame under the playhead.
    bool waitForPictureUnderThePlayhead() {
        korvel::playback::VideoEngine& engine = clipPage().player().engine();
        const bool shown = waitUntil([&] {
            auto player = engine.transport.player.get();
            const auto frame = player ? currentFrameOf(*player) : nullptr;
            const double at = engine.playhead.seconds.get();
            return frame && frame->seconds <= at + 1e-6 && at < frame->seconds + frame->duration;
        }, 30);
        settle(500);
        return shown;
    }
};

TEST_F(PlaybackRecords, TheMetersHoldTheLevelsHeardWhenThePlayingClipIsPaused) {
    ASSERT_TRUE(scanShootMadeBy(makeShootOfASteadyTone));
    ASSERT_TRUE(clickClipRow(QStringLiteral("30-1"))) << clipRowLabels().join(" | ").toStdString();
    ASSERT_TRUE(waitForClipPage());
    QWidget* meters = named(window_.get(), QStringLiteral("Audio level meters"));
    ASSERT_NE(meters, nullptr);
    ASSERT_TRUE(click(meters));
    QToolButton* play = named<QToolButton>(window_.get(), QStringLiteral("Play / Pause"));
    ASSERT_NE(play, nullptr);

    // Two seconds of the tone bring the meters to its level whatever the machine's load.
    korvel::playback::VideoEngine& engine = clipPage().player().engine();
    ASSERT_TRUE(click(play));
    ASSERT_TRUE(waitUntil([&] { return engine.playhead.seconds.get() > 2.0; }, 30)) << engine.playhead.seconds.get();
    ASSERT_TRUE(click(play));
    ASSERT_FALSE(engine.transport.isPlaying.get());

    // The playhead put back on the ruler where it reads a second and a half into the clip, so that
    // the picture and the readouts are the same every run.
    QWidget* ruler = named(window_.get(), QStringLiteral("Timeline ruler"));
    ASSERT_NE(ruler, nullptr);
    const int x = static_cast<int>(std::lround(clipPage().zoom().viewportX(1.5)));
    ASSERT_TRUE(click(ruler, QPoint(x, ruler->height() / 2)));
    ASSERT_TRUE(waitForPictureUnderThePlayhead()) << engine.playhead.seconds.get();
    record(QStringLiteral("clip-meters-paused"));
}

}  // namespace
}  // namespace korvel::app::testing
