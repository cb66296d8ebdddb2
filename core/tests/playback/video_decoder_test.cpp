#include <gtest/gtest.h>

#include "core/playback/video_decoder.h"
#include "playback/playback_media.h"
#include "support/scoped_temp_folder.h"

namespace korvel::playback::video_decoder_test {

using namespace korvel::playback::testing;

class VideoDecoderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(makeTestPatternClip(clip_, 4)); }
    korvel::testing::ScopedTempFolder folder_;
    std::filesystem::path clip_ = folder_.path() / "pattern.mov";
};

// Exact seeks land on the picture ffmpeg itself decodes for that frame number, also between key
// frames and after a seek backwards.
TEST_F(VideoDecoderTest, ExactSeeksGiveThePictureOfThatFrame) {
    auto decoder = ClipVideoDecoder::open(clip_);
    ASSERT_TRUE(decoder);
    const VideoStreamInfo info = decoder->info();
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_DOUBLE_EQ(info.frameRate, 25);
    EXPECT_NEAR(info.durationSeconds, 4, 0.05);
    for (const int index : {37, 12, 0, 99, 50}) {
        SCOPED_TRACE(index);
        // Any time inside the frame's interval shows that frame.
        ASSERT_TRUE(decoder->seek(index / 25.0 + 0.03));
        auto frame = decoder->next();
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->seconds, index / 25.0, 1e-6);
        EXPECT_EQ(frame->stride, 320 * 4);
        const auto expected = referenceFrame(clip_, index, folder_.path() / "ref.raw");
        EXPECT_EQ(differingPixels(frame->bgra, expected), 0);
        if (index > 0) {
            const auto neighbour = referenceFrame(clip_, index - 1, folder_.path() / "ref.raw");
            EXPECT_GT(differingPixels(frame->bgra, neighbour), 20);  // the check can tell frames apart
        }
        auto following = decoder->next();
        if (index < 99) {
            ASSERT_TRUE(following);
            EXPECT_NEAR(following->seconds, (index + 1) / 25.0, 1e-6);
        }
    }
}

TEST_F(VideoDecoderTest, TheStreamHandsOutPicturesByPresentationTime) {
    ClipVideoStream stream(ClipVideoDecoder::open(clip_));
    stream.showTime(1.0, 1);
    ASSERT_TRUE(stream.waitForFrame(1.0));
    for (double t = 1.0; t < 2.0; t += 0.01) {
        stream.showTime(t, 1);
        ASSERT_TRUE(stream.waitForFrame(t)) << t;
        auto frame = stream.frameAt(t);
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->seconds, std::floor(t * 25 + 1e-9) / 25, 1e-6) << t;
    }
    // A jump backwards and one far ahead are served exactly.
    for (double t : {0.52, 3.3}) {
        stream.showTime(t, 0);
        ASSERT_TRUE(stream.waitForFrame(t));
        EXPECT_NEAR(stream.frameAt(t)->seconds, std::floor(t * 25) / 25, 1e-6);
    }
    EXPECT_EQ(stream.lateFrames(), 0);
}

TEST(VideoDecoder, AFileWithoutPicturesDoesNotOpen) {
    korvel::testing::ScopedTempFolder folder;
    const auto file = folder.path() / "sound.wav";
    writeRecording(file, 8000, 1, 8000, [](int64_t, int) { return 0.0f; });
    EXPECT_FALSE(ClipVideoDecoder::open(file));
    EXPECT_FALSE(ClipVideoDecoder::open(folder.path() / "missing.mov"));
}

}  // namespace korvel::playback::video_decoder_test
