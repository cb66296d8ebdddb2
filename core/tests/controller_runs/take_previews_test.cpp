// One take in the three layouts a recorder writes it (one polyphonic file, one mono file per
// track, split in two parts), run through the session controller as a person's run of one clip
// runs it: the loudness it measures, the automatic gain that follows, the mixdown preview and
// the solo of a lav must be those of the whole take, whichever files hold it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "controller_runs/runs_fixture.h"
#include "core/audio/audio_file.h"
#include "core/controllers/smart_audio_runs.h"
#include "support/fixture_ffmpeg.h"
#include "support/plain_timecode.h"
#include "support/takes_of_several_files.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

using testing::TakeLayout;

const testing::PlainRate kPreviewRate{"23.976", 24000, 1001, false};

// The left channel of a rendered preview (both channels carry the same samples).
std::vector<float> previewSamples(const fs::path& file) {
    auto reader = AudioFileReader::open(file);
    if (!reader) return {};
    const auto channels = static_cast<size_t>(reader->channelCount());
    std::vector<float> frames(static_cast<size_t>(reader->frameCount()) * channels);
    if (reader->read(frames.data(), reader->frameCount()) != reader->frameCount()) return {};
    std::vector<float> left(frames.size() / channels);
    for (size_t i = 0; i < left.size(); ++i) left[i] = frames[i * channels];
    return left;
}

class TakePreviewsTest : public testing::RunsTest {
  protected:
    struct Heard {
        std::vector<BlockDecision> blocks;
        std::optional<double> loudness;
        double gain = 0;
        std::vector<float> mixdown;
        std::vector<float> solo;  // of the third lav, as the last file's channel of it
    };

    // The take written in the layout under a camera clip, scanned, run and its last channel
    // soloed by the controller.
    Heard run(TakeLayout layout, const std::string& label) {
        const fs::path folder = folder_.path() / label;
        fs::create_directories(folder / "camera");
        const std::string camera = testing::fixtureFfmpeg(
            "-f lavfi -i testsrc2=size=160x90:rate=24000/1001 -t 18 -timecode '" +
            testing::labelText({10, 0, 1, 0}, kPreviewRate) + "' -c:v mpeg4 '" +
            (folder / "camera" / "A001C001_240315.mov").string() + "'");
        EXPECT_EQ(std::system(camera.c_str()), 0);
        const testing::TakeClock clock{
            static_cast<uint64_t>(testing::timeReferenceAt({10, 0, 0, 0}, kPreviewRate, testing::kTakeSampleRate)),
            "24000/1001", "NDF", static_cast<uint64_t>(testing::framesPerDay(kPreviewRate)) * 2002,
            "2024-03-15", "2024-03-16"};
        const auto files = testing::writeTake(folder / "sound", *take_, layout, clock, kSplit);

        controller().videoFolderURL.set(folder / "camera");
        controller().audioFolderURL.set(folder / "sound");
        controller().startScan();
        executor_.runUntilIdle();
        Heard heard;
        if (controller().syncGroups->size() != 1) {
            ADD_FAILURE() << "the camera did not match one group";
            return heard;
        }
        const SyncGroup& group = controller().syncGroups->front();
        EXPECT_EQ(group.audioMatches.size(), files.size());
        const Uuid id = group.id;
        // The last file's last channel carries the third lav in every layout.
        int64_t lastChannel = 0;
        for (const AudioMatch& match : group.audioMatches) lastChannel += match.audio.channelCount.value_or(0);

        controller().runSmartAudioForGroup(id, false);
        executor_.runUntilIdle();
        controller().toggleSoloMonitor(id, lastChannel);
        executor_.runUntilIdle();

        const SyncGroup& run = controller().syncGroups->front();
        heard.blocks = controller().smartAudio.results->at(id).blocks;
        heard.loudness = run.measuredLUFS;
        heard.gain = run.masterGainDB;
        if (const auto mixdown = controller().smartAudio.mixdownURLs->find(id);
            mixdown != controller().smartAudio.mixdownURLs->end())
            heard.mixdown = previewSamples(mixdown->second);
        if (const auto solo = controller().smartAudio.soloMonitorURLs->find(id);
            solo != controller().smartAudio.soloMonitorURLs->end())
            heard.solo = previewSamples(solo->second);
        return heard;
    }

    static void expectSameSamples(const std::vector<float>& got, const std::vector<float>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5f) << "at frame " << i;
    }

    static constexpr int64_t kSplit = 648'000;  // 13.5 s into the take
    std::optional<testing::SpokenTake> take_;
};

TEST_F(TakePreviewsTest, LoudnessMixdownAndSoloHearTheWholeTakeInEveryLayout) {
    if (!testing::haveTool("espeak-ng") || !testing::haveTool("sox") ||
        !testing::haveTool("ffmpeg"))
        GTEST_SKIP() << "espeak-ng, sox or ffmpeg is missing";
    // Three actors on their lavs; the third speaks only after the split.
    take_ = testing::speakTake(folder_.path() / "speech",
                               {{"We should have left the city before the storm came in", "en+f3", 1.0},
                                {"I know but the car would not start this morning", "en+m3", 6.5},
                                {"Then we walk to the station and hope the trains still run", "en+f4", 14.5}},
                               20.0);
    ASSERT_TRUE(take_);

    const Heard reference = run(TakeLayout::polyphonic, "polyphonic");
    ASSERT_FALSE(reference.blocks.empty());
    ASSERT_TRUE(reference.loudness);
    ASSERT_FALSE(reference.mixdown.empty());
    ASSERT_EQ(reference.solo.size(), static_cast<size_t>(take_->frames()));
    // The solo is the third lav as it was recorded.
    for (size_t i = 0; i < reference.solo.size(); ++i)
        ASSERT_NEAR(reference.solo[i], take_->tracks[3][i], 1e-6f) << "at frame " << i;

    for (const auto& [layout, label] : {std::pair{TakeLayout::monoFiles, "mono files"},
                                        std::pair{TakeLayout::splitInTwo, "split in two"}}) {
        SCOPED_TRACE(label);
        const Heard other = run(layout, label);
        ASSERT_EQ(other.blocks.size(), reference.blocks.size());
        ASSERT_TRUE(other.loudness);
        EXPECT_NEAR(*other.loudness, *reference.loudness, 0.1);
        EXPECT_NEAR(other.gain, reference.gain, 0.1);
        expectSameSamples(other.mixdown, reference.mixdown);
        expectSameSamples(other.solo, reference.solo);
    }
}

}  // namespace
}  // namespace korvel
