#include "core/playback/video_decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/ffmpeg_decoding.h"
#include "platform/ffmpeg_library.h"

namespace korvel::playback {

namespace {

using lazy::FormatCloser;
using lazy::CodecCloser;
using lazy::FrameFreer;
using lazy::PacketFreer;
using lazy::ScalerFreer;

using RawFrame = std::unique_ptr<AVFrame, FrameFreer>;

// Picture buffers of frames that are gone, kept for the next pictures of the same size: a fresh
// 8 MB buffer per 1080p picture costs its page faults every time.
class PictureBuffers {
  public:
    using Bytes = decltype(VideoFrame::bgra);
    Bytes take(size_t size) {
        std::lock_guard lock(mutex_);
        while (!free_.empty()) {
            Bytes bytes = std::move(free_.back());
            free_.pop_back();
            if (bytes.capacity() >= size) {
                bytes.resize(size);
                return bytes;
            }
        }
        return Bytes(size);
    }
    void give(Bytes&& bytes) {
        std::lock_guard lock(mutex_);
        if (free_.size() < maxKept) free_.push_back(std::move(bytes));
    }

  private:
    static constexpr size_t maxKept = 12;
    std::mutex mutex_;
    std::vector<Bytes> free_;
};

// A time jump this far past the decoded pictures is reached by seeking, a shorter one by
// decoding on (cheaper than going back to the previous key frame).
constexpr double decodeOnSeconds = 0.5;

// A time this close before a picture's start is in that picture: times computed as a frame
// count times the frame's length land a rounding error either side of the start. The plain
// decode and the queue both hold to it, so they show the same picture for every time.
constexpr double timeTolerance = 1e-9;

// While the pictures cannot keep pace, each is aimed this much further ahead than it takes to
// make one: making one varies from picture to picture.
constexpr double leadMargin = 1.25;
// And this much more: the time the clock moves between two ticks of the player.
constexpr double leadTickSeconds = 0.01;
// How quickly the cost of a picture follows a change (the weight of the latest picture).
constexpr double costWeight = 0.25;

std::atomic<double> conversionDelayForTesting{0};

class FfmpegClipVideoDecoder final : public ClipVideoDecoder {
  public:
    FfmpegClipVideoDecoder(std::unique_ptr<AVFormatContext, FormatCloser> format,
                           std::unique_ptr<AVCodecContext, CodecCloser> codec, int index)
        : format_(std::move(format)),
          codec_(std::move(codec)),
          stream_(format_->streams[index]),
          index_(index),
          packet_(lazy::av().av_packet_alloc()) {
        info_.width = codec_->width;
        info_.height = codec_->height;
        const AVRational rate = stream_->avg_frame_rate.num > 0 ? stream_->avg_frame_rate
                                                                : stream_->r_frame_rate;
        info_.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
            info_.durationSeconds = double(stream_->duration) * av_q2d(stream_->time_base);
        } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
            info_.durationSeconds = double(format_->duration) / AV_TIME_BASE;
        }
    }

    VideoStreamInfo info() const override { return info_; }

    bool seek(double seconds) override {
        decoded_.clear();
        draining_ = false;
        const double target = std::max(0.0, seconds);
        int64_t ts = int64_t(std::floor(target / av_q2d(stream_->time_base)));
        if (stream_->start_time != AV_NOPTS_VALUE) {
            ts += stream_->start_time;
        }
        if (lazy::av().av_seek_frame(format_.get(), index_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
            return false;
        }
        lazy::av().avcodec_flush_buffers(codec_.get());
        return advanceTo(target);
    }

    bool advanceTo(double seconds) override {
        // Decode up to the picture whose display interval holds the time, exact to the frame;
        // the pictures before it are decoded only, never converted.
        const double target = std::max(0.0, seconds);
        if (!decodedAt(0)) return false;
        while (timeOf(decoded_.front().get()) + frameDuration() <= target + timeTolerance) {
            // At the end the last picture stays up; after a gap in the pictures the earlier one
            // shows until the next starts.
            const AVFrame* following = decodedAt(1);
            if (!following || timeOf(following) > target + timeTolerance) break;
            decoded_.pop_front();
        }
        return true;
    }

    bool decodeAhead(int pictures) override {
        const size_t wanted = size_t(std::max(0, pictures));
        return decoded_.size() < wanted && decodedAt(decoded_.size()) != nullptr;
    }

    std::shared_ptr<const VideoFrame> next() override {
        RawFrame frame = takeDecoded();
        if (!frame) {
            return nullptr;
        }
        return convert(frame.get());
    }

    bool skip() override { return takeDecoded() != nullptr; }

  private:
    // The `index`th picture decoded and not yet handed out, decoding on as far as needed; none
    // past the end.
    const AVFrame* decodedAt(size_t index) {
        while (decoded_.size() <= index) {
            RawFrame frame = decodeRaw();
            if (!frame) return nullptr;
            decoded_.push_back(std::move(frame));
        }
        return decoded_[index].get();
    }

    RawFrame takeDecoded() {
        if (!decodedAt(0)) return nullptr;
        RawFrame frame = std::move(decoded_.front());
        decoded_.pop_front();
        return frame;
    }

    double frameDuration() const { return info_.frameRate > 0 ? 1.0 / info_.frameRate : 1.0 / 25; }

    double timeOf(const AVFrame* frame) const {
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame->pts;
        if (ts == AV_NOPTS_VALUE) return 0.0;
        if (stream_->start_time != AV_NOPTS_VALUE) ts -= stream_->start_time;
        return double(ts) * av_q2d(stream_->time_base);
    }

    RawFrame decodeRaw() {
        RawFrame frame(lazy::av().av_frame_alloc());
        if (!frame || !packet_) return nullptr;
        if (!ffmpeg_decoding::receiveFrame(format_.get(), codec_.get(), packet_.get(), index_, draining_, frame.get())) {
            return nullptr;
        }
        return frame;
    }

    std::shared_ptr<const VideoFrame> convert(const AVFrame* frame) {
        if (frame->width <= 0 || frame->height <= 0) return nullptr;
        if (const double delay = conversionDelayForTesting.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        scaler_.reset(lazy::av().sws_getCachedContext(
            scaler_.release(), frame->width, frame->height, AVPixelFormat(frame->format),
            frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return nullptr;
        // The frame hands its buffer back when the last holder lets it go, on whatever thread.
        std::weak_ptr<PictureBuffers> pool = buffers_;
        std::shared_ptr<VideoFrame> out(new VideoFrame, [pool](VideoFrame* frame) {
            if (auto buffers = pool.lock()) buffers->give(std::move(frame->bgra));
            delete frame;
        });
        out->seconds = timeOf(frame);
        out->duration = frameDuration();
        out->width = frame->width;
        out->height = frame->height;
        out->stride = frame->width * 4;
        out->bgra = buffers_->take(size_t(out->stride) * size_t(out->height));
        uint8_t* planes[4] = {out->bgra.data(), nullptr, nullptr, nullptr};
        int strides[4] = {out->stride, 0, 0, 0};
        if (lazy::av().sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height,
                                 planes, strides) <= 0) {
            return nullptr;
        }
        return out;
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    AVStream* stream_;
    int index_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    VideoStreamInfo info_;
    std::shared_ptr<PictureBuffers> buffers_ = std::make_shared<PictureBuffers>();
    // Pictures decoded ahead of the next one to hand out, not yet converted.
    std::deque<RawFrame> decoded_;
    bool draining_ = false;
};

}  // namespace

void ClipVideoDecoder::slowConversionsForTesting(double seconds) {
    conversionDelayForTesting.store(std::max(0.0, seconds));
}

std::unique_ptr<ClipVideoDecoder> ClipVideoDecoder::open(const std::filesystem::path& file,
                                                         int threads) {
    if (!korvel::lazy::ffmpeg().load()) return nullptr;
    AVFormatContext* raw = nullptr;
    if (lazy::av().avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return nullptr;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (lazy::av().avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
    const AVCodec* decoder = nullptr;
    const int index =
        lazy::av().av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> codec(lazy::av().avcodec_alloc_context3(decoder));
    if (!codec) return nullptr;
    codec->thread_count = std::max(0, threads);
    if (lazy::av().avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) <
            0 ||
        lazy::av().avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return nullptr;
    }
    return std::make_unique<FfmpegClipVideoDecoder>(std::move(format), std::move(codec), index);
}

// The decode thread.

ClipVideoStream::ClipVideoStream(std::unique_ptr<ClipVideoDecoder> decoder, int framesAhead)
    : decoder_(std::move(decoder)), info_(decoder_->info()),
      framesAhead_(size_t(std::max(1, framesAhead))), framesDecodedAhead_(framesAhead_) {
    wanted_ = -1;  // nothing decoded before the first request
    thread_ = std::thread([this] { run(); });
}

ClipVideoStream::~ClipVideoStream() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ClipVideoStream::showTime(double seconds, double rate) {
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    {
        std::lock_guard lock(mutex_);
        wanted_ = std::max(0.0, seconds);
        rate_ = std::isfinite(rate) ? rate : 0.0;
        ++request_;
    }
    wake_.notify_one();
}

bool ClipVideoStream::holds(double seconds) const {
    if (frames_.empty() || seconds + timeTolerance < frames_.front()->seconds) {
        return false;
    }
    const auto& last = frames_.back();
    return seconds + timeTolerance < last->seconds + last->duration || endReached_;
}

std::shared_ptr<const VideoFrame> ClipVideoStream::frameAt(double seconds) {
    std::lock_guard lock(mutex_);
    const bool playing = rate_ != 0 && info_.frameRate > 0;
    if (playing) {
        // Every picture whose time came counts once: the one asked for before is settled, and
        // those between it and this one in the playing direction were never asked for.
        const auto index = int64_t(std::floor(seconds * info_.frameRate + 1e-6));
        if (index != asked_) {
            if (asked_ >= 0) {
                const int64_t step = rate_ > 0 ? index - asked_ : asked_ - index;
                settle();
                if (step > 1) counts_.unpainted += step - 1;
            }
            asked_ = index;
            askedShown_ = false;
        }
    }
    auto countLate = [&] {
        if (!playing) return;
        // Each picture counts once, in either direction and after a jump back.
        const double index = std::floor(seconds * info_.frameRate);
        if (index != lastCounted_) {
            lastCounted_ = index;
            late_.fetch_add(1);
        }
    };
    if (!holds(seconds)) {
        countLate();
        return nullptr;
    }
    std::shared_ptr<const VideoFrame> best;
    for (const auto& frame : frames_) {
        if (frame->seconds > seconds + timeTolerance) break;
        best = frame;
    }
    // While playing, a picture whose time is over is not shown for a later one that was passed
    // over to keep up; the last picture of the clip stays up.
    if (playing && best && best != frames_.back() &&
        seconds + timeTolerance >= best->seconds + best->duration) {
        countLate();
        return nullptr;
    }
    if (info_.frameRate > 0 && best) {
        lastCounted_ = std::floor(seconds * info_.frameRate);
    }
    if (playing && best) askedShown_ = true;
    return best ? best : frames_.front();
}

bool ClipVideoStream::hasFrameAt(double seconds) {
    std::lock_guard lock(mutex_);
    return holds(seconds);
}

void ClipVideoStream::settle() {
    if (asked_ < 0) return;
    (askedShown_ ? counts_.shown : counts_.missed) += 1;
    asked_ = -1;
    askedShown_ = false;
}

void ClipVideoStream::breakSpan() {
    std::lock_guard lock(mutex_);
    settle();
}

PictureCounts ClipVideoStream::counts() const {
    std::lock_guard lock(mutex_);
    PictureCounts counts = counts_;
    if (asked_ >= 0) (askedShown_ ? counts.shown : counts.missed) += 1;
    return counts;
}

double ClipVideoStream::pictureCost() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

double ClipVideoStream::leadSeconds(double rate) const {
    if (rate <= 0 || info_.frameRate <= 0 || !fallingBehind_) return 0;
    // Pictures made at least as fast as they pass are made for their own time.
    const double clipSecondsPerPicture = rate * cost_;
    if (clipSecondsPerPicture <= 1 / info_.frameRate) return 0;
    return rate * (leadMargin * cost_ + leadTickSeconds);
}

void ClipVideoStream::noteCost(double seconds) {
    cost_ = cost_ <= 0 ? seconds : cost_ + costWeight * (seconds - cost_);
}

bool ClipVideoStream::waitForFrame(double seconds, double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    return decoded_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                             [&] { return holds(std::max(0.0, seconds)); });
}

void ClipVideoStream::run() {
    using Clock = std::chrono::steady_clock;
    auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (wanted_ < 0) {
            wake_.wait(lock);
            continue;
        }
        const double wanted = wanted_;
        const double rate = rate_;
        const bool forward = rate >= 0;
        // Pictures that ended before the wanted time are done with in forward play.
        while (frames_.size() > 1 && frames_[1]->seconds <= wanted + timeTolerance) {
            frames_.pop_front();
        }
        // Pictures made ahead of the clock wait for it; a time before the one they were aimed
        // from is a jump back.
        if (aimedFrom_ >= 0 && (rate <= 0 || wanted + timeTolerance < aimedFrom_ || frames_.empty() ||
                                frames_.front()->seconds <= wanted + timeTolerance)) {
            aimedFrom_ = -1;
        }
        const bool waitingAhead = aimedFrom_ >= 0;
        const bool behind = frames_.empty() ||
                            (wanted < frames_.front()->seconds - timeTolerance && !waitingAhead) ||
                            (!endReached_ && wanted >= frames_.back()->seconds +
                                                           frames_.back()->duration +
                                                           decodeOnSeconds);
        const double lead = leadSeconds(rate);
        if (behind) {
            frames_.clear();
            endReached_ = false;
            lock.unlock();
            const auto start = Clock::now();
            const bool sought = decoder_->seek(wanted + lead);
            auto first = sought ? decoder_->next() : nullptr;
            const double took = secondsSince(start);
            lock.lock();
            if (first) {
                const double measured = cost_;
                if (rate > 0) noteCost(took);
                const bool over =
                    rate_ > 0 && first->seconds + first->duration <= wanted_ + timeTolerance;
                if (over) fallingBehind_ = true;
                if (rate_ != 0) {
                    ++counts_.made;
                    if (over && (measured <= 0 || took > measured)) ++counts_.slow;
                }
                if (lead > 0 && first->seconds > wanted + timeTolerance) aimedFrom_ = wanted;
                frames_.push_back(std::move(first));
            } else {
                endReached_ = true;
                frames_.clear();
                if (wanted_ == wanted) {
                    // Nothing to show here (past the end or unreadable): wait for another time.
                    decoded_.notify_all();
                    wake_.wait(lock, [&] { return stopping_ || wanted_ != wanted; });
                }
                continue;
            }
            decoded_.notify_all();
            continue;
        }
        size_t ahead = 0;
        for (const auto& frame : frames_) {
            ahead += frame->seconds > wanted ? 1 : 0;
        }
        // Reverse play gets its pictures by seeking; decoding ahead would only be thrown away.
        const size_t target = forward ? framesAhead_ : 0;
        if (rate <= 0 || ahead >= target) fallingBehind_ = false;
        if (endReached_ || ahead >= target) {
            // Enough pictures ready: the time left decodes further ahead without converting,
            // a margin that costs less than half the memory of a converted picture.
            if (!endReached_ && forward) {
                const uint64_t seen = request_;
                lock.unlock();
                const bool decoded = decoder_->decodeAhead(int(framesDecodedAhead_));
                lock.lock();
                if (decoded || request_ != seen) continue;
            }
            const uint64_t seen = request_;
            wake_.wait(lock, [&] { return stopping_ || request_ != seen; });
            continue;
        }
        // The next picture in order, unless it would be over by the time it is made: then the
        // one for the time it will be ready (a busy machine holds the thread back, or a short
        // jump ahead), the pictures before it decoded without converting them.
        const auto& last = frames_.back();
        const double aim = wanted + lead;
        const double nextEnds = last->seconds + 2 * last->duration;
        const bool lagging = aim >= nextEnds - timeTolerance;
        lock.unlock();
        const auto start = Clock::now();
        auto frame = !lagging || decoder_->advanceTo(aim) ? decoder_->next() : nullptr;
        const double took = secondsSince(start);
        lock.lock();
        const double measured = cost_;
        if (rate > 0 && rate_ == rate) noteCost(took);
        // Made after its time was over (the clock moved on meanwhile).
        const bool over =
            frame && rate_ > 0 && frame->seconds + frame->duration <= wanted_ + timeTolerance;
        if (over) fallingBehind_ = true;
        if (!frame) {
            endReached_ = true;
        } else if (frames_.empty() || frame->seconds > frames_.back()->seconds) {
            if (rate_ != 0) {
                ++counts_.made;
                if (over && (measured <= 0 || took > measured)) ++counts_.slow;
            }
            frames_.push_back(std::move(frame));
        }
        decoded_.notify_all();
    }
}

}  // namespace korvel::playback
