#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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

// The clip's own decoder, noting for each picture it hands out when its making began (at the
// seek or the move on before it, else at the call itself) and when it was done, and what the
// stream reckoned a picture to cost as it began.
class WatchedDecoder final : public ClipVideoDecoder {
  public:
    using Clock = std::chrono::steady_clock;
    struct Made {
        double seconds = 0;
        double duration = 0;
        Clock::time_point begun, done;
        double cost = 0;  // the stream's measure when the making began (0: none yet)
    };
    struct Log {
        std::mutex mutex;
        std::vector<Made> made;
        std::atomic<ClipVideoStream*> stream{nullptr};
    };

    WatchedDecoder(std::unique_ptr<ClipVideoDecoder> decoder, std::shared_ptr<Log> log)
        : decoder_(std::move(decoder)), log_(std::move(log)) {}
    VideoStreamInfo info() const override { return decoder_->info(); }
    bool seek(double seconds) override {
        begin();
        return decoder_->seek(seconds);
    }
    bool advanceTo(double seconds) override {
        begin();
        return decoder_->advanceTo(seconds);
    }
    std::shared_ptr<const VideoFrame> next() override {
        begin();
        auto frame = decoder_->next();
        if (frame) {
            std::lock_guard lock(log_->mutex);
            log_->made.push_back({frame->seconds, frame->duration, *begun_, Clock::now(), cost_});
        }
        begun_.reset();
        return frame;
    }
    bool skip() override { return decoder_->skip(); }
    bool decodeAhead(int pictures) override { return decoder_->decodeAhead(pictures); }

  private:
    void begin() {
        if (begun_) return;
        begun_ = Clock::now();
        // The decode thread calls its decoder without holding the stream's lock.
        ClipVideoStream* stream = log_->stream.load();
        cost_ = stream ? stream->pictureCost() : 0;
    }

    std::unique_ptr<ClipVideoDecoder> decoder_;
    std::shared_ptr<Log> log_;
    std::optional<Clock::time_point> begun_;
    double cost_ = 0;
};

// Pictures that take 100 ms each to make (as on a machine whose cores are all busy) at 25 fps:
// the stream cannot make every picture, so it makes each for the time it will be ready and the
// painter, ticking at 60 Hz on the wall clock, shows what it makes. Every picture of the time
// played counts once: shown, missed or passed over by the painter.
//
// A picture made and not shown is the machine's doing, not the stream's, when making it took
// longer than the stream had measured a picture to cost (or nothing was measured yet), or when
// it came in time but the painter, itself held back, did not ask while it was there. Any other
// picture made and not shown was aimed wrongly or withheld.
TEST_F(VideoDecoderTest, UnderLoadThePicturesMadeAreShown) {
    using Clock = WatchedDecoder::Clock;
    struct Slow {
        Slow() { ClipVideoDecoder::slowConversionsForTesting(0.1); }
        ~Slow() { ClipVideoDecoder::slowConversionsForTesting(0); }
    } slow;
    auto log = std::make_shared<WatchedDecoder::Log>();
    ClipVideoStream stream(std::make_unique<WatchedDecoder>(ClipVideoDecoder::open(clip_), log));
    log->stream.store(&stream);
    stream.showTime(0.2, 0);
    ASSERT_TRUE(stream.waitForFrame(0.2));
    stream.breakSpan();
    const auto start = Clock::now();
    stream.showTime(0.2, 1);
    auto playheadAt = [&](Clock::time_point moment) {
        return 0.2 + std::chrono::duration<double>(moment - start).count();
    };
    int64_t first = -1, last = -1;
    std::vector<double> asked;   // the playhead at each ask
    std::set<double> handedOut;  // the pictures the painter was given
    for (int tick = 0; tick < 3 * 60; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(tick * 16667));
        const double seconds = playheadAt(Clock::now());
        stream.showTime(seconds, 1);
        // Every other tick the painter is late and does not ask at all.
        if (tick % 2 == 1) continue;
        if (const auto frame = stream.frameAt(seconds)) handedOut.insert(frame->seconds);
        asked.push_back(seconds);
        last = int64_t(std::floor(seconds * 25 + 1e-6));
        if (first < 0) first = last;
    }
    const auto end = Clock::now();
    stream.breakSpan();
    stream.showTime(3.5, 0);
    const PictureCounts counts = stream.counts();
    EXPECT_EQ(counts.total(), last - first + 1);
    EXPECT_EQ(counts.shown + counts.notShown(), counts.total());
    EXPECT_EQ(counts.shown, int64_t(handedOut.size()));
    EXPECT_GT(stream.pictureCost(), 0.09);
    // About one picture in three can be made.
    EXPECT_GE(counts.made, 12) << counts.shown;
    EXPECT_GT(counts.missed, 0);

    std::vector<WatchedDecoder::Made> made;
    {
        std::lock_guard lock(log->mutex);
        made = log->made;
    }
    int64_t madeWhilePlaying = 0, slowerThanMeasured = 0, passedOverByThePainter = 0;
    std::vector<std::string> withheld;
    for (const WatchedDecoder::Made& picture : made) {
        if (picture.begun < start || picture.done > end) continue;
        ++madeWhilePlaying;
        if (handedOut.count(picture.seconds)) continue;
        const double took = std::chrono::duration<double>(picture.done - picture.begun).count();
        const double arrived = playheadAt(picture.done);
        const double over = picture.seconds + picture.duration;
        if (arrived >= over - 1e-9) {
            // Done after its time: only a picture that took longer than measured may be.
            if (picture.cost <= 0 || took > picture.cost) {
                ++slowerThanMeasured;
                continue;
            }
        } else {
            const double from = std::max(arrived, picture.seconds);
            if (std::none_of(asked.begin(), asked.end(),
                             [&](double at) { return at >= from && at < over; })) {
                ++passedOverByThePainter;
                continue;
            }
        }
        withheld.push_back(::testing::PrintToString(picture.seconds) + " s (made in " +
                           ::testing::PrintToString(took) + " s of " +
                           ::testing::PrintToString(picture.cost) + ", came at " +
                           ::testing::PrintToString(arrived) + ")");
    }
    // All but the one being made as the play ended.
    EXPECT_GE(madeWhilePlaying, counts.made - 1);
    // Every other picture made is shown, but for one that may reach the stream's queue just
    // after the ask that followed its making (the decode thread held back between the two).
    EXPECT_LE(withheld.size(), 1u)
        << ::testing::PrintToString(withheld) << "; of " << madeWhilePlaying << " made, "
        << counts.shown << " shown, " << slowerThanMeasured << " took longer than measured, "
        << passedOverByThePainter << " passed over by the painter";
}

TEST(VideoDecoder, AFileWithoutPicturesDoesNotOpen) {
    korvel::testing::ScopedTempFolder folder;
    const auto file = folder.path() / "sound.wav";
    writeRecording(file, 8000, 1, 8000, [](int64_t, int) { return 0.0f; });
    EXPECT_FALSE(ClipVideoDecoder::open(file));
    EXPECT_FALSE(ClipVideoDecoder::open(folder.path() / "missing.mov"));
}

}  // namespace korvel::playback::video_decoder_test
