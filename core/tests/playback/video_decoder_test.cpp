#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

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

// A fingerprint of a picture's bytes (FNV-1a).
uint64_t fingerprint(const VideoFrame& frame) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : frame.bgra) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// What a viewer does, tick by tick: plays, jumps back, steps a frame at a time and ten frames
// at once (past the pictures decoded ahead), plays at 4× (each tick past them), plays again and
// on past the end. At every tick the decode thread's queue hands out the very picture that a
// plain decoder of its own, seeking exactly to that time, decodes.
TEST_F(VideoDecoderTest, TheDecodeAheadQueueShowsWhatAPlainDecodeShows) {
    struct Tick {
        double seconds;
        double rate;
    };
    std::vector<Tick> ticks;
    auto play = [&](double from, double length, double rate) {
        for (int i = 0; i * (1 / 60.0) < length; ++i) ticks.push_back({from + i * rate / 60.0, rate});
    };
    play(1.0, 1.0, 1);
    play(0.52, 0.3, 1);
    for (const int frame : {20, 21, 22, 32, 31, 31, 41, 75}) ticks.push_back({frame / 25.0, 0});
    play(75 / 25.0 + 0.001, 0.25, 4);
    play(2.0, 0.5, 1);
    play(3.7, 0.5, 1);  // the last picture stays up past the end
    ticks.push_back({0, 0});

    ClipVideoStream stream(ClipVideoDecoder::open(clip_));
    auto plain = ClipVideoDecoder::open(clip_);
    ASSERT_TRUE(plain);
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(::testing::Message() << tick.seconds << " s at " << tick.rate << "x");
        stream.showTime(tick.seconds, tick.rate);
        ASSERT_TRUE(stream.waitForFrame(tick.seconds));
        const auto queued = stream.frameAt(tick.seconds);
        ASSERT_TRUE(plain->seek(tick.seconds));
        const auto reference = plain->next();
        ASSERT_TRUE(queued && reference);
        EXPECT_EQ(queued->seconds, reference->seconds);
        EXPECT_EQ(fingerprint(*queued), fingerprint(*reference));
    }
}

// Moving on without a seek lands where an exact seek does, converting only the picture shown.
TEST_F(VideoDecoderTest, AdvancingGivesThePictureAnExactSeekGives) {
    auto decoder = ClipVideoDecoder::open(clip_);
    ASSERT_TRUE(decoder && decoder->seek(0.3));
    for (const double seconds : {0.3, 0.36, 0.4, 0.62, 1.5, 1.53, 3.0}) {
        SCOPED_TRACE(seconds);
        ASSERT_TRUE(decoder->advanceTo(seconds));
        const auto frame = decoder->next();
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->seconds, std::floor(seconds * 25 + 1e-6) / 25, 1e-6);
    }
    // A time already behind the next picture leaves it next.
    ASSERT_TRUE(decoder->advanceTo(1.0));
    EXPECT_NEAR(decoder->next()->seconds, 3.04, 1e-6);
    EXPECT_TRUE(decoder->advanceTo(9));  // past the end: the last picture
    EXPECT_NEAR(decoder->next()->seconds, 3.96, 1e-6);
    EXPECT_FALSE(decoder->advanceTo(9.5));
}

// Ten seconds of 25 fps pictures of one pixel; a closed gate holds the decoder in its next seek,
// as a busy machine would.
class GatedDecoder final : public ClipVideoDecoder {
  public:
    explicit GatedDecoder(std::shared_ptr<std::atomic<bool>> open) : open_(std::move(open)) {}
    VideoStreamInfo info() const override { return {1, 1, 25, 10}; }
    bool seek(double seconds) override {
        while (!open_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        next_ = std::clamp(int(std::floor(seconds * 25 + 1e-6)), 0, 249);
        return true;
    }
    std::shared_ptr<const VideoFrame> next() override {
        if (next_ >= 250) return nullptr;
        auto frame = std::make_shared<VideoFrame>();
        frame->seconds = next_++ / 25.0;
        frame->duration = 1 / 25.0;
        frame->width = frame->height = 1;
        frame->stride = 4;
        frame->bgra.resize(4);
        return frame;
    }
    bool skip() override { return next_++ < 250; }
    bool decodeAhead(int) override { return false; }
    bool advanceTo(double seconds) override {
        next_ = std::max(next_, int(std::floor(seconds * 25 + 1e-6)));
        return next_ < 250;
    }

  private:
    std::shared_ptr<std::atomic<bool>> open_;
    int next_ = 0;
};

// Each picture whose time came while it was not there counts once as late, also after a jump
// back behind the pictures counted before.
TEST(VideoDecoder, LatePicturesCountOnceEachAlsoAfterAJumpBack) {
    auto open = std::make_shared<std::atomic<bool>>(true);
    ClipVideoStream stream(std::make_unique<GatedDecoder>(open));
    stream.showTime(5.0, 1);
    ASSERT_TRUE(stream.waitForFrame(5.0));
    ASSERT_TRUE(stream.frameAt(5.0));
    open->store(false);
    stream.showTime(1.0, 1);  // the decoder now waits in its seek
    for (const double seconds : {1.0, 1.01, 1.05, 1.07, 1.09}) EXPECT_FALSE(stream.frameAt(seconds));
    EXPECT_EQ(stream.lateFrames(), 3);  // pictures 25, 26 and 27
    open->store(true);
    ASSERT_TRUE(stream.waitForFrame(1.1));
    EXPECT_NEAR(stream.frameAt(1.1)->seconds, 1.08, 1e-9);
    EXPECT_EQ(stream.lateFrames(), 3);
}

// Pictures that take 100 ms each to make (as on a machine whose cores are all busy) at 25 fps:
// the stream cannot make every picture, so it makes each for the time it will be ready and the
// painter, ticking at 60 Hz on the wall clock, shows what it makes. Every picture of the time
// played counts once: shown, missed or passed over by the painter.
TEST_F(VideoDecoderTest, UnderLoadThePicturesMadeAreShown) {
    struct Slow {
        Slow() { ClipVideoDecoder::slowConversionsForTesting(0.1); }
        ~Slow() { ClipVideoDecoder::slowConversionsForTesting(0); }
    } slow;
    ClipVideoStream stream(ClipVideoDecoder::open(clip_));
    stream.showTime(0.2, 0);
    ASSERT_TRUE(stream.waitForFrame(0.2));
    stream.breakSpan();
    stream.showTime(0.2, 1);
    const auto start = std::chrono::steady_clock::now();
    int64_t first = -1, last = -1;
    for (int tick = 0; tick < 3 * 60; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(tick * 16667));
        const double seconds =
            0.2 + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stream.showTime(seconds, 1);
        // Every other tick the painter is late and does not ask at all.
        if (tick % 2 == 1) continue;
        (void)stream.frameAt(seconds);
        last = int64_t(std::floor(seconds * 25 + 1e-6));
        if (first < 0) first = last;
    }
    stream.breakSpan();
    stream.showTime(3.5, 0);
    const PictureCounts counts = stream.counts();
    EXPECT_EQ(counts.total(), last - first + 1);
    EXPECT_EQ(counts.shown + counts.notShown(), counts.total());
    EXPECT_GT(stream.pictureCost(), 0.09);
    // About one picture in three can be made; those are shown, but for the first ones (made
    // before the stream has measured what a picture costs) and the one made ahead when the
    // play ended.
    EXPECT_GE(counts.made, 12) << counts.shown;
    EXPECT_GE(counts.shown, counts.made - 4) << counts.made;
    EXPECT_GT(counts.missed, 0);
}

TEST(VideoDecoder, AFileWithoutPicturesDoesNotOpen) {
    korvel::testing::ScopedTempFolder folder;
    const auto file = folder.path() / "sound.wav";
    writeRecording(file, 8000, 1, 8000, [](int64_t, int) { return 0.0f; });
    EXPECT_FALSE(ClipVideoDecoder::open(file));
    EXPECT_FALSE(ClipVideoDecoder::open(folder.path() / "missing.mov"));
}

}  // namespace korvel::playback::video_decoder_test
